/*
 * Opens a result window as a child over the drawing area, hiding the drawing and the 3D panel. It
 * then runs a wait loop that hands each forwarded button id to the caller's action, and closes by
 * tearing the window down and restoring the drawing. g_finish_flag and g_abort_flag end the loop
 * and are cleared on entry and on close. Copy and print draw through the window's record for the
 * duration of the call.
 */
#include "results/result_window_win.h"

#include "cad/cad_state.h"
#include "cad/input_wait_win.h"
#include "cad/panel_win.h"
#include "cad/view.h"
#include "framework/print_win.h"
#include "framework/ui_seam.h"
#include "framework/win_frame_win.h"

namespace {

constexpr const char* MSG_NO_CLIPBOARD = "Das Fenster konnte nicht in die Zwischenablage kopiert werden.";
constexpr const char* MSG_PRINT_FAILED = "Das Fenster konnte nicht gedruckt werden.";

// Draws through the window's record for the call, then gives the drawing
// back to the window current before.
template <class Action>
void through_record(DrawWindow& record, Action action) {
  // gfx_select_window answers the window that was current; it is put back afterwards unless there
  // was none or it was this record already.
  DrawWindow* previous = gfx_select_window(&record);
  action();
  if (previous && previous != &record) gfx_select_window(previous);
}

HWND drawing_hwnd() {
  DrawWindow* w = view_drawing_window();
  return w ? w->window : win_drawing_window();
}

void show_drawing(bool show, bool panel_too) {
  if (HWND drawing = drawing_hwnd()) ShowWindow(drawing, show ? SW_SHOW : SW_HIDE);
  if (HWND panel = panel_window(); panel && panel_too) ShowWindow(panel, show ? SW_SHOW : SW_HIDE);
}

}  // namespace

bool result_window_open(ResultWindow& w, int id, ChildHandler handler, const char* failure_message) {
  int left, top, right, bottom;
  view_get_margins(&left, &top, &right, &bottom);
  w = ResultWindow{};
  // Remembered before hiding, so that close brings the panel back only if it was visible.
  w.panel_was_shown = panel_window() && IsWindowVisible(panel_window());
  show_drawing(false, true);
  RECT main{0, 0, 0, 0};
  GetClientRect(win_main_window(), &main);
  // The size is the main client area less the view margins; e.g. a 1000 px wide client with left
  // 40 and right 10 margins gives 950 px.
  w.window = win_create_child("", WS_BORDER, left, top, main.right - left - right, main.bottom - top - bottom, id);
  if (!w.window) {
    ui_message_box(failure_message, nullptr, UI_MB_OK);
    show_drawing(true, w.panel_was_shown);
    return false;
  }
  win_register_child_window(w.window, handler);
  w.record.window = w.window;
  return true;
}

void result_window_run(ResultWindow& w, void (*act)(int id)) {
  g_finish_flag = 0;
  g_abort_flag = 0;
  while (!g_finish_flag && !g_abort_flag && w.window) {
    // A button pressed while the last one was at work (printing and dialogs
    // pump messages) is taken at once.
    if (!w.pending_command) input_wait_event();
    int id = w.pending_command;
    w.pending_command = 0;
    // An id taken while STOP is set is dropped rather than acted on.
    if (id && !g_abort_flag) act(id);
    if (win_main_window()) SetFocus(win_main_window());
  }
}

void result_window_close(ResultWindow& w) {
  if (!w.window) return;
  // If this record is the current drawing target, another one is selected before it is forgotten:
  // the drawing window, or else the main window's record.
  if (gfx_current_window() == &w.record) {
    DrawWindow* drawing = view_drawing_window();
    gfx_select_window(drawing ? drawing : win_main_record());
  }
  gfx_forget_window(&w.record);
  win_unregister_child_window(w.window);
  if (w.record.dc) ReleaseDC(w.window, w.record.dc);
  DestroyWindow(w.window);
  bool panel_too = w.panel_was_shown;
  // panel_was_shown is read above because this reset clears it.
  w = ResultWindow{};
  show_drawing(true, panel_too);
  g_finish_flag = 0;
  g_abort_flag = 0;
  view_relayout();
}

void result_window_take_command(ResultWindow& w, WPARAM wparam) {
  w.pending_command = LOWORD(wparam);
  g_click_flag = 1;
}

void result_destroy_button(HWND& button) {
  if (button) DestroyWindow(button);
  button = nullptr;
}

void result_window_copy(DrawWindow& record) {
  through_record(record, [] {
    if (!print_copy_to_clipboard()) ui_message_box(MSG_NO_CLIPBOARD, nullptr, UI_MB_OK | UI_MB_ICONEXCLAMATION);
  });
}

void result_window_print(DrawWindow& record, int& printing) {
  printing = 1;
  if (print_dialog()) result_window_print_bitmap(record);
  printing = 0;
}

void result_window_print_bitmap(DrawWindow& record) {
  through_record(record, [] {
    if (print_window_bitmap() == PRINT_FAILED)
      ui_message_box(MSG_PRINT_FAILED, "DRUCKEN", UI_MB_OK | UI_MB_ICONEXCLAMATION);
  });
}

LRESULT result_window_default_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_SETCURSOR:
      win_arrow_cursor();
      return TRUE;
    default:
      return DefWindowProcA(window, message, wparam, lparam);
  }
}

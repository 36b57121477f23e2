/*
 * The drawing child window inside the main window: its creation, its message handler and the OK
 * and STOP buttons shown while a command waits. Mouse moves drive the snapped cursor, a left click
 * raises the click flag, and a right click either signals the running command or reposts the last
 * finished one. Scroll bars pan the plane views or turn the eye view. A repaint redoes the view
 * layout and moves the buttons along with the main window's bottom edge; the button handles are
 * kept here, so at most one pair exists.
 */
#include "cad/drawing_window_win.h"

#include "cad/cad_state.h"
#include "cad/input.h"
#include "cad/input_win.h"
#include "cad/panel_win.h"
#include "cad/view.h"
#include "framework/child_windows_win.h"
#include "framework/gfx_win.h"
#include "framework/print_win.h"
#include "framework/win_frame_win.h"

namespace {

constexpr int DRAWING_WINDOW_ID = 10000;

// Its address is passed to the view and graphics layers, so the record lives at file scope.
DrawWindow g_drawing_record = {};
HWND g_ok_button = nullptr;
HWND g_stop_button = nullptr;

void scroll_drawing(UINT message, WPARAM wparam) {
  int code = LOWORD(wparam);
  int position = static_cast<short>(HIWORD(wparam));
  // Codes above SB_THUMBPOSITION, thumb tracking among them, are ignored, so a thumb drag acts
  // only on release; the remaining codes 0 to 3 index the two turn tables.
  if (g_view.busy || code > SB_THUMBPOSITION) return;
  bool vertical = message == WM_VSCROLL;
  if (g_view.kind == VIEW_EYE) {
    static const int vertical_turns[] = {-361, -359, -370, -350};
    static const int horizontal_turns[] = {361, 359, 370, 350};
    if (code == SB_THUMBPOSITION)
      view_rotate_eye(vertical ? position - 360 : 360 - position);
    else
      view_rotate_eye(vertical ? vertical_turns[code] : horizontal_turns[code]);
    return;
  }
  switch (code) {
    case SB_LINEUP:  // SB_LINELEFT
      (vertical ? g_view.pending_pan_y : g_view.pending_pan_x) += 8;
      view_relayout();
      break;
    case SB_LINEDOWN:
      (vertical ? g_view.pending_pan_y : g_view.pending_pan_x) -= 8;
      view_relayout();
      break;
    case SB_PAGEUP:
      vertical ? view_pan_half_y(-1) : view_pan_half_x(-1);
      break;
    case SB_PAGEDOWN:
      vertical ? view_pan_half_y(1) : view_pan_half_x(1);
      break;
    case SB_THUMBPOSITION:
      vertical ? view_pan_percent_y(position) : view_pan_percent_x(position);
      break;
  }
}

constexpr int BUTTON_WIDTH = 40, BUTTON_HEIGHT = 20;

struct ButtonPlace {
  int x, y;
};

// OK and STOP side by side, centred in the prompt line of the main window's
// client rectangle as the view layout last measured it.
ButtonPlace ok_stop_place() {
  const DrawWindow* main = win_main_record();
  // x is the centre minus one button width, so the pair straddles the centre. Example: left 0,
  // right 640 gives OK at 280 to 320 and STOP at 320 to 360, two pixels above the bottom.
  return {(main->left + main->right) / 2 - BUTTON_WIDTH, main->bottom - BUTTON_HEIGHT - 2};
}

// After a new layout the shown buttons move with the window's bottom edge.
void follow_layout_with_buttons() {
  // The STOP button is created and destroyed together with OK, so one test covers both.
  if (!g_ok_button) return;
  ButtonPlace at = ok_stop_place();
  SetWindowPos(g_ok_button, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowPos(g_stop_button, nullptr, at.x + BUTTON_WIDTH, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

bool cad_create_drawing_window() {
  int left, top, right, bottom;
  view_get_margins(&left, &top, &right, &bottom);
  g_drawing_record = DrawWindow{};  // nothing of an earlier window, its DC least of all
  g_drawing_record.hscroll = 1;
  g_drawing_record.vscroll = 1;
  DrawWindow* main = win_main_record();
  // The width runs from the left margin to the main window's right edge; the right and bottom
  // margins are not used here.
  HWND window = win_create_child(nullptr, WS_BORDER | WS_VSCROLL | WS_HSCROLL, left, top,
                                 main->right - left, main->bottom - top, DRAWING_WINDOW_ID);
  if (!window) return false;
  g_drawing_record.window = window;
  win_set_drawing_window(window);
  view_set_drawing_window(&g_drawing_record);
  gfx_select_window(&g_drawing_record);
  input_install_view_hooks();
  return true;
}

LRESULT cad_drawing_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_MOUSEMOVE:
      if (print_is_printing()) return 0;
      // With Ctrl held the CAD cursor is hidden and the arrow shown instead of tracking.
      if (wparam & MK_CONTROL) {
        input_update_cursor(0);
        win_arrow_cursor();
      } else {
        input_track_mouse(static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam)));
      }
      return 0;
    case WM_LBUTTONDOWN:
      g_click_flag = 1;
      // Tracking again at the last mouse position brings the snapped cursor point up to date for
      // the command that reads the click.
      input_track_mouse(g_last_mouse_x, g_last_mouse_y);
      return 0;
    case WM_RBUTTONDOWN:
      // When idle, the last finished command is repeated by posting its id to the main window;
      // nothing happens if there is none.
      if (g_running_command != 0)
        g_right_click_flag = 1;
      else if (g_repeat_command != 0)
        PostMessageA(win_main_window(), WM_COMMAND, g_repeat_command, 0);
      return 0;
    case WM_NCMOUSEMOVE:
      input_update_cursor(0);
      input_enable_cursor(0);
      win_arrow_cursor();
      return 0;
    case WM_SETCURSOR:
      // Returning TRUE keeps the default handler from setting a cursor; the system cursor is
      // hidden and the CAD cursor enabled, which WM_NCMOUSEMOVE reverses.
      win_hide_cursor();
      input_enable_cursor(1);
      return TRUE;
    case WM_PAINT:
      if (!IsIconic(win_main_window()) && !g_view.busy && !print_is_printing()) {
        view_relayout();
        follow_layout_with_buttons();
        panel_notify();
      }
      // The window is validated even when the relayout was skipped, so Windows does not keep
      // sending WM_PAINT.
      ValidateRect(window, nullptr);
      return 0;
    case WM_VSCROLL:
    case WM_HSCROLL:
      scroll_drawing(message, wparam);
      return 0;
    default:
      return DefWindowProcA(window, message, wparam, lparam);
  }
}

void cad_show_ok_stop_buttons(int show) {
  if (show) {
    // A second show does nothing while the pair exists; hiding destroys both and nulls the handles
    // so they can be shown again.
    if (g_ok_button) return;
    ButtonPlace at = ok_stop_place();
    g_ok_button = win_create_button("OK", at.x, at.y, BUTTON_WIDTH, BUTTON_HEIGHT, CAD_ID_OK);
    g_stop_button = win_create_button("STOP", at.x + BUTTON_WIDTH, at.y, BUTTON_WIDTH, BUTTON_HEIGHT, CAD_ID_STOP);
    ValidateRect(win_main_window(), nullptr);
    return;
  }
  if (g_ok_button) DestroyWindow(g_ok_button);
  if (g_stop_button) DestroyWindow(g_stop_button);
  g_ok_button = g_stop_button = nullptr;
}

HWND cad_ok_button() { return g_ok_button; }
HWND cad_stop_button() { return g_stop_button; }

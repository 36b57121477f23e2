/*
 * Runs the panel dialog. Its buttons do no work themselves: each one posts a function key to the
 * main window. The buttons then follow the view state in g_view, either through on_key or through
 * the refresh commands that panel_notify and panel_refresh_buttons deliver as WM_COMMAND.
 * panel_show creates the dialog at most once and keeps it in g_panel, which every outside entry
 * point checks before touching the dialog. Closing the panel also frees the normal-weight font
 * shared by its controls.
 */
#include "cad/panel_win.h"

#include <cstdio>

#include "cad/cad_session.h"
#include "cad/cad_state.h"
#include "cad/input.h"
#include "cad/input_win.h"
#include "cad/view.h"
#include "framework/command_ids.h"
#include "framework/gfx_win.h"
#include "framework/print_win.h"
#include "framework/ui_seam.h"
#include "framework/units.h"
#include "framework/win_frame_win.h"

namespace {

constexpr COLORREF LIGHT_GREY = RGB(0xC0, 0xC0, 0xC0);
constexpr COLORREF RED = RGB(0xFF, 0, 0);

// Null while no panel exists; panel_show sets and clears it.
HWND g_panel = nullptr;
// Created on the first WM_INITDIALOG and kept until panel_show(0) deletes it.
HFONT g_normal_font = nullptr;

// The key each button posts to the main window.
int key_of(int id) {
  // An id with no key returns 0, which on_command takes to mean "post nothing"; for example
  // IDC_PANEL_ZOOM_IN gives VK_F6.
  switch (id) {
    case IDC_PANEL_XY: return VK_F1;
    case IDC_PANEL_YZ: return VK_F2;
    case IDC_PANEL_XZ: return VK_F3;
    case IDC_PANEL_3D: return VK_F4;
    case IDC_PANEL_ZOOM_OUT: return VK_F5;
    case IDC_PANEL_ZOOM_IN: return VK_F6;
    case IDC_PANEL_ZOOM_ALL: return VK_F7;
    case IDC_PANEL_HIDDEN: return VK_F8;
    case IDC_PANEL_COORD_SNAP: return VK_F9;
    case IDC_PANEL_POINT_SNAP: return VK_F11;
  }
  return 0;
}

void check(HWND dialog, int id, bool on) { CheckDlgButton(dialog, id, on ? BST_CHECKED : BST_UNCHECKED); }

void check_view_radio(HWND dialog) {
  // Relies on IDC_PANEL_XY..IDC_PANEL_3D being consecutive and in view-kind order: kind 2 checks
  // IDC_PANEL_XY + 2, and a kind outside the four leaves every radio button unchecked.
  for (int id = IDC_PANEL_XY; id <= IDC_PANEL_3D; ++id) check(dialog, id, g_view.kind == id - IDC_PANEL_XY);
}

void check_switches(HWND dialog) {
  check(dialog, IDC_PANEL_HIDDEN, g_view.hidden_mode != 0);
  check(dialog, IDC_PANEL_COORD_SNAP, g_view.coord_snap != 0);
  check(dialog, IDC_PANEL_POINT_SNAP, g_view.point_snap != 0);
}

// Metres with three decimals; feet with two.
void show_value(HWND dialog, int id, float metres) {
  // In feet mode the value goes through units_to_display before printing; in metre mode it is
  // printed as given.
  char text[32];
  if (g_unit_feet)
    std::snprintf(text, sizeof text, "%0.2f", units_to_display(metres, UNIT_LENGTH));
  else
    std::snprintf(text, sizeof text, "%0.3f", double(metres));
  SetDlgItemTextA(dialog, id, text);
}

// The coordinates the view shows; the others keep their text.
void show_readouts(HWND dialog, const WorldPoint& p) {
  // The eye view and any other kind fall to default, so no readout changes.
  switch (g_view.kind) {
    case VIEW_XY: show_value(dialog, IDC_PANEL_READ_X, p.x), show_value(dialog, IDC_PANEL_READ_Y, p.y); break;
    case VIEW_YZ: show_value(dialog, IDC_PANEL_READ_Y, p.y), show_value(dialog, IDC_PANEL_READ_Z, p.z); break;
    case VIEW_XZ: show_value(dialog, IDC_PANEL_READ_X, p.x), show_value(dialog, IDC_PANEL_READ_Z, p.z); break;
    case VIEW_3D:
      show_value(dialog, IDC_PANEL_READ_X, p.x), show_value(dialog, IDC_PANEL_READ_Y, p.y);
      show_value(dialog, IDC_PANEL_READ_Z, p.z);
      break;
    default: break;
  }
}

void give_main_the_focus() {
  // With no main window the focus stays where it is.
  if (HWND main = win_main_window()) SetFocus(main);
}

void set_normal_font(HWND dialog) {
  // The font is built once, from the dialog's own font with the weight set to normal. If
  // WM_GETFONT or GetObjectA fails, the handle stays null, the controls keep the dialog font, and
  // the next init tries again.
  if (!g_normal_font) {
    LOGFONTA font = {};
    HFONT dialog_font = reinterpret_cast<HFONT>(SendMessageA(dialog, WM_GETFONT, 0, 0));
    if (dialog_font && GetObjectA(dialog_font, sizeof font, &font)) {
      font.lfWeight = FW_NORMAL;
      g_normal_font = CreateFontIndirectA(&font);
    }
  }
  if (!g_normal_font) return;
  // Both loops rely on the ids from IDC_PANEL_HIDDEN to IDC_PANEL_COMMENT, and from READ_X to
  // READ_Z, being consecutive. FALSE asks for no repaint.
  for (int id = IDC_PANEL_HIDDEN; id <= IDC_PANEL_COMMENT; ++id)
    SendDlgItemMessageA(dialog, id, WM_SETFONT, reinterpret_cast<WPARAM>(g_normal_font), FALSE);
  for (int id = IDC_PANEL_READ_X; id <= IDC_PANEL_READ_Z; ++id)
    SendDlgItemMessageA(dialog, id, WM_SETFONT, reinterpret_cast<WPARAM>(g_normal_font), FALSE);
}

void on_init(HWND dialog) {
  set_normal_font(dialog);
  check_view_radio(dialog);
  // All three readouts start from g_last_point with three decimals, whatever the view; later
  // refreshes go through show_readouts and touch only the view's axes.
  const WorldPoint& p = g_last_point;
  char text[32];
  const float values[3] = {p.x, p.y, p.z};
  for (int i = 0; i < 3; ++i) {
    std::snprintf(text, sizeof text, "%0.3f", double(values[i]));
    // Assumes the X, Y and Z readout ids follow one another.
    SetDlgItemTextA(dialog, IDC_PANEL_READ_X + i, text);
  }
  check_switches(dialog);
  // Hands the focus back so that keyboard function keys keep reaching the main window's handler.
  give_main_the_focus();
}

void on_command(HWND dialog, int id) {
  switch (id) {
    // The refresh commands and the comment edit return without moving the focus.
    case PANEL_REFRESH_READOUTS: show_readouts(dialog, g_last_point); return;
    case PANEL_REFRESH_BUTTONS:
      check_view_radio(dialog);
      check_switches(dialog);
      return;
    case IDC_PANEL_PRINT: view_print_window(); break;
    case IDC_PANEL_COPY: view_copy_window(); break;
    case IDC_PANEL_COMMENT: cad_edit_comment(); return;
    default:
      // A button acts only through the main window's key handling, posted so it runs after this
      // handler returns.
      if (int key = key_of(id)) PostMessageA(win_main_window(), WM_KEYDOWN, WPARAM(key), 0);
      break;
  }
  give_main_the_focus();
}

// A key that reached the main window: the buttons follow the state it left.
void on_key(HWND dialog, int key) {
  // F1–F4 reset the view radio; F8, F9 and F11 each refresh their own check box. Every key from F1
  // to F11, the zoom keys included, returns the focus to the main window.
  if (key >= VK_F1 && key <= VK_F4) check_view_radio(dialog);
  if (key == VK_F8) check(dialog, IDC_PANEL_HIDDEN, g_view.hidden_mode != 0);
  if (key == VK_F9) check(dialog, IDC_PANEL_COORD_SNAP, g_view.coord_snap != 0);
  if (key == VK_F11) check(dialog, IDC_PANEL_POINT_SNAP, g_view.point_snap != 0);
  if (key >= VK_F1 && key <= VK_F11) give_main_the_focus();
}

// Readouts are red on white; every other control is black on light grey. The brushes are stock
// objects, so nothing here has to free them.
INT_PTR colour(HWND control, HDC dc) {
  int id = GetDlgCtrlID(control);
  if (id >= IDC_PANEL_READ_X && id <= IDC_PANEL_READ_Z) {
    SetTextColor(dc, RED);
    SetBkColor(dc, RGB(0xFF, 0xFF, 0xFF));
    return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
  }
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkColor(dc, LIGHT_GREY);
  return reinterpret_cast<INT_PTR>(GetStockObject(LTGRAY_BRUSH));
}

}  // namespace

// Handled commands and keys return TRUE; everything else returns FALSE and gets the dialog's
// default handling.
INT_PTR CALLBACK panel_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      on_init(dialog);
      return FALSE;  // the focus stays where on_init put it
    case WM_COMMAND:
      on_command(dialog, LOWORD(wparam));
      return TRUE;
    case WM_KEYDOWN:
      on_key(dialog, int(wparam));
      return TRUE;
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
      // For these messages wparam carries the control's DC and lparam its window handle.
      return colour(reinterpret_cast<HWND>(lparam), reinterpret_cast<HDC>(wparam));
    case WM_CTLCOLORDLG:
      // Paints the dialog's own background the same grey as its controls.
      SetBkColor(reinterpret_cast<HDC>(wparam), LIGHT_GREY);
      return reinterpret_cast<INT_PTR>(GetStockObject(LTGRAY_BRUSH));
  }
  return FALSE;
}

HWND panel_show(int show) {
  // Zero destroys the panel and frees the font. With nothing open it only clears the handles.
  if (!show) {
    if (g_panel) DestroyWindow(g_panel);
    g_panel = nullptr;
    if (g_normal_font) DeleteObject(g_normal_font);
    g_normal_font = nullptr;
    return nullptr;
  }
  // A second request returns the open panel instead of making another one.
  if (g_panel) return g_panel;
  // SW_SHOWNA shows the panel without activating it, so the main window stays active.
  g_panel = win_open_dialog("3DPANEL", win_main_window(), panel_dialog_proc, SW_SHOWNA);
  return g_panel;
}

void panel_notify() {
  // SendMessage runs the refresh before returning, so the readouts are current at once;
  // panel_refresh_buttons posts its command instead, so it runs later.
  if (g_panel) SendMessageA(g_panel, WM_COMMAND, PANEL_REFRESH_READOUTS, 0);
}

void panel_show_point(const WorldPoint& point) {
  // Writes the given point directly instead of g_last_point.
  if (g_panel) show_readouts(g_panel, point);
}

void panel_refresh_buttons() {
  if (g_panel) PostMessageA(g_panel, WM_COMMAND, PANEL_REFRESH_BUTTONS, 0);
}

HWND panel_window() { return g_panel; }

namespace {

// The outline runs from (0,0) to width-1, height-1 so its last row and column fall inside the
// window. Callers must make sure the drawing window exists.
void outline_drawing_window() {
  DrawWindow* w = view_drawing_window();
  gfx_select_window(w);
  gfx_set_pen(0);
  RECT outline = {0, 0, w->right - w->left - 1, w->bottom - w->top - 1};
  gfx_draw_rect(&outline, 0);
}

}  // namespace

void view_print_window() {
  DrawWindow* w = view_drawing_window();
  if (!w || !w->window) return;
  // Once the window check passes, output is always bracketed by input_update_cursor(0) and
  // input_update_cursor(1), in that order.
  input_update_cursor(0);
  outline_drawing_window();
  // The wait cursor shows during printing, and the previous cursor is restored even when printing
  // fails.
  HCURSOR previous = SetCursor(LoadCursor(nullptr, IDC_WAIT));
  if (print_window_on_page() == PRINT_FAILED)
    ui_message_box("Die Zeichnung konnte nicht gedruckt werden.", nullptr, UI_MB_OK | UI_MB_ICONEXCLAMATION);
  SetCursor(previous);
  input_update_cursor(1);
}

void view_copy_window() {
  DrawWindow* w = view_drawing_window();
  if (!w || !w->window) return;
  input_update_cursor(0);
  outline_drawing_window();
  // A false return from the clipboard copy only brings up the message; the cursor is still
  // restored afterwards.
  if (!print_copy_to_clipboard())
    ui_message_box("Die Zeichnung konnte nicht in die Zwischenablage kopiert werden.", nullptr,
                    UI_MB_OK | UI_MB_ICONEXCLAMATION);
  input_update_cursor(1);
}

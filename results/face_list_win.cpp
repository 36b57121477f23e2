/*
 * The face list dialog runs on its own message loop; while it is open, left clicks on the drawing
 * are dropped and the cursor is disabled. On creation it sorts the face table, fills the list from
 * it and shows the room totals. A selection change highlights the picked face with a normal marker
 * and fills the face and material blocks. Closing only destroys the dialog; WM_DESTROY clears
 * g_running to end the loop, and the runner then removes the highlight, redraws the view and, if
 * "print" closed it, prints the list. List positions and face table indices are the same numbers
 * throughout, because the list is filled from the table in its sorted order.
 */
#include "results/face_list_win.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "acoustics/face_table.h"
#include "acoustics/model_input.h"
#include "cad/edit_cmds.h"
#include "cad/edit_steps.h"
#include "cad/face_pick.h"
#include "cad/input.h"
#include "cad/input_win.h"
#include "cad/obj_store.h"
#include "cad/render.h"
#include "cad/view.h"
#include "framework/child_windows_win.h"
#include "framework/gfx_win.h"
#include "framework/list_columns_win.h"
#include "framework/print_win.h"
#include "framework/ui_seam.h"
#include "framework/win_frame_win.h"
#include "results/face_list.h"

namespace {

constexpr uint32_t MARKER_COLOUR = 22;
constexpr LONG MAX_WIDTH = 580, MAX_HEIGHT = 254;
constexpr int BACKGROUND_COLOUR = 30;
constexpr int ROW_CHARS = 96;
// Dialog units: the least the number and the area columns get.
constexpr int NUMBER_COLUMN_UNITS = 18;
constexpr int AREA_COLUMN_UNITS = 36;

HWND g_dialog = nullptr;
bool g_running = false;
bool g_print_requested = false;
// The face whose highlight and marker are shown; -1 when none, so that the next selection is
// always drawn.
int g_current = -1;
// The one normal marker object in the drawing; each new highlight frees the old one first.
DrawObject* g_marker = nullptr;
SIZE g_own_size = {0, 0};  // the dialog's size as made
// Updated by fit_columns and read by mat_face_list_tab_stops, so each value is the width last
// fitted to the rows.
int g_tab_stops[2] = {NUMBER_COLUMN_UNITS, NUMBER_COLUMN_UNITS + AREA_COLUMN_UNITS};

void set_text(HWND dialog, int id, const std::string& text) { SetDlgItemTextA(dialog, id, text.c_str()); }

void show_block(HWND dialog, int first_id, int area_id, int share_id, const FaceBlockTexts& t) {
  for (int b = 0; b < OCTAVE_BANDS; ++b) set_text(dialog, first_id + b, t.band[b]);
  set_text(dialog, area_id, t.area);
  // A share_id of 0 skips the share field, as in the room block, which has none.
  if (share_id) set_text(dialog, share_id, t.share);
}

void free_marker() {
  if (!g_marker) return;
  obj_free(g_marker);
  g_marker = nullptr;
}

void show_pick(int entry) {
  bool on = entry >= 0 && entry < g_face_count;
  // Points the renderer's pick reference at the face's owner and polygon start, or clears it when
  // the entry is out of range.
  g_render_refs.first_pick_object = on ? g_face_table[entry].owner : nullptr;
  g_render_refs.first_pick_element = on ? int(g_face_table[entry].polygon_start - g_face_table[entry].owner->elements) : -1;
  g_render_refs.face_pick_count = on ? 2 : 0;
}

std::vector<std::string> face_rows() {
  std::vector<std::string> rows;
  char row[ROW_CHARS];
  for (int i = 0; i < g_face_count; ++i) {
    mat_format_face_row(row, sizeof row, i);
    rows.push_back(row);
  }
  return rows;
}

// The number and area columns as wide as their widest figures, so that the
// area of a large hall stands whole before its material.
void fit_columns(HWND list, const std::vector<std::string>& rows) {
  static const int least_units[2] = {NUMBER_COLUMN_UNITS, AREA_COLUMN_UNITS};
  int pixels[2];
  // Widens the tab stops in g_tab_stops in place, never below the least widths; the pixel widths
  // are not used here.
  list_fit_tab_columns(list, rows, least_units, 2, g_tab_stops, pixels);
}

void fill_list(HWND dialog) {
  HWND list = GetDlgItem(dialog, IDC_FACE_LIST_LIST);
  std::vector<std::string> rows = face_rows();
  fit_columns(list, rows);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  for (const std::string& row : rows) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(row.c_str()));
  // Row 0 is selected so that on_init can show a face at once.
  SendMessageA(list, LB_SETCURSEL, 0, 0);
}

void close_dialog(HWND dialog) {
  SendDlgItemMessageA(dialog, IDC_FACE_LIST_LIST, LB_RESETCONTENT, 0, 0);
  DestroyWindow(dialog);
}

void on_init(HWND dialog) {
  g_dialog = dialog;
  RECT own;
  GetWindowRect(dialog, &own);
  g_own_size = {own.right - own.left, own.bottom - own.top};
  // The table is sorted before the rows are made, so each list position names the same table
  // entry.
  mat_sort_face_table();
  fill_list(dialog);
  mat_face_list_show_room(dialog);
  // Reset just before showing the selection, so row 0 counts as a change and gets highlighted.
  g_current = -1;
  mat_face_list_show_selection(dialog);
}

// Every message goes to the dialog first; a left press on the drawing is
// dropped so that nothing of the drawing reacts while the list is open.
void run_loop() {
  MSG msg;
  while (g_running) {
    BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    // A WM_QUIT is posted again so that the program's main loop also sees it and ends.
    if (got == 0) {
      PostQuitMessage(int(msg.wParam));
      break;
    }
    if (got < 0) break;
    // Keyboard moves and the dialog's own messages are handled by the dialog rather than
    // dispatched.
    if (g_dialog && IsDialogMessageA(g_dialog, &msg)) continue;
    if (msg.message == WM_LBUTTONDOWN && msg.hwnd == win_drawing_window()) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
}

}  // namespace

int mat_face_list_current() { return g_current; }

void mat_face_list_show_room(HWND dialog) {
  FaceBlockTexts room = mat_room_texts();
  show_block(dialog, IDC_FACE_LIST_ROOM_125, IDC_FACE_LIST_ROOM_AREA, 0, room);
}

void mat_face_list_show_selection(HWND dialog) {
  int selected = int(SendDlgItemMessageA(dialog, IDC_FACE_LIST_LIST, LB_GETCURSEL, 0, 0));
  // No selection (LB_ERR) or a position past the table leaves the blocks and the highlight as they
  // were.
  if (selected < 0 || selected >= g_face_count) return;
  // The old face is switched off before the new one is switched on, so only one marker and one
  // pick exist at a time.
  if (g_current >= 0 && g_current != selected) mat_highlight_face(g_current, 0);
  if (g_current != selected) mat_highlight_face(selected, 1);
  g_current = selected;
  // The blocks are refilled even when the selection did not change, so a call after an edit shows
  // the new figures.
  show_block(dialog, IDC_FACE_LIST_FACE_125, IDC_FACE_LIST_FACE_AREA, IDC_FACE_LIST_FACE_SHARE,
             mat_face_texts(selected));
  show_block(dialog, IDC_FACE_LIST_MATERIAL_125, IDC_FACE_LIST_MATERIAL_AREA, IDC_FACE_LIST_MATERIAL_SHARE,
             mat_material_texts(refl_face_material(g_face_table[selected])));
}

void mat_face_list_rebuild_row(HWND dialog, int entry) {
  HWND list = GetDlgItem(dialog, IDC_FACE_LIST_LIST);
  // All rows are measured again, not just the changed one, because the column widths depend on the
  // widest row.
  fit_columns(list, face_rows());  // a longer material name widens what the list scrolls to
  char row[ROW_CHARS];
  mat_format_face_row(row, sizeof row, entry);
  // Delete then insert at the same index keeps the list in table order.
  SendMessageA(list, LB_DELETESTRING, WPARAM(entry), 0);
  SendMessageA(list, LB_INSERTSTRING, WPARAM(entry), reinterpret_cast<LPARAM>(row));
  // The current face stays selected; with none shown, the rebuilt row is selected.
  SendMessageA(list, LB_SETCURSEL, WPARAM(g_current >= 0 ? g_current : entry), 0);
}

void mat_highlight_face(int entry, int on) {
  if (entry < 0 || entry >= g_face_count) return;
  const FaceEntry& face = g_face_table[entry];
  int start = int(face.polygon_start - face.owner->elements);
  if (on) {
    show_pick(entry);
    free_marker();
    // Two nodes and two elements: a start at the centre and a line to the tip.
    g_marker = obj_create(0, 2, 2);
    if (g_marker) {
      mat_face_marker_points(face, &g_marker->nodes[0], &g_marker->nodes[1]);
      g_marker->elements[0] = {EL_START, 0};
      g_marker->elements[1] = {EL_LINE, 1};
      g_marker->kind = OBJ_KIND_GRID_LINE;
      g_marker->layer = LAYER_ROOM;
      g_marker->colour = MARKER_COLOUR;
      // Inserted at the list head and drawn at once, without a full redraw of the view.
      obj_insert_before(g_marker, g_obj_head);
      cad_draw_object(g_marker);
    }
  } else {
    show_pick(-1);
    // Erased from the screen before being freed, so no trace of it is left in the drawing.
    if (g_marker) cad_erase_object(g_marker);
    free_marker();
  }
  cad_highlight_polygon(face.owner, start, on);
}

INT_PTR mat_face_list_common_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      on_init(dialog);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDC_FACE_LIST_LIST:
          if (HIWORD(wparam) == LBN_SELCHANGE) mat_face_list_show_selection(dialog);
          return TRUE;
        case IDC_FACE_LIST_PRINT:
          // The print waits until the dialog is gone and the runner's loop has ended.
          g_print_requested = true;
          close_dialog(dialog);
          return TRUE;
        case IDC_FACE_LIST_CLOSE:
        case IDCANCEL:
          close_dialog(dialog);
          return TRUE;
      }
      return FALSE;
    case WM_CLOSE:
      close_dialog(dialog);
      return TRUE;
    case WM_GETMINMAXINFO: {
      // Maximised never smaller than the dialog is: its fields hold the figures of large halls.
      auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
      // Either size can only grow beyond the fixed minimum, never shrink below the dialog's own
      // size as made.
      info->ptMaxSize.x = std::max(MAX_WIDTH, g_own_size.cx);
      info->ptMaxSize.y = std::max(MAX_HEIGHT, g_own_size.cy);
      return TRUE;
    }
    case WM_DESTROY:
      // This is what ends run_loop.
      g_running = false;
      g_dialog = nullptr;
      return TRUE;
  }
  return FALSE;
}

int mat_run_face_list_dialog(DLGPROC proc) {
  // Without any room face no dialog opens and 0 is returned.
  if (refl_build_face_table() <= 0) return 0;
  g_print_requested = false;
  g_current = -1;
  input_update_cursor(0);
  input_enable_cursor(0);
  g_running = true;
  // If the dialog cannot be made, the cursor is enabled again and the state is reset, as after a
  // normal close.
  if (!win_open_dialog("FACELIST_DLG", win_main_window(), proc)) {
    g_running = false;
    input_enable_cursor(1);
    return 0;
  }
  run_loop();
  g_running = false;
  g_dialog = nullptr;
  // After the loop, the pick and the marker are cleared directly rather than through
  // mat_highlight_face; view_relayout then redraws the drawing without them.
  show_pick(-1);
  free_marker();
  g_current = -1;
  view_relayout();
  input_enable_cursor(1);
  if (g_print_requested) {
    g_print_requested = false;
    mat_print_face_list();
  }
  return 1;
}

void mat_print_face_list() {
  print_set_landscape(0);
  if (!print_dialog()) return;
  if (!print_start_job_gdi()) {
    ui_message_box("System verweigert Zugriff auf Drucker", nullptr, UI_MB_OK);
    return;
  }
  FacePrintLayout layout = mat_layout_face_print(print_caps().horz_res);
  gfx_set_text_style("Arial", layout.text_height, layout.char_width, 0, 0, BACKGROUND_COLOUR, OPAQUE);
  gfx_set_pen(0);
  for (int page = 0; page < layout.pages; ++page) {
    // Page 0 starts with the job itself; each later page starts with print_next_page.
    if (page > 0) print_next_page();
    // Each page's lines are drawn before its texts, with the opaque text background over them.
    for (const FacePrintLine& l : layout.lines)
      if (l.page == page) gfx_draw_line(l.x1, l.y1, l.x2, l.y2);
    for (const FacePrintText& t : layout.texts) {
      if (t.page != page) continue;
      UINT align = t.align == FACE_PRINT_RIGHT ? DT_RIGHT : t.align == FACE_PRINT_CENTRE ? DT_CENTER : DT_LEFT;
      gfx_draw_text(t.left, t.top, t.right, t.bottom, t.text.c_str(), align | DT_SINGLELINE | DT_NOPREFIX);
    }
  }
  gfx_reset_text_style();
  print_end_job();
}

void mat_face_list_tab_stops(int stops[2]) {
  stops[0] = g_tab_stops[0];
  stops[1] = g_tab_stops[1];
}

/*
 * Runs the loudspeaker list dialog on Windows. spk_run_list_dialog fills the list table, opens the
 * modeless dialog over the main window and runs a local message loop until WM_DESTROY clears
 * g_running; each program's dialog procedure hands the messages it does not handle to
 * spk_list_common_proc. WM_INITDIALOG sorts the table, fits the columns, adds one list-box line
 * per table row and selects row 0 both in the list box and in the drawing. "Drucken" only sets
 * g_print_requested and closes the dialog, so printing runs after the loop and before the table is
 * freed.
 */
#include "results/speaker_list.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "acoustics/face_table.h"
#include "acoustics/model_input.h"
#include "cad/input_win.h"
#include "cad/obj_store.h"
#include "cad/render.h"
#include "framework/command_ids.h"
#include "framework/gfx_win.h"
#include "framework/list_columns_win.h"
#include "framework/print_win.h"
#include "framework/win_frame_win.h"
#include "materials/octave_bands.h"
#include "project/project_file.h"
#include "results/speaker_list_win.h"
#include "speakers/speaker_db.h"
#include "speakers/speaker_model.h"

namespace {

// The dialog's largest size in pixels, reported on WM_GETMINMAXINFO.
constexpr int MAX_WIDTH = 600;
constexpr int MAX_HEIGHT = 254;
// Buffer for one row's text; spk_format_list_row is given its size as the limit.
constexpr int ROW_CHARS = 96;
// Dialog units: the row number's column, and the least the type column gets.
constexpr int NUMBER_COLUMN_UNITS = 18;
constexpr int TYPE_COLUMN_UNITS = 36;

// Set on WM_INITDIALOG and cleared on WM_DESTROY; while it is set, the local loop hands messages
// to IsDialogMessageA.
HWND g_list_dialog = nullptr;
int g_running = 0;
int g_print_requested = 0;
// The row drawn as selected. list_selection falls back on it when the list box has no selection.
int g_current_row = 0;
// Start at the least column widths; fit_columns passes them to list_fit_tab_columns, and
// spk_list_tab_stops reports them.
int g_tab_stops[2] = {NUMBER_COLUMN_UNITS, NUMBER_COLUMN_UNITS + TYPE_COLUMN_UNITS};

// snprintf cuts the text at 31 characters, so a long figure is truncated rather than overflowing
// the buffer.
void set_number(HWND dialog, int id, const char* format, double value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  SetDlgItemTextA(dialog, id, text);
}

void show_row_power(HWND dialog, int row) {
  // An empty list or a stale row shows nothing, for example row 0 when g_spk_list_count is 0.
  if (row < 0 || row >= g_spk_list_count) return;
  for (int b = 0; b < OCTAVE_BANDS; ++b)
    set_number(dialog, IDC_SPEAKER_LIST_ROW_POWER_125 + b, "%3.2f",
               spk_list_shown_power(*g_spk_list[row], b));
}

void show_totals(HWND dialog) {
  float electrical[OCTAVE_BANDS], acoustic[OCTAVE_BANDS];
  spk_list_power_totals(electrical, acoustic);
  for (int b = 0; b < OCTAVE_BANDS; ++b) {
    set_number(dialog, IDC_SPEAKER_LIST_ELECTRICAL_125 + b, "%5.2f", electrical[b]);
    set_number(dialog, IDC_SPEAKER_LIST_ACOUSTIC_125 + b, "%5.2f", acoustic[b]);
  }
}

void put_row_text(HWND dialog, int row, bool replace) {
  char text[ROW_CHARS];
  spk_format_list_row(text, sizeof text, row);
  HWND list = GetDlgItem(dialog, IDC_SPEAKER_LIST_ROWS);
  if (replace) SendMessageA(list, LB_DELETESTRING, WPARAM(row), 0);
  SendMessageA(list, replace ? LB_INSERTSTRING : LB_ADDSTRING, replace ? WPARAM(row) : 0,
               reinterpret_cast<LPARAM>(text));
}

int list_selection(HWND dialog) {
  LRESULT row = SendDlgItemMessageA(dialog, IDC_SPEAKER_LIST_ROWS, LB_GETCURSEL, 0, 0);
  // LB_GETCURSEL gives LB_ERR when no line is selected; the current row is then kept.
  return row == LB_ERR ? g_current_row : int(row);
}

// The label "Ort" over the place column, wherever that starts.
void move_place_label(HWND dialog, HWND list, int place_x) {
  HWND label = GetDlgItem(dialog, IDC_SPEAKER_LIST_PLACE_LABEL);
  if (!label) return;
  POINT origin = {0, 0};
  // The list's client origin in dialog coordinates, so that the label's x is the list's left edge
  // plus the place column's pixel offset.
  MapWindowPoints(list, dialog, &origin, 1);
  RECT r;
  GetWindowRect(label, &r);
  // Only x moves: the label's top comes from its own rectangle, converted from screen to dialog
  // coordinates.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  SetWindowPos(label, nullptr, origin.x + place_x, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The type column as wide as the longest type name of the rows and one
// average character more, so that no type runs into its place; rows
// wider than the list can be scrolled to.
void fit_columns(HWND dialog) {
  // Every row text is formatted first, so the widths are measured over all rows.
  HWND list = GetDlgItem(dialog, IDC_SPEAKER_LIST_ROWS);
  std::vector<std::string> rows;
  char text[ROW_CHARS];
  for (int i = 0; i < g_spk_list_count; ++i) {
    spk_format_list_row(text, sizeof text, i);
    rows.push_back(text);
  }
  static const int least_units[2] = {NUMBER_COLUMN_UNITS, TYPE_COLUMN_UNITS};
  int pixels[2];
  list_fit_tab_columns(list, rows, least_units, 2, g_tab_stops, pixels);
  move_place_label(dialog, list, pixels[1]);
}

void fill_rows(HWND dialog) {
  // Sorting comes first, because the column widths, the line texts and the row indexes used later
  // all follow the sorted order.
  spk_sort_list();
  fit_columns(dialog);
  for (int i = 0; i < g_spk_list_count; ++i) {
    // Each row's band power is updated before its text is formatted, and all of them before the
    // totals are summed.
    spk_update_band_power(*g_spk_list[i]);
    put_row_text(dialog, i, false);
  }
  g_current_row = 0;
  SendDlgItemMessageA(dialog, IDC_SPEAKER_LIST_ROWS, LB_SETCURSEL, 0, 0);
  show_totals(dialog);
  // With an empty list, both this call and show_row_power return at once for row 0.
  spk_set_list_selection(0, 1);
  show_row_power(dialog, 0);
}

void selection_changed(HWND dialog) {
  // The old row's mark is cleared before the new row is read, so exactly one loudspeaker is drawn
  // selected.
  spk_set_list_selection(g_current_row, 0);
  g_current_row = list_selection(dialog);
  spk_set_list_selection(g_current_row, 1);
  show_row_power(dialog, g_current_row);
}

}  // namespace

void spk_list_after_type_change(HWND dialog, int row) {
  show_row_power(dialog, row);
  // A new type name can change the longest name, so the columns are refitted before the row text
  // is replaced.
  fit_columns(dialog);
  put_row_text(dialog, row, true);
}

void spk_list_tab_stops(int stops[2]) {
  stops[0] = g_tab_stops[0];
  stops[1] = g_tab_stops[1];
}

void spk_list_show_totals(HWND dialog) { show_totals(dialog); }
void spk_list_show_row_power(HWND dialog, int row) { show_row_power(dialog, row); }
int spk_list_current_row() { return g_current_row; }

namespace {

void close_list(HWND dialog) {
  // Destroying the dialog leads to WM_DESTROY, which ends the local loop.
  SendDlgItemMessageA(dialog, IDC_SPEAKER_LIST_ROWS, LB_RESETCONTENT, 0, 0);
  DestroyWindow(dialog);
}

// Runs the main window's messages until the list is gone; it waits for
// them instead of polling.
void run_local_loop(HWND dialog) {
  g_running = 1;
  MSG message;
  while (g_running) {
    BOOL got = GetMessageA(&message, nullptr, 0, 0);
    // GetMessageA returns 0 on WM_QUIT and -1 on failure. The list is destroyed in both cases and
    // the loop is left.
    if (got <= 0) {
      if (got == 0) PostQuitMessage(int(message.wParam));  // the program's own loop ends too
      if (g_list_dialog) DestroyWindow(g_list_dialog);
      break;
    }
    // IsDialogMessageA gives the modeless dialog its keyboard navigation; all other messages go to
    // their windows as usual.
    if (g_list_dialog && IsDialogMessageA(g_list_dialog, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  (void)dialog;
}

// Printer page: text cells of one line between top and bottom.
void draw_cells(const SpkPrintCell* cells, int count, int top, int bottom) {
  for (int i = 0; i < count; ++i) {
    UINT flags = cells[i].align == SPK_CELL_RIGHT ? DT_RIGHT : cells[i].align == SPK_CELL_CENTRE ? DT_CENTER : DT_LEFT;
    gfx_draw_text(cells[i].left, top, cells[i].right, bottom, cells[i].text, flags | DT_SINGLELINE | DT_NOPREFIX);
  }
}

const char* project_file_name() {
  // The part after the last '\\', '/' or ':', for example "hall.prj" from "C:\\proj\\hall.prj";
  // with no separator, the whole path.
  const char* name = g_project_path;
  for (const char* p = g_project_path; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  return name;
}

void print_frame(int h, int w) {
  int right = spk_list_frame_right(w), left = SPK_LIST_MARGIN - w;
  // With h = 20: top 150 and under 191 enclose the title band at 160 to 181, and bottom = 160 + 45
  // * 24 + 20 = 1260.
  int top = 8 * h - h / 2, under = 9 * h + 1 + h / 2, bottom = 8 * h + 45 * (h + 4) + h;
  gfx_draw_line(right, top, left, top);
  gfx_draw_line(right, under, left, under);
  gfx_move_to(right, top);
  gfx_line_to(right, bottom);
  gfx_line_to(left, bottom);
  gfx_line_to(left, top);
}

void print_totals_line(const char* label, const float totals[OCTAVE_BANDS], int wide, int y, int h, int w) {
  SpkPrintCell cells[SPK_LIST_MAX_CELLS];
  int n = spk_list_total_cells(label, totals, wide, w, cells);
  draw_cells(cells, n, y, y + h);
}

}  // namespace

// Marks the row's loudspeaker as selected (on) or not and redraws it.
void spk_set_list_selection(int row, int on) {
  // A closed list, an out-of-range row or a row without a drawing object changes nothing.
  if (!g_spk_list || row < 0 || row >= g_spk_list_count) return;
  DrawObject* o = g_spk_list[row]->object;
  if (!o) return;
  if (on)
    o->attributes |= OBJ_ATTR_SELECTED;
  else
    o->attributes &= ~uint32_t(OBJ_ATTR_SELECTED);
  // The cursor is switched off while only this object is redrawn, then switched back on.
  input_update_cursor(0);
  render_objects(o, o, 0);
  input_update_cursor(1);
}

INT_PTR spk_list_common_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      // The handle is stored before fill_rows, so the local loop routes dialog messages from the
      // first one on.
      g_list_dialog = dialog;
      fill_rows(dialog);
      return TRUE;
    case WM_GETMINMAXINFO: {
      auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
      info->ptMaxSize.x = MAX_WIDTH;
      info->ptMaxSize.y = MAX_HEIGHT;
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDC_SPEAKER_LIST_ROWS:
          if (HIWORD(wparam) == LBN_SELCHANGE) selection_changed(dialog);
          return TRUE;
        case IDC_SPEAKER_LIST_PRINT:
          // The flag must be set before closing, because spk_run_list_dialog reads it once the
          // loop has ended.
          g_print_requested = 1;
          close_list(dialog);
          return TRUE;
        case IDC_SPEAKER_LIST_CLOSE:
        case IDOK:
        case IDCANCEL: close_list(dialog); return TRUE;
      }
      break;
    case WM_CLOSE:
      close_list(dialog);
      return TRUE;
    case WM_DESTROY:
      g_running = 0;
      g_list_dialog = nullptr;
      return TRUE;
  }
  // FALSE leaves the message to the dialog manager's default handling.
  return FALSE;
}

// The modeless list over the main window, which keeps working meanwhile;
// printing follows when the list was closed with "Drucken".
int spk_run_list_dialog(DLGPROC proc) {
  if (!spk_list_fill()) return 0;
  g_print_requested = 0;
  // Returns straight away; the dialog stays open while run_local_loop runs.
  HWND dialog = win_open_dialog("SPKRLIST_DLG", win_main_window(), proc);
  if (!dialog) {
    spk_list_free();
    return 0;
  }
  run_local_loop(dialog);
  // Deselects what the list marked as selected before printing and freeing.
  input_deselect_all();
  if (g_print_requested) {
    spk_print_list();
    g_print_requested = 0;
  }
  // Freed only after printing, because the printout reads the rows from the table.
  spk_list_free();
  return 1;
}

// The list on landscape pages: 44 rows a page under a page line and the
// column titles, then the electrical and acoustic totals.
void spk_print_list() {
  print_set_landscape(1);
  if (!print_dialog() || !print_start_job_gdi()) {
    // The job is ended even when the print dialog was cancelled or the job did not start.
    print_end_job();
    return;
  }
  refl_build_face_table();
  int h, w;
  spk_list_char_size(print_caps().horz_res, &h, &w);
  gfx_set_text_style("Arial", h, w, 0, 0, 30, OPAQUE);
  SpkPrintCell cells[SPK_LIST_MAX_CELLS];
  // Only used for the totals when the list has no rows: with h = 20, they then start at 200 + 48 =
  // 248.
  int y = 10 * h;
  for (int row = 0; row < g_spk_list_count; ++row) {
    // Rows 0, 44, 88 and so on open a page: a new sheet except for the first, then the page line
    // at 6h, the titles at 8h and the frame.
    if (row % SPK_LIST_ROWS_PER_PAGE == 0) {
      if (row > 0) print_next_page();
      int n = spk_list_page_head_cells(spk_list_page_of_row(row), project_file_name(), w, cells);
      draw_cells(cells, n, 6 * h, 7 * h + 2);
      n = spk_list_title_cells(w, cells);
      draw_cells(cells, n, 8 * h, 9 * h + 1);
      print_frame(h, w);
    }
    y = spk_list_row_top(row, h);
    int n = spk_list_row_cells(row, w, cells);
    draw_cells(cells, n, y, y + h);
  }
  float electrical[OCTAVE_BANDS], acoustic[OCTAVE_BANDS];
  spk_list_power_totals(electrical, acoustic);
  // The totals leave one empty line step under the last row.
  y += 2 * (h + 4);
  print_totals_line("Leistungsaufnahme Total :", electrical, 1, y, h, w);
  y += h + 4;
  print_totals_line("Akustische Leistung Total :", acoustic, 0, y, h, w);
  gfx_reset_text_style();
  print_end_job();
}

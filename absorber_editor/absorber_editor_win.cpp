/*
 * Runs the editor's Win32 side: a main window whose menu commands reach on_command, and one
 * modeless record dialog, g_panel, that lists the table's names and shows the selected record in
 * its fields. The dialog is always in one of four modes. Edit, new and delete grey the first three
 * menus and show OK and Cancel; panel_ok or Cancel returns to browsing. List rows match table
 * indices because refresh_panel rebuilds the list from the table, and each store and delete
 * changes the same row. Opening, new and sorting re-send WM_INITDIALOG to the existing dialog to
 * rebuild the list. Printing draws the cells from absorber_db, shrinking texts that would
 * overflow.
 */
#include "absorber_editor/absorber_editor_win.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "absorber_editor/absorber_db.h"
#include "framework/command_ids.h"
#include "framework/filesel_win.h"
#include "framework/gfx_win.h"
#include "framework/print_win.h"
#include "framework/ui_seam.h"
#include "framework/ui_seam_win.h"
#include "framework/units_win.h"
#include "framework/win_frame_win.h"

namespace {

// List selection changes update the fields only in MODE_BROWSE; select_row is ignored in the other
// modes as well.
enum PanelMode { MODE_BROWSE = 0, MODE_EDIT = 1, MODE_NEW = 2, MODE_DELETE = 3 };

// Null until the dialog exists, and null again after absed_destroy_record_dialog.
HWND g_panel = nullptr;
PanelMode g_mode = MODE_BROWSE;
// The table index of the record the fields show. Edit and delete act on it.
int g_current = 0;

void set_title(const char* path) { SetWindowTextA(win_main_window(), absed_title(path).c_str()); }

// Directory + file title of the dialog's choice with ".OAB" made sure.
bool chosen_path(char* path, size_t size) {
  int written = std::snprintf(path, size, "%s%s", filedlg_directory(), filedlg_file_title());
  // snprintf reports the length it needed. An error or a cut path fails here rather than being
  // used.
  if (written < 0 || static_cast<size_t>(written) >= size) return false;
  return absed_ensure_extension(path, size);
}

void enable_menus(bool enable) {
  HMENU menu = GetMenu(win_main_window());
  // Works on the first three top-level menus by position. DrawMenuBar makes the change show at
  // once.
  for (int position = 0; position < 3; ++position)
    EnableMenuItem(menu, position, MF_BYPOSITION | (enable ? MF_ENABLED : MF_GRAYED));
  DrawMenuBar(win_main_window());
}

void set_fields_writable(bool writable) {
  // Relies on the ids from NAME to ALPHA_8K forming one consecutive run of the panel's fields.
  for (int id = IDC_MATERIAL_BASE_NAME; id <= IDC_MATERIAL_BASE_ALPHA_8K; ++id)
    SendDlgItemMessageA(g_panel, id, EM_SETREADONLY, writable ? FALSE : TRUE, 0);
}

void show_buttons(bool show) {
  ShowWindow(GetDlgItem(g_panel, IDC_MATERIAL_BASE_OK), show ? SW_SHOW : SW_HIDE);
  ShowWindow(GetDlgItem(g_panel, IDC_MATERIAL_BASE_CANCEL), show ? SW_SHOW : SW_HIDE);
}

// An empty table shows no record's values: those of one opened or deleted
// before would pass for data.
void clear_fields() {
  for (int id : {IDC_MATERIAL_BASE_NAME, IDC_MATERIAL_BASE_DESCRIPTION, IDC_MATERIAL_BASE_CATEGORY}) SetDlgItemTextA(g_panel, id, "");
  for (int id = IDC_MATERIAL_BASE_ALPHA_125; id <= IDC_MATERIAL_BASE_ALPHA_8K; ++id) SetDlgItemTextA(g_panel, id, "1.00");
}

void show_selection() {
  // LB_GETCURSEL gives -1 when no row is selected. The fields are cleared only when the table is
  // empty; otherwise they keep what they showed.
  int row = int(SendDlgItemMessageA(g_panel, IDC_MATERIAL_BASE_LIST, LB_GETCURSEL, 0, 0));
  if (row < 0 || row >= g_absed_table.count) {
    if (g_absed_table.count <= 0) clear_fields();
    return;
  }
  g_current = row;
  const MaterialRecord& record = g_absed_table.records[row];
  SetDlgItemTextA(g_panel, IDC_MATERIAL_BASE_NAME, record.name);
  SetDlgItemTextA(g_panel, IDC_MATERIAL_BASE_DESCRIPTION, record.description);
  SetDlgItemTextA(g_panel, IDC_MATERIAL_BASE_CATEGORY, record.category);
  for (int band = 0; band < OCTAVE_BANDS; ++band) {
    char text[32];
    std::snprintf(text, sizeof text, "%1.2f", double(record.absorption[band]));
    SetDlgItemTextA(g_panel, IDC_MATERIAL_BASE_ALPHA_125 + band, text);
  }
}

void refresh_panel() {
  g_mode = MODE_BROWSE;
  show_buttons(false);
  SendDlgItemMessageA(g_panel, IDC_MATERIAL_BASE_LIST, LB_RESETCONTENT, 0, 0);
  // Rows are added in table order, so row k is record k. refresh_panel relies on LB_ADDSTRING
  // appending at the end.
  for (int k = 0; k < g_absed_table.count; ++k)
    SendDlgItemMessageA(g_panel, IDC_MATERIAL_BASE_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(g_absed_table.records[k].name));
  if (g_absed_table.count > 0) SendDlgItemMessageA(g_panel, IDC_MATERIAL_BASE_LIST, LB_SETCURSEL, 0, 0);
  // The coefficient fields are reset before show_selection, which overwrites them when a first
  // record exists.
  for (int id = IDC_MATERIAL_BASE_ALPHA_125; id <= IDC_MATERIAL_BASE_ALPHA_8K; ++id) SetDlgItemTextA(g_panel, id, "1.00");
  set_fields_writable(false);
  g_current = 0;
  show_selection();
}

void enter_mode(PanelMode mode, const char* title) {
  // Edit and delete need a record; an empty table offers only new ones.
  if (mode != MODE_NEW && g_absed_table.count == 0) return;
  // For an empty table, edit and delete return above before any change, so the menus stay enabled.
  g_mode = mode;
  SetWindowTextA(g_panel, title);
  // In delete mode the fields stay read-only: OK deletes the record as shown.
  set_fields_writable(mode != MODE_DELETE);
  enable_menus(false);
  show_buttons(true);
  if (mode == MODE_NEW) {
    // Only the name is preset. The other fields keep the shown record's values as a starting
    // point.
    SetDlgItemTextA(g_panel, IDC_MATERIAL_BASE_NAME, "NEU");
    SetFocus(GetDlgItem(g_panel, IDC_MATERIAL_BASE_NAME));
  }
}

void leave_mode() {
  g_mode = MODE_BROWSE;
  show_buttons(false);
  SetWindowTextA(g_panel, "");
  enable_menus(true);
}

std::string field_text(int id) {
  char text[128] = {};
  // Reads at most 127 characters; anything longer is cut.
  GetDlgItemTextA(g_panel, id, text, sizeof text);
  return text;
}

// OK in the new and edit modes: false (mode kept) when a coefficient is refused.
bool store_fields() {
  float coefficients[OCTAVE_BANDS];
  for (int band = 0; band < OCTAVE_BANDS; ++band) {
    char text[8] = {};
    // A text such as "0.125" is read as "0.12".
    GetDlgItemTextA(g_panel, IDC_MATERIAL_BASE_ALPHA_125 + band, text, 5);  // at most four characters count
    if (!absed_parse_coefficient(text, &coefficients[band])) {
      ui_message_box_over(g_panel, ABSED_MSG_BAD_COEFFICIENT, nullptr, UI_MB_OK);
      return false;
    }
  }
  // New appends at the current count; edit overwrites the record the fields show.
  int index = g_mode == MODE_NEW ? g_absed_table.count : g_current;
  if (!absed_store_record(index, field_text(IDC_MATERIAL_BASE_NAME).c_str(), field_text(IDC_MATERIAL_BASE_DESCRIPTION).c_str(),
                          field_text(IDC_MATERIAL_BASE_CATEGORY).c_str(), coefficients)) {
    ui_message_box_over(g_panel, ABSED_MSG_CAPACITY, nullptr, UI_MB_OK);
    return false;
  }
  const char* name = g_absed_table.records[index].name;
  // In edit mode the old row is removed first, so the list and the table keep the same length. In
  // new mode index equals the old row count, so the insert lands at the end.
  if (g_mode == MODE_EDIT) SendDlgItemMessageA(g_panel, IDC_MATERIAL_BASE_LIST, LB_DELETESTRING, index, 0);
  SendDlgItemMessageA(g_panel, IDC_MATERIAL_BASE_LIST, LB_INSERTSTRING, index, reinterpret_cast<LPARAM>(name));
  SendDlgItemMessageA(g_panel, IDC_MATERIAL_BASE_LIST, LB_SETCURSEL, index, 0);
  g_current = index;
  set_fields_writable(false);
  return true;
}

void delete_current() {
  int next = absed_delete_record(g_current);
  if (next == -2) return;
  SendDlgItemMessageA(g_panel, IDC_MATERIAL_BASE_LIST, LB_DELETESTRING, g_current, 0);
  // next is -1 when the table became empty. Then no row is selected, and show_selection clears the
  // fields.
  g_current = next < 0 ? 0 : next;
  if (next >= 0) SendDlgItemMessageA(g_panel, IDC_MATERIAL_BASE_LIST, LB_SETCURSEL, next, 0);
  show_selection();
}

void panel_ok() {
  if (g_mode == MODE_DELETE) {
    delete_current();
  } else if (g_mode == MODE_EDIT || g_mode == MODE_NEW) {
    // On a refused value the mode stays open, so the entry can be corrected.
    if (!store_fields()) return;
  }
  leave_mode();
}

// A text wider than its cell is drawn in smaller letters (printer drivers
// may keep a font's own widths, so height and width shrink together) to
// end half a character inside the cell: whole, not cut at the next column.
// True when it shrank.
bool shrink_to_fit(const char* text, int room) {
  // g_text_style is changed in place. draw_cells restores it after each cell.
  const TextStyle full = g_text_style;
  // The target leaves half a character width free: with room 500 and width 16, the target is 492.
  const int target = room - full.width / 2;
  int wide = gfx_text_width(text);
  // A text that already fits the room is left alone, even if it passes the target.
  if (wide <= room || target <= 0 || full.width <= 0 || full.height <= 0) return false;
  // Each try scales width and height by target/wide and measures again, at most eight times. Text
  // 600 wide against target 492 scales by 0.82, so a width of 16 becomes 13.
  for (int tries = 0; tries < 8 && wide > target; ++tries) {
    const double factor = double(target) / wide;
    g_text_style.width = std::max(1, int(g_text_style.width * factor));
    g_text_style.height = std::max(1, int(g_text_style.height * factor));
    wide = gfx_text_width(text);
  }
  return true;
}

void draw_cells(const std::vector<AbsedPrintCell>& cells) {
  const TextStyle style = g_text_style;
  for (const AbsedPrintCell& cell : cells) {
    UINT flags = cell.align == AbsedAlign::right ? DT_RIGHT : cell.align == AbsedAlign::centre ? DT_CENTER : DT_LEFT;
    if (shrink_to_fit(cell.text.c_str(), cell.right - cell.left)) flags |= DT_BOTTOM;  // on the row's baseline
    gfx_draw_text(cell.left, cell.top, cell.right, cell.bottom, cell.text.c_str(), flags | DT_SINGLELINE | DT_NOPREFIX);
    // The full style is restored for every cell, so one cell's shrinking never carries into the
    // next.
    g_text_style = style;
  }
}

void print_page_header(int a, int b, int page) {
  const int width = print_caps().horz_res, height = print_caps().vert_res;
  draw_cells(absed_print_header_cells(a, b, page, width));
  // The heading row is ruled half a line above and below. A frame then runs from the upper rule
  // down both sides and along the page's bottom edge.
  const int h = a / 2, top = 2 * a - h;
  gfx_draw_line(0, top, width, top);
  gfx_draw_line(0, 3 * a + 1 + h, width, 3 * a + 1 + h);
  gfx_move_to(width - 1, top);
  gfx_line_to(width - 1, height - 1);
  gfx_line_to(1, height - 1);
  gfx_line_to(1, top);
}

void select_row(int row) {
  // Outside browsing, a record being edited would otherwise be overwritten in the fields.
  if (!g_panel || g_mode != MODE_BROWSE) return;
  SendDlgItemMessageA(g_panel, IDC_MATERIAL_BASE_LIST, LB_SETCURSEL, row, 0);
  show_selection();
}

// A file may hold coefficients outside 0...1: the first such record is
// shown, and all of them are named, so that they can be corrected.
void show_out_of_range_records() {
  const std::vector<int> records = absed_records_out_of_range();
  if (records.empty()) return;
  select_row(records.front());
  ui_message_box(absed_out_of_range_message(records, false).c_str(), nullptr, UI_MB_OK | UI_MB_ICONEXCLAMATION);
}

void sort_and_refresh(void (*sort)()) {
  sort();
  // Re-initialises the dialog: the list is rebuilt in the new order and the first record is shown.
  absed_show_record_dialog();
}

void new_database() {
  if (!absed_confirm_discard()) return;
  absed_new_database();
  // Cleared here because absed_new_database leaves the flag alone.
  g_absed_modified = false;
  set_title("");
  absed_show_record_dialog();
}

bool on_command(int id) {
  switch (id) {
    case CMD_OAB_FILE_NEW: new_database(); return true;
    case CMD_OAB_FILE_OPEN: absed_open_database(); return true;
    case CMD_OAB_FILE_SAVE_AS: absed_save_database_as(); return true;
    case CMD_OAB_FILE_PRINT: absed_print_database(); return true;
    case CMD_OAB_FILE_EXIT:
      if (absed_confirm_discard()) DestroyWindow(win_main_window());
      return true;
    case CMD_OAB_EDIT_NEW_RECORD:
      // At capacity, new mode is never entered, and the message appears straight away.
      if (g_absed_table.count >= MAX_MATERIALS)
        ui_message_box(ABSED_MSG_CAPACITY, nullptr, UI_MB_OK);
      else if (g_panel)
        SendMessageA(g_panel, WM_COMMAND, CMD_OAB_PANEL_NEW, 0);
      return true;
    case CMD_OAB_EDIT_DELETE_RECORD:
      if (g_panel) SendMessageA(g_panel, WM_COMMAND, CMD_OAB_PANEL_DELETE, 0);
      return true;
    case CMD_OAB_EDIT_EDIT_RECORD:
      if (g_panel) SendMessageA(g_panel, WM_COMMAND, CMD_OAB_PANEL_EDIT, 0);
      return true;
    case CMD_OAB_SORT_BY_CATEGORY: sort_and_refresh(absed_sort_by_category); return true;
    case CMD_OAB_SORT_BY_NAME: sort_and_refresh(absed_sort_by_name); return true;
    default: return false;
  }
}

}  // namespace

HWND absed_record_dialog() { return g_panel; }

bool absed_confirm_discard() {
  // An unmodified table is given up without asking.
  if (!g_absed_modified) return true;
  return ui_message_box("Datenbank wurde noch nicht gesichert", "Warnung", UI_MB_OKCANCEL) == UI_IDOK;
}

void absed_open_database_path(const char* path) {
  switch (absed_open_file(path)) {
    case AbsedOpen::cannot_open:
      ui_message_box("Die Datei kann nicht geöffnet werden.", nullptr, UI_MB_OK);
      return;
    case AbsedOpen::rejected:
      ui_message_box(ABSED_MSG_BAD_DATABASE, nullptr, UI_MB_OK);
      return;
    case AbsedOpen::cut:
      // A cut table is still loaded after the warning, like a full one.
      ui_message_box(ABSED_MSG_CUT, nullptr, UI_MB_OK);
      break;
    case AbsedOpen::opened:
      break;
  }
  // A freshly opened table counts as unmodified, even when it was cut.
  g_absed_modified = false;
  set_title(g_absed_file_name);
  absed_show_record_dialog();
  show_out_of_range_records();
}

void absed_open_database() {
  if (!absed_confirm_discard()) return;
  if (!filedlg_open("Absorber-Datenbank öffnen", ABSORBER_DB_FILTER, nullptr)) return;
  char path[MAX_PATH + 8];
  if (!chosen_path(path, sizeof path)) return;
  absed_open_database_path(path);
}

void absed_save_database_as() {
  // Checked before the file dialog opens. The first bad record is selected and all of them are
  // named. absed_save_file checks again before writing.
  const std::vector<int> out_of_range = absed_records_out_of_range();
  if (!out_of_range.empty()) {
    select_row(out_of_range.front());
    ui_message_box(absed_out_of_range_message(out_of_range, true).c_str(), nullptr, UI_MB_OK | UI_MB_ICONEXCLAMATION);
    return;
  }
  char filter[64];
  // The filter is copied into a local buffer of 64 bytes, so at most 63 characters are kept.
  std::snprintf(filter, sizeof filter, "%s", ABSORBER_DB_FILTER);
  // The current file name is proposed, or none when there is no file yet.
  const char* name = g_absed_file_name[0] ? g_absed_file_name : nullptr;
  if (!filedlg_save("Absorber-Datenbank speichern als", filter, name)) return;
  char path[MAX_PATH + 8];
  // A path too long for the buffer and a failed write both get the same message. The title changes
  // only after success.
  if (!chosen_path(path, sizeof path) || !absed_save_file(path)) {
    ui_message_box(ABSED_MSG_SAVE_FAILED, nullptr, UI_MB_OK | UI_MB_ICONEXCLAMATION);
    return;
  }
  set_title(g_absed_file_name);
}

void absed_print_database() {
  print_set_landscape(1);
  // The job is also ended when the dialog is cancelled or the job cannot start.
  if (!print_dialog() || !print_start_job_gdi()) {
    print_end_job();
    return;
  }
  int a, b;
  absed_print_char_size(print_caps().horz_res, &a, &b);
  gfx_set_text_style("Arial", a, b, 0, 0, 30, OPAQUE);
  print_page_header(a, b, 1);
  for (int k = 0; k < g_absed_table.count; ++k) {
    // Every ABSED_ROWS_PER_PAGE records start a new page. The page number is k /
    // ABSED_ROWS_PER_PAGE + 1, so record ABSED_ROWS_PER_PAGE opens page 2.
    if (k > 0 && k % ABSED_ROWS_PER_PAGE == 0) {
      print_next_page();
      print_page_header(a, b, k / ABSED_ROWS_PER_PAGE + 1);
    }
    draw_cells(absed_print_row_cells(k, g_absed_table.records[k], absed_print_row_y(k, a), a, b));
  }
  gfx_reset_text_style();
  if (!print_end_job()) ui_message_box("Der Druck ist fehlgeschlagen.", nullptr, UI_MB_OK);
}

void absed_show_record_dialog() {
  if (g_panel) {
    // An existing dialog is re-initialised rather than a second one opened.
    SendMessageA(g_panel, WM_INITDIALOG, 0, 0);
    return;
  }
  g_panel = win_open_dialog("MATERIAL_BASE_DLG", win_main_window(), absed_record_dlg_proc);
}

void absed_destroy_record_dialog() {
  if (g_panel) DestroyWindow(g_panel);
  g_panel = nullptr;
}

INT_PTR CALLBACK absed_record_dlg_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  if (message == WM_INITDIALOG) {
    // Set here so that refresh_panel and its helpers, which all work through g_panel, address this
    // dialog.
    g_panel = dialog;
    // The fields take no more than the record keeps: nothing typed is cut off unseen.
    SendDlgItemMessageA(dialog, IDC_MATERIAL_BASE_NAME, EM_LIMITTEXT, MATERIAL_NAME_CHARS, 0);
    SendDlgItemMessageA(dialog, IDC_MATERIAL_BASE_DESCRIPTION, EM_LIMITTEXT, MATERIAL_TEXT_CHARS, 0);
    SendDlgItemMessageA(dialog, IDC_MATERIAL_BASE_CATEGORY, EM_LIMITTEXT, MATERIAL_TEXT_CHARS, 0);
    refresh_panel();
    return TRUE;
  }
  if (message != WM_COMMAND) {
    // Decimal commas in the coefficient fields are turned into points on every message while a
    // mode is open. This is skipped while the dialog is being destroyed.
    if (message != WM_DESTROY && g_panel && g_mode != MODE_BROWSE)
      for (int id = IDC_MATERIAL_BASE_ALPHA_125; id <= IDC_MATERIAL_BASE_ALPHA_8K; ++id) units_fix_decimal_comma(dialog, id);
    return FALSE;
  }
  const int id = LOWORD(wparam);
  switch (id) {
    case IDC_MATERIAL_BASE_LIST:
      if (HIWORD(wparam) == LBN_SELCHANGE && g_mode == MODE_BROWSE) show_selection();
      return TRUE;
    case CMD_OAB_PANEL_EDIT: enter_mode(MODE_EDIT, "Datensatz ändern"); return TRUE;
    case CMD_OAB_PANEL_NEW: enter_mode(MODE_NEW, "Neuer Datensatz"); return TRUE;
    case CMD_OAB_PANEL_DELETE: enter_mode(MODE_DELETE, "Datensatz löschen"); return TRUE;
    case IDC_MATERIAL_BASE_OK: panel_ok(); return TRUE;
    case IDC_MATERIAL_BASE_CANCEL: leave_mode(); return TRUE;
    default: return FALSE;
  }
}

LRESULT CALLBACK absed_main_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT:
      // Minimised, the window shows the icon. Otherwise it has no content of its own to paint:
      // scroll bars are hidden and the area is marked valid.
      if (IsIconic(window)) {
        ValidateRect(window, nullptr);
        win_draw_icon(0, 0, "ICON_1");
      } else {
        ShowScrollBar(window, SB_BOTH, FALSE);
        ValidateRect(window, nullptr);
      }
      return 0;
    case WM_CLOSE:
      if (absed_confirm_discard()) DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      // The dialog is destroyed before win_shutdown.
      absed_destroy_record_dialog();
      win_shutdown();
      return 0;
    case WM_COMMAND:
      // Commands that on_command does not know fall through to DefWindowProcA.
      if (on_command(LOWORD(wparam))) return 0;
      break;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

bool absed_start(HINSTANCE instance) {
  win_set_title_text(ABSED_TITLE_TEXT);
  if (!win_init(instance, "OAB", absed_main_window_proc)) return false;
  ui_set_program_caption(ABSED_TITLE_TEXT);
  absed_new_database();
  // The empty start-up table counts as unmodified.
  g_absed_modified = false;
  win_draw_bitmap_centred("OABBMP290", 1);  // 1: copied as it stands
  absed_show_record_dialog();
  return true;
}

int absed_win_main(HINSTANCE instance) {
  if (!absed_start(instance)) return 1;
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    // IsDialogMessageA gives the modeless dialog its keyboard handling. A message it has handled
    // must not be dispatched again.
    if (g_panel && IsDialogMessageA(g_panel, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  // GetMessageA returns 0 on WM_QUIT and -1 on error; both end the loop.
  win_unregister_classes();
  return 0;
}

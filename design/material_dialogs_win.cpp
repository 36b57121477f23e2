// The two dialogs on the loaded absorber database: the database editor
// MATERIAL_BASE_DLG and the absorber selection DIALOG_11.
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "design/material_win.h"
#include "framework/command_ids.h"
#include "framework/ui_seam.h"
#include "framework/ui_seam_win.h"
#include "framework/units.h"
#include "framework/units_win.h"
#include "framework/win_frame_win.h"
#include "materials/material.h"

namespace {


// In browse mode records are only shown; adding and editing turn the New/Edit buttons into
// OK/Cancel until one of them is pressed.
enum class DbMode { browse, adding, editing };

// current is the record shown or being written; while adding it is count, one past the last
// record. changed is set by each confirmed entry and makes closing ask about saving.
struct DatabaseDialogState {
  DbMode mode;
  int current;
  bool changed;
};
DatabaseDialogState g_db_dialog;

// g_select_preset indexes g_material_table; g_select_chosen indexes g_absorber_db and is what
// mat_run_absorber_select hands back.
int g_select_preset;
int g_select_chosen;

// Fills OCTAVE_BANDS consecutive controls from first_id with two decimals; without values every
// band shows 1.00.
void set_coefficients(HWND dialog, int first_id, const float* values) {
  char text[32];
  for (int band = 0; band < OCTAVE_BANDS; ++band) {
    std::snprintf(text, sizeof text, "%1.2f", values ? values[band] : 1.0);
    SetDlgItemTextA(dialog, first_id + band, text);
  }
}

// Rebuilt in database order, so a list index is always the record index. Every selection handler
// relies on that.
void fill_list(HWND dialog, int list_id) {
  HWND list = GetDlgItem(dialog, list_id);
  SendMessageA(list, LB_RESETCONTENT, 0, 0);
  for (int i = 0; i < g_absorber_db.count; ++i)
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(g_absorber_db.records[i].name));
}

int list_selection(HWND dialog, int list_id) {
  // With nothing selected this is LB_ERR (-1), which valid_db_index rejects.
  return static_cast<int>(SendDlgItemMessageA(dialog, list_id, LB_GETCURSEL, 0, 0));
}

bool valid_db_index(int index) { return index >= 0 && index < g_absorber_db.count; }

// ---- database editor -------------------------------------------------------

void show_db_record(HWND dialog, int index) {
  const MaterialRecord& record = g_absorber_db.records[index];
  SetDlgItemTextA(dialog, IDC_MATERIAL_DB_NAME, record.name);
  SetDlgItemTextA(dialog, IDC_MATERIAL_DB_DESCRIPTION, record.description);
  SetDlgItemTextA(dialog, IDC_MATERIAL_DB_CATEGORY, record.category);
  set_coefficients(dialog, IDC_MATERIAL_DB_125, record.absorption);
}

// Name, description and coefficients become read-only while browsing; the
// category field stays writable, its content is taken only by "OK".
void set_fields_writable(HWND dialog, bool writable) {
  for (int id = IDC_MATERIAL_DB_NAME; id <= IDC_MATERIAL_DB_8K; ++id)
    SendDlgItemMessageA(dialog, id, EM_SETREADONLY, writable ? FALSE : TRUE, 0);
}

void show_browse_buttons(HWND dialog) {
  SetDlgItemTextA(dialog, IDC_MATERIAL_DB_NEW_OK, "Neu");
  SetDlgItemTextA(dialog, IDC_MATERIAL_DB_EDIT_CANCEL, "Editieren");
  // Hidden on an empty database, so start_edit is only reachable when there is a record.
  ShowWindow(GetDlgItem(dialog, IDC_MATERIAL_DB_EDIT_CANCEL), g_absorber_db.count > 0 ? SW_SHOW : SW_HIDE);
  ShowWindow(GetDlgItem(dialog, IDC_MATERIAL_DB_QUIT), SW_SHOW);
}

void enter_entry_mode(HWND dialog, DbMode mode) {
  // Quit is hidden during entry; database_command also ignores it outside browse mode, so OK or
  // Cancel must end the entry first.
  ShowWindow(GetDlgItem(dialog, IDC_MATERIAL_DB_QUIT), SW_HIDE);
  SetDlgItemTextA(dialog, IDC_MATERIAL_DB_NEW_OK, "OK");
  SetDlgItemTextA(dialog, IDC_MATERIAL_DB_EDIT_CANCEL, "Abbruch");
  ShowWindow(GetDlgItem(dialog, IDC_MATERIAL_DB_EDIT_CANCEL), SW_SHOW);
  g_db_dialog.mode = mode;
  set_fields_writable(dialog, true);
}

void back_to_browse(HWND dialog) {
  g_db_dialog.mode = DbMode::browse;
  set_fields_writable(dialog, false);
  show_browse_buttons(dialog);
}

void init_database_dialog(HWND dialog) {
  // Reset each time the dialog opens, so an earlier session's changed flag never triggers the save
  // prompt.
  g_db_dialog = DatabaseDialogState{DbMode::browse, 0, false};
  fill_list(dialog, IDC_MATERIAL_DB_LIST);
  set_coefficients(dialog, IDC_MATERIAL_DB_125, nullptr);
  // Show the first record: "Editieren" right away then edits what is shown.
  if (g_absorber_db.count > 0) {
    SendDlgItemMessageA(dialog, IDC_MATERIAL_DB_LIST, LB_SETCURSEL, 0, 0);
    show_db_record(dialog, 0);
  }
  back_to_browse(dialog);
}

void start_new_record(HWND dialog) {
  // While the table is full, adding is refused before the mode changes, so current = count stays
  // below MAX_MATERIALS.
  if (g_absorber_db.count >= MAX_MATERIALS) {
    ui_message_box_over(dialog, "Die Kapazität der Datenbank ist auf 200 Materialien begrenzt", nullptr, UI_MB_OK);
    return;
  }
  enter_entry_mode(dialog, DbMode::adding);
  // The new record goes at index count, but count grows only in confirm_entry, so Cancel leaves
  // the table as it was.
  g_db_dialog.current = g_absorber_db.count;
  HWND name = GetDlgItem(dialog, IDC_MATERIAL_DB_NAME);
  SetWindowTextA(name, "Neu");
  // Selects the whole placeholder so typing replaces it.
  SendMessageA(name, EM_SETSEL, 0, -1);
  SetFocus(name);
}

// Editing always starts from the record shown in the list, never from
// whatever the fields happen to hold.
void start_edit(HWND dialog) {
  int selected = list_selection(dialog, IDC_MATERIAL_DB_LIST);
  // Without a valid list selection the last current record is used.
  if (valid_db_index(selected)) g_db_dialog.current = selected;
  if (!valid_db_index(g_db_dialog.current)) return;
  show_db_record(dialog, g_db_dialog.current);
  enter_entry_mode(dialog, DbMode::editing);
}

bool read_coefficients(HWND dialog, float* values) {
  for (int band = 0; band < OCTAVE_BANDS; ++band) {
    // Longer text is cut off: a typed 0.125 is read as 0.12.
    char text[5];  // at most 4 characters are taken
    GetDlgItemTextA(dialog, IDC_MATERIAL_DB_125 + band, text, sizeof text);
    float value = NAN;
    // The range test also rejects a NaN that sscanf may accept. For example, 1.5 fails and leaves
    // the entry open.
    if (std::sscanf(text, "%f", &value) != 1 || !(value >= 0.0f && value <= 1.0f)) return false;
    values[band] = value;
  }
  return true;
}

void read_text_field(HWND dialog, int id, char* field, size_t field_size, int max_chars) {
  char text[256];
  // The buffer size max_chars + 1 limits the text to max_chars characters, which must stay below
  // 256. The field is zeroed first, so the bytes after the string are zero.
  GetDlgItemTextA(dialog, id, text, max_chars + 1);
  std::memset(field, 0, field_size);
  std::snprintf(field, field_size, "%s", text);
}

void confirm_entry(HWND dialog) {
  float values[OCTAVE_BANDS];
  // Checked before any field is written, so bad coefficients leave the record untouched and the
  // dialog in entry mode.
  if (!read_coefficients(dialog, values)) {
    ui_message_box_over(dialog, "Koeffizienten nur von 0...1 gültig", nullptr, UI_MB_OK);
    return;
  }
  MaterialRecord& record = g_absorber_db.records[g_db_dialog.current];
  read_text_field(dialog, IDC_MATERIAL_DB_NAME, record.name, sizeof record.name, MATERIAL_NAME_CHARS);
  read_text_field(dialog, IDC_MATERIAL_DB_DESCRIPTION, record.description, sizeof record.description,
                  MATERIAL_TEXT_CHARS);
  read_text_field(dialog, IDC_MATERIAL_DB_CATEGORY, record.category, sizeof record.category,
                  MATERIAL_TEXT_CHARS);
  std::memcpy(record.absorption, values, sizeof values);
  HWND list = GetDlgItem(dialog, IDC_MATERIAL_DB_LIST);
  // Editing replaces the list string at the same index; adding appends at index count just before
  // count grows. Both keep list index equal to record index.
  if (g_db_dialog.mode == DbMode::editing) {
    SendMessageA(list, LB_DELETESTRING, g_db_dialog.current, 0);
    SendMessageA(list, LB_INSERTSTRING, g_db_dialog.current, reinterpret_cast<LPARAM>(record.name));
  } else {
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(record.name));
    ++g_absorber_db.count;
  }
  SendMessageA(list, LB_SETCURSEL, g_db_dialog.current, 0);
  g_db_dialog.changed = true;
  back_to_browse(dialog);
}

void cancel_entry(HWND dialog) {
  // Adding clears name, description and coefficients but not the category; editing restores the
  // stored record.
  if (g_db_dialog.mode == DbMode::adding) {
    SetDlgItemTextA(dialog, IDC_MATERIAL_DB_NAME, "");
    SetDlgItemTextA(dialog, IDC_MATERIAL_DB_DESCRIPTION, "");
    set_coefficients(dialog, IDC_MATERIAL_DB_125, nullptr);
  } else if (valid_db_index(g_db_dialog.current)) {
    const MaterialRecord& record = g_absorber_db.records[g_db_dialog.current];
    SetDlgItemTextA(dialog, IDC_MATERIAL_DB_NAME, record.name);
    SetDlgItemTextA(dialog, IDC_MATERIAL_DB_DESCRIPTION, record.description);
    set_coefficients(dialog, IDC_MATERIAL_DB_125, record.absorption);
  }
  back_to_browse(dialog);
}

// Leaving asks to save a changed database. A save that failed keeps the
// dialog open so the edits can still be saved elsewhere.
void close_database_dialog(HWND dialog, INT_PTR result) {
  // Evaluated left to right: no prompt without changes, and declining the prompt closes without
  // saving. Only a failed save keeps the dialog open; a cancelled save dialog still closes it.
  if (g_db_dialog.changed &&
      ui_message_box_over(dialog, "Datenbank wurde geändert.Jetzt speichern ?", "Warnung", UI_MB_OKCANCEL) == UI_IDOK &&
      mat_save_absorber_db_as_chosen() == AbsorberDbSave::failed)
    return;
  SendDlgItemMessageA(dialog, IDC_MATERIAL_DB_LIST, LB_RESETCONTENT, 0, 0);
  EndDialog(dialog, result);
}

void fix_coefficient_commas(HWND dialog) {
  for (int id = IDC_MATERIAL_DB_125; id <= IDC_MATERIAL_DB_8K; ++id) units_fix_decimal_comma(dialog, id);
}

bool is_close_request(UINT message, WPARAM wparam) {
  // The low four bits of a WM_SYSCOMMAND wParam are used by the system, so they are masked before
  // comparing with SC_CLOSE.
  return message == WM_CLOSE || (message == WM_SYSCOMMAND && (wparam & 0xFFF0) == SC_CLOSE);
}

void database_command(HWND dialog, int id, int code) {
  if (id == IDC_MATERIAL_DB_LIST) {
    // Ignored during entry, so a list click cannot replace the fields being typed.
    if (code == LBN_SELCHANGE && g_db_dialog.mode == DbMode::browse) {
      int selected = list_selection(dialog, IDC_MATERIAL_DB_LIST);
      if (valid_db_index(selected)) {
        g_db_dialog.current = selected;
        show_db_record(dialog, selected);
        SetDlgItemTextA(dialog, IDC_MATERIAL_DB_EDIT_CANCEL, "Editieren");
      }
    }
    return;
  }
  if (id == IDC_MATERIAL_DB_NEW_OK) {
    if (g_db_dialog.mode == DbMode::browse) start_new_record(dialog);
    else confirm_entry(dialog);
  } else if (id == IDC_MATERIAL_DB_EDIT_CANCEL) {
    if (g_db_dialog.mode == DbMode::browse) start_edit(dialog);
    else cancel_entry(dialog);
  } else if (id == IDC_MATERIAL_DB_QUIT) {
    // Quit ends with 1; Escape and the close box end with 0.
    if (g_db_dialog.mode == DbMode::browse) close_database_dialog(dialog, 1);
  } else if (id == IDCANCEL) {  // Escape counts as the close box
    close_database_dialog(dialog, 0);
  }
}

// ---- absorber selection ----------------------------------------------------

void show_select_record(HWND dialog, const MaterialRecord& record) {
  SetDlgItemTextA(dialog, IDC_ABSORBER_DESCRIPTION, record.description);
  set_coefficients(dialog, IDC_ABSORBER_125, record.absorption);
}

// The record shown is always the one selected in the list, which is what
// "OK" returns: the preset's own record when the database holds its name,
// else the first.
void init_select_dialog(HWND dialog) {
  fill_list(dialog, IDC_ABSORBER_LIST);
  // Defaults to the first record when the preset is out of range or its name is not in the
  // database; the first record with the same name wins.
  g_select_chosen = 0;
  if (g_select_preset >= 0 && g_select_preset < g_material_table.count) {
    const MaterialRecord& preset = g_material_table.records[g_select_preset];
    for (int j = 0; j < g_absorber_db.count; ++j) {
      if (std::strcmp(g_absorber_db.records[j].name, preset.name) == 0) {
        g_select_chosen = j;
        break;
      }
    }
  }
  // An empty database leaves no selection; g_select_chosen 0 is then invalid and
  // mat_run_absorber_select returns 0.
  if (!valid_db_index(g_select_chosen)) return;
  SendDlgItemMessageA(dialog, IDC_ABSORBER_LIST, LB_SETCURSEL, g_select_chosen, 0);
  show_select_record(dialog, g_absorber_db.records[g_select_chosen]);
}

void end_select_dialog(HWND dialog, INT_PTR result) {
  SendDlgItemMessageA(dialog, IDC_ABSORBER_LIST, LB_RESETCONTENT, 0, 0);
  EndDialog(dialog, result);
}

}  // namespace

// Browses the loaded database and adds or edits records; changes reach a
// file only when the user agrees to save on leaving.
INT_PTR CALLBACK mat_database_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    init_database_dialog(dialog);
    return TRUE;
  }
  if (is_close_request(message, wparam)) {
    close_database_dialog(dialog, 0);
    return TRUE;
  }
  if (message == WM_COMMAND) {
    int id = LOWORD(wparam), code = HIWORD(wparam);
    HWND control = reinterpret_cast<HWND>(lparam);
    char class_name[16] = "";
    // A command without a control leaves class_name empty, so it still reaches database_command.
    if (control) GetClassNameA(control, class_name, sizeof class_name);
    // The class name is compared without regard to case.
    if (lstrcmpiA(class_name, "Edit") == 0) return FALSE;  // edit notifications pass untouched
    if (id == IDC_MATERIAL_DB_LIST) fix_coefficient_commas(dialog);
    database_command(dialog, id, code);
    return TRUE;
  }
  // Every message not handled above also repairs the coefficient fields before default handling.
  fix_coefficient_commas(dialog);
  return FALSE;
}

int mat_run_database_dialog() {
  return static_cast<int>(win_run_dialog("MATERIAL_BASE_DLG", win_main_window(), mat_database_dialog_proc));
}

// Lets the user pick one database record; the preset project material is
// shown and, when the database holds its name, preselected.
INT_PTR CALLBACK mat_absorber_select_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      init_select_dialog(dialog);
      return TRUE;
    case WM_COMMAND: {
      int id = LOWORD(wparam), code = HIWORD(wparam);
      // A double-click chooses the record and closes the dialog with 1 in one step.
      if (id == IDC_ABSORBER_LIST && (code == LBN_SELCHANGE || code == LBN_DBLCLK)) {
        int selected = list_selection(dialog, IDC_ABSORBER_LIST);
        if (valid_db_index(selected)) {
          g_select_chosen = selected;
          show_select_record(dialog, g_absorber_db.records[selected]);
          if (code == LBN_DBLCLK) end_select_dialog(dialog, 1);
        }
      } else if (id == IDC_ABSORBER_OK || id == IDOK) {
        end_select_dialog(dialog, 1);
      } else if (id == IDC_ABSORBER_CANCEL || id == IDCANCEL) {
        end_select_dialog(dialog, 0);
      }
      return TRUE;
    }
    case WM_CLOSE:
      end_select_dialog(dialog, 0);
      return TRUE;
  }
  return FALSE;
}

int mat_run_absorber_select(int preset_index, int* database_index) {
  // With no database loaded the user may load one now; if there is still none, the dialog never
  // opens.
  if (g_absorber_db_path[0] == 0 || g_absorber_db.count <= 0) {
    if (ui_message_box("Jetzt laden ?", "Keine Absorber-Datenbank geladen", UI_MB_OKCANCEL) == UI_IDOK)
      mat_cmd_load_absorber_db();
    if (g_absorber_db_path[0] == 0 || g_absorber_db.count <= 0) return 0;
  }
  g_select_preset = preset_index;
  INT_PTR result = win_run_dialog("DIALOG_11", GetActiveWindow(), mat_absorber_select_proc);
  // Needs both an OK result and a valid index before *database_index is written.
  if (result != 1 || !valid_db_index(g_select_chosen)) return 0;
  *database_index = g_select_chosen;
  return 1;
}

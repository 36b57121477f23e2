/*
 * Handles the two type buttons of the loudspeaker list dialog and passes every other message to
 * spk_list_common_proc. Both buttons start from the list's current row and stop when it lies
 * outside the list. They then ask the type selection dialog, with the row's present type
 * preselected, and afterwards refresh the totals and the row selection and set g_modified.
 * Replace-all lends the dialog to its per-row callback through g_changing_dialog, which is set
 * only while spk_list_replace_type runs.
 */
#include "design/speaker_list_dlg_win.h"

#include <cstdio>

#include "cad/cad_state.h"
#include "design/speaker_cmds.h"
#include "framework/ui_seam.h"
#include "results/speaker_list.h"
#include "results/speaker_list_win.h"
#include "speakers/speaker_db.h"
#include "speakers/speaker_model.h"

namespace {


// The name of the index entry the selection dialog chose.
bool chosen_type(int preselected, char* name, size_t capacity) {
  int chosen = 0;
  // The selection counts only when it returns 1 with an index inside g_sdb_index; a cancel or an
  // out-of-range index chooses nothing.
  if (sdb_select_type(preselected, &chosen) != 1 || chosen < 0 || chosen >= g_sdb_index.count) return false;
  // The precision limits the read to one entry's width, so a name that fills its entry without a
  // NUL still ends; snprintf then cuts it to capacity.
  std::snprintf(name, capacity, "%.*s", int(sizeof g_sdb_index.names[0]), g_sdb_index.names[chosen]);
  return true;
}

void change_one(HWND dialog) {
  int row = spk_list_current_row();
  if (row < 0 || row >= g_spk_list_count) return;
  char name[16];
  // The row's current type is preselected in the selection dialog.
  if (chosen_type(g_spk_list[row]->type_index, name, sizeof name)) {
    if (!spk_list_change_type(row, name)) {
      ui_message_box("Lautsprecher kann nicht geladen werden", nullptr, UI_MB_OK);
    } else {
      spk_list_after_type_change(dialog, row);
      SendDlgItemMessageA(dialog, IDC_SPEAKER_LIST_ROWS, LB_SETCURSEL, WPARAM(row), 0);
      spk_set_list_selection(row, 1);
      g_modified = 1;
    }
  }
  // Runs whether or not a type was chosen or loaded, so the totals are redrawn after a cancel or a
  // failed load too.
  spk_list_show_totals(dialog);
}

// The row callback is a plain function pointer with no context, so the dialog reaches it through
// this global, which is null outside replace_all.
HWND g_changing_dialog = nullptr;
void row_changed(int row) { spk_list_after_type_change(g_changing_dialog, row); }

void replace_all(HWND dialog) {
  int row = spk_list_current_row();
  if (row < 0 || row >= g_spk_list_count) return;
  char name[16];
  if (!chosen_type(g_spk_list[row]->type_index, name, sizeof name)) return;
  g_changing_dialog = dialog;
  spk_list_replace_type(row, name, row_changed);
  g_changing_dialog = nullptr;
  spk_list_show_totals(dialog);
  SendDlgItemMessageA(dialog, IDC_SPEAKER_LIST_ROWS, LB_SETCURSEL, WPARAM(row), 0);
  spk_set_list_selection(row, 1);
  spk_list_show_row_power(dialog, row);
  g_modified = 1;
}

}  // namespace

INT_PTR CALLBACK spk_list_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_COMMAND && LOWORD(wparam) == IDC_SPEAKER_LIST_CHANGE_ONE) {
    change_one(dialog);
    return TRUE;
  }
  if (message == WM_COMMAND && LOWORD(wparam) == IDC_SPEAKER_LIST_REPLACE_ALL) {
    replace_all(dialog);
    return TRUE;
  }
  // Every other message goes to the list's common procedure.
  return spk_list_common_proc(dialog, message, wparam, lparam);
}

// Menu CMD_SPEAKER_LIST; types no loudspeaker uses any more go once the list is closed.
int spk_cmd_list() {
  // When the dialog run reports failure, unused types are not pruned and the command returns 0.
  if (!spk_run_list_dialog(spk_list_dialog_proc)) return 0;
  spk_prune_unused_types();
  return 1;
}

// The import commands: file choice, the AcoustaCadd dialog, and the new
// record appended to the table.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "framework/command_ids.h"
#include "framework/filesel_win.h"
#include "framework/le_bytes.h"
#include "framework/ui_seam.h"
#include "framework/win_frame_win.h"
#include "speaker_editor/acoustacadd_import.h"
#include "speaker_editor/ease_imports.h"
#include "speaker_editor/editor_shell_win.h"
#include "speaker_editor/import_common.h"
#include "speaker_editor/record_table.h"
#include "speaker_editor/text_imports.h"

namespace {

// The largest file any import reads is 64 MiB; a larger file is refused with the invalid-file
// message.
constexpr size_t MAX_IMPORT_BYTES = 64u * 1024 * 1024;

bool table_has_room() {
  // The table holds at most MAX_SPEAKER_TYPES records; a full table stops every import before its
  // file dialog.
  if (g_spked_table.count < MAX_SPEAKER_TYPES) return true;
  ui_message_box(SPKED_MSG_TABLE_FULL, nullptr, UI_MB_OK);
  return false;
}

void message(const std::string& text) { ui_message_box(text.c_str(), nullptr, UI_MB_OK); }

// The whole file; a file that cannot be opened or is larger than any
// import takes is refused with a word naming it.
bool read_import_file(const std::string& path, std::vector<uint8_t>& data) {
  if (le_read_file(path.c_str(), data, MAX_IMPORT_BYTES)) return true;
  // The file is opened again only to tell a missing file from one that could not be read in full.
  FILE* probe = std::fopen(path.c_str(), "rb");
  if (!probe) {
    message(std::string(SPKED_MSG_NOT_FOUND) + "\n" + path);
    return false;
  }
  std::fclose(probe);
  message(std::string(SPKED_MSG_INVALID_FILE) + "\n" + path);
  return false;
}

bool choose_and_read(const char* title, const char* filter, const char* initial, std::vector<uint8_t>& data,
                     std::string* path = nullptr) {
  if (!filedlg_open(title, filter, initial)) return false;
  // The chosen path is the dialog's directory followed by the file title.
  std::string chosen = std::string(filedlg_directory()) + filedlg_file_title();
  if (path) *path = chosen;
  return read_import_file(chosen, data);
}

using TextReader = bool (*)(const uint8_t*, size_t, SpeakerRecord&);

void import_text_file(const char* title, const char* filter, const char* initial, TextReader read) {
  if (!table_has_room()) return;
  std::vector<uint8_t> data;
  if (!choose_and_read(title, filter, initial, data)) return;
  // The reader fills this record; only on success is it copied to g_spked_current and appended, so
  // a failed read leaves the current record untouched.
  static SpeakerRecord record;
  if (!read(data.data(), data.size(), record)) return;
  g_spked_current = record;
  spked_append_new_record();
}

// ---- AcoustaCadd dialog ----

std::string g_parameter_path;
// The kind that accept_acoustacadd writes into the record. It is set when the dialog opens from a
// current kind of 1 to 3 (anything else becomes 1), and again from the parameter file after each
// search.
int g_kind_to_store = 1;

void show_band_values(HWND dialog) {
  char text[32];
  for (int i = 0; i < OCTAVE_BANDS; ++i) {
    // Power is shown as whole watts and sensitivity with one decimal.
    std::snprintf(text, sizeof text, "%4.0f", g_spked_current.rated_power[i]);
    // For each of power and sensitivity, the band controls have consecutive ids starting at their
    // 125 entry.
    SetDlgItemTextA(dialog, IDC_ACOUSTACADD_POWER_125 + i, text);
    std::snprintf(text, sizeof text, "%3.1f", g_spked_current.sensitivity[i]);
    SetDlgItemTextA(dialog, IDC_ACOUSTACADD_SENSITIVITY_125 + i, text);
  }
}

void fill_acoustacadd_dialog(HWND dialog) {
  SpeakerRecord& r = g_spked_current;
  // Typing is limited to 20, 8 and 40 characters.
  SendDlgItemMessageA(dialog, IDC_ACOUSTACADD_MANUFACTURER, EM_LIMITTEXT, 20, 0);
  SendDlgItemMessageA(dialog, IDC_ACOUSTACADD_TYPE, EM_LIMITTEXT, 8, 0);
  SendDlgItemMessageA(dialog, IDC_ACOUSTACADD_COMMENT, EM_LIMITTEXT, 40, 0);
  SetDlgItemTextA(dialog, IDC_ACOUSTACADD_MANUFACTURER, r.manufacturer);
  SetDlgItemTextA(dialog, IDC_ACOUSTACADD_TYPE, r.type_name);
  SetDlgItemTextA(dialog, IDC_ACOUSTACADD_COMMENT, r.description);
  // Bit i of crossover_mask checks the i-th of six boxes; accept_acoustacadd rebuilds the mask
  // from the boxes.
  for (int i = 0; i < 6; ++i) CheckDlgButton(dialog, IDC_ACOUSTACADD_CROSSOVER_125 + i, (r.crossover_mask >> i) & 1 ? BST_CHECKED : BST_UNCHECKED);
  show_band_values(dialog);
  g_kind_to_store = r.kind >= 1 && r.kind <= 3 ? r.kind : 1;
}

void search_parameter_file(HWND dialog) {
  std::vector<uint8_t> data;
  std::string path;
  if (!choose_and_read("AcoustaCadd-Parameterdatei", "*.SPK|*.spk|", nullptr, data, &path)) return;
  if (data.size() < SPKED_ACOUSTACADD_PARAMETER_BYTES) {  // nothing is read, the fields stay
    message(spked_short_file_text("Die AcoustaCadd-Parameterdatei", data.size(), SPKED_ACOUSTACADD_PARAMETER_BYTES));
    return;
  }
  SpeakerRecord& r = g_spked_current;
  std::string title = filedlg_file_title();
  // Takes the file title without its last four characters. For example, SPEAKER.SPK gives SPEAKER,
  // and a title of four characters or fewer gives an empty type.
  std::string type = title.size() > 4 ? title.substr(0, title.size() - 4) : std::string();
  spked_set_text_field(r.type_name, sizeof r.type_name, type);  // at most 8 characters
  // The first byte of the file selects the manufacturer name; when it gives none, the field keeps
  // its text.
  if (const char* maker = spked_acoustacadd_manufacturer(char(data[0])))
    spked_set_text_field(r.manufacturer, sizeof r.manufacturer, maker);
  spked_read_acoustacadd_parameters(data.data(), r, path);
  // A non-empty path marks that a file was read; spked_import_acoustacadd appends nothing without
  // one.
  g_parameter_path = path;
  g_kind_to_store = r.kind;
  SetDlgItemTextA(dialog, IDC_ACOUSTACADD_MANUFACTURER, r.manufacturer);
  SetDlgItemTextA(dialog, IDC_ACOUSTACADD_TYPE, r.type_name);
  show_band_values(dialog);
}

void read_field(HWND dialog, int id, char* field, size_t size) {
  char text[64];
  GetDlgItemTextA(dialog, id, text, sizeof text);
  spked_set_text_field(field, size, text);
}

bool accept_acoustacadd(HWND dialog) {
  SpeakerRecord& r = g_spked_current;
  // Kinds 3 and 2 are a lone horn or a lone driver; like any other kind but 1, they keep the
  // dialog open.
  if (r.kind == 3) {
    ui_message_box("You selected a horn without driver. Please add driver", nullptr, UI_MB_OK);
    return false;
  }
  if (r.kind == 2) {
    ui_message_box("You selected a driver without horn. Please add horn", nullptr, UI_MB_OK);
    return false;
  }
  if (r.kind != 1) {
    // The message tells whether no file has been searched yet or the file found holds no
    // loudspeaker.
    message(g_parameter_path.empty() ? "Keine Parameterdatei gewählt. Bitte mit \"Suchen\" wählen."
                                     : "Die Parameterdatei beschreibt keinen Lautsprecher.");
    return false;
  }
  // The edit fields are read only once the kind is accepted.
  read_field(dialog, IDC_ACOUSTACADD_TYPE, r.type_name, sizeof r.type_name);
  read_field(dialog, IDC_ACOUSTACADD_MANUFACTURER, r.manufacturer, sizeof r.manufacturer);
  read_field(dialog, IDC_ACOUSTACADD_COMMENT, r.description, sizeof r.description);
  r.kind = int16_t(g_kind_to_store);
  r.crossover_mask = 0;
  for (int i = 0; i < 6; ++i)
    if (IsDlgButtonChecked(dialog, IDC_ACOUSTACADD_CROSSOVER_125 + i) == BST_CHECKED) r.crossover_mask |= uint16_t(1u << i);
  for (int i = 0; i < OCTAVE_BANDS; ++i) {
    char text[32];
    GetDlgItemTextA(dialog, IDC_ACOUSTACADD_SENSITIVITY_125 + i, text, sizeof text);
    // A sensitivity that does not parse keeps its old value. Power is read as whole watts and is
    // likewise kept when unreadable.
    std::sscanf(text, "%f", &r.sensitivity[i]);
    GetDlgItemTextA(dialog, IDC_ACOUSTACADD_POWER_125 + i, text, sizeof text);
    int watts;
    if (std::sscanf(text, "%d", &watts) == 1) r.rated_power[i] = float(watts);
  }
  return true;
}

INT_PTR CALLBACK acoustacadd_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      fill_acoustacadd_dialog(dialog);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        // Search may run any number of times; each successful run overwrites the record's fields.
        case IDC_ACOUSTACADD_SEARCH: search_parameter_file(dialog); return TRUE;
        case IDC_ACOUSTACADD_OK:
        case IDOK:
          // OK ends the dialog with 1 only when the record is accepted; otherwise the dialog stays
          // open.
          if (accept_acoustacadd(dialog)) EndDialog(dialog, 1);
          return TRUE;
        case IDC_ACOUSTACADD_CANCEL:
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
      }
      return FALSE;
    case WM_CLOSE:
      EndDialog(dialog, 0);
      return TRUE;
  }
  return FALSE;
}

}  // namespace

int spked_show_acoustacadd_dialog() {
  return int(win_run_dialog("DIALOG_8", win_main_window(), acoustacadd_proc));
}

// The pairing of horn and driver lives only within one run of the dialog.
void spked_import_acoustacadd() {
  // Only the SpeakerHead part of the current record is cleared before the dialog fills it.
  std::memset(static_cast<SpeakerHead*>(&g_spked_current), 0, sizeof(SpeakerHead));
  if (!table_has_room()) return;
  // The pairing is reset before the dialog and on both exits, so no horn or driver carries over
  // into the next import.
  spked_reset_acoustacadd_pairing();
  g_parameter_path.clear();
  int result = spked_show_acoustacadd_dialog();
  // Nothing is appended on cancel or when no parameter file was read.
  if (result != 1 || g_parameter_path.empty()) {
    spked_reset_acoustacadd_pairing();
    return;
  }
  spked_build_acoustacadd_balloon(g_spked_current, g_parameter_path);
  spked_append_new_record();
  spked_reset_acoustacadd_pairing();
}

void spked_import_lsp_catalog() {
  if (!table_has_room()) return;
  std::vector<uint8_t> data;
  if (!choose_and_read("EASE2.xx Datenbank-Import", "*.LSP|*.lsp|", "*.lsp", data)) return;
  // Shows the wait cursor during the import and restores the old cursor afterwards.
  HCURSOR old = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
  spked_import_lsp_bytes(data.data(), data.size());
  SetCursor(old);
}

void spked_import_spk_speaker() {
  if (!table_has_room()) return;
  std::vector<uint8_t> spk, lob;
  std::string path;
  if (!choose_and_read("EASE3.xx LS-Import", "*.SPK|*.spk|", "*.spk", spk, &path)) return;
  // The balloon file has the same name with its last three characters replaced, so a.spk gives
  // a.LOB. A path shorter than three characters is tried as it stands.
  std::string lob_path = path.size() >= 3 ? path.substr(0, path.size() - 3) + "LOB" : path;
  if (!read_import_file(lob_path, lob)) return;  // no balloon: no record
  static SpeakerRecord record;
  if (!spked_spk_to_record(spk.data(), spk.size(), lob.data(), lob.size(), record)) return;
  g_spked_current = record;
  spked_append_new_record();
}

void spked_import_gdf() { import_text_file("GDF LS-Import", "GDF|*.GDF|", "*.gdf", spked_gdf_to_record); }

void spked_import_onf() { import_text_file("ONF LS-Import", "ONF|*.ONF|", "*.onf", spked_onf_to_record); }

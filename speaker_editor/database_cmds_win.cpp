// The database commands: New, Open, Append, Save as, Delete, Sort and the
// balloon rotations, with their dialogs and messages.
#include <cstdio>
#include <cstring>
#include <vector>

#include "framework/file_ext.h"
#include "framework/filesel_win.h"
#include "framework/ui_seam.h"
#include "speaker_editor/balloon_data.h"
#include "speaker_editor/database_file.h"
#include "speaker_editor/editor_shell_win.h"
#include "speaker_editor/record_table.h"

namespace {

const char* const MSG_NOT_SAVED = "Konnte Daten nicht speichern !";
const char* const MSG_NO_PERMISSION = "Keine Berechtigung, diesen Datensatz zu ändern";
const char* const CAPTION_DENIED = "ZUGRIFF VERWEIGERT";
const char* const CAPTION_OLD_FORMAT = "Veraltetes Datenbankformat";

void message(const char* text, const char* caption = nullptr) { ui_message_box(text, caption, UI_MB_OK); }

// The path is the dialog's folder joined with its file title. The result is false when the dialog
// is cancelled or the .OSB extension cannot be put on within capacity.
bool choose_database(const char* title, char* path, size_t capacity) {
  if (!filedlg_open(title, "OSB|*.osb|", "*.osb")) return false;
  std::snprintf(path, capacity, "%s%s", filedlg_directory(), filedlg_file_title());
  return file_ext_ensure(path, capacity, ".OSB");
}

// The window caption always shows the path now kept.
void remember_path(const char* path) {
  std::snprintf(g_spked_db_path, sizeof g_spked_db_path, "%s", path);
  spked_set_caption(g_spked_db_path);
}

enum LoadResult { LOAD_NOTHING, LOAD_AS_IN_FILE, LOAD_NOT_IN_FILE };

// Open and Append share the reading; an older file is converted in place
// first. When records could not be read or did not fit, the file stays as
// it was and what was taken over is a change not yet saved.
LoadResult load_database(bool replace, const char* title, const char* conversion_notice) {
  char path[SPKED_PATH_CHARS];
  // Nothing is read unless the user lets unsaved changes go and picks a file.
  if (!spked_confirm_discard() || !choose_database(title, path, sizeof path)) return LOAD_NOTHING;
  SpkedReadCounts counts{};
  int result = spked_read_database(path, replace, &counts);
  bool kept_old_file = false;
  // An older file is converted first. SPKED_CONVERT_NONE ends the load. SPKED_CONVERT_KEPT means
  // the file on disk was not rewritten, so the records read no longer match it.
  if (result == SPKED_READ_OLD_VERSION) {
    message(conversion_notice, CAPTION_OLD_FORMAT);
    std::vector<uint8_t> converted;
    int conversion = spked_convert_v130_database(path, converted);
    if (conversion == SPKED_CONVERT_NONE) return LOAD_NOTHING;
    kept_old_file = conversion == SPKED_CONVERT_KEPT;
    result = spked_read_database_bytes(converted.data(), converted.size(), replace, &counts);
  }
  // A file that cannot be opened fails silently. A damaged file loads nothing. An incomplete read
  // keeps the records taken over and counts as unsaved.
  switch (result) {
    case SPKED_READ_CANNOT_OPEN:
      return LOAD_NOTHING;
    case SPKED_READ_INVALID:
      message("Invalid file");
      return LOAD_NOTHING;
    case SPKED_READ_DAMAGED:
      message(spked_incomplete_load_text(counts).c_str());
      return LOAD_NOTHING;
    case SPKED_READ_INCOMPLETE:
      message(spked_incomplete_load_text(counts).c_str());
      kept_old_file = true;
      break;
  }
  remember_path(path);
  return kept_old_file ? LOAD_NOT_IN_FILE : LOAD_AS_IN_FILE;
}

bool current_record_changeable() {
  if (spked_record_changeable(g_spked_current)) return true;
  message(MSG_NO_PERMISSION, CAPTION_DENIED);
  return false;
}

}  // namespace

void spked_new_database() {
  if (!spked_confirm_discard()) return;
  spked_clear_table();
  // The current record is zeroed, and the path becomes a default name until Save as.
  std::memset(&g_spked_current, 0, sizeof g_spked_current);
  remember_path("LS001.OSB");
}

void spked_open_database() {
  LoadResult loaded = load_database(true, "Datenbank öffnen", "Datenbank wird in V2.30-Format konvertiert");
  // The modified flag changes only when something was loaded; a cancelled or failed Open leaves
  // it.
  if (loaded != LOAD_NOTHING) g_spked_modified = loaded == LOAD_NOT_IN_FILE ? 1 : 0;
}

// The appended records are changes of the open table.
void spked_append_database() {
  // The table count is compared rather than the load result, so a cancelled or failed Append
  // leaves the modified flag alone.
  int before = g_spked_table.count;
  load_database(false, "Orvante Datenbank dazuladen", "Datenbank wird in V2.xx-Format konvertiert");
  if (g_spked_table.count != before) g_spked_modified = 1;
}

void spked_save_database() {
  // An empty table is not saved.
  if (g_spked_table.count < 1) return;
  char filter[] = "OSB|*.osb|";
  // The dialog starts at the kept path when there is one.
  if (!filedlg_save("Datenbank speichern als", filter, g_spked_db_path[0] ? g_spked_db_path : nullptr)) return;
  char path[SPKED_PATH_CHARS];
  std::snprintf(path, sizeof path, "%s%s", filedlg_directory(), filedlg_file_title());
  if (!file_ext_ensure(path, sizeof path, ".OSB") || !spked_write_database(path)) {
    message(MSG_NOT_SAVED);  // path, caption and modified flag stay as they were
    return;
  }
  remember_path(path);
  g_spked_modified = 0;
}

void spked_delete_record() {
  if (g_spked_table.count < 1) return;
  // Only OK deletes; Cancel or closing the box keeps the record.
  if (ui_message_box("Markierten Datensatz löschen ?", "WARNUNG", UI_MB_OKCANCEL) != UI_IDOK) return;
  spked_delete_current_record();
}

void spked_sort_records_cmd() { spked_sort_records(); }

void spked_rotate_balloons(int steps) {
  // current_record_changeable shows its own message on refusal. The rotation acts on the whole
  // current record and is then stored back into the table.
  if (g_spked_table.count < 1 || !current_record_changeable()) return;
  spked_rotate_balloon_bytes(&g_spked_current.balloon[0][0][0], steps);
  spked_store_current();
  g_spked_modified = 1;
}

void spked_edit_record() {
  if (g_spked_table.count < 1 || !current_record_changeable()) return;
  // Only result 1 of the dialog counts as a change. Owner and edit time are stamped before the
  // record goes back into the table, and the selector is told to replace its entry.
  if (spked_show_characteristics_dialog() != 1) return;
  spked_stamp_owner(g_spked_current);
  spked_stamp_edit_time(g_spked_current, ui_tick_count());
  spked_store_current();
  g_spked_modified = 1;
  spked_notify_selector(CMD_OSB_SELECTOR_REPLACE);
}

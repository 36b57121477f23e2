// The drawing menu's file commands: open, insert and save speaker drawings.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "cad/cad_state.h"
#include "cad/obj_store.h"
#include "cad/panel_win.h"
#include "cad/view.h"
#include "cad/view_cmds_win.h"
#include "framework/command_ids.h"
#include "framework/file_ext.h"
#include "framework/filesel_win.h"
#include "framework/le_bytes.h"
#include "framework/ui_seam.h"
#include "speaker_editor/drawing_file.h"
#include "speaker_editor/editor_shell_win.h"
#include "speaker_editor/import_common.h"
#include "speaker_editor/record_table.h"

namespace {

// Shows the open dialog and reads the chosen file, building path from the dialog's directory and
// file title. Returns false when the dialog is cancelled or the read fails, reads being capped at
// LEGACY_DRAWING_FILE_MAX_BYTES.
bool read_chosen(const char* title, const char* filter, const char* initial, std::vector<uint8_t>& data, char* path,
                 size_t capacity) {
  if (!filedlg_open(title, filter, initial)) return false;
  std::snprintf(path, capacity, "%s%s", filedlg_directory(), filedlg_file_title());
  return le_read_file(path, data, LEGACY_DRAWING_FILE_MAX_BYTES);
}

void show_loaded_drawing() {
  // A loaded drawing always starts in wireframe, and the menu checks are set to match.
  g_view.hidden_mode = 0;
  cad_check_menu_item(CMD_VIEW_WIREFRAME, true);
  cad_check_menu_item(CMD_VIEW_HIDDEN_FACES, false);
  // Re-applying the stored view kind builds that projection; any other kind gets 3D.
  switch (g_view.kind) {
    case VIEW_XY: view_set_xy(); break;
    case VIEW_YZ: view_set_yz(); break;
    case VIEW_XZ: view_set_xz(); break;
    default: view_set_3d(); break;
  }
  // Posted rather than sent, so the panel refreshes its buttons once this command has returned.
  if (panel_window()) PostMessageA(panel_window(), WM_COMMAND, PANEL_REFRESH_BUTTONS, 0);
  view_set_title_path(g_spked_drawing_name);
  view_update_title();
  view_zoom_all();
}

}  // namespace

void spked_open_drawing_file() {
  std::vector<uint8_t> data;
  char path[SPKED_DRAWING_NAME_CHARS];
  if (!read_chosen("Zeichnung öffnen", "TCF|*.tcf|PVD|*.pvd|", nullptr, data, path, sizeof path)) return;
  // A current-version file replaces the drawing and gives it the chosen path as its name. Anything
  // else is tried as a legacy drawing, whose objects are moved into the drawing and shown in 3D,
  // with the name left as it was.
  if (spked_is_drawing_file(data.data(), data.size())) {
    if (!spked_load_drawing_bytes(data.data(), data.size())) {
      ui_message_box(SPKED_MSG_INVALID_FILE, nullptr, UI_MB_OK);
      return;
    }
    std::snprintf(g_spked_drawing_name, sizeof g_spked_drawing_name, "%s", path);
    show_loaded_drawing();
    return;
  }
  RecordDrawing* list = spked_read_legacy_drawing(data.data(), data.size(), false);
  if (!list) {
    ui_message_box(SPKED_MSG_INVALID_FILE, nullptr, UI_MB_OK);
    return;
  }
  // Each object is unlinked from the list before it is appended, so the loop ends on an empty
  // list, which is then freed.
  while (DrawObject* o = list->head) {
    obj_list_unlink(list->head, list->tail, o);
    obj_append(o);
  }
  spked_free_drawing(list);
  g_view.kind = VIEW_3D;
  show_loaded_drawing();
}

void spked_insert_drawing_file() {
  std::vector<uint8_t> data;
  char path[SPKED_DRAWING_NAME_CHARS];
  if (!read_chosen("Zeichnung einfügen", "TCF|*.tcf|", nullptr, data, path, sizeof path)) return;
  bool inserted = false;
  if (spked_is_drawing_file(data.data(), data.size())) {
    inserted = spked_insert_drawing_bytes(data.data(), data.size());
  } else if (DrawObject* merged = spked_read_legacy_drawing_merged(data.data(), data.size())) {
    obj_insert_before(merged, g_obj_head);
    inserted = true;
  }
  if (!inserted) {
    ui_message_box(SPKED_MSG_INVALID_FILE, nullptr, UI_MB_OK);
    return;
  }
  // Only a successful insert marks the drawing modified.
  g_modified = 1;
  view_relayout();
}

bool spked_save_drawing_file() {
  char filter[] = "TCF|*.tcf|";
  const char* name = g_spked_drawing_name;
  // When records are loaded and the current record has a type name, the dialog proposes that name
  // instead of the drawing's name.
  if (g_spked_table.count > 0 && g_spked_current.type_name[0]) name = g_spked_current.type_name;
  if (!filedlg_save("Zeichnung sichern als", filter, name)) {
    input_clear_flags();
    return false;
  }
  char path[SPKED_DRAWING_NAME_CHARS];
  std::snprintf(path, sizeof path, "%s%s", filedlg_directory(), filedlg_file_title());
  // A path that cannot take the ".TCF" extension is reported like a failed write.
  if (!file_ext_ensure(path, sizeof path, ".TCF") || !spked_write_drawing_file(path)) {
    ui_message_box("Datei kann nicht geschrieben werden", nullptr, UI_MB_OK);  // the old file is kept
    input_clear_flags();
    return false;
  }
  std::snprintf(g_spked_drawing_name, sizeof g_spked_drawing_name, "%s", path);
  g_modified = 0;
  view_update_title();
  input_clear_flags();
  return true;
}

// Menu commands of the project file: open, save as, insert a drawing and
// import room geometry, with their file dialogs.
#include "design/project_cmds_win.h"

#include <cstdio>
#include <cstring>

#include "cad/cad_session.h"
#include "cad/cad_state.h"
#include "cad/edit_cmds.h"
#include "cad/input.h"
#include "cad/obj_store.h"
#include "cad/undo.h"
#include "cad/view.h"
#include "cad/view_cmds_win.h"
#include "design/history.h"
#include "framework/command_ids.h"
#include "framework/filesel_win.h"
#include "framework/ui_seam.h"
#include "framework/win_frame_win.h"
#include "project/project_file.h"

namespace {

constexpr const char* OPEN_FILTER = "Orvante Projekt|*.opr|";

const char* project_folder() {
  const char* folder = g_history_folders[FOLDER_PROJECT];
  return folder[0] ? folder : win_start_directory();
}

void chosen_path(char* out, size_t size) {
  std::snprintf(out, size, "%s%s", filedlg_directory(), filedlg_file_title());
}

void remember_chosen_folder() {
  std::snprintf(g_history_folders[FOLDER_PROJECT], HISTORY_PATH_CHARS, "%s", filedlg_directory());
}

const char* file_title_of(const char* path) {
  const char* title = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') title = p + 1;
  return title;
}

// Inserts the room or auxiliary objects of a chosen project onto `layer`
// and lets the user place them. The command's layer becomes the current
// one only when something was inserted: a refused file changes nothing.
void place_merged_objects(int layer, int command, const char* title) {
  filedlg_set_directory(project_folder());
  if (!filedlg_open(title, OPEN_FILTER, nullptr)) {
    input_clear_flags();
    return;
  }
  char path[PROJECT_PATH_CHARS + FILESEL_BUFFER];
  chosen_path(path, sizeof path);
  if (proj_merge_objects(path, layer) == 0) {
    input_clear_flags();
    return;
  }
  cad_select_command_layer(command, true);
  cad_apply_layer_visibility();
  cad_redraw_all();  // the insert selected, over the open drawing
  cad_drag_selection();
  g_modified = 1;
  cad_deselect_and_end();
  cad_redraw_all();
}

}  // namespace

// Open dialog in the last project folder; 1 when a project was loaded.
int proj_open_dialog() {
  filedlg_set_directory(project_folder());
  if (!filedlg_open("Projekt öffnen", OPEN_FILTER, nullptr)) return 0;
  remember_chosen_folder();
  char path[PROJECT_PATH_CHARS + FILESEL_BUFFER];
  chosen_path(path, sizeof path);
  return proj_load(path);
}

// Menu 101. The modified flag stays as it was unless a project was loaded,
// so cancelling or a refused file never hides unsaved changes.
void proj_cmd_open() {
  cad_confirm_discard();
  if (!g_abort_flag) {
    undo_clear();
    proj_open_dialog();
  }
  input_clear_flags();
}

// Menu 102.
void proj_cmd_save_as() {
  char filter[] = "*.OPR|*.opr|";
  filedlg_set_directory(project_folder());
  if (!filedlg_save("Projekt speichern als", filter, file_title_of(g_project_path))) {
    view_update_title();
    input_clear_flags();
    return;
  }
  char path[PROJECT_PATH_CHARS + FILESEL_BUFFER];
  chosen_path(path, sizeof path);
  proj_ensure_extension(path, PROJECT_PATH_CHARS);
  if (std::strlen(path) >= PROJECT_PATH_CHARS) {
    ui_message_box("Kann Datei nicht speichern -Schreibschutz?", nullptr, UI_MB_OK);
  } else {
    proj_save_to(path);
  }
  input_clear_flags();
}

void proj_cmd_insert_drawing() { place_merged_objects(LAYER_AUX, CMD_AUX_INSERT_FILE, "Datei einfügen"); }
void proj_cmd_import_room() { place_merged_objects(LAYER_ROOM, CMD_DRAW_INSERT_FILE, "Raumgeometrie importieren"); }

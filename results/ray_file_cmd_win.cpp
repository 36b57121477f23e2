// The ray file's dialogs: the offer to save after the ray command's
// display, and command CMD_CALC_RAY_FILE_LOAD "Ray Datei laden".
#include "results/ray_file_cmd_win.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "acoustics/model_input.h"
#include "acoustics/ray_file.h"
#include "acoustics/ray_path.h"
#include "acoustics/refl_calc.h"
#include "acoustics/refl_search.h"
#include "cad/input_win.h"
#include "cad/obj_store.h"
#include "cad/view.h"
#include "framework/file_ext.h"
#include "framework/filesel_win.h"
#include "framework/input_dialogs.h"
#include "framework/ui_seam.h"
#include "results/etc_window_win.h"
#include "results/refl_cmd_win.h"

namespace {

// Messages shown when a load is refused.
constexpr const char* MSG_NOT_RAY_FILE = "Kein gültiges Ray File";
constexpr const char* MSG_READ_FAILED = "Fehler beim Einlesen der Daten";

void chosen_path(char* out, size_t size) {
  // The path is the directory followed directly by the file title, with nothing added between
  // them.
  std::snprintf(out, size, "%s%s", filedlg_directory(), filedlg_file_title());
}

}  // namespace

void rayfile_save(double mean_free_path) {
  // Without ray paths in the model, nothing is offered.
  if (refl_count_paths(g_obj_head) == 0) return;
  if (ui_message_box("Reflexionsberechnung in Datei speichern ?", "", UI_MB_OKCANCEL) != UI_IDOK) return;
  char filter[] = "Orvante Ray File|*.orf|";
  // Cancelling the file dialog or the description ends the offer without writing anything.
  if (!filedlg_save("Reflexionsberechnung speichern", filter, "*.ORF")) return;
  char path[2 * FILESEL_BUFFER];
  chosen_path(path, sizeof path);
  // Adds ".ORF" to the chosen name, which may lack it.
  file_ext_ensure(path, sizeof path, ".ORF");
  char description[RAYFILE_DESCRIPTION_CHARS + 1] = "";
  if (!dlg_input_line("Beschreibung :", description, RAYFILE_DESCRIPTION_CHARS, 0)) return;
  HCURSOR previous = SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT)));
  bool written = rayfile_write(path, description, mean_free_path, g_obj_head);
  SetCursor(previous);
  if (!written) ui_message_box(REFL_MSG_NOT_WRITABLE, nullptr, UI_MB_OK);
}

// The whole file is read and checked before the description is offered; a
// refused file leaves the model as it was.
int rayfile_load() {
  // Returns 1 only when a file was read, accepted and committed; on every other path the model is
  // left unchanged.
  if (!filedlg_open("Ray Datei laden", "*.Orvante Ray File|*.orf|", nullptr)) return 0;
  char path[2 * FILESEL_BUFFER];
  chosen_path(path, sizeof path);
  RayFileContents contents;
  RayFileResult result = rayfile_read(path, contents);
  // Each refused read ends with its own message: a file that is not a ray file, a lack of memory,
  // or any other read failure.
  if (result != RAYFILE_OK) {
    ui_message_box(result == RAYFILE_NOT_RAY_FILE  ? MSG_NOT_RAY_FILE
                   : result == RAYFILE_NO_MEMORY ? "Nicht genügend Speicher vorhanden"
                                                 : MSG_READ_FAILED,
                   nullptr, UI_MB_OK);
    return 0;
  }
  if (ui_message_box(contents.description, "Beschreibung :", UI_MB_OKCANCEL) != UI_IDOK) {
    // Contents that are declined are freed here, because they are never handed to rayfile_commit.
    rayfile_free(contents);
    return 0;
  }
  // Set only after the user accepts, so a declined file leaves the last value as it was.
  g_refl_mean_free_path = contents.mean_free_path;
  rayfile_commit(contents, model_ray_path_list());
  return 1;
}

void rayfile_cmd_load() {
  if (!rayfile_load()) return;
  etc_show_result(g_refl_mean_free_path);
  // The loaded paths only last as long as the display; they are removed and the drawing is redrawn
  // afterward.
  refl_remove_paths(model_ray_path_list());
  input_update_cursor(0);
  view_relayout();
  input_update_cursor(1);
}

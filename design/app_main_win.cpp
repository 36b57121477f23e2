/*
 * Starts the design program: app_main installs the callbacks that the lower layers call back into,
 * marks the first command as pending, and hands the program's description to program_run,
 * returning its result. app_new_project resets the drawing, the loudspeaker tables and the level
 * map, names the project and sets the title. app_cmd_exit asks about discarding unsaved work and,
 * unless the user declines, resets the drawing, frees the stroke font and destroys the main
 * window.
 */
#include "design/app_main_win.h"

#include <cstdio>

#include "acoustics/coverage.h"
#include "acoustics/point_response.h"
#include "cad/cad_session.h"
#include "cad/cad_session_win.h"
#include "cad/cad_state.h"
#include "cad/input.h"
#include "cad/view.h"
#include "cad/view_cmds_win.h"
#include "design/app_window_win.h"
#include "design/design_dialogs_win.h"
#include "design/eq_dialog.h"
#include "design/eq_rule.h"
#include "design/history.h"
#include "design/project_cmds_win.h"
#include "framework/win_frame_win.h"
#include "materials/octave_bands.h"
#include "project/map_file.h"
#include "project/model_reset.h"
#include "project/project_file.h"
#include "project/project_undo.h"
#include "results/cov_window_win.h"
#include "results/etc_window_win.h"
#include "results/rt60_window_win.h"
#include "shell/program_start_win.h"
#include "speakers/speaker_model.h"

namespace {

// The reverberation window's "M": the measured times in the band dialog.
int edit_measured_times(double times[OCTAVE_BANDS]) { return opts_run_band_dialog(times, BAND_MODE_RT); }

// The description program_run receives: the resource name, the main window procedure, the title
// and heading, the stroke font, and the routines for a new project and for reading the history.
const ProgramStart DESIGN_PROGRAM = {
    .resource_name = "ORVANTE",
    .window_proc = app_window_proc,
    .title = "Orvante Planning Engine 2.90",
    .heading = "Orvante Planning Engine ",
    .stroke_font = "STANDARDFONT",
    .new_project = app_new_project,
    .read_history = app_read_history,
};

}  // namespace

int app_main(HINSTANCE instance) {
  // The hooks and the first-command mark are set before program_run, so they are in place before
  // any message arrives.
  app_install_hooks();
  app_clear_before_first_command();
  return program_run(instance, DESIGN_PROGRAM);
}

// What the lower layers call back into, set once before anything runs.
void app_install_hooks() {
  cad_new_document_hook = app_new_project;
  proj_loaded_hook = cad_show_loaded_view;
  mapfile_open_window_hook = cov_show_window;
  rt60_set_edit_hook(edit_measured_times);
  etc_install(ETC_WITH_PROFILE_SAVE);
  spk_set_calculation_reset(resp_reset_tables);
  proj_register_undo_parts();
  design_install_win32_dialogs();
}

void app_new_project() {
  cad_new_drawing_defaults();
  spk_reset_tables();
  cov_reset();  // a new project has no level map
  // The path is copied into g_project_path with truncation to the buffer; the title is then built
  // from that copy.
  std::snprintf(g_project_path, sizeof g_project_path, "%s", NEW_PROJECT_NAME);
  view_set_title_path(g_project_path);
}

void app_cmd_exit() {
  cad_confirm_discard();
  // When the user declines, the input flags are cleared and the program keeps running.
  if (g_abort_flag) {
    input_clear_flags();
    return;
  }
  // The drawing is reset and the font freed before DestroyWindow, so the window is torn down last.
  cad_new_drawing_defaults();
  cad_free_stroke_font();
  DestroyWindow(win_main_window());
}

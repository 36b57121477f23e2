/*
 * Runs one of the CAD programs through cad_program_run. It turns the caller's ProgramStart into a
 * CadProgramStart and adds the shared steps: taking and giving back the model tables, setting the
 * program heading once the main window exists, and drawing the start screen. The step callbacks
 * are plain functions without arguments, so they reach the caller's ProgramStart through
 * g_program. g_program is set before the run starts and points at the caller's object for the
 * whole run.
 */
#include "shell/program_start_win.h"

#include "cad/cad_session.h"
#include "cad/cad_session_win.h"
#include "cad/cad_state.h"
#include "cad/input_win.h"
#include "cad/panel_win.h"
#include "cad/view.h"
#include "cad/view_cmds_win.h"
#include "framework/command_ids.h"
#include "framework/win_frame_win.h"
#include "project/model_reset.h"
#include "shell/cad_program_win.h"
#include "shell/model_tables.h"
#include "speakers/legacy_drawing.h"

namespace {

void show_start_screen(const ProgramStart& program) {
  HWND main = win_main_window();
  UpdateWindow(main);
  view_set_angles();
  view_update_rotation();
  cad_check_menu_item(CMD_VIEW_WIREFRAME, true);
  cad_check_menu_item(CMD_VIEW_HIDDEN_FACES, false);
  if (program.stroke_font) cad_load_stroke_font(program.stroke_font);
  program.read_history();
  // The panel is notified once while the view kind is VIEW_YZ, and the kind is set back to VIEW_XY
  // before the panel is shown.
  view_set_xy();
  g_view.kind = VIEW_YZ;
  panel_notify();
  g_view.kind = VIEW_XY;
  panel_show(1);
  ValidateRect(main, nullptr);
  // The crosshair comes off before the picture covers it: taken off by XOR
  // afterwards, it would leave its piece in the picture.
  input_update_cursor(0);
  win_draw_bitmap_centred("RVBMP290", 1);
  SetFocus(main);
  input_update_cursor(1);
  panel_notify();
  // Speaker tables are reset only after the start picture and cursor are up, then the title is
  // built from the program's own base text.
  spk_reset_tables();
  view_set_title_base(program.title);
  view_update_title();
  legacy_load_builtin_symbols();
}

// The program being started: its steps read what it handed in.
const ProgramStart* g_program = nullptr;

// Called once the main window is made; a null heading leaves the program heading as it is.
void main_window_made() {
  if (g_program->heading) view_set_program_heading(g_program->heading);
}

void show_start() { show_start_screen(*g_program); }

}  // namespace

int program_run(HINSTANCE instance, const ProgramStart& program) {
  // Must be set before cad_program_run, whose steps dereference it; the caller's ProgramStart has
  // to outlive the call.
  g_program = &program;
  const CadProgramStart steps = {
      .resource_name = program.resource_name,
      .window_proc = program.window_proc,
      .caption = program.title,
      .take_tables = app_alloc_model_tables,
      .give_back_tables = app_free_model_tables,
      .new_document = program.new_project,
      .main_window_made = main_window_made,
      .show_start = show_start,
  };
  return cad_program_run(instance, steps);
}

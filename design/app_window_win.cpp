/*
 * Joins the design program to the shared main window. DESIGN_WINDOW gives that window the command
 * runner, the menu updater, the exit and pre-shutdown routines and the drawing window's procedure,
 * and the window procedures forward to the cad layer's handlers. Each menu command passes through
 * run_menu_command: it clears the drawing window once for the first command, selects the command's
 * layer, shows OK and STOP for object commands, runs the command through the table and then
 * refreshes the panel.
 */
#include "design/app_window_win.h"

#include "cad/drawing_window_win.h"
#include "cad/panel_win.h"
#include "cad/view.h"
#include "cad/view_cmds_win.h"
#include "design/app_commands_win.h"
#include "design/app_main_win.h"
#include "framework/command_ids.h"
#include "shell/main_window_win.h"

namespace {

bool g_first_command = true;

bool is_object_command(int id) { return id >= CMD_OBJECT_FIRST && id <= CMD_OBJECT_LAST; }

void run_menu_command(int id) {
  // app_clear_before_first_command sets the flag and it is cleared here, so only one command after
  // each reset clears the window.
  if (g_first_command) {
    view_clear_drawing_window();
    g_first_command = false;
  }
  app_select_layer_for_command(id);
  // Object commands show OK and STOP before they run, except the face list and the loudspeaker
  // list.
  if (is_object_command(id) && id != CMD_ROOM_FACE_LIST && id != CMD_SPEAKER_LIST)
    app_show_ok_stop_buttons(1);
  app_run_command(id);
  // New, Open and the calculations may have changed the view: the panel follows.
  panel_refresh_buttons();
}

const MainWindowProgram DESIGN_WINDOW = {
    .help_file = "OPE_D.HLP",
    .run_command = run_menu_command,
    .update_menu_state = app_update_menu_state,
    .exit = app_cmd_exit,
    .before_shutdown = app_write_history,
    .drawing_window_proc = app_view_window_proc,
};

}  // namespace

LRESULT CALLBACK app_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return cad_program_window_message(DESIGN_WINDOW, window, message, wparam, lparam);
}

LRESULT app_view_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return cad_drawing_window_proc(window, message, wparam, lparam);
}

// A command that may end without putting anything on its layer leaves the
// layers alone until it does.
void app_select_layer_for_command(int id) {
  const AppCommand* command = app_find_command(id);
  // Rows flagged CMD_OWN_LAYER, the two insert-file commands, leave the layer as it is. Every
  // other id, including one that no row covers, has its layer selected here, before
  // app_run_command runs it.
  if (command && (command->flags & CMD_OWN_LAYER)) return;
  cad_select_command_layer(id, true);
}

void app_show_ok_stop_buttons(int show) { cad_show_ok_stop_buttons(show); }

void app_clear_before_first_command() { g_first_command = true; }

HWND app_ok_button() { return cad_ok_button(); }
HWND app_stop_button() { return cad_stop_button(); }

/*
 * Runs the viewer's main and drawing windows on top of the shared CAD window code.
 * viewer_main_window_proc passes every message to cad_program_window_message together with a fixed
 * description. That description supplies viewer_runs_command to recognise the viewer's ids and
 * run_selected_command to carry them out, and it asks for the menu to be refreshed on show and
 * after each command. The refresh builds facts with gather_facts, turns them into items with
 * viewer_menu_state, and applies them to the menu bar. The drawing window proc filters mouse moves
 * and scroll messages and passes the rest to the shared one.
 */
#include "viewer/viewer_window_win.h"

#include <cstdio>

#include "acoustics/ray_file.h"
#include "cad/cad_session.h"
#include "cad/cad_state.h"
#include "cad/drawing_window_win.h"
#include "cad/input.h"
#include "cad/input_win.h"
#include "cad/obj_store.h"
#include "cad/view.h"
#include "cad/view_cmds_win.h"
#include "framework/command_ids.h"
#include "framework/filesel_win.h"
#include "framework/print_win.h"
#include "framework/ui_seam.h"
#include "framework/units.h"
#include "framework/win_frame_win.h"
#include "project/coverage_grid.h"
#include "project/project_file.h"
#include "results/face_list_win.h"
#include "results/ray_file_cmd_win.h"
#include "results/result_cmds_win.h"
#include "results/rt60_window_win.h"
#include "shell/main_window_win.h"
#include "viewer/viewer_lists_win.h"
#include "viewer/viewer_main_win.h"
#include "viewer/viewer_menu_state.h"

namespace {

constexpr const char* OPEN_FILTER = "Orvante Projekt|*.opr|";

// A project, read only; the file is never written.
void open_project() {
  filedlg_set_directory(win_start_directory());
  // A cancelled dialog returns here and leaves the current project loaded.
  if (!filedlg_open("Projekt öffnen", OPEN_FILTER, nullptr)) return;
  // snprintf cuts a directory and title that are too long together instead of writing past the
  // buffer.
  char path[PROJECT_PATH_CHARS + FILESEL_BUFFER];
  std::snprintf(path, sizeof path, "%s%s", filedlg_directory(), filedlg_file_title());
  proj_load(path);
}

// The viewer's commands; any other id does nothing.
void run_command(int id) {
  switch (id) {
    case CMD_FILE_OPEN: open_project(); break;
    case CMD_FILE_EXIT: viewer_cmd_exit(); break;
    case CMD_ROOM_FACE_LIST: viewer_run_face_list(); break;
    case CMD_SPEAKER_LIST: viewer_run_speaker_list(); break;
    case CMD_VIEW_ZOOM_ALL: view_zoom_all(); break;
    case CMD_VIEW_ZOOM_WINDOW: view_zoom_window(); break;
    case CMD_VIEW_WIREFRAME:
    case CMD_VIEW_HIDDEN_FACES: cad_cmd_render_mode(id); break;
    case CMD_VIEW_AIM_LINES: spk_cmd_toggle_aim_lines(); break;
    case CMD_VIEW_LAYER_ROOM:
    case CMD_VIEW_LAYER_AREAS:
    case CMD_VIEW_LAYER_SPEAKERS:
    case CMD_VIEW_LAYER_AUX:
    case CMD_VIEW_GRID: cad_cmd_toggle_layer(id); break;
    case CMD_CALC_MAP_SHOW: cov_cmd_map(id); break;
    case CMD_CALC_RT60_SABINE:
    case CMD_CALC_RT60_EYRING:
    case CMD_CALC_RT60_FITZROY:
    case CMD_CALC_RT60_MEASURED:
      // The RT60 window kind is the offset from CMD_CALC_RT60_SABINE, so Sabine gives 0 and
      // measured gives 3. The four ids must stay consecutive in this order, which the loop in
      // viewer_menu_state also relies on.
      input_update_cursor(0);
      rt60_show_window(id - CMD_CALC_RT60_SABINE);
      input_update_cursor(1);
      break;
    case CMD_CALC_RAY_FILE_LOAD: rayfile_cmd_load(); break;
    case CMD_OPT_POINT_SNAP_OFF: case CMD_OPT_POINT_SNAP_ON: cad_cmd_point_snap(id); break;
    case CMD_OPT_POINT_SNAP_DISTANCE: cad_set_node_snap(); break;
    case CMD_OPT_COORD_SNAP_OFF: case CMD_OPT_COORD_SNAP_ON: cad_cmd_coordinate_snap(id); break;
    case CMD_OPT_COORD_SNAP_DISTANCE: cad_set_snap_distance(); break;
    case CMD_OPT_GRID_SIZE: cad_cmd_grid_size(); break;
    case CMD_OPT_UNIT_METRES: case CMD_OPT_UNIT_FEET:
      cad_cmd_unit(id);
      // The history is written only here, so a unit change lasts to the next start; the write also
      // adds the current project to the list.
      viewer_write_history();
      break;
    // Accepted by viewer_runs_command, but it has no action.
    case CMD_OPT_EMPTY: break;
    case CMD_OPT_CIRCLE_SEGMENTS: cad_set_circle_segments(); break;
    case CMD_VIEW_PICK_EYE_POINT: cad_cmd_pick_eye_point(); break;
    // Save and load use the same cov_cmd_map as map show; the id tells it which one to do.
    case CMD_CALC_MAP_SAVE: case CMD_CALC_MAP_LOAD: cov_cmd_map(id); break;
    default: break;
  }
}

// The layer of the command's range, then the command.
void run_selected_command(int id) {
  viewer_select_command_layer(id);
  run_command(id);
}

ViewerMenuFacts gather_facts() {
  ViewerMenuFacts f = {};
  f.room_objects = obj_count_room(&f.room_surfaces);
  f.listener_objects = obj_count_listener();
  f.speaker_objects = obj_count_speaker();
  // All nine layer flags are copied, although viewer_menu_state reads only indexes 0-2, 4, 7 and
  // 8.
  for (int layer = 0; layer < 9; ++layer) f.layer_visible[layer] = g_layers[layer].visible != 0;
  // The map counts as loaded only when g_coverage_valid is exactly 1; any other non-zero value
  // reads as not loaded.
  f.level_map_loaded = g_coverage_valid == 1;
  f.coordinate_snap = g_view.coord_snap != 0;
  f.point_snap = g_view.point_snap != 0;
  f.unit_feet = g_unit_feet != 0;
  return f;
}

}  // namespace

int viewer_runs_command(int id) {
  // Holds exactly the ids that run_command has a case for, so the two lists must change together.
  static const int ids[] = {
      CMD_FILE_OPEN, CMD_FILE_EXIT, CMD_ROOM_FACE_LIST, CMD_SPEAKER_LIST, CMD_VIEW_ZOOM_ALL,
      CMD_VIEW_ZOOM_WINDOW, CMD_VIEW_WIREFRAME, CMD_VIEW_HIDDEN_FACES, CMD_VIEW_AIM_LINES, CMD_VIEW_LAYER_ROOM,
      CMD_VIEW_LAYER_AREAS, CMD_VIEW_LAYER_SPEAKERS, CMD_VIEW_LAYER_AUX, CMD_VIEW_GRID, CMD_CALC_MAP_SHOW,
      CMD_CALC_RT60_SABINE, CMD_CALC_RT60_EYRING, CMD_CALC_RT60_FITZROY, CMD_CALC_RT60_MEASURED,
      CMD_CALC_RAY_FILE_LOAD, CMD_OPT_POINT_SNAP_OFF, CMD_OPT_POINT_SNAP_ON,
      CMD_OPT_POINT_SNAP_DISTANCE, CMD_OPT_COORD_SNAP_OFF, CMD_OPT_COORD_SNAP_ON,
      CMD_OPT_COORD_SNAP_DISTANCE, CMD_OPT_GRID_SIZE, CMD_OPT_UNIT_METRES, CMD_OPT_UNIT_FEET,
      CMD_OPT_EMPTY, CMD_OPT_CIRCLE_SEGMENTS, CMD_VIEW_PICK_EYE_POINT, CMD_CALC_MAP_SAVE,
      CMD_CALC_MAP_LOAD};
  // A linear search is enough for a list this short.
  for (int known : ids)
    if (known == id) return 1;
  return 0;
}

LRESULT CALLBACK viewer_main_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // No history on the way out: the viewer writes it with the unit commands only.
  static const MainWindowProgram viewer = {
      .help_file = "OV_D.HLP",
      .starts_command = [](int id) { return viewer_runs_command(id) != 0; },
      .run_command = run_selected_command,
      .update_menu_state = viewer_update_menu_state,
      .exit = viewer_cmd_exit,
      .drawing_window_proc = viewer_drawing_window_proc,
      .menu_state_on_show = true,
      .menu_state_after_command = true,
      .keeps_prompt_line = true,
  };
  return cad_program_window_message(viewer, window, message, wparam, lparam);
}

// As the design program's, but the mouse has no Ctrl mode and the eye view
// is not turned with the scroll bars.
LRESULT viewer_drawing_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_MOUSEMOVE:
      // Mouse moves are dropped during printing, and every move is handled here, so none reaches
      // the shared proc.
      if (!print_is_printing())
        input_track_mouse(static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam)));
      return 0;
    case WM_HSCROLL:
    case WM_VSCROLL:
      // Scroll messages are dropped while the view is busy or its kind is beyond VIEW_3D;
      // otherwise the shared proc handles them.
      if (g_view.busy || g_view.kind > VIEW_3D) return 0;
      return cad_drawing_window_proc(window, message, wparam, lparam);
    default:
      return cad_drawing_window_proc(window, message, wparam, lparam);
  }
}

void viewer_update_menu_state() {
  HWND main = win_main_window();
  // Nothing is updated before the main window or its menu bar exists.
  HMENU menu = main ? GetMenu(main) : nullptr;
  if (!menu) return;
  // Items are applied in list order, so a later entry for an id overrides an earlier one.
  for (const ViewerMenuItem& item : viewer_menu_state(gather_facts())) {
    if (item.kind == ViewerMenuItem::ENABLE)
      EnableMenuItem(menu, item.id, MF_BYCOMMAND | (item.on ? MF_ENABLED : MF_GRAYED));
    else
      CheckMenuItem(menu, item.id, MF_BYCOMMAND | (item.on ? MF_CHECKED : MF_UNCHECKED));
  }
  // Redraws the menu bar so the new states show at once.
  DrawMenuBar(main);
}

void viewer_select_command_layer(int id) { cad_select_command_layer(id, false); }

void viewer_show_ok_stop_buttons(int show) { cad_show_ok_stop_buttons(show); }

/*
 * Maps menu command ids to routines through one table of inclusive id ranges, each row carrying
 * flags for what must happen around its routine. app_run_command finds the first row whose range
 * holds the id, stores an undo image first when the row asks for it, and runs the routine with the
 * id. Afterwards, as long as win_main_window still gives a window, it purges unused materials and
 * writes the history file as the flags say. Several rows share one routine, which tells its
 * commands apart by the id it receives, either by the id's last two digits or by a switch on the
 * whole id.
 */
#include "design/app_commands_win.h"

#include <windows.h>

#include <cstdio>

#include "acoustics/coverage.h"
#include "acoustics/ray_file.h"
#include "acoustics/rt60.h"
#include "acoustics/speaker_aim.h"
#include "cad/body_cmds.h"
#include "cad/cad_session.h"
#include "cad/cad_state.h"
#include "cad/draw_cmds.h"
#include "cad/edit_cmds.h"
#include "cad/input.h"
#include "cad/input_win.h"
#include "cad/obj_store.h"
#include "cad/panel_win.h"
#include "cad/undo.h"
#include "cad/view.h"
#include "cad/view_cmds_win.h"
#include "design/app_main_win.h"
#include "design/app_window_win.h"
#include "design/cluster_balloon.h"
#include "design/ease_cmds_win.h"
#include "design/face_list_dlg_win.h"
#include "design/history.h"
#include "design/listener_faces.h"
#include "design/material_cmds.h"
#include "design/material_win.h"
#include "design/plot_cmd_win.h"
#include "design/project_cmds_win.h"
#include "design/speaker_aiming.h"
#include "design/speaker_cmds.h"
#include "design/speaker_list_dlg_win.h"
#include "framework/command_ids.h"
#include "framework/gfx_win.h"
#include "framework/print_win.h"
#include "framework/units.h"
#include "framework/win_frame_win.h"
#include "materials/material.h"
#include "project/face_materials.h"
#include "project/map_file.h"
#include "project/project_file.h"
#include "results/audio_cmd_win.h"
#include "results/cov_window_win.h"
#include "results/coverage_cmd_win.h"
#include "results/ray_file_cmd_win.h"
#include "results/refl_cmd_win.h"
#include "results/result_cmds_win.h"
#include "results/room_check_win.h"
#include "results/rt60_window_win.h"
#include "results/speaker_list.h"
#include "speakers/speaker_db.h"
#include "speakers/speaker_model.h"

namespace {

// These wrappers fit routines that take no argument to the table's void(int) signature; the id
// they get is dropped, so every id of a row's range runs the same routine.
void run_new(int) { cad_new_drawing(); }
void run_exit(int) { app_cmd_exit(); }
void run_undo(int) { undo_undo(); }
void run_redo(int) { undo_redo(); }
// Gives CMD_OPT_EMPTY a row: app_find_command finds the id, and its row has no flags, so running
// it changes nothing.
void run_nothing(int) {}
void run_level_time(int) { cov_cmd_level_time(); }
void run_rays(int) { refl_cmd_rays(); }
void run_load_ray_file(int) { rayfile_cmd_load(); }
void run_room_check(int) { room_check_command(); }
void run_plot(int) { plot_command(); }
// The id is passed on, so audio_command can tell apart the commands of the CMD_CALC_AUDIO_PROFILE
// to CMD_CALC_AUDIO_REALTIME row; that row also writes the history afterwards.
void run_audio(int id) { audio_command(id); }

void run_copy_to_clipboard(int) { view_copy_window(); }

// The id is passed on, because one row covers the whole off to on range of each snap kind and the
// routine picks the setting from it.
void run_point_snap(int id) { cad_cmd_point_snap(id); }
void run_coordinate_snap(int id) { cad_cmd_coordinate_snap(id); }

// The unit row has no flags, so the history file is written here, after cad_cmd_unit has applied
// the chosen unit.
void run_unit(int id) {
  cad_cmd_unit(id);
  app_write_history();
}

void run_render_mode(int id) { cad_cmd_render_mode(id); }
void run_pick_eye_point(int) { cad_cmd_pick_eye_point(); }
void run_toggle_layer(int id) { cad_cmd_toggle_layer(id); }

// Flips the node-box setting, keeps the menu check mark in step with the new value, then rebuilds
// the grid through cad_build_grid.
void run_toggle_node_boxes(int) {
  g_view.node_boxes = !g_view.node_boxes;
  cad_check_menu_item(CMD_VIEW_NODES, g_view.node_boxes);
  cad_build_grid();
}


void run_assign_material(int) { mat_cmd_assign(); }
void run_listener_over_faces(int) { listener_cmd_create_over_faces(); }
void run_face_list(int) { mat_run_face_list(); }
void run_load_absorber_db(int) { mat_cmd_load_absorber_db(); }
void run_edit_absorber_db(int) { mat_run_database_dialog(); }

// The selection edit and body commands of the room, listener-area,
// auxiliary and loudspeaker ranges, by the last two digits they share.
void run_edit_command(int id) {
  // Only the remainder modulo 100 is compared, so a listener, auxiliary or loudspeaker id lands in
  // the case of the CMD_GEOM_ command with the same last two digits. The CMD_SPEAKER_GROUP to
  // CMD_SPEAKER_UNGROUP row comes here as well. An id whose remainder matches no case does
  // nothing, and the snapshot its row asked for has already been stored.
  switch (id % 100) {
    case CMD_GEOM_DELETE % 100: cad_cmd_delete(); break;
    case CMD_GEOM_MOVE % 100: cad_cmd_move(); break;
    case CMD_GEOM_COPY % 100: cad_cmd_copy(); break;
    case CMD_GEOM_ROTATE % 100: cad_cmd_rotate(); break;
    case CMD_GEOM_SCALE % 100: cad_cmd_scale(); break;
    case CMD_GEOM_MIRROR % 100: cad_cmd_mirror(); break;
    case CMD_GEOM_EXTRUDE % 100: cad_cmd_extrude(); break;
    case CMD_GEOM_LATHE % 100: cad_cmd_lathe(); break;
    case CMD_GEOM_EXPLODE % 100: cad_cmd_explode(); break;
    case CMD_GEOM_JOIN % 100: cad_cmd_join(); break;
    case CMD_GEOM_MOVE_NODES % 100: cad_cmd_move_nodes(); break;
    case CMD_GEOM_INSERT_NODES % 100: cad_cmd_insert_nodes(); break;
    case CMD_GEOM_SPLIT_FACE % 100: cad_cmd_split_face(); break;
    case CMD_GEOM_INVERT_FACE % 100: cad_cmd_invert_face(); break;
    case CMD_GEOM_DELETE_FACE % 100: cad_cmd_delete_face(); break;
    case CMD_GEOM_GROUP % 100: cad_cmd_group(); break;
    case CMD_GEOM_UNGROUP % 100: cad_cmd_ungroup(); break;
  }
}

void run_lines(int) { cad_cmd_lines(); }
void run_polygon(int) { cad_cmd_polygon(); }
void run_circle(int) { cad_cmd_circle(); }
void run_rectangle(int) { cad_cmd_rectangle(); }
void run_text(int) { cad_cmd_text(); }

// One of the recent projects, after the discard question.
void run_recent_project(int id) {
  // cad_confirm_discard reports a refusal through g_abort_flag; it is cleared here before
  // returning, so the flag does not stay set for the commands that follow.
  cad_confirm_discard();
  if (g_abort_flag) {
    g_abort_flag = 0;
    return;
  }
  // The entry is copied into a local buffer of HISTORY_PATH_CHARS with truncation. The index comes
  // from the row's range CMD_FILE_RECENT_1 to CMD_FILE_RECENT_4: for example, CMD_FILE_RECENT_1 +
  // 2 reads entry 2, the third recent project.
  char path[HISTORY_PATH_CHARS];
  std::snprintf(path, sizeof path, "%s", history_recent(id - CMD_FILE_RECENT_1));
  // An empty entry loads nothing. The row has no flags, so the history is written here, and only
  // when proj_load reports success.
  if (path[0] && proj_load(path)) app_write_history();
}

void run_open_speaker_db(int) { sdb_cmd_open(); }
void run_open_project(int) { proj_cmd_open(); }
void run_save_project_as(int) { proj_cmd_save_as(); }
void run_import_room(int) { proj_cmd_import_room(); }
void run_insert_drawing(int) { proj_cmd_insert_drawing(); }

void run_map_command(int id) { cov_cmd_map(id); }

// The reverberation window with Sabine, Eyring, Fitzroy or,
// once the measured times were accepted, the measured times.
void run_reverberation(int id) {
  // For the measured times, the edit of those times must return nonzero; when it returns 0, no
  // window opens.
  if (id == CMD_CALC_RT60_MEASURED && !rt60_edit_measured()) return;
  input_update_cursor(0);
  // The cursor is switched off while the window is shown and back on afterwards. The method index
  // is the id's offset from CMD_CALC_RT60_SABINE: Sabine gives 0, and CMD_CALC_RT60_MEASURED gives
  // the last index of the row's range.
  rt60_show_window(id - CMD_CALC_RT60_SABINE);
  input_update_cursor(1);
}

void run_snap_distance(int) { cad_set_snap_distance(); }
void run_node_snap(int) { cad_set_node_snap(); }
void run_circle_segments(int) { cad_set_circle_segments(); }
void run_refresh_layers(int) { cad_refresh_layer_visibility(); }

void run_grid_size(int) { cad_cmd_grid_size(); }
void run_toggle_aim_lines(int) { spk_cmd_toggle_aim_lines(); }

// The loudspeaker commands, by id.
void run_speaker_command(int id) {
  // Three rows reach this switch: CMD_SPEAKER_NEW to CMD_SPEAKER_AIM_CENTRAL, the cluster balloon,
  // and rotate and tilt. The cluster balloon row carries no flags, so no undo image is stored
  // before it. An id inside a range that has no case here does nothing.
  switch (id) {
    case CMD_SPEAKER_NEW: spk_cmd_new(); break;
    case CMD_SPEAKER_EDIT: spk_cmd_edit(); break;
    case CMD_SPEAKER_LIST: spk_cmd_list(); break;
    case CMD_SPEAKER_MOVE: spk_cmd_move(); break;
    case CMD_SPEAKER_COPY: spk_cmd_copy(); break;
    case CMD_SPEAKER_DELETE: spk_cmd_delete(); break;
    case CMD_SPEAKER_SWITCH_ON: spk_cmd_switch_on(); break;
    case CMD_SPEAKER_SWITCH_OFF: spk_cmd_switch_off(); break;
    case CMD_SPEAKER_ALIGN_TIMES: spk_cmd_align_times(); break;
    case CMD_SPEAKER_SET_DELAY: spk_cmd_set_delay(); break;
    case CMD_SPEAKER_MIRROR: spk_cmd_mirror(); break;
    case CMD_SPEAKER_EQUALIZER: spk_cmd_equalizer(); break;
    case CMD_SPEAKER_AIM_AT_TARGET: spk_cmd_aim_at_target(); break;
    case CMD_SPEAKER_AIM_CENTRAL: spk_cmd_aim_central(); break;
    case CMD_SPEAKER_CLUSTER_BALLOON: spk_cmd_cluster_balloon(); break;
    case CMD_SPEAKER_ROTATE_ARRAY: spk_cmd_rotate_array(); break;
    case CMD_SPEAKER_TILT_ARRAY: spk_cmd_tilt_array(); break;
  }
}

// Each EASE import row stores an undo image first and each export row does not; the switch itself
// only picks the routine for the exact id.
void run_ease_command(int id) {
  switch (id) {
    case CMD_EASE_IMPORT_FACES_V3: ease_import_faces_v3(); break;
    case CMD_EASE_EXPORT_FACES_V3: ease_export_faces_v3(); break;
    case CMD_EASE_IMPORT_FACES_V2: ease_import_faces_v2(); break;
    case CMD_EASE_EXPORT_FACES_V2: ease_export_faces_v2(); break;
    case CMD_EASE_IMPORT_SPEAKERS_V3: ease_import_speakers_v3(); break;
    case CMD_EASE_EXPORT_SPEAKERS_V3: ease_export_speakers_v3(); break;
    case CMD_EASE_IMPORT_SPEAKERS_V2: ease_import_speakers_v2(); break;
    case CMD_EASE_EXPORT_SPEAKERS_V2: ease_export_speakers_v2(); break;
  }
}

void run_zoom_all(int) { view_zoom_all(); }
void run_zoom_window(int) { view_zoom_window(); }

// Every command of the menu; a null routine is a command whose component is
// not part of the program yet.
const AppCommand COMMANDS[] = {
    {CMD_FILE_OPEN, CMD_FILE_OPEN, run_open_project, CMD_WRITE_HISTORY},
    {CMD_FILE_SAVE_AS, CMD_FILE_SAVE_AS, run_save_project_as, CMD_WRITE_HISTORY},
    {CMD_FILE_PRINT, CMD_FILE_PRINT, run_plot, 0},
    {CMD_FILE_NEW, CMD_FILE_NEW, run_new, 0},
    {CMD_FILE_EXIT, CMD_FILE_EXIT, run_exit, 0},
    {CMD_FILE_RECENT_1, CMD_FILE_RECENT_4, run_recent_project, 0},
    {CMD_EASE_IMPORT_FACES_V3, CMD_EASE_IMPORT_FACES_V3, run_ease_command, CMD_SNAPSHOT},
    {CMD_EASE_EXPORT_FACES_V3, CMD_EASE_EXPORT_FACES_V3, run_ease_command, 0},
    {CMD_EASE_IMPORT_FACES_V2, CMD_EASE_IMPORT_FACES_V2, run_ease_command, CMD_SNAPSHOT},
    {CMD_EASE_EXPORT_FACES_V2, CMD_EASE_EXPORT_FACES_V2, run_ease_command, 0},
    {CMD_EASE_IMPORT_SPEAKERS_V3, CMD_EASE_IMPORT_SPEAKERS_V3, run_ease_command, CMD_SNAPSHOT},
    {CMD_EASE_EXPORT_SPEAKERS_V3, CMD_EASE_EXPORT_SPEAKERS_V3, run_ease_command, 0},
    {CMD_EASE_IMPORT_SPEAKERS_V2, CMD_EASE_IMPORT_SPEAKERS_V2, run_ease_command, CMD_SNAPSHOT},
    {CMD_EASE_EXPORT_SPEAKERS_V2, CMD_EASE_EXPORT_SPEAKERS_V2, run_ease_command, 0},
    {CMD_EDIT_UNDO, CMD_EDIT_UNDO, run_undo, 0},
    {CMD_EDIT_REDO, CMD_EDIT_REDO, run_redo, 0},
    {CMD_EDIT_COPY_TO_CLIPBOARD, CMD_EDIT_COPY_TO_CLIPBOARD, run_copy_to_clipboard, 0},
    {CMD_DRAW_LINES, CMD_DRAW_LINES, run_lines, CMD_SNAPSHOT},
    {CMD_AUX_LINES, CMD_AUX_LINES, run_lines, CMD_SNAPSHOT},
    {CMD_DRAW_POLYGON, CMD_DRAW_POLYGON, run_polygon, CMD_SNAPSHOT},
    {CMD_LISTENER_POLYGON, CMD_LISTENER_POLYGON, run_polygon, CMD_SNAPSHOT},
    {CMD_AUX_POLYGON, CMD_AUX_POLYGON, run_polygon, CMD_SNAPSHOT},
    {CMD_DRAW_CIRCLE, CMD_DRAW_CIRCLE, run_circle, CMD_SNAPSHOT},
    {CMD_LISTENER_CIRCLE, CMD_LISTENER_CIRCLE, run_circle, CMD_SNAPSHOT},
    {CMD_AUX_CIRCLE, CMD_AUX_CIRCLE, run_circle, CMD_SNAPSHOT},
    {CMD_DRAW_RECTANGLE, CMD_DRAW_RECTANGLE, run_rectangle, CMD_SNAPSHOT},
    {CMD_LISTENER_RECTANGLE, CMD_LISTENER_RECTANGLE, run_rectangle, CMD_SNAPSHOT},
    {CMD_AUX_RECTANGLE, CMD_AUX_RECTANGLE, run_rectangle, CMD_SNAPSHOT},
    {CMD_AUX_DRAW_TEXT, CMD_AUX_DRAW_TEXT, run_text, CMD_SNAPSHOT},
    {CMD_DRAW_INSERT_FILE, CMD_DRAW_INSERT_FILE, run_import_room, CMD_SNAPSHOT | CMD_OWN_LAYER},
    {CMD_AUX_INSERT_FILE, CMD_AUX_INSERT_FILE, run_insert_drawing, CMD_SNAPSHOT | CMD_OWN_LAYER},
    {CMD_GEOM_DELETE, CMD_GEOM_DELETE, run_edit_command, CMD_SNAPSHOT | CMD_PURGE_MATERIALS},
    {CMD_LISTENER_DELETE, CMD_LISTENER_DELETE, run_edit_command, CMD_SNAPSHOT | CMD_PURGE_MATERIALS},
    {CMD_AUX_DELETE, CMD_AUX_DELETE, run_edit_command, CMD_SNAPSHOT | CMD_PURGE_MATERIALS},
    {CMD_GEOM_MOVE, CMD_GEOM_MIRROR, run_edit_command, CMD_SNAPSHOT},
    {CMD_LISTENER_MOVE, CMD_LISTENER_MIRROR, run_edit_command, CMD_SNAPSHOT},
    {CMD_AUX_MOVE, CMD_AUX_MIRROR, run_edit_command, CMD_SNAPSHOT},
    {CMD_GEOM_EXTRUDE, CMD_GEOM_INVERT_FACE, run_edit_command, CMD_SNAPSHOT},
    {CMD_AUX_EXTRUDE, CMD_AUX_INVERT_FACE, run_edit_command, CMD_SNAPSHOT},
    {CMD_LISTENER_MOVE_NODES, CMD_LISTENER_MOVE_NODES, run_edit_command, CMD_SNAPSHOT},
    {CMD_GEOM_DELETE_FACE, CMD_GEOM_DELETE_FACE, run_edit_command, CMD_SNAPSHOT | CMD_PURGE_MATERIALS},
    {CMD_AUX_DELETE_FACE, CMD_AUX_DELETE_FACE, run_edit_command, CMD_SNAPSHOT | CMD_PURGE_MATERIALS},
    {CMD_SPEAKER_GROUP, CMD_SPEAKER_UNGROUP, run_edit_command, CMD_SNAPSHOT},
    {CMD_GEOM_GROUP, CMD_GEOM_UNGROUP, run_edit_command, CMD_SNAPSHOT},
    {CMD_ROOM_ASSIGN_MATERIAL, CMD_ROOM_ASSIGN_MATERIAL, run_assign_material, CMD_SNAPSHOT},
    {CMD_ROOM_FACE_LIST, CMD_ROOM_FACE_LIST, run_face_list, CMD_SNAPSHOT},
    {CMD_LISTENER_OVER_FACES, CMD_LISTENER_OVER_FACES, run_listener_over_faces, CMD_SNAPSHOT},
    {CMD_ROOM_ABSORBER_DB_CHOOSE, CMD_ROOM_ABSORBER_DB_CHOOSE, run_load_absorber_db, CMD_WRITE_HISTORY},
    {CMD_ROOM_ABSORBER_DB_EDIT, CMD_ROOM_ABSORBER_DB_EDIT, run_edit_absorber_db, 0},
    {CMD_ROOM_CHECK, CMD_ROOM_CHECK, run_room_check, CMD_SNAPSHOT},
    {CMD_SPEAKER_NEW, CMD_SPEAKER_AIM_CENTRAL, run_speaker_command, CMD_SNAPSHOT},
    {CMD_SPEAKER_CLUSTER_BALLOON, CMD_SPEAKER_CLUSTER_BALLOON, run_speaker_command, 0},
    {CMD_SPEAKER_ROTATE_ARRAY, CMD_SPEAKER_TILT_ARRAY, run_speaker_command, CMD_SNAPSHOT},
    {CMD_SPEAKER_DB_CHOOSE, CMD_SPEAKER_DB_CHOOSE, run_open_speaker_db, CMD_WRITE_HISTORY},
    {CMD_OPT_EMPTY, CMD_OPT_EMPTY, run_nothing, 0},
    {CMD_OPT_CIRCLE_SEGMENTS, CMD_OPT_CIRCLE_SEGMENTS, run_circle_segments, 0},
    {CMD_OPT_REFRESH_LAYERS, CMD_OPT_REFRESH_LAYERS, run_refresh_layers, 0},
    {CMD_OPT_POINT_SNAP_OFF, CMD_OPT_POINT_SNAP_ON, run_point_snap, 0},
    {CMD_OPT_POINT_SNAP_DISTANCE, CMD_OPT_POINT_SNAP_DISTANCE, run_node_snap, 0},
    {CMD_OPT_COORD_SNAP_OFF, CMD_OPT_COORD_SNAP_ON, run_coordinate_snap, 0},
    {CMD_OPT_COORD_SNAP_DISTANCE, CMD_OPT_COORD_SNAP_DISTANCE, run_snap_distance, 0},
    {CMD_OPT_GRID_SIZE, CMD_OPT_GRID_SIZE, run_grid_size, 0},
    {CMD_OPT_UNIT_METRES, CMD_OPT_UNIT_FEET, run_unit, 0},
    {CMD_VIEW_ZOOM_ALL, CMD_VIEW_ZOOM_ALL, run_zoom_all, 0},
    {CMD_VIEW_ZOOM_WINDOW, CMD_VIEW_ZOOM_WINDOW, run_zoom_window, 0},
    {CMD_VIEW_WIREFRAME, CMD_VIEW_HIDDEN_FACES, run_render_mode, 0},
    {CMD_VIEW_PICK_EYE_POINT, CMD_VIEW_PICK_EYE_POINT, run_pick_eye_point, 0},
    {CMD_VIEW_AIM_LINES, CMD_VIEW_AIM_LINES, run_toggle_aim_lines, 0},
    {CMD_VIEW_LAYER_ROOM, CMD_VIEW_LAYER_AUX, run_toggle_layer, 0},
    {CMD_VIEW_GRID, CMD_VIEW_GRID, run_toggle_layer, 0},
    {CMD_VIEW_NODES, CMD_VIEW_NODES, run_toggle_node_boxes, 0},
    {CMD_CALC_LEVEL_TIME, CMD_CALC_LEVEL_TIME, run_level_time, 0},
    {CMD_CALC_RT60_SABINE, CMD_CALC_RT60_MEASURED, run_reverberation, 0},
    {CMD_CALC_RAYS, CMD_CALC_RAYS, run_rays, 0},
    {CMD_CALC_RAY_FILE_LOAD, CMD_CALC_RAY_FILE_LOAD, run_load_ray_file, 0},
    {CMD_CALC_AUDIO_PROFILE, CMD_CALC_AUDIO_REALTIME, run_audio, CMD_WRITE_HISTORY},
    {CMD_CALC_MAP_SHOW, CMD_CALC_MAP_LOAD, run_map_command, 0},
};

}  // namespace

// A linear scan in table order that returns the first row whose first_id to last_id range, both
// ends included, holds the id. Where ranges overlap, the earlier row wins. It returns null when no
// row matches, and app_run_command then does nothing.
const AppCommand* app_find_command(int id) {
  for (const AppCommand& c : COMMANDS)
    if (id >= c.first_id && id <= c.last_id) return &c;
  return nullptr;
}

// Runs one command with what the table says goes before and after it.
void app_run_command(int id) {
  const AppCommand* command = app_find_command(id);
  if (!command) return;
  // The undo image is stored before the routine runs, so undo returns to the state before the
  // command. It is stored even when the routine then cancels or changes nothing.
  if (command->flags & CMD_SNAPSHOT) undo_push();
  command->run(id);
  // When win_main_window gives null after the routine, for example after app_cmd_exit has
  // destroyed the main window, the purge and history steps are skipped.
  if (!win_main_window()) return;
  // Only the delete rows carry this flag. Purging follows the routine, so materials that were used
  // only by deleted faces are already unused when the purge runs.
  if (command->flags & CMD_PURGE_MATERIALS) mat_purge_unused();
  if (command->flags & CMD_WRITE_HISTORY) app_write_history();
}

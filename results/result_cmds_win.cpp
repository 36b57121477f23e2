/*
 * Routes the level-map menu commands to the map window or to the map file save and load, with the
 * input cursor switched off around each one, and toggles the aim-line layer together with its menu
 * check mark.
 */
#include "results/result_cmds_win.h"

#include "cad/input.h"
#include "cad/input_win.h"
#include "cad/obj_store.h"
#include "cad/view.h"
#include "cad/view_cmds_win.h"
#include "framework/command_ids.h"
#include "project/coverage_grid.h"
#include "project/map_file.h"
#include "results/aim_lines.h"
#include "results/cov_window_win.h"

void cov_cmd_map(int id) {
  if (id != CMD_CALC_MAP_LOAD && g_coverage_valid != 1) return;  // show and save need a valid map
  input_update_cursor(0);
  if (id == CMD_CALC_MAP_SHOW)
    cov_show_window();
  else if (id == CMD_CALC_MAP_SAVE)
    mapfile_cmd_save();
  else if (id == CMD_CALC_MAP_LOAD)
    mapfile_cmd_load();
  input_update_cursor(1);
}

void spk_cmd_toggle_aim_lines() {
  g_layers[LAYER_AIM].visible = !g_layers[LAYER_AIM].visible;
  cad_check_menu_item(CMD_VIEW_AIM_LINES, g_layers[LAYER_AIM].visible);
  // Hiding the layer always rebuilds the aim lines; showing it rebuilds them only when at least
  // one loudspeaker exists.
  if (!g_layers[LAYER_AIM].visible || obj_count_speaker() > 0) {
    spk_rebuild_aim_lines();
    view_relayout();
  }
}

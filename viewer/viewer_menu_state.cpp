/*
 * Turns a snapshot of the drawing's state into an ordered list of enable and check changes,
 * without touching any menu. One id may appear several times. viewer_update_menu_state applies the
 * list in order, so the last entry for an id wins, and that is how CMD_CALC_MAP_SHOW is decided.
 */
#include "viewer/viewer_menu_state.h"

#include "framework/command_ids.h"

std::vector<ViewerMenuItem> viewer_menu_state(const ViewerMenuFacts& f) {
  std::vector<ViewerMenuItem> out;
  auto enable = [&](int id, bool on) { out.push_back({id, ViewerMenuItem::ENABLE, on}); };
  auto check = [&](int id, bool on) { out.push_back({id, ViewerMenuItem::CHECK, on}); };
  for (int layer = 0; layer < 3; ++layer) check(CMD_VIEW_LAYER_ROOM + layer, f.layer_visible[layer]);
  // The menu's layer items use layer_visible indexes 0-2, 7, 8 and 4; layers 3, 5 and 6 have no
  // item here.
  check(CMD_VIEW_LAYER_AUX, f.layer_visible[7]);
  check(CMD_VIEW_GRID, f.layer_visible[8]);
  check(CMD_VIEW_AIM_LINES, f.layer_visible[4]);

  bool anything = f.room_objects > 0 || f.listener_objects > 0 || f.speaker_objects > 0;
  enable(CMD_VIEW_ZOOM_ALL, anything);
  enable(CMD_VIEW_ZOOM_WINDOW, anything);
  // CMD_CALC_MAP_SHOW may be pushed up to four times. With room surfaces and a loaded map but no
  // listeners, it is enabled below and stays enabled. Without a loaded map, the last step grays it
  // whatever came before.
  if (!anything) enable(CMD_CALC_MAP_SHOW, false);

  bool surfaces = f.room_objects > 0 && f.room_surfaces > 0;
  enable(CMD_ROOM_FACE_LIST, surfaces);
  for (int id = CMD_CALC_RT60_SABINE; id <= CMD_CALC_RT60_MEASURED; ++id) enable(id, surfaces);
  enable(CMD_CALC_RAY_FILE_LOAD, surfaces && f.speaker_objects > 0);
  if (surfaces && f.level_map_loaded) enable(CMD_CALC_MAP_SHOW, true);

  bool listeners = f.listener_objects > 0;
  // Map loading is only ever enabled. With no listeners nothing is pushed, and the item keeps the
  // state it already had.
  if (listeners) enable(CMD_CALC_MAP_LOAD, true);
  if (listeners && f.speaker_objects > 0 && f.level_map_loaded) enable(CMD_CALC_MAP_SHOW, true);
  // Without a stored map the item would do nothing.
  if (!f.level_map_loaded) enable(CMD_CALC_MAP_SHOW, false);

  enable(CMD_SPEAKER_LIST, f.speaker_objects > 0);

  check(CMD_OPT_COORD_SNAP_OFF, !f.coordinate_snap);
  check(CMD_OPT_COORD_SNAP_ON, f.coordinate_snap);
  check(CMD_OPT_POINT_SNAP_OFF, !f.point_snap);
  check(CMD_OPT_POINT_SNAP_ON, f.point_snap);
  check(CMD_OPT_UNIT_METRES, !f.unit_feet);
  check(CMD_OPT_UNIT_FEET, f.unit_feet);
  return out;
}

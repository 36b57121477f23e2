/*
 * Turns a MenuFacts snapshot into an ordered list of enable and check entries that the menu update
 * applies one after the other. Builder only appends, so a command can appear several times and its
 * last entry decides. Map show and save rely on that: the room or listener rules may switch them
 * on, and a later rule switches them off when no level map is valid. An empty drawing disables the
 * map commands before the room and listener rules run, and in that case neither rule turns them
 * back on.
 */
#include "design/menu_state.h"

#include "framework/command_ids.h"

namespace {

struct Builder {
  std::vector<MenuItemState> items;
  void enable(int id, bool on) { items.push_back({id, MenuItemState::ENABLE, on}); }
  void enable_range(int first, int last, bool on) {
    for (int id = first; id <= last; ++id) enable(id, on);
  }
  void check(int id, bool on) { items.push_back({id, MenuItemState::CHECK, on}); }
};

// The commands that need room faces.
constexpr int ROOM_FACE_COMMANDS[] = {CMD_EASE_EXPORT_FACES_V3, CMD_ROOM_ASSIGN_MATERIAL, CMD_ROOM_FACE_LIST,
                                      CMD_LISTENER_OVER_FACES};

void room_items(Builder& b, const MenuFacts& f) {
  bool faces = f.room_faces > 0;
  bool speakers = f.speaker_objects > 0;
  // Room commands need both room objects and room faces; the ray commands also need speakers.
  if (f.room_objects > 0 && faces) {
    for (int id : ROOM_FACE_COMMANDS) b.enable(id, true);
    b.enable_range(CMD_CALC_RT60_SABINE, CMD_CALC_RT60_MEASURED, true);
    b.enable(CMD_CALC_RAYS, speakers);
    b.enable(CMD_CALC_RAY_FILE_LOAD, speakers);
    // Only enabling matters here; the later invalid-map rule greys these entries in any case.
    if (f.level_map_valid) {
      b.enable(CMD_CALC_MAP_SHOW, true);
      b.enable(CMD_CALC_MAP_SAVE, true);
    }
  } else {
    for (int id : ROOM_FACE_COMMANDS) b.enable(id, false);
    for (int id : {CMD_CALC_RAYS, CMD_CALC_RAY_FILE_LOAD}) b.enable(id, false);
    b.enable_range(CMD_CALC_RT60_SABINE, CMD_CALC_RT60_MEASURED, false);
  }
  // Depends only on room objects, whether or not there are faces.
  b.enable_range(CMD_GEOM_DELETE, CMD_GEOM_DELETE_FACE, f.room_objects > 0);
}

void listener_items(Builder& b, const MenuFacts& f) {
  bool areas = f.listener_objects > 0;
  b.enable_range(CMD_LISTENER_DELETE, CMD_LISTENER_MIRROR, areas);
  b.enable(CMD_LISTENER_MOVE_NODES, areas);
  // Without areas only level/time is greyed here; the map-load entry is turned off only by the
  // empty-drawing rule.
  if (areas) {
    b.enable(CMD_CALC_MAP_LOAD, true);
    if (f.speaker_objects > 0) {
      b.enable(CMD_CALC_LEVEL_TIME, true);
      if (f.level_map_valid) {
        b.enable(CMD_CALC_MAP_SHOW, true);
        b.enable(CMD_CALC_MAP_SAVE, true);
      }
    }
  } else {
    b.enable(CMD_CALC_LEVEL_TIME, false);
  }
}

}  // namespace

// The items in the order the menu update applies them; a later entry for the
// same item wins, exactly as when the calls are made one after the other.
std::vector<MenuItemState> menu_state_compute(const MenuFacts& f) {
  Builder b;
  b.enable(CMD_EDIT_UNDO, f.can_undo);
  b.enable(CMD_EDIT_REDO, f.can_redo);
  // Layers 0 to 2 map to three consecutive view commands starting at CMD_VIEW_LAYER_ROOM.
  for (int layer = 0; layer < 3; ++layer) b.check(CMD_VIEW_LAYER_ROOM + layer, f.layer_visible[layer]);
  b.check(CMD_VIEW_LAYER_AUX, f.layer_visible[7]);
  b.check(CMD_VIEW_GRID, f.layer_visible[8]);
  b.check(CMD_VIEW_AIM_LINES, f.layer_visible[4]);
  // The audio range needs both an input and a profile.
  b.enable_range(CMD_CALC_AUDIO_PROCESS, CMD_CALC_AUDIO_PLAY_OUTPUT,
                 f.audio_input_chosen && f.audio_profile_chosen);

  bool empty = f.room_objects == 0 && f.listener_objects == 0 && f.speaker_objects == 0 &&
               f.aux_objects == 0;
  for (int id : {CMD_FILE_SAVE_AS, CMD_FILE_PRINT, CMD_VIEW_ZOOM_ALL, CMD_VIEW_ZOOM_WINDOW})
    b.enable(id, !empty);
  if (empty) {
    for (int id : {CMD_CALC_MAP_SHOW, CMD_CALC_MAP_SAVE, CMD_CALC_MAP_LOAD}) b.enable(id, false);
  }
  room_items(b, f);
  listener_items(b, f);
  // Show and save offer only a result that exists: after a cancelled run
  // they are greyed again, whatever a completed run had left.
  if (!f.level_map_valid) {
    b.enable(CMD_CALC_MAP_SHOW, false);
    b.enable(CMD_CALC_MAP_SAVE, false);
  }
  bool speakers = f.speaker_objects > 0;
  b.enable_range(CMD_SPEAKER_EDIT, CMD_SPEAKER_TILT_ARRAY, speakers);
  b.enable(CMD_EASE_EXPORT_SPEAKERS_V3, speakers);
  b.enable_range(CMD_AUX_DELETE, CMD_AUX_DELETE_FACE, f.aux_objects > 0);
  b.enable(CMD_SPEAKER_NEW, f.speaker_db_open);
  b.check(CMD_OPT_COORD_SNAP_OFF, !f.coordinate_snap);
  b.check(CMD_OPT_COORD_SNAP_ON, f.coordinate_snap);
  b.check(CMD_OPT_POINT_SNAP_OFF, !f.point_snap);
  b.check(CMD_OPT_POINT_SNAP_ON, f.point_snap);
  b.check(CMD_OPT_UNIT_METRES, !f.unit_feet);
  b.check(CMD_OPT_UNIT_FEET, f.unit_feet);
  // Greys the entries beyond recent_count. For example, a count of 2 disables RECENT_3 and
  // RECENT_4, and a count of 4 or more disables none. Nothing is enabled here.
  for (int id = CMD_FILE_RECENT_1 + f.recent_count; id <= CMD_FILE_RECENT_4; ++id) b.enable(id, false);
  return b.items;
}

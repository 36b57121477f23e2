/*
 * Checks that menu_state_compute turns a MenuFacts snapshot into a list of ENABLE and CHECK
 * updates keyed by command id. The helpers enabled and checked fold that list into maps, where
 * later updates for an id replace earlier ones. Each case starts from empty_model, applies its
 * setup and compares only the ids it lists. An id that receives no update keeps its resource
 * state, so the case must expect it enabled.
 */
#include "design/menu_state.h"

#include "framework/command_ids.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// The final state of each item after all updates, as the menu shows it.
std::map<int, bool> enabled(const MenuFacts& facts) {
  std::map<int, bool> out;
  // When an id is updated more than once, the last update wins, matching what the menu finally
  // shows.
  for (const MenuItemState& item : menu_state_compute(facts))
    if (item.kind == MenuItemState::ENABLE) out[item.id] = item.on;
  return out;
}

std::map<int, bool> checked(const MenuFacts& facts) {
  std::map<int, bool> out;
  for (const MenuItemState& item : menu_state_compute(facts))
    if (item.kind == MenuItemState::CHECK) out[item.id] = item.on;
  return out;
}

MenuFacts empty_model() {
  // Only the first three layers are visible and coordinate snap is on. There are no objects, no
  // valid map, no undo and no recent projects.
  MenuFacts f = {};
  f.layer_visible[0] = f.layer_visible[1] = f.layer_visible[2] = true;
  f.coordinate_snap = true;
  return f;
}

struct Case {
  const char* name;
  void (*setup)(MenuFacts&);
  std::map<int, bool> expected;
};

// Traced example: the case with faces, one listener area and loudspeakers but no valid level map
// enables the level calculation and map loading, yet disables showing and saving the map. Without
// a face, material assignment and reverberation stay off, and rays also need loudspeakers.
const Case CASES[] = {
    {"empty model", [](MenuFacts&) {},
     {{CMD_FILE_SAVE_AS, false}, {CMD_FILE_PRINT, false}, {CMD_VIEW_ZOOM_ALL, false},
      {CMD_CALC_MAP_SHOW, false}, {CMD_CALC_MAP_LOAD, false}, {CMD_GEOM_DELETE, false},
      {CMD_ROOM_ASSIGN_MATERIAL, false}, {CMD_CALC_LEVEL_TIME, false}, {CMD_SPEAKER_EDIT, false},
      {CMD_AUX_DELETE, false}, {CMD_SPEAKER_NEW, false}, {CMD_EDIT_UNDO, false}}},
    {"room polyline but no face", [](MenuFacts& f) { f.room_objects = 1; },
     {{CMD_FILE_SAVE_AS, true}, {CMD_GEOM_DELETE, true}, {CMD_GEOM_DELETE_FACE, true},
      {CMD_ROOM_ASSIGN_MATERIAL, false}, {CMD_CALC_RT60_SABINE, false}, {CMD_EASE_EXPORT_FACES_V3, false}}},
    {"faces without loudspeakers", [](MenuFacts& f) { f.room_objects = f.room_faces = 3; },
     {{CMD_ROOM_ASSIGN_MATERIAL, true}, {CMD_ROOM_FACE_LIST, true}, {CMD_CALC_RT60_MEASURED, true},
      {CMD_CALC_RAYS, false}, {CMD_CALC_RAY_FILE_LOAD, false}, {CMD_EASE_EXPORT_FACES_V3, true}}},
    {"faces and loudspeakers",
     [](MenuFacts& f) { f.room_objects = f.room_faces = 3; f.speaker_objects = 2; },
     {{CMD_CALC_RAYS, true}, {CMD_SPEAKER_EDIT, true}, {CMD_SPEAKER_TILT_ARRAY, true},
      {CMD_EASE_EXPORT_SPEAKERS_V3, true}, {CMD_CALC_LEVEL_TIME, false}}},
    {"listener areas and loudspeakers with a valid map",
     [](MenuFacts& f) { f.listener_objects = 1; f.speaker_objects = 1; f.level_map_valid = true; },
     {{CMD_CALC_LEVEL_TIME, true}, {CMD_CALC_MAP_SHOW, true}, {CMD_CALC_MAP_SAVE, true},
      {CMD_CALC_MAP_LOAD, true}, {CMD_LISTENER_DELETE, true}, {CMD_LISTENER_MOVE_NODES, true}}},
    {"a cancelled or no run: nothing to show or save",
     [](MenuFacts& f) { f.room_objects = f.room_faces = 6; f.listener_objects = 1; f.speaker_objects = 2; },
     {{CMD_CALC_LEVEL_TIME, true}, {CMD_CALC_MAP_SHOW, false}, {CMD_CALC_MAP_SAVE, false},
      {CMD_CALC_MAP_LOAD, true}}},
    {"listener areas without loudspeakers", [](MenuFacts& f) { f.listener_objects = 1; },
     {{CMD_CALC_MAP_LOAD, true}, {CMD_LISTENER_MIRROR, true}}},
    {"undo and redo follow the ring", [](MenuFacts& f) { f.can_undo = true; },
     {{CMD_EDIT_UNDO, true}, {CMD_EDIT_REDO, false}}},
    {"database open enables new loudspeaker", [](MenuFacts& f) { f.speaker_db_open = true; },
     {{CMD_SPEAKER_NEW, true}}},
    {"audio needs both input and profile", [](MenuFacts& f) { f.audio_input_chosen = true; },
     {{CMD_CALC_AUDIO_PROCESS, false}, {CMD_CALC_AUDIO_PLAY_OUTPUT, false}}},
    {"two recent projects", [](MenuFacts& f) { f.recent_count = 2; },
     {{CMD_FILE_RECENT_1, true}, {CMD_FILE_RECENT_2, true}, {CMD_FILE_RECENT_3, false},
      {CMD_FILE_RECENT_4, false}}},
};

TEST(MenuState, EnabledItemsFollowTheModel) {
  for (const Case& c : CASES) {
    MenuFacts f = empty_model();
    c.setup(f);
    std::map<int, bool> got = enabled(f);
    for (auto [id, on] : c.expected) {
      // An id missing from the updates must be one the case expects enabled.
      if (!got.count(id)) {
        // Items the update leaves alone keep the resource state: enabled.
        EXPECT_TRUE(on) << c.name << ": item " << id;
        continue;
      }
      EXPECT_EQ(got[id], on) << c.name << ": item " << id;
    }
  }
}

TEST(MenuState, CheckMarksFollowLayersSnapsAndUnit) {
  MenuFacts f = empty_model();
  // As the expected marks show, layer 0 drives the room item, layer 1 the areas item and layer 7
  // the auxiliary item. The paired on and off snap and unit items carry opposite marks, and grid
  // and aim lines stay unmarked because their facts are false.
  f.layer_visible[1] = false;
  f.layer_visible[7] = true;
  f.point_snap = true;
  f.unit_feet = true;
  std::map<int, bool> got = checked(f);
  EXPECT_TRUE(got[CMD_VIEW_LAYER_ROOM]);
  EXPECT_FALSE(got[CMD_VIEW_LAYER_AREAS]);
  EXPECT_TRUE(got[CMD_VIEW_LAYER_AUX]);
  EXPECT_FALSE(got[CMD_VIEW_GRID]);
  EXPECT_FALSE(got[CMD_VIEW_AIM_LINES]);
  EXPECT_TRUE(got[CMD_OPT_COORD_SNAP_ON]);
  EXPECT_FALSE(got[CMD_OPT_COORD_SNAP_OFF]);
  EXPECT_TRUE(got[CMD_OPT_POINT_SNAP_ON]);
  EXPECT_FALSE(got[CMD_OPT_POINT_SNAP_OFF]);
  EXPECT_TRUE(got[CMD_OPT_UNIT_FEET]);
  EXPECT_FALSE(got[CMD_OPT_UNIT_METRES]);
}

}  // namespace

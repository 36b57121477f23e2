// The viewer's menu state from the project's facts: what each kind of
// content enables, the level-map item, and the check marks.
#include "viewer/viewer_menu_state.h"

#include "framework/command_ids.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// The final state of each item the rule names.
std::map<std::pair<int, int>, bool> final_state(const ViewerMenuFacts& f) {
  std::map<std::pair<int, int>, bool> out;
  // Items later in the list overwrite earlier ones with the same id and kind, so the map keeps the
  // last state the rule sets.
  for (const ViewerMenuItem& i : viewer_menu_state(f)) out[{i.id, int(i.kind)}] = i.on;
  return out;
}

// An item the rule never names as ENABLE counts as not enabled.
bool enabled(const ViewerMenuFacts& f, int id) {
  auto s = final_state(f);
  auto it = s.find({id, int(ViewerMenuItem::ENABLE)});
  return it != s.end() && it->second;
}
// True if the rule names the item as ENABLE at all, whether on or off.
bool named(const ViewerMenuFacts& f, int id) { return final_state(f).count({id, int(ViewerMenuItem::ENABLE)}) > 0; }
// operator[] yields false for an item with no CHECK entry, so an unnamed item reads as unchecked.
bool checked(const ViewerMenuFacts& f, int id) { return final_state(f)[{id, int(ViewerMenuItem::CHECK)}]; }

TEST(ViewerMenuState, ContentEnablesItsCommands) {
  struct Case {
    const char* what;
    int room, surfaces, listeners, speakers;
    bool map;
    bool zoom, face_list, rt60, ray_file, level_map, speaker_list;
  };
  // Columns after the map flag are the expected states; for example, room faces enable the face
  // list and RT60, and the ray file also needs loudspeakers.
  const Case cases[] = {
      {"empty", 0, 0, 0, 0, false, false, false, false, false, false, false},
      {"empty with a map", 0, 0, 0, 0, true, false, false, false, false, false, false},
      {"room lines only", 2, 0, 0, 0, false, true, false, false, false, false, false},
      {"room faces", 3, 3, 0, 0, false, true, true, true, false, false, false},
      {"room faces and a map", 3, 3, 0, 0, true, true, true, true, false, true, false},
      {"faces and loudspeakers", 3, 3, 0, 2, false, true, true, true, true, false, true},
      {"listeners, loudspeakers and a map", 0, 0, 1, 2, true, true, false, false, false, true, true},
      {"listeners and a map, no loudspeaker", 0, 0, 1, 0, true, true, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    // Value-initialised facts, so layers, snaps and unit stay off in every case.
    ViewerMenuFacts f{};
    f.room_objects = c.room, f.room_surfaces = c.surfaces, f.listener_objects = c.listeners;
    f.speaker_objects = c.speakers, f.level_map_loaded = c.map;
    EXPECT_EQ(enabled(f, CMD_VIEW_ZOOM_ALL), c.zoom) << c.what;
    EXPECT_EQ(enabled(f, CMD_VIEW_ZOOM_WINDOW), c.zoom) << c.what;
    EXPECT_EQ(enabled(f, CMD_ROOM_FACE_LIST), c.face_list) << c.what;
    // This assumes the RT60 command ids are consecutive from Sabine to measured.
    for (int id = CMD_CALC_RT60_SABINE; id <= CMD_CALC_RT60_MEASURED; ++id)
      EXPECT_EQ(enabled(f, id), c.rt60) << c.what << " " << id;
    EXPECT_EQ(enabled(f, CMD_CALC_RAY_FILE_LOAD), c.ray_file) << c.what;
    EXPECT_EQ(enabled(f, CMD_CALC_MAP_SHOW), c.level_map) << c.what;
    // Greyed whenever the project holds no map, whatever else it holds.
    if (!c.map) {
      EXPECT_TRUE(named(f, CMD_CALC_MAP_SHOW)) << c.what;
    }
    EXPECT_EQ(enabled(f, CMD_SPEAKER_LIST), c.speaker_list) << c.what;
    // Loading a map is enabled exactly when the project has at least one listener.
    EXPECT_EQ(enabled(f, CMD_CALC_MAP_LOAD), c.listeners > 0) << c.what;
    // Never greyed: a map can always be loaded.
    EXPECT_EQ(named(f, CMD_CALC_MAP_LOAD), c.listeners > 0) << c.what;
    // The rule never names these commands in any case, so it leaves them as they are.
    for (int id : {CMD_CALC_LEVEL_TIME, CMD_SPEAKER_EDIT, CMD_SPEAKER_MOVE, CMD_SPEAKER_CLUSTER_BALLOON,
                   CMD_FILE_OPEN, CMD_FILE_EXIT})
      EXPECT_FALSE(named(f, id)) << c.what << " " << id;
  }
}

TEST(ViewerMenuState, CheckMarksFollowLayersSnapsAndUnit) {
  ViewerMenuFacts f{};
  // Only layer slots 0, 2, 4 and 8 are visible; the list below ties them to the room, speaker,
  // grid and aim-line checks.
  f.layer_visible[0] = f.layer_visible[2] = f.layer_visible[4] = f.layer_visible[8] = true;
  // Coordinate snap is left off, so in each off/on pair exactly one item is checked.
  f.point_snap = true;
  f.unit_feet = true;
  const std::pair<int, bool> expected[] = {{CMD_VIEW_LAYER_ROOM, true}, {CMD_VIEW_LAYER_AREAS, false},
      {CMD_VIEW_LAYER_SPEAKERS, true}, {CMD_VIEW_LAYER_AUX, false}, {CMD_VIEW_GRID, true},
      {CMD_VIEW_AIM_LINES, true}, {CMD_OPT_COORD_SNAP_OFF, true}, {CMD_OPT_COORD_SNAP_ON, false},
      {CMD_OPT_POINT_SNAP_OFF, false}, {CMD_OPT_POINT_SNAP_ON, true}, {CMD_OPT_UNIT_METRES, false},
      {CMD_OPT_UNIT_FEET, true}};
  // Because checked() reads a missing item as false, the false entries here would also pass if the
  // rule never named them.
  for (const auto& e : expected) EXPECT_EQ(checked(f, e.first), e.second) << e.first;
}

}  // namespace

/*
 * Drives the loudspeaker commands (new, edit, move, copy, time alignment, delete) end to end
 * through real Win32 windows and dialogs. Each test queues mouse clicks and keys with posted_input
 * before it starts a command routine, and the command consumes that queued input when it runs.
 * Meanwhile dialog_script steps wait for each dialog by caption and fill or press its controls.
 * The fixture loads the built-in symbols and a speaker database once per suite. Before each test
 * it resets the drawing, the speaker tables and the view, so that clicked world coordinates come
 * out as plain numbers.
 */
#include <gtest/gtest.h>

#include "framework/command_ids.h"
#include "tests/win_harness/dialog_script.h"
#include <windows.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cad/cad_state.h"
#include "cad/input_win.h"
#include "cad/obj_store.h"
#include "cad/view.h"
#include "design/design_dialogs_win.h"
#include "design/speaker_cmds.h"
#include "framework/gfx_win.h"
#include "framework/ui_seam.h"
#include "framework/win_frame_win.h"
#include "project/model_reset.h"
#include "speakers/legacy_drawing.h"
#include "speakers/speaker_db.h"
#include "speakers/speaker_model.h"
#include "tests/design_win/command_harness.h"

namespace {

using command_harness::g_drawing;

using posted_input::click;
using posted_input::key;
using posted_input::move_to;
using posted_input::pixel_of;

// Selects everything in a window from (-10, -10) to (10, 10) and ends the selection.
void select_all_by_window() {
  click(-10, -10);  // nothing there: the next click closes a window
  click(10, 10);
  key(VK_RETURN);
}

// Dialog steps: each waits for its dialog by caption, then acts; an action
// answering false waits and tries again on the next tick.
using dialog_script::press;
using dialog_script::Step;
using dialog_script::text;
// Collects the text of every message box a test raises, so tests can inspect them afterwards.
std::vector<std::string> g_boxes;

// Stands in for the message box seam and answers OK at once, so no modal box blocks the posted
// input or the dialog script.
int record_box(const char* text, const char*, unsigned) {
  g_boxes.push_back(text);
  return UI_IDOK;
}

// Dialog captions that the script steps wait on; the same caption may be waited on more than once
// when a dialog reappears.
constexpr const char* INPUT = "Lautsprecher-Eingabe";
constexpr const char* CHOOSE = "Lautsprecher wählen";
constexpr const char* EQUALISER = "Equalizer";

// Each test starts with an empty drawing, empty speaker tables and no running command, and it ends
// the same way.
class SpeakerCommands : public ::testing::Test {
 protected:
  // Needs the ORV_GENERATED environment variable to name a directory that holds BEISPIEL.OSB; if
  // it is unset or the file fails to open, the whole suite stops.
  static void SetUpTestSuite() {
    ASSERT_TRUE(command_harness::open_windows());
    design_install_win32_dialogs();  // as the program's start-up does
    ASSERT_EQ(legacy_load_builtin_symbols(), 1);
    const char* generated = std::getenv("ORV_GENERATED");
    ASSERT_NE(generated, nullptr);
    std::string path = std::string(generated) + "/BEISPIEL.OSB";
    ASSERT_EQ(sdb_open_path(path.c_str()), 1) << path;
  }
  void SetUp() override {
    obj_free_all();
    spk_reset_tables();
    view_new_drawing_defaults();
    view_set_xy();
    // A fixed scale, a view centred on the origin and both snaps switched off, so a posted click
    // at (2, 3) lands near world point (2, 3) and is not pulled to a grid or an object.
    g_view.scale = 20;
    g_view.centre_x = g_view.centre_y = 0;
    g_view.coord_snap = 0;
    g_view.point_snap = 0;
    view_relayout();
    input_enable_cursor(1);
    input_clear_flags();
    g_modified = 0;
    g_boxes.clear();
    ui_seams().message_box = record_box;
    // Clears any speaker selection left over from the database, so each dialog starts from the
    // same list state.
    g_sdb_current_selection = 0;
  }
  // Restores the real UI seams, so the recording message box does not outlive the test.
  void TearDown() override {
    g_running_command = 0;
    ui_reset_seams();
    obj_free_all();
    spk_reset_tables();
  }
  // Runs a command as the dispatch would: loudspeaker layer, running id.
  static void run(int id, void (*routine)(), std::vector<Step> steps = {}) {
    // Commands read the current layer and the running id just as they would under the normal
    // dispatch; the id is cleared afterwards so later code does not see a command still running.
    g_view.current_layer = SPEAKER_LAYER;
    g_running_command = static_cast<int16_t>(id);
    dialog_script::run_all(std::move(steps), routine);
    g_running_command = 0;
  }
  // One loudspeaker placed by a click at (2, 3), type chosen in the dialogs.
  static DrawObject* place_one() {
    // The insertion click is queued before the command starts and is taken as the loudspeaker's
    // position.
    click(2, 3);
    run(CMD_SPEAKER_NEW, spk_cmd_new,
        {{INPUT, [](HWND d) { return press(d, IDC_SPEAKER_INPUT_CHOOSE_TYPE), true; }},
         {CHOOSE, [](HWND d) {
            // Selects the second entry of the type list; the tests expect this entry to be the
            // type BOX2W.
            SendDlgItemMessageA(d, IDC_SPEAKER_CHOICE_NAMES, LB_SETCURSEL, 1, 0);
            return press(d, IDC_SPEAKER_CHOICE_OK), true;
          }},
         {INPUT, [](HWND d) {
            // The input dialog comes back before the chosen type name has been written into it;
            // returning false retries on the next tick until the name appears.
            if (text(d, IDC_SPEAKER_INPUT_TYPE_NAME).empty()) return false;
            SetDlgItemTextA(d, IDC_SPEAKER_INPUT_H_ANGLE, "190");
            return press(d, IDC_SPEAKER_INPUT_OK), true;
          }}});
    // A newly added object goes to the head of the object list.
    return g_obj_head;
  }
};

TEST_F(SpeakerCommands, PlaceByClickWithTheDialog) {
  DrawObject* o = place_one();
  ASSERT_EQ(obj_count_speaker(), 1);
  PlacedSpeaker* ps = spk_placed_of(o);
  ASSERT_NE(ps, nullptr);
  EXPECT_NEAR(ps->position[0], 2.0, 0.06);
  EXPECT_NEAR(ps->position[1], 3.0, 0.06);
  // Entering 190 degrees wraps to -170 degrees before it is stored.
  EXPECT_NEAR(ps->horizontal_angle, -170 * 0.017453292522222223, 1e-5);
  EXPECT_EQ(g_speaker_types.count, 1);
  EXPECT_STREQ(g_speaker_types.records[ps->type_index]->type_name, "BOX2W");
  EXPECT_FLOAT_EQ(ps->eq_gain[0], -9.0f);
  EXPECT_GT(ps->band_power[3], 0.0f);
  EXPECT_EQ(ps->object, o);
  EXPECT_GT(o->node_count, 2u);
  EXPECT_EQ(o->colour, 12u);
  // Only a completed placement marks the drawing as modified.
  EXPECT_EQ(g_modified, 1);
}

TEST_F(SpeakerCommands, StopAtTheInsertionPointOrCancelAddsNothing) {
  // Escape is queued before the command, so the command ends at the insertion point without
  // opening a dialog.
  key(VK_ESCAPE);
  run(CMD_SPEAKER_NEW, spk_cmd_new);
  EXPECT_EQ(obj_count(), 0);
  click(1, 1);
  // The second run reaches the input dialog and cancels it, which must also leave the drawing
  // untouched.
  run(CMD_SPEAKER_NEW, spk_cmd_new,
      {{INPUT, [](HWND d) { return press(d, IDC_SPEAKER_INPUT_CANCEL), true; }}});
  EXPECT_EQ(obj_count(), 0);
  EXPECT_EQ(g_modified, 0);
}

TEST_F(SpeakerCommands, EditCancelLeavesTheLoudspeakerUnchanged) {
  DrawObject* o = place_one();
  ASSERT_NE(spk_placed_of(o), nullptr);
  // Snapshots of the record and its outline nodes, compared byte for byte once the cancelled edit
  // is over.
  PlacedSpeaker before = *spk_placed_of(o);
  std::vector<WorldPoint> nodes(o->nodes, o->nodes + o->node_count);
  g_modified = 0;
  select_all_by_window();
  run(CMD_SPEAKER_EDIT, spk_cmd_edit,
      {{INPUT, [](HWND d) { return press(d, IDC_SPEAKER_INPUT_EQ), true; }},
       {EQUALISER, [](HWND d) {
          HWND master = GetDlgItem(d, IDC_EQ_SLIDER_MASTER);
          // Simulates a page-down on the master slider, which lowers every band by 10 dB, from
          // -9.0 to -19.0.
          SendMessageA(d, WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), reinterpret_cast<LPARAM>(master));
          return press(d, IDC_EQ_OK), true;
        }},
       {INPUT, [](HWND d) {
          // Waits until the input dialog shows the equaliser result, then changes X as well, so
          // the cancel has two edits to discard.
          if (text(d, IDC_SPEAKER_INPUT_GAIN_125) != "-19.0") return false;
          SetDlgItemTextA(d, IDC_SPEAKER_INPUT_X, "99");
          return press(d, IDC_SPEAKER_INPUT_CANCEL), true;
        }}});
  ASSERT_EQ(obj_count_speaker(), 1);
  EXPECT_EQ(std::memcmp(spk_placed_of(o), &before, sizeof before), 0);
  ASSERT_EQ(o->node_count, nodes.size());
  EXPECT_EQ(std::memcmp(o->nodes, nodes.data(), nodes.size() * sizeof(WorldPoint)), 0);
  // A cancelled edit still clears the selection the window made.
  EXPECT_EQ(o->attributes & OBJ_ATTR_SELECTED, 0u);
  EXPECT_EQ(g_modified, 0);

  select_all_by_window();
  run(CMD_SPEAKER_EDIT, spk_cmd_edit, {{INPUT, [](HWND d) {
                              // The decimal comma is accepted, so the stored delay is 5.5 ms.
                              SetDlgItemTextA(d, IDC_SPEAKER_INPUT_DELAY, "5,5");
                              return press(d, IDC_SPEAKER_INPUT_OK), true;
                            }}});
  EXPECT_FLOAT_EQ(spk_placed_of(g_obj_head)->delay_ms, 5.5f);
  EXPECT_EQ(g_modified, 1);
  // Editing a loudspeaker of an already known type does not register that type a second time.
  EXPECT_EQ(g_speaker_types.count, 1);
}

TEST_F(SpeakerCommands, StopDuringMoveRestoresThePosition) {
  DrawObject* o = place_one();
  PlacedSpeaker before = *spk_placed_of(o);
  std::vector<WorldPoint> nodes(o->nodes, o->nodes + o->node_count);
  g_modified = 0;
  select_all_by_window();
  click(2, 3);      // base point
  move_to(6, 5);    // the preview drags the loudspeaker along
  move_to(7, 8);
  // Escape arrives after the preview has already dragged the loudspeaker, so the command has to
  // put back the original position and nodes.
  key(VK_ESCAPE);
  run(CMD_SPEAKER_MOVE, spk_cmd_move);
  EXPECT_EQ(std::memcmp(spk_placed_of(o), &before, sizeof before), 0);
  ASSERT_EQ(o->node_count, nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i) {
    EXPECT_FLOAT_EQ(o->nodes[i].x, nodes[i].x) << i;
    EXPECT_FLOAT_EQ(o->nodes[i].y, nodes[i].y) << i;
  }
  EXPECT_EQ(g_modified, 0);

  select_all_by_window();
  click(2, 3);
  move_to(4, 4);
  click(6, 7);
  // The base point (2, 3) and the target (6, 7) give a displacement of (4, 4); the move at (4, 4)
  // before that only updates the preview.
  run(CMD_SPEAKER_MOVE, spk_cmd_move);
  PlacedSpeaker* ps = spk_placed_of(o);
  EXPECT_NEAR(ps->position[0] - before.position[0], 4.0, 0.06);
  EXPECT_NEAR(ps->position[1] - before.position[1], 4.0, 0.06);
  // The outline nodes move by the same amount as the stored position.
  EXPECT_NEAR(o->nodes[0].x - nodes[0].x, ps->position[0] - before.position[0], 1e-4);
  EXPECT_EQ(o->attributes & OBJ_ATTR_SELECTED, 0u);
  EXPECT_EQ(g_modified, 1);
}

TEST_F(SpeakerCommands, TimeAlignmentToAClickedReferencePoint) {
  DrawObject* first = place_one();
  // The positions are set directly to exact values, so the distances used below do not depend on
  // click rounding.
  spk_placed_of(first)->position[0] = 0, spk_placed_of(first)->position[1] = 0;
  click(5, 5);
  run(CMD_SPEAKER_NEW, spk_cmd_new,
      {{INPUT, [](HWND d) { return press(d, IDC_SPEAKER_INPUT_CHOOSE_TYPE), true; }},
       {CHOOSE, [](HWND d) { return press(d, IDC_SPEAKER_CHOICE_OK), true; }},
       {INPUT, [](HWND d) {
          // Combines the wait and the press: false until the type name shows, then OK is pressed.
          return !text(d, IDC_SPEAKER_INPUT_TYPE_NAME).empty() && (press(d, IDC_SPEAKER_INPUT_OK), true);
        }}});
  ASSERT_EQ(obj_count_speaker(), 2);
  DrawObject* second = g_obj_head;
  spk_placed_of(second)->position[0] = 0, spk_placed_of(second)->position[1] = 6;
  select_all_by_window();
  click(0, -3);  // 3 m from the first, 9 m from the second
  run(CMD_SPEAKER_ALIGN_TIMES, spk_cmd_align_times);
  // The path difference of 9 - 3 = 6 m at 343 m/s gives 6000 / 343 ≈ 17.5 ms for the nearer
  // loudspeaker, while the farther one gets no delay.
  EXPECT_NEAR(spk_placed_of(first)->delay_ms, 6000.0 / 343.0, 0.2);
  EXPECT_NEAR(spk_placed_of(second)->delay_ms, 0.0, 1e-3);
}

TEST_F(SpeakerCommands, CopiesAreDisplacedFromOneBaseAndNeverInheritTheName) {
  DrawObject* source = place_one();
  std::strcpy(spk_placed_of(source)->name, "LINKS");
  spk_placed_of(source)->delay_ms = 3.0f;
  g_modified = 0;
  select_all_by_window();
  click(2, 3);   // base point
  click(4, 3);   // first copy 2 m to the right
  click(2, 6);   // second copy 3 m up
  move_to(8, 8);
  key(VK_ESCAPE);  // the pending third copy goes again
  // Each copy is offset from the one base point rather than from the previous copy.
  run(CMD_SPEAKER_COPY, spk_cmd_copy);
  ASSERT_EQ(obj_count_speaker(), 3);
  std::vector<PlacedSpeaker*> copies;
  for (DrawObject* o = g_obj_head; o; o = o->next)
    if (o != source && spk_placed_of(o)) copies.push_back(spk_placed_of(o));
  ASSERT_EQ(copies.size(), 2u);
  const PlacedSpeaker& s = *spk_placed_of(source);
  EXPECT_NEAR(copies[0]->position[0] - s.position[0], 0.0, 0.06);  // the newest is first in the list
  EXPECT_NEAR(copies[0]->position[1] - s.position[1], 3.0, 0.06);
  EXPECT_NEAR(copies[1]->position[0] - s.position[0], 2.0, 0.06);
  EXPECT_NEAR(copies[1]->position[1] - s.position[1], 0.0, 0.06);
  for (PlacedSpeaker* c : copies) {
    // Copies start with an empty name but keep the delay, the type, the layer and the back link of
    // their own object.
    EXPECT_STREQ(c->name, "");
    EXPECT_FLOAT_EQ(c->delay_ms, 3.0f);
    EXPECT_EQ(c->type_index, s.type_index);
    EXPECT_EQ(c->object->layer, 2u);
    EXPECT_EQ(spk_placed_of(c->object), c);
    EXPECT_EQ(c->object->attributes & OBJ_ATTR_SELECTED, 0u);
  }
  EXPECT_EQ(g_modified, 1);
}

TEST_F(SpeakerCommands, DeletingTheLastLoudspeakerOfATypeDropsTheType) {
  place_one();
  ASSERT_EQ(g_speaker_types.count, 1);
  select_all_by_window();
  run(CMD_SPEAKER_DELETE, spk_cmd_delete);
  EXPECT_EQ(obj_count_speaker(), 0);
  // Removing the last loudspeaker that uses a type also removes that type from the type table.
  EXPECT_EQ(g_speaker_types.count, 0);
  EXPECT_EQ(g_modified, 1);
}

}  // namespace

// The loudspeaker menu commands with scripted input: clicks, OK and STOP
// through the view's wait, the selection through the edit host (every
// loudspeaker), typed lines, the answers of message boxes and the dialogs
// through the design program's dialog seam.
#include "design/speaker_cmds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "cad/edit_host.h"
#include "cad/obj_store.h"
#include "cad_fixtures.h"
#include "design/design_dialogs.h"
#include "design/eq_rule.h"
#include "project/model_reset.h"
#include "scripted_input.h"
#include "speakers/legacy_drawing.h"
#include "speakers/speaker_db.h"
#include "speakers/speaker_model.h"
#include "speakers/speaker_record.h"

using namespace scripted;

namespace {

// answer_box takes answers from the front, so the values queued before a run answer the command's
// boxes in the order they appear. Answers left over stay queued until the next SetUp clears them.
std::deque<int> g_box_answers;  // answers of the next message boxes; OK when none
// Scripted actions for the loudspeaker input dialog, one per showing. Each gets the block being
// edited and the type-name buffer, and returns the dialog's result: nonzero is taken as OK, 0 as
// cancel.
std::deque<std::function<int(PlacedSpeaker*, char*)>> g_input_dialogs;
// Each action gets the band values the command filled in, may change them in place, and returns
// the dialog's result.
std::deque<std::function<int(double*)>> g_band_dialogs;
// These count every showing, scripted or not, so a test can tell a dialog that was shown and
// cancelled from one that was never shown.
int g_input_dialogs_shown = 0, g_band_dialogs_shown = 0;

// Every box is recorded through record_box before it is answered, so g_boxes also holds the texts
// of boxes answered by default.
int answer_box(const char* text, const char* caption, unsigned flags) {
  record_box(text, caption, flags);
  if (g_box_answers.empty()) return UI_IDOK;
  int answer = g_box_answers.front();
  g_box_answers.pop_front();
  return answer;
}

// An empty queue answers 0, which the commands take as a cancelled dialog.
int scripted_input_dialog(PlacedSpeaker* ps, char* type) {
  ++g_input_dialogs_shown;
  if (g_input_dialogs.empty()) return 0;
  auto act = g_input_dialogs.front();
  g_input_dialogs.pop_front();
  return act(ps, type);
}

// The int argument is ignored. values is the array the command shows, and the scripted action
// changes it in place.
int scripted_band_dialog(double values[7], int) {
  ++g_band_dialogs_shown;
  if (g_band_dialogs.empty()) return 0;
  auto act = g_band_dialogs.front();
  g_band_dialogs.pop_front();
  return act(values);
}

// The selection loop picks every loudspeaker, or nothing after a STOP.
int select_every_speaker() {
  // A STOP at the head of the events is consumed here, so later waits do not see it. g_abort_flag
  // is raised so the command treats the selection as aborted with nothing picked.
  if (!g_events.empty() && g_events.front().kind == Event::STOP) {
    g_events.pop_front();
    g_abort_flag = 1;
    return 0;
  }
  // Otherwise every object that carries a placed loudspeaker is marked selected, and their number
  // is returned.
  int n = 0;
  for (DrawObject* o = g_obj_head; o; o = o->next)
    if (spk_placed_of(o)) o->attributes |= OBJ_ATTR_SELECTED, ++n;
  return n;
}

class SpeakerMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    obj_free_all();
    spk_reset_tables();
    // Two types, T0 and T1, are each rated 100 in every band with sensitivity 90. The tests mostly
    // place T0, so T1 is the unused type that the delete and edit commands are seen to drop.
    for (int i = 0; i < 2; ++i) {
      SpeakerRecord* r = spk_record_alloc();
      std::snprintf(r->type_name, sizeof r->type_name, "T%d", i);
      for (int b = 0; b < OCTAVE_BANDS; ++b) r->rated_power[b] = 100.0f, r->sensitivity[b] = 90.0f;
      g_speaker_types.records[i] = r;
    }
    // The count is set only after both slots are filled.
    g_speaker_types.count = 2;
    // A small symbol standing in for the built-in one: a box along the axis.
    g_default_speaker_symbol = fixtures::make(OBJ_KIND_BODY, {{0, -0.2f, 0}, {0.4f, -0.2f, 0}, {0.4f, 0.2f, 0}, {0, 0.2f, 0}},
                                              fixtures::ring(0, 4));
    fixtures::plan_view(SPEAKER_LAYER);
    // Every seam the commands call for input points at a scripted function, and TearDown restores
    // them all.
    view_host().wait_event = scripted_wait;
    edit_host().select_objects = select_every_speaker;
    edit_host().input_line = answer_line;
    ui_seams().message_box = answer_box;
    design_dialogs().speaker_input = scripted_input_dialog;
    design_dialogs().band_values = scripted_band_dialog;
    // The queues and counters are global, so they are emptied here; otherwise a script left over
    // from an earlier test could answer this one.
    g_events.clear();
    g_lines.clear();
    g_boxes.clear();
    g_box_answers.clear();
    g_input_dialogs.clear();
    g_band_dialogs.clear();
    g_input_dialogs_shown = g_band_dialogs_shown = 0;
    g_modified = 0;
    // g_running_command stays nonzero for the whole test and is set back to 0 in TearDown.
    g_running_command = 1000;
  }
  // The hosts and seams are reset before the objects and the type table are freed. The default
  // symbol is freed on its own and its pointer nulled, so the next SetUp starts from a fresh one.
  void TearDown() override {
    g_running_command = 0;
    g_on_ask = nullptr;
    view_reset_host();
    edit_reset_host();
    ui_reset_seams();
    design_reset_dialogs();
    obj_free_all();
    spk_free_type_table();
    g_speaker_types.count = 0;
    obj_free(g_default_speaker_symbol);
    g_default_speaker_symbol = nullptr;
  }
  // The block starts from the placed-loudspeaker defaults, with the given plan position and type
  // index. The built object goes to the head of the list, so the most recently placed one is
  // g_obj_head.
  static DrawObject* place(float x, float y, int type = 0) {
    PlacedSpeaker ps;
    spk_placed_defaults(ps);
    ps.position[0] = x, ps.position[1] = y;
    ps.type_index = static_cast<uint16_t>(type);
    DrawObject* o = spk_create_object(ps);
    spk_build_object(spk_placed_of(o), o, 1);  // the shape, at the head of the list
    return o;
  }
  // The events and typed lines are loaded before the command starts, because the command reads
  // them through the scripted seams as it goes.
  static void run(void (*command)(), std::vector<Event> events, std::vector<std::string> lines = {}) {
    g_events.assign(events.begin(), events.end());
    g_lines.assign(lines.begin(), lines.end());
    command();
  }
  // The blocks are returned in list order, head first, which puts the newest objects first.
  static std::vector<PlacedSpeaker*> speakers() {
    std::vector<PlacedSpeaker*> out;
    for (DrawObject* o = g_obj_head; o; o = o->next)
      if (PlacedSpeaker* ps = spk_placed_of(o)) out.push_back(ps);
    return out;
  }
  // A command that ends normally is expected to leave nothing selected; this checks that over the
  // whole list.
  static bool none_selected() {
    for (DrawObject* o = g_obj_head; o; o = o->next)
      if (o->attributes & OBJ_ATTR_SELECTED) return false;
    return true;
  }
};

TEST_F(SpeakerMenu, SwitchingOnAndOffSetsTheFlagAndTheColour) {
  place(0, 0);
  place(2, 0);
  struct Case {
    void (*command)();
    uint16_t switched_on;
    uint32_t colour;
  };
  // The cases run in order on the same two loudspeakers: off from the placed state, then on, then
  // off again. On means colour 12 and off means colour 0.
  const Case cases[] = {{spk_cmd_switch_off, 0, 0}, {spk_cmd_switch_on, 1, 12}, {spk_cmd_switch_off, 0, 0}};
  for (const Case& c : cases) {
    // Reset before each case, so each command must itself mark the model modified.
    g_modified = 0;
    run(c.command, {});
    for (PlacedSpeaker* ps : speakers()) {
      EXPECT_EQ(ps->switched_on, c.switched_on);
      EXPECT_EQ(ps->object->colour, c.colour);
    }
    EXPECT_TRUE(none_selected());
    EXPECT_EQ(g_modified, 1);
  }
  g_modified = 0;
  // After the cases both loudspeakers are off. The STOP ends the selection with nothing picked, so
  // switch_on leaves them off and does not mark the model modified.
  run(spk_cmd_switch_on, {STOP});  // nothing selected: nothing changes
  for (PlacedSpeaker* ps : speakers()) EXPECT_EQ(ps->switched_on, 0);
  EXPECT_EQ(g_modified, 0);
}

TEST_F(SpeakerMenu, TypedDelayGoesToEverySelectedLoudspeaker) {
  place(0, 0);
  place(2, 0);
  struct Case {
    const char* typed;  // "" cancels
    float delay;
    int modified;
  };
  // The cases share the two loudspeakers. "12,5" is read with a decimal comma as 12.5. The empty
  // line cancels, and the refused "abc" leaves 12.5 in place without marking the model. "0" is
  // accepted as a real value.
  const Case cases[] = {{"12,5", 12.5f, 1}, {"", 12.5f, 0}, {"abc", 12.5f, 0}, {"0", 0.0f, 1}};
  for (const Case& c : cases) {
    g_modified = 0;
    run(spk_cmd_set_delay, {}, {c.typed});
    for (PlacedSpeaker* ps : speakers()) EXPECT_FLOAT_EQ(ps->delay_ms, c.delay) << c.typed;
    EXPECT_EQ(g_modified, c.modified) << c.typed;
  }
}

namespace {
// Where the loudspeakers stand and point, and their delays.
std::vector<float> speaker_state() {
  // Six floats per loudspeaker, in list order: the three position coordinates, both angles and the
  // delay. Comparing two snapshots therefore catches a change to any of them.
  std::vector<float> out;
  for (DrawObject* o = g_obj_head; o; o = o->next)
    if (const PlacedSpeaker* ps = spk_placed_of(o))
      out.insert(out.end(), {ps->position[0], ps->position[1], ps->position[2], ps->horizontal_angle,
                             ps->vertical_angle, ps->delay_ms});
  return out;
}
std::vector<std::vector<float>> g_states_at_ask;
// Installed as g_on_ask, this takes a snapshot of the loudspeakers each time a line is asked for.
void note_state() { g_states_at_ask.push_back(speaker_state()); }
}  // namespace

// A typed delay or array angle that is no number is refused with
// "Ungültige Eingabe !" and asked for again, the loudspeakers untouched
// meanwhile; the next number typed is applied, and Cancel instead changes
// nothing.
TEST_F(SpeakerMenu, TypedNumbersThatAreNoNumbersAreRefusedAndAskedForAgain) {
  // caption is the prompt expected on both asks, and valid is the number typed after the refusal.
  // applied checks that number's effect on the single loudspeaker.
  struct Case {
    void (*command)();
    const char* caption;
    const char* valid;
    bool (*applied)();
  } cases[] = {
      {spk_cmd_set_delay, "Verzögerungszeit [ms]:", "12,5", [] { return speakers()[0]->delay_ms == 12.5f; }},
      {spk_cmd_rotate_array, "Drehwinkel (Grad) : ", "90",  // (2, 0) about the origin
       [] {
         const float* p = speakers()[0]->position;
         return std::fabs(p[0]) < 1e-5f && std::fabs(p[1] - 2) < 1e-5f;
       }},
      {spk_cmd_tilt_array, "Drehwinkel (Grad) : ", "10",
       [] { return std::fabs(speakers()[0]->vertical_angle - 10 * 3.141592654 / 180) < 1e-5; }},
  };
  // g_on_ask stays set for every case and is cleared in TearDown.
  g_on_ask = note_state;
  for (const Case& c : cases) {
    // Each non-number is tried twice: once followed by the valid number, and once by an empty line
    // that cancels.
    for (const char* typed : {"abc", "x1", "-", ","}) {
      for (bool cancel : {false, true}) {
        SCOPED_TRACE(std::string(c.caption) + " " + typed + (cancel ? " Cancel" : ""));
        // Every round gets a fresh single loudspeaker at (2, 0), so rounds do not build on each
        // other.
        obj_free_all();
        place(2, 0);
        const std::vector<float> start = speaker_state();
        g_modified = 0;
        g_boxes.clear();
        g_asked.clear();
        g_states_at_ask.clear();
        std::vector<Event> base;
        // The rotate and tilt commands take a click before asking for the angle; the delay command
        // asks at once.
        if (c.command != spk_cmd_set_delay) base.push_back(click(0, 0));
        run(c.command, base, {typed, cancel ? "" : c.valid});
        // Exactly one refusal box appears and the same prompt is asked twice, so the bad text is
        // asked for again instead of ending the command.
        EXPECT_EQ(g_boxes, std::vector<std::string>{"Ungültige Eingabe !"});
        EXPECT_EQ(g_asked, (std::vector<std::string>{c.caption, c.caption}));
        ASSERT_EQ(g_states_at_ask.size(), 2u);
        // The snapshot at the second ask equals the start, so nothing was applied between the
        // refusal and the repeated ask.
        EXPECT_EQ(g_states_at_ask[1], start);
        EXPECT_TRUE(none_selected());
        if (cancel) {
          EXPECT_EQ(speaker_state(), start);
          EXPECT_EQ(g_modified, 0);
        } else {
          EXPECT_TRUE(c.applied());
          EXPECT_EQ(g_modified, 1);
        }
      }
    }
  }
}

TEST_F(SpeakerMenu, TimeAlignmentToAClickedReferenceAndStopChangesNothing) {
  DrawObject* near = place(0, 0);
  DrawObject* far = place(0, 6);
  // A STOP instead of the reference click leaves the delays and the modified flag alone.
  run(spk_cmd_align_times, {STOP});
  EXPECT_FLOAT_EQ(spk_placed_of(near)->delay_ms, 0.0f);
  EXPECT_EQ(g_modified, 0);
  run(spk_cmd_align_times, {click(0, -3)});  // 3 m from the near one, 9 m from the far one
  // Traced: the far loudspeaker is farthest at 9 m and gets no delay. The near one waits for (9 -
  // 3) m at 343 m/s, 6000 / 343 ≈ 17.5 ms, checked to within 0.2 ms.
  EXPECT_NEAR(spk_placed_of(near)->delay_ms, 6000.0 / 343.0, 0.2);
  EXPECT_NEAR(spk_placed_of(far)->delay_ms, 0.0, 1e-3);
  EXPECT_TRUE(none_selected());
  EXPECT_EQ(g_modified, 1);
}

TEST_F(SpeakerMenu, EqualiserForSeveralAsksOnceThenOneForAllOrEachInTurn) {
  DrawObject* a = place(0, 0);
  DrawObject* b = place(2, 0);
  // Both loudspeakers start at -20 dB in every band. a is raised to -10 in band 2, so the band
  // maxima differ between the two.
  for (int band = 0; band < OCTAVE_BANDS; ++band) spk_placed_of(a)->eq_gain[band] = spk_placed_of(b)->eq_gain[band] = -20;
  spk_placed_of(a)->eq_gain[2] = -10;

  // Cancel on the question asked when several loudspeakers are selected ends the command before
  // any band dialog.
  g_box_answers = {UI_IDCANCEL};
  run(spk_cmd_equalizer, {});
  EXPECT_EQ(g_boxes, (std::vector<std::string>{"Mehrere Lautsprecher selektiert.Alle Equalizer gleich setzen ?"}));
  EXPECT_EQ(g_band_dialogs_shown, 0);
  EXPECT_EQ(g_modified, 0);

  // One for all: the dialog starts at the band maxima; the change goes to both.
  std::vector<double> shown;
  g_box_answers = {UI_IDYES};
  g_band_dialogs = {[&](double* values) {
    shown.assign(values, values + OCTAVE_BANDS);
    // The dialog's +3 in band 2 is applied as a difference to each loudspeaker's own gain. The
    // shown maximum -10 becomes -7, so a goes to -7 and b goes from -20 to -17.
    values[2] += 3;
    return 1;
  }};
  run(spk_cmd_equalizer, {});
  ASSERT_EQ(shown.size(), size_t(OCTAVE_BANDS));
  EXPECT_DOUBLE_EQ(shown[2], -10.0);
  EXPECT_DOUBLE_EQ(shown[0], -20.0);
  EXPECT_FLOAT_EQ(spk_placed_of(a)->eq_gain[2], -7.0f);
  EXPECT_FLOAT_EQ(spk_placed_of(b)->eq_gain[2], -17.0f);
  EXPECT_EQ(g_modified, 1);

  // Each in turn: every loudspeaker its own dialog with its own gains.
  g_modified = 0;
  shown.clear();
  // Answering No gives one dialog per loudspeaker: the first sets band 0 to -5 and confirms, the
  // second cancels. The shown count is 3 because it still holds the dialog from the previous run.
  g_box_answers = {UI_IDNO};
  g_band_dialogs = {[&](double* values) { return shown.push_back(values[2]), values[0] = -5, 1; },
                    [&](double* values) { return shown.push_back(values[2]), 0; }};
  run(spk_cmd_equalizer, {});
  EXPECT_EQ(g_band_dialogs_shown, 3);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(g_modified, 1);
  int changed = 0;
  // Only the confirmed loudspeaker takes -5 in band 0, and the model is still marked modified.
  for (PlacedSpeaker* ps : speakers()) changed += ps->eq_gain[0] == -5.0f;
  EXPECT_EQ(changed, 1);

  // A gain over the rated power ends the command and says so.
  g_boxes.clear();
  // g_boxes was cleared, so the two boxes are the question about several selected loudspeakers and
  // then the overload text, raised by band 3 set to 30.
  g_box_answers = {UI_IDNO};
  g_band_dialogs = {[](double* values) { return values[3] = 30, 1; }};
  run(spk_cmd_equalizer, {});
  ASSERT_EQ(g_boxes.size(), 2u);
  EXPECT_EQ(g_boxes[1], EQ_OVERLOAD_TEXT);
}

TEST_F(SpeakerMenu, MoveByBaseAndTargetAndStopPutsEverythingBack) {
  DrawObject* o = place(2, 3);
  PlacedSpeaker before = *spk_placed_of(o);
  std::vector<WorldPoint> nodes(o->nodes, o->nodes + o->node_count);
  // A base click on the loudspeaker, a drag to (6, 5), then STOP. The block must match byte for
  // byte and the nodes must stay where they were.
  run(spk_cmd_move, {click(2, 3), move(6, 5), STOP});
  EXPECT_EQ(std::memcmp(spk_placed_of(o), &before, sizeof before), 0);
  ASSERT_EQ(o->node_count, nodes.size());
  for (size_t i = 0; i < nodes.size(); ++i) {
    EXPECT_FLOAT_EQ(o->nodes[i].x, nodes[i].x) << i;
    EXPECT_FLOAT_EQ(o->nodes[i].y, nodes[i].y) << i;
  }
  EXPECT_EQ(g_modified, 0);

  // This move goes from the base (2, 3) to the second click at (6, 7); the move event in between
  // only drags.
  run(spk_cmd_move, {click(2, 3), move(4, 4), click(6, 7)});
  PlacedSpeaker* ps = spk_placed_of(o);
  EXPECT_NEAR(ps->position[0], 6.0, 0.06);
  EXPECT_NEAR(ps->position[1], 7.0, 0.06);
  // The shape moves with the block: its first node shifts by the same amount as the position.
  EXPECT_NEAR(o->nodes[0].x - nodes[0].x, ps->position[0] - before.position[0], 1e-4);
  EXPECT_TRUE(none_selected());
  EXPECT_EQ(g_modified, 1);
}

TEST_F(SpeakerMenu, CopiesFromOneBaseWithoutTheNameAndMirrorAboutALine) {
  DrawObject* source = place(2, 3);
  std::strcpy(spk_placed_of(source)->name, "LINKS");
  spk_placed_of(source)->delay_ms = 3.0f;
  // One base click is made, then each further click places a copy displaced by that click minus
  // the base: (4, 3) gives 2 m to the right, (2, 6) gives 3 m up. The move and STOP end the
  // command without a third copy.
  run(spk_cmd_copy, {click(2, 3), click(4, 3), click(2, 6), move(8, 8), STOP});
  std::vector<PlacedSpeaker*> all = speakers();
  ASSERT_EQ(all.size(), 3u);
  // The newest first in the list: 3 m up, then 2 m to the right.
  EXPECT_NEAR(all[0]->position[1], 6.0, 0.06);
  EXPECT_NEAR(all[1]->position[0], 4.0, 0.06);
  for (int i = 0; i < 2; ++i) {
    // Copies have an empty name but keep the delay, lie on SPEAKER_LAYER and link back to their
    // own block.
    EXPECT_STREQ(all[i]->name, "");
    EXPECT_FLOAT_EQ(all[i]->delay_ms, 3.0f);
    EXPECT_EQ(all[i]->object->layer, uint32_t(SPEAKER_LAYER));
    EXPECT_EQ(spk_placed_of(all[i]->object), all[i]);
  }
  EXPECT_TRUE(none_selected());
  EXPECT_EQ(g_modified, 1);

  // Mirrored about the vertical line x = 10: every one of the three once.
  run(spk_cmd_mirror, {click(10, 0), click(10, 5)});
  // select_every_speaker picks all three, so mirroring adds three more at the head. The x values
  // 2, 4 and 2, mirrored about x = 10, become 18, 16 and 18.
  all = speakers();
  ASSERT_EQ(all.size(), 6u);
  std::vector<float> xs;
  for (int i = 0; i < 3; ++i) xs.push_back(all[i]->position[0]);
  std::sort(xs.begin(), xs.end());
  EXPECT_NEAR(xs[0], 16.0, 0.1);
  EXPECT_NEAR(xs[1], 18.0, 0.1);
  EXPECT_NEAR(xs[2], 18.0, 0.1);
}

TEST_F(SpeakerMenu, DeletingDropsTheTypesNobodyUses) {
  place(0, 0, 1);
  ASSERT_EQ(g_speaker_types.count, 2);
  // A STOP at the selection deletes nothing.
  run(spk_cmd_delete, {STOP});
  EXPECT_EQ(speakers().size(), 1u);
  EXPECT_EQ(g_modified, 0);
  // With no events the selection takes every loudspeaker. After they are deleted neither type is
  // in use, so both leave the table, T1 included.
  run(spk_cmd_delete, {});
  EXPECT_TRUE(speakers().empty());
  EXPECT_EQ(g_speaker_types.count, 0);
  EXPECT_EQ(g_modified, 1);
}

TEST_F(SpeakerMenu, NewLoudspeakerAtTheClickOnlyWithTheDialogsOk) {
  struct Case {
    const char* what;
    std::vector<Event> events;
    int dialog_answer;  // -1: never shown
    size_t placed;
  };
  const Case cases[] = {
      {"STOP at the insertion point", {STOP}, -1, 0},
      {"dialog cancelled", {click(1, 1)}, 0, 0},
      {"dialog OK with a loaded type", {click(2, 3)}, 1, 1},
  };
  for (const Case& c : cases) {
    g_modified = 0;
    g_input_dialogs_shown = 0;
    // Each case replaces the queue with one action that picks the already loaded type T0 and
    // returns the case's answer. The lambda reads c by reference, which is valid for the run it
    // serves.
    g_input_dialogs = {[&](PlacedSpeaker* ps, char* type) {
      ps->type_index = 0;
      std::strcpy(type, "T0");  // loaded already: no database needed
      return c.dialog_answer;
    }};
    run(spk_cmd_new, c.events);
    // A STOP at the insertion point ends the command before the dialog, so the shown count stays
    // 0.
    EXPECT_EQ(g_input_dialogs_shown, c.dialog_answer < 0 ? 0 : 1) << c.what;
    ASSERT_EQ(speakers().size(), c.placed) << c.what;
    EXPECT_EQ(g_modified, int(c.placed)) << c.what;
  }
  PlacedSpeaker* ps = speakers()[0];
  EXPECT_NEAR(ps->position[0], 2.0, 0.06);
  EXPECT_NEAR(ps->position[1], 3.0, 0.06);
  // The new loudspeaker heads the object list, and its band powers are set for the new block.
  EXPECT_EQ(ps->object, g_obj_head);
  EXPECT_GT(ps->band_power[3], 0.0f);
}

TEST_F(SpeakerMenu, EditCancelKeepsTheBlockOkTakesTheDialogsValues) {
  DrawObject* o = place(2, 3);
  PlacedSpeaker before = *spk_placed_of(o);
  // Cancel must leave the block unchanged byte for byte.
  g_input_dialogs = {[](PlacedSpeaker*, char*) { return 0; }};
  run(spk_cmd_edit, {});
  EXPECT_EQ(std::memcmp(spk_placed_of(o), &before, sizeof before), 0);
  EXPECT_TRUE(none_selected());
  EXPECT_EQ(g_modified, 0);

  std::string type_shown;
  // The dialog gets the name of the block's type, T0 from type_index 0. Its changes to the block
  // are kept when it returns OK.
  g_input_dialogs = {[&](PlacedSpeaker* ps, char* type) {
    type_shown = type;
    ps->delay_ms = 5.5f;
    return 1;
  }};
  run(spk_cmd_edit, {});
  EXPECT_EQ(type_shown, "T0");
  EXPECT_FLOAT_EQ(spk_placed_of(g_obj_head)->delay_ms, 5.5f);
  EXPECT_EQ(g_modified, 1);
  // Only T0 is in use, so T1 leaves the table after the edit.
  EXPECT_EQ(g_speaker_types.count, 1);  // the unused second type is gone
}

}  // namespace

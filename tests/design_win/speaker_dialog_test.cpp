/*
 * Exercises the loudspeaker input dialog on its own, without the drawing, by calling
 * spk_run_input_dialog on a fixture-owned record and type name. A dialog_script run drives the
 * dialog, the equaliser dialog and their reappearance through caption-matched steps, and it checks
 * that every step ran. Message boxes go to a recording seam and return OK at once, so refusals can
 * be checked afterwards while the dialog stays open. The tests cover what the fields show, what OK
 * stores, what Cancel discards, the equaliser power limit, bad numbers, a missing type and display
 * in feet.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "tests/win_harness/dialog_script.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "design/speaker_dialog.h"
#include "framework/command_ids.h"
#include "framework/ui_seam.h"
#include "framework/units.h"
#include "speakers/speaker_db.h"
#include "speakers/speaker_model.h"

namespace {

using dialog_script::press;
using dialog_script::Step;
using dialog_script::text;

// Collects the message box texts raised during a test.
std::vector<std::string> g_boxes;

// Replaces the real message box, records its text and answers OK, so refusals do not block the
// script.
int record_box(const char* text, const char* caption, unsigned) {
  g_boxes.push_back(text);
  return UI_IDOK;
}

constexpr const char* INPUT = "Lautsprecher-Eingabe";
constexpr const char* EQUALISER = "Equalizer";

// Types the value into the control through the harness and overwrites the field's previous
// contents.
void set(HWND dialog, int id, const char* value) { dialog_script::type_text(dialog, id, value); }
// Sends the dialog the WM_VSCROLL notification a slider would send, with the slider's handle as
// lParam, so the handler sees a move of that control.
void scroll(HWND dialog, int slider, int action) {
  SendMessageA(dialog, WM_VSCROLL, MAKEWPARAM(action, 0), reinterpret_cast<LPARAM>(GetDlgItem(dialog, slider)));
}

class SpeakerDialog : public testing::Test {
 protected:
  void SetUp() override {
    g_boxes.clear();
    ui_seams().message_box = record_box;
    g_type_head = SpeakerHead{};
    // A type head with a rated power of 100 and a sensitivity of 90 in every band; the power limit
    // and the total shown in the dialog are computed from these.
    for (int b = 0; b < OCTAVE_BANDS; ++b) g_type_head.rated_power[b] = 100.0f, g_type_head.sensitivity[b] = 90.0f;
    spk_placed_defaults(ps);
    std::strcpy(ps.name, "LINKS");
    std::strcpy(ps.group, "FRONT");
    ps.position[0] = 1, ps.position[1] = 2, ps.position[2] = 3;
    ps.horizontal_angle = 0.5f;
    ps.delay_ms = 12.5f;
    // An equaliser gain of -9 dB in each band, together with a band power of 12.59, gives the
    // starting state that the totals below come from.
    for (int b = 0; b < OCTAVE_BANDS; ++b) ps.eq_gain[b] = -9.0f, ps.band_power[b] = 12.59f;
    std::strcpy(type, "BOX12");
  }
  void TearDown() override {
    ui_reset_seams();
    // PositionsInFeet switches on feet, so the flag is reset here to keep it from leaking into
    // later tests.
    g_unit_feet = 0;
  }
  int run(std::vector<Step> steps) {
    size_t count = steps.size();
    int result = 0;
    size_t ran = dialog_script::run(std::move(steps), [&] { result = spk_run_input_dialog(&ps, type); });
    // A step that never ran means the dialog did not appear or did not come back as expected.
    EXPECT_EQ(ran, count) << "not every step ran";
    return result;
  }
  PlacedSpeaker ps;
  char type[SPK_TYPE_NAME_CHARS + 1] = {};
};

TEST_F(SpeakerDialog, ShowsTheRecordAndStoresTheEditsOnOk) {
  std::string x, angle, delay, gain, power, total;
  bool on = false, plus = false;
  // Reads every shown value first, then edits several fields and presses OK, so both the display
  // and the stored result are checked in one run.
  int result = run({{INPUT, [&](HWND d) {
                       x = text(d, IDC_SPEAKER_INPUT_X);
                       angle = text(d, IDC_SPEAKER_INPUT_H_ANGLE);
                       delay = text(d, IDC_SPEAKER_INPUT_DELAY);
                       gain = text(d, IDC_SPEAKER_INPUT_GAIN_125);
                       power = text(d, IDC_SPEAKER_INPUT_POWER_125);
                       total = text(d, IDC_SPEAKER_INPUT_TOTAL_GAIN);
                       on = IsDlgButtonChecked(d, IDC_SPEAKER_INPUT_ON) == BST_CHECKED;
                       plus = IsDlgButtonChecked(d, IDC_SPEAKER_INPUT_PLUS) == BST_CHECKED;
                       set(d, IDC_SPEAKER_INPUT_X, "1,5");   // decimal comma
                       set(d, IDC_SPEAKER_INPUT_H_ANGLE, "190");   // wrapped once
                       set(d, IDC_SPEAKER_INPUT_V_ANGLE, "-45");
                       set(d, IDC_SPEAKER_INPUT_DELAY, "7,25");
                       set(d, IDC_SPEAKER_INPUT_NAME, "MITTE");
                       CheckRadioButton(d, IDC_SPEAKER_INPUT_ON, IDC_SPEAKER_INPUT_OFF,
                                        IDC_SPEAKER_INPUT_OFF);
                       CheckRadioButton(d, IDC_SPEAKER_INPUT_PLUS, IDC_SPEAKER_INPUT_MINUS,
                                        IDC_SPEAKER_INPUT_MINUS);
                       press(d, IDC_SPEAKER_INPUT_OK);
                     }}});
  EXPECT_EQ(result, 1);
  EXPECT_EQ(x, "1.000");
  EXPECT_EQ(angle, " 29");
  // The position and the delay are shown with three decimals and the gains with one; 0.5 rad
  // appears as a padded " 29" degrees.
  EXPECT_EQ(delay, "12.500");
  EXPECT_EQ(gain, "-9.0");
  EXPECT_EQ(power, "12.59");
  // The total is -0.55 dB, 9 dB below the 8.45 dB total that bands at 0 dB give.
  EXPECT_EQ(total, "-0.55");
  EXPECT_TRUE(on);
  EXPECT_TRUE(plus);
  EXPECT_FLOAT_EQ(ps.position[0], 1.5f);
  EXPECT_FLOAT_EQ(ps.position[1], 2.0f);
  // 190 degrees is stored wrapped as -170 degrees, and the fields left alone keep their values.
  EXPECT_NEAR(ps.horizontal_angle, -170 * 0.017453292522222223, 1e-6);
  EXPECT_NEAR(ps.vertical_angle, -45 * 0.017453292522222223, 1e-6);
  EXPECT_FLOAT_EQ(ps.delay_ms, 7.25f);
  EXPECT_STREQ(ps.name, "MITTE");
  EXPECT_STREQ(ps.group, "FRONT");
  // The Off radio clears bit 0 of switched_on and the minus radio sets the polarity to -1.
  EXPECT_EQ(ps.switched_on & 1, 0);
  EXPECT_EQ(ps.polarity, -1);
  EXPECT_STREQ(type, "BOX12");
  EXPECT_TRUE(g_boxes.empty());
}

TEST_F(SpeakerDialog, CancelAfterEqualiserLeavesTheLoudspeakerAsItWas) {
  PlacedSpeaker before = ps;
  std::string gain_shown;
  int result = run({{INPUT, [&](HWND d) { press(d, IDC_SPEAKER_INPUT_EQ); }},
                    {EQUALISER, [&](HWND d) {
                       scroll(d, IDC_EQ_SLIDER_MASTER, SB_PAGEDOWN);  // every band -10 dB
                       press(d, IDC_EQ_OK);
                     }},
                    {INPUT, [&](HWND d) {
                       gain_shown = text(d, IDC_SPEAKER_INPUT_GAIN_125);
                       // The input dialog can reappear before it shows the equaliser result, so
                       // the step waits for the new value.
                       if (gain_shown == "-9.0") return dialog_script::again();  // not refreshed yet
                       press(d, IDC_SPEAKER_INPUT_CANCEL);
                     }}});
  EXPECT_EQ(result, 0);
  EXPECT_EQ(gain_shown, "-19.0");
  // The -19.0 dB gain was visible in the dialog, but Cancel leaves the record byte for byte as it
  // was.
  EXPECT_EQ(std::memcmp(&before, &ps, sizeof ps), 0);
  EXPECT_STREQ(type, "BOX12");
}

TEST_F(SpeakerDialog, EqualiserAboveRatedPowerIsRefused) {
  std::string gain_shown;
  int result = run({{INPUT, [&](HWND d) { press(d, IDC_SPEAKER_INPUT_EQ); }},
                    {EQUALISER, [&](HWND d) {
                       scroll(d, IDC_EQ_SLIDER_MASTER, SB_TOP);  // all bands to 0 dB: total 8.45 dB
                       press(d, IDC_EQ_OK);
                     }},
                    {INPUT, [&](HWND d) {
                       // Waits for the refusal box before reading the field.
                       if (g_boxes.empty()) return dialog_script::again();
                       gain_shown = text(d, IDC_SPEAKER_INPUT_GAIN_125);
                       press(d, IDC_SPEAKER_INPUT_OK);
                     }}});
  EXPECT_EQ(result, 1);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0], "Maximale Ausgangsleistung des Lautsprechers \xFC" "berschritten (total > 0.0 dB).");
  EXPECT_EQ(gain_shown, "-9.0");
  // The refused equaliser change is dropped; OK still closes with 1 and keeps the earlier gains.
  EXPECT_FLOAT_EQ(ps.eq_gain[0], -9.0f);
}

TEST_F(SpeakerDialog, InvalidNumberIsRefusedAndTheOldValueKept) {
  std::string delay_after;
  int result = run({{INPUT, [&](HWND d) {
                       set(d, IDC_SPEAKER_INPUT_DELAY, "abc");
                       press(d, IDC_SPEAKER_INPUT_OK);
                     }},
                    {INPUT, [&](HWND d) {
                       // The first OK is refused with a box and the dialog stays open, so this
                       // step runs on the same dialog again.
                       if (g_boxes.empty()) return dialog_script::again();
                       delay_after = text(d, IDC_SPEAKER_INPUT_DELAY);
                       press(d, IDC_SPEAKER_INPUT_OK);
                     }}});
  EXPECT_EQ(result, 1);
  ASSERT_GE(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0], "Ung\xFCltige Eingabe !");
  // The bad text is replaced by the last valid value, and a second OK stores that unchanged value.
  EXPECT_EQ(delay_after, "12.500");
  EXPECT_FLOAT_EQ(ps.delay_ms, 12.5f);
}

TEST_F(SpeakerDialog, MissingTypeKeepsTheDialogOpen) {
  type[0] = '\0';
  // With an empty type name, OK raises a box instead of closing; only Cancel ends the dialog, with
  // 0.
  int result = run({{INPUT, [&](HWND d) { press(d, IDC_SPEAKER_INPUT_OK); }},
                    {INPUT, [&](HWND d) {
                       if (g_boxes.empty()) return dialog_script::again();
                       press(d, IDC_SPEAKER_INPUT_CANCEL);
                     }}});
  EXPECT_EQ(result, 0);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0], "LS-Typ fehlt !");
}

TEST_F(SpeakerDialog, PositionsInFeet) {
  g_unit_feet = 1;
  std::string x;
  int result = run({{INPUT, [&](HWND d) {
                       x = text(d, IDC_SPEAKER_INPUT_X);
                       press(d, IDC_SPEAKER_INPUT_OK);
                     }}});
  EXPECT_EQ(result, 1);
  // 1 m is shown as 3.281 ft, and OK without edits converts it back to 1 m within 1e-4.
  EXPECT_EQ(x, "3.281");
  EXPECT_NEAR(ps.position[0], 1.0, 1e-4);
}

}  // namespace

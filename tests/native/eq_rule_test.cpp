/*
 * Checks the rule that seven octave-band EQ gains are accepted only while their energy sum does
 * not pass 0 dB, for double and float gains, and the text shown on refusal through the message box
 * seam. The BandState tests drive the dialog state by opening it from band values, then moving a
 * band or the master by control id, in gain mode and in reverberation time mode. They also turn
 * scroll actions into values. Each band test starts from a value-initialized state and resets the
 * shared display offsets afterwards, because one test writes them.
 */
#include "design/eq_rule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "framework/ui_seam.h"

namespace {

// One gain per band, whether eq_accepts should take them, and the expected energy sum in dB.
struct RuleCase {
  double gains[OCTAVE_BANDS];
  bool accepted;
  double total;
};

TEST(EqRule, TotalOfBandGainsMustNotPassZeroDb) {
  // Totals follow 10·log10 of the summed powers 10^(g/10): seven bands at 0 dB give 10·log10(7) ≈
  // 8.45, so seven at -9 give -0.55 and a flat -8.5 gives -0.05.
  const RuleCase cases[] = {
      {{0, 0, 0, 0, 0, 0, 0}, false, 8.45},
      {{-9, -9, -9, -9, -9, -9, -9}, true, -0.55},
      // The highest even setting at the dialog's one decimal, and the next step.
      {{-8.5, -8.5, -8.5, -8.5, -8.5, -8.5, -8.5}, true, -0.05},
      {{-8.4, -8.4, -8.4, -8.4, -8.4, -8.4, -8.4}, false, 0.05},
      {{0, -3, -6, 0, 0, 0, -12}, false, 6.83},
      {{-3, -3, -100, -100, -100, -100, -100}, false, 0.01},  // 10^-0.3 is a little over one half
      {{-3.1, -3.1, -100, -100, -100, -100, -100}, true, -0.09},
  };
  for (const RuleCase& c : cases) {
    double total = eq_total_db(c.gains);
    EXPECT_NEAR(total, c.total, 0.01);
    // The computed total is printed on failure to show how near the border the case lay.
    EXPECT_EQ(eq_accepts(c.gains), c.accepted) << total;
  }
}

TEST(EqRule, FloatGainsFollowTheSameRule) {
  const float nine[OCTAVE_BANDS] = {-9, -9, -9, -9, -9, -9, -9};
  const float zero[OCTAVE_BANDS] = {};
  EXPECT_TRUE(eq_accepts(nine));
  EXPECT_FALSE(eq_accepts(zero));
}

std::string g_text, g_caption;
// Installed as the message box seam; keeps the last text and caption, stores a null caption as an
// empty string, and answers UI_IDOK.
int record(const char* text, const char* caption, unsigned) {
  g_text = text;
  g_caption = caption ? caption : "";
  return UI_IDOK;
}

TEST(EqRule, OverloadMessage) {
  ui_seams().message_box = record;
  eq_report_overload();
  // Seams are reset before the checks, so the recorder is not left installed for later tests even
  // when a check fails.
  ui_reset_seams();
  // Each literal is split after \xFC because the next letter, b, is a hex digit and would
  // otherwise extend the escape.
  EXPECT_EQ(g_text, "Maximale Ausgangsleistung des Lautsprechers \xFC" "berschritten (total > 0.0 dB).");
  EXPECT_EQ(g_caption, "EQ-Einstellungen konnten nicht \xFC" "bernommen werden");
}

class BandState : public ::testing::Test {
 protected:
  // Restores the global display offsets, which DisplayOffsetsShiftOnlyTheShownNumbers writes
  // before opening.
  void TearDown() override { opts_reset_display_offsets(); }
  BandDialogState s{};
};

TEST_F(BandState, OpeningPlacesMasterAtLargestBandAndShowsEnergySum) {
  const double values[OCTAVE_BANDS] = {0, -3, -6, 0, 0, 0, -12};
  opts_band_state_open(s, values, BAND_MODE_EQ);
  // The master takes the largest band, 0 dB; the summary shows the energy sum 6.83 to one decimal,
  // and positions are the negated gain, so -12 dB sits at 12.
  EXPECT_FLOAT_EQ(s.value[BAND_MASTER], 0.0f);
  EXPECT_STREQ(s.text[BAND_MASTER], "0.0");
  EXPECT_STREQ(s.summary, "6.8");
  EXPECT_EQ(s.position[6], 12);
  EXPECT_STREQ(s.text[6], "-12.0");
  EXPECT_FLOAT_EQ(s.min, -12.0f);
}

TEST_F(BandState, MasterStopsWhenLowestBandReachesBottom) {
  const double values[OCTAVE_BANDS] = {0, -3, -6, 0, 0, 0, -12};
  opts_band_state_open(s, values, BAND_MODE_EQ);
  // Moving the master from 0 to -95 would take band 6 from -12 to -107; it stops at -100, so every
  // band moves by -88 instead.
  opts_band_state_update(s, IDC_EQ_SLIDER_MASTER, -95.0);
  EXPECT_FLOAT_EQ(s.value[6], -100.0f);
  EXPECT_FLOAT_EQ(s.value[0], -88.0f);
  EXPECT_FLOAT_EQ(s.value[BAND_MASTER], -88.0f);
  EXPECT_EQ(s.position[0], 88);
  // Already at the bottom: a further step down changes nothing.
  s.changed = 0;
  opts_band_state_update(s, IDC_EQ_SLIDER_MASTER, -95.0);
  EXPECT_EQ(s.changed, 0u);
  EXPECT_FLOAT_EQ(s.value[0], -88.0f);
}

TEST_F(BandState, BandsAreClampedAndDragTheMaster) {
  const double values[OCTAVE_BANDS] = {-9, -9, -9, -9, -9, -9, -9};
  opts_band_state_open(s, values, BAND_MODE_EQ);
  // Control 203 addresses band 2; the master follows the largest band, first the clamped 0 dB,
  // then -9 dB once band 2 is at -100.
  opts_band_state_update(s, 203, 5.0);  // above 0 dB: clamped
  EXPECT_FLOAT_EQ(s.value[2], 0.0f);
  EXPECT_FLOAT_EQ(s.value[BAND_MASTER], 0.0f);
  opts_band_state_update(s, 203, -150.0);
  EXPECT_FLOAT_EQ(s.value[2], -100.0f);
  EXPECT_FLOAT_EQ(s.value[BAND_MASTER], -9.0f);
}

TEST_F(BandState, DisplayOffsetsShiftOnlyTheShownNumbers) {
  const double values[OCTAVE_BANDS] = {-9, -20, -20, -20, -20, -20, -20};
  for (int b = 0; b < OCTAVE_BANDS; ++b) g_band_display_offsets[b] = static_cast<float>(-values[b]);
  g_band_display_offsets[BAND_MASTER] = 9.0f;
  opts_band_state_open(s, values, BAND_MODE_EQ);
  EXPECT_STREQ(s.text[0], "0.0");
  EXPECT_STREQ(s.text[BAND_MASTER], "0.0");
  opts_band_state_update(s, IDC_EQ_SLIDER_125, -7.0);
  // Shown text is value plus offset, so -7 plus the offset 9 reads 2.0 while the stored value
  // stays -7.
  EXPECT_STREQ(s.text[0], "2.0");
  EXPECT_FLOAT_EQ(s.value[0], -7.0f);
}

TEST_F(BandState, ReverberationTimes) {
  const double values[OCTAVE_BANDS] = {1, 1, 1, 1, 1, 1, 9.5};
  opts_band_state_open(s, values, BAND_MODE_RT);
  // In reverberation mode 1.0 s opens at position 90; a page up from band 6 at 9.5 s ends at 10.0.
  EXPECT_EQ(s.position[0], 90);
  double page_up = opts_band_scroll_value(s, 207, 2, s.position[6], 0);
  opts_band_state_update(s, 207, page_up);
  EXPECT_FLOAT_EQ(s.value[6], 10.0f);
  EXPECT_STREQ(s.text[6], "10.0");
  opts_band_state_update(s, 207, 1.0);
  EXPECT_STREQ(s.summary, "1.0");
}

TEST_F(BandState, ScrollActionsAskForTheirSteps) {
  const double values[OCTAVE_BANDS] = {-10, -10, -10, -10, -10, -10, -10};
  opts_band_state_open(s, values, BAND_MODE_EQ);
  // At -10 dB (position 10) a line step is 1 dB and a page 10 dB, a thumb at 14 reads -14, and top
  // and bottom are 0 and -100 dB.
  EXPECT_DOUBLE_EQ(opts_band_scroll_value(s, 201, 0, 10, 0), -9.0);    // line up
  EXPECT_DOUBLE_EQ(opts_band_scroll_value(s, 201, 3, 10, 0), -20.0);   // page down
  EXPECT_DOUBLE_EQ(opts_band_scroll_value(s, 201, 5, 10, 14), -14.0);  // thumb dragged down
  EXPECT_DOUBLE_EQ(opts_band_scroll_value(s, 201, 6, 10, 0), 0.0);     // top
  EXPECT_DOUBLE_EQ(opts_band_scroll_value(s, 201, 7, 10, 0), -100.0);  // bottom
}

}  // namespace

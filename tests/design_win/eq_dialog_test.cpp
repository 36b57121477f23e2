/*
 * Drives the band dialog of opts_run_band_dialog over an array of seven values, scripted from
 * inside the running dialog: sliders get the WM_VSCROLL messages a scroll bar would send, buttons
 * are pressed, and texts and slider positions are read back. Each test then checks the return
 * value (1 after OK, 0 after Cancel or close) and whether the array was written back.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "tests/win_harness/dialog_script.h"

#include <functional>
#include <string>

#include "design/eq_dialog.h"
#include "design/eq_rule.h"
#include "framework/command_ids.h"

namespace {

using dialog_script::press;
using dialog_script::text;

// Runs the dialog; `drive` is called once the dialog window is up.
int run(double values[7], int mode, std::function<void(HWND)> drive) {
  int result = 0;
  // The drive is paired with the title the dialog has in the given mode, "RT 60" for reverberation
  // time and "Equalizer" otherwise; the dialog runs inside the second callback, and run returns
  // its result.
  dialog_script::run_all({{mode == BAND_MODE_RT ? "RT 60" : "Equalizer", drive}},
                         [&] { result = opts_run_band_dialog(values, mode); });
  return result;
}

void scroll(HWND dialog, int slider, int action, int thumb = 0) {
  // The slider's own handle goes in lParam so the dialog can tell which band is meant; thumb only
  // matters for SB_THUMBTRACK and SB_THUMBPOSITION.
  SendMessageA(dialog, WM_VSCROLL, MAKEWPARAM(action, thumb), reinterpret_cast<LPARAM>(GetDlgItem(dialog, slider)));
}

int position(HWND dialog, int slider) { return GetScrollPos(GetDlgItem(dialog, slider), SB_CTL); }

TEST(EqDialog, OpensWithMasterAndTotalAndWritesBackOnOk) {
  double values[7] = {0, -3, -6, 0, 0, 0, -12};
  std::string master, total, unit, label, band7;
  int slider7 = -1, master_position = -1;
  int result = run(values, BAND_MODE_EQ, [&](HWND d) {
    master = text(d, IDC_EQ_FIELD_MASTER);
    total = text(d, IDC_EQ_FIELD_SUMMARY);
    unit = text(d, IDC_EQ_UNIT);
    label = text(d, IDC_EQ_SUMMARY_LABEL);
    band7 = text(d, IDC_EQ_FIELD_8K);
    slider7 = position(d, IDC_EQ_SLIDER_8K);
    scroll(d, IDC_EQ_SLIDER_250, SB_LINEDOWN);      // -3 -> -4
    scroll(d, IDC_EQ_SLIDER_500, SB_PAGEUP);        // -6 -> 0 (clamped)
    scroll(d, IDC_EQ_SLIDER_8K, SB_THUMBTRACK, 20);  // -12 -> -20
    master_position = position(d, IDC_EQ_SLIDER_MASTER);
    press(d, IDC_EQ_OK);
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(master, "0.0");
  EXPECT_EQ(total, "6.8");
  EXPECT_EQ(unit, "dB");
  EXPECT_EQ(label, "total");
  EXPECT_EQ(band7, "-12.0");
  // The slider stands at the negated value: -12 dB gives position 12.
  EXPECT_EQ(slider7, 12);
  EXPECT_EQ(master_position, 0);
  const double expected[7] = {0, -4, 0, 0, 0, 0, -20};
  for (int b = 0; b < 7; ++b) EXPECT_DOUBLE_EQ(values[b], expected[b]) << b;
}

TEST(EqDialog, MasterMovesAllBandsUntilTheLowestReachesTheBottom) {
  double values[7] = {0, -3, -6, 0, 0, 0, -12};
  int result = run(values, BAND_MODE_EQ, [&](HWND d) {
    // Every band moves by the same step until band 7 reaches -100: from -12 that is 88 down, so
    // band 1 ends at 0 - 88 = -88.
    for (int i = 0; i < 10; ++i) scroll(d, IDC_EQ_SLIDER_MASTER, SB_PAGEDOWN);
    press(d, IDC_EQ_OK);
  });
  EXPECT_EQ(result, 1);
  EXPECT_DOUBLE_EQ(values[0], -88.0);
  EXPECT_DOUBLE_EQ(values[6], -100.0);
}

TEST(EqDialog, CancelAndCloseLeaveTheArray) {
  // close 0 presses Cancel and close 1 posts WM_CLOSE; both must return 0 and leave every value at
  // -9, though the master was moved.
  for (int close : {0, 1}) {
    double values[7] = {-9, -9, -9, -9, -9, -9, -9};
    int result = run(values, BAND_MODE_EQ, [&](HWND d) {
      scroll(d, IDC_EQ_SLIDER_MASTER, SB_TOP);
      if (close)
        PostMessageA(d, WM_CLOSE, 0, 0);
      else
        press(d, IDC_EQ_CANCEL);
    });
    EXPECT_EQ(result, 0);
    for (double v : values) EXPECT_DOUBLE_EQ(v, -9.0);
  }
}

TEST(EqDialog, ReverberationTimeMode) {
  double values[7] = {1, 1, 1, 1, 1, 1, 9.5};
  std::string unit, label, mean_after;
  int result = run(values, BAND_MODE_RT, [&](HWND d) {
    unit = text(d, IDC_EQ_UNIT);
    label = text(d, IDC_EQ_SUMMARY_LABEL);
    scroll(d, IDC_EQ_SLIDER_8K, SB_PAGEUP);
    scroll(d, IDC_EQ_SLIDER_125, SB_LINEUP);
    mean_after = text(d, IDC_EQ_FIELD_SUMMARY);
    press(d, IDC_EQ_OK);
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(unit, " s");
  EXPECT_EQ(label, "mean");
  // Page up takes 9.5 to 10.0 and line up takes 1 to 1.1, so in seconds a line step is 0.1.
  EXPECT_NEAR(values[6], 10.0, 1e-6);
  EXPECT_NEAR(values[0], 1.1, 1e-6);
  EXPECT_EQ(mean_after, "2.3");  // (1.1 + 5 x 1 + 10) / 7
}

TEST(EqDialog, DisplayOffsetsShowChangesFromTheMaxima) {
  double values[7] = {-9, -20, -20, -20, -20, -20, -20};
  // Offsets equal to minus each value make every band show 0.0; two line steps then show 2.0 while
  // the stored value goes from -9 to -7.
  for (int b = 0; b < 7; ++b) g_band_display_offsets[b] = static_cast<float>(-values[b]);
  g_band_display_offsets[BAND_MASTER] = 9.0f;
  std::string band1, master, band1_after;
  run(values, BAND_MODE_EQ, [&](HWND d) {
    band1 = text(d, IDC_EQ_FIELD_125);
    master = text(d, IDC_EQ_FIELD_MASTER);
    scroll(d, IDC_EQ_SLIDER_125, SB_LINEUP);
    scroll(d, IDC_EQ_SLIDER_125, SB_LINEUP);
    band1_after = text(d, IDC_EQ_FIELD_125);
    press(d, IDC_EQ_OK);
  });
  // The offsets are global, so they are reset for the tests that follow.
  opts_reset_display_offsets();
  EXPECT_EQ(band1, "0.0");
  EXPECT_EQ(master, "0.0");
  EXPECT_EQ(band1_after, "2.0");
  EXPECT_DOUBLE_EQ(values[0], -7.0);
}

}  // namespace

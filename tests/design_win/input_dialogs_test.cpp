#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/command_ids.h"
#include "framework/input_dialogs.h"
#include "framework/ui_seam.h"
#include "framework/units.h"
#include "framework/win_frame_win.h"
#include "tests/win_harness/dialog_script.h"

namespace {

LRESULT CALLBACK plain_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcA(window, message, wparam, lparam);
}


// Steps run one per timer tick while a dialog is open: each finds the open
// dialog, reads or types into it, and the last one presses a button.
struct DialogStep {
  std::string title;
  std::vector<std::pair<int, std::string>> set;  // SetDlgItemText
  int type_into = 0;                             // edit that gets typed_text as WM_CHAR
  std::string typed_text;
  int read_id = 0;  // edit whose text is kept in g_read
  int button = 0;   // pressed last, 0 = none
};
std::vector<std::string> g_read;

void act(HWND dialog, const DialogStep& s) {
  for (auto& e : s.set) SetDlgItemTextA(dialog, e.first, e.second.c_str());
  if (s.type_into) {
    HWND edit = GetDlgItem(dialog, s.type_into);
    SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(""));
    for (char c : s.typed_text) SendMessageA(edit, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(c)), 0);
  }
  if (s.read_id) g_read.push_back(dialog_script::text(dialog, s.read_id));
  if (s.button) PostMessageA(dialog, WM_COMMAND, static_cast<WPARAM>(s.button), 0);
}

class InputDialogs : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(win_init(GetModuleHandleA(nullptr), "ORVANTE", plain_proc)); }
  void SetUp() override { g_unit_feet = 0; }
  // The script plays until the next one or the end of the test.
  void script(std::vector<DialogStep> steps) {
    g_read.clear();
    std::vector<dialog_script::Step> script;
    for (const DialogStep& s : steps) script.emplace_back(s.title.c_str(), [s](HWND dialog) { act(dialog, s); });
    playing_.reset();
    playing_ = std::make_unique<dialog_script::Playing>(std::move(script), 20000, 20);
  }
  void TearDown() override {
    playing_.reset();
    g_unit_feet = 0;
  }
  std::unique_ptr<dialog_script::Playing> playing_;
};

TEST_F(InputDialogs, LineTakesTheCaptionAndCutsToTheBuffer) {
  char buffer[6] = "ab";
  script({{"Drehwinkel (Grad) :", {{IDC_LINE_TEXT, "123456789"}}, 0, "", 0, IDC_INPUT_OK}});
  EXPECT_EQ(dlg_input_line("Drehwinkel (Grad) :", buffer, sizeof buffer, 0), 1);
  EXPECT_STREQ(buffer, "12345");
  script({{"Frage", {{IDC_LINE_TEXT, "zzz"}}, 0, "", IDC_LINE_TEXT, IDC_INPUT_CANCEL}});
  std::strcpy(buffer, "ab");
  EXPECT_EQ(dlg_input_line("Frage", buffer, sizeof buffer, 0), 0);
  EXPECT_STREQ(buffer, "ab");
  ASSERT_EQ(g_read.size(), 1u);
  EXPECT_EQ(g_read[0], "zzz");  // the edit showed what was set
}

// Typed characters stop where the buffer ends: the field shows what is kept.
TEST_F(InputDialogs, LineTakesNoMoreTypedCharactersThanTheBufferKeeps) {
  char buffer[6] = "";
  script({{"Name", {}, IDC_LINE_TEXT, "abcdefghij", 0, 0}, {"Name", {}, 0, "", IDC_LINE_TEXT, IDC_INPUT_OK}});
  EXPECT_EQ(dlg_input_line("Name", buffer, sizeof buffer, 0), 1);
  ASSERT_EQ(g_read.size(), 1u);
  EXPECT_EQ(g_read[0], "abcde");
  EXPECT_STREQ(buffer, "abcde");
}

TEST_F(InputDialogs, LineFixesATypedDecimalComma) {
  char buffer[22] = "";
  script({{"Zahl", {}, IDC_LINE_TEXT, "1,5", 0, 0}, {"Zahl", {}, 0, "", IDC_LINE_TEXT, IDC_INPUT_OK}});
  EXPECT_EQ(dlg_input_line("Zahl", buffer, sizeof buffer, 1), 1);
  EXPECT_STREQ(buffer, "1.5");
}

TEST_F(InputDialogs, AbsolutePointShowsAndTakesFeet) {
  double x = 1, y = -2.5, z = 0;
  // "x" is no number: refused with the message, the dialog stays open, and
  // OK takes the entry once it is one.
  script({{"Punkt absolut :", {}, 0, "", IDC_POINT_X, 0},
          {"Punkt absolut :", {{IDC_POINT_X, "3.28"}, {IDC_POINT_Y, "x"}}, 0, "", 0, IDC_INPUT_OK},
          {"Punkt absolut :", {{IDC_POINT_Y, "6,56"}}, 0, "", 0, IDC_INPUT_OK}});
  g_unit_feet = 1;
  std::vector<std::string> boxes;
  static std::vector<std::string>* seen = &boxes;
  ui_seams().message_box = [](const char* text, const char*, unsigned) {
    seen->push_back(text);
    return int(UI_IDOK);
  };
  EXPECT_EQ(dlg_point_absolute(x, y, z, "Punkt absolut :"), 1);
  ui_reset_seams();
  ASSERT_EQ(g_read.size(), 1u);
  EXPECT_EQ(g_read[0], "3.28");  // 1 m shown in feet with two decimals
  EXPECT_EQ(boxes, (std::vector<std::string>{"Ungültige Eingabe !"}));
  EXPECT_NEAR(x, 1.0, 1e-3);
  EXPECT_NEAR(y, 2.0, 1e-3);  // 6,56 ft with its decimal comma
  EXPECT_EQ(z, 0.0);
  x = 7;
  script({{"Punkt relativ :", {{IDC_POINT_X, "1"}}, 0, "", 0, IDC_INPUT_CANCEL}});
  EXPECT_EQ(dlg_point_absolute(x, y, z, "Punkt relativ :"), 0);
  EXPECT_EQ(x, 7.0);
}

TEST_F(InputDialogs, PolarTakesTheDistanceAbsoluteAndTheAngleOnceWrapped) {
  double d = 9, a = 9;
  script({{"Punkt polar", {{IDC_POLAR_DISTANCE, "-2"}, {IDC_POLAR_ANGLE, "270"}}, 0, "", 0, IDC_POLAR_OK}});
  EXPECT_EQ(dlg_point_polar(d, a), 1);
  EXPECT_DOUBLE_EQ(d, 2);
  EXPECT_NEAR(a, -3.141592654 / 2, 1e-7);
  script({{"Punkt polar", {}, 0, "", 0, IDC_POLAR_CANCEL}});
  EXPECT_EQ(dlg_point_polar(d, a), 0);
  EXPECT_DOUBLE_EQ(d, 2);
}

TEST_F(InputDialogs, TextNeedsAText) {
  float height = 1, angle = 0;
  char text[80] = "alt";
  script({{"Text", {}, 0, "", IDC_TEXT_TEXT, 0},
          {"Text",
           {{IDC_TEXT_HEIGHT, "2,5"}, {IDC_TEXT_ANGLE, "30"}, {IDC_TEXT_TEXT, "Saal"}},
           0,
           "",
           0,
           IDC_INPUT_OK}});
  EXPECT_EQ(dlg_text(height, angle, text, sizeof text), 1);
  EXPECT_EQ(g_read[0], "alt");
  EXPECT_STREQ(text, "Saal");
  EXPECT_FLOAT_EQ(angle, 30);
  EXPECT_FLOAT_EQ(height, 2.5f);  // the decimal comma is fixed when the entry is read
  script({{"Text", {{IDC_TEXT_TEXT, ""}}, 0, "", 0, IDC_INPUT_OK}});
  EXPECT_EQ(dlg_text(height, angle, text, sizeof text), 0);
}

// A typed number that is no number is refused and the line is shown again
// with what was typed; the next number is taken, Cancel takes nothing.
TEST_F(InputDialogs, ANumberThatIsNoNumberIsAskedForAgain) {
  static std::vector<std::string> boxes;
  boxes.clear();
  ui_seams().message_box = [](const char* text, const char*, unsigned) {
    boxes.push_back(text);
    return int(UI_IDOK);
  };
  const char* title = "Drehwinkel (Grad) : ";
  script({{title, {{IDC_LINE_TEXT, "neunzig"}}, 0, "", 0, IDC_INPUT_OK},
          {title, {}, 0, "", IDC_LINE_TEXT, 0},
          {title, {}, IDC_LINE_TEXT, "22,5", 0, IDC_INPUT_OK}});
  char text[40] = "0";
  double degrees = 0;
  EXPECT_EQ(dlg_ask_number(dlg_input_line, title, text, sizeof text, -DLG_ANY_NUMBER, DLG_ANY_NUMBER, &degrees), 1);
  EXPECT_EQ(g_read, std::vector<std::string>{"neunzig"});
  EXPECT_EQ(boxes, std::vector<std::string>{"Ungültige Eingabe !"});
  EXPECT_DOUBLE_EQ(degrees, 22.5);

  boxes.clear();
  const char* order = "Max.Ordnung (1 .. 40):";
  script({{order, {{IDC_LINE_TEXT, "drei"}}, 0, "", 0, IDC_INPUT_OK},
          {order, {}, 0, "", IDC_LINE_TEXT, IDC_INPUT_CANCEL}});
  std::strcpy(text, "3");
  int value = 7;
  EXPECT_EQ(dlg_ask_integer(dlg_input_line, order, text, 10, 1, 40, &value), 0);
  EXPECT_EQ(g_read, std::vector<std::string>{"drei"});
  EXPECT_EQ(boxes, std::vector<std::string>{"Ungültige Eingabe !"});
  EXPECT_EQ(value, 7);
  ui_reset_seams();
}

}  // namespace

/*
 * Drives the file-selection wrappers through real common dialogs: a scripted answerer waits for
 * the dialog, reads its name field, may type a name, and presses a button while the call under
 * test blocks. Each test starts from a fresh folder. That folder holds one existing project file,
 * and the remembered directory and file title are preset. This lets the tests check what a
 * confirmed dialog stores and what a cancel or failure leaves alone. Seams a test installs, such
 * as the message box hook, are reset after each test.
 */
#include "framework/filesel_win.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "framework/ui_seam.h"
#include "tests/native/run_folder.h"
#include "tests/win_harness/dialog_script.h"

namespace {

// Runs body with the next dialog answered: the name typed (or, with none,
// the field left as it is), then the button. Says whether the dialog came
// and what its name field showed then.
struct Answered {
  // True only when the script answered exactly one dialog, from the ran == 1 check below.
  bool seen;
  // Name field text captured before any typing, so it shows what the dialog was opened with.
  std::string shown;
};
Answered answering(const char* type_name, int button, const std::function<void()>& body) {
  Answered answered{false, ""};
  // A single step: once own_dialog::shown finds the dialog, read its name, optionally overwrite
  // it, then press the button. run returns how many steps were answered before its timeout
  // argument ran out.
  size_t ran = dialog_script::run({{[] { return own_dialog::shown(); },
                                    [&](HWND dialog) {
                                      answered.shown = dialog_script::name_shown(dialog);
                                      // A null type_name keeps the offered name, which is how the
                                      // save tests see the default they passed.
                                      if (type_name) SetWindowTextA(own_dialog::file_name_field(dialog), type_name);
                                      dialog_script::press(dialog, button);
                                    }}},
                                  body, 20000);
  answered.seen = ran == 1;
  return answered;
}

std::string window_text(HWND window) {
  // The buffer starts empty, and text longer than 255 characters is cut to fit.
  char text[256] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// Captions compared against the dialogs' window text in DialogsAndTheReplaceQuestionCarryTheTitle.
constexpr const char* OPEN_TITLE = "Projekt öffnen";
constexpr const char* SAVE_TITLE = "Projekt speichern als";

class FileSelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The trailing backslash matches the form filedlg_directory returns, so the equality checks on
    // the remembered directory compare directly.
    folder_ = run_folder::fresh("filesel").string() + "\\";
    existing_ = folder_ + "HALLE.OPR";
    // One existing file lets the open dialog accept HALLE.OPR and makes the save dialog ask
    // whether to replace it.
    FILE* f = std::fopen(existing_.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fputs("x", f);
    std::fclose(f);
    // Preset remembered state that cancels and failures must leave untouched.
    filedlg_set_directory(folder_.c_str());
    filedlg_set_file_title("vorher.OPR");
  }
  // Drops seam overrides such as the message box hook installed by the failure test.
  void TearDown() override { ui_reset_seams(); }
  std::string folder_, existing_;
};

TEST_F(FileSelTest, SplitFilterTurnsEveryBarIntoNul) {
  // The array is 33 bytes: 32 characters plus the terminator. The trailing bar becomes the first
  // of the final two NULs, and the literal's own terminator is the second.
  char filter[] = "Projekte (*.OPR)|*.OPR|Alle|*.*|";
  filedlg_split_filter(filter);
  EXPECT_EQ(std::string(filter, sizeof filter), std::string("Projekte (*.OPR)\0*.OPR\0Alle\0*.*\0\0", 33));
}

TEST_F(FileSelTest, OpenRemembersDirectoryAndName) {
  int opened = -1;
  Answered answered =
      answering("HALLE.OPR", IDOK, [&] { opened = filedlg_open(OPEN_TITLE, "Projekte|*.OPR|", nullptr); });
  ASSERT_EQ(opened, 1);
  EXPECT_TRUE(answered.seen);
  EXPECT_STREQ(filedlg_file_title(), "HALLE.OPR");
  std::string dir = filedlg_directory();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '\\');
  // Together these two checks require the joined directory and title to name an existing file that
  // is not a directory.
  EXPECT_EQ(GetFileAttributesA((dir + filedlg_file_title()).c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
  EXPECT_NE(GetFileAttributesA((dir + filedlg_file_title()).c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(FileSelTest, CancelKeepsTheRememberedChoice) {
  int opened = -1;
  Answered answered =
      answering("HALLE.OPR", IDCANCEL, [&] { opened = filedlg_open(OPEN_TITLE, "Projekte|*.OPR|", "HALLE.OPR"); });
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(answered.shown, "HALLE.OPR");  // the initial name was offered
  char filter[] = "Projekte|*.OPR|";
  int saved = -1;
  // The save calls pass a writable array rather than a literal, and
  // SaveReturnsTheTypedNameAndTheFilterStaysUsable reuses one across two saves.
  answering("NEU.OPR", IDCANCEL, [&] { saved = filedlg_save(SAVE_TITLE, filter, nullptr); });
  EXPECT_EQ(saved, 0);
  // Neither cancel changed the directory or title preset in SetUp.
  EXPECT_EQ(std::string(filedlg_directory()), folder_);
  EXPECT_STREQ(filedlg_file_title(), "vorher.OPR");
}

TEST_F(FileSelTest, SaveStartsWithTheShortDefaultNameOnly) {
  char filter[] = "Projekte|*.OPR|";
  // The default is a full path; only its last component should reach the name field.
  Answered answered = answering(nullptr, IDCANCEL, [&] { filedlg_save(SAVE_TITLE, filter, "C:\\PROJEKTE\\SAAL.OPR"); });
  EXPECT_EQ(answered.shown, "SAAL.OPR");
  answered = answering(nullptr, IDCANCEL, [&] {
    filedlg_save(SAVE_TITLE, filter, "C:\\PROJEKTE\\GROSSER_KONZERTSAAL.OPR");  // 22 characters
  });
  // A longer default name is dropped: the field is empty, but the dialog still appears.
  EXPECT_TRUE(answered.seen);
  EXPECT_EQ(answered.shown, "");
  // The map save offers its pattern, which GetFileTitle takes for no name.
  char maps[] = "Orvante Map File|*.omf|";
  answered = answering(nullptr, IDCANCEL, [&] { filedlg_save("Pegelberechnung speichern", maps, "*.OMF"); });
  EXPECT_TRUE(answered.seen);
  // A wildcard default is offered as it is.
  EXPECT_EQ(answered.shown, "*.OMF");
}

TEST_F(FileSelTest, SaveReturnsTheTypedNameAndTheFilterStaysUsable) {
  char filter[] = "Projekte|*.OPR|";
  int saved = -1;
  // A name containing a space must come back whole as the title.
  answering("NEUER SAAL.OPR", IDOK, [&] { saved = filedlg_save(SAVE_TITLE, filter, nullptr); });
  ASSERT_EQ(saved, 1);
  EXPECT_STREQ(filedlg_file_title(), "NEUER SAAL.OPR");
  EXPECT_EQ(std::string(filedlg_directory()).back(), '\\');
  // The split filter works again.
  answering("ZWEITER.OPR", IDOK, [&] { saved = filedlg_save(SAVE_TITLE, filter, nullptr); });
  ASSERT_EQ(saved, 1);
  EXPECT_STREQ(filedlg_file_title(), "ZWEITER.OPR");
}

// Both dialogs carry the title they are given; the save dialog's question
// whether to replace an existing file takes it as its caption, not "Error".
TEST_F(FileSelTest, DialogsAndTheReplaceQuestionCarryTheTitle) {
  std::string open_title, save_title, question_caption;
  int opened = -1, saved = -1;
  // This step matches own_dialog::file_dialog, and the caption is read before Cancel is pressed.
  dialog_script::run({{[] { return own_dialog::file_dialog(); },
                       [&](HWND dialog) {
                         open_title = window_text(dialog);
                         dialog_script::press(dialog, IDCANCEL);
                       }}},
                     [&] { opened = filedlg_open(OPEN_TITLE, "Projekte|*.OPR|", nullptr); }, 20000);
  char filter[] = "Projekte|*.OPR|";
  // Two steps in order: the save dialog, then the replace question raised because HALLE.OPR exists
  // from SetUp. ran counts both.
  size_t ran = dialog_script::run({{[] { return own_dialog::file_dialog(); },
                                    [&](HWND dialog) {
                                      save_title = window_text(dialog);
                                      SetWindowTextA(own_dialog::file_name_field(dialog), "HALLE.OPR");  // exists
                                      dialog_script::press(dialog, IDOK);
                                    }},
                                   {[] { return own_dialog::message_box(); },
                                    [&](HWND question) {
                                      question_caption = window_text(question);
                                      // Yes accepts the replacement, so the save completes and
                                      // returns 1 with the existing name.
                                      dialog_script::press(question, IDYES);
                                    }}},
                                  [&] { saved = filedlg_save(SAVE_TITLE, filter, nullptr); }, 20000);
  EXPECT_EQ(opened, 0);
  EXPECT_EQ(open_title, OPEN_TITLE);
  EXPECT_EQ(ran, 2u);
  EXPECT_EQ(save_title, SAVE_TITLE);
  EXPECT_EQ(question_caption, SAVE_TITLE);
  EXPECT_EQ(saved, 1);
  EXPECT_STREQ(filedlg_file_title(), "HALLE.OPR");
}

// A name that makes the path longer than the dialogs' 256 characters fails
// the dialog: the user is told so, in German and with the reason, each time
// it happens, also when the dialog before failed the same way; a cancel
// says nothing, whatever failed before it.
TEST_F(FileSelTest, EveryFailureIsToldWithItsReasonAndACancelIsNot) {
  // Static because the seam takes a captureless lambda; it is cleared because the vector outlives
  // a single run.
  static std::vector<std::string> told;
  told.clear();
  // Records each failure text instead of showing a box, answering OK.
  ui_seams().message_box = [](const char* text, const char*, unsigned) -> int {
    told.push_back(text);
    return UI_IDOK;
  };
  // A path of 258 characters: two more than the dialogs hold, within what
  // the system takes.
  ASSERT_LT(folder_.size(), 200u);
  // Example: a 60-character folder gives 258 - 60 - 4 = 194 letters plus ".OPR", making folder
  // plus name exactly 258 characters.
  const std::string too_long = std::string(258 - folder_.size() - 4, 'L') + ".OPR";
  char filter[] = "Projekte|*.OPR|";
  struct Step {
    const char* what;
    bool save;
    const char* name;
    int button;
    bool told;
  };
  // The order covers repeated failures, a cancel between failures, and a cancel after a failure,
  // so no earlier failure may suppress or cause a message.
  const Step steps[] = {
      {"save, too long", true, too_long.c_str(), IDOK, true},
      {"save, too long again", true, too_long.c_str(), IDOK, true},
      {"open, cancelled", false, "HALLE.OPR", IDCANCEL, false},
      {"save, too long after a cancel", true, too_long.c_str(), IDOK, true},
      {"save, cancelled", true, "NEU.OPR", IDCANCEL, false},
  };
  for (const Step& step : steps) {
    size_t before = told.size();
    int chosen = -1;
    Answered answered = answering(step.name, step.button, [&] {
      chosen = step.save ? filedlg_save(SAVE_TITLE, filter, nullptr) : filedlg_open(OPEN_TITLE, "Projekte|*.OPR|", nullptr);
    });
    EXPECT_TRUE(answered.seen) << step.what;
    EXPECT_EQ(chosen, 0) << step.what;
    // Exactly one new message for each failure and none for a cancel.
    ASSERT_EQ(told.size(), before + (step.told ? 1 : 0)) << step.what;
    if (step.told) {
      EXPECT_EQ(told.back(), "Fehler bei der Dateiauswahl:\nDer Pfad ist zu lang f\xFCr das Programm (h\xF6" "chstens 255 Zeichen).")
          << step.what;
    }
  }
  // None of the failed or cancelled dialogs touched the remembered state.
  EXPECT_EQ(std::string(filedlg_directory()), folder_);
  EXPECT_STREQ(filedlg_file_title(), "vorher.OPR");
}

}  // namespace

/*
 * Tests the project Save As and Open commands by scripting the file dialog and recording message
 * box texts. SetUp points the project history folder at a fresh run folder, empties the object
 * store, layers and speaker tables, and leaves one face in an unsaved project named PROJEKT1.OPR.
 * script_next_dialog arms one answering object per test and afterwards only replaces g_script,
 * which its file-dialog step consumes once. Each test checks the written bytes, backups,
 * attributes and folder listing together with g_modified and g_project_path. The last test drives
 * the whole program through its Open command with damaged level maps.
 */
#include "design/project_cmds_win.h"
#include "framework/command_ids.h"
#include "project/project_file.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cad/cad_state.h"
#include "cad/obj_store.h"
#include "design/history.h"
#include "framework/le_bytes.h"
#include "framework/ui_seam.h"
#include "framework/win_frame_win.h"
#include "materials/material.h"
#include "project/coverage_grid.h"
#include "project/model_reset.h"
#include "speakers/speaker_model.h"
#include "tests/design_win/app_harness.h"
#include "tests/native/damaged_map.h"
#include "tests/native/run_folder.h"
#include "tests/win_harness/dialog_script.h"

namespace {

// The answer planned for the next file dialog: the name to type, the button to press and whether
// the dialog has been answered yet.
struct DialogScript {
  std::string type_name;  // empty: leave the field
  int answer;
  bool seen;
};
DialogScript g_script;
std::vector<std::string> g_messages;

// Stands in for the message box: each text is kept in order and answered OK, so tests can compare
// the exact messages shown.
int record_box(const char* text, const char*, unsigned) {
  g_messages.push_back(text);
  return UI_IDOK;
}

// Answers the file dialog once; a message box after it (the question
// whether to replace an existing file) is answered with Yes.
std::unique_ptr<dialog_script::Answering> g_answering;

// The answering object is made only on the first call of a test and lives until TearDown; later
// calls just replace g_script, which its file-dialog step reads when a dialog appears.
void script_next_dialog(const std::string& type_name, int answer) {
  g_script = {type_name, answer, false};
  if (g_answering) return;
  g_answering = std::make_unique<dialog_script::Answering>(
      std::vector<dialog_script::Step>{{own_dialog::message_box, [](HWND box) { dialog_script::press(box, IDYES); }},
                                       {own_dialog::file_dialog,
                                        [](HWND dialog) {
                                          // Once seen is set, this step answers no further file
                                          // dialog until script_next_dialog clears it.
                                          if (g_script.seen) return false;
                                          g_script.seen = true;
                                          if (!g_script.type_name.empty())
                                            SetWindowTextA(own_dialog::file_name_field(dialog), g_script.type_name.c_str());
                                          dialog_script::press(dialog, g_script.answer);
                                          return true;
                                        }}},
      100);
}

// The result of le_read_file is not checked; the tests treat an empty result as a file that was
// not written.
std::vector<uint8_t> read_all(const std::string& path) {
  std::vector<uint8_t> data;
  le_read_file(path.c_str(), data, PROJECT_MAX_FILE_BYTES);
  return data;
}

// Adds one face with three nodes and four elements: start at node 0, lines to nodes 1 and 2, then
// close. Node 0 keeps what obj_create gave it. Each call adds one object, which the open test
// counts.
void add_face(float x) {
  DrawObject* o = obj_create(0, 3, 4);
  ASSERT_NE(o, nullptr);
  o->kind = OBJ_KIND_FACE;
  o->nodes[1] = WorldPoint{x, 0, 0};
  o->nodes[2] = WorldPoint{x, 1, 0};
  const ElementCode els[4] = {{EL_START, 0}, {EL_LINE, 1}, {EL_LINE, 2}, {EL_CLOSE, 0}};
  for (int i = 0; i < 4; ++i) o->elements[i] = els[i];
  obj_append(o);
}

class ProjectCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    ui_seams().message_box = record_box;
    g_messages.clear();
    // The trailing backslash lets file names be appended directly.
    folder_ = run_folder::fresh("project").string() + "\\";
    for (const char* name : {"SAAL.OPR", "SAAL_old.OPR", "KAPUTT.OPR"})
      DeleteFileA((folder_ + name).c_str());
    // A bare name typed in the dialog lands in this folder: the first test expects "saal" to
    // become folder_ + "saal.OPR".
    std::snprintf(g_history_folders[FOLDER_PROJECT], HISTORY_PATH_CHARS, "%s", folder_.c_str());
    obj_free_all();
    obj_reset_layers();
    spk_reset_tables();
    // The device-name and damaged-file tests check that this name survives a refused save or load.
    std::snprintf(g_project_path, sizeof g_project_path, "PROJEKT1.OPR");
    add_face(2.0f);
    // Unsaved from the start: a successful save must clear the flag and a refused one must keep
    // it.
    g_modified = 1;
  }
  void TearDown() override {
    g_answering.reset();
    obj_free_all();
    ui_reset_seams();
  }
  std::string folder_;
};

}  // namespace

TEST_F(ProjectCommands, SaveAsAppendsTheExtensionAndSecondSaveKeepsABackup) {
  // Typed without an extension, the name gets .OPR appended; the path is compared without regard
  // to case.
  script_next_dialog("saal", IDOK);
  proj_cmd_save_as();
  ASSERT_TRUE(g_script.seen);
  const std::string path = folder_ + "saal.OPR";
  std::vector<uint8_t> first = read_all(path);
  ASSERT_FALSE(first.empty()) << (g_messages.empty() ? "" : g_messages[0]);
  EXPECT_EQ(g_modified, 0);
  EXPECT_EQ(_stricmp(g_project_path, path.c_str()), 0);

  add_face(3.0f);  // Windows will not rename over the old file: the save must still work
  // SAAL.OPR names the same file as saal.OPR on a case-insensitive file system. The replace
  // question is answered Yes, the old bytes must reappear as SAAL_old.OPR, and the new file is
  // larger by the added face.
  script_next_dialog("SAAL.OPR", IDOK);
  proj_cmd_save_as();
  EXPECT_TRUE(g_messages.empty()) << g_messages[0];
  EXPECT_EQ(read_all(folder_ + "SAAL_old.OPR"), first);
  EXPECT_GT(read_all(path).size(), first.size());
  EXPECT_EQ(g_finish_flag, 0);
  EXPECT_EQ(g_abort_flag, 0);
}

// Sorted names in the folder without . and ..; empty when the search finds nothing. Comparing two
// listings shows whether a save left any extra file.
std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do
    if (std::strcmp(found.cFileName, ".") != 0 && std::strcmp(found.cFileName, "..") != 0) names.push_back(found.cFileName);
  while (FindNextFileA(search, &found));
  FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

// A project file with the read-only attribute is not replaced: the save
// says so, the file keeps its bytes and its attribute, no backup is taken
// and nothing is left beside it; the project stays unsaved.
TEST_F(ProjectCommands, SaveOverAReadOnlyProjectSaysSoAndLeavesItAsItWas) {
  script_next_dialog("SAAL.OPR", IDOK);
  proj_cmd_save_as();
  const std::string path = folder_ + "SAAL.OPR";
  std::vector<uint8_t> first = read_all(path);
  ASSERT_FALSE(first.empty());
  // The attribute is set on the first, successful save's file, and the listing is taken after it.
  ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));
  std::vector<std::string> before = names_in(folder_);

  add_face(3.0f);
  g_modified = 1;
  script_next_dialog("SAAL.OPR", IDOK);
  proj_cmd_save_as();
  EXPECT_EQ(g_messages, std::vector<std::string>{"Kann Datei nicht speichern -Schreibschutz?"});
  EXPECT_EQ(read_all(path), first);
  EXPECT_NE(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(names_in(folder_), before);
  EXPECT_EQ(g_modified, 1);
  // The attribute is cleared again so the next run's SetUp can delete the file.
  SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A device's name is no file: saving as NUL, COM1 (a serial port the
// write would wait on) or CON says the file cannot be saved, leaves nothing
// in the folder (no backup copy of the device) and the project unsaved.
TEST_F(ProjectCommands, SaveAsADeviceNameIsRefusedAndLeavesNothingBehind) {
  // A bare device name, one in lower case with the extension, and one in upper case with the
  // extension.
  for (const char* name : {"NUL", "com1.opr", "CON.OPR"}) {
    g_messages.clear();
    std::vector<std::string> before = names_in(folder_);
    script_next_dialog(name, IDOK);
    proj_cmd_save_as();
    EXPECT_TRUE(g_script.seen) << name;
    EXPECT_EQ(g_messages, std::vector<std::string>{"Kann Datei nicht speichern -Schreibschutz?"}) << name;
    EXPECT_EQ(names_in(folder_), before) << name;
    EXPECT_EQ(g_modified, 1) << name;
    EXPECT_STREQ(g_project_path, "PROJEKT1.OPR") << name;
  }
}

TEST_F(ProjectCommands, OpenLoadsTheChosenFileAndCancelKeepsTheModifiedFlag) {
  script_next_dialog("SAAL.OPR", IDOK);
  proj_cmd_save_as();
  add_face(4.0f);
  g_modified = 1;

  // This box answers OK without recording, which also lets the open go ahead past any question
  // about the unsaved project.
  ui_seams().message_box = [](const char*, const char*, unsigned) { return int(UI_IDOK); };
  script_next_dialog("", IDCANCEL);
  // Cancelled: nothing is loaded, so the saved face and the one added after the save, two objects,
  // remain, and the project stays modified.
  proj_cmd_open();
  EXPECT_EQ(g_modified, 1);
  EXPECT_EQ(obj_count(), 2);

  script_next_dialog("SAAL.OPR", IDOK);
  proj_cmd_open();
  // The saved file held only the face from SetUp.
  EXPECT_EQ(obj_count(), 1);
  EXPECT_EQ(g_modified, 0);
}

TEST_F(ProjectCommands, OpeningADamagedFileKeepsTheOpenProject) {
  FILE* f = std::fopen((folder_ + "KAPUTT.OPR").c_str(), "wb");
  ASSERT_TRUE(f);
  // A single short line of text, not a whole project, so the load must refuse it.
  std::fputs("ORVANTE V2.80  ", f);
  std::fclose(f);
  ui_seams().message_box = [](const char* text, const char*, unsigned) {
    g_messages.push_back(text);
    return int(UI_IDOK);  // also answers the discard question
  };
  script_next_dialog("KAPUTT.OPR", IDOK);
  proj_cmd_open();
  ASSERT_FALSE(g_messages.empty());
  EXPECT_EQ(g_messages.back(), "Ung\xFCltige Datei, kann nicht geladen werden !");
  EXPECT_EQ(obj_count(), 1);
  EXPECT_EQ(g_modified, 1);
  EXPECT_STREQ(g_project_path, "PROJEKT1.OPR");
}

// Opened from the menu, a project whose level map cannot be read comes with
// its room and loudspeakers, without the map and without a word; an intact
// map opens with it.
TEST(ProjectOpen, AProjectWhoseLevelMapCannotBeReadOpensWithoutIt) {
  std::vector<uint8_t> plain;
  // Makes the relative name BEISPIEL.OPR resolve in the program folder.
  harness::enter_program_folder();
  char sample[MAX_PATH];
  GetFullPathNameA("BEISPIEL.OPR", sizeof sample, sample, nullptr);
  ASSERT_TRUE(le_read_file(sample, plain, PROJECT_MAX_FILE_BYTES));
  const std::string path = run_folder::fresh("design_map").string() + "\\KARTE.OPR";
  // Each case appends a damaged or intact level map behind the plain sample project; per the check
  // below, only the case whose width is -1 keeps the map valid.
  for (const damaged_map::Damage& d : damaged_map::CASES) {
    SCOPED_TRACE(d.what);
    const std::vector<uint8_t> file = damaged_map::behind(plain, d);
    ASSERT_EQ(le_write_file_safely(path.c_str(), file.data(), file.size(), nullptr, 0), LE_SAVED);
    std::string title;
    int objects = -1, map_valid = -1, sample_objects = -2;
    // The first step arms the dialog answer and posts the Open command; the second waits until the
    // main title names KARTE.OPR, then records the counts and loads the sample for comparison.
    int code = harness::run({
        [&] {
          harness::answer_file_dialog(path);
          PostMessageA(win_main_window(), WM_COMMAND, CMD_FILE_OPEN, 0);
        },
        harness::when([] { return harness::window_text(win_main_window()).find("KARTE.OPR") != std::string::npos; },
                      [&] {
                        title = harness::window_text(win_main_window());
                        objects = obj_count();
                        map_valid = g_coverage_valid;
                        proj_load(sample);  // the same project without a map: what should have come
                        sample_objects = obj_count();
                      }),
    });
    EXPECT_EQ(code, 0);
    // Any message box counts as a failure: the open must stay silent.
    for (const harness::Box& box : harness::g_boxes) ADD_FAILURE() << "unexpected message: " << box.text;
    EXPECT_NE(title.find("KARTE.OPR"), std::string::npos) << title;
    EXPECT_GT(objects, 0);
    EXPECT_EQ(objects, sample_objects);
    EXPECT_EQ(map_valid, d.width == -1 ? 1 : 0);
  }
}

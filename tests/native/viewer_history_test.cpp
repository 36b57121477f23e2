// The viewer's recent-project file: its 516-byte layout, the list rules
// when a project is added, files that are short, long or foreign, and
// places it cannot be written to.
#include "viewer/viewer_history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/ui_seam.h"
#include "tests/native/run_folder.h"

namespace {

std::string temp_path(const char* name) { return ::testing::TempDir() + name; }

std::vector<uint8_t> bytes_of(const std::string& path) {
  std::vector<uint8_t> out;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    int c;
    while ((c = std::fgetc(f)) != EOF) out.push_back(uint8_t(c));
    std::fclose(f);
  }
  return out;
}

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

std::vector<std::string> entries() {
  std::vector<std::string> out;
  for (const auto& e : g_viewer_history.entries) out.push_back(e);
  return out;
}

class ViewerHistoryFile : public ::testing::Test {
 protected:
  void SetUp() override {
    g_viewer_history = ViewerHistory{};
    path = temp_path("viewer_history_test.OPE");
    std::remove(path.c_str());
  }
  void TearDown() override { std::remove(path.c_str()); }
  std::string path;
};

// The start folder is passed without a trailing backslash, and the expected name shows the file
// name appended directly to it, so no separator is added.
TEST_F(ViewerHistoryFile, NameFollowsTheStartFolderWithoutSeparator) {
  char name[64];
  viewer_history_path(name, sizeof name, "C:\\ORVANTE");
  EXPECT_STREQ(name, "C:\\ORVANTEHISTORY.OPE");
}

// The first write passes unit flag 1; every later write in this test passes 0, which is what the
// read at the end sees.
TEST_F(ViewerHistoryFile, WrittenImageHasTheProjectsFirstAndTheUnitAt512) {
  ASSERT_EQ(viewer_write_history_file(path.c_str(), "C:\\A.OPR", 1), 1);
  std::vector<uint8_t> b = bytes_of(path);
  // 516 bytes are four 128-byte entry slots at 0, 128, 256 and 384, followed by a 4-byte unit word
  // at 512.
  ASSERT_EQ(b.size(), 516u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data())), "C:\\A.OPR");
  // Offset 128 is the start of slot 1, so a zero here means the single project filled only slot 0.
  EXPECT_EQ(b[128], 0);
  // The unit flag 1 is stored as a 4-byte word with its low byte first.
  EXPECT_EQ((std::vector<uint8_t>(b.begin() + 512, b.end())), (std::vector<uint8_t>{1, 0, 0, 0}));
  EXPECT_EQ(g_viewer_history.count, 1);

  struct Step {
    const char* project;
    std::vector<std::string> after;
  };
  // 128 characters leave no room for a terminator in a 128-byte slot, so this name is refused, yet
  // the write still reports success.
  const std::string long_name(128, 'x');
  const Step steps[] = {
      {"C:\\B.OPR", {"C:\\B.OPR", "C:\\A.OPR", "", ""}},
      {"C:\\A.OPR", {"C:\\B.OPR", "C:\\A.OPR", "", ""}},    // listed: keeps its place
      {"PROJEKT1.OPR", {"C:\\B.OPR", "C:\\A.OPR", "", ""}},  // the new project is never listed
      {"c:\\a.opr", {"c:\\a.opr", "C:\\B.OPR", "C:\\A.OPR", ""}},  // case counts
      {long_name.c_str(), {"c:\\a.opr", "C:\\B.OPR", "C:\\A.OPR", ""}},  // too long: refused
      {"C:\\D.OPR", {"C:\\D.OPR", "c:\\a.opr", "C:\\B.OPR", "C:\\A.OPR"}},
      {"C:\\E.OPR", {"C:\\E.OPR", "C:\\D.OPR", "c:\\a.opr", "C:\\B.OPR"}},  // the oldest drops out
  };
  for (const Step& s : steps) {
    // Every step writes, refused names included, and the file length stays 516 each time.
    ASSERT_EQ(viewer_write_history_file(path.c_str(), s.project, 0), 1) << s.project;
    EXPECT_EQ(entries(), s.after) << s.project;
    EXPECT_EQ(bytes_of(path).size(), 516u);
  }
  // Four slots are full after the last step, so count is 4.
  EXPECT_EQ(g_viewer_history.count, 4);

  // Clearing the global list means everything checked below must have come from the file.
  g_viewer_history = ViewerHistory{};
  ASSERT_EQ(viewer_read_history_file(path.c_str()), 1);
  EXPECT_EQ(entries(), steps[6].after);
  EXPECT_EQ(g_viewer_history.unit_flag, 0);
  EXPECT_EQ(g_viewer_history.count, 4);
  EXPECT_EQ(g_viewer_history.changed, 1);
}

TEST_F(ViewerHistoryFile, OnlyA516ByteFileIsReadAndItsEntriesEndIn127Characters) {
  // A 516-byte image of zeros, so every slot not filled below is empty.
  std::vector<uint8_t> full(516, 0);
  std::memset(full.data(), 'p', 200);  // entry 0 runs into entry 1 without a terminator
  // Offset 384 is slot 3; slot 2 stays empty.
  std::memcpy(full.data() + 384, "C:\\LAST.OPR", 11);
  full[512] = 1;
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int read;
  };
  // The same image with a unit word of 7 is still read, but it does not set the unit flag.
  std::vector<uint8_t> junk_unit = full;
  junk_unit[512] = 7;
  // Only a file of exactly 516 bytes is read: 515 bytes, 2000 bytes and an empty file are each
  // refused.
  const Case cases[] = {
      {"whole", full, 1},
      {"unit word not 1", junk_unit, 1},
      {"short", std::vector<uint8_t>(full.begin(), full.begin() + 515), 0},
      {"longer, like another program's file", std::vector<uint8_t>(2000, 'q'), 0},
      {"empty", {}, 0},
  };
  for (const Case& c : cases) {
    g_viewer_history = ViewerHistory{};
    // This marker in slot 0 shows whether a refused read touched the list.
    std::strcpy(g_viewer_history.entries[0], "before");
    write_bytes(path, c.bytes);
    EXPECT_EQ(viewer_read_history_file(path.c_str()), c.read) << c.what;
    if (!c.read) {
      EXPECT_EQ(entries()[0], "before") << c.what;
      continue;
    }
    // Slot 0 holds 128 'p' with no zero, so the reader keeps 127 and ends the string itself.
    EXPECT_EQ(entries()[0], std::string(127, 'p')) << c.what;
    // 200 - 128 = 72 'p' spill into slot 1, and the zeros after them end that entry.
    EXPECT_EQ(entries()[1], std::string(72, 'p')) << c.what;
    EXPECT_EQ(entries()[3], "C:\\LAST.OPR") << c.what;
    // Slots 0, 1 and 3 hold text and slot 2 is empty, giving a count of 3.
    EXPECT_EQ(g_viewer_history.count, 3) << c.what;
    // Only a unit word of exactly 1 gives flag 1; 7 gives 0.
    EXPECT_EQ(g_viewer_history.unit_flag, c.bytes[512] == 1 ? 1 : 0) << c.what;
  }
  std::remove(path.c_str());
  // A file that is not there is refused as well.
  EXPECT_EQ(viewer_read_history_file(path.c_str()), 0);
}

std::vector<std::string> g_boxes;
// Records each message instead of showing it, and answers OK so the code under test goes on.
int record_box(const char* text, const char*, unsigned) {
  g_boxes.push_back(text);
  return UI_IDOK;
}

// A history file that cannot be written says so, names the file, and
// leaves the old file as it was and nothing beside it: a folder that does
// not exist, a write-protected file (protected as the program sees it) and
// a folder in the file's place.
TEST_F(ViewerHistoryFile, AFailedWriteSaysSoAndKeepsTheOldFile) {
  namespace fs = std::filesystem;
  // The listing at the end expects only the two names created here in this folder.
  fs::path dir = run_folder::fresh("viewer_history_refused");
  const std::vector<uint8_t> old_bytes(516, 'o');
  struct Case {
    const char* what;
    std::string path;
  };
  const std::string protected_file = (dir / "PROTECTED.OPE").string(), folder = (dir / "FOLDER.OPE").string();
  write_bytes(protected_file, old_bytes);
  // Write permission is removed for owner, group and others alike.
  fs::permissions(protected_file, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  fs::create_directory(folder);
  const Case cases[] = {
      {"missing folder", (dir / "no such folder" / "H.OPE").string()},
      {"write-protected file", protected_file},
      {"folder in its place", folder},
  };
  // Message boxes go to record_box until the seams are reset below.
  ui_seams().message_box = record_box;
  for (const Case& c : cases) {
    g_boxes.clear();
    EXPECT_EQ(viewer_write_history_file(c.path.c_str(), "C:\\A.OPR", 1), 0) << c.what;
    char expected[1024];
    // The expected text is the program's message format filled in with the path that failed.
    std::snprintf(expected, sizeof expected, VIEWER_MSG_HISTORY_NOT_SAVED, c.path.c_str());
    // Exactly one message per failed write.
    EXPECT_EQ(g_boxes, std::vector<std::string>{expected}) << c.what;
  }
  ui_reset_seams();
  EXPECT_EQ(bytes_of(protected_file), old_bytes);
  EXPECT_TRUE(fs::is_directory(folder));
  std::vector<std::string> names;
  // Nothing else is left beside the two prepared entries, for example a half-written file from a
  // failed attempt.
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"FOLDER.OPE", "PROTECTED.OPE"}));
  // Gives the owner write permission back, so the file is not left read-only after the test.
  fs::permissions(protected_file, fs::perms::owner_write, fs::perm_options::add);
}

}  // namespace

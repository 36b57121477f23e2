#include "framework/le_bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/native/full_volume.h"
#include "tests/native/run_folder.h"

namespace {

// Every reader that loads a whole file gives its largest size here: a file
// of exactly that size is read whole, one byte more is refused. The sizes
// cross the reader's 64 KiB pieces.
TEST(LeReadFile, TakesAFileOfExactlyItsLimitAndRefusesOneByteMore) {
  std::string path = run_folder::fresh("limits").string() + "/file.bin";
  struct Case {
    size_t size, limit;
    bool read;
  };
  const Case cases[] = {
      {0, 0, true},           {1, 0, false},           {65536, 65536, true},   {65537, 65536, false},
      {65536, 65535, false},  {100000, 100000, true},  {100001, 100000, false}, {100000, 100001, true},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes(c.size + 1);  // never empty: fwrite wants a buffer
    for (size_t i = 0; i < c.size; ++i) bytes[i] = uint8_t(i * 7);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fwrite(bytes.data(), 1, c.size, f), c.size);
    std::fclose(f);
    std::vector<uint8_t> got(3, 1);
    EXPECT_EQ(le_read_file(path.c_str(), got, c.limit), c.read) << c.size << " of at most " << c.limit;
    bytes.pop_back();
    EXPECT_EQ(got, c.read ? bytes : std::vector<uint8_t>()) << c.size << " of at most " << c.limit;
  }
  std::filesystem::remove(path);
}

std::vector<uint8_t> file_bytes(const std::string& path) {
  std::vector<uint8_t> got;
  EXPECT_TRUE(le_read_file(path.c_str(), got, 1000));
  return got;
}

// Saving over a file that exists (on Windows the rename cannot replace it)
// leaves the new bytes under the name, the old ones in the backup, and no
// temporary file beside them.
TEST(LeWriteFileSafely, ReplacesAnExistingFileAndKeepsTheOldOneAsBackup) {
  std::filesystem::path dir = run_folder::fresh("replace");
  std::string path = (dir / "SAAL.OPR").string(), backup = (dir / "SAAL_old.OPR").string();
  const std::vector<uint8_t> first{1, 2, 3}, second{4, 5, 6, 7}, third{8};
  ASSERT_EQ(le_write_file_safely(path.c_str(), first.data(), first.size(), backup.c_str(), 1000), LE_SAVED);
  EXPECT_EQ(file_bytes(path), first);
  ASSERT_EQ(le_write_file_safely(path.c_str(), second.data(), second.size(), backup.c_str(), 1000), LE_SAVED);
  EXPECT_EQ(file_bytes(path), second);
  EXPECT_EQ(file_bytes(backup), first);
  ASSERT_EQ(le_write_file_safely(path.c_str(), third.data(), third.size(), nullptr, 0), LE_SAVED);
  EXPECT_EQ(file_bytes(path), third);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"SAAL.OPR", "SAAL_old.OPR"}));
}

std::vector<std::string> names_in(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// What may not be replaced is refused before anything is written: a
// write-protected file (protected as the programs see it: the read-only
// attribute on Windows, no write permission bit elsewhere, which root
// would otherwise write through) and a folder in the file's place. The
// target stays as it was, no backup is taken and no temporary file is left.
TEST(LeWriteFileSafely, RefusesAWriteProtectedFileAndAFolderInItsPlace) {
  namespace fs = std::filesystem;
  const std::vector<uint8_t> old_bytes{1, 2, 3}, new_bytes{4, 5, 6, 7};
  struct Case {
    const char* what;
    int refusal;
    void (*make)(const fs::path& target, const std::vector<uint8_t>& bytes);
    void (*undo)(const fs::path& target);
  };
  const Case cases[] = {
      {"write-protected file", LE_SAVE_WRITE_PROTECTED,
       [](const fs::path& target, const std::vector<uint8_t>& bytes) {
         ASSERT_EQ(le_write_file_safely(target.string().c_str(), bytes.data(), bytes.size(), nullptr, 0), LE_SAVED);
         fs::permissions(target, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                         fs::perm_options::remove);
       },
       [](const fs::path& target) { fs::permissions(target, fs::perms::owner_write, fs::perm_options::add); }},
      {"folder", LE_SAVE_NOT_A_FILE,
       [](const fs::path& target, const std::vector<uint8_t>& bytes) {
         fs::create_directory(target);
         std::string inside = (target / "INNEN.DAT").string();
         ASSERT_EQ(le_write_file_safely(inside.c_str(), bytes.data(), bytes.size(), nullptr, 0), LE_SAVED);
       },
       [](const fs::path&) {}},
  };
  for (const Case& c : cases) {
    fs::path dir = run_folder::fresh("refused");
    fs::path target = dir / "PROF.WAV";
    std::string backup = (dir / "PROF_old.WAV").string();
    c.make(target, old_bytes);
    std::vector<std::string> before = names_in(dir);
    EXPECT_EQ(le_write_file_safely(target.string().c_str(), new_bytes.data(), new_bytes.size(), backup.c_str(), 1000),
              c.refusal)
        << c.what;
    EXPECT_EQ(names_in(dir), before) << c.what;
    if (c.refusal == LE_SAVE_WRITE_PROTECTED) {
      EXPECT_EQ(file_bytes(target.string()), old_bytes) << c.what;
      EXPECT_EQ(fs::status(target).permissions() & fs::perms::owner_write, fs::perms::none) << c.what;
    } else {
      EXPECT_TRUE(fs::is_directory(target)) << c.what;
      EXPECT_EQ(file_bytes((target / "INNEN.DAT").string()), old_bytes) << c.what;
    }
    c.undo(target);
  }
}

std::vector<uint8_t> whole_file(const std::string& path) {
  std::vector<uint8_t> got;
  EXPECT_TRUE(le_read_file(path.c_str(), got, 1 << 20)) << path;
  return got;
}

// On a full disk a save fails whole, whether the new file does not fit or
// the old one cannot be copied to its backup (room for the small new file,
// none for the large backup): the old file and its earlier backup keep their
// bytes and nothing is left beside them.
TEST(LeWriteFileSafely, FullDiskKeepsTheOldFileAndItsBackupAndLeavesNothingBeside) {
  const std::string volume = full_volume::folder();
  if (volume.empty()) GTEST_SKIP() << "no small volume to fill (scripts/full-volume could not mount one)";
  const std::string path = volume + "SAAL.OPR", backup = volume + "SAAL_old.OPR";
  const std::vector<uint8_t> old_bytes(20000, 7), old_backup{1, 2, 3}, large_new(20000, 9), small_new{4, 5};
  struct Case {
    const char* what;
    const std::vector<uint8_t>& bytes;
    int result;
  };
  const Case cases[] = {
      {"the new file does not fit", large_new, LE_SAVE_WRITE_FAILED},
      {"the backup does not fit", small_new, LE_SAVE_CANNOT_REPLACE},
  };
  for (const Case& c : cases) {
    for (const auto& entry : std::filesystem::directory_iterator(volume)) std::filesystem::remove_all(entry.path());
    ASSERT_EQ(le_write_file_safely(path.c_str(), old_bytes.data(), old_bytes.size(), nullptr, 0), LE_SAVED);
    ASSERT_EQ(le_write_file_safely(backup.c_str(), old_backup.data(), old_backup.size(), nullptr, 0), LE_SAVED);
    const std::string room = volume + "ROOM";  // 8 KB left free once the volume is full
    const std::vector<uint8_t> room_bytes(8192, 0);
    ASSERT_EQ(le_write_file_safely(room.c_str(), room_bytes.data(), room_bytes.size(), nullptr, 0), LE_SAVED);
    ASSERT_TRUE(full_volume::fill(volume + "FILLER"));
    std::filesystem::remove(room);
    const std::vector<std::string> before = names_in(volume);
    EXPECT_EQ(le_write_file_safely(path.c_str(), c.bytes.data(), c.bytes.size(), backup.c_str(), 1 << 20), c.result)
        << c.what;
    EXPECT_EQ(names_in(volume), before) << c.what;
    EXPECT_EQ(whole_file(path), old_bytes) << c.what;
    EXPECT_EQ(whole_file(backup), old_backup) << c.what;
  }
  for (const auto& entry : std::filesystem::directory_iterator(volume)) std::filesystem::remove_all(entry.path());
}

// A device's name is no file, whatever its case and extension: writing to
// COM1 would wait on a serial port, NUL would take everything and leave a
// backup copy of nothing. Such a name is refused before anything is
// written, with no backup and no temporary file beside it.
TEST(LeWriteFileSafely, RefusesADeviceNameAndLeavesNothingBehind) {
  const std::vector<uint8_t> bytes{1, 2, 3};
  const char* devices[] = {"NUL.OPR", "nul",      "COM1.OPR", "com9.wav", "Lpt1.OAP", "LPT9",
                           "CON",     "con.txt", "PRN.OSB",  "aux.tar.gz", "NUL .OPR"};
  for (const char* name : devices) {
    std::filesystem::path dir = run_folder::fresh("device");
    std::string path = (dir / name).string(), backup = (dir / "NUL_old.OPR").string();
    EXPECT_TRUE(le_is_device_name(path.c_str())) << name;
    EXPECT_EQ(le_write_file_safely(path.c_str(), bytes.data(), bytes.size(), backup.c_str(), 1000), LE_SAVE_NOT_A_FILE)
        << name;
    EXPECT_EQ(names_in(dir), std::vector<std::string>()) << name;
  }
  // Names that only look like one are files.
  const char* files[] = {"COM0.OPR", "COM10.OPR", "CONSOLE.OPR", "NULL.OPR", "LPT.OPR", "SAAL.NUL", "AUXI.WAV"};
  for (const char* name : files) {
    std::filesystem::path dir = run_folder::fresh("device");
    std::string path = (dir / name).string();
    EXPECT_FALSE(le_is_device_name(path.c_str())) << name;
    EXPECT_EQ(le_write_file_safely(path.c_str(), bytes.data(), bytes.size(), nullptr, 0), LE_SAVED) << name;
    EXPECT_EQ(file_bytes(path), bytes) << name;
  }
  EXPECT_TRUE(le_is_device_name("C:\\Projekte\\com3.opr"));
  EXPECT_FALSE(le_is_device_name("C:\\NUL\\SAAL.OPR"));
}

}  // namespace

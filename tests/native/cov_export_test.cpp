/*
 * Tests the STI coverage export: how export file names are built from a local time, the CSV lines
 * written for each grid point, appending to an existing file, and the status returned and box
 * shown when the one-band check fails, the file will not open or the disk fills up. Message boxes
 * go through the UI seam into g_texts, which SetUp clears and TearDown unhooks. Project and file
 * name are joined by plain concatenation, so every expected path is project plus suffix.
 */
#include "results/cov_export.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "acoustics/sti.h"
#include "framework/ui_seam.h"
#include "tests/native/full_volume.h"

namespace {

// Texts of every message box shown during one test, in the order shown.
std::vector<std::string> g_texts;
// Records the box text and answers OK, so no dialog waits for a user.
int record_box(const char* text, const char*, unsigned) {
  g_texts.push_back(text);
  return UI_IDOK;
}

// Whole file as bytes; a file that does not open yields an empty string, which the full-disk test
// relies on.
std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class CovExport : public testing::Test {
 protected:
  void SetUp() override {
    g_texts.clear();
    ui_seams().message_box = record_box;
    // The folder ends with a separator, so file names are appended to it directly.
    dir_ = testing::TempDir();
  }
  void TearDown() override { ui_reset_seams(); }
  std::string dir_;
};

}  // namespace

TEST_F(CovExport, NamesCarryTheLocalTime) {
  std::tm t{};
  t.tm_year = 2026 - 1900;
  t.tm_mon = 11;
  t.tm_mday = 10;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 7;
  t.tm_isdst = -1;
  // With tm_isdst at -1, mktime settles daylight saving itself, so the name gives back the same
  // wall-clock fields.
  std::time_t when = std::mktime(&t);
  char name[COV_EXPORT_NAME_CHARS];
  cov_export_file_name(COV_EXPORT_NAME_FORMAT, when, name, sizeof name);
  EXPECT_STREQ(name, "_RV_Exp_20261210_090507.csv");
  cov_export_file_name(COV_SINGLE_POINTS_NAME_FORMAT, when, name, sizeof name);
  EXPECT_STREQ(name, "_SinglePoints_RV_Exp_20261210_090507.csv");
}

// Two points of a hand-made grid: seven lines each, in grid order, appended.
TEST_F(CovExport, SevenLinesPerPointInGridOrder) {
  std::vector<double> mti(14), level(14);
  for (int i = 0; i < 14; ++i) {
    // The 1e-7 is below %f's six decimals and 80.04 rounds to one decimal, e.g. i = 1 prints
    // "1,0.510000,81.0".
    mti[i] = 0.5 + i / 100.0 + 1e-7;
    level[i] = 80.04 + i;
  }
  std::string project = dir_ + "HALLE.ORV";
  std::string path = project + "_RV_Exp_test.csv";
  std::remove(path.c_str());
  EXPECT_EQ(cov_export_sti(7, project.c_str(), "_RV_Exp_test.csv", mti.data(), level.data(), 2), COV_EXPORT_DONE);
  std::string want;
  for (int i = 0; i < 14; ++i) {
    char line[64];
    // The first column is the band index within a point, restarting at 0 for the second point.
    std::snprintf(line, sizeof line, "%d,%f,%.1f\r\n", i % 7, mti[i], level[i]);
    want += line;
  }
  std::string got = read_all(path);
  // Two lines of 17 characters each, checked literally so the expected format is not only derived
  // from snprintf.
  EXPECT_EQ(got.substr(0, 34), "0,0.500000,80.0\r\n1,0.510000,81.0\r\n");
  EXPECT_EQ(got, want);
  ASSERT_EQ(g_texts.size(), 1u);
  EXPECT_EQ(g_texts[0].rfind("STI-Export abgeschlossen.\nExport-Datei befindet sich im Ordner des Orvante Modells.", 0), 0u);
  // A second export with the same name appends a further block.
  EXPECT_EQ(cov_export_sti(7, project.c_str(), "_RV_Exp_test.csv", mti.data(), level.data(), 1), COV_EXPORT_DONE);
  size_t first_block = 0;
  // Steps past seven CRLFs to the end of the first point's block, because the second export passes
  // one point.
  for (int i = 0; i < 7; ++i) first_block = want.find("\r\n", first_block) + 2;
  EXPECT_EQ(read_all(path), want + want.substr(0, first_block));
  std::remove(path.c_str());
}

// A file that cannot be opened is still printed to standard output, and the
// user is told in a box, as every failed write is told.
TEST_F(CovExport, OneBandAndUnopenableFileAreNotReportedAsDone) {
  double mti[7] = {}, level[7] = {};
  EXPECT_EQ(cov_export_sti(3, "", "_x.csv", mti, level, 1), COV_EXPORT_ONE_BAND);
  ASSERT_EQ(g_texts.size(), 1u);
  EXPECT_EQ(g_texts[0], "F\xFCr den Export die Oktavbandbetrachtung auf Durchschnitt setzen. ");
  g_texts.clear();
  std::string missing = dir_ + "no_such_folder/HALLE.ORV";
  testing::internal::CaptureStdout();
  EXPECT_EQ(cov_export_sti(7, missing.c_str(), "_x.csv", mti, level, 1), COV_EXPORT_OPEN_FAILED);
  // The console notice is printed without a trailing newline.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to open log file");
  ASSERT_EQ(g_texts.size(), 1u);
  EXPECT_EQ(g_texts[0], "Die Export-Datei kann nicht angelegt werden:\n" + missing + "_x.csv");
}

#ifdef __linux__
// A full disk: the file opens but the lines do not reach it.
TEST_F(CovExport, WriteFailureIsReportedInsteadOfDone) {
  std::FILE* probe = std::fopen("/dev/full", "ab");
  if (!probe) GTEST_SKIP() << "no /dev/full";
  std::fclose(probe);
  std::vector<double> mti(7 * 1000, 0.5), level(7 * 1000, 80.0);
  // Folder and name concatenate to /dev/full, which opens but refuses every write.
  EXPECT_EQ(cov_export_sti(7, "/dev/", "full", mti.data(), level.data(), 1000), COV_EXPORT_WRITE_FAILED);
  ASSERT_EQ(g_texts.size(), 1u);
  EXPECT_EQ(g_texts[0].find("STI-Export abgeschlossen"), std::string::npos);
}
#endif

// On a full disk the user is told and nothing half-written stays: a new
// export file goes again, and a block appended to the single-points file
// is taken back, leaving the points written before.
TEST_F(CovExport, FullDiskLeavesNoHalfWrittenFile) {
  const std::string volume = full_volume::folder();
  if (volume.empty()) GTEST_SKIP() << "no small volume to fill (scripts/full-volume could not mount one)";
  const std::string project = volume + "HALLE.ORV";
  const std::string single = project + "_SinglePoints_RV_Exp_test.csv";
  const float e[7] = {1e6f, 1e6f, 1e6f, 1e6f, 1e6f, 1e6f, 1e6f};
  int status = -1;
  // A first point is written while the volume has room, so the single-points file holds content
  // that must survive.
  sti_export_all_bands(e, project.c_str(), "_SinglePoints_RV_Exp_test.csv", &status);
  ASSERT_EQ(status, COV_EXPORT_DONE);
  const std::string first_point = read_all(single);
  ASSERT_FALSE(first_point.empty());
  ASSERT_TRUE(full_volume::fill(volume + "FILLER"));

  std::vector<double> mti(7 * 2000, 0.5), level(7 * 2000, 80.0);
  struct Case {
    const char* file;
    const char* kept;  // null: no file at all
  } cases[] = {{"_RV_Exp_test.csv", nullptr}, {"_SinglePoints_RV_Exp_test.csv", first_point.c_str()}};
  for (const Case& c : cases) {
    g_texts.clear();
    EXPECT_EQ(cov_export_sti(7, project.c_str(), c.file, mti.data(), level.data(), 2000), COV_EXPORT_WRITE_FAILED) << c.file;
    ASSERT_EQ(g_texts.size(), 1u) << c.file;
    EXPECT_EQ(g_texts[0], "Die Export-Datei konnte nicht vollst\xE4ndig geschrieben werden:\n" + project + c.file);
    // Opened only to test whether the file exists.
    std::FILE* left = std::fopen((project + c.file).c_str(), "rb");
    if (left) std::fclose(left);
    if (!c.kept) EXPECT_EQ(left, nullptr) << c.file;
    else EXPECT_EQ(read_all(project + c.file), c.kept) << c.file;
  }
  // The export file needs no removal, since the first case checks it is gone.
  for (const char* name : {"FILLER", "HALLE.ORV_SinglePoints_RV_Exp_test.csv"}) std::remove((volume + name).c_str());
}

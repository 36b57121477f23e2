/*
 * Builds a loudspeaker cluster from placed speakers and turns it into one speaker type. Members
 * are grouped, the group is measured on a sphere of points into the coverage grid, and the result
 * fills a record that can be written as a database file and loaded back. The calls must come in
 * that order: spk_cluster_group, then spk_cluster_measure, then spk_cluster_fill_record or the
 * file image and save, as cluster_of chains them. The fixture clears the model and routes message
 * boxes to a recorder with a chosen answer. It also gives each test a fresh folder, removed
 * afterwards.
 */
#include "design/cluster_balloon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/le_bytes.h"
#include "speakers/legacy_drawing.h"
#include "speakers/speaker_codec.h"
#include "speakers/speaker_db.h"
#include "tests/native/acoustic_model.h"
#include "tests/native/run_folder.h"

namespace {

using namespace acoustic_model;
namespace fs = std::filesystem;

// Texts of all message boxes shown; record_box answers every one with g_answer.
std::vector<std::string> g_boxes;
int g_answer = UI_IDYES;
int record_box(const char* text, const char*, unsigned) {
  g_boxes.push_back(text);
  return g_answer;
}

// A smooth directional band: 0 dB on the axis, falling with the polar angle
// and a little with the azimuth, so that neighbouring cells differ by little.
void fill_directional(SpeakerRecord& r) {
  // Cell value is -0.6 x (1 + 0.1 b) x row dB, less an azimuth term 1.5 (1 - cos(5° x col)). For
  // band 0, row 10, column 36 (180°) that gives -6 - 3 = -9 dB. Rows 0 and 36 drop the term, so
  // each pole has one value in every column.
  for (int b = 0; b < OCTAVE_BANDS; ++b)
    for (int row = 0; row < SPK_BALLOON_ROWS; ++row)
      for (int col = 0; col < SPK_BALLOON_COLS; ++col) {
        double around = row == 0 || row == 36 ? 0.0 : 1.5 * (1 - std::cos(col * 5.0 * 3.14159265 / 180));
        r.balloon[b][row][col] = spk_db_to_balloon_byte(-0.6 * (1 + 0.1 * b) * row - around);
      }
}

class Cluster : public ::testing::Test {
 protected:
  void SetUp() override {
    clear_model();
    ui_seams().message_box = record_box;
    g_boxes.clear();
    g_answer = UI_IDYES;
    dir_ = run_folder::fresh("cluster");
  }
  void TearDown() override {
    clear_model();
    fs::remove_all(dir_);
  }
  // A loudspeaker with power and intensity in every band and a small shape:
  // one triangle and the two axis nodes.
  DrawObject* speaker(float x, float y, float z, float power = 10.0f, float intensity = 1e10f) {
    // Every band gets the same power. Elements use only nodes 0 to 2; nodes 3 and 4 are left
    // unreferenced. The object starts selected.
    DrawObject* o = add_speaker(x, y, z, intensity);
    PlacedSpeaker& ps = speaker_of(o);
    for (float& p : ps.band_power) p = power;
    o->nodes = obj_alloc_nodes(5);
    o->node_count = 5;
    const WorldPoint n[5] = {{x, y, z}, {x + 1, y, z}, {x, y + 1, z}, {x + 1, y, z}, {x, y, z + 1}};
    std::memcpy(o->nodes, n, sizeof n);
    o->elements = obj_alloc_elements(3);
    o->element_count = 3;
    o->elements[0] = {EL_START, 0};
    o->elements[1] = {EL_LINE, 1};
    o->elements[2] = {EL_CLOSE, 2};
    o->attributes = OBJ_ATTR_SELECTED;
    return o;
  }
  // Groups, measures (which must succeed) and fills the fixture's record named Testcluster; the
  // default mode is summation.
  SpeakerRecord& cluster_of(const std::vector<DrawObject*>& objects, int mode = CLUSTER_SUMMATION_MODE) {
    spk_cluster_group(objects, group_);
    EXPECT_EQ(spk_cluster_measure(group_, mode), 1);
    spk_cluster_fill_record(group_, "Testcluster", record_);
    return record_;
  }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  fs::path dir_;
  ClusterGroup group_;
  SpeakerRecord record_;
};

// One member at an arbitrary place gives back the type's balloon within one byte step, and its
// power 10 in each band.
TEST_F(Cluster, OneLoudspeakerGivesBackItsOwnBalloon) {
  SpeakerRecord* type = add_flat_type();
  fill_directional(*type);
  DrawObject* o = speaker(2, 3, 4);
  const SpeakerRecord& r = cluster_of({o});
  int worst = 0;
  for (int b = 0; b < OCTAVE_BANDS; ++b)
    for (int row = 0; row < SPK_BALLOON_ROWS; ++row)
      for (int col = 0; col < SPK_BALLOON_COLS; ++col)
        worst = std::max(worst, std::abs(int(r.balloon[b][row][col]) - int(type->balloon[b][row][col])));
  EXPECT_LE(worst, 1);
  for (int b = 0; b < OCTAVE_BANDS; ++b) {
    EXPECT_EQ(r.balloon[b][0][0], 225) << b;  // the loudest point
    EXPECT_FLOAT_EQ(r.rated_power[b], 10.0f);
  }
}

// Energies add in the energetic mode; in the octave-band mode two equal
// sources at one place add in phase.
TEST_F(Cluster, TwoCoincidentEqualLoudspeakersAddUpAtEverySpherePoint) {
  add_flat_type();
  DrawObject* a = speaker(0, 0, 0);
  std::vector<float> single[2];
  const int modes[2] = {1, CLUSTER_SUMMATION_MODE};
  // Doubling the source adds 10 log10 2 ≈ 3.01 dB in mode 1 and 10 log10 4 ≈ 6.02 dB in summation
  // mode. Each is checked in band 3 at every sphere point against the single run of the same mode.
  const double gain_db[2] = {10 * std::log10(2.0), 10 * std::log10(4.0)};
  for (int m = 0; m < 2; ++m) {
    spk_cluster_group({a}, group_);
    ASSERT_EQ(spk_cluster_measure(group_, modes[m]), 1);
    for (int i = 0; i < CLUSTER_SPHERE_POINTS; ++i) single[m].push_back(g_coverage_grid.points[i].energy[3]);
  }
  DrawObject* b = speaker(0, 0, 0);
  for (int m = 0; m < 2; ++m) {
    spk_cluster_group({a, b}, group_);
    ASSERT_EQ(spk_cluster_measure(group_, modes[m]), 1);
    ASSERT_EQ(g_coverage_grid.point_count, uint32_t(CLUSTER_SPHERE_POINTS));
    double worst = 0;
    for (int i = 0; i < CLUSTER_SPHERE_POINTS; ++i)
      worst = std::max(worst, std::fabs(10 * std::log10(g_coverage_grid.points[i].energy[3] / single[m][i]) - gain_db[m]));
    EXPECT_LT(worst, 0.01) << "mode " << modes[m];
  }
  // Rated power adds over members: 10 + 10 = 20 in every band.
  spk_cluster_fill_record(group_, "", record_);
  for (int band = 0; band < OCTAVE_BANDS; ++band) EXPECT_FLOAT_EQ(record_.rated_power[band], 20.0f);
}

TEST_F(Cluster, SwitchedOffMemberCountsForCentrePowerAndShapeOnly) {
  add_flat_type();
  DrawObject* on = speaker(0, 0, 0);
  DrawObject* off = speaker(4, 0, 0);
  speaker_of(off).switched_on = 0;
  spk_cluster_group({on, off}, group_);
  // The centre is the mean of both members, x = (0 + 4) / 2 = 2. Only the switched-on member is
  // active, yet power and shape size count both.
  EXPECT_DOUBLE_EQ(group_.centre[0], 2.0);
  EXPECT_EQ(spk_cluster_build_active(group_), 1);
  EXPECT_EQ(g_active_speakers[0].speaker, &speaker_of(on));
  spk_cluster_fill_record(group_, "", record_);
  EXPECT_FLOAT_EQ(record_.rated_power[0], 20.0f);
  // Each member adds 48 bytes, plus 12 for each of its three nodes and 4 for each of its three
  // elements: 96 bytes.
  EXPECT_EQ(record_.shape_ref, 2 * (48 + 12 * 3 + 4 * 3));
}

// The cluster takes a band above 1, the coverage one above 1000: the same
// loudspeaker serves different bands in the two tables.
TEST_F(Cluster, MembersServeBandsAboveOneWhereTheCoverageAsksForAThousand) {
  add_flat_type();
  DrawObject* o = speaker(0, 0, 0);
  // Mask 0x5E sets bits 1, 2, 3, 4 and 6; mask 0x48 only bits 3 and 6, the two intensities above
  // 1000.
  const float intensity[7] = {0.5f, 1.5f, 999.0f, 1001.0f, -500.0f, 0.0f, 2e6f};
  for (int b = 0; b < 7; ++b) speaker_of(o).intensity[b] = intensity[b];
  spk_cluster_group({o}, group_);
  struct Case {
    bool cluster;
    uint16_t mask;
  };
  for (const Case& c : {Case{true, 0x5E}, Case{false, 0x48}}) {
    ASSERT_EQ(c.cluster ? spk_cluster_build_active(group_) : cov_build_model_active_speakers(), 1) << c.cluster;
    EXPECT_EQ(g_active_speakers[0].band_mask, c.mask) << c.cluster;
    EXPECT_EQ(g_band_speaker_counts[2], c.cluster ? 1 : 0);
    EXPECT_EQ(g_band_speaker_counts[7], 1);  // band 3 is served in both
  }
}

TEST_F(Cluster, BandNobodyServesGivesAFlatBalloon) {
  add_flat_type();
  DrawObject* a = speaker(0, 0, 0);
  DrawObject* b = speaker(1, 0, 0);
  // At 0.5 in band 5 neither member passes the cluster's threshold of 1, so no one serves that
  // band and every cell stays at 225.
  speaker_of(a).intensity[5] = speaker_of(b).intensity[5] = 0.5f;
  const SpeakerRecord& r = cluster_of({a, b});
  for (int row = 0; row < SPK_BALLOON_ROWS; ++row)
    for (int col = 0; col < SPK_BALLOON_COLS; ++col) ASSERT_EQ(r.balloon[5][row][col], 225);
}

// A wall between the group and half the sphere shadowed the last coverage
// run; the cluster is measured in the free field all the same.
TEST_F(Cluster, ShadowingOfAnEarlierCoverageRunIsNotUsed) {
  add_flat_type();
  // A large wall in the plane x = 1 stands between the speaker at the origin and half the sphere.
  // Even with shadowing and reflections switched on, the front and back poles must agree within
  // 0.1 percent, and the coverage ends up marked invalid.
  add_polygon(LAYER_ROOM, {{1, -500, -500}, {1, 500, -500}, {1, 500, 500}, {1, -500, 500}}, 1);
  refl_build_face_table();
  g_resp_flags = RESP_SHADOWING | RESP_FIRST_REFLECTION;
  DrawObject* o = speaker(0, 0, 0);
  spk_cluster_group({o}, group_);
  ASSERT_EQ(spk_cluster_measure(group_, 1), 1);
  float front = g_coverage_grid.points[CLUSTER_FRONT_POLE].energy[2];
  float back = g_coverage_grid.points[CLUSTER_BACK_POLE].energy[2];
  EXPECT_NEAR(front / back, 1.0f, 1e-3f);
  EXPECT_GT(front, 1e4f);
  EXPECT_EQ(g_coverage_valid, 0);
}

TEST_F(Cluster, CancelInTheProgressBoxEndsTheMeasurement) {
  add_flat_type();
  DrawObject* o = speaker(0, 0, 0);
  // Every progress update asks to cancel, so the measure returns 0 with fewer points done than the
  // sphere has.
  ui_seams().progress_update = [](int) { return 1; };
  spk_cluster_group({o}, group_);
  EXPECT_EQ(spk_cluster_measure(group_, 1), 0);
  EXPECT_LT(g_coverage_grid.point_count, uint32_t(CLUSTER_SPHERE_POINTS));
}

// On the pool's threads the sphere gets the plain loop's bytes at every
// point, and a cancel at the same progress step leaves the same points.
TEST_F(Cluster, ThreadsMeasureTheSphereAsThePlainLoop) {
  fill_directional(*add_flat_type());
  std::vector<DrawObject*> group = {speaker(0, 0, 0), speaker(3, 1, 0), speaker(-2, 4, 1)};
  spk_cluster_group(group, group_);
  struct Run {
    std::vector<GridPoint> points;
    uint32_t cancelled_count;
  };
  // Static, so the captureless progress lambda below can count it down without capturing it.
  static int updates_left;
  // Each run first measures fully, with the seams reset so no cancelling hook is left. It then
  // measures again, cancels once 40 progress updates are used up, and keeps how many points were
  // done.
  auto measure = [&](int threads, int mode) {
    g_cov_run_settings.threads = threads;
    Run r;
    ui_reset_seams();
    EXPECT_EQ(spk_cluster_measure(group_, mode), 1);
    r.points.assign(g_coverage_grid.points, g_coverage_grid.points + CLUSTER_SPHERE_POINTS);
    updates_left = 40;
    ui_seams().progress_update = [](int) { return --updates_left < 0 ? 1 : 0; };
    EXPECT_EQ(spk_cluster_measure(group_, mode), 0);
    r.cancelled_count = g_coverage_grid.point_count;
    return r;
  };
  for (int mode : {1, CLUSTER_SUMMATION_MODE}) {
    Run plain = measure(1, mode);
    EXPECT_LT(plain.cancelled_count, uint32_t(CLUSTER_SPHERE_POINTS));
    for (int threads : {3, 8}) {
      Run pooled = measure(threads, mode);
      // Energies are compared byte for byte, so the pooled run must produce exactly the plain
      // loop's floats, not merely close ones.
      for (int i = 0; i < CLUSTER_SPHERE_POINTS; ++i)
        ASSERT_EQ(std::memcmp(pooled.points[size_t(i)].energy, plain.points[size_t(i)].energy, sizeof plain.points[0].energy), 0)
            << "mode " << mode << ", " << threads << " threads, point " << i;
      EXPECT_EQ(pooled.cancelled_count, plain.cancelled_count) << threads;
    }
  }
}

TEST_F(Cluster, DirectivityAndEfficiencyStayInTheirFields) {
  add_flat_type();
  // An intensity of 1e30 drives efficiency to the top of its field, 32767. The flat balloon gives
  // q_factor 10 in each band. Switched off, the lone member gives sensitivity 0, efficiency 0 and
  // a flat 225 balloon.
  DrawObject* loud = speaker(0, 0, 0, 1.0f, 1e30f);
  const SpeakerRecord& r = cluster_of({loud});
  for (int b = 0; b < OCTAVE_BANDS; ++b) {
    EXPECT_EQ(r.q_factor[b], 10) << b;         // a flat balloon radiates evenly
    EXPECT_EQ(r.efficiency[b], 32767) << b;   // far beyond the field
  }
  speaker_of(loud).switched_on = 0;  // nothing sounds: 0 dB at 1 W, no efficiency
  const SpeakerRecord& q = cluster_of({loud});
  EXPECT_FLOAT_EQ(q.sensitivity[0], 0.0f);
  EXPECT_EQ(q.efficiency[0], 0);
  EXPECT_EQ(q.balloon[0][10][10], 225);
}

// The file is decoded here field by field, and then opened and loaded the
// way the design program opens any database.
TEST_F(Cluster, SavedDatabaseReadsBackAsOneClusterType) {
  add_flat_type();
  DrawObject* a = speaker(0, 0, 3);
  DrawObject* b = speaker(2, 0, 3);
  cluster_of({a, b});
  std::vector<uint8_t> image;
  spk_cluster_file_image(group_, record_, image);
  std::string file = path("C1.OSB");
  ASSERT_EQ(spk_cluster_save(file.c_str(), image, 1), 1);
  EXPECT_TRUE(g_boxes.empty());

  std::vector<uint8_t> data;
  ASSERT_TRUE(le_read_file(file.c_str(), data, 1 << 20));
  // The file is a 32-byte header, one record of SPK_RECORD_SIZE bytes and 96 shape bytes per
  // member. The header starts with the database title and holds 1 at offset 30.
  size_t shapes = 2 * (48 + 3 * 12 + 3 * 4);
  ASSERT_EQ(data.size(), 32u + SPK_RECORD_SIZE + shapes);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.data())), "ORVANTE SPEAKER DATABASE V140");
  EXPECT_EQ(le_get_u16(&data[30]), 1);
  std::vector<uint8_t> rec(data.begin() + 32, data.begin() + 32 + SPK_RECORD_SIZE);
  // The record is decoded in place before its strings and numbers are read at fixed offsets.
  // Offset 104 holds the summed power 20 and offset 196 the shape byte count.
  ASSERT_EQ(sdb_decode_record(rec.data()), 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&rec[0])), "LS ARRAY");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&rec[21])), "CLUSTER");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&rec[30])), "Testcluster");
  EXPECT_EQ(rec[71], 2);
  EXPECT_EQ(le_get_u16(&rec[72]), 1);
  EXPECT_FLOAT_EQ(le_get_f32(&rec[104]), 20.0f);
  EXPECT_EQ(le_get_u32(&rec[196]), shapes);
  // Each member's shape chunk is 96 bytes. +4 flags that another chunk follows, +24 holds the
  // attributes with selection cleared, and +36 the node count 3. The first node's x at +48 is -1
  // and its z at +56 is 0, as members at (0, 0, 3) and (2, 0, 3) are centred on (1, 0, 3).
  size_t chunk = 32 + SPK_RECORD_SIZE;
  EXPECT_EQ(le_get_u32(&data[chunk + 4]), 1u);                       // another follows
  EXPECT_EQ(le_get_u32(&data[chunk + 9 * 4]), 3u);                   // axis nodes left out
  EXPECT_EQ(le_get_u32(&data[chunk + 6 * 4]) & OBJ_ATTR_SELECTED, 0u);
  EXPECT_FLOAT_EQ(le_get_f32(&data[chunk + 48]), -1.0f);             // centred on (1, 0, 3)
  EXPECT_FLOAT_EQ(le_get_f32(&data[chunk + 48 + 8]), 0.0f);
  EXPECT_EQ(le_get_u32(&data[chunk + 96 + 4]), 0u);                  // the last one

  // Opening and loading go through the ordinary database path. The loaded balloon must equal the
  // record's byte for byte. Symbol node 3, the second member's first node, sits at x = 2 - 1 = 1.
  ASSERT_EQ(sdb_open_path(file.c_str()), 1);
  EXPECT_EQ(g_sdb_version, SDB_VERSION_140);
  ASSERT_EQ(g_sdb_index.count, 1);
  EXPECT_EQ(std::string(g_sdb_index.names[0]), "CLUSTER");
  ASSERT_EQ(sdb_load_type(sdb_open_source(), sdb_project_target(), 1, "CLUSTER"), 1);
  const SpeakerRecord* loaded = g_speaker_types.records[1];
  g_speaker_types.count = 2;
  EXPECT_EQ(std::memcmp(loaded->balloon, record_.balloon, sizeof record_.balloon), 0);
  ASSERT_NE(loaded->symbol, nullptr);
  EXPECT_EQ(loaded->symbol->node_count, 3u * 2 + 2);
  EXPECT_EQ(loaded->symbol->element_count, 6u);
  EXPECT_FLOAT_EQ(loaded->symbol->nodes[3].x, 1.0f);  // the second member, centred
}

// A NO to the overwrite question returns 0 and leaves the file as it was. YES writes the new bytes
// and keeps the old ones in a copy with _old before the extension.
TEST_F(Cluster, SavingOverAFileAsksAndKeepsABackup) {
  std::string file = path("C2.OSB");
  const std::vector<uint8_t> old_data = {1, 2, 3}, new_data = {4, 5};
  FILE* f = std::fopen(file.c_str(), "wb");
  std::fwrite(old_data.data(), 1, old_data.size(), f);
  std::fclose(f);
  std::vector<uint8_t> read;
  g_answer = UI_IDNO;
  EXPECT_EQ(spk_cluster_save(file.c_str(), new_data, 1), 0);
  ASSERT_EQ(g_boxes.size(), 1u);
  ASSERT_TRUE(le_read_file(file.c_str(), read, 100));
  EXPECT_EQ(read, old_data);
  g_answer = UI_IDYES;
  EXPECT_EQ(spk_cluster_save(file.c_str(), new_data, 1), 1);
  ASSERT_TRUE(le_read_file(file.c_str(), read, 100));
  EXPECT_EQ(read, new_data);
  ASSERT_TRUE(le_read_file(path("C2_old.OSB").c_str(), read, 100));
  EXPECT_EQ(read, old_data);
}

// Saving into a folder that does not exist fails with one box and creates no file.
TEST_F(Cluster, FailedWriteIsReported) {
  std::string file = path("missing/C3.OSB");
  EXPECT_EQ(spk_cluster_save(file.c_str(), {1, 2}, 1), 0);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0], "Kann Datei nicht speichern -Schreibschutz?");
  EXPECT_FALSE(fs::exists(file));
}

}  // namespace

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "acoustic_model.h"

using namespace acoustic_model;

namespace {

constexpr double kPi = 3.14159265358979323846;

constexpr double AIR[7] = {1.0, 0.99997, 0.9999, 0.9995, 0.998, 0.991, 0.965};

// Each case builds its loudspeakers, faces and materials into a model of
// its own and hands the response that model's tables.
class PointResponse : public ::testing::Test {
 protected:
  void SetUp() override { clear_model(); }
  void TearDown() override { clear_model(); }
  std::unique_ptr<LocalPointRun> run(uint32_t flags = 0, int mode = 1, int tree = 1) {
    m.prepare_speakers();
    return std::make_unique<LocalPointRun>(m, flags, mode, tree);
  }
  LocalModel m;
};

double level_db(double summed) { return 10.0 * std::log10(summed - 1.0); }

TEST_F(PointResponse, OmnidirectionalSourceInFreeFieldFollowsInverseSquareAndAirLoss) {
  m.flat_type();
  m.speaker(0, 0, 0, 1e6f);
  auto r = run();
  for (float d : {1.0f, 2.0f, 10.0f}) {
    r->compute(d, 0, 0);
    for (int b = 0; b < 7; ++b) {
      const ArrivalBand& band = r->buffer.bands[b];
      double expected = 1.0 + std::pow(AIR[b], d) * 1e6 / (d * d);
      EXPECT_NEAR(band.summed, expected, expected * 2e-6) << "d " << d << " band " << b;
      EXPECT_NEAR(band.first_time, d / 343.0, 1e-7);
    }
  }
  // 1 m to 2 m and 2 m to 10 m: -6.02 dB and -13.98 dB at 125 Hz.
  double l1 = level_db(r->compute(1, 0, 0).summed), l2 = level_db(r->compute(2, 0, 0).summed);
  double l10 = level_db(r->compute(10, 0, 0).summed);
  EXPECT_NEAR(l1 - l2, 6.0206, 1e-3);
  EXPECT_NEAR(l2 - l10, 13.9794, 1e-3);
}

// Built from plain tables, without a drawing: the response hears the
// loudspeakers its input lists and no others.
TEST_F(PointResponse, TwoEqualIncoherentSourcesAddThreeDecibels) {
  PlacedSpeaker placed[2] = {};
  ActiveSpeaker active[2] = {};
  for (int i = 0; i < 2; ++i) {
    placed[i].switched_on = 1;
    placed[i].polarity = 1;
    placed[i].position[0] = i == 0 ? -3.0f : 3.0f;
    for (float& v : placed[i].intensity) v = 1e6f;
    active[i].speaker = &placed[i];
    active[i].band_mask = 0x7F;  // no balloon: radiates evenly
  }
  MaterialTable materials{};
  auto buffer = std::make_unique<ArrivalBuffer>();
  auto level_at = [&](int speakers) {
    RespContext c;
    resp_init_context(c, buffer.get(), ResponseInput{active, speakers, &materials, 0, 1});
    resp_compute_point_in(c, WorldPoint{0, 4, 0});
    return level_db(buffer->bands[0].summed);
  };
  double single = level_at(1);
  EXPECT_NEAR(single, 10.0 * std::log10(1e6 / 25.0 * std::pow(AIR[0], 5.0)), 1e-4);
  EXPECT_NEAR(level_at(2) - single, 3.0103, 1e-3);
}

TEST_F(PointResponse, PhaseAwareModesAddPressures) {
  m.flat_type();
  m.speaker(-3, 0, 0, 1e6f);
  DrawObject* second = m.speaker(3, 0, 0, 1e6f);
  double alone = 1e6 / 25.0;  // 5 m from each
  // Equal distances, equal phase: pressure doubles, +6.02 dB.
  for (int mode : {2, 3}) {
    auto r = run(0, mode);
    EXPECT_NEAR(r->compute(0, 4, 0).summed - 1.0, 4.0 * alone, 4.0 * alone * 1e-5) << mode;
  }
  // Opposite polarity cancels.
  speaker_of(second).polarity = -1;
  auto r = run(0, 3);
  EXPECT_NEAR(r->compute(0, 4, 0).summed, 1.0, 1e-3);
  // Energetic summation ignores the polarity.
  auto e = run(0, 1);
  EXPECT_NEAR(e->compute(0, 4, 0).summed - 1.0, 2.0 * alone, 2.0 * alone * 1e-6);
}

TEST_F(PointResponse, SingleSourceGivesItsIntensityInEveryMode) {
  m.flat_type();
  m.speaker(0, 0, 0, 1e6f);
  for (int mode : {1, 2, 3}) {
    auto r = run(0, mode);
    EXPECT_NEAR(r->compute(4, 0, 0).summed - 1.0, 1e6 / 16.0, 1e6 / 16.0 * 1e-5) << mode;
  }
}

// Balloon cells: bytes that depend on the row only or on the column only,
// so that each case reads the weights of one direction.
class BalloonCells : public PointResponse {
 protected:
  SpeakerRecord* type = nullptr;
  void SetUp() override {
    PointResponse::SetUp();
    type = m.flat_type();
  }
  void by_row() {
    for (int b = 0; b < 7; ++b)
      for (int r = 0; r < 37; ++r)
        for (int c = 0; c < 72; ++c) type->balloon[b][r][c] = uint8_t(150 + 2 * r);
  }
  void by_column() {
    for (int b = 0; b < 7; ++b)
      for (int r = 0; r < 37; ++r)
        for (int c = 0; c < 72; ++c) type->balloon[b][r][c] = uint8_t(100 + 2 * c);
  }
  // Gain of the arrival at the point relative to the plain 1/d^2 law (band 0).
  double gain_at(float x, float y, float z) {
    auto r = run();
    double d_sq = double(x) * x + double(y) * y + double(z) * z;
    double spreading = d_sq <= 1e-4 ? 100.0 : 1.0 / d_sq;
    return (r->compute(x, y, z).summed - 1.0) / (1e6 * spreading);
  }
  static double power(int byte) { return std::pow(10.0, (byte - 225) / 50.0); }
};

TEST_F(BalloonCells, RowsOnAxisOppositeAndNearField) {
  by_row();
  m.speaker(0, 0, 0, 1e6f);
  EXPECT_NEAR(gain_at(3, 0, 0), power(150), 1e-6);        // row 0
  EXPECT_NEAR(gain_at(-3, 0, 0), power(150 + 72), 1e-5);  // row 36 alone
  EXPECT_NEAR(gain_at(0.005f, 0, 0), power(150), 1e-6);   // near field: row 0, spreading 100
  EXPECT_NEAR(gain_at(-0.005f, 0, 0), power(150), 1e-6);  // near field ignores the direction
  // 90 degrees off axis: t = 18.0001, rows 18 and 19 with fraction ~0.
  EXPECT_NEAR(gain_at(0, 0, 3), power(150 + 36), 1e-4);
  // 92.5 degrees: halfway between rows 18 and 19.
  double a = 92.5 * kPi / 180.0;
  EXPECT_NEAR(gain_at(float(3 * std::cos(a)), 0, float(3 * std::sin(a))), 0.5 * (power(186) + power(188)),
              1e-4);
}

TEST_F(BalloonCells, ColumnsInTheAxisPlaneAndAroundTheWrap) {
  by_column();
  m.speaker(0, 0, 0, 1e6f);
  // Local y = 0: column 18 above the axis (and on it), 54 below.
  EXPECT_NEAR(gain_at(3, 0, 1), power(100 + 36), 1e-6);
  EXPECT_NEAR(gain_at(3, 0, 0), power(100 + 36), 1e-6);
  EXPECT_NEAR(gain_at(3, 0, -1), power(100 + 108), 1e-6);
  // 2.5 degrees around the axis: columns 0 and 1 half each.
  double a = 2.5 * kPi / 180.0;
  EXPECT_NEAR(gain_at(3, float(std::cos(a)), float(std::sin(a))), 0.5 * (power(100) + power(102)), 2e-5);
  // 357.5 degrees: columns 71 and 0 half each.
  a = 357.5 * kPi / 180.0;
  EXPECT_NEAR(gain_at(3, float(std::cos(a)), float(std::sin(a))), 0.5 * (power(242) + power(100)), 2e-4);
}

TEST_F(BalloonCells, AnglesTurnTheDirectionIntoTheLoudspeakersFrame) {
  by_row();
  DrawObject* o = m.speaker(0, 0, 0, 1e6f);
  speaker_of(o).horizontal_angle = float(kPi / 2);  // main axis along +y
  EXPECT_NEAR(gain_at(0, 3, 0), power(150), 1e-5);
  EXPECT_NEAR(gain_at(0, -3, 0), power(222), 1e-4);
  speaker_of(o).horizontal_angle = 0;
  speaker_of(o).vertical_angle = float(kPi / 2);  // main axis up
  EXPECT_NEAR(gain_at(0, 0, 3), power(150), 1e-5);
}

TEST_F(BalloonCells, UnevenAnglesPickTheCellOfTheHandWorkedDirection) {
  for (int b = 0; b < 7; ++b)
    for (int r = 0; r < 37; ++r)
      for (int c = 0; c < 72; ++c) type->balloon[b][r][c] = uint8_t(aim_balloon_byte(r, c));
  DrawObject* o = m.speaker(0, 0, 0, 1e6f);
  for (const AimedCase& c : aimed_cases()) {
    PlacedSpeaker& ps = speaker_of(o);
    ps.horizontal_angle = float(c.horizontal * kPi / 180);
    ps.vertical_angle = float(c.vertical * kPi / 180);
    ps.rotation_angle = float(c.rotation * kPi / 180);
    // The distance is the target's: a turn keeps it.
    EXPECT_NEAR(gain_at(c.target.x, c.target.y, c.target.z) / power(c.byte), 1.0, 1e-3)
        << c.horizontal << " " << c.vertical << " " << c.rotation;
  }
}

TEST_F(PointResponse, UnservedBandHoldsPlaceholderSlotsOnly) {
  m.flat_type();
  DrawObject* o = m.speaker(0, 0, 0, 1e6f);
  speaker_of(o).intensity[6] = 500.0f;  // not above 1000: band 6 not served
  auto r = run(0, 1);
  r->compute(2, 0, 0);
  EXPECT_EQ(r->context.count, 1u);
  EXPECT_FLOAT_EQ(r->buffer.bands[6].amplitudes[0], 0.001f);
  EXPECT_FLOAT_EQ(r->buffer.bands[6].times[0], 10000.0f);
  EXPECT_FLOAT_EQ(r->buffer.bands[6].summed, 1.0f);
  EXPECT_FLOAT_EQ(r->buffer.bands[6].first_time, 10000.0f);
  EXPECT_GT(r->buffer.bands[0].summed, 1.0f);
}

// Each band sums the arrivals strictly earlier than its first arrival +
// 36 ms, in every summation mode: one just before that edge counts, one on
// it or just behind it does not; one before the first arrival counts.
TEST_F(PointResponse, SummingWindowEndsJustBeforeItsEdge) {
  const float first = 0.02f;
  const float edge = first + 0.036f;
  struct Case {
    const char* what;
    float time;
    bool counts;
  } cases[] = {
      {"5 ms before the first arrival", first - 0.005f, true},
      {"1 us before the edge", edge - 1e-6f, true},
      {"on the edge", edge, false},
      {"1 us behind the edge", edge + 1e-6f, false},
  };
  // The first arrival alone, or with one more arrival at `time`.
  auto summed = [&](int mode, int arrivals, float time) {
    auto r = run(0, mode);
    RespContext& c = r->context;
    for (ArrivalBand& band : r->buffer.bands) {
      band.times[0] = first, band.amplitudes[0] = 1000.0f;
      band.times[1] = time, band.amplitudes[1] = 10.0f;
      band.first_time = first;
      band.first_index = 0;
    }
    c.count = uint32_t(arrivals);
    resp_sum_band_arrivals(c);
    return r->buffer.bands[3].summed;
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EXPECT_FLOAT_EQ(summed(1, 2, k.time), k.counts ? 1011.0f : 1001.0f);  // energies add
    for (int mode : {2, 3}) {
      SCOPED_TRACE(mode);
      if (k.counts)
        EXPECT_NE(summed(mode, 2, k.time), summed(mode, 1, k.time));
      else
        EXPECT_EQ(summed(mode, 2, k.time), summed(mode, 1, k.time));
    }
  }
}

TEST_F(PointResponse, LaterMuchStrongerArrivalBecomesTheFirst) {
  m.flat_type();
  m.speaker(1, 0, 0, 1e4f);   // near, weak: 1e4 at the receiver
  m.speaker(30, 0, 0, 2e8f);  // 29 m later, 2e8/900 = 2.2e5 > 17.782 x 1e4
  auto r = run(0, 1);
  const ArrivalBand& b = r->compute(0, 0, 0);
  EXPECT_EQ(b.first_index, 1u);
  EXPECT_NEAR(b.first_time, 30.0 / 343.0, 1e-6);
  // The weak early arrival lies before the window start but inside its 36 ms.
  EXPECT_NEAR(b.summed - 1.0, 1e4 + 2e8 / 900.0, 1.0);
}

// Each band sums what arrives within 36 ms of its own first arrival. Three
// loudspeakers 1, 5 and 16 m from the receiver: the one at 5 m is so loud
// in the upper three bands (1e8) that it becomes their first arrival, so
// the one at 16 m (32 ms after it, 44 ms after the nearest) falls inside
// their window and outside that of the lower four bands. In every mode it
// changes the upper bands' sums and none of the lower ones'.
TEST_F(PointResponse, EachBandSumsWithinItsOwnFirstArrivalsWindow) {
  m.flat_type();
  m.speaker(1, 0, 0, 1e4f);
  DrawObject* loud = m.speaker(5, 0, 0, 1e4f);
  for (int b = 4; b < 7; ++b) speaker_of(loud).intensity[b] = 1e8f;
  // The summed values of every band, in each summation mode.
  auto sums = [&](int mode) {
    auto r = run(0, mode);
    r->compute(0, 0, 0);
    std::vector<float> summed;
    for (const ArrivalBand& band : r->buffer.bands) summed.push_back(band.summed);
    return summed;
  };
  {
    auto r = run(0, 1);
    r->compute(0, 0, 0);
    for (int b = 0; b < 7; ++b)
      EXPECT_NEAR(r->buffer.bands[b].first_time, (b < 4 ? 1.0 : 5.0) / 343.0, 1e-7) << b;
  }
  std::vector<float> two[3] = {sums(1), sums(2), sums(3)};
  m.speaker(16, 0, 0, 1e6f);
  std::vector<float> three[3] = {sums(1), sums(2), sums(3)};
  auto v = [](int b, double d, double intensity) { return std::pow(AIR[b], d) * intensity / (d * d); };
  for (int b = 0; b < 7; ++b) {
    bool upper = b >= 4;
    double expected = 1.0 + v(b, 1, 1e4) + v(b, 5, upper ? 1e8 : 1e4) + (upper ? v(b, 16, 1e6) : 0.0);
    EXPECT_NEAR(three[0][size_t(b)], expected, expected * 2e-6) << b;
    for (int mode = 1; mode <= 3; ++mode) {
      if (upper)
        EXPECT_NE(three[mode - 1][size_t(b)], two[mode - 1][size_t(b)]) << "mode " << mode << " band " << b;
      else
        EXPECT_EQ(three[mode - 1][size_t(b)], two[mode - 1][size_t(b)]) << "mode " << mode << " band " << b;
    }
  }
}

TEST_F(PointResponse, OneFaceShadowsTheDirectSound) {
  m.flat_type();
  m.floor(LAYER_ROOM, -1, 1, -1, 1, 2.5f, 1);
  m.speaker(0, 0, 5, 1e6f);
  m.build_faces();
  for (int tree : {0, 1}) {
    auto r = run(RESP_SHADOWING, 1, tree);
    EXPECT_FLOAT_EQ(r->compute(0, 0, 0).summed, 1.0f) << tree;   // behind the face
    EXPECT_EQ(r->context.count, 0u);
    EXPECT_FLOAT_EQ(r->compute(0, 0, 0).first_time, 10000.0f);
    EXPECT_NEAR(r->compute(5, 0, 0).summed - 1.0, 1e6 / 50.0, 0.1) << tree;  // passes beside it
  }
  // Without shadowing the face does not matter.
  auto open = run(0, 1);
  EXPECT_NEAR(open->compute(0, 0, 0).summed - 1.0, 1e6 / 25.0, 0.1);
}

// A worker starts its context again for each run and keeps its lists'
// memory: the region numbers start again too, so no list of the last run may
// pass for the new run's.
TEST_F(PointResponse, AContextStartedAgainTakesNoListOfItsLastRun) {
  m.flat_type();
  m.floor(LAYER_ROOM, 10, 12, -1, 1, 2.5f, 1);  // away from the path
  m.speaker(0, 0, 5, 1e6f);
  const float region[6] = {-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f};
  ArrivalBuffer buffer;
  RespContext c;
  RespRunTables tables;
  auto start_run = [&] {
    m.build_faces();
    m.prepare_speakers();
    resp_prepare_run(tables, m.response());
    resp_init_context(c, &buffer, m.response());
    c.flags = RESP_SHADOWING;
    c.run = &tables;
    resp_set_region(c, region);
    resp_compute_point_in(c, WorldPoint{0, 0, 0});
    return buffer.bands[0].summed;
  };
  EXPECT_NEAR(start_run() - 1.0, 1e6 / 25.0, 0.1);
  m.floor(LAYER_ROOM, -1, 1, -1, 1, 2.5f, 1);  // now between them
  EXPECT_FLOAT_EQ(start_run(), 1.0f);
}

TEST_F(PointResponse, LoudspeakerOnAWallIsNotShadowedByThatWall) {
  m.flat_type();
  // A leaning wall through the origin (x + z / 2 = 0), the loudspeaker on it.
  m.polygon(LAYER_ROOM, {{1, -5, -2}, {1, 5, -2}, {-1, 5, 2}, {-1, -5, 2}}, 1);
  m.speaker(0, 0, 0, 1e6f);
  m.build_faces();
  for (int tree : {0, 1}) {
    auto r = run(RESP_SHADOWING, 1, tree);
    EXPECT_NEAR(r->compute(4, 0, 1).summed - 1.0, 1e6 / 17.0, 0.1) << tree;
  }
}

TEST_F(PointResponse, FirstReflectionOffOneFaceHasItsWeightAndDelay) {
  m.flat_type();
  m.set_materials(0.2f);
  m.floor(LAYER_ROOM, -50, 50, -50, 50, 0, 1);
  m.speaker(0, 0, 2, 1e6f);
  m.build_faces();
  for (uint32_t flags : {uint32_t(RESP_FIRST_REFLECTION), uint32_t(RESP_FIRST_REFLECTION | RESP_SHADOWING)}) {
    auto r = run(flags, 1);
    const ArrivalBand& b = r->compute(4, 0, 2);
    ASSERT_EQ(r->context.count, 2u);
    double path = std::sqrt(32.0);
    EXPECT_NEAR(b.times[0], 4.0 / 343.0, 1e-7);
    EXPECT_NEAR(b.times[1], path / 343.0, 1e-7);        // 4.83 ms after the direct sound
    EXPECT_NEAR(b.amplitudes[1], 0.8 * 1e6 / 32.0, 0.05);  // weight 1 - 0.2
    EXPECT_NEAR(b.summed - 1.0, 1e6 / 16.0 + 0.8 * 1e6 / 32.0, 0.1);
    EXPECT_NEAR(r->buffer.bands[6].amplitudes[1], 0.8 * std::pow(0.965, path) * 1e6 / 32.0, 0.05);
  }
}

TEST_F(PointResponse, ShadowingLimitsTheReflectionWindow) {
  m.flat_type();
  m.set_materials(0.0f);
  m.floor(LAYER_ROOM, -50, 50, -50, 50, 0, 1);
  m.speaker(0, 0, 10, 1e6f);
  m.build_faces();
  // Direct 1 m; via the floor 401 m^2 > 1 + 144: dropped with shadowing only.
  auto open = run(RESP_FIRST_REFLECTION);
  open->compute(1, 0, 10);
  EXPECT_EQ(open->context.count, 2u);
  auto limited = run(RESP_FIRST_REFLECTION | RESP_SHADOWING);
  limited->compute(1, 0, 10);
  EXPECT_EQ(limited->context.count, 1u);
}

TEST_F(PointResponse, ArrivalBufferIsNeverOverrun) {
  m.flat_type();
  for (int i = 0; i < 2100; ++i) m.speaker(float(i % 50), float(i / 50), 3, 1e6f);
  auto r = run(0, 1);
  r->compute(0, 0, 0);
  EXPECT_EQ(r->context.count, uint32_t(MAX_ARRIVALS));
  EXPECT_EQ(r->context.dropped, 2100u - MAX_ARRIVALS);
}

}  // namespace

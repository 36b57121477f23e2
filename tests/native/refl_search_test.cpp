#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <vector>

#include "acoustic_model.h"
#include "acoustics/ray_geom.h"
#include "acoustics/ray_path.h"
#include "acoustics/refl_search.h"
#include "framework/le_bytes.h"

using namespace acoustic_model;

namespace {

struct Path {
  int reflections;
  std::vector<PathEntry> entries;
  double length() const {
    double l = 0;
    for (size_t i = 1; i < entries.size(); ++i)
      l += std::hypot(double(entries[i].x) - entries[i - 1].x, double(entries[i].y) - entries[i - 1].y,
                      double(entries[i].z) - entries[i - 1].z);
    return l;
  }
};

std::vector<Path> decode(const std::vector<uint8_t>& bytes) {
  std::vector<Path> paths;
  size_t at = 0;
  while (at + PATH_HEAD_BYTES <= bytes.size()) {
    Path p;
    p.reflections = int16_t(le_get_u16(&bytes[at]));
    at += PATH_HEAD_BYTES;
    for (int i = 0; i < p.reflections + 2; ++i, at += PATH_ENTRY_BYTES)
      p.entries.push_back(PathEntry{le_get_u16(&bytes[at]), le_get_f32(&bytes[at + 2]), le_get_f32(&bytes[at + 6]),
                                    le_get_f32(&bytes[at + 10])});
    paths.push_back(p);
  }
  return paths;
}

class ReflSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    clear_model();
    model.set_materials(0.2f);
  }
  void TearDown() override { clear_model(); }
  LocalModel model;
  ReflRunSettings run{1, 0};  // the plain loop unless a test says otherwise
  std::vector<uint8_t> search(const WorldPoint& r, int image_order, int ray_order = 0, int ray_min = 0) {
    return search_paths(model, run, r, image_order, ray_order, ray_min);
  }
};

// Image lattice of a box 0..L: per axis the images 2aL + s (2|a|
// reflections) and 2aL - s (|2a - 1| reflections).
std::vector<double> lattice_lengths(const double box[3], const double s[3], const double r[3], int order) {
  std::vector<double> out;
  for (int a = -3; a <= 3; ++a)
    for (int b = -3; b <= 3; ++b)
      for (int c = -3; c <= 3; ++c)
        for (int signs = 0; signs < 8; ++signs) {
          int ints[3] = {a, b, c};
          int n = 0;
          double d2 = 0;
          for (int k = 0; k < 3; ++k) {
            bool minus = signs & (1 << k);
            double x = 2.0 * ints[k] * box[k] + (minus ? -s[k] : s[k]);
            n += minus ? std::abs(2 * ints[k] - 1) : 2 * std::abs(ints[k]);
            d2 += (x - r[k]) * (x - r[k]);
          }
          if (n == order) out.push_back(std::sqrt(d2));
        }
  std::sort(out.begin(), out.end());
  return out;
}

TEST_F(ReflSearch, ShoeboxImageSourcesMatchTheLattice) {
  const double box[3] = {10, 8, 4}, s[3] = {2.5, 3.0, 1.7}, r[3] = {7.2, 5.1, 1.2};
  model.box(0, 0, 0, 10, 8, 4);
  model.speaker(float(s[0]), float(s[1]), float(s[2]), 1e6f);
  std::vector<Path> paths = decode(search({float(r[0]), float(r[1]), float(r[2])}, 3));
  const size_t expected[4] = {1, 6, 18, 38};
  for (int order = 0; order <= 3; ++order) {
    std::vector<double> found;
    for (const Path& p : paths)
      if (p.reflections == order) found.push_back(p.length());
    std::sort(found.begin(), found.end());
    std::vector<double> lattice = lattice_lengths(box, s, r, order);
    ASSERT_EQ(lattice.size(), expected[order]);
    ASSERT_EQ(found.size(), expected[order]) << "order " << order;
    for (size_t i = 0; i < found.size(); ++i) EXPECT_NEAR(found[i], lattice[i], 1e-3) << "order " << order;
  }
  // Every path runs source -> faces -> receiver, each reflection on its own face.
  for (const Path& p : paths) {
    EXPECT_EQ(p.entries.front().tag, PATH_TAG_SOURCE);
    EXPECT_EQ(p.entries.back().tag, PATH_TAG_RECEIVER);
    for (int i = 1; i <= p.reflections; ++i) EXPECT_LT(p.entries[size_t(i)].tag, 6);
  }
}

TEST_F(ReflSearch, FreeStandingWallHidesTheReceiver) {
  model.box(0, 0, 0, 20, 10, 5);
  // A two-sided wall across the middle (both faces), from floor to 4 m.
  model.polygon(LAYER_ROOM, {{10, 2, 0}, {10, 8, 0}, {10, 8, 4}, {10, 2, 4}}, 1);
  model.polygon(LAYER_ROOM, {{10, 2, 0}, {10, 2, 4}, {10, 8, 4}, {10, 8, 0}}, 1);
  model.speaker(5, 5, 2, 1e6f);
  std::vector<Path> paths = decode(search({14, 5, 2}, 1));
  for (const Path& p : paths) EXPECT_NE(p.reflections, 0) << "direct path through the wall";
  // The ceiling reflection passes over the wall; the floor one is blocked.
  auto via = [&](float z) {
    return std::any_of(paths.begin(), paths.end(), [&](const Path& p) {
      return p.reflections == 1 && std::fabs(p.entries[1].z - z) < 1e-3;
    });
  };
  EXPECT_TRUE(via(5.0f));
  EXPECT_FALSE(via(0.0f));
  // Without the wall the direct path is there.
  for (int i = 0; i < 2; ++i) model.free(model.tail->prev);
  paths = decode(search({14, 5, 2}, 1));
  EXPECT_TRUE(std::any_of(paths.begin(), paths.end(), [](const Path& p) { return p.reflections == 0; }));
}

// A one-sided wall leaning over the receiver: the line from the source's
// image through the receiver meets the wall beyond the receiver, inside the
// wall's box, but no sound reflects off its back.
TEST_F(ReflSearch, ReceiverBehindALeaningWallGetsNoReflectionOffIt) {
  model.box(0, 0, 0, 14, 10, 6);
  model.polygon(LAYER_ROOM, {{4, 6, 0}, {7, 6, 3}, {7, 9.2f, 3}, {4, 9.2f, 0}}, 1);  // facing up and toward -x
  model.speaker(2.5f, 7.3f, 1.7f, 1e6f);
  std::vector<Path> paths = decode(search({6.2f, 7.6f, 1.3f}, 2));
  ASSERT_FALSE(paths.empty());
  for (const Path& p : paths)
    for (int i = 1; i <= p.reflections; ++i) {
      const PathEntry& e = p.entries[size_t(i)];
      EXPECT_FALSE(std::fabs(e.z - (e.x - 4.0f)) < 1e-3f && e.y > 6.0f && e.y < 9.2f)
          << "reflected off the leaning wall at " << e.x << ", " << e.y << ", " << e.z;
    }
  EXPECT_FALSE(std::any_of(paths.begin(), paths.end(), [](const Path& p) { return p.reflections == 0; }));
}

// Rays that find the same image source each bring their own path: in a
// shoebox the same sequence of faces comes back from neighbouring rays,
// through slightly different points.
TEST_F(ReflSearch, PathsFoundByNeighbouringRaysAreKeptApart) {
  model.box(0, 0, 0, 10, 8, 4);
  model.speaker(2.5f, 3.0f, 1.7f, 1e6f);
  std::vector<Path> paths = decode(search({7.2f, 5.1f, 1.2f}, 1, 5, 3));
  std::map<std::vector<uint16_t>, std::vector<const Path*>> by_faces;
  for (const Path& p : paths) {
    if (p.reflections < 3) continue;
    std::vector<uint16_t> faces;
    for (int i = 1; i <= p.reflections; ++i) faces.push_back(p.entries[size_t(i)].tag);
    by_faces[faces].push_back(&p);
  }
  ASSERT_FALSE(by_faces.empty());
  int repeated = 0;
  for (const auto& [faces, found] : by_faces) {
    if (found.size() < 2) continue;
    repeated += 1;
    EXPECT_NE(found[0]->entries[1].x + found[0]->entries[1].y + found[0]->entries[1].z,
              found[1]->entries[1].x + found[1]->entries[1].y + found[1]->entries[1].z);
  }
  EXPECT_GT(repeated, 0);
}

void build_box_walls(LocalModel& model, bool tiled);

TEST_F(ReflSearch, OrderRules) {
  struct {
    int faces, speakers, order;
  } point[] = {{1, 1, 3}, {2, 1, 3}, {28, 1, 3}, {29, 1, 2}, {148, 1, 2}, {149, 1, 1}, {22027, 1, 1}, {7, 4, 3}, {300, 3, 1}};
  for (auto& c : point) EXPECT_EQ(refl_point_order(c.faces, c.speakers), c.order) << c.faces << " x " << c.speakers;
}

// The cost of the image sources, counted by hand: the search enumerates
// the faces once for every loudspeaker and every image of an order below
// the search's that a path can still leave. Between two facing walls each
// order has two images; in a box six first-order images and thirty of the
// second (every wall is seen through every other).
TEST_F(ReflSearch, ImageSourceCostCountsTheImagesTheSearchExpands) {
  model.floor(LAYER_ROOM, 0, 10, 0, 10, 0, 1);
  model.polygon(LAYER_ROOM, {{0, 0, 5}, {0, 10, 5}, {10, 10, 5}, {10, 0, 5}}, 1);  // the ceiling, facing down
  model.speaker(4, 3, 2, 1e6f);
  ReflInput input = model.refl_input(ReflRunSettings{4, 1});
  const double walls[] = {0, 2 * 1, 2 * 3, 2 * 5, 2 * 7, 2 * 21};  // orders 0 .. 4, and 11
  for (int order = 1; order <= 4; ++order)
    EXPECT_EQ(refl_image_source_cost(input, order, 1e12), walls[order]) << "walls, order " << order;
  EXPECT_EQ(refl_image_source_cost(input, 11, 1e12), walls[5]);
  model.clear();
  model.set_materials(0.2f);
  model.box(0, 0, 0, 9, 7, 4);
  model.speaker(3, 2, 1.5f, 1e6f);
  model.speaker(6, 5, 2.5f, 1e6f);
  input = model.refl_input(ReflRunSettings{1, 0});
  EXPECT_EQ(refl_image_source_cost(input, 1, 1e12), 6 * 2);
  EXPECT_EQ(refl_image_source_cost(input, 2, 1e12), 6 * 2 * (1 + 6));
  EXPECT_EQ(refl_image_source_cost(input, 3, 1e12), 6 * 2 * (1 + 6 + 30));
  // Counting stops past the cap, still above it.
  double capped = refl_image_source_cost(input, 3, 100);
  EXPECT_GT(capped, 100);
  EXPECT_LE(capped, 6 * 2 * (1 + 6 + 30));
}

// The ray command's order goes to image sources up to the order whose
// search would cost more than the limit, and to rays from there on: a
// request whose last order is the first over the limit, and one just below.
TEST_F(ReflSearch, OrderSplitHandsTheFirstOrderOverTheCostLimitToRays) {
  build_box_walls(model, true);
  for (int i = 0; i < 4; ++i) model.speaker(3.0f + 4.1f * i, 2.0f + 3.3f * i, 1.2f + 1.1f * i, 1e6f);
  ReflInput input = model.refl_input(ReflRunSettings{0, 1});
  int first_over = 0;
  for (int k = 3; k <= 10 && !first_over; ++k)
    if (refl_image_source_cost(input, k, REFL_IMAGE_COST_LIMIT) > REFL_IMAGE_COST_LIMIT) first_over = k;
  ASSERT_GE(first_over, 4) << "the limit lets orders of image sources through";
  EXPECT_LE(refl_image_source_cost(input, first_over - 1, 1e12), REFL_IMAGE_COST_LIMIT);
  struct {
    int order, image, rays_from;
  } split[] = {{first_over, first_over - 1, first_over}, {first_over - 1, first_over - 1, 0},
               {40, first_over - 1, first_over}, {2, 2, 0}, {1, 1, 0}};
  for (auto& c : split) {
    int image, rays_from;
    refl_split_orders(input, c.order, &image, &rays_from);
    EXPECT_EQ(image, c.image) << "order " << c.order;
    EXPECT_EQ(rays_from, c.rays_from) << "order " << c.order;
  }
  // Without loudspeakers nothing costs anything: all image sources.
  ReflInput none = input;
  none.speaker_count = 0;
  int image, rays_from;
  refl_split_orders(none, 12, &image, &rays_from);
  EXPECT_EQ(image, 12);
  EXPECT_EQ(rays_from, 0);
}

// Turns the model's faces and loudspeakers about the tilted axis (1, 2, 3)
// through the origin and moves them, in double, rounded to float as a
// drawing in site coordinates holds them.
void turn_and_move(LocalModel& model, double degrees, const double move[3]) {
  const double k[3] = {1 / std::sqrt(14.0), 2 / std::sqrt(14.0), 3 / std::sqrt(14.0)};
  double a = degrees * 3.14159265358979323846 / 180.0, c = std::cos(a), s = std::sin(a);
  auto place = [&](float* x, float* y, float* z) {
    const double p[3] = {*x, *y, *z};
    double along = k[0] * p[0] + k[1] * p[1] + k[2] * p[2];
    const double cross[3] = {k[1] * p[2] - k[2] * p[1], k[2] * p[0] - k[0] * p[2], k[0] * p[1] - k[1] * p[0]};
    double q[3];
    for (int i = 0; i < 3; ++i) q[i] = c * p[i] + s * cross[i] + (1 - c) * along * k[i] + move[i];
    *x = float(q[0]), *y = float(q[1]), *z = float(q[2]);
  };
  for (DrawObject* o = model.head; o; o = o->next) {
    for (uint32_t i = 0; i < o->node_count; ++i) place(&o->nodes[i].x, &o->nodes[i].y, &o->nodes[i].z);
    if (o->layer == LAYER_SPEAKER) {
      float* p = speaker_of(o).position;
      place(&p[0], &p[1], &p[2]);
    }
  }
}

// A room of 18 x 13.5 x 5 m whose floor is laid in 50 x 50 tiles (2505
// faces) with one loudspeaker: its image sources of order 4 cost less than
// the limit, those of order 5 more.
void build_tiled_floor_room(LocalModel& model) {
  for (int i = 0; i < 50; ++i)
    for (int j = 0; j < 50; ++j)
      model.floor(LAYER_ROOM, 0.36f * i, 0.36f * (i + 1), 0.27f * j, 0.27f * (j + 1), 0, 1);
  model.box(0, 0, 0, 18, 13.5f, 5);
  model.free(model.tail->prev->prev->prev->prev->prev);  // the box's own floor
  model.speaker(3, 4, 2.5f, 1e6f);
}

// The ray command's order is split the same wherever the room lies: turned
// about a tilted axis, at the origin, 1.5 km and 10 km away, as a building
// drawn in site coordinates lies.
TEST_F(ReflSearch, OrderSplitIsTheSameWhereverTheRoomLies) {
  const double moves[3][3] = {{0, 0, 0}, {1200, 900, 0}, {8000, 6000, 0}};
  for (double degrees : {0.0, 41.0})
    for (const double* move : moves) {
      SCOPED_TRACE(testing::Message() << degrees << " degrees, moved " << move[0] << ", " << move[1]);
      model.clear();
      build_tiled_floor_room(model);
      turn_and_move(model, degrees, move);
      ReflInput input = model.refl_input(ReflRunSettings{0, 1});
      ASSERT_EQ(g_face_count, 2505);
      int image, rays_from;
      refl_split_orders(input, 6, &image, &rays_from);
      EXPECT_EQ(image, 4);
      EXPECT_EQ(rays_from, 5);
    }
}

TEST_F(ReflSearch, RayTablesGiveTheDirectionsOfTheSearch) {
  float c[400], s[400];
  int steps[201];
  refl_ray_tables(c, s, steps);
  int rays = 0;
  for (int j = 1; j <= 199; ++j) rays += (399 / steps[j]) + 1;
  EXPECT_EQ(rays, REFL_RAYS_PER_SOURCE);
  EXPECT_EQ(steps[100], 1);
  WorldPoint d = refl_ray_direction(c, s, 100, 100);  // straight along +y
  EXPECT_NEAR(d.x, 0.0f, 1e-3);
  EXPECT_NEAR(d.y, 0.0f, 1e-3);
  EXPECT_NEAR(d.z, 1000.0f, 1e-3);
}

// A room with obstacles, slopes and a concave face, several loudspeakers:
// every way of running the search writes the same bytes.
void build_irregular_room(LocalModel& model, int speakers) {
  model.box(0, 0, 0, 24, 16, 9);
  model.polygon(LAYER_ROOM, {{3, 3, 0}, {9, 3, 0}, {9, 7, 2.5f}, {3, 7, 2.5f}}, 1);              // ramp
  model.polygon(LAYER_ROOM, {{14, 2, 1}, {20, 2, 1}, {20, 9, 1}, {17, 5, 1}, {14, 9, 1}}, 1);     // concave platform
  model.polygon(LAYER_ROOM, {{6, 12, 0}, {6, 12, 6}, {10, 15, 6}, {10, 15, 0}}, 1);               // slanted wall
  model.polygon(LAYER_ROOM, {{6, 12, 0}, {10, 15, 0}, {10, 15, 6}, {6, 12, 6}}, 1);               // its back
  model.polygon(LAYER_ROOM, {{2, 1, 8}, {2, 15, 8.5f}, {22, 15, 7.5f}, {22, 1, 7}}, 1);          // sloped reflector
  for (int i = 0; i < speakers; ++i) model.speaker(4.0f + 6.5f * i, 10.0f - 2.0f * i, 3.0f + 0.7f * i, 1e6f);
}

TEST_F(ReflSearch, FastPathsWriteTheSameImagePathsAsThePlainLoop) {
  build_irregular_room(model, 3);
  WorldPoint r{18.3f, 11.7f, 1.6f};
  run = ReflRunSettings{1, 0};
  std::vector<uint8_t> plain = search(r, 3);
  ASSERT_GT(decode(plain).size(), 100u);
  for (ReflRunSettings s : {ReflRunSettings{1, 1}, ReflRunSettings{4, 1}, ReflRunSettings{3, 0}}) {
    run = s;
    EXPECT_EQ(search(r, 3), plain) << "threads " << s.threads << " tree " << s.use_tree;
  }
}

// A box 9 x 7 x 4 m turned about two axes: every face leans, none is
// parallel to an axis, so each face's box is larger than the face.
WorldPoint turned(float x, float y, float z) {
  const float c1 = std::cos(0.35f), s1 = std::sin(0.35f), c2 = std::cos(0.2f), s2 = std::sin(0.2f);
  float x1 = c1 * x - s1 * y, y1 = s1 * x + c1 * y;
  return WorldPoint{x1 + 20.0f, c2 * y1 - s2 * z + 20.0f, s2 * y1 + c2 * z + 5.0f};
}

void build_turned_box(LocalModel& model) {
  WorldPoint p[8];
  for (int i = 0; i < 8; ++i) p[i] = turned(i & 1 ? 9 : 0, i & 2 ? 7 : 0, i & 4 ? 4 : 0);
  const int quads[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {1, 5, 7, 3}, {3, 7, 6, 2}, {2, 6, 4, 0}};
  for (const auto& q : quads) model.polygon(LAYER_ROOM, {p[q[0]], p[q[1]], p[q[2]], p[q[3]]}, 1);
}

// A box whose walls are tiles and triangles, the loudspeaker 2 cm in front
// of a wall and the receiver near a corner.
void build_tiled_corner_room(LocalModel& model) {
  const float X = 8, Y = 6, Z = 3;
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j) {
      float x0 = X * i / 2, x1 = X * (i + 1) / 2, y0 = Y * j / 2, y1 = Y * (j + 1) / 2;
      model.polygon(LAYER_ROOM, {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}}, 1);
      model.polygon(LAYER_ROOM, {{x0, y0, Z}, {x0, y1, Z}, {x1, y1, Z}}, 1);
      model.polygon(LAYER_ROOM, {{x0, y0, Z}, {x1, y1, Z}, {x1, y0, Z}}, 1);
    }
  for (int i = 0; i < 2; ++i) {
    float x0 = X * i / 2, x1 = X * (i + 1) / 2;
    model.polygon(LAYER_ROOM, {{x0, 0, 0}, {x0, 0, Z}, {x1, 0, Z}, {x1, 0, 0}}, 1);
    model.polygon(LAYER_ROOM, {{x0, Y, 0}, {x1, Y, 0}, {x1, Y, Z}}, 1);
    model.polygon(LAYER_ROOM, {{x0, Y, 0}, {x1, Y, Z}, {x0, Y, Z}}, 1);
  }
  model.polygon(LAYER_ROOM, {{0, 0, 0}, {0, Y, 0}, {0, Y, Z}, {0, 0, Z}}, 1);
  model.polygon(LAYER_ROOM, {{X, 0, 0}, {X, 0, Z}, {X, Y, Z}, {X, Y, 0}}, 1);
  model.polygon(LAYER_ROOM, {{3, 2, 1.5f}, {4.5f, 2, 1.5f}, {4.5f, 3.2f, 2.2f}, {3, 3.2f, 2.2f}}, 1);  // hanging panel
  model.polygon(LAYER_ROOM, {{3, 2, 1.5f}, {3, 3.2f, 2.2f}, {4.5f, 3.2f, 2.2f}, {4.5f, 2, 1.5f}}, 1);  // its back
}

struct TestRoom {
  const char* name;
  void (*build)(LocalModel&);
  WorldPoint speaker, receiver;
};
const TestRoom PRUNING_ROOMS[] = {
    {"irregular", [](LocalModel& m) { build_irregular_room(m, 0); }, {4.0f, 10.0f, 3.0f}, {18.3f, 11.7f, 1.6f}},
    {"turned box", build_turned_box, turned(3, 5, 2), turned(7.2f, 1.5f, 1.2f)},
    {"tiled corner", build_tiled_corner_room, {7.98f, 1.3f, 1.1f}, {0.4f, 5.5f, 1.2f}},
    // Mirror images of each other in the seam x = 4: reflections on the seams.
    {"seams", build_tiled_corner_room, {2.0f, 3.0f, 1.0f}, {6.0f, 3.0f, 1.0f}},
};

// Every room face of the model moved by (dx, dy, 0).
void move_faces(LocalModel& model, float dx, float dy) {
  for (DrawObject* o = model.head; o; o = o->next)
    for (uint32_t i = 0; i < o->node_count; ++i) o->nodes[i].x += dx, o->nodes[i].y += dy;
}

// The fast search passes over branches no path can reach; it must still
// find every path of the plain loop, in the same order, up to order 4, with
// the room at the origin and 10 km away along x and y, as drawings from
// site plans lie (where single precision resolves only a millimetre).
TEST_F(ReflSearch, PrunedSearchFindsThePlainLoopsPathsInItsOrder) {
  for (const TestRoom& room : PRUNING_ROOMS)
    for (float far : {0.0f, 10000.0f}) {
      model.clear();
      model.set_materials(0.2f);
      room.build(model);
      move_faces(model, far, far);
      model.speaker(room.speaker.x + far, room.speaker.y + far, room.speaker.z, 1e6f);
      WorldPoint receiver{room.receiver.x + far, room.receiver.y + far, room.receiver.z};
      run = ReflRunSettings{1, 0};
      std::vector<uint8_t> plain = search(receiver, 4);
      std::vector<Path> paths = decode(plain);
      ASSERT_TRUE(std::any_of(paths.begin(), paths.end(), [](const Path& p) { return p.reflections == 4; }))
          << room.name << " at " << far;
      for (ReflRunSettings s : {ReflRunSettings{1, 1}, ReflRunSettings{4, 1}}) {
        run = s;
        EXPECT_EQ(search(receiver, 4), plain) << room.name << " at " << far << ", threads " << s.threads;
      }
    }
}

// A box 20 x 15 x 8 m with its walls whole, or in tiles of about 2 m (a
// grid whose seams fall between single-precision values), the tiles of the
// floor and the wall y = 0 cut again into triangles along a diagonal.
void build_box_walls(LocalModel& model, bool tiled) {
  const float X = 20, Y = 15, Z = 8;
  auto rect = [&](int nu, int nv, bool triangles, auto corner) {
    if (!tiled) nu = nv = 1, triangles = false;
    for (int i = 0; i < nu; ++i)
      for (int j = 0; j < nv; ++j) {
        WorldPoint a = corner(float(i) / nu, float(j) / nv), b = corner(float(i + 1) / nu, float(j) / nv),
                   c = corner(float(i + 1) / nu, float(j + 1) / nv), d = corner(float(i) / nu, float(j + 1) / nv);
        if (!triangles) {
          model.polygon(LAYER_ROOM, {a, b, c, d}, 1);
        } else {
          model.polygon(LAYER_ROOM, {a, b, c}, 1);
          model.polygon(LAYER_ROOM, {a, c, d}, 1);
        }
      }
  };
  // Each corner function runs over its face with the normal into the room.
  rect(10, 7, true, [&](float u, float v) { return WorldPoint{X * u, Y * v, 0}; });
  rect(7, 10, false, [&](float u, float v) { return WorldPoint{X * v, Y * u, Z}; });
  rect(5, 10, true, [&](float u, float v) { return WorldPoint{X * v, 0, Z * u}; });
  rect(10, 5, false, [&](float u, float v) { return WorldPoint{X * u, Y, Z * v}; });
  rect(9, 3, false, [&](float u, float v) { return WorldPoint{0, Y * u, Z * v}; });
  rect(3, 9, false, [&](float u, float v) { return WorldPoint{X, Y * v, Z * u}; });
}

// Where tiles of one plane meet, a reflection point on the seam belongs to
// exactly one of them: the tiled box finds the paths of the whole box, each
// once, at the same points (the whole box's 63, 129 and 231 paths up to
// orders 3, 4 and 5 from this loudspeaker to this receiver).
TEST_F(ReflSearch, TiledWallsReflectAsTheWholeWalls) {
  const WorldPoint speaker{5.3f, 4.1f, 2.7f}, receiver{14.2f, 9.6f, 1.2f};
  const struct {
    int order;
    size_t paths;
  } cases[] = {{3, 63}, {4, 129}, {5, 231}};
  for (const auto& c : cases) {
    std::vector<Path> found[2];
    for (int tiled = 0; tiled < 2; ++tiled) {
      model.clear();
      model.set_materials(0.2f);
      build_box_walls(model, tiled != 0);
      model.speaker(speaker.x, speaker.y, speaker.z, 1e6f);
      run = ReflRunSettings{4, 1};
      std::vector<uint8_t> bytes = search(receiver, c.order);
      if (c.order == 3) {
        run = ReflRunSettings{1, 0};
        EXPECT_EQ(search(receiver, c.order), bytes) << "the plain loop, tiled " << tiled;
      }
      found[tiled] = decode(bytes);
    }
    const std::vector<Path>&whole = found[0], &tiles = found[1];
    EXPECT_EQ(whole.size(), c.paths) << "order " << c.order;
    EXPECT_EQ(tiles.size(), whole.size()) << "order " << c.order;
    for (const Path& p : whole) {
      auto same = [&](const Path& q) {
        if (q.reflections != p.reflections) return false;
        for (size_t j = 0; j < p.entries.size(); ++j)
          if (std::fabs(p.entries[j].x - q.entries[j].x) > 1e-4f || std::fabs(p.entries[j].y - q.entries[j].y) > 1e-4f ||
              std::fabs(p.entries[j].z - q.entries[j].z) > 1e-4f)
            return false;
        return true;
      };
      EXPECT_EQ(std::count_if(tiles.begin(), tiles.end(), same), 1)
          << "order " << c.order << ", path of order " << p.reflections << " first at " << p.entries[1].x << ", "
          << p.entries[1].y << ", " << p.entries[1].z;
    }
  }
}

TEST_F(ReflSearch, FastPathsWriteTheSameRayPathsAsThePlainLoop) {
  build_irregular_room(model, 2);
  WorldPoint r{12.5f, 8.2f, 1.4f};
  run = ReflRunSettings{1, 0};
  std::vector<uint8_t> plain = search(r, 1, 6, 2);
  std::vector<Path> paths = decode(plain);
  ASSERT_GT(paths.size(), 50u);
  for (const Path& p : paths) EXPECT_TRUE(p.reflections <= 1 || (p.reflections >= 2 && p.reflections <= 6));
  run = ReflRunSettings{4, 1};
  EXPECT_EQ(search(r, 1, 6, 2), plain);
  double plain_free = refl_estimate_mean_free_path(r, ReflRunSettings{1, 0});
  EXPECT_EQ(refl_estimate_mean_free_path(r, ReflRunSettings{1, 1}), plain_free);
  EXPECT_GT(plain_free, 1.0);
}

TEST_F(ReflSearch, MeanFreePathFollowsSevenSegmentsPerRay) {
  model.box(0, 0, 0, 10, 10, 10);
  model.build_faces();
  RayTracer tracer{};
  tracer.receiver = {5, 5, 5};
  tracer.order_limit = 7;
  tracer.min_order = 8;
  tracer.capture_radius_sq = RAY_CAPTURE_RADIUS_SQ;
  tracer.direction = {1000, 300, 100};
  refl_trace_ray(tracer, {5, 5, 5}, -1);
  EXPECT_EQ(tracer.free_path_segments, 7.0);
  EXPECT_EQ(tracer.captured, 0u);
  EXPECT_EQ(tracer.depth, 0);
  // The whole estimate: a cube of 10 m has a mean free path of about 4V/S = 6.7 m.
  EXPECT_NEAR(refl_estimate_mean_free_path({5, 5, 5}, ReflRunSettings{1, 0}), 6.7, 1.5);
  model.clear();
  model.build_faces();
  EXPECT_EQ(refl_estimate_mean_free_path({5, 5, 5}, ReflRunSettings{1, 0}), 0.0);
}

}  // namespace

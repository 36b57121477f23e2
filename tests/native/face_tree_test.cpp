// The face box tree against the plain loop over every face: rays and
// segments through a room of tiles and one of whole walls, at the origin,
// moved 10 km out and turned about tilted axes there, aimed at tile corners and seams, grazing walls and ending at
// them, must find with the tree every face the loop finds, the same nearest
// one, and where a double-precision line against the polygons decides
// robustly, the faces it decides.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <ostream>
#include <random>
#include <tuple>
#include <vector>

#include "acoustic_model.h"
#include "acoustics/face_bvh.h"
#include "acoustics/ray_geom.h"

using namespace acoustic_model;

namespace {

// A room placement: turned by `degrees` about `axis` through the origin,
// then moved by `offset`; worked out in double, stored in float as a model
// is.
struct Placement {
  const char* name;
  double degrees;
  double axis[3];
  double offset[3];

  WorldPoint place(double x, double y, double z) const {
    double r = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    const double k[3] = {axis[0] / r, axis[1] / r, axis[2] / r}, v[3] = {x, y, z};
    double a = degrees * 3.14159265358979323846 / 180.0, c = std::cos(a), s = std::sin(a);
    double kv = k[0] * v[0] + k[1] * v[1] + k[2] * v[2];
    const double kxv[3] = {k[1] * v[2] - k[2] * v[1], k[2] * v[0] - k[0] * v[2], k[0] * v[1] - k[1] * v[0]};
    double w[3];
    for (int i = 0; i < 3; ++i) w[i] = v[i] * c + kxv[i] * s + k[i] * kv * (1.0 - c) + offset[i];
    return WorldPoint{float(w[0]), float(w[1]), float(w[2])};
  }
};

void PrintTo(const Placement& p, std::ostream* os) { *os << p.name; }

const Placement PLACEMENTS[] = {
    {"at the origin", 0, {0, 0, 1}, {0, 0, 0}},
    {"10 km out along x and y", 0, {0, 0, 1}, {10000, 10000, 0}},
    {"turned 17 degrees about (1, 2, 3), 10 km out along x and y", 17, {1, 2, 3}, {10000, 10000, 0}},
    {"turned 71 degrees about (-2, 1, 4), 10 km out", 71, {-2, 1, 4}, {-6000, 2000, 7700}},
};

constexpr double ROOM[3] = {12, 9, 5};

// The room shell, normals inward, in tiles: floor and ceiling 4 x 3, the
// long walls 4 x 2, the short walls 3 x 2, one short wall's tiles each cut
// into two triangles along a diagonal; or with whole walls (no seams).
void build_room(LocalModel& model, const Placement& at, bool tiled) {
  const int nx = tiled ? 4 : 1, ny = tiled ? 3 : 1, nz = tiled ? 2 : 1;
  auto quad = [&](const double (*c)[3], bool cut) {
    WorldPoint p[4];
    for (int i = 0; i < 4; ++i) p[i] = at.place(c[i][0], c[i][1], c[i][2]);
    if (cut) {
      model.polygon(LAYER_ROOM, {p[0], p[1], p[2]}, 1);
      model.polygon(LAYER_ROOM, {p[0], p[2], p[3]}, 1);
    } else {
      model.polygon(LAYER_ROOM, {p[0], p[1], p[2], p[3]}, 1);
    }
  };
  const double X = ROOM[0], Y = ROOM[1], Z = ROOM[2];
  for (int i = 0; i < nx; ++i)
    for (int j = 0; j < ny; ++j) {
      double x0 = X * i / nx, x1 = X * (i + 1) / nx, y0 = Y * j / ny, y1 = Y * (j + 1) / ny;
      const double floor[4][3] = {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}};
      const double ceiling[4][3] = {{x0, y0, Z}, {x0, y1, Z}, {x1, y1, Z}, {x1, y0, Z}};
      quad(floor, false);
      quad(ceiling, false);
    }
  for (int i = 0; i < nx; ++i)
    for (int k = 0; k < nz; ++k) {
      double x0 = X * i / nx, x1 = X * (i + 1) / nx, z0 = Z * k / nz, z1 = Z * (k + 1) / nz;
      const double front[4][3] = {{x0, 0, z0}, {x0, 0, z1}, {x1, 0, z1}, {x1, 0, z0}};
      const double back[4][3] = {{x0, Y, z0}, {x1, Y, z0}, {x1, Y, z1}, {x0, Y, z1}};
      quad(front, false);
      quad(back, false);
    }
  for (int j = 0; j < ny; ++j)
    for (int k = 0; k < nz; ++k) {
      double y0 = Y * j / ny, y1 = Y * (j + 1) / ny, z0 = Z * k / nz, z1 = Z * (k + 1) / nz;
      const double left[4][3] = {{0, y0, z0}, {0, y1, z0}, {0, y1, z1}, {0, y0, z1}};
      const double right[4][3] = {{X, y0, z0}, {X, y0, z1}, {X, y1, z1}, {X, y1, z0}};
      quad(left, false);
      quad(right, tiled);
    }
}

struct Segment {
  WorldPoint a, d;
};

// The rays and segments of the room, in its own coordinates before placing:
// from inner points to every tile corner and edge middle and on beyond it
// (hits on and near seams and the room's edges), ending just short of and
// just past a wall, grazing the floor and a wall at a few tenths of a
// degree, along a floor seam, and in random directions.
std::vector<Segment> room_segments(const Placement& at) {
  std::vector<Segment> out;
  auto add = [&](const double* from, const double* to) {
    WorldPoint a = at.place(from[0], from[1], from[2]), b = at.place(to[0], to[1], to[2]);
    out.push_back(Segment{a, WorldPoint{b.x - a.x, b.y - a.y, b.z - a.z}});
  };
  const double starts[][3] = {{3.1, 2.3, 1.7}, {8.6, 6.2, 3.9}, {0.4, 8.1, 0.3}};
  std::vector<std::array<double, 3>> targets;
  for (int i = 0; i <= 4; ++i)
    for (int j = 0; j <= 3; ++j)
      for (double z : {0.0, ROOM[2]}) {
        targets.push_back({ROOM[0] * i / 4, ROOM[1] * j / 3, z});
        targets.push_back({ROOM[0] * (i + 0.5) / 4, ROOM[1] * j / 3, z});
      }
  for (int i = 0; i <= 4; ++i)
    for (int k = 0; k <= 2; ++k)
      for (double y : {0.0, ROOM[1]}) targets.push_back({ROOM[0] * i / 4, y, ROOM[2] * k / 2});
  for (int j = 0; j <= 3; ++j)
    for (int k = 0; k <= 2; ++k)
      for (double x : {0.0, ROOM[0]}) {
        targets.push_back({x, ROOM[1] * j / 3, ROOM[2] * k / 2});
        targets.push_back({x, ROOM[1] * (j + 0.37) / 3, ROOM[2] * (k + 0.61) / 2});  // the diagonal's side
      }
  for (const auto& s : starts)
    for (const auto& t : targets) {
      for (double beyond : {1.5, 1.0 + 1e-6, 1.0 - 1e-6}) {
        const double end[3] = {s[0] + beyond * (t[0] - s[0]), s[1] + beyond * (t[1] - s[1]),
                               s[2] + beyond * (t[2] - s[2])};
        add(s, end);
      }
    }
  const double grazing[][2][3] = {
      {{0.5, 0.5, 0.02}, {11.5, 8.5, -0.03}},    // the floor, 0.3 degrees
      {{0.3, 8.97, 2.4}, {11.8, 9.05, 2.6}},     // the back wall, 0.4 degrees
      {{3.0, 0.2, 2.0}, {3.0, 8.8, -0.1}},       // down onto the floor seam x = 3
      {{11.9, 0.1, 4.9}, {-0.1, 8.9, 5.1}},      // the ceiling's diagonal
      {{0.05, 0.05, 0.05}, {12.05, 9.05, 5.05}}, // corner to corner, just off
  };
  for (const auto& g : grazing) add(g[0], g[1]);
  std::mt19937 random(52);
  std::uniform_real_distribution<double> unit(0.0, 1.0), dir(-1.0, 1.0);
  for (int n = 0; n < 300; ++n) {
    const double from[3] = {0.2 + 11.6 * unit(random), 0.2 + 8.6 * unit(random), 0.2 + 4.6 * unit(random)};
    const double to[3] = {from[0] + 30 * dir(random), from[1] + 30 * dir(random), from[2] + 30 * dir(random)};
    add(from, to);
  }
  return out;
}

// What a double-precision line says of one face: whether it crosses the
// polygon between the segment's ends (or anywhere ahead on a ray), how far
// along, and whether the float tests must agree (far enough from the
// polygon's edges and the segment's ends for their rounding).
struct Reference {
  bool hit = false;
  bool robust = false;
  double distance = 0.0;
};

Reference reference_hit(int face, const Segment& s, bool ray, double largest) {
  Reference r;
  std::vector<WorldPoint> nodes;
  face_polygon_nodes(g_face_table[face], &nodes);
  size_t n = nodes.size();
  if (n < 3) return r;
  double normal[3] = {0, 0, 0}, centre[3] = {0, 0, 0};
  for (size_t i = 0; i < n; ++i) {
    const WorldPoint &p = nodes[i], &q = nodes[(i + 1) % n];
    normal[0] += (double(p.y) - q.y) * (double(p.z) + q.z);
    normal[1] += (double(p.z) - q.z) * (double(p.x) + q.x);
    normal[2] += (double(p.x) - q.x) * (double(p.y) + q.y);
    centre[0] += p.x / double(n), centre[1] += p.y / double(n), centre[2] += p.z / double(n);
  }
  double nl = std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
  const double a[3] = {s.a.x, s.a.y, s.a.z}, d[3] = {s.d.x, s.d.y, s.d.z};
  double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  double across = (normal[0] * d[0] + normal[1] * d[1] + normal[2] * d[2]) / (nl * length);
  if (std::fabs(across) < 1e-3) return r;  // too grazing to decide
  double along = (normal[0] * (centre[0] - a[0]) + normal[1] * (centre[1] - a[1]) + normal[2] * (centre[2] - a[2])) /
                 (normal[0] * d[0] + normal[1] * d[1] + normal[2] * d[2]);
  double x[3] = {a[0] + along * d[0], a[1] + along * d[1], a[2] + along * d[2]};
  // Crossings in the projection along the normal's largest component, and
  // the distance to the nearest edge in space.
  int w = std::fabs(normal[0]) >= std::fabs(normal[1]) && std::fabs(normal[0]) >= std::fabs(normal[2]) ? 0
          : std::fabs(normal[1]) >= std::fabs(normal[2])                                               ? 1
                                                                                                        : 2;
  int p = w == 0 ? 1 : 0, q = w == 2 ? 1 : 2;
  bool inside = false;
  double edge = INFINITY;
  for (size_t i = 0; i < n; ++i) {
    const double e0[3] = {nodes[i].x, nodes[i].y, nodes[i].z};
    const double e1[3] = {nodes[(i + 1) % n].x, nodes[(i + 1) % n].y, nodes[(i + 1) % n].z};
    if ((e0[q] > x[q]) != (e1[q] > x[q]) &&
        x[p] < e0[p] + (x[q] - e0[q]) * (e1[p] - e0[p]) / (e1[q] - e0[q]))
      inside = !inside;
    double e[3] = {e1[0] - e0[0], e1[1] - e0[1], e1[2] - e0[2]}, f[3] = {x[0] - e0[0], x[1] - e0[1], x[2] - e0[2]};
    double t = (e[0] * f[0] + e[1] * f[1] + e[2] * f[2]) / (e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
    t = std::clamp(t, 0.0, 1.0);
    double g[3] = {f[0] - t * e[0], f[1] - t * e[1], f[2] - t * e[2]};
    edge = std::min(edge, std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]));
  }
  // Single precision moves a hit by some tens of units in the last place of
  // the largest coordinate across the line, divided by the angle along it;
  // hits near a seam are set on it.
  double rounding = 2e-5 * (largest + 1.0) / std::fabs(across);
  r.distance = along * length;
  r.hit = inside && along > 0.0 && (ray || along < 1.0);
  r.robust = edge > rounding && std::fabs(along * length) > rounding &&
             (ray || std::fabs((1.0 - along) * length) > rounding);
  return r;
}

// The plain test's hit of one face by the segment (ray: anywhere ahead):
// inside the polygon, ahead of the start and nearer than the end.
bool plain_hit(int face, const Segment& s, bool ray, float* dist_sq) {
  WorldPoint h;
  if (!refl_intersect_table_face(face, s.a, s.d, &h)) return false;
  WorldPoint v{h.x - s.a.x, h.y - s.a.y, h.z - s.a.z};
  *dist_sq = v.x * v.x + v.y * v.y + v.z * v.z;
  if (!(v.x * s.d.x + v.y * s.d.y + v.z * s.d.z > 0.0f)) return false;
  return ray || *dist_sq < s.d.x * s.d.x + s.d.y * s.d.y + s.d.z * s.d.z;
}

float largest_coordinate() {
  float m = 0.0f;
  for (int i = 0; i < g_face_count; ++i) {
    const float* box = &g_face_table[i].x_min;
    for (int k = 0; k < 6; ++k) m = std::max(m, std::fabs(box[k]));
  }
  return m;
}

class FaceTree : public ::testing::TestWithParam<std::tuple<Placement, bool>> {
 protected:
  void SetUp() override { clear_model(); }
  void TearDown() override { clear_model(); }
  LocalModel model;
};

TEST_P(FaceTree, FindsEveryFaceThePlainLoopFindsAndTheSameNearest) {
  const Placement& at = std::get<0>(GetParam());
  bool tiled = std::get<1>(GetParam());
  build_room(model, at, tiled);
  ASSERT_EQ(model.build_faces(), tiled ? 58 : 6);
  ASSERT_NE(g_face_tree, nullptr);
  double largest = largest_coordinate();
  RespContext tree{}, plain{};
  tree.use_face_tree = 1;
  int robust_hits = 0, robust_misses = 0, robust_nearest = 0;
  std::vector<Segment> segments = room_segments(at);
  for (size_t index = 0; index < segments.size(); ++index) {
    const Segment& s = segments[index];
    SCOPED_TRACE(testing::Message() << "segment " << index << " from " << s.a.x << ", " << s.a.y << ", " << s.a.z
                                    << " by " << s.d.x << ", " << s.d.y << ", " << s.d.z);
    // Every face the segment crosses in the plain test lies in a leaf the
    // tree walk reaches, also when the walk passes over nodes whose box the
    // segment's box misses, as the reflection search's does.
    std::vector<char> visited(size_t(g_face_count), 0);
    WorldPoint b{s.a.x + s.d.x, s.a.y + s.d.y, s.a.z + s.d.z};
    const float seg[6] = {std::fmin(s.a.x, b.x), std::fmax(s.a.x, b.x), std::fmin(s.a.y, b.y),
                          std::fmax(s.a.y, b.y), std::fmin(s.a.z, b.z), std::fmax(s.a.z, b.z)};
    auto meets_segment_box = [&](const float* n) {
      return seg[1] >= n[0] && seg[0] <= n[1] && seg[3] >= n[2] && seg[2] <= n[3] && seg[5] >= n[4] && seg[4] <= n[5];
    };
    face_bvh_any(s.a, s.d, meets_segment_box, [&](int face) {
      visited[size_t(face)] = 1;
      return false;
    });
    for (int face = 0; face < g_face_count; ++face) {
      float dist_sq;
      bool hit = plain_hit(face, s, false, &dist_sq);
      if (hit) {
        EXPECT_TRUE(visited[size_t(face)]) << "face " << face;
      }
      Reference ref = reference_hit(face, s, false, largest);
      if (ref.robust) {
        EXPECT_EQ(hit, ref.hit) << "face " << face << " at " << ref.distance;
        (ref.hit ? robust_hits : robust_misses) += 1;
      }
      // The coverage's segment walk: the same faces in the way, and the
      // same first one.
      if (hit || ref.hit) {
        EXPECT_EQ(resp_path_is_clear(tree, s.a, s.d, face, 1), resp_path_is_clear(plain, s.a, s.d, face, 1))
            << "face " << face;
      }
    }
    EXPECT_EQ(resp_path_is_clear(tree, s.a, s.d, -1, 0), resp_path_is_clear(plain, s.a, s.d, -1, 0));
    // The ray on from the start: the nearest face by the tree is the plain
    // loop's (the first of equally near ones), and the reference's where
    // that one lies clearly nearer than any other.
    double scale = 1000.0 / std::sqrt(double(s.d.x) * s.d.x + double(s.d.y) * s.d.y + double(s.d.z) * s.d.z);
    Segment ray{s.a, WorldPoint{float(s.d.x * scale), float(s.d.y * scale), float(s.d.z * scale)}};
    float plain_sq = 1e10f;
    int plain_face = -1;
    std::vector<Reference> refs;
    int reference_face = -1;
    for (int face = 0; face < g_face_count; ++face) {
      float dist_sq;
      if (plain_hit(face, ray, true, &dist_sq) && dist_sq < plain_sq) plain_sq = dist_sq, plain_face = face;
      refs.push_back(reference_hit(face, ray, true, largest));
      if (refs.back().hit && (reference_face < 0 || refs.back().distance < refs[size_t(reference_face)].distance))
        reference_face = face;
    }
    // Decided when the nearest is robust and no other face comes near it
    // undecided or hit.
    double gap = 1e-4 * (largest + 1.0);
    bool decided = reference_face >= 0 && refs[size_t(reference_face)].robust;
    for (int face = 0; decided && face < g_face_count; ++face) {
      const Reference& ref = refs[size_t(face)];
      if (face == reference_face || ref.distance < -gap || ref.distance > refs[size_t(reference_face)].distance + gap)
        continue;
      if (!ref.robust || ref.hit) decided = false;
    }
    float tree_sq = 1e10f;
    int tree_face = -1;
    face_bvh_nearest(ray.a, ray.d, [](const float*) { return true; },
                     [&](int face, float* dist_sq) { return plain_hit(face, ray, true, dist_sq); }, &tree_sq,
                     &tree_face);
    EXPECT_EQ(tree_face, plain_face);
    EXPECT_EQ(tree_sq, plain_sq);
    if (decided) {
      EXPECT_EQ(plain_face, reference_face);
      robust_nearest += 1;
    }
  }
  // The reference decided a good share of the hits on its own (most
  // segments aim at edges and corners, a third of them end at a wall).
  EXPECT_GT(robust_hits, int(segments.size()) / 8);
  EXPECT_GT(robust_misses, g_face_count / 2 * int(segments.size()));
  EXPECT_GT(robust_nearest, int(segments.size()) / 8);
}

// Each placement with tiles and with whole walls (no seams widen the boxes).
INSTANTIATE_TEST_SUITE_P(Placements, FaceTree,
                         ::testing::Combine(::testing::ValuesIn(PLACEMENTS), ::testing::Bool()));

}  // namespace

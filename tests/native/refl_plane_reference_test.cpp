// Reflections off surfaces made of several faces in one plane (tiled walls,
// a floor cut for materials, the parts a split leaves) against a reference
// written here in double: the faces are grouped into planes by their own
// nodes, every sequence of planes is mirrored and unfolded back from the
// receiver, each reflection point must lie on the faces of its plane, and
// every leg is checked against the planes other than those at its ends. A
// sequence of planes gives at most one path, so the search must find each
// such path once. The rooms are turned about a tilted axis and moved out to
// 1.5 km and 10 km, where single precision resolves a millimetre or so.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <vector>

#include "acoustic_model.h"
#include "acoustics/face_table.h"
#include "acoustics/ray_geom.h"
#include "acoustics/ray_path.h"
#include "acoustics/refl_search.h"
#include "acoustics/room_check.h"
#include "cad/body_geom.h"
#include "cad/view.h"
#include "framework/le_bytes.h"
#include "tests/native/reference_vec3.h"

using namespace acoustic_model;

namespace {

using namespace reference_geometry;
V3 unit(V3 a) { return (1.0 / norm(a)) * a; }
V3 v3(const WorldPoint& w) { return {w.x, w.y, w.z}; }

enum class Call { NO, YES, UNSURE };

struct RefPolygon {
  std::vector<V3> points;
  V3 newell{};
  int plane = -1;
};

struct RefPlane {
  V3 n{}, u{}, v{};
  double d = 0.0;
  std::vector<int> polygons;
};

// The model's room polygons, read from its element lists, grouped into
// planes: same facing, and each polygon's centre within a centimetre of the
// plane of the first of its group; the plane then fitted to all of them.
struct Reference {
  std::vector<RefPolygon> polygons;
  std::vector<RefPlane> planes;
  std::map<std::pair<const DrawObject*, uint32_t>, int> by_start;
  double margin = 0.0;  // decisions closer than this are left out

  explicit Reference(const LocalModel& model) {
    double largest = 0.0;
    for (const DrawObject* o = model.head; o; o = o->next) {
      if (o->layer != LAYER_ROOM || (o->kind != OBJ_KIND_FACE && o->kind != OBJ_KIND_BODY)) continue;
      RefPolygon p;
      uint32_t start = 0;
      for (uint32_t i = 0; i < o->element_count; ++i) {
        const ElementCode& e = o->elements[i];
        if (e.code == EL_MATERIAL) continue;
        if (e.code == EL_START) p = RefPolygon{}, start = i;
        p.points.push_back(v3(o->nodes[e.value]));
        largest = std::max({largest, std::fabs(p.points.back().x), std::fabs(p.points.back().y),
                            std::fabs(p.points.back().z)});
        if (e.code == EL_CLOSE) {
          by_start[{o, start}] = int(polygons.size());
          polygons.push_back(p);
        }
      }
    }
    margin = 1e-4 + 1e-6 * largest;
    for (size_t i = 0; i < polygons.size(); ++i) {
      RefPolygon& p = polygons[i];
      for (size_t k = 0; k < p.points.size(); ++k) p.newell = p.newell + cross(p.points[k], p.points[(k + 1) % p.points.size()]);
      for (size_t k = 0; k < planes.size() && p.plane < 0; ++k) {
        const RefPolygon& first = polygons[size_t(planes[k].polygons[0])];
        V3 n = unit(first.newell);
        if (dot(n, unit(p.newell)) > 0.99 && std::fabs(dot(n, centre(p) - centre(first))) < 0.01) p.plane = int(k);
      }
      if (p.plane < 0) p.plane = int(planes.size()), planes.emplace_back();
      planes[size_t(p.plane)].polygons.push_back(int(i));
    }
    for (RefPlane& plane : planes) {
      V3 sum{}, weighted{};
      double area = 0.0;
      for (int k : plane.polygons) {
        const RefPolygon& p = polygons[size_t(k)];
        sum = sum + p.newell;
        weighted = weighted + norm(p.newell) * centre(p);
        area += norm(p.newell);
      }
      plane.n = unit(sum);
      plane.d = -dot(plane.n, (1.0 / area) * weighted);
      V3 across = std::fabs(plane.n.x) < 0.5 ? V3{1, 0, 0} : V3{0, 1, 0};
      plane.u = unit(cross(plane.n, across));
      plane.v = cross(plane.n, plane.u);
    }
  }

  static V3 centre(const RefPolygon& p) {
    V3 c{};
    for (V3 q : p.points) c = c + q;
    return (1.0 / double(p.points.size())) * c;
  }

  double side(int plane, V3 p) const { return dot(planes[size_t(plane)].n, p) + planes[size_t(plane)].d; }
  V3 mirror(int plane, V3 p) const { return p - (2.0 * side(plane, p)) * planes[size_t(plane)].n; }

  // Even-odd test of the point's projection on the plane's own axes.
  bool in_polygon(const RefPlane& plane, const RefPolygon& polygon, V3 p) const {
    double pu = dot(p, plane.u), pv = dot(p, plane.v);
    bool inside = false;
    size_t n = polygon.points.size();
    for (size_t i = 0; i < n; ++i) {
      V3 a = polygon.points[i], b = polygon.points[(i + 1) % n];
      double au = dot(a, plane.u), av = dot(a, plane.v), bu = dot(b, plane.u), bv = dot(b, plane.v);
      if ((av > pv) == (bv > pv)) continue;
      if (pu < au + (pv - av) * (bu - au) / (bv - av)) inside = !inside;
    }
    return inside;
  }

  // On the plane's polygons: the point and eight around it at the margin
  // all on them, none of them, or some (near the outline of their union;
  // a seam between two polygons is well inside it).
  Call on_plane(int plane, V3 p) const {
    const RefPlane& pl = planes[size_t(plane)];
    int inside = 0;
    for (int k = 0; k < 9; ++k) {
      double a = k * 3.14159265358979 / 4.0;
      V3 q = k == 8 ? p : p + margin * (std::cos(a) * pl.u + std::sin(a) * pl.v);
      for (int poly : pl.polygons)
        if (in_polygon(pl, polygons[size_t(poly)], q)) {
          ++inside;
          break;
        }
    }
    return inside == 9 ? Call::YES : inside == 0 ? Call::NO : Call::UNSURE;
  }

  // A leg a .. b between the planes at its ends (-1: source or receiver).
  Call leg_clear(V3 a, V3 b, int from, int to) const {
    Call result = Call::YES;
    for (int k = 0; k < int(planes.size()); ++k) {
      if (k == from || k == to) continue;
      double sa = side(k, a), sb = side(k, b);
      bool touches = std::fabs(sa) <= margin || std::fabs(sb) <= margin;
      if (!touches && (sa > 0) == (sb > 0)) continue;
      double t = sa / (sa - sb);
      if (!(t >= -0.01 && t <= 1.01)) continue;
      Call on = on_plane(k, a + t * (b - a));
      if (on == Call::NO) continue;
      if (touches || on == Call::UNSURE) {
        result = Call::UNSURE;
        continue;
      }
      return Call::NO;
    }
    return result;
  }

  struct Path {
    std::vector<int> planes;
    std::vector<V3> points;  // reflection points
    Call call;
  };

  // Every sequence of up to `order` planes, each with its call.
  std::vector<Path> paths(V3 s, V3 r, int order) const {
    std::vector<Path> out;
    std::vector<int> seq;
    enumerate(s, r, order, seq, out);
    return out;
  }

  void enumerate(V3 s, V3 r, int order, std::vector<int>& seq, std::vector<Path>& out) const {
    if (!seq.empty()) out.push_back(unfold(s, r, seq));
    if (int(seq.size()) == order) return;
    for (int k = 0; k < int(planes.size()); ++k) {
      if (!seq.empty() && seq.back() == k) continue;
      seq.push_back(k);
      enumerate(s, r, order, seq, out);
      seq.pop_back();
    }
  }

  Path unfold(V3 s, V3 r, const std::vector<int>& seq) const {
    Path path{seq, std::vector<V3>(seq.size()), Call::YES};
    std::vector<V3> images{s};
    for (int k : seq) images.push_back(mirror(k, images.back()));
    auto worse = [&](Call c) {
      if (c == Call::NO) path.call = Call::NO;
      else if (c == Call::UNSURE && path.call == Call::YES) path.call = Call::UNSURE;
    };
    V3 next = r;
    for (size_t j = seq.size(); j-- > 0;) {
      int k = seq[j];
      double si = side(k, images[j + 1]), sn = side(k, next);
      if (!(si < 0.0 && sn > 0.0)) {
        path.call = Call::NO;
        return path;
      }
      V3 x = images[j + 1] + (si / (si - sn)) * (next - images[j + 1]);
      path.points[j] = x;
      worse(on_plane(k, x));
      next = x;
    }
    // Each reflection from the front: the point before it in front too.
    for (size_t j = 0; j < seq.size(); ++j) {
      double before = side(seq[j], j == 0 ? s : path.points[j - 1]);
      worse(before > margin ? Call::YES : before < -margin ? Call::NO : Call::UNSURE);
    }
    for (size_t j = 0; j <= seq.size(); ++j) {
      V3 a = j == 0 ? s : path.points[j - 1], b = j == seq.size() ? r : path.points[j];
      worse(leg_clear(a, b, j == 0 ? -1 : seq[j - 1], j == seq.size() ? -1 : seq[j]));
    }
    return path;
  }
};

struct Found {
  std::vector<int> planes;
  std::vector<V3> points;
};

// The spool's paths as plane sequences of the reference.
std::vector<Found> decode(const std::vector<uint8_t>& bytes, const Reference& ref) {
  std::vector<Found> out;
  size_t at = 0;
  while (at + PATH_HEAD_BYTES <= bytes.size()) {
    int reflections = int16_t(le_get_u16(&bytes[at]));
    at += PATH_HEAD_BYTES;
    Found f;
    for (int i = 0; i < reflections + 2; ++i, at += PATH_ENTRY_BYTES) {
      if (i == 0 || i == reflections + 1) continue;
      const FaceEntry& face = g_face_table[le_get_u16(&bytes[at])];
      uint32_t start = uint32_t(face.polygon_start - face.owner->elements);
      f.planes.push_back(ref.polygons[size_t(ref.by_start.at({face.owner, start}))].plane);
      f.points.push_back(V3{le_get_f32(&bytes[at + 2]), le_get_f32(&bytes[at + 6]), le_get_f32(&bytes[at + 10])});
    }
    out.push_back(f);
  }
  return out;
}

struct Comparison {
  int expected = 0, missing = 0, doubled = 0, wrong = 0, misplaced = 0;
  std::vector<int> per_order = std::vector<int>(8, 0);  // found, by reflections
};

// The search's paths against the reference's: every sure path found once at
// its points, nothing found the reference rules out.
Comparison compare(const std::vector<uint8_t>& bytes, const Reference& ref, V3 s, V3 r, int order) {
  Comparison c;
  std::map<std::vector<int>, std::vector<const Found*>> found;
  std::vector<Found> paths = decode(bytes, ref);
  for (const Found& f : paths) {
    found[f.planes].push_back(&f);
    c.per_order[std::min<size_t>(f.planes.size(), 7)] += 1;
  }
  double tolerance = 20.0 * ref.margin;
  for (const Reference::Path& p : ref.paths(s, r, order)) {
    auto it = found.find(p.planes);
    size_t count = it == found.end() ? 0 : it->second.size();
    if (count > 1) c.doubled += 1;
    if (p.call == Call::YES) {
      c.expected += 1;
      if (count == 0) c.missing += 1;
      for (size_t k = 0; count > 0 && k < p.points.size(); ++k)
        if (norm(p.points[k] - it->second[0]->points[k]) > tolerance) {
          c.misplaced += 1;
          break;
        }
    } else if (p.call == Call::NO && count > 0) {
      c.wrong += 1;
    }
  }
  return c;
}

void expect_agrees(const Comparison& c, const std::string& where) {
  EXPECT_EQ(c.missing, 0) << where;
  EXPECT_EQ(c.doubled, 0) << where;
  EXPECT_EQ(c.wrong, 0) << where;
  EXPECT_EQ(c.misplaced, 0) << where;
}

// Room shell 0 .. X, 0 .. Y, 0 .. Z in tiles, normals into the room.
void tiled_shell(LocalModel& m, float X, float Y, float Z, int fx, int fy, int lx, int lz, int sy, int sz) {
  for (int i = 0; i < fx; ++i)
    for (int j = 0; j < fy; ++j) {
      float x0 = X * i / fx, x1 = X * (i + 1) / fx, y0 = Y * j / fy, y1 = Y * (j + 1) / fy;
      m.polygon(LAYER_ROOM, {{x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}}, 1);
      m.polygon(LAYER_ROOM, {{x0, y0, Z}, {x0, y1, Z}, {x1, y1, Z}, {x1, y0, Z}}, 1);
    }
  for (int i = 0; i < lx; ++i)
    for (int k = 0; k < lz; ++k) {
      float x0 = X * i / lx, x1 = X * (i + 1) / lx, z0 = Z * k / lz, z1 = Z * (k + 1) / lz;
      m.polygon(LAYER_ROOM, {{x0, 0, z0}, {x0, 0, z1}, {x1, 0, z1}, {x1, 0, z0}}, 1);
      m.polygon(LAYER_ROOM, {{x0, Y, z0}, {x1, Y, z0}, {x1, Y, z1}, {x0, Y, z1}}, 1);
    }
  for (int j = 0; j < sy; ++j)
    for (int k = 0; k < sz; ++k) {
      float y0 = Y * j / sy, y1 = Y * (j + 1) / sy, z0 = Z * k / sz, z1 = Z * (k + 1) / sz;
      m.polygon(LAYER_ROOM, {{0, y0, z0}, {0, y1, z0}, {0, y1, z1}, {0, y0, z1}}, 1);
      m.polygon(LAYER_ROOM, {{X, y0, z0}, {X, y0, z1}, {X, y1, z1}, {X, y1, z0}}, 1);
    }
}

// A point turned about the tilted axis (1, 2, 3) through the origin and
// moved, in double, rounded to float as a drawing in site coordinates
// holds it.
WorldPoint placed(WorldPoint w, double degrees, const double move[3]) {
  const double k[3] = {1 / std::sqrt(14.0), 2 / std::sqrt(14.0), 3 / std::sqrt(14.0)};
  double a = degrees * 3.14159265358979323846 / 180.0, c = std::cos(a), s = std::sin(a);
  const double p[3] = {w.x, w.y, w.z};
  double along = k[0] * p[0] + k[1] * p[1] + k[2] * p[2];
  const double x[3] = {k[1] * p[2] - k[2] * p[1], k[2] * p[0] - k[0] * p[2], k[0] * p[1] - k[1] * p[0]};
  double q[3];
  for (int i = 0; i < 3; ++i) q[i] = c * p[i] + s * x[i] + (1 - c) * along * k[i] + move[i];
  return WorldPoint{float(q[0]), float(q[1]), float(q[2])};
}

void place_model(LocalModel& m, double degrees, const double move[3]) {
  for (DrawObject* o = m.head; o; o = o->next)
    for (uint32_t i = 0; i < o->node_count; ++i) o->nodes[i] = placed(o->nodes[i], degrees, move);
}

class ReflPlaneReference : public ::testing::Test {
 protected:
  void SetUp() override { clear_model(); }
  void TearDown() override { clear_model(); }
  LocalModel model;

  // The search from one loudspeaker at s: the pruned search on worker
  // threads, where asked checked against one thread and the plain loop.
  std::vector<uint8_t> search(WorldPoint s, WorldPoint r, int order, bool with_plain) {
    DrawObject* speaker = model.speaker(s.x, s.y, s.z, 1e6f);
    std::vector<uint8_t> bytes = search_paths(model, ReflRunSettings{4, 1}, r, order);
    if (with_plain) {
      EXPECT_EQ(search_paths(model, ReflRunSettings{1, 1}, r, order), bytes) << "one thread";
      EXPECT_EQ(search_paths(model, ReflRunSettings{1, 0}, r, order), bytes) << "the plain loop";
    }
    model.free(speaker);
    return bytes;
  }
  Comparison run(WorldPoint s, WorldPoint r, int order, bool with_plain) {
    std::vector<uint8_t> bytes = search(s, r, order, with_plain);
    Reference ref(model);
    return compare(bytes, ref, v3(s), v3(r), order);
  }
};

// A floor whose edge y = 4 on one side runs along two faces on the other,
// and a wall in three parts, one edge along two others again.
TEST_F(ReflPlaneReference, TJunctionsReflectAsWholeFaces) {
  model.polygon(LAYER_ROOM, {{0, 0, 0}, {10, 0, 0}, {10, 4, 0}, {0, 4, 0}}, 1);
  model.polygon(LAYER_ROOM, {{0, 4, 0}, {5, 4, 0}, {5, 8, 0}, {0, 8, 0}}, 1);
  model.polygon(LAYER_ROOM, {{5, 4, 0}, {10, 4, 0}, {10, 8, 0}, {5, 8, 0}}, 1);
  model.polygon(LAYER_ROOM, {{0, 0, 4}, {0, 8, 4}, {10, 8, 4}, {10, 0, 4}}, 1);
  model.polygon(LAYER_ROOM, {{0, 0, 0}, {0, 0, 4}, {10, 0, 4}, {10, 0, 0}}, 1);
  model.polygon(LAYER_ROOM, {{0, 8, 0}, {10, 8, 0}, {10, 8, 4}, {0, 8, 4}}, 1);
  model.polygon(LAYER_ROOM, {{10, 0, 0}, {10, 0, 4}, {10, 8, 4}, {10, 8, 0}}, 1);
  model.polygon(LAYER_ROOM, {{0, 0, 0}, {0, 8, 0}, {0, 8, 2}, {0, 0, 2}}, 1);
  model.polygon(LAYER_ROOM, {{0, 0, 2}, {0, 4, 2}, {0, 4, 4}, {0, 0, 4}}, 1);
  model.polygon(LAYER_ROOM, {{0, 4, 2}, {0, 8, 2}, {0, 8, 4}, {0, 4, 4}}, 1);
  WorldPoint s{3.1f, 1.7f, 1.9f}, r{2.28421044f, 5.45263147f, 1.20000005f};
  Comparison c = run(s, r, 2, true);
  expect_agrees(c, "T-junctions");
  EXPECT_EQ(c.per_order[1], 6);
  EXPECT_EQ(c.per_order[2], 18);
  // The whole of the first and the second order is sure here.
  EXPECT_EQ(c.expected, 24);
}

// The box of 20 x 15 x 8 m, floor and ceiling in 2 x 2 tiles, the walls in
// 2 x 1, turned and moved; reflections on the seam x = 10 of the floor.
TEST_F(ReflPlaneReference, ReflectionsOnASeamOfATurnedFloor) {
  const struct {
    double degrees, move[3];
    WorldPoint s, r;
    int order;
  } cases[] = {
      {53, {1200, 900, 0}, {1199.60303f, 903.808472f, 0.893347085f}, {1203.26208f, 919.587891f, -0.620929599f}, 1},
      {61, {0, 0, 0}, {2.1f, 3.3f, 0.4f}, {19.875f, 9.7f, 0.5f}, 4},
  };
  for (const auto& c : cases) {
    model.clear();
    tiled_shell(model, 20, 15, 8, 2, 2, 2, 1, 2, 1);
    place_model(model, c.degrees, c.move);
    WorldPoint s = c.s, r = c.r;
    if (c.order > 1) s = placed(s, c.degrees, c.move), r = placed(r, c.degrees, c.move);
    Comparison found = run(s, r, c.order, c.order == 1);
    std::string where = std::to_string(int(c.degrees)) + " degrees, order " + std::to_string(c.order);
    expect_agrees(found, where);
    EXPECT_EQ(found.per_order[1], 6) << where;
  }
}

// The 294 tiles of the benchmark's box and its whole-walled twin, turned
// about a tilted axis and moved out, random loudspeakers and receivers.
TEST_F(ReflPlaneReference, TiledAndWholeBoxesAgreeWithTheReferenceWhereverTheyLie) {
  const struct {
    double degrees, move[3];
    int order, trials;
  } placements[] = {{0, {0, 0, 0}, 3, 2},       {0, {8000, 6000, 0}, 4, 1},  {17, {0, 0, 0}, 3, 2},
                    {17, {1200, 900, 0}, 3, 2}, {17, {8000, 6000, 0}, 4, 2}, {41, {1200, 900, 0}, 3, 2},
                    {41, {8000, 6000, 0}, 4, 2}};
  std::mt19937 random(5);
  std::uniform_real_distribution<double> unit_range(0.05, 0.95);
  for (const auto& at : placements)
    for (int tiled = 0; tiled < 2; ++tiled) {
      model.clear();
      if (tiled)
        tiled_shell(model, 20, 15, 8, 10, 7, 10, 5, 9, 3);
      else
        tiled_shell(model, 20, 15, 8, 1, 1, 1, 1, 1, 1);
      place_model(model, at.degrees, at.move);
      for (int trial = 0; trial < at.trials; ++trial) {
        auto inside = [&] {
          return placed(WorldPoint{float(20 * unit_range(random)), float(15 * unit_range(random)),
                                   float(8 * unit_range(random))},
                        at.degrees, at.move);
        };
        WorldPoint s = inside(), r = inside();
        std::string where = std::to_string(int(at.degrees)) + " degrees, moved " + std::to_string(int(at.move[0])) +
                            (tiled ? ", tiled" : ", whole") + ", trial " + std::to_string(trial);
        Comparison c = run(s, r, at.order, false);
        expect_agrees(c, where);
        EXPECT_GT(c.expected, 40) << where;
      }
    }
}

// An L-shaped hall (the corner x > 12, y > 9 left out) whose floor is laid
// in triangles of uneven rectangles, whose ceiling and wall x = 0 meet in
// T-junctions, with a two-sided panel hanging in it: legs are blocked by
// the inner corner and the panel, reflections land on seams and
// T-junctions. Turned and moved out, random loudspeakers and receivers.
void add_facing(LocalModel& m, std::vector<WorldPoint> points, WorldPoint toward) {
  V3 newell{}, centre{};
  for (size_t k = 0; k < points.size(); ++k) {
    newell = newell + cross(v3(points[k]), v3(points[(k + 1) % points.size()]));
    centre = centre + (1.0 / double(points.size())) * v3(points[k]);
  }
  if (dot(newell, v3(toward) - centre) < 0.0) std::reverse(points.begin(), points.end());
  if (points.size() == 3)
    m.polygon(LAYER_ROOM, {points[0], points[1], points[2]}, 1);
  else
    m.polygon(LAYER_ROOM, {points[0], points[1], points[2], points[3]}, 1);
}

void build_l_hall(LocalModel& m) {
  const float Z = 6;
  const float xs_a[] = {0, 3.7f, 8.1f, 12}, ys_a[] = {0, 4.3f, 9}, xs_b[] = {12, 15.9f, 20}, xs_c[] = {0, 5.2f, 12};
  auto floor_cells = [&](const float* xs, int nx, const float* ys, int ny) {
    for (int i = 0; i < nx; ++i)
      for (int j = 0; j < ny; ++j) {
        WorldPoint a{xs[i], ys[j], 0}, b{xs[i + 1], ys[j], 0}, c{xs[i + 1], ys[j + 1], 0}, d{xs[i], ys[j + 1], 0};
        add_facing(m, {a, b, c}, {a.x, a.y, 1});
        add_facing(m, {a, c, d}, {a.x, a.y, 1});
      }
  };
  floor_cells(xs_a, 3, ys_a, 2);
  floor_cells(xs_b, 2, ys_a, 2);
  const float ys_c[] = {9, 15};
  floor_cells(xs_c, 2, ys_c, 1);
  const WorldPoint down{6, 6, 0};
  add_facing(m, {{0, 0, Z}, {12, 0, Z}, {12, 15, Z}, {0, 15, Z}}, down);
  add_facing(m, {{12, 0, Z}, {20, 0, Z}, {20, 9, Z}, {12, 9, Z}}, down);
  const WorldPoint inside{6, 6, 3};
  add_facing(m, {{0, 0, 0}, {7.3f, 0, 0}, {7.3f, 0, Z}, {0, 0, Z}}, inside);
  add_facing(m, {{7.3f, 0, 0}, {20, 0, 0}, {20, 0, Z}, {7.3f, 0, Z}}, inside);
  add_facing(m, {{20, 0, 0}, {20, 9, 0}, {20, 9, Z}, {20, 0, Z}}, {16, 4, 3});
  add_facing(m, {{12, 9, 0}, {20, 9, 0}, {20, 9, Z}, {12, 9, Z}}, {16, 4, 3});
  add_facing(m, {{12, 9, 0}, {12, 15, 0}, {12, 15, Z}, {12, 9, Z}}, {6, 12, 3});
  add_facing(m, {{0, 15, 0}, {12, 15, 0}, {12, 15, Z}, {0, 15, Z}}, inside);
  add_facing(m, {{0, 0, 0}, {0, 15, 0}, {0, 15, 2.5f}, {0, 0, 2.5f}}, inside);
  add_facing(m, {{0, 0, 2.5f}, {0, 6.1f, 2.5f}, {0, 6.1f, Z}, {0, 0, Z}}, inside);
  add_facing(m, {{0, 6.1f, 2.5f}, {0, 15, 2.5f}, {0, 15, Z}, {0, 6.1f, Z}}, inside);
  // The panel, both sides.
  add_facing(m, {{4, 3, 2}, {8, 3, 2}, {8, 3, 4.5f}, {4, 3, 4.5f}}, {6, 0, 3});
  add_facing(m, {{4, 3, 2}, {8, 3, 2}, {8, 3, 4.5f}, {4, 3, 4.5f}}, {6, 6, 3});
}

TEST_F(ReflPlaneReference, LShapedHallWithAPanelAgreesWithTheReference) {
  std::mt19937 random(3);
  std::uniform_real_distribution<double> u(0.05, 0.95);
  const struct {
    double degrees, move[3];
  } placements[] = {{0, {0, 0, 0}}, {23, {8000, 6000, 0}}, {67, {1200, 900, 0}}};
  for (const auto& at : placements) {
    model.clear();
    build_l_hall(model);
    place_model(model, at.degrees, at.move);
    for (int trial = 0; trial < 3; ++trial) {
      auto inside = [&] {
        for (;;) {
          WorldPoint p{float(20 * u(random)), float(15 * u(random)), float(6 * u(random))};
          if ((p.x < 11.9f || p.y < 8.9f) && std::fabs(p.y - 3) > 0.05f) return placed(p, at.degrees, at.move);
        }
      };
      WorldPoint s = inside(), r = inside();
      Comparison c = run(s, r, 3, trial == 0 && at.degrees == 0);
      expect_agrees(c, std::to_string(int(at.degrees)) + " degrees, trial " + std::to_string(trial));
      EXPECT_GT(c.expected, 20);
    }
  }
}

// A wall of 2 x 2 tiles, one of them split along a slanted line: the new
// nodes on its edges lie on a neighbour's edge only as closely as single
// precision allows.
TEST_F(ReflPlaneReference, WallWithASplitTileReflectsAsTheWholeWall) {
  for (int i = 0; i < 2; ++i)
    for (int k = 0; k < 2; ++k) {
      float x0 = 10.0f * i, x1 = 10.0f * (i + 1), z0 = 4.0f * k, z1 = 4.0f * (k + 1);
      model.polygon(LAYER_ROOM, {{x0, 0, z0}, {x0, 0, z1}, {x1, 0, z1}, {x1, 0, z0}}, 1);
    }
  DrawObject* tile = model.head;  // x 0 .. 10, z 0 .. 4
  model.polygon(LAYER_ROOM, {{0, 0, 0}, {20, 0, 0}, {20, 15, 0}, {0, 15, 0}}, 1);
  model.polygon(LAYER_ROOM, {{0, 0, 8}, {0, 15, 8}, {20, 15, 8}, {20, 0, 8}}, 1);
  model.polygon(LAYER_ROOM, {{0, 15, 0}, {20, 15, 0}, {20, 15, 8}, {0, 15, 8}}, 1);
  model.polygon(LAYER_ROOM, {{0, 0, 0}, {0, 15, 0}, {0, 15, 8}, {0, 0, 8}}, 1);
  model.polygon(LAYER_ROOM, {{20, 0, 0}, {20, 0, 8}, {20, 15, 8}, {20, 15, 0}}, 1);
  // Split the tile in the front view along a line from (3.3, 0) to (7.1, 4).
  DrawObject* next = tile->next;
  model.head = next;
  next->prev = nullptr;
  tile->next = nullptr;
  obj_append(tile);
  DrawObject* parts = nullptr;
  ASSERT_EQ(cad_split_polygon(tile, 0, VIEW_XZ, {3.3f, 0, -1.0f}, {7.1f, 0, 5.0f}, &parts), BuildStatus::ok);
  g_obj_head = g_obj_tail = nullptr;
  parts->prev = parts->next = nullptr;
  model.link(parts);
  ASSERT_EQ(model.build_faces(), 10);
  // Receivers whose reflection off the wall lands on or near the cut and
  // the seams.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> u(0.1, 0.9);
  for (double degrees : {0.0, 29.0}) {
    const double move[3] = {degrees > 0 ? 1200.0 : 0.0, degrees > 0 ? 900.0 : 0.0, 0.0};
    if (degrees > 0) place_model(model, degrees, move);
    for (int trial = 0; trial < 6; ++trial) {
      WorldPoint s = placed(WorldPoint{float(20 * u(random)), float(1 + 13 * u(random)), float(8 * u(random))}, degrees, move);
      WorldPoint r = placed(WorldPoint{float(20 * u(random)), float(1 + 13 * u(random)), float(8 * u(random))}, degrees, move);
      Comparison c = run(s, r, 2, trial < 2);
      expect_agrees(c, std::to_string(int(degrees)) + " degrees, trial " + std::to_string(trial));
      EXPECT_EQ(c.per_order[1], 6);
    }
  }
}

// The surfaces, their planes and which face takes a point do not depend on
// the order the faces are drawn in: the tiled box drawn forward and
// backward, turned and moved out, gives the same paths at the same points
// off faces of the same materials, to the last bit.
TEST_F(ReflPlaneReference, PathsDoNotDependOnTheOrderTheFacesAreDrawnIn) {
  const double move[3] = {8000, 6000, 0};
  const WorldPoint s = placed({5.3f, 4.1f, 2.7f}, 17, move), r = placed({14.2f, 9.6f, 1.2f}, 17, move);
  std::vector<std::vector<float>> found[2];
  for (int backward = 0; backward < 2; ++backward) {
    model.clear();
    tiled_shell(model, 20, 15, 8, 10, 7, 10, 5, 9, 3);
    int k = 0;
    for (DrawObject* o = model.head; o; o = o->next) o->elements[1].value = uint16_t(1 + k++ % 3);  // materials
    if (backward) {
      std::vector<DrawObject*> drawn;
      for (DrawObject* o = model.head; o; o = o->next) drawn.push_back(o);
      model.head = model.tail = nullptr;
      for (auto o = drawn.rbegin(); o != drawn.rend(); ++o) model.link(*o);
    }
    place_model(model, 17, move);
    std::vector<uint8_t> bytes = search(s, r, 3, false);
    for (size_t at = 0; at + PATH_HEAD_BYTES <= bytes.size();) {
      int reflections = int16_t(le_get_u16(&bytes[at]));
      at += PATH_HEAD_BYTES;
      std::vector<float> path;
      for (int i = 0; i < reflections + 2; ++i, at += PATH_ENTRY_BYTES) {
        uint16_t tag = le_get_u16(&bytes[at]);
        bool face = i > 0 && i <= reflections;
        path.push_back(face ? float(refl_face_material(g_face_table[tag])) : -1.0f);
        for (int c = 0; c < 3; ++c) path.push_back(le_get_f32(&bytes[at + 2 + 4 * c]));
      }
      found[backward].push_back(path);
    }
    std::sort(found[backward].begin(), found[backward].end());
  }
  EXPECT_GT(found[0].size(), 60u);
  EXPECT_EQ(found[0], found[1]);
}

// Whether a point lies in a face does not depend on where the entry is
// kept: copies answer as the table's own faces, and a point on the edge
// along which one face meets two others lies in exactly one of them.
TEST_F(ReflPlaneReference, CopyOfAFaceAnswersAsTheFaceItself) {
  model.polygon(LAYER_ROOM, {{0, 0, 0}, {10, 0, 0}, {10, 4, 0}, {0, 4, 0}}, 1);
  model.polygon(LAYER_ROOM, {{0, 4, 0}, {5, 4, 0}, {5, 8, 0}, {0, 8, 0}}, 1);
  model.polygon(LAYER_ROOM, {{5, 4, 0}, {10, 4, 0}, {10, 8, 0}, {5, 8, 0}}, 1);
  ASSERT_EQ(model.build_faces(), 3);
  std::vector<FaceEntry> copies(g_face_table, g_face_table + g_face_count);
  for (float x : {0.5f, 2.5f, 4.999999f, 5.0f, 5.000001f, 7.941935f, 9.5f})
    for (float y : {std::nextafter(4.0f, 0.0f), 4.0f, std::nextafter(4.0f, 9.0f)}) {
      WorldPoint h{x, y, 0};
      int takers = 0;
      for (int f = 0; f < g_face_count; ++f) {
        FaceEntry on_stack = g_face_table[f];
        EXPECT_EQ(refl_point_in_face(copies[size_t(f)], h), face_point_in_polygon(f, h)) << x << ", " << y;
        EXPECT_EQ(refl_point_in_face(on_stack, h), face_point_in_polygon(f, h)) << x << ", " << y;
        WorldPoint hit, copy_hit;
        EXPECT_EQ(refl_intersect_face(on_stack, {x, y, 3}, {0.1f, 0, -3}, &copy_hit),
                  refl_intersect_table_face(f, {x, y, 3}, {0.1f, 0, -3}, &hit));
        takers += face_point_in_polygon(f, h);
      }
      EXPECT_EQ(takers, 1) << x << ", " << y;
    }
}

// The ray tracer, first reflections at a point and the room check see a
// tiled room as its whole-walled twin.
TEST_F(ReflPlaneReference, RaysFirstReflectionsAndRoomCheckSeeTilesAsTheWholeWall) {
  // Lines and reflections along the seams x = 10, y = 7.5 of the floor and
  // the ceiling and z = 4 of the walls.
  std::vector<RoomCheckHit> hits;
  std::vector<std::vector<float>> figures[2];
  for (int tiled = 0; tiled < 2; ++tiled) {
    model.clear();
    model.flat_type();
    model.set_materials(0.2f);
    tiled_shell(model, 20, 15, 8, tiled ? 2 : 1, tiled ? 2 : 1, tiled ? 2 : 1, tiled ? 2 : 1, tiled ? 2 : 1,
                tiled ? 2 : 1);
    // Rays from a loudspeaker on the seam planes, orders 2 to 6.
    DrawObject* speaker = model.speaker(10, 7.5f, 4, 1e6f);
    std::vector<uint8_t> rays = search_paths(model, ReflRunSettings{4, 1}, WorldPoint{6, 3, 2}, 1, 6, 2);
    figures[tiled].push_back({float(rays.size())});
    // First reflections at points whose reflections land on the seams.
    model.prepare_speakers();
    LocalPointRun point(model, RESP_FIRST_REFLECTION, 1, 1);
    for (WorldPoint p : {WorldPoint{10, 7.5f, 1.2f}, WorldPoint{14, 7.5f, 4}, WorldPoint{10, 11, 4}}) {
      const ArrivalBand& b = point.compute(p.x, p.y, p.z);
      std::vector<float> arrivals{float(point.context.count)};
      for (uint32_t k = 0; k < point.context.count; ++k) arrivals.push_back(b.amplitudes[k]), arrivals.push_back(b.times[k]);
      std::sort(arrivals.begin() + 1, arrivals.end());
      figures[tiled].push_back(arrivals);
    }
    model.free(speaker);
    // Probe lines of the room check along the seams: two walls each.
    model.build_faces();
    const struct {
      int axis;
      float p, q;
    } lines[] = {{2, 10, 3}, {2, 6, 7.5f}, {2, 10, 7.5f}, {0, 7.5f, 4}, {1, 10, 4}, {1, 10, 2}};
    for (const auto& line : lines) {
      ASSERT_EQ(refl_probe_room(line.axis, line.p, line.q, nullptr, 0, hits), 0);
      EXPECT_EQ(hits.size(), 2u) << "axis " << line.axis << " at " << line.p << ", " << line.q << ", tiled " << tiled;
    }
  }
  ASSERT_EQ(figures[0].size(), figures[1].size());
  EXPECT_GT(figures[0][0][0], 1000.0f);  // ray paths were found
  for (size_t k = 0; k < figures[0].size(); ++k) {
    ASSERT_EQ(figures[0][k].size(), figures[1][k].size()) << k;
    EXPECT_GE(figures[0][k][0], k == 0 ? 1.0f : 7.0f) << k;  // the direct sound and six reflections at least
    for (size_t j = 0; j < figures[0][k].size(); ++j)
      EXPECT_NEAR(figures[0][k][j], figures[1][k][j], 1e-3f * std::fabs(figures[0][k][j]) + 1e-6f) << k << ", " << j;
  }
}

// First reflections at points whose reflections land on the seams and
// vertices of the tiles, the room turned and moved 1.5 km out: the tiled
// room gives the arrivals of its whole-walled twin, each reflection once.
TEST_F(ReflPlaneReference, FirstReflectionsOfATurnedTiledRoomAreThoseOfItsWholeTwin) {
  const double move[3] = {1200, 900, 0};
  std::vector<std::vector<float>> figures[2];
  for (int tiled = 0; tiled < 2; ++tiled) {
    model.clear();
    model.flat_type();
    model.set_materials(0.2f);
    int n = tiled ? 2 : 1;
    tiled_shell(model, 20, 15, 8, n, n, n, n, n, n);
    place_model(model, 29, move);
    WorldPoint at = placed({10, 7.5f, 4}, 29, move);
    model.speaker(at.x, at.y, at.z, 1e6f);
    model.build_faces();
    model.prepare_speakers();
    LocalPointRun point(model, RESP_FIRST_REFLECTION, 1, 1);
    for (WorldPoint p : {WorldPoint{10, 7.5f, 1.2f}, WorldPoint{14, 7.5f, 4}, WorldPoint{10, 11, 4}, WorldPoint{3, 7.5f, 4}}) {
      WorldPoint q = placed(p, 29, move);
      const ArrivalBand& b = point.compute(q.x, q.y, q.z);
      std::vector<float> arrivals{float(point.context.count)};
      for (uint32_t k = 0; k < point.context.count; ++k) arrivals.push_back(b.amplitudes[k]);
      std::sort(arrivals.begin() + 1, arrivals.end());
      figures[tiled].push_back(arrivals);
    }
  }
  for (size_t k = 0; k < figures[0].size(); ++k) {
    EXPECT_EQ(figures[0][k][0], 7.0f) << k;  // the direct sound and six reflections
    ASSERT_EQ(figures[0][k].size(), figures[1][k].size()) << k;
    for (size_t j = 1; j < figures[0][k].size(); ++j)
      EXPECT_NEAR(figures[0][k][j], figures[1][k][j], 1e-3f * figures[0][k][j]) << k << ", " << j;
  }
}

}  // namespace

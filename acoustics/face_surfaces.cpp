#include "acoustics/face_surfaces.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "acoustics/face_table.h"
#include "acoustics/ray_geom.h"

namespace {

// Two faces lie in one plane when every node of the smaller lies within
// this distance of the larger's plane: some eight units in the last place
// of the largest coordinate of the two, and at least 10 micrometres. The
// same distance bounds the gaps between faces that the rule over a
// surface closes.
constexpr double ROUNDING_PER_METRE = 1e-6;
constexpr double LEAST_ROUNDING = 1e-5;
// And only when they face the same way (the two sides of a thin wall never
// join); the direction of a small face far out carries much rounding, so
// the distance decides.
constexpr double SAME_FACING = 0.5;
// A surface with more faces than this finds a point's faces by a grid.
constexpr uint32_t FACES_WITHOUT_GRID = 8;
constexpr int MOST_GRID_CELLS_PER_SIDE = 64;
constexpr double GRID_LISTINGS_PER_FACE = 16.0;

struct Vec {
  double x, y, z;
};
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec vec(const WorldPoint& w) { return {w.x, w.y, w.z}; }

struct ProjectedPoint {
  float p, q;
};

// A face as the grouping and the rule see it.
struct Member {
  int face;
  double area;
  Vec newell, centre;
  double rounding;                // of its own coordinates
  uint32_t first = 0, count = 0;  // projected outline, first point repeated at the end
  float lo_p, hi_p, lo_q, hi_q;   // its box on the projection
};

struct Surface {
  Vec n{};
  double d = 0.0;
  double rounding = 0.0;
  uint32_t axis = 2;
  uint32_t first = 0, count = 0;  // members, in the rule's order
  float box[6];
  // Grid over the projection: cells x cells, each listing members.
  int cells = 0;
  double lo_p = 0, lo_q = 0, cell_p = 1, cell_q = 1;
  uint32_t cell_first = 0;  // into g_cell_start
};

std::vector<Surface> g_surfaces;
std::vector<Member> g_members;
std::vector<ProjectedPoint> g_outline;
std::vector<uint32_t> g_cell_start, g_cell_members;
std::unordered_map<const void*, int> g_slot_of;

ProjectedPoint project(const WorldPoint& w, uint32_t axis) {
  switch (axis) {
    case 0: return {w.y, w.z};
    case 1: return {w.x, w.z};
    default: return {w.x, w.y};
  }
}

double largest_coordinate(const FaceEntry& f) {
  const float* box = &f.x_min;
  double m = 0.0;
  for (int k = 0; k < 6; ++k) m = std::max(m, double(std::fabs(box[k])));
  return m;
}

double rounding_at(double coordinate) { return LEAST_ROUNDING + ROUNDING_PER_METRE * coordinate; }

Member measure(int face, const std::vector<WorldPoint>& nodes) {
  Member m{};
  m.face = face;
  const FaceEntry& f = g_face_table[face];
  if (nodes.empty()) {
    m.newell = Vec{f.nx, f.ny, f.nz};
    m.centre = Vec{f.x0, f.y0, f.z0};
  }
  for (size_t i = 0; i < nodes.size(); ++i) {
    Vec a = vec(nodes[i]), b = vec(nodes[(i + 1) % nodes.size()]);
    m.newell.x += (a.y - b.y) * (a.z + b.z);
    m.newell.y += (a.z - b.z) * (a.x + b.x);
    m.newell.z += (a.x - b.x) * (a.y + b.y);
    m.centre.x += a.x / double(nodes.size());
    m.centre.y += a.y / double(nodes.size());
    m.centre.z += a.z / double(nodes.size());
  }
  m.area = 0.5 * std::sqrt(dot(m.newell, m.newell));
  m.rounding = rounding_at(largest_coordinate(f));
  return m;
}

Vec unit(Vec v) {
  double l = std::sqrt(dot(v, v));
  return l > 0.0 ? Vec{v.x / l, v.y / l, v.z / l} : Vec{0, 0, 0};
}

// Every node of `small` within the rounding of both from `large`'s plane.
bool lies_in_plane_of(const Member& large, const std::vector<WorldPoint>& small_nodes, double rounding) {
  Vec n = unit(large.newell);
  double d = -dot(n, large.centre);
  for (const WorldPoint& w : small_nodes)
    if (!(std::fabs(dot(n, vec(w)) + d) <= rounding)) return false;
  return true;
}

bool one_plane(const Member& a, const Member& b, const std::vector<WorldPoint>& a_nodes,
               const std::vector<WorldPoint>& b_nodes) {
  if (a_nodes.empty() || b_nodes.empty()) return false;
  if (!(dot(unit(a.newell), unit(b.newell)) > SAME_FACING)) return false;
  double rounding = std::max(a.rounding, b.rounding);
  if (a.area > b.area) return lies_in_plane_of(a, b_nodes, rounding);
  if (b.area > a.area) return lies_in_plane_of(b, a_nodes, rounding);
  return lies_in_plane_of(a, b_nodes, rounding) && lies_in_plane_of(b, a_nodes, rounding);
}

int root_of(std::vector<int>& parent, int i) {
  while (parent[size_t(i)] != i) i = parent[size_t(i)] = parent[size_t(parent[size_t(i)])];
  return i;
}

// Faces whose boxes meet within the rounding, by a sweep along x.
template <typename Pair>
void each_touching_pair(const std::vector<Member>& members, const std::vector<int>& faces, Pair pair) {
  int n = int(faces.size());
  std::vector<int> order = faces;
  auto box = [](int i) { return &g_face_table[i].x_min; };
  double widest = 0.0;
  for (const Member& m : members) widest = std::max(widest, m.rounding);
  std::sort(order.begin(), order.end(), [&](int a, int b) { return std::tie(box(a)[0], a) < std::tie(box(b)[0], b); });
  for (int s = 0; s < n; ++s) {
    int a = order[size_t(s)];
    const float* ba = box(a);
    for (int t = s + 1; t < n; ++t) {
      int b = order[size_t(t)];
      const float* bb = box(b);
      if (double(bb[0]) > double(ba[1]) + widest) break;
      double r = std::max(members[size_t(a)].rounding, members[size_t(b)].rounding);
      if (double(bb[0]) > double(ba[1]) + r) continue;
      bool meet = true;
      for (int k = 1; k < 3 && meet; ++k)
        meet = double(bb[2 * k]) <= double(ba[2 * k + 1]) + r && double(ba[2 * k]) <= double(bb[2 * k + 1]) + r;
      if (meet) pair(a, b);
    }
  }
}

// The rule's order of a surface's faces: smaller first, then by box and
// outline, so that it does not depend on the table's order.
bool rule_order(const Member& a, const Member& b, const std::vector<std::vector<WorldPoint>>& nodes) {
  if (a.area != b.area) return a.area < b.area;
  const float* ba = &g_face_table[a.face].x_min;
  const float* bb = &g_face_table[b.face].x_min;
  for (int k = 0; k < 6; ++k)
    if (ba[k] != bb[k]) return ba[k] < bb[k];
  const std::vector<WorldPoint>&na = nodes[size_t(a.face)], &nb = nodes[size_t(b.face)];
  if (na.size() != nb.size()) return na.size() < nb.size();
  for (size_t i = 0; i < na.size(); ++i)
    if (std::tie(na[i].x, na[i].y, na[i].z) != std::tie(nb[i].x, nb[i].y, nb[i].z))
      return std::tie(na[i].x, na[i].y, na[i].z) < std::tie(nb[i].x, nb[i].y, nb[i].z);
  return a.face < b.face;
}

void set_plane(Surface& s) {
  Vec sum{0, 0, 0}, centre{0, 0, 0};
  double area = 0.0, largest = 0.0;
  for (uint32_t k = s.first; k < s.first + s.count; ++k) {
    const Member& m = g_members[k];
    sum = Vec{sum.x + m.newell.x, sum.y + m.newell.y, sum.z + m.newell.z};
    centre = Vec{centre.x + m.area * m.centre.x, centre.y + m.area * m.centre.y, centre.z + m.area * m.centre.z};
    area += m.area;
    largest = std::max(largest, m.rounding);
  }
  const Member& first = g_members[s.first];
  if (!(area > 0.0)) centre = first.centre, area = 1.0;
  s.n = unit(sum);
  s.d = -(s.n.x * centre.x + s.n.y * centre.y + s.n.z * centre.z) / area;
  s.rounding = largest;
  s.axis = s.count == 1 ? g_face_table[first.face].dominant_axis : face_dominant_axis(s.n.x, s.n.y, s.n.z);
}

void set_outlines(Surface& s, const std::vector<std::vector<WorldPoint>>& nodes) {
  std::fill(s.box, s.box + 6, 0.0f);
  for (int k = 0; k < 3; ++k) s.box[2 * k] = 1e30f, s.box[2 * k + 1] = -1e30f;
  for (uint32_t k = s.first; k < s.first + s.count; ++k) {
    Member& m = g_members[k];
    const FaceEntry& f = g_face_table[m.face];
    const float* fb = &f.x_min;
    for (int a = 0; a < 3; ++a) {
      s.box[2 * a] = std::min(s.box[2 * a], fb[2 * a]);
      s.box[2 * a + 1] = std::max(s.box[2 * a + 1], fb[2 * a + 1]);
    }
    uint32_t p = s.axis == 0 ? 1 : 0, q = s.axis == 2 ? 1 : 2;
    m.lo_p = fb[2 * p], m.hi_p = fb[2 * p + 1], m.lo_q = fb[2 * q], m.hi_q = fb[2 * q + 1];
    m.first = uint32_t(g_outline.size());
    const std::vector<WorldPoint>& loop = nodes[size_t(m.face)];
    for (const WorldPoint& w : loop) g_outline.push_back(project(w, s.axis));
    if (!loop.empty()) g_outline.push_back(project(loop[0], s.axis));
    m.count = uint32_t(g_outline.size()) - m.first;
  }
}

// Cells of the grid a range on one axis covers; the same division for a
// box and for a point, so a point in a box finds the box's cells.
int cell_at(double v, double lo, double size, int cells) {
  double c = std::floor((v - lo) / size);
  return int(std::clamp(c, 0.0, double(cells - 1)));
}

void set_grid(Surface& s) {
  s.cells = 0;
  s.cell_first = uint32_t(g_cell_start.size());
  if (s.count <= FACES_WITHOUT_GRID) return;
  double lo_p = INFINITY, hi_p = -INFINITY, lo_q = INFINITY, hi_q = -INFINITY;
  for (uint32_t k = s.first; k < s.first + s.count; ++k) {
    const Member& m = g_members[k];
    lo_p = std::min(lo_p, double(m.lo_p)), hi_p = std::max(hi_p, double(m.hi_p));
    lo_q = std::min(lo_q, double(m.lo_q)), hi_q = std::max(hi_q, double(m.hi_q));
  }
  int cells = std::min(MOST_GRID_CELLS_PER_SIDE, int(std::ceil(std::sqrt(double(s.count)))));
  s.cells = cells;
  s.lo_p = lo_p - s.rounding, s.lo_q = lo_q - s.rounding;
  s.cell_p = std::max((hi_p - lo_p + 2 * s.rounding) / cells, 1e-9);
  s.cell_q = std::max((hi_q - lo_q + 2 * s.rounding) / cells, 1e-9);
  auto span = [&](const Member& m, int* p0, int* p1, int* q0, int* q1) {
    *p0 = cell_at(m.lo_p - s.rounding, s.lo_p, s.cell_p, cells), *p1 = cell_at(m.hi_p + s.rounding, s.lo_p, s.cell_p, cells);
    *q0 = cell_at(m.lo_q - s.rounding, s.lo_q, s.cell_q, cells), *q1 = cell_at(m.hi_q + s.rounding, s.lo_q, s.cell_q, cells);
  };
  // Faces that overlap much (drawn on top of each other) gain nothing by it.
  double listed = 0.0;
  for (uint32_t k = s.first; k < s.first + s.count; ++k) {
    int p0, p1, q0, q1;
    span(g_members[k], &p0, &p1, &q0, &q1);
    listed += double(p1 - p0 + 1) * double(q1 - q0 + 1);
  }
  if (listed > GRID_LISTINGS_PER_FACE * double(s.count)) {
    s.cells = 0;
    return;
  }
  std::vector<std::vector<uint32_t>> lists(size_t(cells) * size_t(cells));
  for (uint32_t k = s.first; k < s.first + s.count; ++k) {
    int p0, p1, q0, q1;
    span(g_members[k], &p0, &p1, &q0, &q1);
    for (int i = p0; i <= p1; ++i)
      for (int j = q0; j <= q1; ++j) lists[size_t(j) * size_t(cells) + size_t(i)].push_back(k);
  }
  for (const auto& list : lists) {
    g_cell_start.push_back(uint32_t(g_cell_members.size()));
    g_cell_members.insert(g_cell_members.end(), list.begin(), list.end());
  }
  g_cell_start.push_back(uint32_t(g_cell_members.size()));
}

// Half-open crossing test on the member's projected outline, as the
// point-in-face test of a single face does it.
bool holds(const Member& m, float hp, float hq) {
  if (!(hp >= m.lo_p && hp <= m.hi_p && hq >= m.lo_q && hq <= m.hi_q)) return false;
  int crossings = 0;
  for (uint32_t i = m.first + 1; i < m.first + m.count; ++i) {
    const ProjectedPoint& a = g_outline[i - 1];
    const ProjectedPoint& b = g_outline[i];
    crossings += refl_edge_crosses(a.p, a.q, b.p, b.q, hp, hq);
  }
  return (crossings & 1) != 0;
}

double distance_to_outline(const Member& m, double hp, double hq) {
  double best = INFINITY;
  for (uint32_t i = m.first + 1; i < m.first + m.count; ++i) {
    double ap = g_outline[i - 1].p, aq = g_outline[i - 1].q;
    double ep = g_outline[i].p - ap, eq = g_outline[i].q - aq;
    double length_sq = ep * ep + eq * eq;
    double t = length_sq > 0.0 ? std::clamp(((hp - ap) * ep + (hq - aq) * eq) / length_sq, 0.0, 1.0) : 0.0;
    double dp = hp - (ap + t * ep), dq = hq - (aq + t * eq);
    best = std::min(best, std::sqrt(dp * dp + dq * dq));
  }
  return best;
}

}  // namespace

void face_surfaces_build() {
  int n = std::max(g_face_count, 0);
  g_surfaces.clear();
  g_members.clear();
  g_outline.clear();
  g_cell_start.clear();
  g_cell_members.clear();
  g_slot_of.clear();
  std::vector<std::vector<WorldPoint>> nodes(static_cast<size_t>(n));
  std::vector<Member> measured;
  measured.reserve(size_t(n));
  for (int i = 0; i < n; ++i) {
    face_polygon_nodes(g_face_table[i], &nodes[size_t(i)]);
    measured.push_back(measure(i, nodes[size_t(i)]));
    g_slot_of.emplace(g_face_table[i].polygon_start, i);
  }
  std::vector<int> parent(static_cast<size_t>(n));
  std::iota(parent.begin(), parent.end(), 0);
  // A polygon drawn again node for node joins its first drawing, and only
  // that one is compared with the others: a stack of copies costs nothing.
  std::map<std::vector<float>, int> drawn;
  std::vector<int> distinct;
  for (int i = 0; i < n; ++i) {
    std::vector<float> key;
    for (const WorldPoint& w : nodes[size_t(i)]) key.insert(key.end(), {w.x, w.y, w.z});
    auto found = drawn.emplace(std::move(key), i);
    if (found.second || nodes[size_t(i)].empty())
      distinct.push_back(i);
    else
      parent[size_t(i)] = found.first->second;
  }
  each_touching_pair(measured, distinct, [&](int a, int b) {
    int ra = root_of(parent, a), rb = root_of(parent, b);
    if (ra == rb || !one_plane(measured[size_t(a)], measured[size_t(b)], nodes[size_t(a)], nodes[size_t(b)])) return;
    parent[size_t(std::max(ra, rb))] = std::min(ra, rb);
  });
  // Surfaces in the order of their first faces, members in the rule's order.
  std::vector<std::vector<int>> groups;
  std::vector<int> group_of_root(size_t(n), -1);
  for (int i = 0; i < n; ++i) {
    int r = root_of(parent, i);
    if (group_of_root[size_t(r)] < 0) {
      group_of_root[size_t(r)] = int(groups.size());
      groups.emplace_back();
    }
    groups[size_t(group_of_root[size_t(r)])].push_back(i);
  }
  for (std::vector<int>& group : groups) {
    Surface s;
    s.first = uint32_t(g_members.size());
    s.count = uint32_t(group.size());
    for (int face : group) g_members.push_back(measured[size_t(face)]);
    std::sort(g_members.begin() + s.first, g_members.end(),
              [&](const Member& a, const Member& b) { return rule_order(a, b, nodes); });
    set_plane(s);
    set_outlines(s, nodes);
    set_grid(s);
    for (int face : group) {
      g_face_table[face].surface = int32_t(g_surfaces.size());
      g_face_table[face].reach = s.count > 1 ? std::nextafter(float(s.rounding), INFINITY) : 0.0f;
    }
    g_surfaces.push_back(s);
  }
}

int face_surface_count() { return int(g_surfaces.size()); }
int face_surface_size(int surface) { return int(g_surfaces[size_t(surface)].count); }

int face_table_slot(const FaceEntry& face) {
  if (&face >= g_face_table && &face < g_face_table + g_face_count) return int(&face - g_face_table);
  auto found = g_slot_of.find(face.polygon_start);
  if (found == g_slot_of.end() || found->second >= g_face_count) return -1;
  return g_face_table[found->second].owner == face.owner ? found->second : -1;
}

double face_surface_side(int surface, const WorldPoint& x) {
  const Surface& s = g_surfaces[size_t(surface)];
  return dot(s.n, vec(x)) + s.d;
}

double face_surface_facing(int surface, const WorldPoint& direction) {
  return dot(g_surfaces[size_t(surface)].n, vec(direction));
}

void face_surface_plane(int surface, double n[3], double* d) {
  const Surface& s = g_surfaces[size_t(surface)];
  n[0] = s.n.x, n[1] = s.n.y, n[2] = s.n.z;
  *d = s.d;
}

WorldPoint face_surface_reflect(int surface, const WorldPoint& x) {
  const Surface& s = g_surfaces[size_t(surface)];
  double k = 2.0 * (dot(s.n, vec(x)) + s.d);
  return WorldPoint{float(x.x - k * s.n.x), float(x.y - k * s.n.y), float(x.z - k * s.n.z)};
}

bool face_surface_mirror(int surface, const WorldPoint& x, WorldPoint* image) {
  if (!(face_surface_side(surface, x) > 0.0)) return false;
  *image = face_surface_reflect(surface, x);
  return true;
}

bool face_surface_hit(int surface, const WorldPoint& a, const WorldPoint& d, WorldPoint* hit) {
  const Surface& s = g_surfaces[size_t(surface)];
  Vec v = vec(d);
  if (!(dot(v, v) >= 1e-6)) return false;
  double q = dot(s.n, v);
  if (q == 0.0) return false;
  double t = -(dot(s.n, vec(a)) + s.d) / q;
  *hit = WorldPoint{float(a.x + t * v.x), float(a.y + t * v.y), float(a.z + t * v.z)};
  return true;
}

int face_surface_owner(int surface, const WorldPoint& h) {
  const Surface& s = g_surfaces[size_t(surface)];
  ProjectedPoint hp = project(h, s.axis);
  const uint32_t* list = nullptr;
  uint32_t count = s.count;
  if (s.cells > 0) {
    double far_p = s.lo_p + s.cell_p * s.cells, far_q = s.lo_q + s.cell_q * s.cells;
    if (!(hp.p >= s.lo_p && hp.p <= far_p && hp.q >= s.lo_q && hp.q <= far_q)) return -1;
    int i = cell_at(hp.p, s.lo_p, s.cell_p, s.cells), j = cell_at(hp.q, s.lo_q, s.cell_q, s.cells);
    uint32_t cell = s.cell_first + uint32_t(j * s.cells + i);
    list = &g_cell_members[g_cell_start[cell]];
    count = g_cell_start[cell + 1] - g_cell_start[cell];
  }
  auto member = [&](uint32_t k) -> const Member& { return g_members[list ? list[k] : s.first + k]; };
  for (uint32_t k = 0; k < count; ++k)
    if (holds(member(k), hp.p, hp.q)) return member(k).face;
  if (s.count == 1) return -1;
  // In a gap: the nearest face, when the point lies within the rounding of
  // two (and not only just outside the surface's outline).
  int best = -1, near = 0;
  double best_distance = INFINITY;
  for (uint32_t k = 0; k < count; ++k) {
    const Member& m = member(k);
    double r = s.rounding;
    if (!(hp.p >= m.lo_p - r && hp.p <= m.hi_p + r && hp.q >= m.lo_q - r && hp.q <= m.hi_q + r)) continue;
    double distance = distance_to_outline(m, hp.p, hp.q);
    if (!(distance <= r)) continue;
    ++near;
    if (distance < best_distance) best_distance = distance, best = m.face;
  }
  return near >= 2 ? best : -1;
}


int face_surface_axis(int surface) { return int(g_surfaces[size_t(surface)].axis); }

const float* face_surface_box(int surface) { return g_surfaces[size_t(surface)].box; }

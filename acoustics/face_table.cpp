#include "acoustics/face_table.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "acoustics/face_bvh.h"
#include "acoustics/face_surfaces.h"
#include "acoustics/ray_geom.h"
#include "cad/face_geom.h"
#include "cad/obj_store.h"
#include "framework/ui_seam.h"
#include "materials/material.h"

FaceEntry g_face_table[MAX_FACES];
int32_t g_face_count = 0;
FaceTreeNode* g_face_tree = nullptr;
int32_t g_face_tree_nodes = 0;
int32_t* g_face_tree_order = nullptr;

namespace {

constexpr int TREE_LEAF_FACES = 4;

const MaterialTable* g_face_materials = nullptr;  // of the last build

int material_count() { return g_face_materials ? g_face_materials->count : 0; }

std::vector<FaceTreeNode> g_tree;
std::vector<int32_t> g_order;

bool node_ok(const DrawObject* o, uint16_t index) { return index < o->node_count; }

uint32_t sign_bits_of(float nx, float ny, float nz) {
  auto bits = [](float v) -> uint32_t { return std::fabs(v) < 0.01f ? 0u : (v > 0 ? 1u : 3u); };
  return bits(nx) | (bits(ny) << 2) | (bits(nz) << 4);
}

void fill_entry(FaceEntry& f, DrawObject* o, uint32_t start, const double n[3]) {
  f.polygon_start = &o->elements[start];
  f.owner = o;
  int count = std::max(material_count(), 0);
  if (obj_has_polygon_material(o, start) && o->elements[start + 1].value >= count)
    obj_set_polygon_material(o, start, 0);
  f.mirror_divisor = float(0.5 * (n[0] * n[0] + n[1] * n[1] + n[2] * n[2]));
  float box[6];
  refl_face_bounds(o, start, box);
  f.x_min = box[0], f.x_max = box[1], f.y_min = box[2], f.y_max = box[3];
  f.z_min = box[4], f.z_max = box[5];
  f.nx = float(n[0]), f.ny = float(n[1]), f.nz = float(n[2]);
  const WorldPoint& p0 = o->nodes[o->elements[start].value];
  f.x0 = p0.x, f.y0 = p0.y, f.z0 = p0.z;
  refl_plane_offset(f);
  f.dominant_axis = face_dominant_axis(f.nx, f.ny, f.nz);
  f.sign_bits = sign_bits_of(f.nx, f.ny, f.nz);
  f.surface = 0;  // set with the surfaces once the table is built
  f.reach = 0.0f;
}

void box_of_face(const FaceEntry& f, float box[6]) {
  box[0] = f.x_min, box[1] = f.x_max, box[2] = f.y_min;
  box[3] = f.y_max, box[4] = f.z_min, box[5] = f.z_max;
}

// The face's box widened by how far a point it takes on its surface may
// lie outside it: every hit the face takes lies in it.
void taking_box_of(int face, float box[6]) {
  box_of_face(g_face_table[face], box);
  float taken = face_surface_reach(face);
  for (int k = 0; k < 3; ++k) {
    box[2 * k] -= taken;
    box[2 * k + 1] += taken;
  }
}

// The plane of the face's surface, where every hit on the face is taken,
// over the rectangle of its taking box on the surface's projection: the
// third coordinate of every point the face takes.
void reach_of_face(int face, float reach[6]) {
  int surface = face_surface_of(face);
  taking_box_of(face, reach);
  int w = face_surface_axis(surface);
  int p = w == 0 ? 1 : 0, q = w == 2 ? 1 : 2;
  const double n[3] = {face_surface_facing(surface, WorldPoint{1, 0, 0}),
                       face_surface_facing(surface, WorldPoint{0, 1, 0}),
                       face_surface_facing(surface, WorldPoint{0, 0, 1})};
  const double d = face_surface_side(surface, WorldPoint{0, 0, 0});
  double lo = reach[2 * w], hi = reach[2 * w + 1];
  for (int i = 0; i < 4; ++i) {
    double cp = reach[2 * p + (i & 1)], cq = reach[2 * q + (i >> 1)];
    double v = -(n[p] * cp + n[q] * cq + d) / n[w];
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  reach[2 * w] = float(lo);
  reach[2 * w + 1] = float(hi);
}

// How far single precision can move a hit, measured against the exact line
// a + s d the walkers test, with M the largest coordinate magnitude of the
// reach boxes (the points rays and segments start from lie among the faces,
// so |s d| <= 2 sqrt(3) M along them), e = 2^-24 and U the float spacing at
// M (e M <= U). A face takes a hit x on its surface's plane, worked out in
// double and rounded to float, whose projection lies in its taking box:
//  - x rounded to float: <= U / 2 off the plane's point; over the taking
//    box that moves the plane's third coordinate by <= 2 x U / 2 (slopes
//    |n_p / n_w| <= 1 on the surface's projection);
//  - the coverage's segments meet the plane along u = d / |d| in float,
//    each component rounded by e relative: their line leaves the line
//    along d by <= e |s d| <= 3.5 U (the search and the tracer use d);
//  - the reach bounds rounded to float and then widened: <= 1.5 U;
//  - the float slab test of the segment walker, (lo - a) (1 / d), three
//    roundings of values up to 2 M: <= 6 U; its clip to the segment against
//    the hit test's own distance compare (tau^2 < |d|^2 in float): <= 17 U.
// About 30 U in all; the double walkers need less. 64 U leaves room; the
// absolute term covers coordinates near zero, where floats stop scaling.
float face_tree_margin(float largest) {
  int exponent;
  std::frexp(largest, &exponent);
  double spacing = std::ldexp(1.0, exponent - 24);
  return float(64.0 * spacing + 1e-5);
}

std::vector<float> g_face_reach;  // 6 per face, for the build

void grow(float into[6], const float* box) {
  for (int a = 0; a < 3; ++a) {
    into[2 * a] = std::min(into[2 * a], box[2 * a]);
    into[2 * a + 1] = std::max(into[2 * a + 1], box[2 * a + 1]);
  }
}

double half_area(const float b[6]) {
  double x = double(b[1]) - b[0], y = double(b[3]) - b[2], z = double(b[5]) - b[4];
  return x * y + y * z + z * x;
}

// The split a ray pays least for: over the three axes, faces sorted by box
// centre, the cut that minimises the reach-box areas times face counts.
void best_split(int32_t first, int32_t count, int* axis_out, int32_t* cut_out) {
  double best = INFINITY;
  *axis_out = 0;
  *cut_out = count / 2;
  std::vector<double> left_cost(static_cast<size_t>(count));
  for (int axis = 0; axis < 3; ++axis) {
    auto centre = [axis](int32_t face) { return g_face_reach[size_t(face) * 6 + 2 * axis] + g_face_reach[size_t(face) * 6 + 2 * axis + 1]; };
    std::sort(g_order.begin() + first, g_order.begin() + first + count, [&](int32_t a, int32_t b) {
      float ca = centre(a), cb = centre(b);
      return ca < cb || (ca == cb && a < b);
    });
    float grown[6] = {1e30f, -1e30f, 1e30f, -1e30f, 1e30f, -1e30f};
    for (int32_t i = 0; i < count; ++i) {
      grow(grown, &g_face_reach[size_t(g_order[size_t(first + i)]) * 6]);
      left_cost[size_t(i)] = half_area(grown) * double(i + 1);
    }
    float right[6] = {1e30f, -1e30f, 1e30f, -1e30f, 1e30f, -1e30f};
    for (int32_t i = count - 1; i >= 1; --i) {
      grow(right, &g_face_reach[size_t(g_order[size_t(first + i)]) * 6]);
      double cost = left_cost[size_t(i - 1)] + half_area(right) * double(count - i);
      if (cost < best) {
        best = cost;
        *axis_out = axis;
        *cut_out = i;
      }
    }
  }
  int axis = *axis_out;
  auto centre = [axis](int32_t face) { return g_face_reach[size_t(face) * 6 + 2 * axis] + g_face_reach[size_t(face) * 6 + 2 * axis + 1]; };
  std::sort(g_order.begin() + first, g_order.begin() + first + count, [&](int32_t a, int32_t b) {
    float ca = centre(a), cb = centre(b);
    return ca < cb || (ca == cb && a < b);
  });
}

// Past this depth the cut is the median, so that the depth stays within the
// walkers' fixed stacks (24 + log2 of 16000 levels at most).
constexpr int TREE_AREA_DEPTH = 24;

int32_t build_node(int32_t first, int32_t count, int depth) {
  int32_t index = int32_t(g_tree.size());
  g_tree.push_back(FaceTreeNode{});
  float box[6] = {1e30f, -1e30f, 1e30f, -1e30f, 1e30f, -1e30f};
  float reach[6] = {1e30f, -1e30f, 1e30f, -1e30f, 1e30f, -1e30f};
  for (int32_t i = first; i < first + count; ++i) {
    float fb[6];
    taking_box_of(g_order[size_t(i)], fb);
    grow(box, fb);
    grow(reach, &g_face_reach[size_t(g_order[size_t(i)]) * 6]);
  }
  std::copy(box, box + 6, g_tree[size_t(index)].box);
  std::copy(reach, reach + 6, g_tree[size_t(index)].reach);
  if (count <= TREE_LEAF_FACES) {
    g_tree[size_t(index)].first = first;
    g_tree[size_t(index)].count = count;
    g_tree[size_t(index)].left = g_tree[size_t(index)].right = -1;
    return index;
  }
  int axis;
  int32_t cut;
  best_split(first, count, &axis, &cut);
  if (depth >= TREE_AREA_DEPTH) cut = count / 2;
  int32_t left = build_node(first, cut, depth + 1);
  int32_t right = build_node(first + cut, count - cut, depth + 1);
  g_tree[size_t(index)].first = -1;
  g_tree[size_t(index)].count = 0;
  g_tree[size_t(index)].left = left;
  g_tree[size_t(index)].right = right;
  return index;
}

void clear_derived() {
  g_tree.clear();
  g_order.clear();
  g_face_tree = nullptr;
  g_face_tree_nodes = 0;
  g_face_tree_order = nullptr;
}

// The surfaces and the box tree follow the table whenever it changes.
void finish_table() {
  clear_derived();
  face_surfaces_build();
  face_tree_build();
}

}  // namespace

// Every polygon of the room faces and bodies with a Newell vector of at
// least 0.01 becomes an entry; the table is checked for room before each
// entry is written.
int face_table_build(const FaceTableInput& input) {
  g_face_count = 0;
  g_face_materials = input.materials;
  for (DrawObject* o = input.objects; o; o = o->next) {
    if (o->layer != LAYER_ROOM || (o->kind != OBJ_KIND_FACE && o->kind != OBJ_KIND_BODY)) continue;
    if (!o->elements || !o->nodes) continue;
    for (uint32_t i = 0; i < o->element_count; ++i) {
      if (o->elements[i].code != EL_START || !node_ok(o, o->elements[i].value)) continue;
      double n[3];
      cad_polygon_normal(o, i, n);
      if (std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]) < 0.01) continue;
      if (g_face_count >= MAX_FACES) {
        g_face_count = 0;
        clear_derived();
        ui_message_box("Zuviele Raumflächen", nullptr, UI_MB_OK);
        return 0;
      }
      fill_entry(g_face_table[g_face_count], o, i, n);
      g_face_count += 1;
    }
  }
  finish_table();
  return g_face_count;
}

// The material entry right after the start element; a polygon without one
// counts as the default material.
int refl_face_material(const FaceEntry& face) {
  const DrawObject* o = face.owner;
  if (!o || !face.polygon_start) return 0;
  return obj_polygon_material(o, uint32_t(face.polygon_start - o->elements), material_count());
}

// Larger faces first, then lower, then by y and x.
void refl_sort_face_table() {
  std::stable_sort(g_face_table, g_face_table + g_face_count, [](const FaceEntry& a, const FaceEntry& b) {
    if (a.mirror_divisor != b.mirror_divisor) return a.mirror_divisor > b.mirror_divisor;
    if (a.z_min != b.z_min) return a.z_min < b.z_min;
    if (a.y_min != b.y_min) return a.y_min < b.y_min;
    return a.x_min < b.x_min;
  });
  finish_table();
}

bool refl_compare_faces_x(const FaceEntry& a, const FaceEntry& b) { return a.x_min < b.x_min; }
bool refl_compare_faces_y(const FaceEntry& a, const FaceEntry& b) { return a.y_min < b.y_min; }
bool refl_compare_faces_z(const FaceEntry& a, const FaceEntry& b) { return a.z_min < b.z_min; }

void refl_sort_faces_by(bool (*less)(const FaceEntry&, const FaceEntry&)) {
  std::stable_sort(g_face_table, g_face_table + g_face_count, less);
  finish_table();
}

void face_polygon_nodes(const FaceEntry& f, std::vector<WorldPoint>* nodes) {
  nodes->clear();
  const DrawObject* o = f.owner;
  if (!o || !f.polygon_start) return;
  uint32_t start = uint32_t(f.polygon_start - o->elements);
  if (start >= o->element_count || !node_ok(o, f.polygon_start->value)) return;
  nodes->push_back(o->nodes[f.polygon_start->value]);
  for (uint32_t i = start + 1; i < o->element_count; ++i) {
    const ElementCode& e = o->elements[i];
    if (e.code == EL_START) break;
    if (e.code != EL_LINE && e.code != EL_CLOSE) continue;
    if (!node_ok(o, e.value)) break;
    nodes->push_back(o->nodes[e.value]);
    if (e.code == EL_CLOSE) return;
  }
  nodes->clear();
}

int face_tree_build() {
  g_tree.clear();
  g_order.resize(size_t(g_face_count));
  for (int32_t i = 0; i < g_face_count; ++i) g_order[size_t(i)] = i;
  if (g_face_count > 0) {
    g_face_reach.resize(size_t(g_face_count) * 6);
    float largest = 0.0f;
    for (int32_t i = 0; i < g_face_count; ++i) {
      float* reach = &g_face_reach[size_t(i) * 6];
      reach_of_face(i, reach);
      for (int k = 0; k < 6; ++k) largest = std::max(largest, std::fabs(reach[k]));
    }
    float margin = face_tree_margin(largest);
    for (int32_t i = 0; i < g_face_count; ++i)
      for (int k = 0; k < 6; ++k) g_face_reach[size_t(i) * 6 + size_t(k)] += k & 1 ? margin : -margin;
    g_tree.reserve(size_t(2 * g_face_count + 2));
    build_node(0, g_face_count, 0);
    std::vector<float>().swap(g_face_reach);
  }
  g_face_tree = g_tree.empty() ? nullptr : g_tree.data();
  g_face_tree_nodes = int32_t(g_tree.size());
  g_face_tree_order = g_order.empty() ? nullptr : g_order.data();
  return g_face_tree_nodes;
}

// A point beyond the face's reach on the surface's projection cannot be
// its own; the rule over the surface decides the others.
int face_point_in_polygon(int face, const WorldPoint& point) {
  const FaceEntry& f = g_face_table[face];
  int surface = face_surface_of(face);
  int left_out = face_surface_axis(surface);
  const float h[3] = {point.x, point.y, point.z};
  const float* box = &f.x_min;
  for (int k = 0; k < 3; ++k)
    if (k != left_out && !(h[k] >= box[2 * k] - f.reach && h[k] <= box[2 * k + 1] + f.reach)) return 0;
  return face_surface_owner(surface, point) == face ? 1 : 0;
}

uint32_t face_dominant_axis(double nx, double ny, double nz) {
  double ax = std::fabs(nx), ay = std::fabs(ny), az = std::fabs(nz);
  if (ax >= ay && ax >= az) return 0;
  if (ay >= az) return 1;
  return 2;
}

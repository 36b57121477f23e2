#include "acoustics/face_seams.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <set>
#include <tuple>
#include <vector>

#include "acoustics/face_table.h"
#include "acoustics/ray_geom.h"

namespace {

// Faces count as one plane when their normals differ by less than about
// 0.01 degrees (1 - cos of the angle), so that tiles whose nodes carry the
// rounding of single precision still do.
constexpr double SAME_PLANE = 1e-8;
// Distance, relative to the plane's largest coordinate, within which a hit
// is taken as lying on a seam: some 16 units in the last place, several
// times what two faces' hits of one line differ by.
constexpr float SEAM_ROUNDING = 2e-6f;
// Around a vertex where seams meet, times that distance: two seams at more
// than 30 degrees to each other are farther apart than their distances
// beyond it.
constexpr float VERTEX_ZONE = 4.0f;

// A seam in the projection of one of its faces, its ends ordered by the
// second coordinate, then the first; an inner end is a vertex that only
// seams meet at.
struct Seam {
  float lo_p, lo_q, hi_p, hi_q;
  bool lo_inner, hi_inner;
};

struct FaceSeams {
  uint32_t first = 0, count = 0;
  float tolerance = 0.0f;
};

std::vector<Seam> g_seams;
std::vector<FaceSeams> g_face_seams;

using Corner = std::tuple<float, float, float>;
using EdgeKey = std::pair<Corner, Corner>;

Corner corner_of(const WorldPoint& w) { return Corner{w.x, w.y, w.z}; }

// Whichever way a face runs along the edge; `reversed` tells which.
EdgeKey edge_key(const WorldPoint& a, const WorldPoint& b, bool* reversed) {
  Corner ca = corner_of(a), cb = corner_of(b);
  *reversed = cb < ca;
  return *reversed ? EdgeKey{cb, ca} : EdgeKey{ca, cb};
}

struct EdgeUse {
  int face, edge;  // the edge from node `edge` of the face's polygon
  bool reversed;
};

// An edge more faces share than this is no seam (nor worth pairing them).
constexpr size_t MOST_FACES_ON_A_SEAM = 4;

float coordinate(const WorldPoint& w, int axis) { return axis == 0 ? w.x : axis == 1 ? w.y : w.z; }
void set_coordinate(WorldPoint& w, int axis, float v) { (axis == 0 ? w.x : axis == 1 ? w.y : w.z) = v; }

// The projection axes of the point-in-face test.
void projection_axes(uint32_t dominant, int* p, int* q) {
  *p = dominant == 0 ? 1 : 0;
  *q = dominant == 2 ? 1 : 2;
}

bool one_plane(const FaceEntry& a, const FaceEntry& b) {
  if (a.dominant_axis != b.dominant_axis) return false;
  double la = std::sqrt(double(a.nx) * a.nx + double(a.ny) * a.ny + double(a.nz) * a.nz);
  double lb = std::sqrt(double(b.nx) * b.nx + double(b.ny) * b.ny + double(b.nz) * b.nz);
  double cosine = (double(a.nx) * b.nx + double(a.ny) * b.ny + double(a.nz) * b.nz) / (la * lb);
  return cosine >= 1.0 - SAME_PLANE;
}

int root_of(std::vector<int>& parent, int i) {
  while (parent[size_t(i)] != i) i = parent[size_t(i)] = parent[size_t(parent[size_t(i)])];
  return i;
}

float largest_coordinate(const FaceEntry& f) {
  const float* box = &f.x_min;
  float m = 0.0f;
  for (int k = 0; k < 6; ++k) m = std::max(m, std::fabs(box[k]));
  return m;
}

Seam projected_seam(const FaceEntry& f, const WorldPoint& a, const WorldPoint& b, bool a_inner, bool b_inner) {
  int p, q;
  projection_axes(f.dominant_axis, &p, &q);
  Seam s{coordinate(a, p), coordinate(a, q), coordinate(b, p), coordinate(b, q), a_inner, b_inner};
  if (std::tie(s.hi_q, s.hi_p) < std::tie(s.lo_q, s.lo_p)) {
    std::swap(s.lo_p, s.hi_p);
    std::swap(s.lo_q, s.hi_q);
    std::swap(s.lo_inner, s.hi_inner);
  }
  return s;
}

// The hit's projection (p, q) set on the seam or inner vertex of `set` it
// lies near.
void snap_projected(const FaceSeams& set, float* p, float* q) {
  const Seam* seams = &g_seams[set.first];
  float tolerance = set.tolerance, zone = VERTEX_ZONE * tolerance;
  for (uint32_t i = 0; i < set.count; ++i) {
    const Seam& s = seams[i];
    if (s.lo_inner && std::fabs(*p - s.lo_p) <= zone && std::fabs(*q - s.lo_q) <= zone) {
      *p = s.lo_p, *q = s.lo_q;
      return;
    }
    if (s.hi_inner && std::fabs(*p - s.hi_p) <= zone && std::fabs(*q - s.hi_q) <= zone) {
      *p = s.hi_p, *q = s.hi_q;
      return;
    }
  }
  for (uint32_t i = 0; i < set.count; ++i) {
    const Seam& s = seams[i];
    if (s.lo_q == s.hi_q && std::fabs(*q - s.lo_q) <= tolerance && *p >= s.lo_p && *p <= s.hi_p) *q = s.lo_q;
  }
  for (uint32_t i = 0; i < set.count; ++i) {
    const Seam& s = seams[i];
    if (s.lo_q == s.hi_q || *q < s.lo_q || *q > s.hi_q) continue;
    // Along the first axis a flat seam lies farther from the hit than across.
    float slope = std::fabs((s.hi_p - s.lo_p) / (s.hi_q - s.lo_q));
    float within = tolerance * std::clamp(slope, 1.0f, VERTEX_ZONE);
    float on_seam = refl_edge_p_at(s.lo_p, s.lo_q, s.hi_p, s.hi_q, *q);
    if (std::fabs(*p - on_seam) <= within) {
      *p = on_seam;
      return;
    }
  }
}

}  // namespace

void face_seams_build() {
  size_t n = size_t(std::max(g_face_count, 0));
  g_seams.clear();
  g_face_seams.assign(n, FaceSeams{});
  std::vector<std::vector<WorldPoint>> loops(n);
  std::map<EdgeKey, std::vector<EdgeUse>> edges;
  for (size_t i = 0; i < n; ++i) {
    face_polygon_nodes(g_face_table[i], &loops[i]);
    const std::vector<WorldPoint>& loop = loops[i];
    for (size_t k = 0; k < loop.size(); ++k) {
      bool reversed;
      EdgeKey key = edge_key(loop[k], loop[(k + 1) % loop.size()], &reversed);
      edges[key].push_back(EdgeUse{int(i), int(k), reversed});
    }
  }
  std::vector<std::vector<char>> seam(n);
  for (size_t i = 0; i < n; ++i) seam[i].assign(loops[i].size(), 0);
  std::vector<int> parent(n);
  std::iota(parent.begin(), parent.end(), 0);
  bool any = false;
  // Two faces of one plane facing the same way run along their common edge
  // in opposite directions.
  for (const auto& entry : edges) {
    const std::vector<EdgeUse>& uses = entry.second;
    if (uses.size() > MOST_FACES_ON_A_SEAM) continue;
    for (size_t a = 0; a < uses.size(); ++a)
      for (size_t b = a + 1; b < uses.size(); ++b) {
        int fa = uses[a].face, fb = uses[b].face;
        if (fa == fb || uses[a].reversed == uses[b].reversed || !one_plane(g_face_table[fa], g_face_table[fb]))
          continue;
        seam[size_t(fa)][size_t(uses[a].edge)] = seam[size_t(fb)][size_t(uses[b].edge)] = 1;
        parent[size_t(root_of(parent, fa))] = root_of(parent, fb);
        any = true;
      }
  }
  if (!any) return;
  // Per plane: its largest coordinate, and the vertices that an edge other
  // than a seam ends at (the outline of the tiled area).
  std::vector<float> largest(n, 0.0f);
  std::set<std::pair<int, Corner>> outline;
  for (size_t i = 0; i < n; ++i) {
    int r = root_of(parent, int(i));
    largest[size_t(r)] = std::max(largest[size_t(r)], largest_coordinate(g_face_table[i]));
    const std::vector<WorldPoint>& loop = loops[i];
    for (size_t k = 0; k < loop.size(); ++k)
      if (!seam[i][k]) {
        outline.emplace(r, corner_of(loop[k]));
        outline.emplace(r, corner_of(loop[(k + 1) % loop.size()]));
      }
  }
  for (size_t i = 0; i < n; ++i) {
    int r = root_of(parent, int(i));
    FaceSeams& set = g_face_seams[i];
    set.first = uint32_t(g_seams.size());
    set.tolerance = SEAM_ROUNDING * (largest[size_t(r)] + 1.0f);
    const std::vector<WorldPoint>& loop = loops[i];
    for (size_t k = 0; k < loop.size(); ++k) {
      if (!seam[i][k]) continue;
      const WorldPoint &a = loop[k], &b = loop[(k + 1) % loop.size()];
      g_seams.push_back(projected_seam(g_face_table[i], a, b, outline.count({r, corner_of(a)}) == 0,
                                       outline.count({r, corner_of(b)}) == 0));
    }
    set.count = uint32_t(g_seams.size()) - set.first;
  }
}

WorldPoint face_seam_snap(int face, const WorldPoint& h) {
  if (face < 0 || size_t(face) >= g_face_seams.size() || g_face_seams[size_t(face)].count == 0) return h;
  int p, q;
  projection_axes(g_face_table[face].dominant_axis, &p, &q);
  float hp = coordinate(h, p), hq = coordinate(h, q);
  snap_projected(g_face_seams[size_t(face)], &hp, &hq);
  WorldPoint out = h;
  set_coordinate(out, p, hp);
  set_coordinate(out, q, hq);
  return out;
}

float face_seam_reach(int face) {
  if (face < 0 || size_t(face) >= g_face_seams.size()) return 0.0f;
  const FaceSeams& set = g_face_seams[size_t(face)];
  return set.count ? VERTEX_ZONE * set.tolerance : 0.0f;
}

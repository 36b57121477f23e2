#include "acoustics/ray_geom.h"

#include <cmath>
#include <utility>
#include <cstring>

#include "acoustics/face_bvh.h"
#include "acoustics/face_surfaces.h"
#include "acoustics/face_table.h"
#include "cad/obj_store.h"

namespace {

float dot(const WorldPoint& a, float nx, float ny, float nz) { return a.x * nx + a.y * ny + a.z * nz; }

void grow_box(float box[6], const WorldPoint& p) {
  if (p.x < box[0]) box[0] = p.x;
  if (p.x > box[1]) box[1] = p.x;
  if (p.y < box[2]) box[2] = p.y;
  if (p.y > box[3]) box[3] = p.y;
  if (p.z < box[4]) box[4] = p.z;
  if (p.z > box[5]) box[5] = p.z;
}

// Edge test on the projection (p, q) of the point-in-face test: does the
// edge cross the line through h parallel to p, strictly beyond h? The edge
// spans h's q half-open (its lower end counts, its upper end does not).
int edge_counts(uint32_t axis, const WorldPoint& a, const WorldPoint& b, const WorldPoint& h) {
  switch (axis) {
    case 0:
      return refl_edge_crosses(a.y, a.z, b.y, b.z, h.y, h.z);
    case 1:
      return refl_edge_crosses(a.x, a.z, b.x, b.z, h.x, h.z);
    default:
      return refl_edge_crosses(a.x, a.y, b.x, b.y, h.x, h.y);
  }
}

bool inside_face_box(const FaceEntry& f, const WorldPoint& h) {
  switch (f.dominant_axis) {
    case 0:
      return h.y >= f.y_min && h.y <= f.y_max && h.z >= f.z_min && h.z <= f.z_max;
    case 1:
      return h.x >= f.x_min && h.x <= f.x_max && h.z >= f.z_min && h.z <= f.z_max;
    case 2:
      return h.x >= f.x_min && h.x <= f.x_max && h.y >= f.y_min && h.y <= f.y_max;
    default:
      return false;
  }
}

bool node_valid(const DrawObject* o, uint16_t index) { return index < o->node_count; }

}  // namespace

// Minima start high and maxima low so that the first node sets both; a
// second start ends the walk, a close ends it after its node.
void refl_face_bounds(const DrawObject* object, uint32_t start_element, float box[6]) {
  box[0] = box[2] = box[4] = 1e30f;
  box[1] = box[3] = box[5] = -1e30f;
  for (uint32_t i = start_element; i < object->element_count; ++i) {
    const ElementCode& e = object->elements[i];
    if (e.code == EL_START && i != start_element) break;
    if (e.code == EL_MATERIAL) continue;
    if (node_valid(object, e.value)) grow_box(box, object->nodes[e.value]);
    if (e.code == EL_CLOSE) break;
  }
}

// Computed in double so that the plane passes through the first node as
// closely as single precision allows.
void refl_plane_offset(FaceEntry& face) {
  double d = -(double(face.nx) * face.x0 + double(face.ny) * face.y0 + double(face.nz) * face.z0);
  face.d = float(d);
}

float refl_edge_p_at(float ap, float aq, float bp, float bq, float q) {
  if (bq < aq) {
    std::swap(ap, bp);
    std::swap(aq, bq);
  }
  if (q == aq || bp == ap) return ap;
  float m = (bq - aq) / (bp - ap);
  return (q - (aq - ap * m)) / m;
}

int refl_edge_crosses(float ap, float aq, float bp, float bq, float hp, float hq) {
  if ((aq > hq) == (bq > hq)) return 0;
  return hp < refl_edge_p_at(ap, aq, bp, bq, hq) ? 1 : 0;
}

int refl_edge_cross_xy(const WorldPoint& e0, const WorldPoint& e1, const WorldPoint& h) {
  return h.x < refl_edge_p_at(e0.x, e0.y, e1.x, e1.y, h.y) ? 1 : 0;
}
int refl_edge_cross_yz(const WorldPoint& e0, const WorldPoint& e1, const WorldPoint& h) {
  return h.y < refl_edge_p_at(e0.y, e0.z, e1.y, e1.z, h.z) ? 1 : 0;
}
int refl_edge_cross_xz(const WorldPoint& e0, const WorldPoint& e1, const WorldPoint& h) {
  return h.x < refl_edge_p_at(e0.x, e0.z, e1.x, e1.z, h.z) ? 1 : 0;
}

// A face of the table, or a copy of one, answers by the rule over its
// surface (face_surfaces.h). Any other face: the crossing count in its
// dominant projection over its element list; a second start before the
// close, or a list without a close, is outside.
int refl_point_in_face(const FaceEntry& face, const WorldPoint& h) {
  int slot = face_table_slot(face);
  if (slot >= 0) return face_point_in_polygon(slot, h);
  if (!inside_face_box(face, h)) return 0;
  const DrawObject* o = face.owner;
  if (!o || !face.polygon_start) return 0;
  uint32_t start = uint32_t(face.polygon_start - o->elements);
  if (start >= o->element_count || !node_valid(o, face.polygon_start->value)) return 0;
  const WorldPoint& first = o->nodes[face.polygon_start->value];
  const WorldPoint* previous = &first;
  int crossings = 0;
  for (uint32_t i = start + 1; i < o->element_count; ++i) {
    const ElementCode& e = o->elements[i];
    if (e.code == EL_START) return 0;
    if (e.code == EL_MATERIAL) continue;
    if (e.code != EL_LINE && e.code != EL_CLOSE) continue;
    if (!node_valid(o, e.value)) return 0;
    const WorldPoint& node = o->nodes[e.value];
    crossings += edge_counts(face.dominant_axis, *previous, node, h);
    previous = &node;
    if (e.code == EL_CLOSE) {
      crossings += edge_counts(face.dominant_axis, node, first, h);
      return crossings & 1;
    }
  }
  return 0;
}

// Line through a along d against the face's plane, then the point test. The
// whole line counts here; the tracer keeps only hits ahead of the start.
int refl_intersect_face(const FaceEntry& face, const WorldPoint& a, const WorldPoint& d,
                        WorldPoint* hit) {
  int slot = face_table_slot(face);
  if (slot >= 0) return refl_intersect_table_face(slot, a, d, hit);
  float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  if (length < 0.001f) return 0;
  WorldPoint u{d.x / length, d.y / length, d.z / length};
  float q = dot(u, face.nx, face.ny, face.nz);
  if (q == 0.0f) return 0;
  float t = (dot(a, face.nx, face.ny, face.nz) + face.d) / q;
  WorldPoint h{a.x - t * u.x, a.y - t * u.y, a.z - t * u.z};
  if (hit) *hit = h;
  return refl_point_in_face(face, h);
}

// The hit on the face's surface, computed once for all its faces, and the
// rule over them.
int refl_intersect_table_face(int face, const WorldPoint& a, const WorldPoint& d, WorldPoint* hit) {
  int surface = face_surface_of(face);
  WorldPoint h;
  if (!face_surface_hit(surface, a, d, &h)) return 0;
  if (hit) *hit = h;
  return face_point_in_polygon(face, h);
}

namespace {

// The ray passes the receiver when the receiver lies ahead of the start and
// the ray's closest approach to it is within the capture radius.
bool ray_captures(const RayTracer& tr, const WorldPoint& a, const WorldPoint& d, float d_sq) {
  WorldPoint w{a.x - tr.receiver.x, a.y - tr.receiver.y, a.z - tr.receiver.z};
  float t = -(w.x * d.x + w.y * d.y + w.z * d.z) / d_sq;
  if (t < 0.0f) return false;
  WorldPoint q{w.x + t * d.x, w.y + t * d.y, w.z + t * d.z};
  return q.x * q.x + q.y * q.y + q.z * q.z < tr.capture_radius_sq;
}

// The face's box widened by how far a point it holds may lie outside it.
bool probe_overlaps(const float probe[6], int face) {
  const FaceEntry& f = g_face_table[face];
  float r = face_surface_reach(face);
  return probe[1] >= f.x_min - r && probe[0] < f.x_max + r && probe[3] >= f.y_min - r && probe[2] < f.y_max + r &&
         probe[5] >= f.z_min - r && probe[4] < f.z_max + r;
}

// A face is a candidate of the tracer only when the ray starts in front of
// its surface and moves toward it, the face's box meets the probe box, and
// the ray meets the surface in this face, ahead of the start. The surface
// the ray leaves is none. Leaves the squared distance and the hit.
bool tracer_candidate(int i, int skip_surface, const WorldPoint& a, const WorldPoint& d,
                      const float probe[6], bool fast, float* dist_sq, WorldPoint* hit) {
  int surface = face_surface_of(i);
  if (surface == skip_surface) return false;
  if (!(face_surface_side(surface, a) > 0.0) || !(face_surface_facing(surface, d) < 0.0) || !probe_overlaps(probe, i))
    return false;
  WorldPoint h;
  if (!(fast ? refl_intersect_table_face(i, a, d, &h) : refl_intersect_face(g_face_table[i], a, d, &h))) return false;
  float hx = h.x - a.x, hy = h.y - a.y, hz = h.z - a.z;
  if (!(hx * d.x + hy * d.y + hz * d.z > 0.0f)) return false;
  *dist_sq = hx * hx + hy * hy + hz * hz;
  *hit = h;
  return true;
}

// Counts face visits for the progress; false once the run is cancelled.
bool count_visits(RayTracer& tr, uint32_t visits) {
  tr.visit_counter += visits;
  if (tr.visit_counter <= 60000) return true;
  tr.visit_counter = 0;
  if (tr.progress && tr.progress(tr.progress_user)) tr.cancelled = 1;
  return !tr.cancelled;
}

// The nearest candidate by the plain scan in index order: a face replaces
// the best only when strictly nearer.
int nearest_plain(RayTracer& tr, const WorldPoint& a, const WorldPoint& d, const float probe[6], int skip_surface,
                  float* nearest_sq) {
  int nearest = -1;
  for (int i = 0; i < g_face_count; ++i) {
    if (!count_visits(tr, 1)) return -1;
    float dist_sq;
    WorldPoint h;
    if (tracer_candidate(i, skip_surface, a, d, probe, false, &dist_sq, &h) && dist_sq < *nearest_sq) {
      *nearest_sq = dist_sq;
      nearest = i;
    }
  }
  return nearest;
}

int nearest_tree(RayTracer& tr, const WorldPoint& a, const WorldPoint& d, const float probe[6], int skip_surface,
                 float* nearest_sq) {
  int nearest = -1;
  uint32_t visits = 0;
  // The probe box of a ray 1000 long holds nearly every node: each face's
  // own test applies it.
  auto box_ok = [](const float*) { return true; };
  auto hit = [&](int i, float* dist_sq) {
    ++visits;
    WorldPoint h;
    return tracer_candidate(i, skip_surface, a, d, probe, true, dist_sq, &h);
  };
  face_bvh_nearest(a, d, box_ok, hit, nearest_sq, &nearest);
  if (!count_visits(tr, visits)) return -1;
  return nearest;
}

}  // namespace

// Follows the ray from start along tracer.direction to the nearest face in
// front of it and recurses with the mirrored direction; records the path
// when the ray passes the receiver before it meets a face.
void refl_trace_ray(RayTracer& tr, const WorldPoint& start, int skip_face) {
  tr.depth += 1;
  int depth = tr.depth;
  struct Restore {
    RayTracer& tr;
    ~Restore() { tr.depth -= 1; }
  } restore{tr};
  if (depth >= PATH_MAX_ENTRIES) return;
  WorldPoint d = tr.direction;
  float d_sq = d.x * d.x + d.y * d.y + d.z * d.z;
  if (d_sq < 0.001f) return;
  float scale = 1e6f / d_sq;
  d = WorldPoint{d.x * scale, d.y * scale, d.z * scale};
  d_sq = d.x * d.x + d.y * d.y + d.z * d.z;
  WorldPoint end{start.x + d.x, start.y + d.y, start.z + d.z};
  float probe[6] = {std::fmin(start.x, end.x), std::fmax(start.x, end.x),
                    std::fmin(start.y, end.y), std::fmax(start.y, end.y),
                    std::fmin(start.z, end.z), std::fmax(start.z, end.z)};
  float nearest_sq = 1e10f;
  bool captured = false;
  if (depth > tr.min_order && ray_captures(tr, start, d, d_sq)) {
    float rx = tr.receiver.x - start.x, ry = tr.receiver.y - start.y, rz = tr.receiver.z - start.z;
    nearest_sq = rx * rx + ry * ry + rz * rz;
    captured = true;
  }
  if (!captured && depth > tr.order_limit) return;
  int skip_surface = skip_face >= 0 && skip_face < g_face_count ? face_surface_of(skip_face) : -1;
  int nearest = tr.use_tree ? nearest_tree(tr, start, d, probe, skip_surface, &nearest_sq)
                            : nearest_plain(tr, start, d, probe, skip_surface, &nearest_sq);
  if (tr.cancelled) return;
  if (nearest >= 0) {
    // The winner's hit, computed again exactly as the scan did, and the
    // start mirrored in its surface.
    float dist_sq = 0.0f;
    WorldPoint hit;
    tracer_candidate(nearest, skip_surface, start, d, probe, tr.use_tree != 0, &dist_sq, &hit);
    WorldPoint mirror = face_surface_reflect(face_surface_of(nearest), start);
    tr.path.entries[depth] = PathEntry{uint16_t(nearest), hit.x, hit.y, hit.z};
    tr.free_path_sum += std::sqrt(double(nearest_sq));
    tr.free_path_segments += 1.0;
    if (depth <= tr.order_limit) {
      tr.direction = WorldPoint{hit.x - mirror.x, hit.y - mirror.y, hit.z - mirror.z};
      refl_trace_ray(tr, hit, nearest);
    }
  } else if (captured) {
    tr.path.entries[depth] = PathEntry{PATH_TAG_RECEIVER, tr.receiver.x, tr.receiver.y, tr.receiver.z};
    tr.path.reflection_count = int16_t(depth - 1);
    tr.captured += 1;
    if (tr.spool) refl_spool_path(*tr.spool, tr.path, depth + 1);
  }
}

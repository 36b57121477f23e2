#include "acoustics/refl_beam.h"

#include <algorithm>
#include <cmath>

#include "acoustics/face_surfaces.h"
#include "acoustics/face_table.h"

namespace {

// An image closer to its face than this gives no beam worth its rounding.
constexpr double NEAREST_APEX = 1e-3;

double dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

double largest_coordinate(const double p[3], const double origin[3]) {
  return std::max(std::fabs(p[0] - origin[0]), std::max(std::fabs(p[1] - origin[1]), std::fabs(p[2] - origin[2])));
}

double largest_in_box(const double box[6], const double origin[3]) {
  const double low[3] = {box[0], box[2], box[4]}, high[3] = {box[1], box[3], box[5]};
  return std::max(largest_coordinate(low, origin), largest_coordinate(high, origin));
}

// Rounding allowance of single-precision coordinates of this size: about 16
// units in the last place, several times what a hit computed from an image
// carries, and never below 0.2 mm. It must follow the coordinates, since the
// search computes in them; a margin that grew faster would let a model far
// from the origin lose its pruning.
double rounding_of(double coordinate) { return 2e-4 + 1e-6 * coordinate; }

void set_box(ReflWindow& w) {
  for (int k = 0; k < 3; ++k) {
    w.box[2 * k] = w.box[2 * k + 1] = w.v[0][k];
    for (int i = 1; i < w.count; ++i) {
      w.box[2 * k] = std::min(w.box[2 * k], w.v[i][k]);
      w.box[2 * k + 1] = std::max(w.box[2 * k + 1], w.v[i][k]);
    }
  }
}

// The largest value of n . q over the box.
double box_max(const double n[3], const double box[6]) {
  double s = 0.0;
  for (int k = 0; k < 3; ++k) s += n[k] * (n[k] > 0.0 ? box[2 * k + 1] : box[2 * k]);
  return s;
}

// Farthest distance from p to a point of the box.
double farthest(const double p[3], const double box[6]) {
  double s = 0.0;
  for (int k = 0; k < 3; ++k) {
    double d = std::max(std::fabs(box[2 * k] - p[k]), std::fabs(box[2 * k + 1] - p[k]));
    s += d * d;
  }
  return std::sqrt(s);
}

// Keeps the part of `in` where value(point) >= 0 for a linear value.
template <typename Value>
int clip_polygon(const double (*in)[3], int count, double (*out)[3], int capacity, Value value) {
  int n = 0;
  for (int i = 0; i < count; ++i) {
    const double* a = in[i];
    const double* b = in[(i + 1) % count];
    double va = value(a), vb = value(b);
    if (va >= 0.0) {
      if (n == capacity) return -1;
      std::copy(a, a + 3, out[n++]);
    }
    if ((va >= 0.0) != (vb >= 0.0)) {
      if (n == capacity) return -1;
      double t = va / (va - vb);
      for (int k = 0; k < 3; ++k) out[n][k] = a[k] + t * (b[k] - a[k]);
      ++n;
    }
  }
  return n;
}

// The plane the search reflects on and the axis its point test leaves out:
// those of the face's surface for a face of the table.
void plane_of(const FaceEntry& f, double n[3], double* d, int* axis) {
  int slot = face_table_slot(f);
  if (slot >= 0) {
    int surface = face_surface_of(slot);
    face_surface_plane(surface, n, d);
    *axis = face_surface_axis(surface);
    return;
  }
  n[0] = f.nx, n[1] = f.ny, n[2] = f.nz;
  *d = f.d;
  *axis = int(f.dominant_axis);
}

}  // namespace

void refl_face_window(const FaceEntry& f, double reach, const double origin[3], ReflWindow* w) {
  double n[3], plane_d;
  int a;
  plane_of(f, n, &plane_d, &a);
  const double box[6] = {f.x_min, f.x_max, f.y_min, f.y_max, f.z_min, f.z_max};
  int p = (a + 1) % 3, q = (a + 2) % 3;
  std::copy(origin, origin + 3, w->origin);
  double widen = rounding_of(largest_in_box(box, origin)) + reach;
  const double ps[2] = {box[2 * p] - widen, box[2 * p + 1] + widen};
  const double qs[2] = {box[2 * q] - widen, box[2 * q + 1] + widen};
  const int corner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  w->count = 4;
  for (int i = 0; i < 4; ++i) {
    double* v = w->v[i];
    v[p] = ps[corner[i][0]];
    v[q] = qs[corner[i][1]];
    v[a] = -(n[p] * v[p] + n[q] * v[q] + plane_d) / n[a];
  }
  set_box(*w);
  // The hit's coordinate along the projection axis carries the rounding.
  w->box[2 * a] -= widen;
  w->box[2 * a + 1] += widen;
}

void refl_make_beam(const double apex[3], const ReflWindow& w, const FaceEntry& f, ReflBeam* b) {
  b->bounded = false;
  double n[3], plane_d;
  int axis;
  plane_of(f, n, &plane_d, &axis);
  double length = std::sqrt(dot(n, n));
  if (!(length > 0.0) || w.count < 3) return;
  double behind = -(dot(n, apex) + plane_d) / length;
  if (!(behind > NEAREST_APEX)) return;
  std::copy(apex, apex + 3, b->apex);
  double rounding = rounding_of(std::max(largest_coordinate(apex, w.origin), largest_in_box(w.box, w.origin)));
  b->slack = 0.01 + rounding;
  b->spread = 1e-4 + 4.0 * rounding / behind;
  for (int k = 0; k < 3; ++k) b->front_n[k] = n[k] / length;
  b->front_c = plane_d / length;
  b->front_slack = b->slack;
  double centre[3] = {0, 0, 0};
  for (int i = 0; i < w.count; ++i)
    for (int k = 0; k < 3; ++k) centre[k] += w.v[i][k] / w.count;
  const double inward[3] = {centre[0] - apex[0], centre[1] - apex[1], centre[2] - apex[2]};
  b->planes = 0;
  for (int i = 0; i < w.count; ++i) {
    const double* p = w.v[i];
    const double* q = w.v[(i + 1) % w.count];
    const double u[3] = {p[0] - apex[0], p[1] - apex[1], p[2] - apex[2]};
    const double v[3] = {q[0] - apex[0], q[1] - apex[1], q[2] - apex[2]};
    double s[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    double size = std::sqrt(dot(s, s));
    // A side too short to set a direction is left out: the beam only widens.
    if (!(size > 1e-12 * (dot(u, u) + dot(v, v)))) continue;
    for (double& c : s) c /= size;
    double side = dot(s, inward);
    if (side < 0.0) {
      for (double& c : s) c = -c;
      side = -side;
    }
    if (!(side > 0.0)) continue;
    std::copy(s, s + 3, b->n[b->planes]);
    b->c[b->planes] = -dot(s, apex);
    ++b->planes;
  }
  b->bounded = true;
}

bool refl_beam_may_reach(const ReflBeam& b, const double box[6]) {
  if (!b.bounded) return true;
  if (box_max(b.front_n, box) + b.front_c + b.front_slack < 0.0) return false;
  double allowance = b.slack + b.spread * farthest(b.apex, box);
  for (int i = 0; i < b.planes; ++i)
    if (box_max(b.n[i], box) + b.c[i] + allowance < 0.0) return false;
  return true;
}

namespace {

// The window's vertices in use, its box and origin: a window is copied for
// every face a path may reach, and most of its room is empty.
void copy_window(const ReflWindow& w, ReflWindow* out) {
  out->count = w.count;
  for (int i = 0; i < w.count; ++i) std::copy(w.v[i], w.v[i] + 3, out->v[i]);
  std::copy(w.box, w.box + 6, out->box);
  std::copy(w.origin, w.origin + 3, out->origin);
}

using ClipBuffer = double[2][REFL_WINDOW_MAX_VERTICES][3];

// The window cut by the bounded beam's planes into `buffer`, the result at
// *cut: its vertex count, 0 when nothing is left, -1 when the cut would have
// too many vertices.
int clip_to_beam(const ReflBeam& b, const ReflWindow& w, ClipBuffer& buffer, const double (**cut)[3]) {
  double allowance = b.slack + b.spread * farthest(b.apex, w.box);
  const double(*in)[3] = w.v;
  int count = w.count, turn = 0;
  auto cut_by = [&](const double n[3], double c, double extra) {
    count = clip_polygon(in, count, buffer[turn], REFL_WINDOW_MAX_VERTICES,
                         [&](const double* p) { return dot(n, p) + c + extra; });
    in = buffer[turn];
    turn ^= 1;
    return count > 0;
  };
  bool any = cut_by(b.front_n, b.front_c, b.front_slack);
  for (int i = 0; any && i < b.planes; ++i) any = cut_by(b.n[i], b.c[i], allowance);
  *cut = in;
  return count;
}

}  // namespace

void refl_clip_window(const ReflBeam& b, const ReflWindow& w, ReflWindow* out) {
  ClipBuffer buffer;
  const double(*in)[3];
  int count = b.bounded ? clip_to_beam(b, w, buffer, &in) : -1;
  if (count < 0) {  // unbounded, or too many vertices: the whole window stays
    copy_window(w, out);
    return;
  }
  std::copy(w.origin, w.origin + 3, out->origin);
  out->count = count;
  if (count == 0) return;
  for (int i = 0; i < count; ++i) std::copy(in[i], in[i] + 3, out->v[i]);
  set_box(*out);
}

bool refl_beam_meets_window(const ReflBeam& b, const ReflWindow& w) {
  if (!refl_beam_may_reach(b, w.box)) return false;
  ClipBuffer buffer;
  const double(*in)[3];
  int count = b.bounded ? clip_to_beam(b, w, buffer, &in) : -1;
  return count < 0 ? w.count > 0 : count > 0;
}

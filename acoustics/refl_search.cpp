#include "acoustics/refl_search.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "acoustics/acoustic_math.h"
#include "acoustics/face_bvh.h"
#include "acoustics/face_surfaces.h"
#include "acoustics/face_table.h"
#include "acoustics/ray_geom.h"
#include "acoustics/refl_beam.h"
#include "acoustics/ray_path.h"
#include "project/coverage_grid.h"
#include "speakers/speaker_model.h"
#include "framework/worker_pool.h"

ReflRunSettings g_refl_run_settings = {0, 1};

namespace {

constexpr uint32_t VISITS_PER_PROGRESS = 60000;
constexpr double PI_OF_THE_TABLES = 3.141592654;
constexpr int PROGRESS_WAIT_MS = 50;

// The faces' boxes for the prefilter of every image source. The receiver's
// side of every face box is fixed for a run, so it is kept as bits.
struct FaceLanes {
  int count = 0;
  std::vector<float> box[6];     // the taking boxes
  std::vector<uint32_t> r_box;  // bit 0..5: receiver >= x min, <= x max, >= y min, ...
};

// What the prefilter knows of one image level: per surface whether the
// image lies in front, its image, and (once asked) the hit of the line from
// that image toward the receiver.
struct SurfaceImages {
  std::vector<uint8_t> front, hit_state;  // hit_state: 0 not yet, 1 hit, 2 none
  std::vector<WorldPoint> image, hit;
};

struct RunShared {
  const ActiveSpeaker* speakers = nullptr;
  int speaker_count = 0;
  WorldPoint receiver{};
  int image_order = 0;
  int ray_order = 0;
  int ray_min_order = 0;
  int faces = 0;
  bool use_tree = false;
  bool threaded = false;
  int threads = 1;  // 0: one per processor
  bool with_progress = false;
  int (*progress)(int percent, const char* text) = nullptr;
  std::vector<double> powers;  // faces^k for k = 0 .. image order
  FaceLanes lanes;
  std::vector<ReflWindow> windows;  // of every face, for the beams
  float cos_table[400] = {}, sin_table[400] = {};
  int ring_steps[201] = {};
  double estimate = 1.0;
  // Progress numerators of the plain loop, or what the workers published.
  double done_plain = 0.0;
  std::atomic<double> done_published{0.0};
  std::atomic<bool> stop{false};
  bool cancelled_plain = false;
};

struct Candidate {
  int face;
  WorldPoint image;
  bool box_ok;
};

// One search state: the image-source chain and path record of one
// loudspeaker, on one thread.
struct ImageSearch {
  RunShared* run = nullptr;
  PathSpool* spool = nullptr;
  int depth = 0;
  WorldPoint chain[PATH_MAX_ENTRIES]{};
  PathRecord path{};
  uint32_t visit_counter = 0;
  double visited = 0.0, skipped = 0.0;  // not yet published
  bool cancelled = false;
  std::vector<Candidate> candidates;  // (image order + 1) x faces
  std::vector<SurfaceImages> images;  // per level
  std::vector<ReflBeam> beams;        // per level: where the next reflection can lie
  std::vector<ReflWindow> reached;    // per level: the part of its face a path can meet
};

double percent_of(const RunShared& run, double done) {
  double p = done * 100.0 / run.estimate;
  return p > 100.0 ? 100.0 : p;
}

// The progress box text "%1.2f %" and bar; true when the user cancelled.
bool show_progress(const RunShared& run, double percent) {
  char text[32];
  std::snprintf(text, sizeof text, "%1.2f %%", percent);
  return run.progress(int(percent), text) != 0;
}

void add_to(std::atomic<double>& sum, double add) {
  double old = sum.load(std::memory_order_relaxed);
  while (!sum.compare_exchange_weak(old, old + add, std::memory_order_relaxed)) {
  }
}

void publish(ImageSearch& s) {
  RunShared& run = *s.run;
  if (run.threaded) {
    add_to(run.done_published, s.visited + s.skipped);
  } else {
    run.done_plain += s.visited + s.skipped;
  }
  s.visited = s.skipped = 0.0;
}

// On the thread that keeps the progress box while workers search: the box
// with the percent done; the user's cancel stops the workers.
void poll_progress(RunShared& run, double percent) {
  if (run.with_progress && !run.stop && show_progress(run, percent)) run.stop = true;
}

bool cancelled(const RunShared& run) { return run.stop.load() || run.cancelled_plain; }

// Every 60000 face visits: the progress (plain loop) or the stop flag
// (workers). False once cancelled.
bool tick(ImageSearch& s, uint32_t visits) {
  s.visit_counter += visits;
  if (s.visit_counter <= VISITS_PER_PROGRESS) return !s.cancelled;
  s.visit_counter = 0;
  publish(s);
  RunShared& run = *s.run;
  if (run.threaded) {
    if (run.stop.load(std::memory_order_relaxed)) s.cancelled = true;
  } else if (run.with_progress && show_progress(run, percent_of(run, run.done_plain))) {
    s.cancelled = true;
    run.cancelled_plain = true;
  }
  return !s.cancelled;
}

WorldPoint point_of(const PathEntry& e) { return WorldPoint{e.x, e.y, e.z}; }
WorldPoint minus(const WorldPoint& a, const WorldPoint& b) { return WorldPoint{a.x - b.x, a.y - b.y, a.z - b.z}; }

// The face's box, widened on every side by how far a point it takes on its
// surface may lie outside it (face_surfaces.h).
void taking_box(int face, float box[6]) {
  const FaceEntry& f = g_face_table[face];
  float reach = face_surface_reach(face);
  const float* fb = &f.x_min;
  for (int k = 0; k < 6; ++k) box[k] = k & 1 ? fb[k] + reach : fb[k] - reach;
}

// Box of the segment a .. b against the face's taking box, bounds included.
bool box_inclusive(const WorldPoint& a, const WorldPoint& b, int face) {
  float f[6];
  taking_box(face, f);
  return (a.x >= f[0] || b.x >= f[0]) && (a.x <= f[1] || b.x <= f[1]) && (a.y >= f[2] || b.y >= f[2]) &&
         (a.y <= f[3] || b.y <= f[3]) && (a.z >= f[4] || b.z >= f[4]) && (a.z <= f[5] || b.z <= f[5]);
}

int intersect(int face, const WorldPoint& a, const WorldPoint& d, WorldPoint* h, bool fast) {
  return fast ? refl_intersect_table_face(face, a, d, h) : refl_intersect_face(g_face_table[face], a, d, h);
}

// Does face i block the segment a .. a + d (box overlap, a hit inside the
// face, nearer than the segment's end and ahead of its start)?
bool blocks(int i, const WorldPoint& a, const WorldPoint& d, const float seg[6], float length_sq, bool fast) {
  float f[6];
  taking_box(i, f);
  if (!(seg[1] >= f[0] && seg[0] < f[1] && seg[3] >= f[2] && seg[2] < f[3] && seg[5] >= f[4] && seg[4] < f[5]))
    return false;
  WorldPoint h;
  if (!intersect(i, a, d, &h, fast)) return false;
  WorldPoint dh = minus(h, a);
  if (!(dh.x * dh.x + dh.y * dh.y + dh.z * dh.z < length_sq)) return false;
  return dh.x * d.x > 0.0f || dh.y * d.y > 0.0f || dh.z * d.z > 0.0f;
}

bool segment_blocked(const PathEntry& from, const PathEntry& to, bool fast) {
  WorldPoint a = point_of(from), b = point_of(to);
  WorldPoint d = minus(b, a);
  float seg[6] = {std::fmin(a.x, b.x), std::fmax(a.x, b.x), std::fmin(a.y, b.y),
                  std::fmax(a.y, b.y), std::fmin(a.z, b.z), std::fmax(a.z, b.z)};
  float length_sq = d.x * d.x + d.y * d.y + d.z * d.z;
  // The surfaces the segment starts and ends on never block it.
  auto surface_of_tag = [](uint16_t tag) { return tag < g_face_count ? face_surface_of(tag) : -1; };
  int from_surface = surface_of_tag(from.tag), to_surface = surface_of_tag(to.tag);
  auto skip = [&](int i) {
    int surface = face_surface_of(i);
    return surface == from_surface || surface == to_surface;
  };
  if (!fast) {
    for (int i = 0; i < g_face_count; ++i)
      if (!skip(i) && blocks(i, a, d, seg, length_sq, false)) return true;
    return false;
  }
  auto box_ok = [&](const float* n) {
    return seg[1] >= n[0] && seg[0] <= n[1] && seg[3] >= n[2] && seg[2] <= n[3] && seg[5] >= n[4] && seg[4] <= n[5];
  };
  return face_bvh_any(a, d, box_ok, [&](int i) { return !skip(i) && blocks(i, a, d, seg, length_sq, true); });
}

// A point strictly on the side of the face's surface its normal points to.
bool in_front(int face, const WorldPoint& p) { return face_surface_side(face_surface_of(face), p) > 0.0; }

// The path the search holds at depth m: the reflection points traced back
// from the last one through the image chain, the receiver appended, every
// segment checked for faces in the way, then spooled. A reflection leaves
// its face toward the front, so the point after it must lie in front:
// otherwise the cut of the line from the image lies beyond that point, and
// the "path" would pass through the face.
void complete_path(ImageSearch& s, int m, bool fast) {
  PathRecord& p = s.path;
  for (int j = m - 1; j >= 1; --j) {
    int face = p.entries[j].tag;
    WorldPoint a = s.chain[j], b = point_of(p.entries[j + 1]);
    if (!in_front(face, b) || !box_inclusive(a, b, face)) return;
    WorldPoint h;
    if (!intersect(face, a, minus(b, a), &h, fast)) return;
    p.entries[j].x = h.x, p.entries[j].y = h.y, p.entries[j].z = h.z;
  }
  const WorldPoint& r = s.run->receiver;
  p.entries[m + 1] = PathEntry{PATH_TAG_RECEIVER, r.x, r.y, r.z};
  for (int j = 0; j <= m; ++j)
    if (segment_blocked(p.entries[j], p.entries[j + 1], fast)) return;
  p.reflection_count = int16_t(m);
  refl_spool_path(*s.spool, p, m + 2);
}

// One face at level m, image x at level m - 1 (the plain loop's steps 3 to 5).
void try_face(ImageSearch& s, int m, int i, const WorldPoint& image, bool box_ok, bool fast) {
  s.chain[m] = image;
  s.path.entries[m].tag = uint16_t(i);
  if (!box_ok || !in_front(i, s.run->receiver)) return;
  WorldPoint h;
  if (!intersect(i, image, minus(s.run->receiver, image), &h, fast)) return;
  s.path.entries[m].x = h.x, s.path.entries[m].y = h.y, s.path.entries[m].z = h.z;
  complete_path(s, m, fast);
}

// The image of x in the surface of face i when x lies in front of it: the
// same for every face of the surface.
bool mirror(int i, const WorldPoint& x, WorldPoint* image) { return face_surface_mirror(face_surface_of(i), x, image); }

void expand_plain(ImageSearch& s, const WorldPoint& x) {
  int m = ++s.depth;
  const RunShared& run = *s.run;
  for (int i = 0; i < g_face_count; ++i) {
    if (!tick(s, 1)) break;
    s.visited += 1.0;
    WorldPoint image;
    if (!mirror(i, x, &image)) {
      if (m < run.image_order) s.skipped += run.powers[size_t(run.image_order - m)];
      continue;
    }
    try_face(s, m, i, image, box_inclusive(image, run.receiver, i), false);
    if (m < run.image_order) {
      expand_plain(s, image);
      if (s.cancelled) break;
    }
  }
  --s.depth;
}

FaceLanes make_lanes(const WorldPoint& r) {
  FaceLanes l;
  l.count = g_face_count;
  size_t n = size_t(g_face_count);
  l.r_box.assign(n, 0);
  for (int k = 0; k < 6; ++k) l.box[k].assign(n, 0.0f);
  for (int i = 0; i < g_face_count; ++i) {
    float fb[6];
    taking_box(i, fb);
    for (int k = 0; k < 6; ++k) l.box[k][size_t(i)] = fb[k];
    l.r_box[size_t(i)] = uint32_t(r.x >= fb[0]) | uint32_t(r.x <= fb[1]) << 1 | uint32_t(r.y >= fb[2]) << 2 |
                         uint32_t(r.y <= fb[3]) << 3 | uint32_t(r.z >= fb[4]) << 4 | uint32_t(r.z <= fb[5]) << 5;
  }
  return l;
}

// The images of x in every surface, computed once for all their faces.
void mirror_in_surfaces(const WorldPoint& x, SurfaceImages& out) {
  size_t n = size_t(face_surface_count());
  out.front.assign(n, 0);
  out.hit_state.assign(n, 0);
  out.image.resize(n);
  out.hit.resize(n);
  for (size_t k = 0; k < n; ++k) out.front[k] = face_surface_mirror(int(k), x, &out.image[k]) ? 1 : 0;
}

// The hit of the line from the surface's image toward the receiver, as
// refl_intersect_table_face computes it; false when there is none.
bool hit_toward_receiver(SurfaceImages& images, int surface, const WorldPoint& r) {
  size_t k = size_t(surface);
  if (images.hit_state[k] == 0) {
    const WorldPoint& a = images.image[k];
    bool hit = face_surface_hit(surface, a, minus(r, a), &images.hit[k]);
    images.hit_state[k] = hit ? 1 : 2;
  }
  return images.hit_state[k] == 1;
}

// The faces of the image x, in index order, each with the image of its
// surface: every face whose surface x lies in front of (with `all`), or
// only those whose taking box the segment image .. receiver r meets and
// holds the hit on that line, without which the face cannot take the path.
int enumerate(const FaceLanes& l, const WorldPoint& x, const WorldPoint& r, bool all, SurfaceImages& images,
              Candidate* out) {
  mirror_in_surfaces(x, images);
  int n = 0;
  for (int i = 0; i < l.count; ++i) {
    int surface = face_surface_of(i);
    if (!images.front[size_t(surface)]) continue;
    const WorldPoint& v = images.image[size_t(surface)];
    size_t at = size_t(i);
    uint32_t rb = l.r_box[at];
    bool box_ok = ((rb & 1) || v.x >= l.box[0][at]) && ((rb & 2) || v.x <= l.box[1][at]) &&
                  ((rb & 4) || v.y >= l.box[2][at]) && ((rb & 8) || v.y <= l.box[3][at]) &&
                  ((rb & 16) || v.z >= l.box[4][at]) && ((rb & 32) || v.z <= l.box[5][at]);
    if (!all) {
      if (!box_ok || !hit_toward_receiver(images, surface, r)) continue;
      // On the two axes of the surface's projection, as the rule tests it.
      const WorldPoint& h = images.hit[size_t(surface)];
      const float hit[3] = {h.x, h.y, h.z};
      int left_out = face_surface_axis(surface);
      bool inside = true;
      for (int k = 0; k < 3 && inside; ++k)
        inside = k == left_out || (hit[k] >= l.box[2 * k][at] && hit[k] <= l.box[2 * k + 1][at]);
      if (!inside) continue;
    }
    out[n++] = Candidate{i, v, box_ok};
  }
  return n;
}

// The beam of level m from its image through the part of its face that
// paths through the faces before it can meet.
void set_beam(ImageSearch& s, int m, int face, const WorldPoint& image) {
  const double apex[3] = {image.x, image.y, image.z};
  refl_make_beam(apex, s.reached[size_t(m)], g_face_table[face], &s.beams[size_t(m)]);
}

// Whether a path through the faces so far can go on to `face` at level m;
// leaves the part of the face it can meet for the beam of level m.
bool reachable(ImageSearch& s, int m, int face) {
  const ReflBeam& beam = s.beams[size_t(m - 1)];
  const ReflWindow& window = s.run->windows[size_t(face)];
  if (!refl_beam_may_reach(beam, window.box)) return false;
  refl_clip_window(beam, window, &s.reached[size_t(m)]);
  return s.reached[size_t(m)].count > 0;
}

// Every face in front of the image x at level m - 1, in index order, where
// a path can still go; a face no path can reach is passed over with every
// branch behind it.
void expand_fast(ImageSearch& s, const WorldPoint& x) {
  int m = ++s.depth;
  const RunShared& run = *s.run;
  bool deeper = m < run.image_order;
  if (tick(s, uint32_t(run.faces))) {
    s.visited += run.faces;
    Candidate* list = s.candidates.data() + size_t(m) * size_t(run.lanes.count);
    int n = enumerate(run.lanes, x, run.receiver, deeper, s.images[size_t(m)], list);
    if (deeper) s.skipped += double(run.faces - n) * run.powers[size_t(run.image_order - m)];
    for (int c = 0; c < n; ++c) {
      if (deeper && !reachable(s, m, list[c].face)) {
        s.skipped += run.powers[size_t(run.image_order - m)];
        continue;
      }
      try_face(s, m, list[c].face, list[c].image, list[c].box_ok, true);
      if (deeper) {
        set_beam(s, m, list[c].face, list[c].image);
        expand_fast(s, list[c].image);
        if (s.cancelled) break;
      }
    }
  }
  --s.depth;
}

void start_speaker(ImageSearch& s, const WorldPoint& source) {
  const WorldPoint& r = s.run->receiver;
  s.depth = 0;
  s.path = PathRecord{};
  s.path.rx = r.x, s.path.ry = r.y, s.path.rz = r.z;
  s.chain[0] = source;
  s.path.entries[0] = PathEntry{PATH_TAG_SOURCE, source.x, source.y, source.z};
  s.path.entries[1] = PathEntry{PATH_TAG_RECEIVER, r.x, r.y, r.z};
}

WorldPoint source_of(const RunShared& run, int a) {
  const float* p = run.speakers[a].speaker->position;
  return WorldPoint{p[0], p[1], p[2]};
}

int tracer_progress(void* user) {
  ImageSearch& s = *static_cast<ImageSearch*>(user);
  s.visit_counter = VISITS_PER_PROGRESS + 1;
  return tick(s, 0) ? 0 : 1;
}

void prepare_tracer(RayTracer& tr, const RunShared& run, const WorldPoint& source, PathSpool* spool,
                    ImageSearch* progress_state) {
  tr = RayTracer{};
  tr.receiver = run.receiver;
  tr.order_limit = run.ray_order;
  tr.min_order = run.ray_min_order;
  tr.capture_radius_sq = RAY_CAPTURE_RADIUS_SQ;
  tr.spool = spool;
  tr.use_tree = run.use_tree ? 1 : 0;
  tr.path.rx = run.receiver.x, tr.path.ry = run.receiver.y, tr.path.rz = run.receiver.z;
  tr.path.entries[0] = PathEntry{PATH_TAG_SOURCE, source.x, source.y, source.z};
  tr.progress = tracer_progress;
  tr.progress_user = progress_state;
}

// Every azimuth of one ring from the source; false when cancelled.
bool trace_ring(RayTracer& tr, ImageSearch& s, const WorldPoint& source, int ring) {
  const RunShared& run = *s.run;
  for (int k = 0; k < 400; k += run.ring_steps[ring]) {
    tr.depth = 0;
    tr.direction = refl_ray_direction(run.cos_table, run.sin_table, ring, k);
    refl_trace_ray(tr, source, -1);
    if (tr.cancelled) return false;
    s.visited += double(run.ray_order) * run.faces;
  }
  return true;
}

// ---------------------------------------------------------------- plain

void search_plain(RunShared& run, PathSpool& spool) {
  ImageSearch s;
  s.run = &run;
  s.spool = &spool;
  for (int a = 0; a < run.speaker_count && !s.cancelled; ++a) {
    WorldPoint source = source_of(run, a);
    start_speaker(s, source);
    complete_path(s, 0, false);
    expand_plain(s, source);
    refl_spool_flush(spool);
    if (s.cancelled || run.ray_order == 0) continue;
    RayTracer tr;
    prepare_tracer(tr, run, source, &spool, &s);
    for (int j = 1; j <= 199 && !s.cancelled; ++j)
      if (!trace_ring(tr, s, source, j)) s.cancelled = true;
    refl_spool_flush(spool);
  }
  publish(s);
}

// ---------------------------------------------------------------- workers

enum class TaskKind { DIRECT, IMAGE, RING };

struct Task {
  TaskKind kind;
  int speaker;
  int item;  // level-1 face or ring
  std::vector<uint8_t> paths;
  bool complete = false;
  std::atomic<bool> done{false};
};

struct Pool {
  RunShared* run;
  std::vector<std::unique_ptr<Task>> tasks;
  std::atomic<size_t> next{0};
  ParkLock mutex;
  ParkCondition finished;
};

// A worker's search buffers go from task to task: filling them anew costs
// more than many a small task takes.
void swap_buffers(ImageSearch& a, ImageSearch& b) {
  a.candidates.swap(b.candidates);
  a.images.swap(b.images);
  a.beams.swap(b.beams);
  a.reached.swap(b.reached);
}

void run_task(RunShared& run, Task& t, ImageSearch& buffers) {
  ImageSearch s;
  swap_buffers(s, buffers);
  s.run = &run;
  PathSpool memory;
  memory.memory = &t.paths;
  s.spool = &memory;
  WorldPoint source = source_of(run, t.speaker);
  start_speaker(s, source);
  if (t.kind == TaskKind::DIRECT) {
    complete_path(s, 0, run.use_tree);
  } else if (t.kind == TaskKind::IMAGE) {
    s.candidates.resize(size_t(run.image_order + 1) * size_t(run.lanes.count));
    s.images.resize(size_t(run.image_order + 1));
    WorldPoint image;
    mirror(t.item, source, &image);
    s.depth = 1;
    try_face(s, 1, t.item, image, box_inclusive(image, run.receiver, t.item), run.use_tree);
    if (1 < run.image_order && run.use_tree) {
      s.beams.resize(size_t(run.image_order + 1));
      s.reached.resize(size_t(run.image_order + 1));
      s.reached[1] = run.windows[size_t(t.item)];
      set_beam(s, 1, t.item, image);
      expand_fast(s, image);
    } else if (1 < run.image_order) {
      expand_plain(s, image);
    }
    s.depth = 0;
  } else {
    RayTracer tr;
    prepare_tracer(tr, run, source, &memory, &s);
    if (!trace_ring(tr, s, source, t.item)) s.cancelled = true;
  }
  publish(s);
  t.complete = !s.cancelled;
  swap_buffers(s, buffers);
}

void worker(Pool& pool) {
  RunShared& run = *pool.run;
  ImageSearch buffers;
  for (;;) {
    size_t i = pool.next.fetch_add(1);
    if (i >= pool.tasks.size()) return;
    Task& t = *pool.tasks[i];
    if (!run.stop.load()) run_task(run, t, buffers);
    {
      std::lock_guard<ParkLock> lock(pool.mutex);
      t.done.store(true);
    }
    pool.finished.notify_all();
  }
}

// Loudspeaker by loudspeaker: the direct path, one task per first-level face
// with the whole image tree behind it, one task per ring of rays. The first
// level is counted here exactly as the plain loop counts it.
void make_tasks(Pool& pool) {
  RunShared& run = *pool.run;
  for (int a = 0; a < run.speaker_count; ++a) {
    WorldPoint source = source_of(run, a);
    auto direct = std::make_unique<Task>();
    direct->kind = TaskKind::DIRECT, direct->speaker = a, direct->item = -1;
    pool.tasks.push_back(std::move(direct));
    double first_level = 0.0;
    for (int i = 0; i < g_face_count; ++i) {
      first_level += 1.0;
      WorldPoint image;
      if (!mirror(i, source, &image)) {
        if (1 < run.image_order) first_level += run.powers[size_t(run.image_order - 1)];
        continue;
      }
      auto t = std::make_unique<Task>();
      t->kind = TaskKind::IMAGE, t->speaker = a, t->item = i;
      pool.tasks.push_back(std::move(t));
    }
    run.done_published.store(run.done_published.load() + first_level);
    if (run.ray_order == 0) continue;
    for (int j = 1; j <= 199; ++j) {
      auto t = std::make_unique<Task>();
      t->kind = TaskKind::RING, t->speaker = a, t->item = j;
      pool.tasks.push_back(std::move(t));
    }
  }
}

int worker_count(int threads, size_t tasks) {
  int n = threads;
  if (n <= 0) n = worker_pool_processors();
  n = std::clamp(n, 1, 64);
  return int(std::min<size_t>(size_t(n), std::max<size_t>(tasks, 1)));
}

// Workers of the pool take the tasks in order; this thread hands their
// paths to the spool in task order and keeps the progress box and its
// cancel button.
void search_threaded(RunShared& run, PathSpool& spool) {
  Pool pool;
  pool.run = &run;
  make_tasks(pool);
  WorkerTeam workers;
  if (workers.start(worker_count(run.threads, pool.tasks.size()), [&](int) { worker(pool); }) == 0) worker(pool);
  auto last = std::chrono::steady_clock::now();
  for (size_t i = 0; i < pool.tasks.size(); ++i) {
    Task& t = *pool.tasks[i];
    for (;;) {
      std::unique_lock<ParkLock> lock(pool.mutex);
      if (pool.finished.wait_for(lock, std::chrono::milliseconds(PROGRESS_WAIT_MS), [&] { return t.done.load(); }))
        break;
      lock.unlock();
      auto now = std::chrono::steady_clock::now();
      if (now - last >= std::chrono::milliseconds(PROGRESS_WAIT_MS)) {
        last = now;
        poll_progress(run, percent_of(run, run.done_published.load()));
      }
    }
    if (!t.complete) break;
    refl_spool_append(spool, t.paths.data(), t.paths.size());
    std::vector<uint8_t>().swap(t.paths);
    bool speaker_ends = i + 1 == pool.tasks.size() || pool.tasks[i + 1]->speaker != t.speaker;
    if (speaker_ends) refl_spool_flush(spool);
  }
  workers.join();
}

// What every part of a run reads: the loudspeakers, the receiver, the
// settings, the ray tables and the faces four at a time (the lanes), which
// the tree search and the count of the split both enumerate. Built once per
// run; the orders follow with set_orders.
void prepare_run(RunShared& run, const ReflInput& input, const ReflSearchSetup& setup) {
  run.speakers = input.speakers;
  run.speaker_count = input.speaker_count;
  run.receiver = setup.receiver;
  run.faces = g_face_count;
  run.use_tree = input.run.use_tree != 0;
  run.threads = input.run.threads;
  run.with_progress = setup.with_progress != 0 && input.progress != nullptr;
  run.progress = input.progress;
  refl_ray_tables(run.cos_table, run.sin_table, run.ring_steps);
  if (run.use_tree || setup.split_order > 0) run.lanes = make_lanes(setup.receiver);
}

void set_orders(RunShared& run, const ReflSearchSetup& orders, int speakers) {
  run.image_order = orders.image_order;
  run.ray_order = orders.ray_order;
  run.ray_min_order = orders.ray_min_order;
  run.powers.assign(size_t(std::max(orders.image_order, 0) + 1), 1.0);
  for (size_t k = 1; k < run.powers.size(); ++k) run.powers[k] = run.powers[k - 1] * double(g_face_count);
  run.estimate = refl_progress_estimate(orders, g_face_count, speakers);
  if (!(run.estimate > 0.0)) run.estimate = 1.0;
}

// The search's windows: their rounding allowances grow with the distance
// from the origin, where its coordinates are rounded, and take in how far
// a point a face takes on its surface may lie outside it.
const double MODEL_ORIGIN[3] = {0.0, 0.0, 0.0};

void make_windows(RunShared& run, const double origin[3], bool with_reach) {
  run.windows.resize(size_t(g_face_count));
  for (int i = 0; i < g_face_count; ++i)
    refl_face_window(g_face_table[i], with_reach ? face_surface_reach(i) : 0.0, origin, &run.windows[size_t(i)]);
}

// ---------------------------------------------------------------- split
//
// What the image sources of an order cost is counted as the search expands
// them, with its own enumeration and beams, but for the room as drawn: the
// windows measure their allowances from the room's centre and leave out the
// faces' reach on their surfaces, both of which grow with the distance from the origin. So a
// room costs the same wherever it lies, and gets the same orders.

void room_centre(double centre[3]) {
  for (int k = 0; k < 3; ++k) {
    double low = INFINITY, high = -INFINITY;
    for (int i = 0; i < g_face_count; ++i) {
      const float* box = &g_face_table[i].x_min;
      low = std::min(low, double(box[2 * k]));
      high = std::max(high, double(box[2 * k + 1]));
    }
    centre[k] = 0.5 * (low + high);
  }
}

// Images per level of the search's tree.
struct LevelCount {
  double images[REFL_MAX_ORDER + 1] = {};
  double total = 0.0;  // over all levels counted
  void add(const LevelCount& other) {
    for (int m = 0; m <= REFL_MAX_ORDER; ++m) images[m] += other.images[m];
    total += other.total;
  }
};

// The images the search expands below x, an image at level m - 1 whose beam
// is set, down to level `deepest`, each counted at its level. Stops once the
// count passes `cap` or the run is cancelled.
void count_expanded(ImageSearch& s, const WorldPoint& x, int m, int deepest, double cap, LevelCount& count) {
  const RunShared& run = *s.run;
  if (!tick(s, uint32_t(run.faces))) return;
  Candidate* list = s.candidates.data() + size_t(m) * size_t(run.lanes.count);
  int n = enumerate(run.lanes, x, run.receiver, true, s.images[size_t(m)], list);
  for (int c = 0; c < n && count.total <= cap && !s.cancelled; ++c) {
    int face = list[c].face;
    if (m == deepest) {  // reachable, without keeping what of the face is reached
      if (refl_beam_meets_window(s.beams[size_t(m - 1)], run.windows[size_t(face)])) count.images[m] += 1.0, count.total += 1.0;
      continue;
    }
    if (!reachable(s, m, face)) continue;
    count.images[m] += 1.0;
    count.total += 1.0;
    set_beam(s, m, face, list[c].image);
    count_expanded(s, list[c].image, m + 1, deepest, cap, count);
  }
}

// The first-level images of every loudspeaker, in the order of the search's
// tasks: (loudspeaker, face).
std::vector<std::pair<int, int>> first_images(const RunShared& run) {
  std::vector<std::pair<int, int>> firsts;
  for (int a = 0; a < run.speaker_count; ++a)
    for (int i = 0; i < g_face_count; ++i) {
      WorldPoint image;
      if (mirror(i, source_of(run, a), &image)) firsts.emplace_back(a, i);
    }
  return firsts;
}

// One pass over the trees of the first-level images down to level
// `deepest` (2 or more), on the workers while the calling thread keeps the
// progress box: sets levels 2 .. deepest of `levels`. Once the images pass
// `cap` no further tree is counted and `*over` is set. False when cancelled.
bool count_levels(RunShared& run, const std::vector<std::pair<int, int>>& firsts, int deepest, double cap,
                  double levels[], bool* over) {
  std::atomic<size_t> next{0};
  std::atomic<double> total{0.0};
  ParkLock mutex;
  LevelCount sum;
  auto job = [&](int) {
    ImageSearch s;
    s.run = &run;
    s.candidates.resize(size_t(deepest + 1) * size_t(run.lanes.count));
    s.images.resize(size_t(deepest + 1));
    s.beams.resize(size_t(deepest + 1));
    s.reached.resize(size_t(deepest + 1));
    LevelCount mine;
    for (;;) {
      size_t t = next.fetch_add(1);
      if (t >= firsts.size() || total.load() > cap || s.cancelled) break;
      int face = firsts[t].second;
      WorldPoint image{};
      mirror(face, source_of(run, firsts[t].first), &image);
      s.reached[1] = run.windows[size_t(face)];
      set_beam(s, 1, face, image);
      LevelCount tree;
      count_expanded(s, image, 2, deepest, cap - total.load(), tree);
      add_to(total, tree.total);
      mine.add(tree);
    }
    std::lock_guard<ParkLock> lock(mutex);
    sum.add(mine);
  };
  // On one thread (or with no worker to be had) the count runs here and
  // keeps the box itself, every 60000 face visits as the plain loop does.
  WorkerTeam workers;
  int wanted = worker_count(run.threads, firsts.size());
  run.threaded = true;
  if (wanted == 1 || workers.start(wanted, job) == 0) {
    run.threaded = false;
    job(0);
  }
  while (!workers.wait_for(PROGRESS_WAIT_MS)) poll_progress(run, 0.0);
  workers.join();
  run.threaded = false;
  for (int m = 2; m <= deepest; ++m) levels[m] = sum.images[m];
  *over = sum.total > cap;
  return !cancelled(run);
}

// The first level of the split taken from the growth of the two before it;
// the levels below are counted. The images of the second level are pruned
// by one beam, those of the first by none, so that the growth from the
// first to the second says little about the levels after.
constexpr int FIRST_GROWN_LEVEL = 4;

// Split of the ray command's order (refl_split_orders), in the run's box;
// false when the user cancelled it.
bool decide_split(RunShared& run, int order, ReflSearchSetup* orders) {
  orders->image_order = std::max(order, 1);
  orders->ray_order = orders->ray_min_order = 0;
  if (order <= 2) return true;
  double centre[3];
  room_centre(centre);
  make_windows(run, centre, false);
  std::vector<std::pair<int, int>> firsts = first_images(run);
  double allowed = REFL_IMAGE_COST_LIMIT / double(run.faces);  // images the limit allows
  double levels[REFL_MAX_ORDER + 1] = {double(run.speaker_count), double(firsts.size())};
  auto expanded_below = [&](int k) {  // by the search of order k: levels 0 .. k - 1
    double images = 0.0;
    for (int m = 0; m < k; ++m) images += levels[m];
    return images;
  };
  auto split_at = [&](int k) {
    orders->image_order = k - 1;
    orders->ray_order = order;
    orders->ray_min_order = k;
  };
  for (int k = 3; k <= order; ++k) {
    if (k - 1 >= FIRST_GROWN_LEVEL) {
      // The last level as the growth of the two before it would have it.
      double grown = levels[k - 3] > 0.0 ? levels[k - 2] * levels[k - 2] / levels[k - 3] : 0.0;
      if (expanded_below(k - 1) + grown > allowed) {
        split_at(k);
        return true;
      }
      if (k == order) return true;
    }
    bool over = false;
    if (!count_levels(run, firsts, k - 1, allowed - expanded_below(2), levels, &over)) return false;
    if (over || expanded_below(k) > allowed) {
      split_at(k);
      return true;
    }
  }
  return true;
}

}  // namespace

int refl_point_order(int faces, int speakers) {
  double product = double(faces) * double(speakers);
  if (product <= 1.0) return 3;
  double q = 10.0 / std::log(product);
  if (q <= 1.0) return 1;
  return q >= 3.0 ? 3 : int(q);
}

double refl_image_source_cost(const ReflInput& input, int order, double cap) {
  if (g_face_count <= 0 || input.speaker_count <= 0 || order <= 0) return 0.0;
  RunShared run;
  ReflSearchSetup setup{};
  setup.split_order = std::min(order, REFL_MAX_ORDER);
  prepare_run(run, input, setup);
  double centre[3];
  room_centre(centre);
  make_windows(run, centre, false);
  double faces = double(g_face_count);
  std::vector<std::pair<int, int>> firsts = first_images(run);
  double levels[REFL_MAX_ORDER + 1] = {double(run.speaker_count), double(firsts.size())};
  int deepest = std::min(order, REFL_MAX_ORDER) - 1;
  double images = levels[0] + (deepest >= 1 ? levels[1] : 0.0);
  bool over = false;
  if (deepest >= 2 && images * faces <= cap) {
    count_levels(run, firsts, deepest, cap / faces - images, levels, &over);
    for (int m = 2; m <= deepest; ++m) images += levels[m];
  }
  return images * faces;
}

void refl_split_orders(const ReflInput& input, int order, int* image_order, int* ray_min_order) {
  ReflSearchSetup orders{};
  orders.image_order = std::max(order, 1);
  if (g_face_count > 0 && input.speaker_count > 0) {
    RunShared run;
    ReflSearchSetup setup{};
    setup.split_order = order;
    prepare_run(run, input, setup);
    decide_split(run, order, &orders);
  }
  *image_order = orders.image_order;
  *ray_min_order = orders.ray_min_order;
}

double refl_progress_estimate(const ReflSearchSetup& setup, int faces, int speakers) {
  double e = std::pow(double(faces), double(setup.image_order));
  if (setup.ray_order > 0) e += double(setup.ray_order) * REFL_RAYS_PER_SOURCE * faces;
  return e * speakers;
}

int refl_search_paths(const ReflInput& input, const ReflSearchSetup& setup, PathSpool& spool) {
  if (g_face_count <= 0 || input.speaker_count <= 0) return 1;
  RunShared run;
  prepare_run(run, input, setup);
  ReflSearchSetup orders = setup;
  if (setup.split_order > 0 && !decide_split(run, setup.split_order, &orders)) return 0;
  set_orders(run, orders, input.speaker_count);
  if (run.use_tree) make_windows(run, MODEL_ORIGIN, true);
  bool plain = !run.use_tree && run.threads == 1;
  if (plain) {
    search_plain(run, spool);
    return run.cancelled_plain ? 0 : 1;
  }
  run.threaded = true;
  search_threaded(run, spool);
  return run.stop.load() ? 0 : 1;
}

void refl_ray_tables(float cos_table[400], float sin_table[400], int ring_steps[201]) {
  for (int k = 0; k < 400; ++k) {
    double s, c;
    acm_sin_cos(2.0 * PI_OF_THE_TABLES * k / 400.0, &s, &c);
    cos_table[k] = float(c);
    sin_table[k] = float(s);
  }
  ring_steps[0] = ring_steps[200] = 400;
  for (int j = 1; j < 200; ++j) {
    double s, c;
    acm_sin_cos(2.0 * PI_OF_THE_TABLES * j / 400.0, &s, &c);
    int step = int(400.0 / (400.0 * s));
    ring_steps[j] = step < 1 ? 1 : step;
  }
}

WorldPoint refl_ray_direction(const float cos_table[400], const float sin_table[400], int ring, int azimuth) {
  float across = 1000.0f * std::fabs(sin_table[ring]);
  return WorldPoint{1000.0f * cos_table[ring], across * cos_table[azimuth], across * sin_table[azimuth]};
}

double refl_estimate_mean_free_path(const WorldPoint& p, const ReflRunSettings& run) {
  if (g_face_count <= 0) return 0.0;
  float cos_table[400], sin_table[400];
  int steps[201];
  refl_ray_tables(cos_table, sin_table, steps);
  RayTracer tr{};
  tr.receiver = p;
  tr.order_limit = 7;
  tr.min_order = 8;  // no receiver is ever captured
  tr.capture_radius_sq = RAY_CAPTURE_RADIUS_SQ;
  tr.use_tree = run.use_tree ? 1 : 0;
  tr.path.rx = p.x, tr.path.ry = p.y, tr.path.rz = p.z;
  tr.path.entries[0] = PathEntry{PATH_TAG_SOURCE, p.x, p.y, p.z};
  for (int j = 1; j < 200; j += 16)
    for (int k = 0; k < 400; k += 16 * steps[j]) {
      tr.depth = 0;
      tr.direction = refl_ray_direction(cos_table, sin_table, j, k);
      refl_trace_ray(tr, p, -1);
    }
  return tr.free_path_segments > 0.0 ? tr.free_path_sum / tr.free_path_segments : 0.0;
}

// Timing of the reflection search and the room check: image sources of
// orders 3, 4 and 5 from one loudspeaker in the generated hall of 300 faces,
// of orders 4 and 5 in the same hall 10 km away along x and y, of orders 3
// and 4 in a tiled box of 294 and of order 4 in that box turned about a
// tilted axis and moved 10 km out (its path count beside that of the same
// box with whole walls), the ray tracing of the ray command (61198 rays,
// order 10) in the hall and 10 km away (the time there beside the time at
// the origin) and the room check of a 100 x 50 x 20 m hall; the ray
// command's split of order 10 in the hall and 10 km away, the time it takes
// beside that of the search it allows. Each runs three times with worker
// threads and the face trees (the best and the first run are shown), then
// as the plain loop, and the results are compared byte for byte (the plain
// order 4 searches only with "plain4": they take minutes; order 5 has none).
//
//   refl_bench [threads] [plain4]     (threads 0 or absent: one per processor)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "acoustics/coverage.h"
#include "acoustics/face_table.h"
#include "acoustics/model_input.h"
#include "acoustics/ray_path.h"
#include "acoustics/refl_search.h"
#include "acoustics/room_check.h"
#include "bench_hall.h"
#include "cad/obj_store.h"
#include "framework/ui_seam.h"
#include "materials/material.h"
#include "speakers/speaker_model.h"

namespace {

constexpr int RUNS = 3;  // of the threaded searches and checks

// FNV-1a of the spooled paths: the same figure before and after a change
// of the code means the same paths in the same order.
uint32_t fingerprint(const std::vector<uint8_t>& bytes) {
  uint32_t h = 2166136261u;
  for (uint8_t b : bytes) h = (h ^ b) * 16777619u;
  return h;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void add_speaker(float x, float y, float z) {
  DrawObject* o = obj_create(sizeof(PlacedSpeaker), 0, 0);
  auto* ps = static_cast<PlacedSpeaker*>(o->aux);
  *ps = PlacedSpeaker{};
  ps->switched_on = 1;
  ps->polarity = 1;
  for (float& i : ps->intensity) i = 1e6f;
  ps->position[0] = x, ps->position[1] = y, ps->position[2] = z;
  ps->object = o;
  o->layer = LAYER_SPEAKER;
  o->kind = OBJ_KIND_BODY;
  obj_append(o);
}

struct Search {
  std::vector<uint8_t> bytes;
  uint32_t paths = 0;
  double seconds;
  double first_seconds;  // of the first of several runs
};

Search search(const ReflSearchSetup& setup, ReflRunSettings settings) {
  Search s;
  PathSpool spool;
  spool.memory = &s.bytes;
  ReflInput input = model_refl_input();
  input.run = settings;
  auto start = std::chrono::steady_clock::now();
  refl_search_paths(input, setup, spool);
  s.seconds = seconds_since(start);
  s.paths = spool.path_count;
  return s;
}

// The best of three runs; a program's first calculation under Wine takes
// longer, so the first is kept beside it.
Search best_search(const ReflSearchSetup& setup, ReflRunSettings settings) {
  Search best = search(setup, settings);
  best.first_seconds = best.seconds;
  for (int run = 1; run < RUNS; ++run) {
    Search again = search(setup, settings);
    if (again.bytes != best.bytes) std::printf("  run %d found other paths\n", run + 1);
    best.seconds = std::min(best.seconds, again.seconds);
  }
  return best;
}

// The threaded search with the trees, timed and compared with the plain
// loop; `found` (when given) gets the threaded search.
bool compare_search(const char* name, const ReflSearchSetup& setup, int threads, double goal, bool with_plain,
                    Search* found = nullptr) {
  Search fast = best_search(setup, ReflRunSettings{threads, 1});
  if (found) *found = fast;
  std::printf("%s\n  threads + trees: %8.4f s best, %.4f s first, %zu path bytes (%08x)", name, fast.seconds,
              fast.first_seconds, fast.bytes.size(), unsigned(fingerprint(fast.bytes)));
  if (goal > 0.0)
    std::printf(" (goal %.2f s: %s)\n", goal, fast.seconds <= goal ? "met" : "missed");
  else
    std::printf(" (no goal)\n");
  if (!with_plain) {
    std::printf("  plain loop: not run\n");
    std::fflush(stdout);
    return true;
  }
  Search plain = search(setup, ReflRunSettings{1, 0});
  bool same = plain.bytes == fast.bytes;
  std::printf("  plain loop:      %8.3f s, speed-up %.1f\n  same paths in the same order: %s\n", plain.seconds,
              plain.seconds / fast.seconds, same ? "yes" : "NO");
  std::fflush(stdout);
  return same;
}

struct Check {
  RoomCheckResult result;
  double seconds;
  std::vector<uint16_t> model;
};

Check room_check(ReflRunSettings settings) {
  RoomCheckInput input = model_room_check_input();
  input.threads = settings.threads;
  input.use_tree = settings.use_tree;
  Check c;
  auto start = std::chrono::steady_clock::now();
  refl_room_check(input, c.result);
  c.seconds = seconds_since(start);
  for (const DrawObject* o = g_obj_head; o; o = o->next)
    for (uint32_t i = 0; i < o->element_count; ++i) c.model.push_back(o->elements[i].value);
  return c;
}

bool same_check(const Check& a, const Check& b) {
  const RoomCheckResult &x = a.result, &y = b.result;
  bool same = x.probes == y.probes && x.probed_cells == y.probed_cells && x.error_cells == y.error_cells &&
              x.reversed == y.reversed && std::strcmp(x.text, y.text) == 0 && a.model == b.model &&
              x.marks.size() == y.marks.size();
  for (int k = 0; k < 3; ++k) same = same && x.hits[k] == y.hits[k] && x.errors[k] == y.errors[k];
  for (size_t i = 0; same && i < x.marks.size(); ++i)
    same = x.marks[i].x == y.marks[i].x && x.marks[i].y == y.marks[i].y && x.marks[i].z == y.marks[i].z;
  return same;
}

bool compare_room_check(int threads) {
  obj_free_all();
  int faces = bench::build_hall(100, 50, 20);
  // Every run checks the room the last one left, its reversals made; the
  // plain loop is compared with the last.
  Check fast = room_check(ReflRunSettings{threads, 1});
  double first = fast.seconds, best = fast.seconds;
  for (int run = 1; run < RUNS; ++run) {
    fast = room_check(ReflRunSettings{threads, 1});
    best = std::min(best, fast.seconds);
  }
  fast.seconds = best;
  Check plain = room_check(ReflRunSettings{1, 0});
  bool same = same_check(fast, plain);
  std::printf("room check, 100 x 50 x 20 m hall, %d faces, %lld probe lines: \"%s\"\n", faces,
              static_cast<long long>(fast.result.probes), fast.result.text);
  std::printf("  threads + grid:  %8.3f s best, %.3f s first (goal 0.20 s: %s)\n", fast.seconds, first,
              fast.seconds <= 0.2 ? "met" : "missed");
  std::printf("  plain loop:      %8.3f s, speed-up %.1f\n  same counts, marks and model: %s\n", plain.seconds,
              plain.seconds / fast.seconds, same ? "yes" : "NO");
  std::fflush(stdout);
  return same;
}

// A model of one room and one loudspeaker, ready for the search.
void prepare_room(int (*build)(), const WorldPoint& speaker) {
  obj_free_all();
  build();
  add_speaker(speaker.x, speaker.y, speaker.z);
  ReflInput input = model_refl_input();
  input.refresh(input, REFL_TABLE_FACES | REFL_TABLE_SPEAKERS);
}

struct ImageCase {
  int order;
  double goal;  // seconds; 0: only reported
  bool plain;   // compared with the plain loop
};

bool image_sources(const char* room, const WorldPoint& receiver, int threads, const ImageCase* cases, int count) {
  bool ok = true;
  for (int i = 0; i < count; ++i) {
    char name[128];
    std::snprintf(name, sizeof name, "image sources, order %d, one loudspeaker, %s", cases[i].order, room);
    ok = compare_search(name, ReflSearchSetup{receiver, cases[i].order, 0, 0, 0}, threads, cases[i].goal,
                        cases[i].plain) && ok;
  }
  return ok;
}

// The ray command's split of order 10 in the room prepared last: the time
// it takes to decide (best of three) beside that of the search it allows,
// image sources up to the split and rays above it.
void split_case(const char* room, const WorldPoint& receiver, int threads) {
  ReflInput input = model_refl_input();
  input.run = ReflRunSettings{threads, 1};
  int image_order = 0, rays_from = 0;
  double deciding = 0.0;
  for (int run = 0; run < RUNS; ++run) {
    auto start = std::chrono::steady_clock::now();
    refl_split_orders(input, 10, &image_order, &rays_from);
    double seconds = seconds_since(start);
    deciding = run == 0 ? seconds : std::min(deciding, seconds);
  }
  ReflSearchSetup setup{receiver, image_order, rays_from > 0 ? 10 : 0, rays_from, 0};
  Search searched = best_search(setup, input.run);
  std::printf("order 10, %s: image sources up to order %d, rays from order %d\n", room, image_order, rays_from);
  std::printf("  deciding the split: %8.4f s best; the search it allows: %.4f s best (%zu path bytes)\n", deciding,
              searched.seconds, searched.bytes.size());
  std::fflush(stdout);
}

int hall() { return bench::build_hall(); }

// The hall 10 km from the origin along x and y.
constexpr float FAR = 10000.0f;
int far_hall() {
  int faces = bench::build_hall();
  bench::move_model(FAR, FAR, 0.0f);
  return faces;
}

// The tiled box and one with whole walls, turned 17 degrees about the tilted
// axis (1, 2, 3) / sqrt 14 and moved 10 km out along x and y: no seam lies
// along an axis and every coordinate carries the rounding of 10 km.
WorldPoint turned_far(const WorldPoint& p) {
  const double angle = 17.0 * 3.14159265358979323846 / 180.0, c = std::cos(angle), s = std::sin(angle);
  const double r = std::sqrt(14.0), k[3] = {1.0 / r, 2.0 / r, 3.0 / r};
  const double v[3] = {p.x, p.y, p.z};
  const double kv = k[0] * v[0] + k[1] * v[1] + k[2] * v[2];
  const double kxv[3] = {k[1] * v[2] - k[2] * v[1], k[2] * v[0] - k[0] * v[2], k[0] * v[1] - k[1] * v[0]};
  double w[3];
  for (int i = 0; i < 3; ++i) w[i] = v[i] * c + kxv[i] * s + k[i] * kv * (1.0 - c);
  return WorldPoint{float(w[0] + FAR), float(w[1] + FAR), float(w[2])};
}

void turn_model_far() {
  for (DrawObject* o = g_obj_head; o; o = o->next)
    for (uint32_t i = 0; i < o->node_count; ++i) o->nodes[i] = turned_far(o->nodes[i]);
}

int turned_tiled_box() {
  int faces = bench::build_tiled_box();
  turn_model_far();
  return faces;
}

int turned_whole_box() {
  int faces = bench::add_tiled_shell(20, 15, 8, 1, 1, 1, 1, 1, 1);
  turn_model_far();
  return faces;
}

const WorldPoint BOX_SPEAKER{5.3f, 4.1f, 2.7f}, BOX_RECEIVER{14.2f, 9.6f, 1.2f};

// Order 4 in the turned tiled box, timed, and its path count beside that of
// the whole walls in the same place: tiles reflect as the wall they make up.
bool turned_box(int threads, bool plain4) {
  const ReflSearchSetup setup{turned_far(BOX_RECEIVER), 4, 0, 0, 0};
  prepare_room(turned_whole_box, turned_far(BOX_SPEAKER));
  Search whole = search(setup, ReflRunSettings{threads, 1});
  prepare_room(turned_tiled_box, turned_far(BOX_SPEAKER));
  Search tiled;
  bool ok = compare_search("image sources, order 4, one loudspeaker, tiled box turned and 10 km from the origin", setup,
                           threads, 0.3, plain4, &tiled);
  bool same = tiled.paths == whole.paths;
  std::printf("  %u paths, with whole walls %u: same number: %s\n", unsigned(tiled.paths), unsigned(whole.paths),
              same ? "yes" : "NO");
  std::fflush(stdout);
  return ok && same;
}

}  // namespace

int main(int argc, char** argv) {
  int threads = argc > 1 ? std::atoi(argv[1]) : 0;
  bool plain4 = argc > 2 && std::strcmp(argv[2], "plain4") == 0;
  ui_seams().message_box = [](const char*, const char*, unsigned) { return int(UI_IDOK); };  // the summary is printed below
  std::memset(&g_material_table, 0, sizeof g_material_table);
  g_material_table.count = 4;
  for (int m = 0; m < 4; ++m)
    for (int b = 0; b < 7; ++b) g_material_table.records[m].absorption[b] = 0.1f * float(m);
  std::printf("%u processors, threads %d (0 = one per processor)\n", std::thread::hardware_concurrency(), threads);
  prepare_room(bench::build_tiled_box, BOX_SPEAKER);
  std::printf("tiled box: %d faces\n", g_face_count);
  const ImageCase box_cases[] = {{3, 0.05, true}, {4, 0.3, plain4}};
  bool ok = image_sources("tiled box 20 x 15 x 8 m", BOX_RECEIVER, threads, box_cases, 2);
  ok = turned_box(threads, plain4) && ok;
  prepare_room(hall, WorldPoint{12, 20, 8});
  std::printf("hall: %d faces\n", g_face_count);
  const WorldPoint receiver{40, 15, 1.2f};
  split_case("hall", receiver, threads);
  const ImageCase hall_cases[] = {{3, 0.05, true}, {4, 0.3, plain4}, {5, 0.0, false}};
  ok = image_sources("hall", receiver, threads, hall_cases, 3) && ok;
  prepare_room(far_hall, WorldPoint{12 + FAR, 20 + FAR, 8});
  split_case("hall 10 km from the origin", WorldPoint{40 + FAR, 15 + FAR, 1.2f}, threads);
  const ImageCase far_cases[] = {{4, 0.3, plain4}, {5, 0.0, false}};
  ok = image_sources("hall 10 km from the origin", WorldPoint{40 + FAR, 15 + FAR, 1.2f}, threads, far_cases, 2) && ok;
  // The ray part alone: image sources of order 1 only, rays from order 5 up
  // to 10, in the hall and 10 km out, where they may take 1.15 times as long.
  prepare_room(hall, WorldPoint{12, 20, 8});
  Search near, far;
  ok = compare_search("rays, 61198 from one loudspeaker, orders 5 to 10", ReflSearchSetup{receiver, 1, 10, 5, 0},
                      threads, 0.1, true, &near) && ok;
  prepare_room(far_hall, WorldPoint{12 + FAR, 20 + FAR, 8});
  ok = compare_search("rays, the same in the hall 10 km from the origin",
                      ReflSearchSetup{WorldPoint{40 + FAR, 15 + FAR, 1.2f}, 1, 10, 5, 0}, threads, 0.1, true, &far) &&
       ok;
  double ratio = far.seconds / near.seconds;
  std::printf("  %.2f times the time at the origin (goal 1.15: %s), %u paths there, %u here\n", ratio,
              ratio <= 1.15 ? "met" : "missed", unsigned(near.paths), unsigned(far.paths));
  ok = compare_room_check(threads) && ok;
  return ok ? 0 : 1;
}

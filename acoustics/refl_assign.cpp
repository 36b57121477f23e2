/*
 * Gives every ray path of a list its source loudspeaker, arrival time and seven band levels, and
 * derives room absorption and decay times from all the paths kept. refl_assign_paths first has the
 * input rebuild its face and loudspeaker tables, because g_face_table and g_face_count are read
 * afterwards. It then walks the list, deletes paths it cannot use and fills the rest through
 * fill_path. fill_path also adds each face's absorption to sums that derive_decay turns into
 * ReflDecay. Balloon power per byte and the log air factors come from one table, built on first
 * use. refl_sort_paths_by_time later reorders the leading run of paths by arrival time.
 */
#include "acoustics/refl_assign.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "acoustics/acoustic_math.h"
#include "acoustics/face_table.h"
#include "acoustics/point_response.h"
#include "acoustics/ray_path.h"
#include "acoustics/refl_search.h"
#include "cad/obj_store.h"
#include "cad/view.h"
#include "framework/ui_seam.h"
#include "materials/material.h"
#include "materials/octave_bands.h"
#include "project/coverage_grid.h"
#include "speakers/speaker_model.h"
#include "speakers/speaker_record.h"

namespace {

// Time is 1000 * length / 343 ms; for example 10 m gives about 29.15 ms, plus the loudspeaker
// delay.
constexpr double SPEED_OF_SOUND = 343.0;
// A squared distance, so the radius is 0.1 m.
constexpr double SOURCE_RADIUS_SQ = 0.01;
constexpr double POLAR_SCALE = 11.4592;
constexpr double AZIMUTH_SCALE = 11.45915;
constexpr double TWO_PI = 6.283185307179586;
constexpr float NEAR_FIELD = 0.01f;

// Built once, as a function-local static inside tables().
struct PowerOfByte {
  double power[256];
  double log_air[OCTAVE_BANDS];
  PowerOfByte() {
    for (int b = 0; b < 256; ++b) power[b] = spk_balloon_byte_to_power(b);
    for (int b = 0; b < OCTAVE_BANDS; ++b) log_air[b] = std::log(RESP_AIR_FACTOR[b]);
  }
};
const PowerOfByte& tables() {
  static const PowerOfByte t;
  return t;
}

// Turns (u, v) about the centre (cu, cv): u' = s (v - cv) + c (u - cu) + cu,
// v' = c (v - cv) + cv - s (u - cu).
void turn(double& u, double& v, double cu, double cv, double s, double c) {
  double nu = s * (v - cv) + c * (u - cu) + cu;
  double nv = c * (v - cv) + cv - s * (u - cu);
  u = nu, v = nv;
}

double path_length(const DrawObject* o) {
  double length = 0.0;
  for (uint32_t i = 1; i < o->node_count; ++i) {
    double dx = double(o->nodes[i].x) - o->nodes[i - 1].x, dy = double(o->nodes[i].y) - o->nodes[i - 1].y;
    double dz = double(o->nodes[i].z) - o->nodes[i - 1].z;
    length += std::sqrt(dx * dx + dy * dy + dz * dz);
  }
  return length;
}

// Every reflection point must name a face of the table.
bool faces_known(const DrawObject* o) {
  // A negative face count counts as 0, so any path with a reflection fails. A direct path with 2
  // nodes has no reflection points and passes.
  for (uint32_t i = 1; i + 1 < o->node_count; ++i)
    if (rpath_tag(o, i) >= uint32_t(std::max(g_face_count, 0))) return false;
  return true;
}

// The arrival block of one path from source a; the absorption of every
// reflecting face goes into the sums.
void fill_path(const ReflInput& input, DrawObject* o, int a, double absorption_sum[OCTAVE_BANDS],
               double* reflections) {
  const ActiveSpeaker& sp = input.speakers[a];
  const PlacedSpeaker& ps = *sp.speaker;
  // Tag 0 changes from 65534 to the loudspeaker's index.
  rpath_set_tag(o, 0, uint16_t(a));
  double length = path_length(o);
  rpath_set_time_ms(o, float(ps.delay_ms + 1000.0 * length / SPEED_OF_SOUND));
  double gain[OCTAVE_BANDS];
  // Directivity is taken toward node 1, which is the first reflection point, or the receiver on a
  // direct path.
  refl_balloon_gain(o->nodes[1], sp, gain);
  // Example: 2 m gives 0.25. At 0.01 m or less a fixed 100 replaces 1/L².
  double spreading = length <= NEAR_FIELD ? 100.0 : 1.0 / (length * length);
  for (int b = 0; b < OCTAVE_BANDS; ++b) {
    // exp(L ln air) is air to the power L.
    double value = acm_exp(length * tables().log_air[b]) * ps.intensity[b] * spreading;
    for (uint32_t i = 1; i + 1 < o->node_count; ++i) {
      double alpha = input.materials->records[refl_face_material(g_face_table[rpath_tag(o, i)])].absorption[b];
      value *= 1.0 - alpha;
      absorption_sum[b] += alpha;
      // Reflections are counted only in band 0, so each face counts once and not once per band.
      if (b == 0) *reflections += 1.0;
    }
    double level = std::fabs(gain[b] * value);
    // Levels below 1.0 are stored as 1.0; for example 0.3 becomes 1.0.
    rpath_set_level(o, b, level > 1.0 ? float(level) : 1.0f);
  }
}

// Mean absorption and decay times from the sums; the mean free path M
// must be above 0.1 to give band values.
void derive_decay(const double absorption_sum[OCTAVE_BANDS], double reflections, double m, ReflDecay& decay) {
  // The band arrays stay at the zeros of decay{} and band_values stays 0.
  if (m <= 0.1) {
    decay.mean_free_path = 0.1f;
    decay.reflection_rate = float(SPEED_OF_SOUND / 0.1);
    ui_message_box("Mittlere freie Wegstrecke nicht ermittelbar", "Info :", UI_MB_OK);
    return;
  }
  decay.mean_free_path = float(m);
  decay.reflection_rate = float(SPEED_OF_SOUND / m);
  decay.band_values = 1;
  double all_alpha = 0.0, all_t = 0.0;
  for (int b = 0; b < OCTAVE_BANDS; ++b) {
    double alpha = reflections > 0.0 ? absorption_sum[b] / reflections : 0.0;
    // Clamping keeps log(1 - alpha) finite in refl_decay_time.
    alpha = std::clamp(alpha, 0.01, 0.999);
    decay.mean_absorption[b] = float(alpha);
    all_alpha += alpha;
    double t = refl_decay_time(alpha, m, RESP_AIR_FACTOR[b]);
    decay.decay_time[b] = float(t);
    all_t += t;
  }
  decay.mean_absorption[OCTAVE_BANDS] = float(all_alpha / 7.0);
  decay.decay_time[OCTAVE_BANDS] = float(all_t / 7.0);
}

void report(uint32_t assigned, uint32_t unassigned) {
  // Unassigned paths are reported only when at least one path was assigned.
  if (assigned == 0) {
    ui_message_box("Keine gültigen Pfade gefunden, Vorgang abgebrochen", nullptr, UI_MB_OK);
  } else if (unassigned > 0) {
    char text[64];
    std::snprintf(text, sizeof text, "%d Pfade wurden nicht zugeordnet", int(unassigned));
    ui_message_box(text, "Information :", UI_MB_OK);
  }
}

}  // namespace

int refl_find_source_at(const ReflInput& input, const WorldPoint& p) {
  int best = -1;
  // Starting at the radius limit keeps farther loudspeakers out. The strict comparison keeps the
  // first loudspeaker on a tie.
  double best_sq = SOURCE_RADIUS_SQ;
  for (int a = 0; a < input.speaker_count; ++a) {
    const float* s = input.speakers[a].speaker->position;
    double dx = double(p.x) - s[0], dy = double(p.y) - s[1], dz = double(p.z) - s[2];
    double d_sq = dx * dx + dy * dy + dz * dz;
    if (d_sq < best_sq) best_sq = d_sq, best = a;
  }
  return best;
}

// The point in the loudspeaker's own frame (horizontal angle, then
// vertical, then rotation, each only when set), then the four balloon
// cells around its direction, bilinearly.
void refl_balloon_gain(const WorldPoint& q, const ActiveSpeaker& sp, double gain[OCTAVE_BANDS]) {
  const float* p = sp.speaker->position;
  double x = q.x, y = q.y, z = q.z;
  // Each turn is about the loudspeaker position, in this order: x,y by the horizontal angle, then
  // x,z, then z,y.
  if (sp.horizontal_flag) turn(x, y, p[0], p[1], sp.sin_horizontal, sp.cos_horizontal);
  if (sp.vertical_flag) turn(x, z, p[0], p[2], sp.sin_vertical, sp.cos_vertical);
  if (sp.rotation_flag) turn(z, y, p[2], p[1], sp.sin_rotation, sp.cos_rotation);
  double dx = x - p[0], dy = y - p[1], dz = z - p[2];
  // The first argument of atan2 is never negative, so the angle lies in 0..π. That angle times the
  // scale is the row position.
  double a = std::fabs(acm_atan2(std::sqrt(dy * dy + dz * dz), dx + 1e-6)) * POLAR_SCALE;
  // Row 35 alone gives row2 35, so its value is used unweighted. Row 36 gives row2 35 with weight
  // 0.5, so it is blended with row 35.
  int row = std::min(int(std::floor(a)), 36), row2;
  double row_w;
  if (row < 35) {
    row2 = row + 1;
    row_w = a - row;
  } else {
    row2 = 35;
    row_w = 0.5;
  }
  int col, col2;
  double col_w;
  if (std::fabs(dy) <= 0.001) {
    // Nearly zero dy fixes one column, 18 or 54 by the sign of dz, and both column weights fall on
    // it.
    col = col2 = dz >= 0.0 ? 18 : 54;
    col_w = 0.5;
  } else {
    double b = acm_atan2(dz, dy);
    if (b < 0.0) b += TWO_PI;
    b *= AZIMUTH_SCALE;
    col = std::min(int(std::floor(b)), 71);
    col_w = b - col;
    // Columns wrap around: column 71 blends with column 0.
    col2 = col < 71 ? col + 1 : 0;
  }
  const double* power = tables().power;
  for (int band = 0; band < OCTAVE_BANDS; ++band) {
    // A band outside the mask, or a loudspeaker without a balloon, gets gain 1.0.
    if (!(sp.band_mask & (1u << band)) || !sp.balloon) {
      gain[band] = 1.0;
      continue;
    }
    // Each band has 37 rows of 72 cells.
    const uint8_t* cells = sp.balloon + band * 37 * 72;
    gain[band] = (1 - row_w) * (1 - col_w) * power[cells[row * 72 + col]] +
                 (1 - row_w) * col_w * power[cells[row * 72 + col2]] +
                 row_w * (1 - col_w) * power[cells[row2 * 72 + col]] + row_w * col_w * power[cells[row2 * 72 + col2]];
  }
}

double refl_decay_time(double alpha, double m, double air) {
  // Example: alpha 0.2, M 5 and air 1 give 13.8155 * 5 / (343 * 0.22314), about 0.90 s.
  return 6.0 * std::log(10.0) * m / (SPEED_OF_SOUND * (-std::log(1.0 - alpha) - m * std::log(air)));
}

ReflDecay refl_assign_paths(ReflInput& input, double mean_free_path) {
  view_show_prompt("Ordne Flächen und Lautsprecher zu...");
  // The refresh comes before the walk, so face tags are checked against the current table.
  if (input.refresh) input.refresh(input, REFL_TABLE_FACES | REFL_TABLE_SPEAKERS);
  ReflDecay decay{};
  double absorption_sum[OCTAVE_BANDS] = {}, reflections = 0.0;
  uint32_t assigned = 0, unassigned = 0;
  DrawObject*& head = *input.paths.head;
  DrawObject*& tail = *input.paths.tail;
  for (DrawObject* o = head; o;) {
    DrawObject* next = o->next;
    if (o->layer == RAYPATH_LAYER) {
      // A path with an inconsistent block counts as unassigned.
      int a = rpath_is_path(o) ? refl_find_source_at(input, o->nodes[0]) : -1;
      if (a < 0 || !faces_known(o)) {
        unassigned += 1;
        obj_list_free(head, tail, o);
      } else if (input.speakers[a].speaker->switched_on != 1) {
        obj_list_free(head, tail, o);
      } else {
        fill_path(input, o, a, absorption_sum, &reflections);
        assigned += 1;
      }
    }
    o = next;
  }
  decay.assigned = assigned;
  decay.unassigned = unassigned;
  // The mean free path comes from the caller, not from the paths.
  derive_decay(absorption_sum, reflections, mean_free_path, decay);
  view_clear_prompt_line();
  report(assigned, unassigned);
  return decay;
}

// The leading run of ray paths, in arrival order: a time not below the
// latest so far goes last (ties keep their order), any other goes before the
// first path whose time is not less (so before the paths of its own time).
void refl_sort_paths_by_time(RayPathList list) {
  std::vector<DrawObject*> run;
  // Stops at the first object of another layer, so only paths in front of it are sorted.
  for (DrawObject* o = *list.head; o && o->layer == RAYPATH_LAYER; o = o->next) run.push_back(o);
  char prompt[64];
  std::snprintf(prompt, sizeof prompt, "Sortiere %ld Pfade nach Zeit", long(run.size()));
  view_show_prompt(prompt);
  struct Key {
    float time;
    bool last;     // went behind its equals
    long arrival;  // order of reading
    DrawObject* path;
  };
  std::vector<Key> keys;
  keys.reserve(run.size());
  float latest = 0.0f;
  for (size_t i = 0; i < run.size(); ++i) {
    float t = rpath_time_ms(run[i]);
    // Example: times 5, 3, 5, 3 in reading order mark reads 0 and 2 as last, and the sort gives
    // read 3, 1, 0, 2.
    bool last = i == 0 || t >= latest;
    if (last) latest = t;
    keys.push_back(Key{t, last, long(i), run[i]});
  }
  // Within one time: the ones put in front, the latest first, then the ones
  // appended, in reading order.
  std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
    if (a.time != b.time) return a.time < b.time;
    if (a.last != b.last) return !a.last;
    return a.last ? a.arrival < b.arrival : a.arrival > b.arrival;
  });
  // The object after the run is the reinsertion point. With an empty run nothing is reinserted.
  DrawObject* rest = run.empty() ? *list.head : run.back()->next;
  for (DrawObject* o : run) obj_list_unlink(*list.head, *list.tail, o);
  // Inserting each key before rest in sorted order rebuilds the run in front of the rest of the
  // list.
  for (const Key& k : keys) obj_list_insert_before(*list.head, *list.tail, k.path, rest);
  view_clear_prompt_line();
}

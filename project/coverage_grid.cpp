/*
 * Prepares and clears the project's coverage state. cov_build_model_active_speakers collects the
 * drawing's placed loudspeakers and passes them to cov_build_active_table. That function fills the
 * active table with those that are switched on and have a band above the threshold, precomputing
 * the sines and cosines of their angles and counting speakers per band. cov_reset_grid empties
 * these tables, frees the listener areas and marks the grid as holding no result.
 */
#include "project/coverage_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "cad/obj_store.h"
#include "speakers/speaker_model.h"
#include "speakers/speaker_record.h"

int16_t g_active_speaker_count = 0;
ActiveSpeaker g_active_speakers[MAX_ACTIVE_SPEAKERS];
uint16_t g_band_speaker_counts[8] = {};
ListenerArea* g_listener_areas = nullptr;
int16_t g_listener_area_count = 0;
CoverageGrid g_coverage_grid;
int16_t g_coverage_valid = 0;
float g_grid_spacing = 1.0f;
float g_grid_half_spacing = 0.5f;

namespace {

constexpr float ACTIVE_INTENSITY = 1000.0f;
constexpr float ANGLE_THRESHOLD = 0.01f;

// The flag is 1 only when |angle| exceeds 0.01 rad. Sine and cosine are written only then;
// otherwise they keep the zero set when the entry was reset.
void set_angle(float angle, uint16_t& flag, float& sine, float& cosine) {
  flag = std::fabs(angle) > ANGLE_THRESHOLD ? 1 : 0;
  if (flag) {
    sine = std::sin(angle);
    cosine = std::cos(angle);
  }
}

// Gives nullptr when the type index lies beyond the loaded types or its record slot is empty.
const uint8_t* balloon_of(const PlacedSpeaker& ps, const SpeakerTypeTable& types) {
  if (ps.type_index >= types.count || ps.type_index >= MAX_SPEAKER_TYPES) return nullptr;
  const SpeakerRecord* r = types.records[ps.type_index];
  return r ? &r->balloon[0][0][0] : nullptr;
}

}  // namespace

ActiveSpeakerTable cov_model_active_table() {
  return ActiveSpeakerTable{g_active_speakers, &g_active_speaker_count, g_band_speaker_counts};
}

int cov_build_active_table(const std::vector<DrawObject*>& objects, const SpeakerTypeTable& types,
                           float min_intensity, const ActiveSpeakerTable& out) {
  int count = 0;
  uint16_t* band_counts = out.band_counts;
  std::fill(band_counts, band_counts + 8, 0);
  for (DrawObject* o : objects) {
    if (count >= MAX_ACTIVE_SPEAKERS) break;
    PlacedSpeaker* ps = spk_placed_of(o);
    if (!ps || ps->switched_on != 1) continue;
    ActiveSpeaker& a = out.speakers[count];
    // Resets the slot so that a speaker skipped for an empty band mask leaves no stale fields.
    // Because count has not advanced, the next speaker reuses the same slot.
    a = ActiveSpeaker{};
    a.speaker = ps;
    for (int b = 0; b < OCTAVE_BANDS; ++b)
      if (std::fabs(ps->intensity[b]) > min_intensity) {
        a.band_mask |= uint16_t(1u << b);
        band_counts[b] += 1;
      }
    if (!a.band_mask) continue;
    set_angle(ps->horizontal_angle, a.horizontal_flag, a.sin_horizontal, a.cos_horizontal);
    set_angle(ps->vertical_angle, a.vertical_flag, a.sin_vertical, a.cos_vertical);
    set_angle(ps->rotation_angle, a.rotation_flag, a.sin_rotation, a.cos_rotation);
    a.balloon = balloon_of(*ps, types);
    count += 1;
  }
  *out.count = int16_t(count);
  // Per-band counts {3,0,0,2,0,0,0} give [7] = 1; counts only in bands 0 or 6 leave it 0.
  band_counts[7] = 0;
  for (int b = 1; b <= 5; ++b)
    if (band_counts[b]) band_counts[7] = 1;
  return count;
}

int cov_build_active_speakers(DrawObject* object_head, const SpeakerTypeTable& types, const ActiveSpeakerTable& out) {
  std::vector<DrawObject*> placed;
  for (DrawObject* o = object_head; o; o = o->next)
    if (spk_placed_of(o)) placed.push_back(o);
  return cov_build_active_table(placed, types, ACTIVE_INTENSITY, out);
}

int cov_build_model_active_speakers() {
  return cov_build_active_speakers(g_obj_head, g_speaker_types, cov_model_active_table());
}

void cov_reset_grid() {
  g_coverage_valid = 0;
  g_active_speaker_count = 0;
  std::fill(g_band_speaker_counts, g_band_speaker_counts + 8, 0);
  std::free(g_listener_areas);
  // Nulling the pointer lets a later reset free it again without harm.
  g_listener_areas = nullptr;
  g_listener_area_count = 0;
  g_coverage_grid.point_count = 0;
}

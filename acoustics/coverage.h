// Coverage calculation (level + time): a regular grid of receiver points
// over the listener areas, the receiver point response of every active
// loudspeaker at each point, per-band energies and first-arrival times with
// their extremes, and the reverberant field the metrics combine them with.
#pragma once
#include <cstdint>

#include "acoustics/face_table.h"
#include "acoustics/point_response.h"
#include "acoustics/rt60.h"
#include "project/coverage_grid.h"

struct SpeakerTypeTable;

// Reverberant field, recomputed on demand.
extern double g_power_abs[OCTAVE_BANDS];
extern double g_power_rss[OCTAVE_BANDS];
extern double g_reverb_energy[OCTAVE_BANDS];
extern double g_reverb_time[OCTAVE_BANDS];  // the reverberation times it was computed with
extern double g_reverb_volume;

// How a run spreads its work: worker threads (0 = one per processor) and the
// fast paths (face box tree, balloon cells, reflections ruled out before
// mirroring); one thread without them is the plain sequential loop. Every
// setting gives the same result.
struct CovRunSettings {
  int threads;
  int fast_paths;
};
extern CovRunSettings g_cov_run_settings;

// What a coverage run reads: the drawing's objects (its listener areas),
// the point response's input (the active loudspeakers, materials, summation
// mode; its flags are the ones asked for, dropped when the room has no
// face), the grid spacing asked for and how to spread the work.
struct CoverageInput {
  const DrawObject* objects = nullptr;
  FaceTableInput faces{};  // the room the shadowing and first reflections see
  ResponseInput response;
  int grid_spacing_index = -1;  // into COV_SPACING_M; -1 the finest the points allow
  CovRunSettings run = {0, 1};
};

// Where a run leaves its result: the grid with its extremes, the listener
// areas it lays the points over (allocated anew by each laying), the spacing
// taken (the index a too fine spacing was moved on to is written back) and
// whether the grid holds a complete result.
struct CoverageOutput {
  CoverageGrid* grid = nullptr;
  ListenerArea** areas = nullptr;
  int16_t* area_count = nullptr;
  float* spacing = nullptr;
  float* half_spacing = nullptr;
  int16_t* spacing_index = nullptr;
  int16_t* valid = nullptr;
};

// What the reverberant field is computed from: the placed loudspeakers among
// the objects with their types' q factors, and the room.
struct ReverbInput {
  const DrawObject* objects = nullptr;
  const SpeakerTypeTable* types = nullptr;
  Rt60Input room;
};

int cov_start_level_time(int active_speakers);
int cov_build_listener_areas(const DrawObject* objects, ListenerArea*& areas, int16_t& area_count);
void cov_listener_area_bounds(const DrawObject* object, ListenerArea& area);
int cov_compare_listener_areas(const void* first, const void* second);
double cov_total_listener_area(const DrawObject* objects);
int cov_point_in_listener_area(const ListenerArea& area, float x, float y);
int cov_build_grid(const CoverageInput& input, const CoverageOutput& output);
void cov_reset_grid_extremes(CoverageGrid& grid);
int cov_calculate_grid(const CoverageInput& input, const CoverageOutput& output);
void cov_sum_speaker_power(const DrawObject* objects, const SpeakerTypeTable& types, double power_abs[OCTAVE_BANDS],
                           double power_rss[OCTAVE_BANDS]);
void cov_compute_reverberant_field(const ReverbInput& input);
void cov_reset();

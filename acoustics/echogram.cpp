/*
 * Builds a receiver's echogram from the ray-path objects in one fixed sequence. Time and level
 * extremes come first, because binning and the 60 dB threshold need them. Each path's band levels
 * then go into time bins, first-arrival times, 5 ms peaks and 35 ms early sums. The all-band
 * summaries and the decay values follow, and last the early energy is converted to dB alongside
 * the reverberant level. The remaining functions read the filled buffer for the plot and its
 * metrics.
 */
#include "acoustics/echogram.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "acoustics/ray_path.h"
#include "acoustics/refl_assign.h"
#include "cad/obj_store.h"
#include "materials/octave_bands.h"

const float ETC_BAND_WEIGHT[OCTAVE_BANDS] = {0.01f, 0.042f, 0.129f, 0.2f, 0.312f, 0.25f, 0.057f};

namespace {

// Values below 1 count as 1, so every level returned is at least 0 dB; 1000 gives 30 dB.
double db_of(double value) { return 10.0 * std::log10(std::max(value, 1.0)); }

template <typename F>
void for_each_path(const DrawObject* objects, F f) {
  for (const DrawObject* o = objects; o; o = o->next)
    if (rpath_is_path(o)) f(o);
}

// With no path the times stay as etc_clear left them and max_level stays 0, so max_level_db is 0
// dB.
void find_extremes(EchogramBuffer& e, const DrawObject* objects) {
  e.min_time = ETC_NO_TIME;
  e.max_time = 0.0f;
  float max_level = 0.0f;
  for_each_path(objects, [&](const DrawObject* p) {
    float t = rpath_time_ms(p);
    e.min_time = std::min(e.min_time, t);
    e.max_time = std::max(e.max_time, t);
    for (int b = 0; b < OCTAVE_BANDS; ++b) max_level = std::max(max_level, rpath_level(p, b));
  });
  // Spreads the arrivals over the bins: paths at 10 and 30 ms give 20/1024, about 0.0195 ms per
  // bin.
  e.bin_width = std::fabs(e.max_time - e.min_time) / ETC_BINS;
  e.max_level_db = float(db_of(max_level));
}

void add_arrivals(EchogramBuffer& e, const DrawObject* objects) {
  double early[OCTAVE_BANDS] = {};
  for_each_path(objects, [&](const DrawObject* p) {
    float t = rpath_time_ms(p);
    int bin = etc_bin_of(e, t);
    for (int b = 0; b < OCTAVE_BANDS; ++b) {
      float v = rpath_level(p, b);
      float level = float(db_of(v));
      e.bins[b][bin] += std::fabs(v);
      // The 5 ms and 35 ms windows below are measured from the earliest arrival seen so far in
      // list order, so a later path with an earlier time does not revise what earlier paths
      // already added.
      if (t < e.first_arrival[b] && level > e.max_level_db - 60.0f) e.first_arrival[b] = t;
      if (level > e.peak_5ms[b] && t < e.first_arrival[b] + 5.0f) e.peak_5ms[b] = level;
      if (t < e.first_arrival[b] + 35.0f) early[b] += v;
    }
  });
  for (int b = 0; b < OCTAVE_BANDS; ++b) e.early[b] = float(early[b]);  // linear until the field is known
}

void summarise_bands(EchogramBuffer& e) {
  float first = ETC_NO_TIME, peaks = 0.0f;
  for (int b = 0; b < OCTAVE_BANDS; ++b) {
    first = std::min(first, e.first_arrival[b]);
    peaks += e.peak_5ms[b];
  }
  e.first_arrival[OCTAVE_BANDS] = first;
  // Mean of the seven band peaks, floored at 1 dB.
  e.peak_5ms[OCTAVE_BANDS] = std::max(peaks / 7.0f, 1.0f);
}

void copy_decay(EchogramBuffer& e, const ReflDecay& decay) {
  for (int b = 0; b < ETC_BANDS; ++b) {
    e.mean_absorption[b] = decay.mean_absorption[b];
    e.decay_time[b] = decay.decay_time[b];
  }
  e.mean_free_path = decay.mean_free_path;
  e.reflection_rate = decay.reflection_rate;
}

// The late energy is what the loudspeakers radiate beyond the early part;
// a path set louder than that leaves none (never a negative energy).
void derive_levels(EchogramBuffer& e, const EtcField& field) {
  double early_sum = 0.0, reverberant_sum = 0.0;
  for (int b = 0; b < OCTAVE_BANDS; ++b) {
    double early = e.early[b];
    double reverberant = 1.0;
    // Without a usable free path or volume the band's reverberant level stays 0 dB, that is linear
    // 1.
    if (e.mean_free_path <= 1.0f || field.volume <= 0.0) {
      reverberant_sum += 0.143;
    } else {
      // Example: power 10, early 2, decay 1 s and volume 161 give 32/25.921, about 1.23, so 0.9
      // dB.
      reverberant = std::max(0.0, (field.power[b] - early) * 4.0 * e.decay_time[b] / (0.161 * field.volume));
      reverberant_sum += reverberant * ETC_BAND_WEIGHT[b];
    }
    e.reverberant[b] = float(db_of(reverberant));
    early_sum += early * ETC_BAND_WEIGHT[b];
    // Overwrites the linear early energy that add_arrivals left, so this must run exactly once per
    // build.
    e.early[b] = float(db_of(early));
  }
  e.early[OCTAVE_BANDS] = float(db_of(early_sum));
  e.reverberant[OCTAVE_BANDS] = float(db_of(reverberant_sum));
}

}  // namespace

void etc_clear(EchogramBuffer& e) {
  // Zeroes bins, peaks and early sums; the arrival times start at ETC_NO_TIME so that min() can
  // lower them.
  std::memset(&e, 0, sizeof e);
  e.min_time = ETC_NO_TIME;
  for (float& t : e.first_arrival) t = ETC_NO_TIME;
}

int etc_bin_of(const EchogramBuffer& e, float t) {
  if (!(e.bin_width > 0.0f)) return 0;  // every arrival at one time
  // Example: min 10 ms, width 0.5 ms and t 12 ms give bin 4; times past the end fall into bin
  // 1023, and a NaN into bin 0.
  double bin = (double(t) - e.min_time) / e.bin_width;
  if (!(bin > 0.0)) return 0;
  return bin > ETC_BINS - 1 ? ETC_BINS - 1 : int(bin);
}

void etc_build_from_paths(EchogramBuffer& e, const EtcField& field, const ReflDecay& decay,
                          const DrawObject* objects) {
  etc_clear(e);
  find_extremes(e, objects);
  add_arrivals(e, objects);
  summarise_bands(e);
  // copy_decay must precede derive_levels, which reads decay_time and mean_free_path.
  copy_decay(e, decay);
  derive_levels(e, field);
  for (int i = 0; i < ETC_BINS; ++i) {
    float sum = 0.0f;
    for (int b = 0; b < OCTAVE_BANDS; ++b) sum += e.bins[b][i];
    // The all-bands row of bins is the mean of the seven band rows.
    e.bins[OCTAVE_BANDS][i] = sum / 7.0f;
  }
}

float etc_path_level_db(const DrawObject* path, int band) {
  // Any band outside 0..6 gives the mean of the seven linear levels.
  if (band >= 0 && band < OCTAVE_BANDS) return float(db_of(rpath_level(path, band)));
  double sum = 0.0;
  for (int b = 0; b < OCTAVE_BANDS; ++b) sum += rpath_level(path, b);
  return float(db_of(sum / 7.0));
}

float etc_direct_reverberant(const EchogramBuffer& e, int band) { return e.early[band] - e.reverberant[band]; }

float etc_alcons(const EchogramBuffer& e, int band) {
  // Turns the dB levels back to linear, the early one floored at 1; early 20 dB, reverberant 10 dB
  // and decay 1 s give 0.6406 * 10 / 100, about 0.064.
  double early = std::pow(10.0, e.early[band] / 10.0);
  if (!(early > 1.0)) early = 1.0;
  double alcons = 0.6406 * e.decay_time[band] * std::pow(10.0, e.reverberant[band] / 10.0) / early;
  return alcons >= 100.0 ? 100.0f : float(alcons);
}

void etc_decay_curve(const EchogramBuffer& e, int band, float out[ETC_BINS]) {
  double sum = 0.0;
  // Runs backwards so that out[0] holds the sum of all bins.
  for (int i = ETC_BINS - 1; i >= 0; --i) {
    sum += e.bins[band][i];
    out[i] = float(db_of(sum));
  }
}

int etc_time_axis_ms(float latest) {
  static const int STEPS[] = {100, 200, 300, 400, 500, 600, 700, 800, 900, 1000,
                              1500, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10000};
  // A latest arrival of 250 gives 300 and exactly 100 gives 100; anything beyond 10000 also gives
  // 10000.
  for (int step : STEPS)
    if (!(float(step) < latest)) return step;
  return 10000;
}

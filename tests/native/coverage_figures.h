// The coverage figures worked by hand from their definitions, for the tests
// of what the coverage map and its pick labels show: band weights, the
// reverberant field's modulation reduction and the STI's weights.
#pragma once
#include <cmath>

#include "materials/octave_bands.h"
#include "results/cov_legend.h"

namespace coverage_figures {

inline constexpr double LD_LR_WEIGHT[7] = {0.01, 0.042, 0.129, 0.2, 0.312, 0.25, 0.057};
inline constexpr double STI_ALPHA[7] = {0.085, 0.127, 0.230, 0.233, 0.309, 0.224, 0.173};
inline constexpr double STI_BETA[7] = {0, 0.085, 0.078, 0.065, 0.011, 0.047, 0.095};  // between b-1 and b
inline constexpr double MODULATION_HZ[14] = {0.63, 0.8, 1.0, 1.25, 1.6, 2.0, 2.5, 3.15, 4.0, 5.0, 6.3, 8.0, 10.0, 12.5};

inline double hand_mti(double e, double r, double t) {
  double sum = 0.0;
  for (double f : MODULATION_HZ) {
    double x = f * 6.283185308 * (t / 13.8);
    double a = r / (1.0 + x * x);
    double m = std::sqrt((e + a) * (e + a) + (a * x) * (a * x)) / (e + r);
    double snr = std::fmin(15.0, std::fmax(-15.0, 10.0 * std::log10(m / (1.0 - m))));
    sum += (snr + 15.0) / 30.0;
  }
  return sum / 14.0;
}

// A point's band energies and first-arrival times (ms), and the reverberant
// energies and reverberation times (s) of the field it is seen with.
struct Field {
  float e[7], t[7];
  double r[7], rt[7];
};

// The figure of a display mode for one band (0 .. 6) or all bands (7).
inline double hand_value(int mode, int band, const Field& f) {
  const bool one = band < OCTAVE_BANDS;
  const int k = band;
  double sum = 0.0, smallest = 1e6, mti[7];
  for (int b = 0; b < 7; ++b) mti[b] = hand_mti(f.e[b], f.r[b], f.rt[b]);
  switch (mode) {
    case COV_MODE_LD:
      if (one) return 10.0 * std::log10(f.e[k]);
      for (int b = 0; b < 7; ++b) sum += f.e[b];
      return 10.0 * std::log10(0.001 + sum);
    case COV_MODE_LT:  // direct and reverberant energies add
      if (one) return 10.0 * std::log10(f.e[k] + f.r[k] + 1e-12);
      for (int b = 0; b < 7; ++b) sum += f.e[b] + f.r[b];
      return 10.0 * std::log10(1e-12 + sum);
    case COV_MODE_TIME:
      if (one) return f.t[k];
      for (float t : f.t) smallest = std::fmin(smallest, t);
      return smallest;
    case COV_MODE_STI:
    case COV_MODE_STI_EXPORT:
      if (one) return 100.0 * mti[k];
      for (int b = 0; b < 7; ++b) sum += STI_ALPHA[b] * mti[b] - (b ? STI_BETA[b] * std::sqrt(mti[b - 1] * mti[b]) : 0.0);
      return 100.0 * sum;
    case COV_MODE_LD_LR:
      if (one) return 10.0 * std::log10(f.e[k] / (f.r[k] + 1.0));
      for (int b = 0; b < 7; ++b) sum += LD_LR_WEIGHT[b] * f.e[b] / (f.r[b] + 1.0);
      return 10.0 * std::log10(1e-12 + sum);
  }
  return 0.0;
}

}  // namespace coverage_figures

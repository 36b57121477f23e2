// Per-point coverage metrics: direct and total level, direct-to-reverberant
// ratio, first arrival and the speech transmission index, per band or over
// all bands. They read the reverberant energies and reverberation times of
// the last reverberant-field computation (g_reverb_energy, g_reverb_time).
#pragma once
#include <cstdint>

#include "materials/octave_bands.h"

double cov_direct_level_all(const float energy[OCTAVE_BANDS]);
double cov_total_level_band(float energy, int band);
double cov_total_level_all(const float energy[OCTAVE_BANDS]);
double cov_direct_reverberant_band(float energy, int band);
double cov_direct_reverberant_all(const float energy[OCTAVE_BANDS]);
double cov_first_arrival_time(const float time[OCTAVE_BANDS]);

double sti_modulation_index(double energy, double reverb, double reverb_time, int k);
double sti_band_mti(double energy, int band);
double sti_band(float energy, int band);
double sti_all_bands(const float energy[OCTAVE_BANDS]);
// The STI x 100 of the seven bands' modulation transfer indices.
double sti_from_mti(const double mti[OCTAVE_BANDS]);
double sti_export_band(float energy, int band);
void sti_band_values(const float energy[OCTAVE_BANDS], double mti[OCTAVE_BANDS], double level[OCTAVE_BANDS]);

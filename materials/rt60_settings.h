// How the room's reverberation time is found, and the measured times the
// last method takes: kept with the project beside its materials, and gone
// with them when the material table is reset.
#pragma once
#include <cstdint>

#include "materials/octave_bands.h"

constexpr int RT60_SABINE = 0, RT60_EYRING = 1, RT60_FITZROY = 2, RT60_MEASURED = 3;

extern int16_t g_rt60_method;
extern double g_rt60_measured[OCTAVE_BANDS];  // seconds

/*
 * The reverberation method starts as Sabine, and every measured time starts at zero.
 */
#include "materials/rt60_settings.h"

int16_t g_rt60_method = RT60_SABINE;
double g_rt60_measured[OCTAVE_BANDS] = {};

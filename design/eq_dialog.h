// The band dialog EQ_DLG: seven band sliders and a master, editing equaliser
// gains in dB or reverberation times in seconds (Windows only).
#pragma once

#include "materials/octave_bands.h"

int opts_run_band_dialog(double values[OCTAVE_BANDS], int mode);

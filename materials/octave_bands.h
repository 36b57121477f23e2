// The seven octave bands, 125 Hz to 8 kHz, in which absorbers, loudspeakers,
// the calculations and their windows all work; band index 0 is 125 Hz.
#pragma once

constexpr int OCTAVE_BANDS = 7;
constexpr int OCTAVE_BAND_HZ[OCTAVE_BANDS] = {125, 250, 500, 1000, 2000, 4000, 8000};

// Short labels of band buttons and chart rows.
inline constexpr const char* OCTAVE_BAND_LABELS[OCTAVE_BANDS] = {"125", "250", "500", " 1k", " 2k", " 4k", " 8k"};
// Label of band button b of the result windows; the button after the seven
// stands for all bands together.
inline const char* octave_band_button_label(int b) { return b < OCTAVE_BANDS ? OCTAVE_BAND_LABELS[b] : "\xF8"; }
// Names of the bands in messages and panels.
inline constexpr const char* OCTAVE_BAND_NAMES[OCTAVE_BANDS] = {"125 Hz", "250 Hz", "500 Hz", "1 kHz",
                                                                "2 kHz",  "4 kHz",  "8 kHz"};

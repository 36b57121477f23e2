#include "project/calc_options.h"

#include "framework/le_bytes.h"

CalcOptions g_calc_options = {0, -1, 2, 7, 2, 0};

// Defaults of a new project: all bands, octave-band summation, 1 m grid,
// automatic legend scale, no shadowing or reflections.
void opts_reset_calc_options() { g_calc_options = CalcOptions{0, -1, 2, 7, 2, 0}; }

// The six values as stored in the project header, little-endian int16.
void opts_encode_calc_options(const CalcOptions& options, uint8_t* out) {
  const int16_t values[6] = {options.display_mode, options.scale_index, options.grid_spacing_index,
                             options.band, options.summation_mode, options.flags};
  for (int i = 0; i < 6; ++i) le_put_u16(out + 2 * i, static_cast<uint16_t>(values[i]));
}

void opts_decode_calc_options(const uint8_t* in, CalcOptions& options) {
  int16_t values[6];
  for (int i = 0; i < 6; ++i)
    values[i] = static_cast<int16_t>(le_get_u16(in + 2 * i));
  options = CalcOptions{values[0], values[1], values[2], values[3], values[4], values[5]};
}

// Menu command CMD_CALC_RAYS "Rays berechnen" and the reflection calculation at a
// point picked on the level map.
#pragma once

// The mean free path that goes with the ray paths of the last ray command
// or ray-file load (0 when not estimated): the echogram derives its decay
// values from it and the ray file saves it.
extern double g_refl_mean_free_path;

void refl_cmd_rays();
// The right click on the level map: reflections at the grid point, then
// the auralisation (position, the point's all-band Ld-Lr in dB).
void refl_calculate_at_map_point(float x, float y, float z, float direct_reverberant);

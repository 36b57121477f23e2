// Menu command CMD_CALC_RAYS "Rays berechnen" and the reflection calculation at a
// point picked on the level map.
#pragma once

void refl_cmd_rays();
// The right click on the level map: reflections at the grid point, then
// the auralisation (position, the point's all-band Ld-Lr in dB).
void refl_calculate_at_map_point(float x, float y, float z, float direct_reverberant);

// Menu commands over stored results that the design program and the viewer
// share: the level map shown, saved or loaded, and the loudspeaker aim lines.
#pragma once

void cov_cmd_map(int id);  // CMD_CALC_MAP_SHOW, _SAVE (a valid map only) or _LOAD
void spk_cmd_toggle_aim_lines();

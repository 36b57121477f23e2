#pragma once

// Commands of the programs (Windows): the offer to save after the ray
// command's display, the load, and command CMD_CALC_RAY_FILE_LOAD (load, display, remove).
void rayfile_save();
int rayfile_load();
void rayfile_cmd_load();

#pragma once

// Commands of the programs (Windows): the offer to save after the ray
// command's display, the load, and command CMD_CALC_RAY_FILE_LOAD (load, display, remove).
// The load keeps the file's mean free path in g_refl_mean_free_path.
void rayfile_save(double mean_free_path);
int rayfile_load();
void rayfile_cmd_load();

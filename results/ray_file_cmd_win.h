#pragma once

// Commands of the programs (Windows): the offer to save after the ray
// command's display, the load, and command 5021 (load, display, remove).
void rayfile_save();
int rayfile_load();
void rayfile_cmd_load();

// Menu command "Pegel + Zeit": the level and arrival-time calculation with its wait
// cursor, then the coverage window.
#pragma once

void cov_cmd_level_time();

// The design program's menu commands as one table: the dispatch, the menu
// state and the tests read the same data.
#pragma once

enum AppCommandFlags : unsigned {
  CMD_SNAPSHOT = 1,       // an undo image is stored before the command
  CMD_WRITE_HISTORY = 2,  // the history file is written afterwards
  CMD_PURGE_MATERIALS = 4, // unused materials are purged afterwards
  CMD_OWN_LAYER = 8        // selects its layer itself, once it has something to put there
};

struct AppCommand {
  int first_id, last_id;
  void (*run)(int id);
  unsigned flags;
};

const AppCommand* app_find_command(int id);
void app_run_command(int id);

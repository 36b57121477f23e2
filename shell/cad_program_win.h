// Start-up, message loop and shutdown of every program that carries the CAD
// drawing window (the design program, the viewer and the speaker-database
// editor), in the one order they share. Each program hands in its own steps.
#pragma once
#include <windows.h>

struct CadProgramStart {
  const char* resource_name = nullptr;   // icon and menu
  WNDPROC window_proc = nullptr;
  const char* caption = nullptr;         // owner of the program's message boxes
  int (*take_tables)() = nullptr;        // after the CAD buffers; 0: out of memory. May be null
  void (*give_back_tables)() = nullptr;  // may be null
  void (*new_document)() = nullptr;      // before the main window
  void (*main_window_made)() = nullptr;  // before the drawing window; may be null
  bool (*make_drawing_window)() = nullptr;  // null: the drawing window as it comes
  void (*show_start)() = nullptr;        // the start screen, then the loop runs
  void (*release)() = nullptr;           // the program's own, after the loop; may be null
};

// Returns the exit code.
int cad_program_run(HINSTANCE instance, const CadProgramStart& program);

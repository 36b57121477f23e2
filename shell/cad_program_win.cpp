/*
 * Starts a CAD program in a fixed order: buffers, the program's tables, a new document, the main
 * window, its caption and the drawing window. It then runs the message loop and releases in
 * reverse order. A failure at any step gives back only what had been taken by then and returns 1.
 */
#include "shell/cad_program_win.h"

#include "cad/cad_session.h"
#include "cad/drawing_window_win.h"
#include "cad/input_wait_win.h"
#include "cad/panel_win.h"
#include "cad/view.h"
#include "framework/ui_seam.h"
#include "framework/ui_seam_win.h"
#include "framework/win_frame_win.h"

namespace {

// The program's tables are given back before the CAD buffers, the reverse of the order they were
// taken in.
void give_back_memory(const CadProgramStart& program) {
  if (program.give_back_tables) program.give_back_tables();
  cad_free_buffers();
}

void release_everything(const CadProgramStart& program) {
  if (program.release) program.release();
  panel_show(0);
  cad_free_stroke_font();
  give_back_memory(program);
  win_unregister_classes();
}

}  // namespace

// Start-up in the fixed order the rest of the program relies on, the one
// message loop, then release of what start-up took.
int cad_program_run(HINSTANCE instance, const CadProgramStart& program) {
  if (!cad_alloc_buffers()) return 1;
  if (program.take_tables && !program.take_tables()) {
    // The buffers are the only thing taken so far.
    cad_free_buffers();
    return 1;
  }
  program.new_document();
  view_update_rotation();
  if (!win_init(instance, program.resource_name, program.window_proc)) {
    ui_message_box("Das Hauptfenster konnte nicht erstellt werden.", "System Error", UI_MB_OK);
    give_back_memory(program);
    return 1;
  }
  ui_set_program_caption(program.caption);
  if (program.main_window_made) program.main_window_made();
  if (!(program.make_drawing_window ? program.make_drawing_window() : cad_create_drawing_window())) {
    ui_message_box("Das Zeichenfenster konnte nicht erstellt werden.", "System Error", UI_MB_OK);
    // The main window already exists here, so it is destroyed before the full release.
    DestroyWindow(win_main_window());
    release_everything(program);
    return 1;
  }
  program.show_start();
  // Releasing waits until this loop returns.
  input_wait_event();
  release_everything(program);
  return 0;
}

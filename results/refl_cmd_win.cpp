/*
 * The ray command runs in steps: it checks that speakers exist, asks for the maximum order and a
 * receiver point, runs the ray search into a spool file with the drawing hidden, then loads the
 * paths, shows them, offers a save and removes them again. g_refl_mean_free_path holds the last
 * calculation's or loaded file's mean free path for the display and the save. The map-point
 * calculation writes to a spool file of the same kind, without any display.
 */
#include "results/refl_cmd_win.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "acoustics/model_input.h"
#include "acoustics/ray_file.h"
#include "acoustics/ray_path.h"
#include "acoustics/refl_assign.h"
#include "acoustics/refl_calc.h"
#include "acoustics/refl_search.h"
#include "cad/cad_state.h"
#include "cad/edit_steps.h"
#include "cad/input_wait_win.h"
#include "cad/input_win.h"
#include "cad/obj_store.h"
#include "cad/panel_win.h"
#include "cad/view.h"
#include "framework/gfx_win.h"
#include "framework/input_dialogs.h"
#include "framework/ui_seam.h"
#include "framework/win_frame_win.h"
#include "results/etc_window_win.h"
#include "results/ray_file_cmd_win.h"

double g_refl_mean_free_path = 0.0;

namespace {

constexpr int ORDER_CHARS = 9;

HCURSOR show_wait_cursor() { return SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT))); }

// Each spool name takes the start directory and the tick count, so later runs get different files.
void spool_name(char* out, size_t size) { refl_spool_name(out, size, win_start_directory(), GetTickCount()); }

void set_prefix(const char* prefix) {
  std::snprintf(g_prompt_prefix, sizeof g_prompt_prefix, "%s", prefix);
  view_show_prompt("");
}

// The search runs with the main window as the drawing target, so that the
// progress box is its child while the drawing window and the panel are
// hidden.
struct HiddenDrawing {
  // Read when the object is made, so the destructor restores only what was visible before.
  DrawWindow* drawing = view_drawing_window();
  bool panel = panel_window() && IsWindowVisible(panel_window());
  HiddenDrawing() {
    if (panel) panel_show(0);
    if (drawing && drawing->window) ShowWindow(drawing->window, SW_HIDE);
    gfx_select_window(win_main_record());
  }
  // Restores the drawing target before showing the window and the panel again, in reverse order.
  ~HiddenDrawing() {
    if (drawing) gfx_select_window(drawing);
    if (drawing && drawing->window) ShowWindow(drawing->window, SW_SHOW);
    if (panel) panel_show(1);
  }
};

bool ask_order(int* order) {
  char text[ORDER_CHARS + 1] = "3";
  int typed = 0;
  // Any integer is accepted here; the range is enforced by the clamp below.
  if (!dlg_ask_integer(dlg_input_line, "Max.Ordnung (1 .. 40):", text, ORDER_CHARS, INT_MIN, INT_MAX, &typed))
    return false;
  *order = std::clamp(typed, 1, REFL_MAX_ORDER);
  return true;
}

void redraw_drawing() {
  input_update_cursor(0);
  view_relayout();
  input_update_cursor(1);
}

}  // namespace

void refl_cmd_rays() {
  ReflInput input = model_refl_input();
  input.refresh(input, REFL_TABLE_FACES | REFL_TABLE_SPEAKERS);
  if (input.speaker_count == 0) {
    ui_message_box("Momentan keine Lautsprecher zur Berechnung konfiguriert", nullptr, UI_MB_OK);
    return;
  }
  // Reset before any question is asked, so an aborted or cancelled command leaves 0.
  g_refl_mean_free_path = 0.0;
  int order;
  if (!ask_order(&order)) return;
  set_prefix("REFLEXIONEN > ");
  view_show_prompt("Zielpunkt");
  input_wait_event();
  if (g_abort_flag) {
    cad_end_command();
    return;
  }
  WorldPoint receiver = g_last_point;
  // The receiver is placed 0.01 above the point that was picked.
  receiver.z += 0.01f;
  g_finish_flag = g_abort_flag = 0;
  view_clear_prompt_line();
  char spool[MAX_PATH + 32];
  spool_name(spool, sizeof spool);
  ReflResult result;
  {
    // Scoped so that the drawing and the panel come back before the display opens.
    HiddenDrawing hidden;
    result = refl_calculate_rays(input, receiver, order, spool);
  }
  g_refl_mean_free_path = result.mean_free_path;
  // The spool is read only when paths were found; otherwise the file is deleted and nothing is
  // shown.
  if (result.paths > 0) {
    refl_read_path_spool(spool, model_ray_path_list());
    etc_show_result(g_refl_mean_free_path);
    rayfile_save(g_refl_mean_free_path);
    // The paths stay in the model only for the display and the save offer.
    refl_remove_paths(model_ray_path_list());
    redraw_drawing();
  } else {
    std::remove(spool);
  }
  cad_end_command();
}

void refl_calculate_at_map_point(float x, float y, float z, float direct_reverberant) {
  char spool[MAX_PATH + 32];
  spool_name(spool, sizeof spool);
  // No receiver prompt and no display here; the point and the ratio come from the caller, and only
  // the wait cursor shows while the calculation runs.
  HCURSOR previous = show_wait_cursor();
  ReflInput input = model_refl_input();
  refl_calculate_at_point(input, WorldPoint{x, y, z}, direct_reverberant, spool);
  SetCursor(previous);
}

// Menu command CMD_CALC_LEVEL_TIME "Pegel + Zeit": the options dialog, the wait cursor and
// the drawing window around the portable coverage calculation.
#include "results/coverage_cmd_win.h"

#include <windows.h>

#include "acoustics/coverage.h"
#include "acoustics/model_input.h"
#include "cad/obj_store.h"
#include "cad/view.h"
#include "framework/gfx_win.h"
#include "framework/ui_seam.h"
#include "project/calc_options.h"
#include "project/calc_options_dlg_win.h"
#include "results/cov_window_win.h"
#include "speakers/speaker_model.h"

namespace {

HCURSOR show_wait_cursor() { return SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT))); }

void redraw_drawing_window() {
  DrawWindow* w = view_drawing_window();
  if (w && w->window) InvalidateRect(w->window, nullptr, TRUE);
}

}  // namespace

// Returns without doing anything when there are no speakers or the options dialog is cancelled.
// The wait cursor is shown only while balloons are linked and the grid is laid out, and each time
// the cursor it replaced is put back.
void cov_cmd_level_time() {
  if (obj_count_speaker() == 0) return;
  if (!opts_run_calc_dialog()) return;
  HCURSOR previous = show_wait_cursor();
  spk_link_balloons(g_speaker_types);
  SetCursor(previous);
  // The view is zoomed to the whole model before the grid is laid out. The drawing window is
  // repainted both when the calculation fails and after the coverage window returns, so the view
  // never keeps a half-finished state.
  if (!cov_start_level_time(cov_build_active_speakers(g_obj_head, g_speaker_types, cov_model_active_table()))) return;
  view_zoom_all();
  previous = show_wait_cursor();
  int laid = cov_build_grid(model_coverage_input(), model_coverage_output());
  SetCursor(previous);
  if (!laid) return;
  if (!cov_calculate_grid(model_coverage_input(), model_coverage_output())) {
    redraw_drawing_window();
    return;
  }
  cov_show_window();
  redraw_drawing_window();
}

/*
 * Win32 handlers for the view and option commands. Each one sets a field of g_view, a layer's
 * visibility or the unit, then keeps the main menu's check marks in step through
 * cad_check_menu_item. It then refreshes the panel, or lays the view out again when the picture
 * changes. cad_forward_command_button turns OK, STOP and other button presses into the flags that
 * a waiting command polls.
 */
#include "cad/view_cmds_win.h"

#include <windows.h>

#include "cad/cad_session.h"
#include "cad/cad_state.h"
#include "cad/drawing_window_win.h"
#include "cad/input.h"
#include "cad/input_win.h"
#include "cad/obj_store.h"
#include "cad/panel_win.h"
#include "cad/view.h"
#include "framework/command_ids.h"
#include "framework/gfx_win.h"
#include "framework/units.h"
#include "framework/win_frame_win.h"

namespace {

// The XOR cursor is taken off before the layer refresh redraws and put back afterwards, so no
// stale cursor picture is left in the new drawing.
void redraw_with_cursor_hidden() {
  input_update_cursor(0);
  cad_refresh_layer_visibility();
  input_update_cursor(1);
}

}  // namespace

void cad_check_menu_item(int id, bool on) {
  // With no main window, or a window without a menu, nothing is checked.
  HWND main = win_main_window();
  if (HMENU menu = main ? GetMenu(main) : nullptr)
    CheckMenuItem(menu, UINT(id), MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
}

void cad_cmd_point_snap(int id) {
  g_view.point_snap = id == CMD_OPT_POINT_SNAP_ON;
  cad_check_menu_item(CMD_OPT_POINT_SNAP_ON, g_view.point_snap);
  cad_check_menu_item(CMD_OPT_POINT_SNAP_OFF, !g_view.point_snap);
  panel_refresh_buttons();
}

void cad_cmd_coordinate_snap(int id) {
  g_view.coord_snap = id == CMD_OPT_COORD_SNAP_ON;
  cad_check_menu_item(CMD_OPT_COORD_SNAP_ON, g_view.coord_snap);
  cad_check_menu_item(CMD_OPT_COORD_SNAP_OFF, !g_view.coord_snap);
  panel_refresh_buttons();
}

void cad_cmd_render_mode(int id) {
  bool hidden = id == CMD_VIEW_HIDDEN_FACES;
  // Choosing the mode already shown returns here, so it costs no relayout.
  if (g_view.hidden_mode == (hidden ? 1 : 0)) return;
  g_view.hidden_mode = hidden ? 1 : 0;
  cad_check_menu_item(CMD_VIEW_HIDDEN_FACES, hidden);
  cad_check_menu_item(CMD_VIEW_WIREFRAME, !hidden);
  panel_refresh_buttons();
  view_relayout();
}

void cad_cmd_pick_eye_point() {
  view_pick_eye_point();
  // Picking an eye point always leaves coordinate snap off, with the menu marks to match.
  g_view.coord_snap = 0;
  cad_check_menu_item(CMD_OPT_COORD_SNAP_OFF, true);
  cad_check_menu_item(CMD_OPT_COORD_SNAP_ON, false);
  panel_refresh_buttons();
}

void cad_cmd_toggle_layer(int id) {
  // Layer 7 for CMD_VIEW_LAYER_AUX, layer 8 for the grid, otherwise the offset from
  // CMD_VIEW_LAYER_ROOM; CMD_VIEW_LAYER_ROOM + 2 gives layer 2.
  int layer = id == CMD_VIEW_LAYER_AUX ? 7 : id == CMD_VIEW_GRID ? 8 : id - CMD_VIEW_LAYER_ROOM;
  g_layers[layer].visible = !g_layers[layer].visible;
  cad_check_menu_item(id, g_layers[layer].visible);
  // The grid layer is rebuilt rather than redrawn.
  if (id == CMD_VIEW_GRID) {
    cad_build_grid();
    return;
  }
  redraw_with_cursor_hidden();
}

void cad_cmd_grid_size() {
  cad_set_grid_size();
  input_update_cursor(0);
  view_relayout();
  input_update_cursor(1);
}

// The readouts are refreshed as in the 3D view, where all three show.
void cad_cmd_unit(int id) {
  g_unit_feet = id == CMD_OPT_UNIT_FEET;
  int16_t kind = g_view.kind;
  g_view.kind = VIEW_3D;
  panel_notify();
  g_view.kind = kind;
}

void cad_show_loaded_view() {
  cad_check_menu_item(CMD_VIEW_WIREFRAME, true);
  cad_check_menu_item(CMD_VIEW_HIDDEN_FACES, false);
  panel_refresh_buttons();
}

void cad_select_command_layer(int id, bool set_snap_layer) {
  struct Range { int first, last, layer, colour; };
  static const Range ranges[] = {
      {CMD_SPEAKER_FIRST, CMD_SPEAKER_LAST, LAYER_SPEAKER, 27},
      {CMD_ROOM_FIRST, CMD_ROOM_LAST, LAYER_ROOM, 0},
      {CMD_LISTENER_FIRST, CMD_LISTENER_LAST, LAYER_LISTENER, 21},
      {CMD_AUX_FIRST, CMD_AUX_LAST, LAYER_AUX, 14}};
  for (const Range& r : ranges) {
    // An id outside every range changes nothing.
    if (id < r.first || id > r.last) continue;
    g_view.current_layer = r.layer;
    g_view.current_colour = static_cast<int16_t>(r.colour);
    if (set_snap_layer && r.layer != 1) g_view.snap_layer = r.layer;
    // Selecting a hidden layer shows it again and clears the per-object hidden bit of its objects
    // before the relayout.
    if (!g_layers[r.layer].visible) {
      g_layers[r.layer].visible = 1;
      for (DrawObject* o = g_obj_head; o; o = o->next)
        if (o->layer == static_cast<uint32_t>(r.layer)) o->attributes &= ~OBJ_ATTR_LAYER_HIDDEN;
      view_relayout();
    }
    return;
  }
}

void cad_forward_command_button(int id, LPARAM lparam) {
  // Every button counts as a click; only ids other than OK and STOP are posted on, and only to a
  // current window that has a handle.
  g_click_flag = 1;
  if (id == CAD_ID_OK) {
    g_finish_flag = 1;
  } else if (id == CAD_ID_STOP) {
    g_abort_flag = 1;
  } else {
    DrawWindow* target = gfx_current_window();
    if (target && target->window) PostMessageA(target->window, WM_COMMAND, id, lparam);
  }
}

// The view and option commands every program with the CAD view shares:
// snaps, wireframe or hidden faces, the eye point, layer switches, grid size
// and the unit; each keeps the menu's check marks and the 3D panel in step.
#pragma once
#include <windows.h>

void cad_cmd_point_snap(int id);       // CMD_OPT_POINT_SNAP_OFF or _ON
void cad_cmd_coordinate_snap(int id);  // CMD_OPT_COORD_SNAP_OFF or _ON
void cad_cmd_render_mode(int id);      // CMD_VIEW_WIREFRAME or CMD_VIEW_HIDDEN_FACES
void cad_cmd_pick_eye_point();         // CMD_VIEW_PICK_EYE_POINT
void cad_cmd_toggle_layer(int id);     // CMD_VIEW_LAYER_ROOM .. _AUX (layers 0-2, 7), CMD_VIEW_GRID
void cad_cmd_grid_size();              // CMD_OPT_GRID_SIZE
void cad_cmd_unit(int id);             // CMD_OPT_UNIT_METRES or _FEET; the caller keeps its history
void cad_check_menu_item(int id, bool on);
// The layer and colour of a command's id range (1000s loudspeakers, 2000s
// room, 3000s listener areas, 4000s auxiliary drawing), the layer shown when
// it was hidden; the snap layer follows unless it is the listener layer or
// the program keeps it.
void cad_select_command_layer(int id, bool set_snap_layer);
// A button or command id of 20000 and above while a command waits: OK, STOP,
// or a message for the current drawing window (result windows' own buttons).
void cad_forward_command_button(int id, LPARAM lparam);
// After a project was loaded: wireframe checked in the menu and the 3D panel
// told to refresh its buttons from the view.
void cad_show_loaded_view();

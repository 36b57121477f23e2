/*
 * Runs the loudspeaker database editor as a CAD program with two modes that share one main window.
 * Database mode shows its own menu and the record selector; drawing mode shows the drawing menu,
 * the drawing window and the panel. run_command sends each menu command to the database or the
 * drawing dispatcher according to g_drawing_mode, and the caption, the menu state, key handling
 * and closing read the same flag. Entering drawing mode moves the current record's object list
 * into the CAD list, and leaving moves it back, so the objects have one owner at a time.
 * spked_win_main hands EDITOR_PROGRAM, the table of start and release hooks, to cad_program_run.
 */
#include "speaker_editor/editor_shell_win.h"

#include <cstdio>
#include <cstring>

#include "cad/body_cmds.h"
#include "cad/cad_session.h"
#include "cad/cad_state.h"
#include "cad/draw_cmds.h"
#include "cad/drawing_window_win.h"
#include "cad/edit_cmds.h"
#include "cad/input.h"
#include "cad/input_win.h"
#include "cad/obj_store.h"
#include "cad/panel_win.h"
#include "cad/render.h"
#include "cad/undo.h"
#include "cad/view.h"
#include "cad/view_cmds_win.h"
#include "framework/child_windows_win.h"
#include "framework/command_ids.h"
#include "framework/gfx_win.h"
#include "framework/input_dialogs.h"
#include "framework/ui_seam.h"
#include "framework/win_frame_win.h"
#include "shell/cad_program_win.h"
#include "shell/main_window_win.h"
#include "speaker_editor/balloon_data.h"
#include "speaker_editor/drawing_file.h"
#include "speaker_editor/record_table.h"
#include "speakers/legacy_drawing.h"

// Shown alone as the window caption, or as the start of it when a database path follows (see
// spked_set_caption).
const char SPKED_CAPTION[] = "OSB V2.90";

namespace {

const char* const MSG_NOT_SAVED = "Datenbank ist noch nicht gesichert !";
const char* const MSG_NO_PASSWORD = "Ohne Paßwort produzierte Daten sind ungeschützt.Wiederholen?";

// Loaded in show_start and set on the main window, so it is destroyed together with the window.
HMENU g_database_menu = nullptr;
// Kept off the window while in database mode; release destroys it.
HMENU g_drawing_menu = nullptr;
// True between spked_enter_drawing_mode and switch_back_to_database. It chooses the command
// dispatcher and the menu items to update, and spked_in_drawing_mode reports it as whether the
// program takes keys.
bool g_drawing_mode = false;
// Room for the caption, the " > " separator and a database path of SPKED_PATH_CHARS characters;
// snprintf cuts anything longer.
char g_caption[SPKED_PATH_CHARS + 16];

// Whichever of the two menus is on the main window at the moment.
HMENU current_menu() { return GetMenu(win_main_window()); }

void enable_item(int id, bool on) { EnableMenuItem(current_menu(), id, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); }

// Hidden until drawing mode.
bool create_drawing_window() {
  if (!cad_create_drawing_window()) return false;
  ShowWindow(win_drawing_window(), SW_HIDE);
  UpdateWindow(win_main_window());
  return true;
}

// Repeats the prompt only while the answer is empty and the user confirms the warning with OK. A
// non-empty password or Cancel on the warning ends the loop, so the session may go on with an
// empty password.
void ask_session_password() {
  for (;;) {
    // Cleared each round so that a dialog left without input counts as no password.
    g_spked_session_password[0] = '\0';
    dlg_input_line("Sitzungs-Paßwort(max.20 Stellen):", g_spked_session_password, int(sizeof g_spked_session_password),
                   0);
    if (g_spked_session_password[0]) return;
    if (ui_message_box(MSG_NO_PASSWORD, "WARNUNG", UI_MB_OKCANCEL) != UI_IDOK) return;
  }
}

void show_start_screen() {
  HWND main = win_main_window();
  view_update_rotation();
  g_view.kind = VIEW_YZ;
  panel_notify();
  // The panel is first notified with the YZ kind set. VIEW_XY is then put back and the panel is
  // notified again at the end, so XY is the kind left current.
  g_view.kind = VIEW_XY;
  // Removes the main window's pending update region so that no paint for it comes after the bitmap
  // drawn next.
  ValidateRect(main, nullptr);
  // The drawing window is hidden until drawing mode: the picture goes on
  // the main window.
  gfx_select_window(win_main_record());
  win_draw_bitmap_centred("OSBBMP290", 1);
  // Drawing output goes back to the drawing window for later CAD commands.
  gfx_select_window(view_drawing_window());
  SetFocus(main);
  input_update_cursor(0);
  input_update_cursor(1);
  panel_notify();
}

void select_selector_refresh() {
  // Only when the selector exists; it is asked to rebuild its list.
  if (HWND bar = spked_record_selector()) SendMessageA(bar, WM_COMMAND, CMD_OSB_SELECTOR_REBUILD, 0);
}

// ---- drawing-mode commands ----

void run_drawing_edit(int id) {
  // One undo step is taken before every geometry edit, even one that is then cancelled.
  undo_push();
  switch (id) {
    case CMD_GEOM_DELETE: cad_cmd_delete(); break;
    case CMD_GEOM_MOVE: cad_cmd_move(); break;
    case CMD_GEOM_COPY: cad_cmd_copy(); break;
    case CMD_GEOM_ROTATE: cad_cmd_rotate(); break;
    case CMD_GEOM_SCALE: cad_cmd_scale(); break;
    case CMD_GEOM_MIRROR: cad_cmd_mirror(); break;
    case CMD_GEOM_EXTRUDE: cad_cmd_extrude(); break;
    case CMD_GEOM_LATHE: cad_cmd_lathe(); break;
    case CMD_GEOM_EXPLODE: cad_cmd_explode(); break;
    case CMD_GEOM_JOIN: cad_cmd_join(); break;
    case CMD_GEOM_MOVE_NODES: cad_cmd_move_nodes(); break;
    case CMD_GEOM_INSERT_NODES: cad_cmd_insert_nodes(); break;
    case CMD_GEOM_SPLIT_FACE: cad_cmd_split_face(); break;
    case CMD_GEOM_INVERT_FACE: cad_cmd_invert_face(); break;
    case CMD_GEOM_DELETE_FACE: cad_cmd_delete_face(); break;
  }
}

void open_drawing_after_question() {
  // cad_confirm_discard reports a refusal through g_abort_flag. The input flags are cleared on
  // both paths so the refusal does not carry into the next command.
  cad_confirm_discard();
  if (g_abort_flag) {
    input_clear_flags();
    return;
  }
  // The undo history of the old drawing cannot apply to the one being opened.
  undo_clear();
  spked_open_drawing_file();
  input_clear_flags();
  // The freshly opened drawing counts as unchanged.
  g_modified = 0;
}

void run_drawing_command(int id) {
  switch (id) {
    case CMD_OSB_DRAWING_NEW: cad_new_drawing(); break;
    case CMD_OSB_DRAWING_OPEN: open_drawing_after_question(); break;
    case CMD_OSB_DRAWING_SAVE_AS: spked_save_drawing_file(); break;
    case CMD_OSB_DRAWING_EXIT: if (spked_confirm_discard()) spked_close_editor(); break;
    // Each drawing tool pushes an undo step first; undo, view and option commands leave the
    // history alone.
    case CMD_DRAW_LINES: undo_push(); cad_cmd_lines(); break;
    case CMD_DRAW_POLYGON: undo_push(); cad_cmd_polygon(); break;
    case CMD_DRAW_CIRCLE: undo_push(); cad_cmd_circle(); break;
    case CMD_DRAW_RECTANGLE: undo_push(); cad_cmd_rectangle(); break;
    case CMD_DRAW_INSERT_FILE: undo_push(); spked_insert_drawing_file(); break;
    case CMD_AUX_DRAW_TEXT: undo_push(); cad_cmd_text(); break;
    case CMD_EDIT_UNDO: undo_undo(); break;
    case CMD_VIEW_ZOOM_ALL: view_zoom_all(); break;
    case CMD_VIEW_ZOOM_WINDOW: view_zoom_window(); break;
    case CMD_VIEW_WIREFRAME: case CMD_VIEW_HIDDEN_FACES: cad_cmd_render_mode(id); break;
    case CMD_VIEW_GRID: cad_cmd_toggle_layer(id); break;
    case CMD_OPT_POINT_SNAP_OFF: case CMD_OPT_POINT_SNAP_ON: cad_cmd_point_snap(id); break;
    case CMD_OPT_COORD_SNAP_OFF: case CMD_OPT_COORD_SNAP_ON: cad_cmd_coordinate_snap(id); break;
    case CMD_OPT_POINT_SNAP_DISTANCE: cad_set_node_snap(); break;
    case CMD_OPT_COORD_SNAP_DISTANCE: cad_set_snap_distance(); break;
    case CMD_OPT_GRID_SIZE: cad_set_grid_size(); break;
    case CMD_OPT_CIRCLE_SEGMENTS: cad_set_circle_segments(); break;
    // The eye point is picked first; the view then switches to the eye projection and is laid out
    // again.
    case CMD_VIEW_PICK_EYE_POINT: view_pick_eye_point(); g_view.kind = VIEW_EYE; view_relayout(); break;
    case CMD_VIEW_EYE: g_view.kind = VIEW_EYE; view_relayout(); break;
    case CMD_EDIT_COPY_TO_CLIPBOARD: view_copy_window(); break;
    // The leave may be refused or fail, and the editor then stays in drawing mode.
    case CMD_OSB_DATABASE_MENU: spked_leave_drawing_mode(); break;
    default:
      // The edit command ids form one contiguous range from CMD_GEOM_DELETE to
      // CMD_GEOM_DELETE_FACE, the same range that spked_update_menu_state enables.
      if (id >= CMD_GEOM_DELETE && id <= CMD_GEOM_DELETE_FACE) run_drawing_edit(id);
      break;
  }
}

// ---- database-mode commands ----

void refresh_with_index(int index) {
  // A negative index becomes 0. For example, count - 1 after an append that left the table empty
  // gives -1, and the selector is then set to 0. An index at or past the end is kept as given.
  g_spked_current_index = index < 0 ? 0 : index;
  select_selector_refresh();
}

void run_database_command(int id) {
  switch (id) {
    // After new, open and sort, the selector starts at the first record; after an append or an
    // import it goes to count - 1, the last record.
    case CMD_OSB_DATABASE_NEW: spked_new_database(); refresh_with_index(0); break;
    case CMD_OSB_DATABASE_OPEN: spked_open_database(); refresh_with_index(0); break;
    case CMD_OSB_DATABASE_SAVE_AS: spked_save_database(); break;
    case CMD_OSB_DATABASE_EXIT: if (spked_confirm_discard()) spked_close_editor(); break;
    case CMD_OSB_EDIT_APPEND_DATABASE: spked_append_database(); refresh_with_index(g_spked_table.count - 1); break;
    case CMD_OSB_EDIT_DELETE_SPEAKER: spked_delete_record(); select_selector_refresh(); break;
    case CMD_OSB_EDIT_SORT: spked_sort_records_cmd(); refresh_with_index(0); break;
    case CMD_OSB_EDIT_CHARACTERISTICS: spked_edit_record(); break;
    case CMD_OSB_EDIT_ROTATE_90: spked_rotate_balloons(18); break;
    case CMD_OSB_EDIT_ROTATE_PLUS_5: spked_rotate_balloons(1); break;
    case CMD_OSB_EDIT_ROTATE_MINUS_5: spked_rotate_balloons(71); break;
    case CMD_OSB_EDIT_IMPORT_ACOUSTACADD: spked_import_acoustacadd(); refresh_with_index(g_spked_table.count - 1); break;
    case CMD_OSB_EDIT_IMPORT_EASE2_DATABASE: spked_import_lsp_catalog(); refresh_with_index(g_spked_table.count - 1); break;
    case CMD_OSB_EDIT_IMPORT_EASE3: spked_import_spk_speaker(); refresh_with_index(g_spked_table.count - 1); break;
    case CMD_OSB_EDIT_IMPORT_GDF: spked_import_gdf(); refresh_with_index(g_spked_table.count - 1); break;
    case CMD_OSB_EDIT_IMPORT_ONF: spked_import_onf(); refresh_with_index(g_spked_table.count - 1); break;
    // The view windows open only when the table holds at least one record.
    case CMD_OSB_VIEW_DATA_SHEET: if (g_spked_table.count > 0) spked_open_data_sheet_window(); break;
    case CMD_OSB_VIEW_POLAR: if (g_spked_table.count > 0) spked_open_polar_window(); break;
    case CMD_OSB_VIEW_BALLOON: if (g_spked_table.count > 0) spked_open_balloon_window(); break;
    case CMD_OSB_DRAWING_MENU: spked_enter_drawing_mode(); break;
  }
}

void run_command(int id) {
  if (!g_drawing_mode) {
    run_database_command(id);
    return;
  }
  // Object commands in the range CMD_OBJECT_FIRST to CMD_OBJECT_LAST have the OK and stop buttons
  // shown before they run.
  if (id >= CMD_OBJECT_FIRST && id <= CMD_OBJECT_LAST) cad_show_ok_stop_buttons(1);
  run_drawing_command(id);
}

// Undoes what spked_enter_drawing_mode set up: database menu, hidden drawing window and panel,
// output to the main record window, selector shown and rebuilt, caption with the database path,
// and a full repaint.
void switch_back_to_database() {
  SetMenu(win_main_window(), g_database_menu);
  g_drawing_mode = false;
  ShowWindow(win_drawing_window(), SW_HIDE);
  panel_show(0);
  gfx_select_window(win_main_record());
  if (HWND bar = spked_record_selector()) {
    ShowWindow(bar, SW_SHOW);
    SendMessageA(bar, WM_COMMAND, CMD_OSB_SELECTOR_REBUILD, 0);
  }
  // An empty path gives the bare caption.
  spked_set_caption(g_spked_db_path[0] ? g_spked_db_path : nullptr);
  InvalidateRect(win_main_window(), nullptr, TRUE);
  UpdateWindow(win_main_window());
}

}  // namespace

bool spked_in_drawing_mode() { return g_drawing_mode; }

void spked_set_caption(const char* path) {
  // For example, a path a.db gives the caption "OSB V2.90 > a.db"; a null or empty path gives "OSB
  // V2.90" alone.
  if (path && *path)
    std::snprintf(g_caption, sizeof g_caption, "%s > %s", SPKED_CAPTION, path);
  else
    std::snprintf(g_caption, sizeof g_caption, "%s", SPKED_CAPTION);
  // Before the main window exists, the text is only kept in g_caption.
  if (HWND main = win_main_window()) SetWindowTextA(main, g_caption);
}

bool spked_confirm_discard() {
  // Only the database's changed flag counts here. A changed database asks with OK/Cancel, and OK
  // means the changes may be lost.
  if (!g_spked_modified) return true;
  return ui_message_box(MSG_NOT_SAVED, "WARNUNG", UI_MB_OKCANCEL) == UI_IDOK;
}

// The record's drawing becomes the CAD object list; a record without one
// (or no record at all) starts from an empty drawing.
void spked_enter_drawing_mode() {
  // Frees whatever the CAD list held before it takes over the record's objects, so no other
  // drawing stays on screen.
  obj_free_all();
  RecordDrawing* drawing = spked_record_drawing(g_spked_current_index);
  // Without a record, or without a drawing for it, the CAD list stays empty.
  if (drawing && g_spked_table.count > 0) {
    // The record's drawing keeps its own pointers as well; spked_leave_drawing_mode writes the
    // edited list back into it.
    g_obj_head = drawing->head;
    g_obj_tail = drawing->tail;
  }
  // The drawing starts with no undo history and counts as unchanged.
  undo_clear();
  g_modified = 0;
  SetMenu(win_main_window(), g_drawing_menu);
  g_drawing_mode = true;
  gfx_select_window(view_drawing_window());
  if (HWND bar = spked_record_selector()) ShowWindow(bar, SW_HIDE);
  ShowWindow(win_drawing_window(), SW_SHOW);
  panel_show(1);
  view_update_title();
  view_relayout();
  UpdateWindow(win_main_window());
  SetFocus(win_main_window());
}

// The drawing goes back into the current record; a drawing left empty
// clears the record's drawing.
bool spked_leave_drawing_mode() {
  int index = g_spked_current_index;
  // refresh_with_index keeps the index at 0 or above, so has_record only has to check the upper
  // end and an empty table.
  bool has_record = g_spked_table.count > 0 && index < g_spked_table.count;
  // With an empty CAD list, a record that had a drawing loses it, its shape reference is cleared
  // and the database counts as changed.
  if (!g_obj_head) {
    if (has_record && g_spked_table.drawings[index]) {
      delete g_spked_table.drawings[index];  // its objects were the CAD list, now empty
      g_spked_table.drawings[index] = nullptr;
      // The shape reference is cleared only when the record loads into g_spked_current, and it is
      // stored back at once.
      if (spked_load_current(index)) {
        g_spked_current.shape_ref = 0;
        spked_store_current();
      }
      g_spked_modified = 1;
    }
    switch_back_to_database();
    return true;
  }
  // The record owns a drawing again; one is allocated when it had none.
  if (has_record) {
    RecordDrawing*& drawing = g_spked_table.drawings[index];
    if (!drawing) drawing = new (std::nothrow) RecordDrawing{};
    if (!drawing) {
      obj_warn_no_memory();
      return false;
    }
    drawing->head = g_obj_head;
    drawing->tail = g_obj_tail;
    g_obj_head = g_obj_tail = nullptr;  // the record owns the objects again
    // Only a changed drawing marks the database changed; viewing alone leaves it as it was.
    if (g_modified) g_spked_modified = 1;
    switch_back_to_database();
    return true;
  }
  // A save the user asked for and then cancelled (or that failed) keeps
  // the drawing on screen: it belongs to no record and would be lost.
  if (ui_message_box("Zeichnung als Datei sichern ?", "Warnung : Kein Lautsprecher zugeordnet", UI_MB_OKCANCEL) ==
          UI_IDOK &&
      !spked_save_drawing_file())
    return false;
  // The drawing is dropped both after a save that worked and after Cancel on the question.
  obj_free_all();
  switch_back_to_database();
  return true;
}

void spked_update_menu_state() {
  HMENU menu = current_menu();
  // Nothing is updated while the main window has no menu.
  if (!menu) return;
  if (g_drawing_mode) {
    enable_item(CMD_EDIT_UNDO, undo_can_undo());
    bool any = g_obj_head != nullptr;
    // An empty drawing has nothing to save, zoom to or edit.
    for (int id : {CMD_OSB_DRAWING_SAVE_AS, CMD_VIEW_ZOOM_ALL, CMD_VIEW_ZOOM_WINDOW}) enable_item(id, any);
    for (int id = CMD_GEOM_DELETE; id <= CMD_GEOM_DELETE_FACE; ++id) enable_item(id, any);
    cad_check_menu_item(CMD_OPT_COORD_SNAP_ON, g_view.coord_snap);
    cad_check_menu_item(CMD_OPT_COORD_SNAP_OFF, !g_view.coord_snap);
    cad_check_menu_item(CMD_OPT_POINT_SNAP_ON, g_view.point_snap);
    cad_check_menu_item(CMD_OPT_POINT_SNAP_OFF, !g_view.point_snap);
    cad_check_menu_item(CMD_VIEW_GRID, g_layers[LAYER_GRID].visible);
  } else {
    // The database views, save and record edits need at least one record. The edit ids from delete
    // to rotate -5 form one contiguous range.
    bool any = g_spked_table.count >= 1;
    for (int id : {CMD_OSB_VIEW_DATA_SHEET, CMD_OSB_VIEW_POLAR, CMD_OSB_VIEW_BALLOON, CMD_OSB_DATABASE_SAVE_AS})
      enable_item(id, any);
    for (int id = CMD_OSB_EDIT_DELETE_SPEAKER; id <= CMD_OSB_EDIT_ROTATE_MINUS_5; ++id) enable_item(id, any);
  }
  // Redraws the menu bar so the new greyed and checked states show at once.
  DrawMenuBar(win_main_window());
}

void spked_close_editor() {
  // Closing from drawing mode first asks about the drawing and then leaves drawing mode, so the
  // drawing returns to its record before the window goes. A refusal or a failed leave keeps the
  // editor open.
  if (g_drawing_mode) {
    cad_confirm_discard();
    if (g_abort_flag) {
      input_clear_flags();
      return;
    }
    if (!spked_leave_drawing_mode()) return;
  }
  obj_free_all();
  DestroyWindow(win_main_window());
}

// The view windows route themselves as child windows while they are open.
LRESULT CALLBACK spked_main_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Built on the first call and reused afterwards; cad_program_window_message calls back into
  // these for commands, menu state, exit, close, keys and the drawing window.
  static const MainWindowProgram editor = {
      .run_command = run_command,
      .update_menu_state = spked_update_menu_state,
      .exit = spked_close_editor,
      .may_close = spked_confirm_discard,
      .takes_keys = spked_in_drawing_mode,
      .drawing_window_proc = cad_drawing_window_proc,
      .main_window_keeps_cursor = true,
  };
  return cad_program_window_message(editor, window, message, wparam, lparam);
}

namespace {

void new_document() {
  std::memset(&g_spked_current, 0, sizeof g_spked_current);
  spked_clear_table();
  g_spked_modified = 0;
  g_spked_db_path[0] = '\0';
  spked_init_drawing_defaults();
}

void main_window_made() { g_view.grid_size = 0.1f; }

// The database menu in place of the window's own, the drawing menu kept for
// drawing mode, the record selector, then the session password.
void show_start() {
  show_start_screen();
  HINSTANCE instance = win_instance();
  g_database_menu = LoadMenuA(instance, "OSB_ENH");
  HMENU initial = GetMenu(win_main_window());
  SetMenu(win_main_window(), g_database_menu);
  // The window's initial menu is destroyed only after it has been replaced, because SetMenu does
  // not free the menu it replaces.
  if (initial) DestroyMenu(initial);
  g_drawing_menu = LoadMenuA(instance, "DRAWMENU");
  g_drawing_mode = false;
  view_set_title_base(SPKED_CAPTION);
  spked_set_caption(nullptr);
  // The axis cross is shared with the renderer through g_render_refs; release frees it and clears
  // both pointers.
  g_axis_cross = legacy_load_drawing_resource("XYZ_CROSS");
  if (g_axis_cross) g_axis_cross->node_count -= 2;
  g_render_refs.axis_cross = g_axis_cross;
  DrawMenuBar(win_main_window());
  spked_create_record_selector();
  // The password is asked for last, once the menus and the selector are in place.
  ask_session_password();
}

// The database menu went with the window (closing leaves drawing mode
// first); the drawing menu is ours to destroy.
void release() {
  if (g_drawing_menu) DestroyMenu(g_drawing_menu);
  g_drawing_menu = g_database_menu = nullptr;
  spked_destroy_record_selector();
  spked_clear_table();
  obj_free(g_axis_cross);
  g_axis_cross = nullptr;
  g_render_refs.axis_cross = nullptr;
}

const CadProgramStart EDITOR_PROGRAM = {
    .resource_name = "OSB",
    .window_proc = spked_main_window_proc,
    .caption = SPKED_CAPTION,
    .new_document = new_document,
    .main_window_made = main_window_made,
    .make_drawing_window = create_drawing_window,
    .show_start = show_start,
    .release = release,
};

}  // namespace

int spked_win_main(HINSTANCE instance) {
  // Set before the run so that every new CAD document gets the editor's drawing defaults.
  cad_new_document_hook = spked_init_drawing_defaults;
  return cad_program_run(instance, EDITOR_PROGRAM);
}

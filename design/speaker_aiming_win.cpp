/*
 * Windows commands that aim the selected loudspeakers, either at a picked target point or one by
 * one from their own position in the eye view. The central aiming keeps the band option and the
 * view's eye state, hides the panel and adds band buttons. It hands a footprint object to the
 * renderer and runs a wait loop per loudspeaker: each round recomputes the rings, relays out the
 * view and handles a band click or a turn of the eye. At the end it puts every kept value back,
 * frees the footprint and rebuilds the aim lines if anything was modified.
 */
#include "design/speaker_aiming.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "cad/cad_state.h"
#include "cad/drawing_window_win.h"
#include "cad/edit_steps.h"
#include "cad/input.h"
#include "cad/input_wait_win.h"
#include "cad/input_win.h"
#include "cad/obj_store.h"
#include "cad/panel_win.h"
#include "cad/render.h"
#include "cad/view.h"
#include "design/speaker_cmds.h"
#include "framework/win_frame_win.h"
#include "materials/octave_bands.h"
#include "project/calc_options.h"
#include "results/aim_lines.h"
#include "speakers/speaker_model.h"

namespace {

constexpr int FIRST_BAND_BUTTON = CAD_ID_FIRST_BUTTON;
constexpr int BAND_BUTTON_SIZE = 32;
constexpr int AIM_BAND = 3;  // 1 kHz when all bands are shown
constexpr uint32_t FOOTPRINT_COLOUR = 26;
constexpr uint32_t NOT_DRAWN = 0xE0;

void set_prefix(const char* prefix) {
  std::snprintf(g_prompt_prefix, sizeof g_prompt_prefix, "%s", prefix);
  view_show_prompt("");
}

// Two passes: the first call only counts, so the vector is sized to hold every selected
// loudspeaker in the second.
std::vector<DrawObject*> select_speakers(const char* prefix) {
  set_prefix(prefix);
  input_select_objects();
  std::vector<DrawObject*> list(size_t(spk_selected_speakers(nullptr, 0)));
  if (!list.empty()) spk_selected_speakers(list.data(), int(list.size()));
  return list;
}

// ---- central aiming ---------------------------------------------------

struct EyeViewKept {
  // Holds everything spk_cmd_aim_central overwrites in the options and view; it is copied before
  // any change and written back at the end, including a band above 6.
  int band;
  float azimuth, elevation, step;
  WorldPoint eye;
  int16_t kind;
};

// Destroying a button also resets its handle to null, so after_wait cannot match a handle that no
// longer exists.
HWND g_band_buttons[OCTAVE_BANDS] = {};

void create_band_buttons() {
  int left, top, right, bottom;
  view_get_margins(&left, &top, &right, &bottom);
  // The buttons are stacked down the left edge from the top margin: button i at top + 32 * i, with
  // id FIRST_BAND_BUTTON + i.
  for (int i = 0; i < OCTAVE_BANDS; ++i)
    g_band_buttons[i] = win_create_button(OCTAVE_BAND_LABELS[i], 0, top + BAND_BUTTON_SIZE * i, BAND_BUTTON_SIZE,
                                          BAND_BUTTON_SIZE, FIRST_BAND_BUTTON + i);
  // The focus goes back to the drawing, so after_wait finds a button focused only when one was
  // clicked during the wait.
  SetFocus(win_main_window());
  ValidateRect(win_main_window(), nullptr);
}

void destroy_band_buttons() {
  for (HWND& b : g_band_buttons) {
    if (b) DestroyWindow(b);
    b = nullptr;
  }
}

// A band option above 6 is mapped to AIM_BAND, e.g. 9 gives 3.
int current_band() { return g_calc_options.band > 6 ? AIM_BAND : g_calc_options.band; }

// The rings of the band shown, from the loudspeaker's balloon (without a
// type, a point under the centre cross); the view's redraw draws them with
// the readouts.
void update_footprint(const SpeakerRecord* type, DrawObject* footprint, float rotation) {
  g_render_refs.aim_band_hz = OCTAVE_BAND_HZ[current_band()];
  if (type)
    spk_footprint_nodes(*type, current_band(), -rotation, footprint->nodes);
  else
    std::fill(footprint->nodes, footprint->nodes + footprint->node_count, WorldPoint{0, 0, 0});
}

// A band button ends the wait with the focus on it: that band is shown.
// Any other point turns the eye toward the clicked pixel.
void after_wait() {
  HWND focus = GetFocus();
  bool band_chosen = false;
  // A focused band button selects its band; the band option then holds that button's index.
  if (focus != win_main_window())
    for (int i = 0; i < OCTAVE_BANDS; ++i)
      if (focus && focus == g_band_buttons[i]) {
        g_calc_options.band = int16_t(i);
        band_chosen = true;
      }
  SetFocus(win_main_window());
  // A band click, OK or STOP leaves the eye as it was.
  if (band_chosen || g_finish_flag || g_abort_flag) return;
  RECT client;
  GetClientRect(win_main_window(), &client);
  double az = g_view.eye_azimuth, el = g_view.eye_elevation;
  // Pixel offset of the click from the screen centre; with a client width of 800, dx = 400 turns
  // the azimuth by a quarter turn times 400/800, an eighth of a turn.
  int dx = int(std::lround(g_cursor_screen_x - g_view.screen_centre_x));
  int dy = int(std::lround(g_cursor_screen_y - g_view.screen_centre_y));
  if (spk_eye_turn_toward(&az, &el, dx, dy, client.right - client.left)) {
    g_view.eye_azimuth = float(az);
    g_view.eye_elevation = float(el);
  }
}

void aim_one(DrawObject* object, DrawObject* footprint) {
  PlacedSpeaker& ps = *spk_placed_of(object);
  object->attributes = NOT_DRAWN;  // the eye stands inside the shape
  // The flags are cleared so that the loop runs until this loudspeaker itself is finished or
  // stopped.
  g_finish_flag = g_abort_flag = 0;
  g_view.eye_point = WorldPoint{ps.position[0], ps.position[1], ps.position[2]};
  double az, el;
  spk_eye_angles_of(ps, &az, &el);
  g_view.eye_azimuth = float(az);
  g_view.eye_elevation = float(el);
  // One-degree rotation step while aiming; the command restores VIEW_ROTATION_STEP at its end.
  g_view.rotation_step = float(SPK_PI / 180.0);
  g_view.kind = VIEW_EYE;
  // A type index past the loaded types gives no type, and the footprint collapses to one point
  // under the centre cross.
  const SpeakerRecord* type =
      ps.type_index < g_speaker_types.count ? g_speaker_types.records[ps.type_index] : nullptr;
  while (!g_finish_flag && !g_abort_flag) {
    input_update_cursor(0);
    view_set_angles();
    view_update_rotation();
    // The rings are rebuilt every round, so a band chosen in the last wait shows at the next
    // relayout.
    update_footprint(type, footprint, ps.rotation_angle);
    view_relayout();
    input_update_cursor(1);
    input_wait_event();
    after_wait();
  }
  // After STOP the block keeps its old angles; only OK writes the eye angles back and rebuilds the
  // shape.
  if (!g_abort_flag) {
    spk_angles_from_eye(ps, g_view.eye_azimuth, g_view.eye_elevation);
    spk_build_object(&ps, object, 1);
    g_modified = 1;
  }
  // Setting the attributes to 0 clears NOT_DRAWN together with every other bit.
  object->attributes = 0;
}

}  // namespace

// CMD_SPEAKER_AIM_AT_TARGET: the selected loudspeakers look at a picked point.
void spk_cmd_aim_at_target() {
  if (!g_model_ready) return;
  std::vector<DrawObject*> speakers = select_speakers("LAUTSPRECHER AUSRICHTEN > ");
  if (speakers.empty()) return cad_end_command();
  view_show_prompt("Bezugspunkt");
  input_wait_event();
  if (g_abort_flag) return cad_end_command();
  const double target[3] = {g_last_point.x, g_last_point.y, g_last_point.z};
  // The old shapes are erased first; spk_build_object then draws each one with its new aim.
  cad_erase_selected();
  for (DrawObject* o : speakers) {
    o->attributes &= ~uint32_t(OBJ_ATTR_SELECTED);
    PlacedSpeaker& ps = *spk_placed_of(o);
    spk_aim_at(ps, target);
    spk_build_object(&ps, o, 1);
  }
  cad_end_command();
  g_modified = 1;
  spk_rebuild_aim_lines();
}

// CMD_SPEAKER_AIM_CENTRAL: each selected loudspeaker in turn is aimed from its own position in
// the eye view, with its -3, -6 and -9 dB rings; everything the view was
// is put back at the end.
void spk_cmd_aim_central() {
  set_prefix("Lautsprecher ausrichten > ");
  EyeViewKept kept{g_calc_options.band, g_view.eye_azimuth, g_view.eye_elevation, g_view.rotation_step,
                   g_view.eye_point, g_view.kind};
  if (g_calc_options.band > 6) g_calc_options.band = AIM_BAND;
  input_select_objects();
  std::vector<DrawObject*> speakers(size_t(spk_selected_speakers(nullptr, 0)));
  if (!speakers.empty()) spk_selected_speakers(speakers.data(), int(speakers.size()));
  // With no selection no footprint is made, and only the restore below runs.
  DrawObject* footprint = speakers.empty() ? nullptr : obj_create(0, SPK_FOOTPRINT_NODES, 0);
  // The panel is shown again at the end only if it was visible before.
  bool panel = panel_window() && IsWindowVisible(panel_window());
  if (footprint) {
    footprint->layer = AIM_LINE_LAYER;
    footprint->colour = FOOTPRINT_COLOUR;
    footprint->attributes = OBJ_ATTR_LAYER_HIDDEN;
    view_show_prompt(" ");
    spk_link_balloons(g_speaker_types);
    if (panel) panel_show(0);
    create_band_buttons();
    g_render_refs.aim_footprint = footprint;
    for (DrawObject* o : speakers) aim_one(o, footprint);
    // The renderer's reference is cleared before the footprint is freed, so the view never holds a
    // freed object.
    g_render_refs.aim_footprint = nullptr;
    destroy_band_buttons();
    obj_free(footprint);
  }
  g_calc_options.band = int16_t(kept.band);
  g_view.eye_azimuth = kept.azimuth;
  g_view.eye_elevation = kept.elevation;
  g_view.eye_point = kept.eye;
  g_view.kind = kept.kind;
  g_view.rotation_step = VIEW_ROTATION_STEP;
  if (panel) panel_show(1);
  view_set_angles();
  view_update_rotation();
  input_update_cursor(0);
  view_relayout();
  input_update_cursor(1);
  if (g_modified) spk_rebuild_aim_lines();
  cad_end_command();
}

/*
 * Replaces the drawing's aim-line object with one built from the current loudspeaker aim input.
 * The old object is freed and the lines are computed. One polyline holding all of them is then put
 * at the head of the object list, and the screen is redrawn.
 */
#include "results/aim_lines.h"

#include <vector>

#include "acoustics/model_input.h"
#include "acoustics/speaker_aim.h"
#include "cad/obj_store.h"
#include "framework/ui_seam.h"
#include "speakers/speaker_model.h"

namespace {

constexpr uint32_t AIM_LINE_COLOUR = 22;

bool has_aim_lines() {
  for (const DrawObject* o = g_obj_head; o; o = o->next)
    if (o->layer == uint32_t(AIM_LINE_LAYER)) return true;
  return false;
}

void delete_first_aim_line_object() {
  for (DrawObject* o = g_obj_head; o; o = o->next) {
    if (o->layer == uint32_t(AIM_LINE_LAYER)) {
      obj_free(o);
      return;
    }
  }
}

void redraw_all() {
  if (g_speaker_screen.redraw_all) g_speaker_screen.redraw_all();
}

}  // namespace

void spk_rebuild_aim_lines() {
  bool had_lines = has_aim_lines();
  // Only the first object on the aim-line layer is freed; each rebuild inserts just one.
  delete_first_aim_line_object();
  std::vector<AimLine> lines = spk_aim_lines(model_speaker_aim_input());
  if (lines.empty()) {
    if (had_lines) redraw_all();  // the old lines must leave the screen
    return;
  }
  uint32_t n = uint32_t(lines.size());
  // Each line takes two nodes and two elements, so three lines give six of each. Element 2k starts
  // at node 2k, and element 2k+1 draws to node 2k+1.
  DrawObject* object = obj_create(0, 2 * n, 2 * n);
  if (!object) {
    ui_message_box("Nicht genügend Speicher vorhanden", nullptr, UI_MB_OK);
    return;
  }
  for (uint32_t k = 0; k < n; ++k) {
    object->nodes[2 * k] = lines[k].from;
    object->nodes[2 * k + 1] = lines[k].to;
    object->elements[2 * k] = ElementCode{EL_START, uint16_t(2 * k)};
    object->elements[2 * k + 1] = ElementCode{EL_LINE, uint16_t(2 * k + 1)};
  }
  object->layer = AIM_LINE_LAYER;
  object->colour = AIM_LINE_COLOUR;
  object->kind = OBJ_KIND_POLYLINE;
  object->attributes = g_layers[AIM_LINE_LAYER].visible ? 0u : uint32_t(OBJ_ATTR_LAYER_HIDDEN);
  obj_insert_before(object, g_obj_head);
  redraw_all();
}

#include "acoustics/model_input.h"

#include "acoustics/refl_search.h"
#include "cad/face_geom.h"
#include "cad/obj_store.h"
#include "framework/ui_seam.h"
#include "materials/material.h"
#include "materials/rt60_settings.h"
#include "speakers/speaker_model.h"

namespace {

bool is_room_surface(const DrawObject* o) {
  return o->layer == LAYER_ROOM && (o->kind & OBJ_KIND_SURFACE_MASK) && o->elements && o->nodes;
}

Rt60Face room_face(const DrawObject* o, uint32_t start, const PolygonMeasure& m) {
  Rt60Face face{};
  for (int k = 0; k < 3; ++k) face.half_normal[k] = m.half_normal[k];
  face.area = m.area;
  const float* alpha = g_material_table.records[obj_polygon_material(o, start, g_material_table.count)].absorption;
  for (int b = 0; b < OCTAVE_BANDS; ++b) face.absorption[b] = alpha[b];
  return face;
}

}  // namespace

Rt60Input model_rt60_input() {
  Rt60Input input{};
  input.method = g_rt60_method;
  for (int b = 0; b < OCTAVE_BANDS; ++b) input.measured[b] = g_rt60_measured[b];
  for (const DrawObject* o = g_obj_head; o; o = o->next) {
    if (!is_room_surface(o)) continue;
    for (uint32_t i = 0; i < o->element_count; ++i) {
      if (o->elements[i].code != EL_START || o->elements[i].value >= o->node_count) continue;
      PolygonMeasure m = cad_polygon_measure(o, i);
      input.volume += m.volume;
      input.faces.push_back(room_face(o, i, m));
    }
  }
  return input;
}

// ---- the face table

FaceTableInput model_face_table_input() { return FaceTableInput{g_obj_head, &g_material_table}; }

int refl_build_face_table() { return face_table_build(model_face_table_input()); }

// ---- the room check

RoomCheckInput model_room_check_input() {
  RoomCheckInput input;
  input.faces = model_face_table_input();
  input.threads = g_refl_run_settings.threads;
  input.use_tree = g_refl_run_settings.use_tree;
  input.progress = ui_progress_update_text;
  return input;
}

// ---- the loudspeakers' aim

SpeakerAimInput model_speaker_aim_input() {
  SpeakerAimInput input{model_face_table_input(), {}};
  for (DrawObject* o = g_obj_head; o; o = o->next) {
    const PlacedSpeaker* ps = spk_placed_of(o);
    if (ps && (ps->switched_on & 1)) input.speakers.push_back(ps);
  }
  return input;
}

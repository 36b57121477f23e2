/*
 * Gathers what each calculation needs from the project's globals: the object list, the material
 * table, the run settings and the calculation options. Each builder reads that state when it is
 * called and returns a fresh input struct, so a caller sees the model as it stands at that moment.
 * The face-table input is shared by coverage, the room check and the loudspeakers' aim. The
 * reflection input also carries a refresh callback that rebuilds the face and active-loudspeaker
 * tables and then reads the rebuilt table back.
 */
#include "acoustics/model_input.h"

#include "acoustics/coverage.h"
#include "acoustics/face_table.h"
#include "acoustics/refl_search.h"
#include "cad/face_geom.h"
#include "cad/obj_store.h"
#include "framework/ui_seam.h"
#include "materials/material.h"
#include "materials/rt60_settings.h"
#include "project/calc_options.h"
#include "project/coverage_grid.h"
#include "speakers/speaker_model.h"
#include "speakers/speaker_record.h"

namespace {

// A room surface must lie on the room layer, be of a surface kind and have both elements and
// nodes, so the element scan in model_rt60_input can index them.
bool is_room_surface(const DrawObject* o) {
  return o->layer == LAYER_ROOM && (o->kind & OBJ_KIND_SURFACE_MASK) && o->elements && o->nodes;
}

Rt60Face room_face(const DrawObject* o, uint32_t start, const PolygonMeasure& m) {
  Rt60Face face{};
  for (int k = 0; k < 3; ++k) face.half_normal[k] = m.half_normal[k];
  face.area = m.area;
  // The table's count is passed as the bound for the polygon's material index.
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
      // Only polygon start elements are measured, and only when their value is a node index below
      // node_count. Other elements are skipped.
      if (o->elements[i].code != EL_START || o->elements[i].value >= o->node_count) continue;
      PolygonMeasure m = cad_polygon_measure(o, i);
      // The polygons' signed volumes add up to the enclosed volume.
      input.volume += m.volume;
      input.faces.push_back(room_face(o, i, m));
    }
  }
  return input;
}

// --- Point response and coverage ---

ResponseInput model_response_input() {
  ResponseInput input;
  input.speakers = g_active_speakers;
  input.speaker_count = g_active_speaker_count;
  input.materials = &g_material_table;
  input.flags = g_resp_flags;
  input.summation_mode = g_calc_options.summation_mode;
  return input;
}

CoverageInput model_coverage_input() {
  CoverageInput input;
  input.objects = g_obj_head;
  input.faces = model_face_table_input();
  input.response = model_response_input();
  // This replaces the g_resp_flags copied on the line above, so a coverage run uses the options'
  // flags rather than those of the last run. It must therefore come after the response input is
  // built.
  input.response.flags = uint32_t(g_calc_options.flags);
  input.grid_spacing_index = g_calc_options.grid_spacing_index;
  input.run = g_cov_run_settings;
  return input;
}

CoverageOutput model_coverage_output() {
  CoverageOutput output;
  output.grid = &g_coverage_grid;
  output.areas = &g_listener_areas;
  output.area_count = &g_listener_area_count;
  output.spacing = &g_grid_spacing;
  output.half_spacing = &g_grid_half_spacing;
  output.spacing_index = &g_calc_options.grid_spacing_index;
  output.valid = &g_coverage_valid;
  return output;
}

ReverbInput model_reverb_input() {
  ReverbInput input;
  input.objects = g_obj_head;
  input.types = &g_speaker_types;
  input.room = model_rt60_input();
  return input;
}

// --- The face table ---

FaceTableInput model_face_table_input() { return FaceTableInput{g_obj_head, &g_material_table}; }

// Passes on face_table_build's result unchanged.
int refl_build_face_table() { return face_table_build(model_face_table_input()); }

// --- The room check ---

RoomCheckInput model_room_check_input() {
  RoomCheckInput input;
  input.faces = model_face_table_input();
  input.threads = g_refl_run_settings.threads;
  input.use_tree = g_refl_run_settings.use_tree;
  input.progress = ui_progress_update_text;
  return input;
}

// --- The loudspeakers' aim ---

SpeakerAimInput model_speaker_aim_input() {
  SpeakerAimInput input{model_face_table_input(), {}};
  for (DrawObject* o = g_obj_head; o; o = o->next) {
    const PlacedSpeaker* ps = spk_placed_of(o);
    // Only the lowest bit of switched_on decides whether a placed loudspeaker is included.
    if (ps && (ps->switched_on & 1)) input.speakers.push_back(ps);
  }
  return input;
}

// --- Reflections, echogram and audio profiles ---

namespace {

// tables is a bit mask. The face table is sorted right after it is built, so the sort always works
// on the new entries.
void refresh_refl_tables(ReflInput& input, int tables) {
  if (tables & REFL_TABLE_FACES) {
    refl_build_face_table();
    refl_sort_face_table();
  }
  if (tables & REFL_TABLE_SPEAKERS) {
    spk_link_balloons(g_speaker_types);
    cov_build_model_active_speakers();
  }
  // The table pointer and count are read after any rebuild, so input always holds the current
  // active table.
  input.speakers = g_active_speakers;
  input.speaker_count = g_active_speaker_count;
}

}  // namespace

RayPathList model_ray_path_list() { return RayPathList{&g_obj_head, &g_obj_tail}; }

ReflInput model_refl_input() {
  ReflInput input;
  input.speakers = g_active_speakers;
  input.speaker_count = g_active_speaker_count;
  input.materials = &g_material_table;
  input.paths = model_ray_path_list();
  input.refresh = refresh_refl_tables;
  input.run = g_refl_run_settings;
  input.progress = ui_progress_update_text;
  return input;
}

EtcField model_etc_field() {
  // The reverberant field is computed first. The volume and band powers are then read from the
  // globals after that call.
  cov_compute_reverberant_field(model_reverb_input());
  EtcField field{};
  field.volume = g_reverb_volume;
  for (int b = 0; b < OCTAVE_BANDS; ++b) field.power[b] = g_power_rss[b];
  return field;
}

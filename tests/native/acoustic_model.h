// Small models for the acoustics tests: room faces, listener areas and
// loudspeakers, either built straight into the object store or into a
// LocalModel the test owns and hands to a calculation as its input.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <vector>

#include "acoustics/coverage.h"
#include "acoustics/face_table.h"
#include "acoustics/model_input.h"
#include "acoustics/point_response.h"
#include "acoustics/ray_path.h"
#include "acoustics/refl_search.h"
#include "cad/obj_store.h"
#include "framework/ui_seam.h"
#include "materials/material.h"
#include "project/calc_options.h"
#include "speakers/speaker_model.h"

namespace acoustic_model {

// A closed polygon 0, (3 material), 1, ..., 2 over the given nodes, in no list.
inline DrawObject* make_polygon(uint32_t layer, std::initializer_list<WorldPoint> nodes, int material = 0) {
  uint32_t n = uint32_t(nodes.size());
  bool with_material = layer == LAYER_ROOM;
  DrawObject* o = obj_create(0, n, n + (with_material ? 1 : 0));
  uint32_t i = 0;
  for (const WorldPoint& p : nodes) o->nodes[i++] = p;
  uint32_t e = 0;
  o->elements[e++] = ElementCode{EL_START, 0};
  if (with_material) o->elements[e++] = ElementCode{EL_MATERIAL, uint16_t(material)};
  for (uint32_t k = 1; k < n; ++k) o->elements[e++] = ElementCode{k + 1 == n ? EL_CLOSE : EL_LINE, uint16_t(k)};
  o->kind = OBJ_KIND_FACE;
  o->layer = layer;
  return o;
}

inline DrawObject* add_polygon(uint32_t layer, std::initializer_list<WorldPoint> nodes, int material = 0) {
  DrawObject* o = make_polygon(layer, nodes, material);
  obj_append(o);
  return o;
}

// An axis-aligned rectangle at height z (x0..x1, y0..y1), normal up.
inline DrawObject* add_floor(uint32_t layer, float x0, float x1, float y0, float y1, float z, int material = 0) {
  return add_polygon(layer, {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}}, material);
}

// A closed box as six separate faces, normals into the room, each handed to add.
template <typename Add>
void each_box_face(float x0, float y0, float z0, float x1, float y1, float z1, Add add) {
  add({{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}});  // floor
  add({{x0, y0, z1}, {x0, y1, z1}, {x1, y1, z1}, {x1, y0, z1}});  // ceiling
  add({{x0, y0, z0}, {x0, y0, z1}, {x1, y0, z1}, {x1, y0, z0}});  // y = y0
  add({{x1, y0, z0}, {x1, y0, z1}, {x1, y1, z1}, {x1, y1, z0}});  // x = x1
  add({{x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}, {x0, y1, z0}});  // y = y1
  add({{x0, y1, z0}, {x0, y1, z1}, {x0, y0, z1}, {x0, y0, z0}});  // x = x0
}

inline void add_box(float x0, float y0, float z0, float x1, float y1, float z1, int material = 1) {
  each_box_face(x0, y0, z0, x1, y1, z1,
                [&](std::initializer_list<WorldPoint> nodes) { add_polygon(LAYER_ROOM, nodes, material); });
}

// A switched-on loudspeaker of the given type radiating evenly, in no list.
inline DrawObject* make_speaker(float x, float y, float z, float intensity, int type = 0) {
  DrawObject* o = obj_create(sizeof(PlacedSpeaker), 0, 0);
  auto* ps = static_cast<PlacedSpeaker*>(o->aux);
  *ps = PlacedSpeaker{};
  ps->switched_on = 1;
  ps->polarity = 1;
  for (float& i : ps->intensity) i = intensity;
  ps->position[0] = x, ps->position[1] = y, ps->position[2] = z;
  ps->type_index = uint16_t(type);
  ps->object = o;
  o->layer = LAYER_SPEAKER;
  o->kind = OBJ_KIND_BODY;
  return o;
}

inline DrawObject* add_speaker(float x, float y, float z, float intensity, int type = 0) {
  DrawObject* o = make_speaker(x, y, z, intensity, type);
  obj_append(o);
  return o;
}

inline PlacedSpeaker& speaker_of(DrawObject* o) { return *static_cast<PlacedSpeaker*>(o->aux); }

// One loudspeaker type with an even balloon (every byte 225) and Q = 1,
// added to the given table.
inline SpeakerRecord* add_flat_type(SpeakerTypeTable& types) {
  auto* r = new SpeakerRecord{};
  std::memset(r->balloon, 225, sizeof r->balloon);
  for (int16_t& q : r->q_factor) q = 10;
  types.records[types.count++] = r;
  return r;
}
inline SpeakerRecord* add_flat_type() { return add_flat_type(g_speaker_types); }

// Loudspeakers at the origin aimed at uneven angles (degrees), each with a
// target whose direction in the loudspeaker's own frame is worked out by
// hand, and the balloon byte of that direction when the balloon holds
// aim_balloon_byte. The horizontal angle turns the axis from +x toward +y,
// the vertical raises it toward +z, the rotation turns about the axis.
struct AimedCase {
  float horizontal, vertical, rotation;
  WorldPoint target;
  int byte;
};
inline int aim_balloon_byte(int row, int column) { return 100 + 2 * row + (row > 0 ? column : 0); }
inline const std::vector<AimedCase>& aimed_cases() {
  static const std::vector<AimedCase> cases = {
      // Down 20 degrees and 30 to the left: the point 4 m along that axis.
      {30, -20, 0, {4 * 0.813798f, 4 * 0.469846f, 4 * -0.342020f}, aim_balloon_byte(0, 0)},
      // Up 30 degrees: straight up is 60 degrees off the axis, above it.
      {0, 30, 0, {0, 0, 3}, aim_balloon_byte(12, 18)},
      // Turned 45 degrees to the right, then 60 about the axis: the point
      // on the loudspeaker's left (x = y) is 90 degrees off the axis at an
      // azimuth of 60 degrees.
      {-45, 0, 60, {3 * 0.707107f, 3 * 0.707107f, 0}, aim_balloon_byte(18, 12)},
      // Down 30 degrees, then 45 about the axis: straight down is 60 degrees
      // off the axis at an azimuth of 315 degrees.
      {0, -30, 45, {0, 0, -3}, aim_balloon_byte(12, 63)},
  };
  return cases;
}

// Material 0 the full absorber, material 1 with the given coefficient.
inline void set_materials(MaterialTable& table, float alpha) {
  std::memset(&table, 0, sizeof table);
  table.count = 2;
  for (int b = 0; b < 7; ++b) {
    table.records[0].absorption[b] = 1.0f;
    table.records[1].absorption[b] = alpha;
  }
}
inline void set_materials(float alpha) { set_materials(g_material_table, alpha); }

inline void clear_model() {
  obj_free_all();
  for (int i = 0; i < g_speaker_types.count; ++i) delete g_speaker_types.records[i];
  g_speaker_types = SpeakerTypeTable{};
  cov_reset();
  g_face_count = 0;
  g_cov_run_settings = CovRunSettings{0, 1};
  g_calc_options = CalcOptions{0, -1, 2, 7, 1, 0};
  set_materials(0.0f);
  ui_reset_seams();
}

// The grid laid over the current model's listener areas and calculated,
// as the command does.
inline int lay_grid() { return cov_build_grid(model_coverage_input(), model_coverage_output()); }
inline int calculate_grid() { return cov_calculate_grid(model_coverage_input(), model_coverage_output()); }

// ---- A model the test owns ----

// Room faces, listener areas and loudspeakers in an object list of the
// test's own (the drawing's list stays empty), its material table and
// loudspeaker types, and the active loudspeakers as a plain array: what the
// calculations are handed as their input.
struct LocalModel {
  DrawObject* head = nullptr;
  DrawObject* tail = nullptr;
  MaterialTable materials{};
  SpeakerTypeTable types{};
  std::vector<ActiveSpeaker> active;

  LocalModel() { set_materials(0.0f); }
  ~LocalModel() { clear(); }
  LocalModel(const LocalModel&) = delete;
  LocalModel& operator=(const LocalModel&) = delete;

  void clear() {
    obj_list_free_all(head, tail);
    for (int i = 0; i < types.count; ++i) delete types.records[i];
    types = SpeakerTypeTable{};
    active.clear();
    set_materials(0.0f);
  }
  DrawObject* link(DrawObject* o) {
    obj_list_append(head, tail, o);
    return o;
  }
  void free(DrawObject* o) { obj_list_free(head, tail, o); }
  DrawObject* polygon(uint32_t layer, std::initializer_list<WorldPoint> nodes, int material = 0) {
    return link(make_polygon(layer, nodes, material));
  }
  DrawObject* floor(uint32_t layer, float x0, float x1, float y0, float y1, float z, int material = 0) {
    return polygon(layer, {{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}}, material);
  }
  void box(float x0, float y0, float z0, float x1, float y1, float z1, int material = 1) {
    each_box_face(x0, y0, z0, x1, y1, z1,
                  [&](std::initializer_list<WorldPoint> nodes) { polygon(LAYER_ROOM, nodes, material); });
  }
  DrawObject* speaker(float x, float y, float z, float intensity, int type = 0) {
    return link(make_speaker(x, y, z, intensity, type));
  }
  SpeakerRecord* flat_type() { return add_flat_type(types); }
  void set_materials(float alpha) { acoustic_model::set_materials(materials, alpha); }

  // The switched-on loudspeakers of the list that serve a band, in order,
  // prepared as the program prepares them.
  int prepare_speakers() {
    active.assign(MAX_ACTIVE_SPEAKERS, ActiveSpeaker{});
    int16_t count = 0;
    uint16_t band_counts[8];
    cov_build_active_speakers(head, types, ActiveSpeakerTable{active.data(), &count, band_counts});
    active.resize(size_t(count));
    return count;
  }
  ResponseInput response(uint32_t flags = 0, int mode = 1) const {
    return ResponseInput{active.data(), int(active.size()), &materials, flags, mode};
  }
  // The face table of the list's room faces.
  int build_faces() { return face_table_build(FaceTableInput{head, &materials}); }
  // The reflection calculation's input: the face table built and sorted, the
  // active loudspeakers prepared, ray paths read into the list.
  ReflInput refl_input(const ReflRunSettings& run = ReflRunSettings{1, 0}) {
    build_faces();
    refl_sort_face_table();
    prepare_speakers();
    ReflInput input;
    input.speakers = active.data();
    input.speaker_count = int(active.size());
    input.materials = &materials;
    input.paths = paths();
    input.run = run;
    return input;
  }
  RayPathList paths() { return RayPathList{&head, &tail}; }
};

// The path search over a local model with the given threads and trees into
// memory: the spool bytes.
inline std::vector<uint8_t> search_paths(LocalModel& model, const ReflRunSettings& run, const WorldPoint& r,
                                         int image_order, int ray_order = 0, int ray_min = 0) {
  std::vector<uint8_t> bytes;
  PathSpool spool;
  spool.memory = &bytes;
  ReflSearchSetup setup{r, image_order, ray_order, ray_min, 0};
  EXPECT_EQ(refl_search_paths(model.refl_input(run), setup, spool), 1);
  return bytes;
}

// A context for single points over a local model's active loudspeakers and
// the face table as last built.
struct LocalPointRun {
  ArrivalBuffer buffer;
  RespContext context;
  LocalPointRun(const LocalModel& model, uint32_t flags = 0, int mode = 1, int tree = 1) {
    resp_init_context(context, &buffer, model.response(flags, mode));
    context.use_face_tree = tree;
  }
  const ArrivalBand& compute(float x, float y, float z, int band = 0) {
    resp_compute_point_in(context, WorldPoint{x, y, z});
    return buffer.bands[band];
  }
};

// A coverage result the test owns: grid, listener areas, spacing and flag.
struct LocalCoverage {
  std::unique_ptr<CoverageGrid> grid = std::make_unique<CoverageGrid>();
  ListenerArea* areas = nullptr;
  int16_t area_count = 0;
  float spacing = 0.0f;
  float half_spacing = 0.0f;
  int16_t spacing_index = -1;  // the spacing taken, when one of the table
  int16_t valid = 0;

  LocalCoverage() { grid->point_count = 0; }
  ~LocalCoverage() { std::free(areas); }
  LocalCoverage(const LocalCoverage&) = delete;
  LocalCoverage& operator=(const LocalCoverage&) = delete;
  CoverageOutput output() {
    return CoverageOutput{grid.get(), &areas, &area_count, &spacing, &half_spacing, &spacing_index, &valid};
  }
};

}  // namespace acoustic_model

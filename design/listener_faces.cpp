/*
 * Builds listener faces by copying one picked room polygon into a new object on the listener
 * layer, every node raised along z. measure_polygon first checks the polygon and counts its
 * elements and nodes, so the copy can be created at its final size. The command asks for the
 * height once, then copies each pick, inserts it before g_obj_head and draws it, and marks the
 * drawing modified at the end even when nothing was copied.
 */
#include "design/listener_faces.h"

#include <cstdio>

#include "cad/edit_cmds.h"
#include "cad/edit_host.h"
#include "cad/edit_steps.h"
#include "cad/face_pick.h"
#include "cad/input.h"
#include "cad/obj_store.h"
#include "framework/input_dialogs.h"
#include "framework/units.h"

float g_listener_height = 0.0f;

namespace {

constexpr uint32_t LISTENER_COLOUR = 21;
constexpr float MAX_HEIGHT = 10.0f;
constexpr int HEIGHT_CHARS = 21;

// Elements of the polygon from its start through its closing element and
// the nodes among them; false when it never closes or names a missing node.
bool measure_polygon(const DrawObject* o, uint32_t start, uint32_t* elements, uint32_t* nodes) {
  // The run must begin at an EL_START element.
  if (!o->elements || start >= o->element_count || o->elements[start].code != EL_START) return false;
  uint32_t node_entries = 0;
  for (uint32_t i = start; i < o->element_count; ++i) {
    const ElementCode& e = o->elements[i];
    // Material entries belong to the polygon but add no node. For example, start, material, close
    // gives 3 elements and 2 nodes.
    if (e.code == EL_MATERIAL) continue;
    // A code above EL_CLOSE or a second start before the close makes the polygon invalid.
    if (e.code > EL_CLOSE || (e.code == EL_START && i != start)) return false;
    if (e.value >= o->node_count) return false;
    ++node_entries;
    if (e.code == EL_CLOSE) {
      *elements = i - start + 1;
      *nodes = node_entries;
      return true;
    }
  }
  return false;
}

// The height typed in the display unit, kept in metres; false after Cancel.
bool ask_height() {
  char text[HEIGHT_CHARS + 1] = "";
  double typed;
  if (!dlg_ask_number(edit_host().input_line, "Abstandshöhe ( 0.0 .. 10.0 )", text, int(sizeof text), 0.0, MAX_HEIGHT,
                      &typed))
    return false;
  // The dialog bounds 0 to 10 apply to the typed value in the display unit; the stored value is
  // metres.
  g_listener_height = float(units_from_entry(typed, UNIT_LENGTH));
  return true;
}

}  // namespace

DrawObject* listener_copy_polygon(const DrawObject* source, uint32_t start_element, float height) {
  uint32_t element_count = 0, node_count = 0;
  if (!source || !measure_polygon(source, start_element, &element_count, &node_count)) return nullptr;
  DrawObject* copy = obj_create(0, node_count, element_count);
  if (!copy) return nullptr;
  // Nodes are renumbered from 0 in element order, so a node the source names twice gets two
  // copies.
  uint16_t next_node = 0;
  for (uint32_t k = 0; k < element_count; ++k) {
    const ElementCode& e = source->elements[start_element + k];
    if (e.code == EL_MATERIAL) {
      copy->elements[k] = {EL_MATERIAL, 0};
      continue;
    }
    WorldPoint p = source->nodes[e.value];
    p.z += height;
    copy->nodes[next_node] = p;
    copy->elements[k] = {e.code, next_node++};
  }
  copy->attributes = OBJ_ATTR_CREATED;
  copy->layer = LAYER_LISTENER;
  copy->kind = OBJ_KIND_FACE;
  copy->colour = LISTENER_COLOUR;
  return copy;
}

void listener_cmd_create_over_faces() {
  // Cancel ends the command without touching g_modified.
  if (!ask_height()) {
    cad_end_command();
    return;
  }
  cad_set_prefix("Hörflächen über Raumflächen bilden : ");
  for (;;) {
    FaceSelection picked;
    if (!input_pick_face(&picked)) break;
    DrawObject* copy = listener_copy_polygon(picked.object, uint32_t(picked.start_element), g_listener_height);
    if (copy) {
      obj_insert_before(copy, g_obj_head);
      cad_show_cursor(0);
      cad_draw_object(copy);
      cad_show_cursor(1);
    }
    input_clear_flags();
  }
  g_modified = 1;
  cad_end_command();
}

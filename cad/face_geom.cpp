#include "cad/face_geom.h"

#include <cmath>
#include <utility>

#include "cad/obj_store.h"

// Newell vector of the polygon that starts at `start_element`, in double:
// twice its area along its normal, pointing where the nodes run
// counter-clockwise. The next start ends the walk without closing; entries
// naming nodes the object does not hold are passed over.
void cad_polygon_normal(const DrawObject* o, uint32_t start, double n[3]) {
  n[0] = n[1] = n[2] = 0.0;
  if (start >= o->element_count || o->elements[start].value >= o->node_count) return;
  const WorldPoint& first = o->nodes[o->elements[start].value];
  const WorldPoint* prev = &first;
  auto add_edge = [&](const WorldPoint& i, const WorldPoint& j) {
    n[0] += (double(i.y) - j.y) * (double(i.z) + j.z);
    n[1] += (double(i.z) - j.z) * (double(i.x) + j.x);
    n[2] += (double(i.x) - j.x) * (double(i.y) + j.y);
  };
  for (uint32_t k = start + 1; k < o->element_count; ++k) {
    const ElementCode& e = o->elements[k];
    if (e.code == EL_START) return;
    if ((e.code != EL_LINE && e.code != EL_CLOSE) || e.value >= o->node_count) continue;
    const WorldPoint& node = o->nodes[e.value];
    add_edge(*prev, node);
    prev = &node;
    if (e.code == EL_CLOSE) {
      add_edge(node, first);
      return;
    }
  }
}

// The volume is that of the cone from the origin over the polygon, positive
// when the polygon faces the origin.
PolygonMeasure cad_polygon_measure(const DrawObject* o, uint32_t start) {
  PolygonMeasure m{};
  cad_polygon_normal(o, start, m.half_normal);
  double* n = m.half_normal;
  for (int k = 0; k < 3; ++k) n[k] /= 2.0;
  m.area = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (start < o->element_count && o->elements[start].value < o->node_count) {
    const WorldPoint& p0 = o->nodes[o->elements[start].value];
    m.volume = -(p0.x * n[0] + p0.y * n[1] + p0.z * n[2]) / 3.0;
  }
  return m;
}

// Area and enclosed volume of a face (answers 1) or a body (answers 2); 0
// for anything else, with both 0. The volume is positive for a closed body
// whose polygons face inward; for an open face it is the signed cone to the
// origin.
int cad_area_volume(const DrawObject* object, double* area, double* volume) {
  *area = 0;
  *volume = 0;
  if (!object || !(object->kind & OBJ_KIND_SURFACE_MASK)) return 0;
  for (uint32_t k = 0; k < object->element_count; ++k) {
    const ElementCode& e = object->elements[k];
    if (e.code != EL_START || e.value >= object->node_count) continue;
    PolygonMeasure m = cad_polygon_measure(object, k);
    *area += m.area;
    *volume += m.volume;
  }
  return (object->kind & OBJ_KIND_FACE) ? 1 : 2;
}

// Runs the polygon of the current object that starts at start_element the
// other way round, keeping its start node and its material.
void cad_reverse_polygon(int start_element) {
  cad_reverse_polygon_in(g_cur_elements, g_cur_element_count, start_element);
}

// The same on any element array: the node values after the start (or its
// material) up to the close are exchanged from both ends inward. A polygon
// without a close is left alone.
void cad_reverse_polygon_in(ElementCode* e, uint32_t element_count, int start_element) {
  if (!e || start_element < 0 || uint32_t(start_element) >= element_count) return;
  uint32_t first = uint32_t(start_element);
  if (e[first].code != EL_START) return;
  if (first + 1 < element_count && e[first + 1].code == EL_MATERIAL) ++first;
  uint32_t last = first + 1;
  while (last < element_count && e[last].code != EL_CLOSE && e[last].code != EL_START) ++last;
  if (last >= element_count || e[last].code != EL_CLOSE) return;
  for (uint32_t lo = first + 1, hi = last; lo < hi; ++lo, --hi) std::swap(e[lo].value, e[hi].value);
}

// Every polygon of the object turned round.
void cad_reverse_all_polygons(DrawObject* object) {
  for (uint32_t k = 0; k < object->element_count; ++k)
    if (object->elements[k].code == EL_START) cad_reverse_polygon_in(object->elements, object->element_count, int(k));
}

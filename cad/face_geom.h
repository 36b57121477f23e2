// Polygon normals, areas and volumes of faces and bodies, and reversing a
// polygon's winding. A polygon runs from a start element to its close.
#pragma once
#include <cstdint>

struct DrawObject;
struct ElementCode;

void cad_polygon_normal(const DrawObject* object, uint32_t start_element, double n[3]);

// One polygon's half Newell vector (its area along its normal), its area and
// the signed volume it adds to a closed body.
struct PolygonMeasure {
  double half_normal[3];
  double area;
  double volume;
};
PolygonMeasure cad_polygon_measure(const DrawObject* object, uint32_t start_element);
int cad_area_volume(const DrawObject* object, double* area, double* volume);
void cad_reverse_polygon(int start_element);
void cad_reverse_polygon_in(ElementCode* elements, uint32_t element_count, int start_element);
void cad_reverse_all_polygons(DrawObject* object);

/*
 * Builds, for one axis, a uniform grid over the other two coordinates that lists the faces whose
 * widened boxes cover each cell. It answers which faces a line along that axis through a point may
 * meet. The build reads the global face table once to size the grid, then twice more to count and
 * fill a compact offset array, so each cell's faces are contiguous and in table order. The grid
 * stores face indices, so it describes the table as it was when built.
 */
#include "acoustics/face_bvh.h"

#include <algorithm>

#include "acoustics/face_surfaces.h"

namespace {

// The two coordinates a line along this axis is placed by.
void projection_axes(int axis, int* p, int* q) {
  *p = axis == 0 ? 1 : 0;
  *q = axis == 2 ? 1 : 2;
}

// The face's box, widened by how far a point it holds on its surface may
// lie outside it.
void face_box(int face, float box[6]) {
  const FaceEntry& f = g_face_table[face];
  float r = face_surface_reach(face);
  // The box holds min then max per axis, so box[2*k] and box[2*k+1] bound axis k.
  box[0] = f.x_min - r, box[1] = f.x_max + r, box[2] = f.y_min - r;
  box[3] = f.y_max + r, box[4] = f.z_min - r, box[5] = f.z_max + r;
}

// Two sign bits per axis; zero leaves the face out of that axis's grid.
uint32_t sign_on_axis(const FaceEntry& f, int axis) { return (f.sign_bits >> (2 * axis)) & 3u; }

// With origin 0 and cell 0.5, the value 1.3 falls in cell 2; values below the origin, or NaN, give
// -1.
int cell_index(float value, float origin, float cell, int cells) {
  float at = (value - origin) / cell;
  if (!(at >= 0.0f)) return -1;
  int i = int(at);
  return i < cells ? i : cells;  // cells = beyond the grid
}

}  // namespace

void face_axis_grid_build(FaceAxisGrid& g, int axis) {
  g = FaceAxisGrid{};
  g.axis = axis;
  projection_axes(axis, &g.p_axis, &g.q_axis);
  std::vector<int32_t> listed;
  float lo[2] = {1e30f, 1e30f}, hi[2] = {-1e30f, -1e30f};
  for (int32_t i = 0; i < g_face_count; ++i) {
    const FaceEntry& f = g_face_table[i];
    if (sign_on_axis(f, axis) == 0) continue;
    float box[6];
    face_box(i, box);
    listed.push_back(i);
    lo[0] = std::min(lo[0], box[2 * g.p_axis]), hi[0] = std::max(hi[0], box[2 * g.p_axis + 1]);
    lo[1] = std::min(lo[1], box[2 * g.q_axis]), hi[1] = std::max(hi[1], box[2 * g.q_axis + 1]);
  }
  // With no listed face cell_start stays empty, which face_axis_grid_cell reads as an empty grid.
  if (listed.empty()) return;
  // The floor keeps the cell size non-zero when every box is a point or a line.
  float extent = std::max(std::max(hi[0] - lo[0], hi[1] - lo[1]), 1e-3f);
  // About eight cells per square root of the face count along the larger extent: 100 faces give
  // 80.
  int along = std::clamp(int(8.0 * std::sqrt(double(listed.size()))), 16, 1024);
  g.cell = extent / float(along);
  g.p_min = lo[0], g.q_min = lo[1];
  g.p_cells = std::clamp(int((hi[0] - lo[0]) / g.cell) + 1, 1, 1025);
  g.q_cells = std::clamp(int((hi[1] - lo[1]) / g.cell) + 1, 1, 1025);
  // Two passes: count the faces per cell, then fill in table order.
  std::vector<uint32_t> count(size_t(g.p_cells) * size_t(g.q_cells) + 1, 0);
  // Clamps -1 to the first cell and the beyond-grid value to the last, so every listed face lands
  // in at least one cell.
  auto span = [&](int32_t face, int* p0, int* p1, int* q0, int* q1) {
    float box[6];
    face_box(face, box);
    *p0 = std::max(cell_index(box[2 * g.p_axis], g.p_min, g.cell, g.p_cells), 0);
    *p1 = std::min(cell_index(box[2 * g.p_axis + 1], g.p_min, g.cell, g.p_cells), g.p_cells - 1);
    *q0 = std::max(cell_index(box[2 * g.q_axis], g.q_min, g.cell, g.q_cells), 0);
    *q1 = std::min(cell_index(box[2 * g.q_axis + 1], g.q_min, g.cell, g.q_cells), g.q_cells - 1);
  };
  for (int32_t face : listed) {
    int p0, p1, q0, q1;
    span(face, &p0, &p1, &q0, &q1);
    for (int i = p0; i <= p1; ++i)
      for (int j = q0; j <= q1; ++j) count[size_t(i) * size_t(g.q_cells) + size_t(j)] += 1;
  }
  g.cell_start.assign(count.size(), 0);
  // Prefix sum: each cell's start is the total count of all cells before it, and the extra last
  // entry is the overall total.
  for (size_t c = 1; c < count.size(); ++c) g.cell_start[c] = g.cell_start[c - 1] + count[c - 1];
  g.faces.assign(g.cell_start.back(), 0);
  // One fill cursor per cell, starting at that cell's offset.
  std::vector<uint32_t> next(g.cell_start.begin(), g.cell_start.end() - 1);
  for (int32_t face : listed) {
    int p0, p1, q0, q1;
    span(face, &p0, &p1, &q0, &q1);
    for (int i = p0; i <= p1; ++i)
      for (int j = q0; j <= q1; ++j) g.faces[next[size_t(i) * size_t(g.q_cells) + size_t(j)]++] = face;
  }
}

void face_axis_grid_cell(const FaceAxisGrid& g, float p, float q, const int32_t** faces, int* count) {
  *faces = nullptr;
  *count = 0;
  if (g.cell_start.empty()) return;
  int i = cell_index(p, g.p_min, g.cell, g.p_cells), j = cell_index(q, g.q_min, g.cell, g.q_cells);
  // Points outside the grid, including the beyond-grid value, get no faces.
  if (i < 0 || j < 0 || i >= g.p_cells || j >= g.q_cells) return;
  size_t c = size_t(i) * size_t(g.q_cells) + size_t(j);
  *faces = g.faces.data() + g.cell_start[c];
  *count = int(g.cell_start[c + 1] - g.cell_start[c]);
}

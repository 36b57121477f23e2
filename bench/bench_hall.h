// The generated hall of the benchmarks: about 300 room faces in tiles, a
// balcony and pillars, any size.
#pragma once
#include "cad/obj_store.h"

namespace bench {

inline void add_quad(WorldPoint a, WorldPoint b, WorldPoint c, WorldPoint d, int material) {
  DrawObject* o = obj_create(0, 4, 5);
  o->nodes[0] = a, o->nodes[1] = b, o->nodes[2] = c, o->nodes[3] = d;
  o->elements[0] = {EL_START, 0};
  o->elements[1] = {EL_MATERIAL, uint16_t(material)};
  o->elements[2] = {EL_LINE, 1};
  o->elements[3] = {EL_LINE, 2};
  o->elements[4] = {EL_CLOSE, 3};
  o->kind = OBJ_KIND_FACE;
  o->layer = LAYER_ROOM;
  obj_append(o);
}

inline void add_area(WorldPoint a, WorldPoint b, WorldPoint c, WorldPoint d) {
  DrawObject* o = obj_create(0, 4, 4);
  o->nodes[0] = a, o->nodes[1] = b, o->nodes[2] = c, o->nodes[3] = d;
  o->elements[0] = {EL_START, 0};
  o->elements[1] = {EL_LINE, 1};
  o->elements[2] = {EL_LINE, 2};
  o->elements[3] = {EL_CLOSE, 3};
  o->kind = OBJ_KIND_FACE;
  o->layer = LAYER_LISTENER;
  obj_append(o);
}

// An axis-aligned box (pillar, balcony slab) with outward normals.
inline void add_block(float x0, float x1, float y0, float y1, float z0, float z1, int m) {
  add_quad({x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}, m);  // bottom, down
  add_quad({x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, m);  // top, up
  add_quad({x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}, m);  // -y
  add_quad({x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, m);  // +y
  add_quad({x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}, m);  // -x
  add_quad({x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}, m);  // +x
}

// Room shell 0 .. X, 0 .. Y, 0 .. Z in tiles, normals into the room: floor
// and ceiling floor_x by floor_y tiles, the walls along x long_x by long_z,
// the walls along y short_y by short_z. Returns the tile count.
inline int add_tiled_shell(float X, float Y, float Z, int floor_x, int floor_y, int long_x, int long_z, int short_y,
                           int short_z) {
  for (int i = 0; i < floor_x; ++i)
    for (int j = 0; j < floor_y; ++j) {
      float x0 = X * i / floor_x, x1 = X * (i + 1) / floor_x, y0 = Y * j / floor_y, y1 = Y * (j + 1) / floor_y;
      add_quad({x0, y0, 0}, {x1, y0, 0}, {x1, y1, 0}, {x0, y1, 0}, 1);
      add_quad({x0, y0, Z}, {x0, y1, Z}, {x1, y1, Z}, {x1, y0, Z}, 2);
    }
  for (int i = 0; i < long_x; ++i)
    for (int k = 0; k < long_z; ++k) {
      float x0 = X * i / long_x, x1 = X * (i + 1) / long_x, z0 = Z * k / long_z, z1 = Z * (k + 1) / long_z;
      add_quad({x0, 0, z0}, {x0, 0, z1}, {x1, 0, z1}, {x1, 0, z0}, 3);
      add_quad({x0, Y, z0}, {x1, Y, z0}, {x1, Y, z1}, {x0, Y, z1}, 3);
    }
  for (int j = 0; j < short_y; ++j)
    for (int k = 0; k < short_z; ++k) {
      float y0 = Y * j / short_y, y1 = Y * (j + 1) / short_y, z0 = Z * k / short_z, z1 = Z * (k + 1) / short_z;
      add_quad({0, y0, z0}, {0, y1, z0}, {0, y1, z1}, {0, y0, z1}, 3);
      add_quad({X, y0, z0}, {X, y0, z1}, {X, y1, z1}, {X, y1, z0}, 3);
    }
  return 2 * (floor_x * floor_y + long_x * long_z + short_y * short_z);
}

// A plain box of 20 x 15 x 8 m in 294 tiles of about 2 m: nothing in it but
// the walls, so every reflection can see far.
inline int build_tiled_box() { return add_tiled_shell(20, 15, 8, 10, 7, 10, 5, 9, 3); }

// The hall: a shell in tiles, a balcony slab along the back wall and a row
// of pillars under it: 300 faces. The coverage benchmark's hall is
// 60 x 44 x 15 m.
inline int build_hall(float HALL_X = 60, float HALL_Y = 44, float HALL_Z = 15) {
  int tiles = add_tiled_shell(HALL_X, HALL_Y, HALL_Z, 10, 6, 12, 3, 8, 3);
  const float sx = HALL_X / 60, sy = HALL_Y / 44, sz = HALL_Z / 15;
  add_block(4 * sx, 56 * sx, 36 * sy, 43.5f * sy, 6 * sz, 6.5f * sz, 2);
  tiles += 6;
  for (int p = 0; p < 9; ++p) {
    float x = (7 + 5.5f * p) * sx;
    add_block(x, x + 0.6f, 30 * sy, 30 * sy + 0.6f, 0, 6 * sz, 3);
    tiles += 6;
  }
  return tiles;
}

// Moves every object of the drawing by (dx, dy, dz): a model far from the
// origin, as drawings imported from site plans lie.
inline void move_model(float dx, float dy, float dz) {
  for (DrawObject* o = g_obj_head; o; o = o->next)
    for (uint32_t i = 0; i < o->node_count; ++i) {
      o->nodes[i].x += dx;
      o->nodes[i].y += dy;
      o->nodes[i].z += dz;
    }
}

}  // namespace bench

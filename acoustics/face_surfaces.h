// Reflecting surfaces of the face table: the faces that lie in one plane, as
// the tiles of a wall, a floor cut for its materials or the halves a split
// leaves do, within what single-precision coordinates resolve at their
// distance from the origin. A surface keeps one plane, worked out in double
// from the nodes of all its faces, so that the image of a point and the hit
// of a line are computed once for the surface, and every face of it gives
// the same. One rule over the surface's faces gives a point on it to
// exactly one face, whatever their partition (tiles of different sizes,
// T-junctions, edges that do not quite meet): a tiled wall reflects as the
// whole wall would, and a reflection on a seam counts once.
//
// The grouping depends on the faces alone, not on their order in the
// table, and is rebuilt with every build and sort of the table.
#pragma once
#include "acoustics/face_table.h"
#include "cad/cad_state.h"  // WorldPoint

// Groups the built table's faces; called with every rebuild and sort.
void face_surfaces_build();

int face_surface_count();
// The surface of table face `face`.
inline int face_surface_of(int face) { return g_face_table[face].surface; }
// Its faces: how many (1 for a face alone in its plane).
int face_surface_size(int surface);

// The table slot of a face by its polygon, wherever the entry is kept (a
// copy answers as the table's own entry); -1 for a face not in the table.
int face_table_slot(const FaceEntry& face);

// n . x + d with the surface's unit normal: the distance of x in front of
// the plane (negative behind).
double face_surface_side(int surface, const WorldPoint& x);
// The unit normal dotted with a direction.
double face_surface_facing(int surface, const WorldPoint& direction);
// The surface's plane: unit normal n and d, n . x + d = 0 on it.
void face_surface_plane(int surface, double n[3], double* d);
// x mirrored in the surface's plane; false, and nothing set, unless x lies
// strictly in front of it.
bool face_surface_mirror(int surface, const WorldPoint& x, WorldPoint* image);
// x mirrored in the plane, whichever side it lies on.
WorldPoint face_surface_reflect(int surface, const WorldPoint& x);
// Where the whole line through a along d meets the surface's plane; false
// for a line along the plane or a direction shorter than a millimetre.
bool face_surface_hit(int surface, const WorldPoint& a, const WorldPoint& d, WorldPoint* hit);
// The face of the surface a point on its plane belongs to, -1 for none: the
// first of its faces (smaller ones first, so a panel drawn on a wall takes
// the hits on it) whose polygon holds the point by the half-open test on
// the surface's projection; in a gap between faces narrower than the
// rounding, the nearest face.
int face_surface_owner(int surface, const WorldPoint& h);
// How far a point face `face` owns may lie outside the face's box on any
// axis (0 for a face alone in its plane).
inline float face_surface_reach(int face) { return g_face_table[face].reach; }
// The axis the surface's projection leaves out (0, 1, 2: x, y, z).
int face_surface_axis(int surface);
// The box of all the surface's faces.
const float* face_surface_box(int surface);

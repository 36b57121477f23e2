// Seams of the face table: edges that two faces of one plane share, as the
// tiles of a wall do. Each face computes its own hit of a line, so the hits
// of one line on two tiles differ in the last bits, and a point on the seam
// can fall just outside both. A hit within a rounding distance of a seam is
// therefore taken as lying on it before the point-in-face test, whose edges
// are half-open: a point on a seam belongs to exactly one of the faces, and
// a tiled wall reflects as the whole wall would.
//
// A hit near a vertex inside the tiled area, where seams meet, is taken as
// lying on that vertex; near a seam alone, on the seam at the hit's own
// height (second projection axis), or at its own first coordinate for a
// seam along the first axis. Faces of one plane must share whole edges:
// one edge along parts of two others is no seam.
#pragma once
#include "cad/cad_state.h"  // WorldPoint

// Finds the seams of the built table, its projections made; called with
// every rebuild and sort of the table.
void face_seams_build();

// The hit h on table face `face` with its two projection coordinates set on
// the seam or seam vertex it lies within a rounding distance of; h itself
// elsewhere.
WorldPoint face_seam_snap(int face, const WorldPoint& h);

// How far a hit on the face may lie outside its box on any axis and still
// be taken (0 for a face without seams).
float face_seam_reach(int face);

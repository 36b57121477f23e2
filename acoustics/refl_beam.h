// Beams of the image-source search: which faces a path through a chain of
// faces can still reach, so that whole branches of the search are passed
// over without changing what it finds.
//
// A path reflected at faces f1 .. fm meets fm at a point the line from the
// image of fm toward the next point crosses. Its window on fm is the part of
// the face those points can lie in: the whole face for the first
// reflection, and for each later one the face cut by the beam of the face
// before it. The beam is the set of rays from the image through the window,
// ahead of the face; a face whose points all lie outside it cannot be the
// next reflection, nor can anything behind it.
//
// The search accepts a hit by its rounded coordinates inside the face's box
// on the two axes of its projection (or near it, between faces of one
// surface), so a window starts as the face's plane over that box, not as
// the polygon. Every test leans toward keeping: the
// window is widened, and the beam by a distance and an angle that grow with
// the size of the coordinates and with how close the image lies to its face,
// far beyond what single-precision rounding can move a hit. The size of the
// coordinates is measured from a window's origin: the search's windows
// measure it from the origin of the model, where its coordinates are
// rounded; a count of what the search of a room costs may measure it from
// the room itself, as the room would be searched at the origin.
#pragma once

struct FaceEntry;

constexpr int REFL_WINDOW_MAX_VERTICES = 48;

struct ReflWindow {
  int count = 0;  // vertices; 0: nothing can be reached
  double v[REFL_WINDOW_MAX_VERTICES][3];
  double box[6];  // x min, x max, y min, y max, z min, z max of the vertices
  double origin[3];  // the rounding allowances measure coordinates from here
};

struct ReflBeam {
  bool bounded = false;  // false: every face may be reached
  double apex[3];
  double slack = 0.0;    // distance any point may lie outside
  double spread = 0.0;   // and more, per metre from the apex
  int planes = 0;        // sides: n . q + c >= 0 inside (n unit)
  double n[REFL_WINDOW_MAX_VERTICES][3];
  double c[REFL_WINDOW_MAX_VERTICES];
  double front_n[3], front_c, front_slack;  // the surface's plane: reachable points lie in front
};

// The plane of the face's surface over the face's box on the two axes of
// the surface's projection, widened by the rounding of coordinates measured
// from `origin` and by `reach`, how far a hit the face takes may lie
// outside its box (between faces of its surface).
void refl_face_window(const FaceEntry& face, double reach, const double origin[3], ReflWindow* window);

// The beam from `apex` (the image behind `face`) through `window` on it,
// its allowances measured from the window's origin;
// unbounded where the image lies almost on the face's plane or the window
// is degenerate.
void refl_make_beam(const double apex[3], const ReflWindow& window, const FaceEntry& face, ReflBeam* beam);

// False only when no point of the box can lie in the beam.
bool refl_beam_may_reach(const ReflBeam& beam, const double box[6]);

// The part of `window` inside the beam; count 0 when none. An unbounded
// beam, or a cut with too many vertices, leaves the window whole.
void refl_clip_window(const ReflBeam& beam, const ReflWindow& window, ReflWindow* out);

// Whether any part of `window` lies in the beam: the box test, then the
// cut of refl_clip_window without keeping it.
bool refl_beam_meets_window(const ReflBeam& beam, const ReflWindow& window);

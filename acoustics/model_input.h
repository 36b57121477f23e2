// The project's model turned into what the calculations work on: the one
// place where they are read from the drawing, the material table and the
// project's settings.
#pragma once
#include "acoustics/coverage.h"
#include "acoustics/echogram.h"
#include "acoustics/point_response.h"
#include "acoustics/ray_path.h"
#include "acoustics/refl_search.h"
#include "acoustics/rt60.h"

// The polygons of the room faces and bodies with their materials' coefficients,
// the volume they enclose (positive for inward normals), the reverberation
// method and the measured times.
Rt60Input model_rt60_input();

// ---- Point response and coverage ----

// The active table as last built, the project's materials, the flags of the
// last coverage run and the options' summation mode.
ResponseInput model_response_input();
// The object list, the point response's input with the options' flags, the
// options' grid spacing and the run settings.
CoverageInput model_coverage_input();
// The project's grid, listener areas, spacing and result flag.
CoverageOutput model_coverage_output();
// The object list, the loudspeaker types and the room.
ReverbInput model_reverb_input();

// --- Reflections, echogram and audio profiles ---

// The drawing's object list, where ray paths are read into and kept.
RayPathList model_ray_path_list();
// The active-loudspeaker table as it stands, the material table and the
// drawing's object list; its refresh rebuilds the face table and the
// active-loudspeaker table from the model.
ReflInput model_refl_input();
// The reverberant field of the model as the echogram needs it.
EtcField model_etc_field();

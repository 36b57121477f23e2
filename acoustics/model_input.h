// The project's model turned into what the calculations work on: the one
// place where they are read from the drawing, the material table and the
// project's settings.
#pragma once
#include "acoustics/coverage.h"
#include "acoustics/point_response.h"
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

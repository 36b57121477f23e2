// The project's model turned into what the calculations work on: the one
// place where they are read from the drawing, the material table and the
// project's settings.
#pragma once
#include "acoustics/rt60.h"

// The polygons of the room faces and bodies with their materials' coefficients,
// the volume they enclose (positive for inward normals), the reverberation
// method and the measured times.
Rt60Input model_rt60_input();

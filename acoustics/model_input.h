// The project's model turned into what the calculations work on: the one
// place where they are read from the drawing, the material table and the
// project's settings.
#pragma once
#include "acoustics/echogram.h"
#include "acoustics/ray_path.h"
#include "acoustics/refl_search.h"
#include "acoustics/rt60.h"

// The polygons of the room faces and bodies with their materials' coefficients,
// the volume they enclose (positive for inward normals), the reverberation
// method and the measured times.
Rt60Input model_rt60_input();

// --- Reflections, echogram and audio profiles ---

// The drawing's object list, where ray paths are read into and kept.
RayPathList model_ray_path_list();
// The active-loudspeaker table as it stands, the material table and the
// drawing's object list; its refresh rebuilds the face table and the
// active-loudspeaker table from the model.
ReflInput model_refl_input();
// The reverberant field of the model as the echogram needs it.
EtcField model_etc_field();

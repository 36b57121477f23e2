// The project's model turned into what the calculations work on: the one
// place where they are read from the drawing, the material table and the
// project's settings.
#pragma once
#include "acoustics/coverage.h"
#include "acoustics/echogram.h"
#include "acoustics/face_table.h"
#include "acoustics/point_response.h"
#include "acoustics/ray_path.h"
#include "acoustics/refl_search.h"
#include "acoustics/room_check.h"
#include "acoustics/rt60.h"
#include "acoustics/speaker_aim.h"

// The polygons of the room faces and bodies with their materials' coefficients,
// the volume they enclose (positive for inward normals), the reverberation
// method and the measured times.
Rt60Input model_rt60_input();

// --- Point response and coverage ---

// The active table as last built, the project's materials, the flags of the
// last coverage run and the options' summation mode.
ResponseInput model_response_input();
// The object list, the room's faces, the point response's input with the
// options' flags, the options' grid spacing and the run settings.
CoverageInput model_coverage_input();
// The project's grid, listener areas, spacing and result flag.
CoverageOutput model_coverage_output();
// The object list, the loudspeaker types and the room.
ReverbInput model_reverb_input();

// --- The face table ---
// The drawing's objects and the project's material table.
FaceTableInput model_face_table_input();
// The face table of the project's room.
int refl_build_face_table();

// --- The room check ---
// The room's faces, the run settings' threads and grid, the headless views
// and the progress box.
RoomCheckInput model_room_check_input();

// --- The loudspeakers' aim ---
// The room's faces and the switched-on loudspeakers of the drawing.
SpeakerAimInput model_speaker_aim_input();

// --- Reflections, echogram and audio profiles ---

// The drawing's object list, where ray paths are read into and kept.
RayPathList model_ray_path_list();
// The active-loudspeaker table as it stands, the material table, the
// drawing's object list, the run settings and the progress box; its refresh
// rebuilds the face table and the active-loudspeaker table from the model.
ReflInput model_refl_input();
// The reverberant field of the model as the echogram needs it.
EtcField model_etc_field();

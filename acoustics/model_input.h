// The project's model turned into what the calculations work on: the one
// place where they are read from the drawing, the material table and the
// project's settings.
#pragma once
#include "acoustics/face_table.h"
#include "acoustics/room_check.h"
#include "acoustics/rt60.h"
#include "acoustics/speaker_aim.h"

// The polygons of the room faces and bodies with their materials' coefficients,
// the volume they enclose (positive for inward normals), the reverberation
// method and the measured times.
Rt60Input model_rt60_input();

// ---- the face table
// The drawing's objects and the project's material table.
FaceTableInput model_face_table_input();

// ---- the room check
// The room's faces, the run settings' threads and grid, the headless views
// and the progress box.
RoomCheckInput model_room_check_input();

// ---- the loudspeakers' aim
// The room's faces and the switched-on loudspeakers of the drawing.
SpeakerAimInput model_speaker_aim_input();

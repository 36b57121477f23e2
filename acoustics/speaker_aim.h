// Where the loudspeakers' main axes meet the room: the aim point on the room
// faces and the lines of the aim-line display.
#pragma once
#include <vector>

#include "acoustics/face_table.h"
#include "cad/cad_state.h"  // WorldPoint

struct PlacedSpeaker;

struct AimLine {
  WorldPoint from, to;
};

// The room and the switched-on loudspeakers, in drawing order.
struct SpeakerAimInput {
  FaceTableInput faces;
  std::vector<const PlacedSpeaker*> speakers;
};

int spk_aim_footprint(const PlacedSpeaker& ps, float out_point[3]);
// One line from each loudspeaker to where its axis meets the room, for
// those whose axis meets a face; the face table is built only when there is
// a loudspeaker.
std::vector<AimLine> spk_aim_lines(const SpeakerAimInput& input);

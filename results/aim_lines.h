// The aim-line display: one line from every switched-on loudspeaker to the
// point where its axis meets the room, all in one layer-4 object of the
// drawing, rebuilt whenever a loudspeaker moves, turns or is switched.
#pragma once

void spk_rebuild_aim_lines();

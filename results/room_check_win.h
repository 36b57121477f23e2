// The room check in the program: its error marks drawn in the drawing
// window, the F4 key at the end, and the command CMD_ROOM_CHECK "Quamel rufen...".
#pragma once

void room_check_command();

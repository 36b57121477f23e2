// Menu CMD_ROOM_ASSIGN_MATERIAL: assign a database material to room faces.
#pragma once

void mat_cmd_assign();

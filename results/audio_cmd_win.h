// The auralisation commands of the calculation menu: choosing the
// audio profile and the input recording, processing it into the output
// file, playing input and output, and the real-time playback through the
// wave-out device.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "acoustics/wav_file.h"
#include "framework/command_ids.h"

constexpr const char* AUDIO_MSG_NO_SOUND = "Sound Ausgang nicht verfügbar";
// With the output path in place of %s.
constexpr const char* AUDIO_MSG_INPUT_IS_OUTPUT =
    "Die WAV-Eingangsdatei ist zugleich die Ausgabedatei der Auralisation:\n%s\n"
    "Bitte eine andere Eingangsdatei oder ein anderes Audio-Profil wählen.";

// A recording whose data chunk claims more than the file holds is taken as
// far as it goes; with its path in place of %s.
constexpr const char* AUDIO_MSG_DATA_CUT =
    "Der Datenblock der WAV-Datei ist kürzer als angegeben:\n%s\n"
    "Verwendet wird, was die Datei enthält.";

void audio_command(int id);  // CMD_CALC_AUDIO_PROFILE to CMD_CALC_AUDIO_REALTIME
bool audio_has_input_wav();
bool audio_has_profile();
const char* audio_get_profile_path();
void audio_set_profile_path(const char* path);  // also sets the output path
// Takes a recording as the input when it is a 16-bit mono PCM file (its
// rate becomes the working rate) and says when it is shorter than its data
// chunk claims; says why not otherwise.
bool audio_set_input_wav(const char* path);
const char* audio_input_path();
const char* audio_output_path();

// What the last real-time playback did, for tests.
struct AudioPlaybackReport {
  int device_opened;
  unsigned long blocks_queued, blocks_done;
};
AudioPlaybackReport audio_last_playback();
// The file last given to the asynchronous player, for tests.
const char* audio_last_played_file();

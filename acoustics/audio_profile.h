// Audio profiles: the arrivals at a receiver (delay, relative amplitude,
// direction) with per-band trailer values, as the auralisation reads them.
// The user profile (".OAP", one trailer) and the temporary profile of a
// playback (three trailers) are built from the ray-path objects and the
// echogram buffer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "materials/octave_bands.h"

struct DrawObject;
struct EchogramBuffer;
class ByteWriter;

constexpr const char* PROFILE_IDENT = "ORVANTE AUDIO X-MORPHA FILE V2.00";
constexpr int PROFILE_IDENT_BYTES = 40;
constexpr int PROFILE_DESCRIPTION_BYTES = 80;
constexpr int PROFILE_HEADER_BYTES = 132;
constexpr int PROFILE_RECORD_BYTES = 44;
constexpr int PROFILE_MAX_IMPULSES = 10000;
constexpr int PROFILE_MAX_TRAILERS = 3;
constexpr const char* PROFILE_MSG_NOT_WRITABLE = "Datei kann nicht auf Laufwerk geschrieben werden";

struct ProfileImpulse {
  float delay_ms;
  float amplitude;
  float direction[3];
};

struct AudioProfile {
  std::string description;  // at most 79 characters
  float angle = 0.0f;       // horizontal listening angle, degrees
  std::vector<ProfileImpulse> impulses;
  int trailer_count = 0;
  float trailers[PROFILE_MAX_TRAILERS][7] = {};  // band response, decay times, late/early ratios
};

// The band response of the ray paths of the object list from phasor sums at
// 21 frequencies.
struct FreqResponse {
  double magnitude[OCTAVE_BANDS];  // largest 1.0
  double weight[OCTAVE_BANDS];     // sum 1
  double largest;       // the largest weighted path level
};
void etc_compute_frequency_response(const DrawObject* objects, FreqResponse& r);

// From the ray-path objects of the list and the echogram buffer.
void profile_build_user(const DrawObject* objects, const EchogramBuffer& e, AudioProfile& out);
void profile_build_temp(const DrawObject* objects, const EchogramBuffer& e, AudioProfile& out);

void profile_encode(const AudioProfile& p, ByteWriter& out);
// The identification of a profile header (at least 40 bytes).
bool profile_has_identification(const uint8_t* data, size_t size);
// Header, the stated impulse records (the first 10000 of them taken), then
// up to three trailers. Records whose delay or amplitude is negative or not a
// number are dropped. False for a damaged file: shorter than the header, a
// negative count, records that do not fit the data whole, or more than
// three records after the stated ones, or ones that are no trailers.
bool profile_decode(const uint8_t* data, size_t size, AudioProfile& out);

// Writes the whole file through the safe writer; false when anything failed
// (an old file under the name then stays as it was).
bool profile_write_file(const char* path, const AudioProfile& p);
// Start-up folder + the tick count + ".tmp", with a separator between.
void profile_temp_name(char* out, size_t size, const char* folder, uint32_t ticks);

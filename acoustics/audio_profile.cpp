/*
 * Turns ray-path objects and the echogram buffer into audio profiles, and moves profiles to and
 * from their file form. The frequency response pass gives per-band magnitudes, weights and the
 * largest weighted path level, which the builders use to scale arrivals and fill trailers. A file
 * is a 132-byte header and then 44-byte records, arrivals first and trailers after. Decoding
 * checks that whole layout before it reads anything.
 */
#include "acoustics/audio_profile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "acoustics/echogram.h"
#include "acoustics/ray_path.h"
#include "cad/obj_store.h"
#include "framework/le_bytes.h"
#include "materials/octave_bands.h"

namespace {

template <typename F>
void for_each_path(const DrawObject* objects, F f) {
  for (const DrawObject* o = objects; o; o = o->next)
    if (rpath_is_path(o)) f(o);
}

// The delay counts from the echogram's earliest time and is floored at zero. The direction is the
// path's last segment, not normalised, so the path needs at least two nodes.
ProfileImpulse impulse_of(const DrawObject* p, const EchogramBuffer& e, float amplitude) {
  ProfileImpulse i{};
  i.delay_ms = std::max(0.0f, rpath_time_ms(p) - e.min_time);
  i.amplitude = amplitude;
  const WorldPoint& to = p->nodes[p->node_count - 1];
  const WorldPoint& from = p->nodes[p->node_count - 2];
  i.direction[0] = to.x - from.x;
  i.direction[1] = to.y - from.y;
  i.direction[2] = to.z - from.z;
  return i;
}

void set_band_trailer(AudioProfile& out, const FreqResponse& r) {
  out.trailer_count = 1;
  for (int b = 0; b < OCTAVE_BANDS; ++b) out.trailers[0][b] = float(r.magnitude[b]);
}

bool usable(float v) { return std::isfinite(v) && v >= 0.0f; }

}  // namespace

void etc_compute_frequency_response(const DrawObject* objects, FreqResponse& r) {
  r = FreqResponse{};
  double re[21] = {}, im[21] = {};
  for_each_path(objects, [&](const DrawObject* p) {
    double t = rpath_time_ms(p) * 0.001;  // the phase needs seconds
    for (int b = 0; b < OCTAVE_BANDS; ++b) {
      double v = rpath_level(p, b);
      for (int j = 0; j < 3; ++j) {
        int k = 3 * b + j;
        // There are three test frequencies per band, 100 Hz times 1.25^k: k = 0 gives 100 Hz and k
        // = 3 about 195 Hz. Each path adds its band level as a phasor at that phase.
        double w = 6.28319 * 100.0 * std::pow(1.25, k) * t;
        re[k] += v * std::cos(w);
        im[k] += v * std::sin(w);
      }
    }
  });
  double largest = 0.0;
  for (int b = 0; b < OCTAVE_BANDS; ++b) {
    double m = 0.0;
    for (int j = 0; j < 3; ++j) m += std::hypot(re[3 * b + j], im[3 * b + j]);
    r.magnitude[b] = m / 3.0;
    largest = std::max(largest, r.magnitude[b]);
  }
  // Magnitudes are scaled so the largest band is 1, and the weights are their shares. Magnitudes 2
  // and 4 become 0.5 and 1, with weights 1/3 and 2/3. All-zero bands give zeros instead of a
  // division by zero.
  double sum = 0.0;
  for (double& m : r.magnitude) {
    m = largest > 0.0 ? m / largest : 0.0;
    sum += m;
  }
  for (int b = 0; b < OCTAVE_BANDS; ++b) r.weight[b] = sum > 0.0 ? r.magnitude[b] / sum : 0.0;
  for_each_path(objects, [&](const DrawObject* p) {
    double level = 0.0;
    for (int b = 0; b < OCTAVE_BANDS; ++b) level += rpath_level(p, b) * r.weight[b];
    r.largest = std::max(r.largest, level);
  });
}

void profile_build_user(const DrawObject* objects, const EchogramBuffer& e, AudioProfile& out) {
  // The echogram peak is turned from dB into a power ratio: 20 dB gives 100, so a path whose
  // strongest band is 50 gets amplitude 0.5. The description and angle of out are left as they
  // were.
  double reference = std::pow(10.0, e.max_level_db / 10.0);
  FreqResponse r;
  etc_compute_frequency_response(objects, r);
  out.impulses.clear();
  for_each_path(objects, [&](const DrawObject* p) {
    float strongest = 0.0f;
    for (int b = 0; b < OCTAVE_BANDS; ++b) strongest = std::max(strongest, rpath_level(p, b));
    out.impulses.push_back(impulse_of(p, e, float(strongest / reference)));
  });
  set_band_trailer(out, r);
}

void profile_build_temp(const DrawObject* objects, const EchogramBuffer& e, AudioProfile& out) {
  FreqResponse r;
  etc_compute_frequency_response(objects, r);
  out.description.clear();
  out.angle = 0.0f;
  out.impulses.clear();
  for_each_path(objects, [&](const DrawObject* p) {
    double level = 0.0;
    for (int b = 0; b < OCTAVE_BANDS; ++b) level += rpath_level(p, b) * r.weight[b];
    // Dividing by the largest weighted level puts the strongest path at 1.0.
    out.impulses.push_back(impulse_of(p, e, r.largest > 0.0 ? float(level / r.largest) : 0.0f));
  });
  set_band_trailer(out, r);
  // This must follow set_band_trailer, which sets the count to 1. A late level 3 dB above the
  // early one gives a ratio of about 2.0.
  out.trailer_count = 3;
  for (int b = 0; b < OCTAVE_BANDS; ++b) {
    out.trailers[1][b] = e.decay_time[b];
    out.trailers[2][b] = float(std::pow(10.0, (e.reverberant[b] - e.early[b]) / 10.0));
  }
}

// The identification and description are zero-padded, and the description is cut to 79 bytes so a
// terminator remains. Each arrival is its delay, its amplitude, 24 zero bytes and its direction.
// Each trailer is a zero, the seven values and 12 zero bytes, 44 bytes like an arrival.
void profile_encode(const AudioProfile& p, ByteWriter& out) {
  char ident[PROFILE_IDENT_BYTES] = {};
  std::memcpy(ident, PROFILE_IDENT, std::strlen(PROFILE_IDENT));
  out.bytes(ident, sizeof ident);
  char description[PROFILE_DESCRIPTION_BYTES] = {};
  std::memcpy(description, p.description.data(), std::min<size_t>(p.description.size(), PROFILE_DESCRIPTION_BYTES - 1));
  out.bytes(description, sizeof description);
  out.u32(uint32_t(p.impulses.size()));
  out.f32(p.angle);
  out.u32(0);
  for (const ProfileImpulse& i : p.impulses) {
    out.f32(i.delay_ms);
    out.f32(i.amplitude);
    out.zeros(6 * 4);
    for (float d : i.direction) out.f32(d);
  }
  for (int t = 0; t < std::min(p.trailer_count, PROFILE_MAX_TRAILERS); ++t) {
    out.f32(0.0f);
    for (float v : p.trailers[t]) out.f32(v);
    out.zeros(3 * 4);
  }
}

bool profile_has_identification(const uint8_t* data, size_t size) {
  size_t n = std::strlen(PROFILE_IDENT);
  // The identification must be followed by a zero byte, so a longer one with the same start does
  // not match.
  return size >= PROFILE_IDENT_BYTES && std::memcmp(data, PROFILE_IDENT, n) == 0 && data[n] == 0;
}

namespace {

// A trailer holds its seven band values in floats 1 to 7; the first and the
// last three, where an arrival keeps its delay and direction, are zero.
bool is_trailer(const uint8_t* r) {
  for (int i : {0, 8, 9, 10})
    if (le_get_u32(r + 4 * i) != 0) return false;
  return true;
}

// The records after the header are the stated arrivals and at most three
// trailers, each whole: anything else is a damaged file.
bool records_fit(const uint8_t* data, size_t size, int32_t stated) {
  // profile_decode has already checked that size covers the header, so this cannot wrap.
  size_t body = size - PROFILE_HEADER_BYTES;
  if (stated < 0 || body % PROFILE_RECORD_BYTES != 0) return false;
  size_t records = body / PROFILE_RECORD_BYTES;
  // With 12 records, a stated 10 leaves two trailers and passes. A stated 8, which leaves four,
  // fails, and so does a stated 13.
  if (size_t(stated) > records || records - size_t(stated) > size_t(PROFILE_MAX_TRAILERS)) return false;
  for (size_t t = size_t(stated); t < records; ++t)
    if (!is_trailer(data + PROFILE_HEADER_BYTES + t * PROFILE_RECORD_BYTES)) return false;
  return true;
}

}  // namespace

bool profile_decode(const uint8_t* data, size_t size, AudioProfile& out) {
  // The profile is reset first, so a false return leaves it empty.
  out = AudioProfile{};
  if (size < size_t(PROFILE_HEADER_BYTES)) return false;
  // The count word sits right after the identification and description, and the angle follows it
  // at 124.
  int32_t stated = int32_t(le_get_u32(data + 120));
  if (!records_fit(data, size, stated)) return false;
  const char* description = reinterpret_cast<const char*>(data + PROFILE_IDENT_BYTES);
  out.description.assign(description, strnlen(description, PROFILE_DESCRIPTION_BYTES - 1));
  out.angle = le_get_f32(data + 124);
  size_t records = (size - PROFILE_HEADER_BYTES) / PROFILE_RECORD_BYTES;
  size_t count = std::min<size_t>(size_t(stated), size_t(PROFILE_MAX_IMPULSES));
  const uint8_t* r = data + PROFILE_HEADER_BYTES;
  for (size_t i = 0; i < count; ++i, r += PROFILE_RECORD_BYTES) {
    ProfileImpulse impulse{le_get_f32(r), le_get_f32(r + 4), {le_get_f32(r + 32), le_get_f32(r + 36), le_get_f32(r + 40)}};
    if (usable(impulse.delay_ms) && usable(impulse.amplitude)) out.impulses.push_back(impulse);
  }
  // Trailers start after every stated record, so records past the 10000 taken are skipped rather
  // than read as trailers.
  r = data + PROFILE_HEADER_BYTES + size_t(stated) * PROFILE_RECORD_BYTES;
  out.trailer_count = int(records - size_t(stated));
  for (int t = 0; t < out.trailer_count; ++t, r += PROFILE_RECORD_BYTES)
    for (int b = 0; b < OCTAVE_BANDS; ++b) out.trailers[t][b] = le_get_f32(r + 4 + 4 * b);
  return true;
}

bool profile_write_file(const char* path, const AudioProfile& p) {
  ByteWriter bytes;
  profile_encode(p, bytes);
  return le_write_file_safely(path, bytes.buffer().data(), bytes.buffer().size(), nullptr, 0) == LE_SAVED;
}

void profile_temp_name(char* out, size_t size, const char* folder, uint32_t ticks) {
  size_t n = folder ? std::strlen(folder) : 0;
  bool separator = n > 0 && folder[n - 1] != '\\' && folder[n - 1] != '/';
  // A null or empty folder gives only the ticks, e.g. 1234.tmp, while folder temp gives
  // temp\1234.tmp. snprintf cuts the name to size.
  std::snprintf(out, size, "%s%s%lu.tmp", n ? folder : "", separator ? "\\" : "", static_cast<unsigned long>(ticks));
}


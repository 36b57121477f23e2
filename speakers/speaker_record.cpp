/*
 * Holds the project's loudspeaker type table and converts type records between the in-memory
 * struct and the little-endian stored image. ImageWriter and ImageReader keep a cursor that each
 * field call moves forward, so the order of calls in the writers and readers fixes every offset
 * and must match the header's offset comments. read_common_head reads the 200 bytes shared by the
 * current and the older layout; the full head reader continues from there with the owner and key
 * fields. The record functions add the balloon at offset 512, and the last three functions map
 * balloon bytes to and from dB.
 */
#include "speakers/speaker_record.h"

#include <cmath>
#include <cstring>
#include <new>

#include "framework/le_bytes.h"

SpeakerTypeTable g_speaker_types;

namespace {

// Little-endian field writers and readers over a byte image.
class ImageWriter {
 public:
  // Each call writes at the cursor and moves it past the field, so consecutive calls fill
  // consecutive offsets; the buffer must hold the whole image.
  explicit ImageWriter(uint8_t* out) : p_(out) {}
  void bytes(const void* src, size_t n) { std::memcpy(p_, src, n); p_ += n; }
  void u8(uint8_t v) { *p_++ = v; }
  void u16(uint16_t v) { le_put_u16(p_, v); p_ += 2; }
  void u32(uint32_t v) { le_put_u32(p_, v); p_ += 4; }
  void f32(float v) { le_put_f32(p_, v); p_ += 4; }
  void zeros(size_t n) { std::memset(p_, 0, n); p_ += n; }
 private:
  uint8_t* p_;
};

class ImageReader {
 public:
  explicit ImageReader(const uint8_t* in) : p_(in) {}
  void bytes(void* dst, size_t n) { std::memcpy(dst, p_, n); p_ += n; }
  uint8_t u8() { return *p_++; }
  // Advances first and reads the two bytes just passed, which has the same effect as reading and
  // then advancing.
  uint16_t u16() { p_ += 2; return le_get_u16(p_ - 2); }
  uint32_t u32() { p_ += 4; return le_get_u32(p_ - 4); }
  float f32() { p_ += 4; return le_get_f32(p_ - 4); }
  void skip(size_t n) { p_ += n; }
 private:
  const uint8_t* p_;
};

// Text fields are kept NUL-terminated in memory whatever a file held.
void terminate(char* text, size_t size) { text[size - 1] = '\0'; }

// The 200 bytes shared with the older record layout.
void read_common_head(SpeakerHead& h, ImageReader& r) {
  r.bytes(h.manufacturer, sizeof h.manufacturer);
  r.bytes(h.type_name, sizeof h.type_name);
  r.bytes(h.description, sizeof h.description);
  terminate(h.manufacturer, sizeof h.manufacturer);
  terminate(h.type_name, sizeof h.type_name);
  terminate(h.description, sizeof h.description);
  h.format = r.u8();
  h.kind = static_cast<int16_t>(r.u16());
  h.crossover_mask = r.u16();
  for (float& v : h.sensitivity) v = r.f32();
  for (float& v : h.rated_power) v = r.f32();
  h.import_format = static_cast<int16_t>(r.u16());
  h.band_mask = r.u16();
  h.balloon_file_mask = r.u16();
  h.band_mask_copy = r.u16();
  r.bytes(h.reserved140, sizeof h.reserved140);
  for (int16_t& v : h.q_factor) v = static_cast<int16_t>(r.u16());
  for (int16_t& v : h.efficiency) v = static_cast<int16_t>(r.u16());
  for (int16_t& v : h.impedance) v = static_cast<int16_t>(r.u16());
  // Offsets 188 to 195 hold the two pointer slots, which the writer fills with zeros; skipping
  // them brings the cursor to shape_ref at 196.
  r.skip(8);  // the two in-memory pointer slots
  h.balloon_link = nullptr;
  h.symbol = nullptr;
  h.shape_ref = static_cast<int32_t>(r.u32());
}

}  // namespace

SpeakerRecord* spk_record_alloc() {
  // With nothrow, a failed allocation gives null instead of an exception; the empty parentheses
  // zero every field, including the balloon.
  SpeakerRecord* record = new (std::nothrow) SpeakerRecord();
  return record;
}

void spk_record_free(SpeakerRecord* record) { delete record; }

void spk_free_type_table() {
  // Goes through all MAX_SPEAKER_TYPES slots rather than only the first count, so entries above
  // count are released too.
  for (SpeakerRecord*& record : g_speaker_types.records) {
    spk_record_free(record);
    record = nullptr;
  }
  g_speaker_types.count = 0;
}

void spk_head_to_bytes(const SpeakerHead& h, uint8_t* out) {
  ImageWriter w(out);
  w.bytes(h.manufacturer, sizeof h.manufacturer);
  w.bytes(h.type_name, sizeof h.type_name);
  w.bytes(h.description, sizeof h.description);
  w.u8(h.format);
  w.u16(static_cast<uint16_t>(h.kind));
  w.u16(h.crossover_mask);
  for (float v : h.sensitivity) w.f32(v);
  for (float v : h.rated_power) w.f32(v);
  w.u16(static_cast<uint16_t>(h.import_format));
  w.u16(h.band_mask);
  w.u16(h.balloon_file_mask);
  w.u16(h.band_mask_copy);
  w.bytes(h.reserved140, sizeof h.reserved140);
  for (int16_t v : h.q_factor) w.u16(static_cast<uint16_t>(v));
  for (int16_t v : h.efficiency) w.u16(static_cast<uint16_t>(v));
  for (int16_t v : h.impedance) w.u16(static_cast<uint16_t>(v));
  w.zeros(8);  // pointers mean nothing outside this process
  w.u32(static_cast<uint32_t>(h.shape_ref));
  w.bytes(h.owner, sizeof h.owner);
  w.u32(h.checksum_total);
  w.u32(h.checksum_key);
  w.bytes(h.key_lead, sizeof h.key_lead);
  w.bytes(h.record_key, sizeof h.record_key);
  w.u32(h.time_stamp1);
  w.u32(h.time_stamp2);
  w.bytes(h.key_tail, sizeof h.key_tail);
}

void spk_head_from_bytes(SpeakerHead& h, const uint8_t* in) {
  ImageReader r(in);
  read_common_head(h, r);
  r.bytes(h.owner, sizeof h.owner);
  h.checksum_total = r.u32();
  h.checksum_key = r.u32();
  r.bytes(h.key_lead, sizeof h.key_lead);
  r.bytes(h.record_key, sizeof h.record_key);
  // Only record_key is forced to end in NUL; key_lead and key_tail stay raw bytes.
  terminate(h.record_key, sizeof h.record_key);
  h.time_stamp1 = r.u32();
  h.time_stamp2 = r.u32();
  r.bytes(h.key_tail, sizeof h.key_tail);
}

void spk_record_to_bytes(const SpeakerRecord& record, uint8_t* out) {
  // The record is passed as its SpeakerHead base, which fills bytes 0 to 511; the balloon then
  // fills 512 to 19159.
  spk_head_to_bytes(record, out);
  std::memcpy(out + SPK_OFS_BALLOON, record.balloon, SPK_BALLOON_SIZE);
}

void spk_record_from_bytes(SpeakerRecord& record, const uint8_t* in) {
  spk_head_from_bytes(record, in);
  std::memcpy(record.balloon, in + SPK_OFS_BALLOON, SPK_BALLOON_SIZE);
}

// Older records hold the 200-byte head and 36 rows per band; the missing
// 180-degree row repeats row 35. The rest of the head stays zero except the
// format byte, which marks the record as upgraded.
void spk_record_from_v11_bytes(SpeakerRecord& record, const uint8_t* in) {
  SpeakerRecord* blank = &record;
  *static_cast<SpeakerHead*>(blank) = SpeakerHead{};
  ImageReader r(in);
  read_common_head(record, r);
  record.format = SPK_RECORD_FORMAT;
  const uint8_t* band_data = in + SPK_V11_HEAD_SIZE;
  for (int b = 0; b < OCTAVE_BANDS; ++b) {
    // Each band of the older image is 36 × 72 = 2592 consecutive bytes; row 36 is then copied from
    // row 35.
    std::memcpy(record.balloon[b], band_data, SPK_V11_BALLOON_ROWS * SPK_BALLOON_COLS);
    std::memcpy(record.balloon[b][SPK_V11_BALLOON_ROWS], record.balloon[b][SPK_V11_BALLOON_ROWS - 1],
                SPK_BALLOON_COLS);
    band_data += SPK_V11_BALLOON_ROWS * SPK_BALLOON_COLS;
  }
}

// Byte 225 is 0 dB and each step is 0.2 dB: 200 gives −5 dB, 255 gives +6 dB and 0 gives −45 dB.
double spk_balloon_byte_to_db(int b) { return (b - 225) / 5.0; }

// The same dB value as a power ratio 10^(dB/10): 225 gives 1.0 and 175 (−10 dB) gives 0.1.
double spk_balloon_byte_to_power(int b) { return std::pow(10.0, ((b - 225) / 5.0) / 10.0); }

// Inverse of the mapping, rounded to the nearest byte and clamped: −3 dB gives 210, −50 dB gives 0
// and +10 dB (275) gives 255.
uint8_t spk_db_to_balloon_byte(double db) {
  double v = db * 5.0 + 225.0;
  if (!(v > 0.0)) return 0;  // also catches NaN
  v = std::floor(v + 0.5);
  return v >= 255.0 ? 255 : static_cast<uint8_t>(v);
}

/*
 * Reads a RIFF WAVE byte image by walking its chunks from offset 12, checking the "fmt " chunk
 * before it reads the little-endian samples of the first "data" chunk, and writes a 44-byte header
 * followed by the samples. A "fmt " chunk must come before "data"; reaching "data" ends the walk.
 * The file functions wrap decode and encode with whole-file reading and saving, and turn
 * allocation failure into an error result.
 */
#include "acoustics/wav_file.h"

#include <cstring>
#include <new>

#include "framework/le_bytes.h"

namespace {

bool tag_is(const uint8_t* p, const char* tag) { return std::memcmp(p, tag, 4) == 0; }

// Reads the 16 fixed bytes at p; wav_decode calls it only when at least WAV_FMT_MIN_BYTES remain
// in the file.
WavFormat read_format(const uint8_t* p) {
  WavFormat f{};
  f.tag = le_get_u16(p);
  f.channels = le_get_u16(p + 2);
  f.rate = le_get_u32(p + 4);
  f.byte_rate = le_get_u32(p + 8);
  f.block_align = le_get_u16(p + 12);
  f.bits = le_get_u16(p + 14);
  return f;
}

constexpr uint16_t WAV_TAG_PCM = 1;

// PCM fields that agree with each other: block align and byte rate are what
// the channels, bits and rate make. Players divide by them.
bool pcm_fields_agree(const WavFormat& f) {
  if (f.channels == 0 || f.bits == 0) return false;
  uint32_t frame = wav_frame_bytes(f.channels, f.bits);
  // For mono 16-bit, frame is 2, so 44100 Hz needs block_align 2 and byte_rate 88200; the product
  // is taken in 64 bits so that it cannot wrap.
  return f.block_align == frame && uint64_t(f.byte_rate) == uint64_t(f.rate) * frame;
}

bool rate_is_playable(uint32_t rate) { return rate >= WAV_MIN_RATE && rate <= WAV_MAX_RATE; }

int check_format(const WavFormat& f) {
  // A tag that is not PCM counts as a readable file of the wrong kind, so it gets WAV_NOT_MONO16
  // before its fields are checked.
  if (f.tag != WAV_TAG_PCM) return WAV_NOT_MONO16;
  if (!pcm_fields_agree(f) || !rate_is_playable(f.rate)) return WAV_CANNOT_READ;
  return wav_is_mono16(f) ? WAV_OK : WAV_NOT_MONO16;
}

// The samples of a "data" chunk whose body starts at `body`; a length
// beyond the end of the file gives what the file holds.
int read_samples(const uint8_t* data, size_t size, size_t body, size_t length, std::vector<int16_t>& samples,
                 bool* data_cut) {
  // body is at most size, because the loop only enters a chunk when 8 header bytes remain.
  size_t available = size - body;
  size_t bytes = length < available ? length : available;
  if (data_cut) *data_cut = length > available;
  // An odd trailing byte is dropped: 5 bytes give 2 samples.
  samples.resize(bytes / 2);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = int16_t(le_get_u16(data + body + 2 * i));
  return samples.empty() ? WAV_CANNOT_READ : WAV_OK;
}

}  // namespace

bool wav_is_mono16(const WavFormat& f) { return f.tag == WAV_TAG_PCM && f.channels == 1 && f.bits == 16 && f.rate > 0; }

WavFormat wav_mono16(uint32_t rate) { return WavFormat{WAV_TAG_PCM, 1, rate, rate * 2, 2, 16}; }

// Bits round up to whole bytes: 12 bits take 2 bytes and 24 bits take 3.
uint32_t wav_frame_bytes(uint16_t channels, uint16_t bits) { return uint32_t(channels) * ((uint32_t(bits) + 7) / 8); }

int wav_decode(const uint8_t* data, size_t size, WavFormat& format, std::vector<int16_t>& samples, bool* data_cut) {
  samples.clear();
  if (data_cut) *data_cut = false;
  if (size < 12 || !tag_is(data, "RIFF") || !tag_is(data + 8, "WAVE")) return WAV_CANNOT_READ;
  bool have_format = false;
  size_t pos = 12;
  while (size - pos >= 8) {
    const uint8_t* chunk = data + pos;
    size_t length = le_get_u32(chunk + 4);
    size_t body = pos + 8;
    size_t available = size - body;
    if (tag_is(chunk, "fmt ")) {
      if (length < WAV_FMT_MIN_BYTES || available < WAV_FMT_MIN_BYTES) return WAV_CANNOT_READ;
      format = read_format(data + body);
      have_format = true;
      int status = check_format(format);
      if (status != WAV_OK) return status;
    } else if (tag_is(chunk, "data")) {
      if (!have_format) return WAV_CANNOT_READ;
      return read_samples(data, size, body, length, samples, data_cut);
    }
    // Only a "data" chunk may run past the end of the file; any other chunk that does makes the
    // file unreadable.
    if (length > available) return WAV_CANNOT_READ;
    // A chunk of length 3 is followed by the next header at body + 4.
    pos = body + length + (length & 1);  // chunks are padded to even sizes
    if (pos > size) break;
  }
  return WAV_CANNOT_READ;
}

void wav_encode(const WavFormat& f, const int16_t* samples, size_t count, ByteWriter& out) {
  uint32_t data_bytes = uint32_t(count * 2);
  uint32_t frame = wav_frame_bytes(f.channels, f.bits);
  out.bytes("RIFF", 4);
  // 36 counts the bytes from "WAVE" up to the data body: 4 for "WAVE", 24 for the fmt chunk and 8
  // for the data header.
  out.u32(36 + data_bytes);
  out.bytes("WAVE", 4);
  out.bytes("fmt ", 4);
  out.u32(16);
  out.u16(f.tag);
  out.u16(f.channels);
  out.u32(f.rate);
  // Byte rate and block align are recomputed from channels and bits; the format's own fields for
  // them are ignored.
  out.u32(f.rate * frame);
  out.u16(uint16_t(frame));
  out.u16(f.bits);
  out.bytes("data", 4);
  out.u32(data_bytes);
  for (size_t i = 0; i < count; ++i) out.i16(samples[i]);
}

int wav_read_file(const char* path, WavFormat& format, std::vector<int16_t>& samples, bool* data_cut) {
  samples.clear();
  if (data_cut) *data_cut = false;
  try {
    std::vector<uint8_t> bytes;
    if (!le_read_file(path, bytes, WAV_MAX_FILE_BYTES)) return WAV_CANNOT_READ;
    return wav_decode(bytes.data(), bytes.size(), format, samples, data_cut);
  } catch (const std::bad_alloc&) {
    // The vector may already hold part of a resize, so it is emptied to leave the caller with no
    // samples.
    samples.clear();
    return WAV_CANNOT_READ;
  }
}

bool wav_write_file(const char* path, const WavFormat& format, const int16_t* samples, size_t count) {
  ByteWriter image;
  try {
    wav_encode(format, samples, count, image);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return le_write_file_safely(path, image.buffer().data(), image.buffer().size(), nullptr, 0) == LE_SAVED;
}

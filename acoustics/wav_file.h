// RIFF WAVE files: the "fmt " and "data" chunks of a PCM file read from
// bytes, and a 16-bit mono file written. The programs, the tests and the
// benchmark all read and write WAVE files through these.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class ByteWriter;

struct WavFormat {
  uint16_t tag;
  uint16_t channels;
  uint32_t rate;
  uint32_t byte_rate;
  uint16_t block_align;
  uint16_t bits;
};

constexpr uint32_t WAV_FMT_MIN_BYTES = 16;
// The rates a recording may have, from the telephone's to the studio's: the
// engine resamples them to its real-time rate and the sound card plays them.
constexpr uint32_t WAV_MIN_RATE = 8000;
constexpr uint32_t WAV_MAX_RATE = 192000;
enum : int { WAV_OK = 0, WAV_CANNOT_READ, WAV_NOT_MONO16 };
constexpr const char* WAV_MSG_CANNOT_READ = "Cannot read input WAVE file";
constexpr const char* WAV_MSG_NOT_MONO16 = "Input file must be a 16-bit mono PCM WAVE file";
constexpr const char* WAV_MSG_CANNOT_WRITE = "Cannot write output WAVE file";
constexpr const char* WAV_MSG_UNKNOWN = "Unknown error";

bool wav_is_mono16(const WavFormat& f);
WavFormat wav_mono16(uint32_t rate);
// Bytes per sample frame: every channel's sample in whole bytes.
uint32_t wav_frame_bytes(uint16_t channels, uint16_t bits);
// WAV_OK with the samples of a 16-bit mono PCM file; a data chunk longer
// than the file gives what the file holds, and sets *data_cut when given.
// Chunks other than "fmt " and "data" are stepped over (odd sizes with their
// pad byte). A format whose fields disagree, a rate outside
// WAV_MIN_RATE..WAV_MAX_RATE or a file without a sample is WAV_CANNOT_READ;
// a sound one of another kind WAV_NOT_MONO16.
int wav_decode(const uint8_t* data, size_t size, WavFormat& format, std::vector<int16_t>& samples,
               bool* data_cut = nullptr);
// A 16-byte "fmt " chunk of the format's tag, channels, rate and bits, its
// block align and byte rate worked out from them, and the samples as 16-bit.
void wav_encode(const WavFormat& format, const int16_t* samples, size_t count, ByteWriter& out);

// The largest WAVE file read: about 50 minutes at 44.1 kHz, so that input,
// output and the written image fit a 32-bit program together.
constexpr size_t WAV_MAX_FILE_BYTES = 256u * 1024u * 1024u;
// wav_decode on a whole file; WAV_CANNOT_READ when it cannot be read.
int wav_read_file(const char* path, WavFormat& format, std::vector<int16_t>& samples, bool* data_cut = nullptr);
// Writes the file beside its old one first and puts it in place only when
// every byte reached the disk: false leaves the old file as it was.
bool wav_write_file(const char* path, const WavFormat& format, const int16_t* samples, size_t count);

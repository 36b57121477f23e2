// The WAVE codec of the auralisation: damaged headers are refused before a
// player divides by their fields, other programs' chunks are stepped over,
// and the written header says what its samples are.
#include "acoustics/wav_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "framework/le_bytes.h"

namespace {

using Bytes = std::vector<uint8_t>;

const std::vector<int16_t> SAMPLES = {0, 1, -1, 32767, -32768, 1234};

struct Fmt {
  uint16_t tag = 1, channels = 1;
  uint32_t rate = 22050, byte_rate = 44100;
  uint16_t block_align = 2, bits = 16;
};

Bytes chunk(const char* id, const Bytes& body, uint32_t claimed) {
  ByteWriter w;
  w.bytes(id, 4);
  w.u32(claimed);
  w.bytes(body.data(), body.size());
  if (body.size() & 1) w.u8(0);  // the pad byte of an odd-sized chunk
  return w.buffer();
}
Bytes chunk(const char* id, const Bytes& body) { return chunk(id, body, uint32_t(body.size())); }

Bytes fmt_body(const Fmt& f, size_t extra = 0) {
  ByteWriter w;
  w.u16(f.tag);
  w.u16(f.channels);
  w.u32(f.rate);
  w.u32(f.byte_rate);
  w.u16(f.block_align);
  w.u16(f.bits);
  w.zeros(extra);
  return w.buffer();
}

Bytes sample_bytes(const std::vector<int16_t>& samples) {
  ByteWriter w;
  for (int16_t s : samples) w.i16(s);
  return w.buffer();
}

Bytes riff(const std::vector<Bytes>& chunks) {
  ByteWriter w;
  w.bytes("RIFF", 4);
  w.u32(0);
  w.bytes("WAVE", 4);
  for (const Bytes& c : chunks) w.bytes(c.data(), c.size());
  le_put_u32(w.buffer().data() + 4, uint32_t(w.buffer().size() - 8));
  return w.buffer();
}

Bytes wave_of(const Fmt& f) { return riff({chunk("fmt ", fmt_body(f)), chunk("data", sample_bytes(SAMPLES))}); }

Fmt mono16_at(uint32_t rate) {
  Fmt f;
  f.rate = rate;
  f.byte_rate = rate * 2;
  return f;
}

int decode(const Bytes& file, std::vector<int16_t>& samples) {
  WavFormat format{};
  return wav_decode(file.data(), file.size(), format, samples);
}

TEST(WavFile, RoundTrip) {
  ByteWriter w;
  wav_encode(wav_mono16(32000), SAMPLES.data(), SAMPLES.size(), w);
  const Bytes& good = w.buffer();
  ASSERT_EQ(good.size(), 44u + 12u);
  EXPECT_EQ(le_get_u32(good.data() + 4), 36u + 12u);
  WavFormat f{};
  std::vector<int16_t> back;
  ASSERT_EQ(wav_decode(good.data(), good.size(), f, back), WAV_OK);
  EXPECT_EQ(back, SAMPLES);
  EXPECT_EQ(f.rate, 32000u);
}

// Headers a player would divide by, or that promise what the file does not
// hold: each one is refused as unreadable.
TEST(WavFile, RefusesHeadersWhoseFieldsDisagreeOrCannotBePlayed) {
  auto with = [](auto change) {
    Fmt f;
    change(f);
    return wave_of(f);
  };
  const Bytes fmt = chunk("fmt ", fmt_body(Fmt{}));
  const Bytes good = wave_of(Fmt{});
  struct Case {
    const char* what;
    Bytes file;
  };
  const Case cases[] = {
      {"block align 0", with([](Fmt& f) { f.block_align = 0; })},
      {"block align 4 for 16-bit mono", with([](Fmt& f) { f.block_align = 4; })},
      {"byte rate 0", with([](Fmt& f) { f.byte_rate = 0; })},
      {"byte rate one off", with([](Fmt& f) { f.byte_rate = 44101; })},
      {"no channels", with([](Fmt& f) { f.channels = 0, f.block_align = 0, f.byte_rate = 0; })},
      {"no bits", with([](Fmt& f) { f.bits = 0, f.block_align = 0, f.byte_rate = 0; })},
      {"rate 0", wave_of(mono16_at(0))},
      {"rate 4294967295", with([](Fmt& f) { f.rate = 4294967295u, f.byte_rate = 4294967294u; })},
      {"rate below 8 kHz", wave_of(mono16_at(WAV_MIN_RATE - 1))},
      {"rate above 192 kHz", wave_of(mono16_at(WAV_MAX_RATE + 1))},
      {"header only", riff({fmt})},
      {"empty data chunk", riff({fmt, chunk("data", {})})},
      {"data claims 1000 bytes, file ends", riff({fmt, chunk("data", {}, 1000)})},
      {"one byte of data", riff({fmt, chunk("data", {7})})},
      {"chunk before fmt claims more than the file", riff({chunk("LIST", {1, 2, 3}, 100000), fmt})},
      {"no RIFF", [&] { Bytes b = good; b[0] = 'X'; return b; }()},
      {"no WAVE", [&] { Bytes b = good; b[8] = 'X'; return b; }()},
      {"fmt of 12 bytes", riff({chunk("fmt ", Bytes(fmt.begin() + 8, fmt.begin() + 20))})},
      {"cut in fmt", Bytes(good.begin(), good.begin() + 30)},
      {"no data chunk", Bytes(good.begin(), good.begin() + 36)},
      {"data before fmt", riff({chunk("data", sample_bytes(SAMPLES)), fmt})},
      {"only the RIFF header", Bytes(good.begin(), good.begin() + 12)},
  };
  for (const Case& c : cases) {
    std::vector<int16_t> samples(3, 1);
    EXPECT_EQ(decode(c.file, samples), WAV_CANNOT_READ) << c.what;
    EXPECT_TRUE(samples.empty()) << c.what;
  }
}

// Sound files of another kind are told apart from damaged ones. Each file's
// block align and byte rate are what a recorder writes for it, worked by hand.
TEST(WavFile, OtherKindsOfSoundAreNotMono16) {
  struct Case {
    const char* what;
    uint16_t tag, channels, bits, block_align;
  };
  const Case cases[] = {
      {"stereo", 1, 2, 16, 4},         {"8-bit", 1, 1, 8, 1},          {"12-bit", 1, 1, 12, 2},
      {"12-bit stereo", 1, 2, 12, 4},  {"20-bit", 1, 1, 20, 3},        {"24-bit", 1, 1, 24, 3},
      {"24-bit stereo", 1, 2, 24, 6},  {"32-bit", 1, 1, 32, 4},        {"32-bit float", 3, 1, 32, 4},
      {"extensible", 0xFFFE, 1, 16, 2}, {"ADPCM", 2, 1, 4, 256},
  };
  for (const Case& c : cases) {
    Fmt f;
    f.tag = c.tag, f.channels = c.channels, f.bits = c.bits, f.block_align = c.block_align;
    f.byte_rate = f.rate * c.block_align;
    std::vector<int16_t> samples;
    EXPECT_EQ(decode(wave_of(f), samples), WAV_NOT_MONO16) << c.what;
  }
}

// Files as recorders and editors write them: extra chunks before, between
// and after the two that matter, odd sizes with their pad byte, a longer
// "fmt " chunk, a RIFF size nobody filled in, and a data chunk that claims
// more than was written.
TEST(WavFile, ReadsFilesWithOtherChunks) {
  const Bytes fmt = chunk("fmt ", fmt_body(Fmt{}));
  const Bytes data = chunk("data", sample_bytes(SAMPLES));
  const Bytes odd_list = chunk("LIST", {'I', 'N', 'F', 'O', 'x'});
  struct Case {
    const char* what;
    Bytes file;
    std::vector<int16_t> samples;
  };
  std::vector<Case> cases = {
      {"odd LIST between fmt and data", riff({fmt, odd_list, data}), SAMPLES},
      {"odd chunk before fmt", riff({chunk("bext", {1, 2, 3}), fmt, data}), SAMPLES},
      {"fact and JUNK chunks", riff({chunk("JUNK", Bytes(28)), fmt, chunk("fact", {6, 0, 0, 0}), data}), SAMPLES},
      {"fmt of 18 bytes", riff({chunk("fmt ", fmt_body(Fmt{}, 2)), data}), SAMPLES},
      {"odd LIST after data", riff({fmt, data, odd_list}), SAMPLES},
      {"data claims more than the file", riff({fmt, chunk("data", sample_bytes(SAMPLES), 1u << 30)}), SAMPLES},
      {"odd data length", riff({fmt, chunk("data", {1, 0, 2, 0, 3})}), {1, 2}},
      {"lowest rate", wave_of(mono16_at(WAV_MIN_RATE)), SAMPLES},
      {"highest rate", wave_of(mono16_at(WAV_MAX_RATE)), SAMPLES},
  };
  Bytes unfilled = riff({fmt, data});
  le_put_u32(unfilled.data() + 4, 0);
  cases.push_back({"RIFF size 0", unfilled, SAMPLES});
  for (const Case& c : cases) {
    std::vector<int16_t> samples;
    EXPECT_EQ(decode(c.file, samples), WAV_OK) << c.what;
    EXPECT_EQ(samples, c.samples) << c.what;
  }
}

// The written header is worked out from the samples it holds, whatever the
// format handed in says about block align and byte rate.
TEST(WavFile, WrittenHeaderHasTheRightByteRateAndBlockAlign) {
  WavFormat careless{1, 1, 44100, 0, 0, 16};
  ByteWriter w;
  wav_encode(careless, SAMPLES.data(), SAMPLES.size(), w);
  const Bytes& b = w.buffer();
  EXPECT_EQ(le_get_u32(b.data() + 28), 88200u);
  EXPECT_EQ(le_get_u16(b.data() + 32), 2u);
  EXPECT_EQ(le_get_u16(b.data() + 34), 16u);
  std::vector<int16_t> samples;
  EXPECT_EQ(decode(b, samples), WAV_OK);
  EXPECT_EQ(samples, SAMPLES);
}

// A data chunk that claims a few bytes more than the file holds after it,
// behind a long chunk: the reader takes the samples that are there and reads
// no byte past the end of the file (the file lies in a block of exactly its
// size, where the sanitizer sees any byte read beyond it).
TEST(WavFile, DataClaimingAFewBytesMoreThanRemainAfterALongChunk) {
  const Bytes fmt = chunk("fmt ", fmt_body(Fmt{}));
  const Bytes samples_held = sample_bytes(SAMPLES);
  for (uint32_t more : {1u, 2u, 3u, 4u, 8u, 100u}) {
    for (size_t long_chunk : {size_t(4000), size_t(70000)}) {
      Bytes file = riff({fmt, chunk("LIST", Bytes(long_chunk, 'x')),
                         chunk("data", samples_held, uint32_t(samples_held.size()) + more)});
      std::unique_ptr<uint8_t[]> exact(new uint8_t[file.size()]);
      std::memcpy(exact.get(), file.data(), file.size());
      WavFormat format{};
      std::vector<int16_t> samples;
      bool cut = false;
      EXPECT_EQ(wav_decode(exact.get(), file.size(), format, samples, &cut), WAV_OK) << more << " " << long_chunk;
      EXPECT_EQ(samples, SAMPLES) << more << " " << long_chunk;
      EXPECT_TRUE(cut) << more << " " << long_chunk;
    }
  }
}

}  // namespace

// The auralisation commands in the running design program: a generated
// recording processed offline into the output file (the native core's
// samples to within 1 LSB), a full disk that keeps the old output, the
// guard against writing over the input, damaged recordings refused when
// chosen, and the real-time playback on the null sound device that
// scripts/setup configures.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "acoustics/audio_engine.h"
#include "acoustics/audio_profile.h"
#include "acoustics/wav_file.h"
#include "app_harness.h"
#include "framework/le_bytes.h"
#include "framework/progress_win.h"
#include "results/audio_cmd_win.h"
#include "tests/native/full_volume.h"
#include "tests/native/run_folder.h"

namespace {

std::string temp(const char* name) { return run_folder::file(name); }

std::vector<int16_t> chirp(size_t n, double rate) {
  std::vector<int16_t> x(n);
  for (size_t i = 0; i < n; ++i) {
    double t = double(i) / rate;
    x[i] = int16_t(std::lround(8000.0 * std::sin(2 * 3.14159265 * (100.0 + 2000.0 * t) * t)));
  }
  return x;
}

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(f);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

AudioProfile small_profile() {
  AudioProfile p;
  p.impulses = {{0.0f, 1.0f, {}}, {7.5f, 0.5f, {}}, {31.0f, 0.25f, {}}, {250.0f, 0.1f, {}}};
  p.trailer_count = 3;
  for (int b = 0; b < 7; ++b) {
    p.trailers[0][b] = 1.0f - 0.1f * b;
    p.trailers[1][b] = 1.2f;
    p.trailers[2][b] = 0.3f;
  }
  return p;
}

std::string g_profile;

std::vector<int16_t> native_core(const std::vector<int16_t>& x, double fs, const AudioProfile& p) {
  AudioEngine e;
  EXPECT_TRUE(audio_alloc(e));
  e.fs = fs;
  audio_init_band_filters(e.filters, fs);
  audio_read_impulses(e, &p, false);
  audio_init_taps(e);
  std::vector<int16_t> y(x.size());
  audio_process_plain(e, x.data(), x.size(), y.data());
  return y;
}

}  // namespace

TEST(AudioCommand, OfflineProcessingGivesTheCoreSamples) {
  const double fs = 16000;  // the 8 kHz band is left out at this rate
  std::vector<int16_t> x = chirp(size_t(fs * 2), fs);
  std::string input = temp("aural_in.wav");
  ByteWriter wav;
  wav_encode(wav_mono16(uint32_t(fs)), x.data(), x.size(), wav);
  write_bytes(input, wav.buffer());
  AudioProfile profile = small_profile();
  std::string profile_path = temp("aural_profile.oap");
  ASSERT_TRUE(profile_write_file(profile_path.c_str(), profile));
  std::remove(temp("aural_profile.WAV").c_str());

  WavFormat format{};
  std::vector<int16_t> output;
  int read_status = -1;
  int code = harness::run({[&] {
    ASSERT_TRUE(audio_set_input_wav(input.c_str()));
    audio_set_profile_path(profile_path.c_str());
    EXPECT_EQ(std::string(audio_output_path()), temp("aural_profile.WAV"));
    SendMessageA(win_main_window(), WM_COMMAND, CMD_CALC_AUDIO_PROCESS, 0);
    read_status = wav_read_file(audio_output_path(), format, output);
    PlaySoundA(nullptr, nullptr, 0);
  }});
  EXPECT_EQ(code, 0);
  ASSERT_EQ(read_status, WAV_OK);
  EXPECT_EQ(format.rate, uint32_t(fs));
  ASSERT_EQ(output.size(), x.size());
  std::vector<int16_t> expected = native_core(x, fs, profile);
  int worst = 0;
  for (size_t i = 0; i < x.size(); ++i) worst = std::max(worst, std::abs(int(output[i]) - int(expected[i])));
  EXPECT_LE(worst, 1);
  // And the file as bytes: a plain RIFF WAVE with exact sizes.
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(le_read_file(temp("aural_profile.WAV").c_str(), bytes, 1 << 24));
  EXPECT_EQ(bytes.size(), 44u + 2 * x.size());
  EXPECT_EQ(le_get_u32(bytes.data() + 4), uint32_t(bytes.size() - 8));
  for (const harness::Box& box : harness::g_boxes) ADD_FAILURE() << "box: " << box.text;
  std::remove(input.c_str());
  std::remove(profile_path.c_str());
  std::remove(temp("aural_profile.WAV").c_str());
}

// The output header is the canonical 44 bytes of a 16-bit mono file at the
// recording's rate, whatever layout the recording had: here an 18-byte
// format chunk and a list chunk of odd size before its samples.
TEST(AudioCommand, OutputHeaderIsCanonicalWhateverTheRecordingsLayout) {
  const std::vector<int16_t> x = chirp(1000, 22050.0);
  ByteWriter in;
  in.bytes("RIFF", 4);
  in.u32(uint32_t(4 + 8 + 18 + 8 + 6 + 8 + 2 * x.size()));
  in.bytes("WAVE", 4);
  in.bytes("fmt ", 4);
  in.u32(18);
  for (uint16_t v : {1, 1}) in.u16(v);
  in.u32(22050);
  in.u32(44100);
  for (uint16_t v : {2, 16, 0}) in.u16(v);
  in.bytes("LIST", 4);
  in.u32(5);
  in.bytes("INFO\0\0", 6);  // five bytes and the pad byte
  in.bytes("data", 4);
  in.u32(uint32_t(2 * x.size()));
  for (int16_t v : x) in.i16(v);
  std::string input = temp("layout_in.wav");
  write_bytes(input, in.buffer());
  std::string profile_path = temp("layout_profile.oap");
  ASSERT_TRUE(profile_write_file(profile_path.c_str(), small_profile()));
  std::string output = temp("layout_profile.WAV");
  std::remove(output.c_str());
  int code = harness::run({[&] {
    ASSERT_TRUE(audio_set_input_wav(input.c_str()));
    audio_set_profile_path(profile_path.c_str());
    SendMessageA(win_main_window(), WM_COMMAND, CMD_CALC_AUDIO_PROCESS, 0);
    PlaySoundA(nullptr, nullptr, 0);
  }});
  EXPECT_EQ(code, 0);
  for (const harness::Box& box : harness::g_boxes) ADD_FAILURE() << "box: " << box.text;
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(le_read_file(output.c_str(), bytes, 1 << 24));
  ASSERT_EQ(bytes.size(), 44u + 2000u);
  const uint8_t canonical[44] = {
      'R', 'I', 'F', 'F', 0xF4, 0x07, 0x00, 0x00,  // 36 + 2000 bytes follow
      'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
      0x10, 0x00, 0x00, 0x00,                      // 16-byte format
      0x01, 0x00, 0x01, 0x00,                      // PCM, one channel
      0x22, 0x56, 0x00, 0x00,                      // 22050 Hz
      0x44, 0xAC, 0x00, 0x00,                      // 44100 bytes a second
      0x02, 0x00, 0x10, 0x00,                      // 2 bytes a frame, 16 bits
      'd', 'a', 't', 'a', 0xD0, 0x07, 0x00, 0x00,  // 2000 bytes of samples
  };
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 44), std::vector<uint8_t>(canonical, canonical + 44));
  std::remove(input.c_str());
  std::remove(profile_path.c_str());
  std::remove(output.c_str());
}

// Each look at the clock is 150 ms later; the first progress shown is
// answered with "Abbrechen".
uint32_t g_fake_ticks = 0;
uint32_t fake_ticks() {
  if (g_progress.box && g_progress.cancel) PostMessageA(g_progress.box, WM_COMMAND, PROGRESS_CANCEL_ID, 0);
  return g_fake_ticks += 150;
}

// A stopped run leaves a valid file of what was done, with exact sizes.
TEST(AudioCommand, CancelledRunLeavesAValidShorterFile) {
  const double fs = 22050;
  std::vector<int16_t> x = chirp(size_t(fs * 40), fs);
  std::string input = temp("aural_long_in.wav");
  ByteWriter wav;
  wav_encode(wav_mono16(uint32_t(fs)), x.data(), x.size(), wav);
  write_bytes(input, wav.buffer());
  std::string profile_path = temp("aural_long.oap");
  ASSERT_TRUE(profile_write_file(profile_path.c_str(), small_profile()));
  std::remove(temp("aural_long.WAV").c_str());
  int code = harness::run({[&] {
    ASSERT_TRUE(audio_set_input_wav(input.c_str()));
    audio_set_profile_path(profile_path.c_str());
    ui_seams().tick_count = fake_ticks;
    SendMessageA(win_main_window(), WM_COMMAND, CMD_CALC_AUDIO_PROCESS, 0);
  }});
  EXPECT_EQ(code, 0);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(le_read_file(temp("aural_long.WAV").c_str(), bytes, 1 << 24));
  WavFormat format{};
  std::vector<int16_t> done;
  ASSERT_EQ(wav_decode(bytes.data(), bytes.size(), format, done), WAV_OK);
  EXPECT_GT(done.size(), 0u);
  EXPECT_LT(done.size(), x.size());
  EXPECT_EQ(le_get_u32(bytes.data() + 4), uint32_t(bytes.size() - 8));
  EXPECT_EQ(le_get_u32(bytes.data() + 40), uint32_t(2 * done.size()));
  EXPECT_EQ(bytes.size(), 44u + 2 * done.size());
  std::remove(input.c_str());
  std::remove(profile_path.c_str());
  std::remove(temp("aural_long.WAV").c_str());
}

namespace {

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

// A full disk: the user is told, the old output stays whole and nothing
// is played; no half-written file is left beside it.
TEST(AudioCommand, FullDiskKeepsTheOldOutputAndSaysSo) {
  std::string volume = full_volume::folder();
  if (volume.empty()) GTEST_SKIP() << "no small volume to fill (scripts/full-volume could not mount one)";
  std::string profile_path = volume + "PROF.OAP";
  std::string output = volume + "PROF.WAV";
  std::string filler = volume + "FILLER";
  ASSERT_TRUE(profile_write_file(profile_path.c_str(), small_profile()));
  ByteWriter old;
  std::vector<int16_t> before = chirp(1000, 22050);
  wav_encode(wav_mono16(22050), before.data(), before.size(), old);
  write_bytes(output, old.buffer());
  ASSERT_TRUE(full_volume::fill(filler));
  std::string input = temp("aural_full_in.wav");
  ByteWriter wav;
  std::vector<int16_t> x = chirp(22050, 22050);  // 1 s: 44 KB, more than the volume holds
  wav_encode(wav_mono16(22050), x.data(), x.size(), wav);
  write_bytes(input, wav.buffer());

  std::string played_before, played_after;
  int code = harness::run({[&] {
    ASSERT_TRUE(audio_set_input_wav(input.c_str()));
    audio_set_profile_path(profile_path.c_str());
    played_before = audio_last_played_file();
    SendMessageA(win_main_window(), WM_COMMAND, CMD_CALC_AUDIO_PROCESS, 0);
    played_after = audio_last_played_file();
  }});
  EXPECT_EQ(code, 0);
  ASSERT_EQ(harness::g_boxes.size(), 1u);
  EXPECT_EQ(harness::g_boxes[0].text, WAV_MSG_CANNOT_WRITE);
  std::vector<uint8_t> after;
  ASSERT_TRUE(le_read_file(output.c_str(), after, 1 << 20));
  EXPECT_EQ(after, old.buffer());
  EXPECT_FALSE(exists(output + ".tmp"));
  EXPECT_EQ(played_after, played_before);
  for (const std::string& path : {filler, output, profile_path, input}) std::remove(path.c_str());
}

// A profile named like the recording would have the output overwrite it.
TEST(AudioCommand, OutputOverTheInputIsRefused) {
  std::vector<int16_t> x = chirp(4000, 22050);
  std::string input = temp("aural_same.WAV");
  ByteWriter wav;
  wav_encode(wav_mono16(22050), x.data(), x.size(), wav);
  write_bytes(input, wav.buffer());
  std::string profile_path = temp("AURAL_SAME.oap");
  ASSERT_TRUE(profile_write_file(profile_path.c_str(), small_profile()));
  int code = harness::run({[&] {
    ASSERT_TRUE(audio_set_input_wav(input.c_str()));
    audio_set_profile_path(profile_path.c_str());
    SendMessageA(win_main_window(), WM_COMMAND, CMD_CALC_AUDIO_PROCESS, 0);
  }});
  EXPECT_EQ(code, 0);
  ASSERT_EQ(harness::g_boxes.size(), 1u);
  // Says that the two are one file, and which.
  char expected[1024];
  std::snprintf(expected, sizeof expected, AUDIO_MSG_INPUT_IS_OUTPUT, audio_output_path());
  EXPECT_EQ(harness::g_boxes[0].text, expected);
  EXPECT_NE(harness::g_boxes[0].text.find("AURAL_SAME.WAV"), std::string::npos);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(le_read_file(input.c_str(), bytes, 1 << 20));
  EXPECT_EQ(bytes, wav.buffer());
  std::remove(input.c_str());
  std::remove(profile_path.c_str());
}

// Refused recordings say why and are not taken: sound of another kind than
// 16-bit mono, each file's header written as recorders write it (block align
// and byte rate worked by hand), is told so, not that it cannot be read.
TEST(AudioCommand, RecordingsOfAnotherKindAreRefusedAsNotMono16) {
  struct Kind {
    const char* what;
    uint16_t channels, bits, block_align;
  };
  const Kind kinds[] = {{"stereo", 2, 16, 4}, {"8-bit", 1, 8, 1},   {"12-bit", 1, 12, 2},
                        {"24-bit", 1, 24, 3}, {"32-bit", 1, 32, 4}, {"24-bit stereo", 2, 24, 6}};
  std::string input = temp("aural_kind.wav");
  std::vector<std::string> refused;
  int code = harness::run({[&] {
    for (const Kind& k : kinds) {
      ByteWriter wav;
      const uint32_t data_bytes = 120;
      wav.bytes("RIFF", 4);
      wav.u32(36 + data_bytes);
      wav.bytes("WAVEfmt ", 8);
      wav.u32(16);
      wav.u16(1);
      wav.u16(k.channels);
      wav.u32(22050);
      wav.u32(22050u * k.block_align);
      wav.u16(k.block_align);
      wav.u16(k.bits);
      wav.bytes("data", 4);
      wav.u32(data_bytes);
      wav.zeros(data_bytes);
      write_bytes(input, wav.buffer());
      size_t before = harness::g_boxes.size();
      EXPECT_FALSE(audio_set_input_wav(input.c_str())) << k.what;
      refused.push_back(std::string(k.what) + ": " +
                        (harness::g_boxes.size() == before + 1 ? harness::g_boxes.back().text : "no single box"));
    }
  }});
  EXPECT_EQ(code, 0);
  for (size_t i = 0; i < std::size(kinds); ++i)
    EXPECT_EQ(refused.at(i), std::string(kinds[i].what) + ": " + WAV_MSG_NOT_MONO16);
  std::remove(input.c_str());
}

// A 44.1 kHz recording played in real time through the wave-out device:
// it opens, every block is queued and comes back done, and the playback ends.
TEST(AudioCommand, RealtimePlaybackOnTheNullDevice) {
  std::vector<int16_t> x = chirp(44100 / 2, 44100);
  std::string input = temp("aural_rt.wav");
  ByteWriter wav;
  wav_encode(wav_mono16(44100), x.data(), x.size(), wav);
  write_bytes(input, wav.buffer());
  std::string profile_path = temp("aural_rt.oap");
  ASSERT_TRUE(profile_write_file(profile_path.c_str(), small_profile()));
  AudioPlaybackReport report{};
  DWORD took = 0;
  int code = harness::run({[&] {
    ASSERT_TRUE(audio_set_input_wav(input.c_str()));
    audio_set_profile_path(profile_path.c_str());
    DWORD start = GetTickCount();
    SendMessageA(win_main_window(), WM_COMMAND, CMD_CALC_AUDIO_REALTIME, 0);
    took = GetTickCount() - start;
    report = audio_last_playback();
  }});
  EXPECT_EQ(code, 0);
  for (const harness::Box& box : harness::g_boxes) EXPECT_NE(box.text, AUDIO_MSG_NO_SOUND) << "no wave-out device";
  EXPECT_EQ(report.device_opened, 1);
  // 0.5 s of input at 22050 Hz in 0.2 s blocks: 3 blocks, then 20 of tail.
  EXPECT_EQ(report.blocks_queued, 23u);
  EXPECT_GE(report.blocks_done, 20u);
  EXPECT_LT(took, 60000u);
  std::remove(input.c_str());
  std::remove(profile_path.c_str());
}

namespace {

// The popup of the main menu that holds the item, found through the bar.
HMENU popup_holding(HMENU menu, UINT id) {
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
    if (GetMenuItemID(menu, i) == id) return menu;
    if (HMENU sub = GetSubMenu(menu, i))
      if (HMENU found = popup_holding(sub, id)) return found;
  }
  return nullptr;
}

std::string item_text(HMENU menu, UINT id) {
  char text[128] = "";
  GetMenuStringA(menu, id, text, sizeof text, MF_BYCOMMAND);
  return text;
}

void write_recording(const std::string& path, const std::vector<int16_t>& x, uint32_t rate) {
  ByteWriter wav;
  wav_encode(wav_mono16(rate), x.data(), x.size(), wav);
  write_bytes(path, wav.buffer());
}

bool greyed(UINT id) { return GetMenuState(GetMenu(win_main_window()), id, MF_BYCOMMAND) & MF_GRAYED; }

}  // namespace

// The auralisation items in the order of the work, each named after what
// it does, and each doing that when chosen: the profile and the recording
// are chosen in the file dialogs, the dry recording is played, the
// auralisation is written to the output file and played, and played again.
TEST(AudioCommand, AuralisationItemsSayWhatTheyDo) {
  std::string input = temp("aural_menu_in.wav");
  write_recording(input, chirp(4000, 22050), 22050);
  std::string profile_path = temp("AURAL_MENU.OAP");
  std::string output = temp("AURAL_MENU.WAV");
  ASSERT_TRUE(profile_write_file(profile_path.c_str(), small_profile()));
  std::remove(output.c_str());

  struct Item {
    UINT id;
    std::string text;
  };
  std::vector<Item> items;
  bool enabled_after = false, output_written = false;
  std::string profile_taken, input_taken, played_dry, played_written, played_again;
  auto choose = [](UINT id) { PostMessageA(win_main_window(), WM_COMMAND, id, 0); };
  int code = harness::run({
      [&] {
        HMENU popup = popup_holding(GetMenu(win_main_window()), CMD_CALC_AUDIO_PROFILE);
        ASSERT_NE(popup, nullptr);
        for (int i = 0, n = GetMenuItemCount(popup); i < n; ++i)
          items.push_back({GetMenuItemID(popup, i), item_text(popup, GetMenuItemID(popup, i))});
        harness::answer_file_dialog(profile_path);
        choose(CMD_CALC_AUDIO_PROFILE);
      },
      [&] {
        profile_taken = audio_get_profile_path();
        harness::answer_file_dialog(input);
        choose(CMD_CALC_AUDIO_INPUT);
      },
      [&] {
        input_taken = audio_input_path();
        SendMessageA(win_main_window(), WM_INITMENU, WPARAM(GetMenu(win_main_window())), 0);
        enabled_after = !greyed(CMD_CALC_AUDIO_PROCESS) && !greyed(CMD_CALC_AUDIO_PLAY_INPUT) &&
                        !greyed(CMD_CALC_AUDIO_PLAY_OUTPUT);
        SendMessageA(win_main_window(), WM_COMMAND, CMD_CALC_AUDIO_PLAY_INPUT, 0);
        played_dry = audio_last_played_file();
        SendMessageA(win_main_window(), WM_COMMAND, CMD_CALC_AUDIO_PROCESS, 0);
        played_written = audio_last_played_file();
        output_written = GetFileAttributesA(output.c_str()) != INVALID_FILE_ATTRIBUTES;
        SendMessageA(win_main_window(), WM_COMMAND, CMD_CALC_AUDIO_PLAY_INPUT, 0);
        SendMessageA(win_main_window(), WM_COMMAND, CMD_CALC_AUDIO_PLAY_OUTPUT, 0);
        played_again = audio_last_played_file();
        PlaySoundA(nullptr, nullptr, 0);
      },
  });
  EXPECT_EQ(code, 0);
  const std::vector<std::pair<UINT, std::string>> expected = {
      {CMD_CALC_AUDIO_PROFILE, "Audio-&Profil wählen..."},
      {CMD_CALC_AUDIO_INPUT, "&WAV-Eingangsdatei wählen..."},
      {CMD_CALC_AUDIO_PLAY_INPUT, "&Eingangsdatei abspielen"},
      {CMD_CALC_AUDIO_PROCESS, "Auralisation als WAV &schreiben und abspielen"},
      {CMD_CALC_AUDIO_PLAY_OUTPUT, "&Auralisation abspielen"},
  };
  ASSERT_EQ(items.size(), expected.size());
  for (size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].id, expected[i].first) << i;
    EXPECT_EQ(items[i].text, expected[i].second) << i;
  }
  EXPECT_TRUE(enabled_after);
  EXPECT_TRUE(lstrcmpiA(profile_taken.c_str(), profile_path.c_str()) == 0) << profile_taken;
  EXPECT_TRUE(lstrcmpiA(input_taken.c_str(), input.c_str()) == 0) << input_taken;
  EXPECT_EQ(played_dry, input_taken);
  EXPECT_TRUE(output_written);
  EXPECT_TRUE(lstrcmpiA(played_written.c_str(), output.c_str()) == 0) << played_written;
  EXPECT_EQ(played_again, played_written);
  for (const harness::Box& box : harness::g_boxes)
    if (box.caption != "Beschreibung") ADD_FAILURE() << "box: " << box.text;
  std::remove(input.c_str());
  std::remove(profile_path.c_str());
  std::remove(output.c_str());
}

namespace {

// A good recording with some of its header's bytes overwritten, or cut.
std::vector<uint8_t> damaged(const std::vector<uint8_t>& good, size_t offset, std::vector<uint8_t> bytes) {
  std::vector<uint8_t> file = good;
  if (bytes.empty()) file.resize(offset);
  for (size_t i = 0; i < bytes.size(); ++i) file[offset + i] = bytes[i];
  return file;
}

}  // namespace

// A damaged recording chosen in the file dialog is refused there with the
// message for an unreadable input: the recording chosen before stays the
// input, and playing and writing the auralisation go on with it.
TEST(AudioCommand, DamagedRecordingIsRefusedWhenChosen) {
  std::string good_path = temp("aural_good.wav");
  std::vector<int16_t> x = chirp(4000, 22050);
  ByteWriter good;
  wav_encode(wav_mono16(22050), x.data(), x.size(), good);
  write_bytes(good_path, good.buffer());
  std::string profile_path = temp("AURAL_DAMAGED.OAP"), output = temp("AURAL_DAMAGED.WAV");
  ASSERT_TRUE(profile_write_file(profile_path.c_str(), small_profile()));
  std::remove(output.c_str());
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
  };
  const std::vector<Case> cases = {
      {"block_align_0.wav", damaged(good.buffer(), 32, {0, 0})},
      {"rate_4294967295.wav", damaged(good.buffer(), 24, {0xFF, 0xFF, 0xFF, 0xFF})},
      {"no_channels.wav", damaged(good.buffer(), 22, {0, 0})},
      {"header_only.wav", damaged(good.buffer(), 44, {})},
  };
  std::vector<std::function<void()>> steps = {[&] {
    harness::answer_file_dialog(good_path);
    PostMessageA(win_main_window(), WM_COMMAND, CMD_CALC_AUDIO_INPUT, 0);
  }};
  std::vector<std::string> input_after;
  for (const Case& c : cases) {
    write_bytes(temp(c.name), c.file);
    steps.push_back([path = temp(c.name)] {
      harness::answer_file_dialog(path);
      PostMessageA(win_main_window(), WM_COMMAND, CMD_CALC_AUDIO_INPUT, 0);
    });
    steps.push_back([&] { input_after.push_back(audio_input_path()); });
  }
  std::string played, written_played;
  steps.push_back([&] {
    audio_set_profile_path(profile_path.c_str());
    SendMessageA(win_main_window(), WM_COMMAND, CMD_CALC_AUDIO_PLAY_INPUT, 0);
    played = audio_last_played_file();
    SendMessageA(win_main_window(), WM_COMMAND, CMD_CALC_AUDIO_PROCESS, 0);
    written_played = audio_last_played_file();
    PlaySoundA(nullptr, nullptr, 0);
  });
  int code = harness::run(steps);
  EXPECT_EQ(code, 0);
  std::vector<std::string> messages;
  for (const harness::Box& box : harness::g_boxes) messages.push_back(box.text);
  EXPECT_EQ(messages, std::vector<std::string>(cases.size(), WAV_MSG_CANNOT_READ));
  ASSERT_EQ(input_after.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_TRUE(lstrcmpiA(input_after[i].c_str(), good_path.c_str()) == 0) << cases[i].name << ": " << input_after[i];
  EXPECT_TRUE(lstrcmpiA(played.c_str(), good_path.c_str()) == 0) << played;
  EXPECT_TRUE(lstrcmpiA(written_played.c_str(), output.c_str()) == 0) << written_played;
  // The written header: 16-bit mono at the recording's rate.
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(le_read_file(output.c_str(), bytes, 1 << 20));
  ASSERT_GE(bytes.size(), 44u);
  EXPECT_EQ(le_get_u32(bytes.data() + 24), 22050u);
  EXPECT_EQ(le_get_u32(bytes.data() + 28), 44100u);
  EXPECT_EQ(le_get_u16(bytes.data() + 32), 2u);
  for (const std::string& path : {good_path, profile_path, output}) std::remove(path.c_str());
  for (const Case& c : cases) std::remove(temp(c.name).c_str());
}

// A recording whose data chunk claims more than the file holds (all bits
// set, as some recorders leave it) is taken with a word that it is shorter
// than it says; playing it plays what the file holds, and the program goes
// on answering: the next command plays again and stops the sound.
TEST(AudioCommand, RecordingShorterThanItsDataChunkIsToldAndPlayed) {
  std::vector<int16_t> x = chirp(4000, 22050);
  ByteWriter good;
  wav_encode(wav_mono16(22050), x.data(), x.size(), good);
  struct Case {
    const char* name;
    std::vector<uint8_t> file;
  };
  const std::vector<Case> cases = {
      {"claims_ffffffff.wav", damaged(good.buffer(), 40, {0xFF, 0xFF, 0xFF, 0xFF})},
      {"claims_fffffffe.wav", damaged(good.buffer(), 40, {0xFE, 0xFF, 0xFF, 0xFF})},
      {"cut_in_half.wav", damaged(good.buffer(), 44 + x.size(), {})},
  };
  std::vector<std::function<void()>> steps;
  std::vector<std::string> taken, played;
  for (const Case& c : cases) {
    write_bytes(temp(c.name), c.file);
    steps.push_back([path = temp(c.name)] {
      harness::answer_file_dialog(path);
      PostMessageA(win_main_window(), WM_COMMAND, CMD_CALC_AUDIO_INPUT, 0);
    });
    steps.push_back([&] {
      taken.push_back(audio_input_path());
      SendMessageA(win_main_window(), WM_COMMAND, CMD_CALC_AUDIO_PLAY_INPUT, 0);
      played.push_back(audio_last_played_file());
    });
    steps.push_back([] { Sleep(1500); });  // the player reaches the end of what the file holds
    steps.push_back([] { SendMessageA(win_main_window(), WM_COMMAND, CMD_CALC_AUDIO_PLAY_INPUT, 0); });
  }
  steps.push_back([] { PlaySoundA(nullptr, nullptr, 0); });
  int code = harness::run(steps);
  EXPECT_EQ(code, 0);
  std::vector<std::string> messages, expected;
  for (const harness::Box& box : harness::g_boxes) messages.push_back(box.text);
  for (const Case& c : cases) {
    char text[1024];
    std::snprintf(text, sizeof text, AUDIO_MSG_DATA_CUT, temp(c.name).c_str());
    expected.push_back(text);
  }
  EXPECT_EQ(messages, expected);
  ASSERT_EQ(taken.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_TRUE(lstrcmpiA(taken[i].c_str(), temp(cases[i].name).c_str()) == 0) << taken[i];
    EXPECT_EQ(played[i], taken[i]);
  }
  for (const Case& c : cases) std::remove(temp(c.name).c_str());
}

// A profile whose path records do not fit the file (cut to half, or cut
// within a record) is refused when chosen with the message for an invalid
// file, no description is offered, and the profile chosen before stays.
TEST(AudioCommand, DamagedProfileIsRefusedWhenChosen) {
  std::string good = temp("AURAL_GOOD.OAP");
  ASSERT_TRUE(profile_write_file(good.c_str(), small_profile()));
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(le_read_file(good.c_str(), bytes, 1 << 20));
  struct Case {
    const char* name;
    size_t kept;
  };
  const Case cases[] = {{"AURAL_HALF.OAP", bytes.size() / 2}, {"AURAL_CUT.OAP", bytes.size() - 10}};
  std::vector<std::function<void()>> steps = {[&] {
    harness::answer_file_dialog(good);
    PostMessageA(win_main_window(), WM_COMMAND, CMD_CALC_AUDIO_PROFILE, 0);
  }};
  std::vector<std::string> profile_after;
  for (const Case& c : cases) {
    write_bytes(temp(c.name), std::vector<uint8_t>(bytes.begin(), bytes.begin() + c.kept));
    steps.push_back([path = temp(c.name)] {
      harness::answer_file_dialog(path);
      PostMessageA(win_main_window(), WM_COMMAND, CMD_CALC_AUDIO_PROFILE, 0);
    });
    steps.push_back([&] { profile_after.push_back(audio_get_profile_path()); });
  }
  int code = harness::run(steps);
  EXPECT_EQ(code, 0);
  std::vector<std::string> told;
  for (const harness::Box& box : harness::g_boxes) told.push_back(box.caption == "Beschreibung" ? "Beschreibung" : box.text);
  std::vector<std::string> expected{"Beschreibung"};
  expected.insert(expected.end(), std::size(cases), "Ung\xFCltige Datei, kann nicht geladen werden");
  EXPECT_EQ(told, expected);
  ASSERT_EQ(profile_after.size(), std::size(cases));
  for (const std::string& taken : profile_after) EXPECT_TRUE(lstrcmpiA(taken.c_str(), good.c_str()) == 0) << taken;
  std::remove(good.c_str());
  for (const Case& c : cases) std::remove(temp(c.name).c_str());
}

// An output that may not be replaced, a read-only file or a folder of the
// output's name, is not touched: writing the auralisation says it cannot
// write, and nothing is moved aside or left beside it.
TEST(AudioCommand, ReadOnlyOutputOrAFolderInItsPlaceIsNotReplaced) {
  std::string input = temp("aural_guarded_in.wav");
  write_recording(input, chirp(4000, 22050), 22050);
  std::string profile_path = temp("AURAL_GUARDED.OAP"), output = temp("AURAL_GUARDED.WAV");
  ASSERT_TRUE(profile_write_file(profile_path.c_str(), small_profile()));
  ByteWriter old;
  std::vector<int16_t> before = chirp(1000, 22050);
  wav_encode(wav_mono16(22050), before.data(), before.size(), old);
  struct Case {
    const char* what;
    bool folder;
  };
  for (const Case& c : {Case{"read-only file", false}, Case{"folder", true}}) {
    if (c.folder) {
      ASSERT_TRUE(CreateDirectoryA(output.c_str(), nullptr)) << c.what;
    } else {
      write_bytes(output, old.buffer());
      ASSERT_TRUE(SetFileAttributesA(output.c_str(), FILE_ATTRIBUTE_READONLY));
    }
    int code = harness::run({[&] {
      ASSERT_TRUE(audio_set_input_wav(input.c_str()));
      audio_set_profile_path(profile_path.c_str());
      SendMessageA(win_main_window(), WM_COMMAND, CMD_CALC_AUDIO_PROCESS, 0);
    }});
    EXPECT_EQ(code, 0) << c.what;
    std::vector<std::string> messages;
    for (const harness::Box& box : harness::g_boxes) messages.push_back(box.text);
    EXPECT_EQ(messages, std::vector<std::string>{WAV_MSG_CANNOT_WRITE}) << c.what;
    DWORD attributes = GetFileAttributesA(output.c_str());
    if (c.folder) {
      EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) << c.what;
    } else {
      EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) << c.what;
      std::vector<uint8_t> after;
      EXPECT_TRUE(le_read_file(output.c_str(), after, 1 << 20) && after == old.buffer()) << c.what;
    }
    for (const char* beside : {".tmp", ".old.tmp"}) EXPECT_FALSE(exists(output + beside)) << c.what << beside;
    SetFileAttributesA(output.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (c.folder) RemoveDirectoryA(output.c_str());
    std::remove(output.c_str());
  }
  std::remove(input.c_str());
  std::remove(profile_path.c_str());
}

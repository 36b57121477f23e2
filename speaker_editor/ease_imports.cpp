/*
 * Converts EASE catalog data into speaker records. An LSP database of fixed-size entries is
 * converted entry by entry and appended to the table, while an SPK speaker file and its LOB
 * balloon file together yield one record. Per-band values are read at fixed offsets. Integer
 * fields are clamped by to_i16, and non-finite floats become zero. Balloon grids in dB are turned
 * into balloon bytes, and the LSP half balloon is mirrored and its gaps averaged.
 */
#include "speaker_editor/ease_imports.h"

#include <cmath>
#include <cstring>
#include <string>

#include "framework/le_bytes.h"
#include "framework/ui_seam.h"
#include "materials/octave_bands.h"
#include "speaker_editor/balloon_data.h"
#include "speaker_editor/import_common.h"
#include "speaker_editor/record_table.h"

namespace {

// Band b of an LSP entry starts at 548 + 508·b, so band 2 starts at byte 1564.
constexpr size_t LSP_BAND_BYTES = 508;
constexpr size_t LSP_FIRST_BAND = 548;
constexpr size_t LSP_BALLOON = 24;  // behind the band's first field
constexpr int LSP_ROWS = 19;
// Each SPK band spans three blocks, of which only the second is read.
constexpr size_t SPK_FIRST_BAND = 188;
constexpr size_t SPK_BLOCK = 492;
constexpr size_t LOB_FIRST_BAND = 5394;
constexpr size_t LOB_BLOCK = 5364;
constexpr size_t LOB_BLOCK_HEAD = 36;

void warn_efficiency(int band) {
  std::string text = std::string("Check balloon and SPL at ") + OCTAVE_BAND_NAMES[band];
  ui_message_box(text.c_str(), "Efficiency exceeds 50% !", UI_MB_OK);
}

// At most size-1 bytes are copied, so the field stays NUL-terminated; longer text is cut.
void text_field(char* field, size_t size, const uint8_t* from, size_t n) {
  std::memset(field, 0, size);
  std::memcpy(field, from, n < size - 1 ? n : size - 1);
  spked_strip_trailing_spaces(field);
}

// Values of a file that would leave the field's range are held at its edge.
int16_t to_i16(double v) {
  // Examples: NaN gives 0, -40000 gives -32768, 40000 gives 32767.
  if (!(v > -32768.0)) return v > 0 ? 32767 : (std::isnan(v) ? 0 : -32768);
  return v >= 32767.0 ? 32767 : int16_t(v);
}

float finite_or_zero(float v) { return std::isfinite(v) ? v : 0.0f; }

// The catalog's half balloon: columns 0..18 from 270 through 0 to 90
// degrees and mirrored through 180 degrees; the 10-degree gaps filled
// by power means.
void lsp_balloon(const uint8_t* entry, SpeakerRecord& record) {
  std::memset(record.balloon, 225, sizeof record.balloon);
  for (int b = 0; b < OCTAVE_BANDS; ++b) {
    const uint8_t* grid = entry + LSP_FIRST_BAND + LSP_BAND_BYTES * b + LSP_BALLOON;
    auto& band = record.balloon[b];
    for (int r = 0; r < LSP_ROWS; ++r) {
      for (int j = 0; j < LSP_ROWS; ++j) {
        // Grid bytes are quarter-dB attenuations: 12 becomes -3 dB.
        uint8_t byte = spked_db_to_balloon_byte(-grid[r * LSP_ROWS + j] / 4.0f);
        // Column j goes to (54+2j) mod 72 and to 54-2j. For j = 9 that is columns 0 and 36, and
        // together the two cover every even column 0..70.
        band[2 * r][(54 + 2 * j) % 72] = byte;
        band[2 * r][54 - 2 * j] = byte;
      }
      uint8_t* ring = band[2 * r];
      // Odd columns are averaged from their neighbours, and column 71 wraps to column 0.
      for (int p = 1; p <= 69; p += 2) ring[p] = spked_average_balloon_bytes(ring[p - 1], ring[p + 1]);
      ring[71] = spked_average_balloon_bytes(ring[70], ring[0]);
    }
    // Odd rows 1..35 are averaged from the even rows on either side.
    for (int t = 1; t <= 35; t += 2)
      for (int p = 0; p < 72; ++p) band[t][p] = spked_average_balloon_bytes(band[t - 1][p], band[t + 1][p]);
  }
}

}  // namespace

void spked_convert_lsp_record(const uint8_t* entry, SpeakerRecord& record) {
  record = SpeakerRecord{};
  lsp_balloon(entry, record);
  text_field(record.manufacturer, sizeof record.manufacturer, entry + 10, 20);
  text_field(record.type_name, sizeof record.type_name, entry, 8);
  record.kind = 1;
  for (int b = 0; b < OCTAVE_BANDS; ++b) {
    const uint8_t* band = entry + LSP_FIRST_BAND + LSP_BAND_BYTES * b;
    // Stored in tenths, so 905 becomes 90.5.
    record.sensitivity[b] = le_get_u16(band) / 10.0f;
    record.efficiency[b] = to_i16(le_get_u16(band + 2));
    record.rated_power[b] = le_get_u16(band + 4);
    record.impedance[b] = band[8];
  }
  spked_store_directivity(record);
  // warn_efficiency names the band of an efficiency warning.
  spked_store_efficiencies(record, warn_efficiency);
  spked_mark_imported(record, 2);
}

int spked_import_lsp_bytes(const uint8_t* data, size_t size) {
  // A full table refuses the whole file before anything is read.
  if (g_spked_table.count >= MAX_SPEAKER_TYPES) {
    ui_message_box(SPKED_MSG_TABLE_FULL, nullptr, UI_MB_OK);
    return 0;
  }
  // A trailing partial entry is ignored. A file shorter than one entry is reported as too short.
  size_t n = size / SPKED_LSP_RECORD_BYTES;
  if (n == 0) {
    ui_message_box(spked_short_file_text("Die EASE2.xx-Datenbank", size, SPKED_LSP_RECORD_BYTES).c_str(), nullptr,
                   UI_MB_OK);
    return 0;
  }
  // This is only a warning: entries are appended until spked_append_new_record refuses, and the
  // count appended is returned.
  if (g_spked_table.count + n > size_t(MAX_SPEAKER_TYPES))
    ui_message_box("Nicht genügend Speicherlatz für alle Datensätze", nullptr, UI_MB_OK);
  int appended = 0;
  for (size_t i = 0; i < n; ++i) {
    spked_convert_lsp_record(data + i * SPKED_LSP_RECORD_BYTES, g_spked_current);
    if (!spked_append_new_record()) break;
    ++appended;
  }
  return appended;
}

bool spked_spk_to_record(const uint8_t* spk, size_t spk_size, const uint8_t* lob, size_t lob_size,
                         SpeakerRecord& record) {
  std::string refusal;
  // Both sizes are checked, SPK first, before any field is read.
  if (spk_size < SPKED_SPK_FILE_BYTES)
    refusal = spked_short_file_text("Die EASE3.xx-Lautsprecherdatei", spk_size, SPKED_SPK_FILE_BYTES);
  else if (lob_size < SPKED_LOB_FILE_BYTES)
    refusal = spked_short_file_text("Die Balloondatei (LOB)", lob_size, SPKED_LOB_FILE_BYTES);
  if (!refusal.empty()) {
    ui_message_box(refusal.c_str(), nullptr, UI_MB_OK);
    return false;
  }
  // The record is reset only once both files pass, so a refusal leaves it untouched.
  record = SpeakerRecord{};
  text_field(record.type_name, sizeof record.type_name, spk + 30, 8);
  text_field(record.manufacturer, sizeof record.manufacturer, spk + 46, 20);
  spked_mark_imported(record, 1);
  for (int b = 0; b < OCTAVE_BANDS; ++b) {
    // The first band's block starts at 188 + 492 = 680.
    const uint8_t* used = spk + SPK_FIRST_BAND + 3 * SPK_BLOCK * b + SPK_BLOCK;
    double di = finite_or_zero(le_get_f32(used + 4));
    record.sensitivity[b] = finite_or_zero(le_get_f32(used + 8));
    record.rated_power[b] = finite_or_zero(le_get_f32(used + 16));
    record.impedance[b] = to_i16(finite_or_zero(le_get_f32(used + 20)));
    // The directivity index in dB becomes a ratio: 6 dB gives about 3.98. Field values below 1 are
    // raised to 1.
    int16_t q = spked_q_field(std::pow(10.0, di / 10.0));
    record.q_factor[b] = q < 1 ? 1 : q;
    // The stored fraction is scaled by 100, and negative results become 0.
    double efficiency = finite_or_zero(le_get_f32(used + 12)) * 100.0;
    record.efficiency[b] = to_i16(efficiency < 0 ? 0 : efficiency);
  }
  for (int b = 0; b < OCTAVE_BANDS; ++b) {
    // The first band's grid starts at 5394 + 5364 + 36 = 10794. It holds 72 columns of 37 signed
    // values in hundredths of a dB, so 300 becomes -3 dB.
    const uint8_t* grid = lob + LOB_FIRST_BAND + 3 * LOB_BLOCK * b + LOB_BLOCK + LOB_BLOCK_HEAD;
    for (int p = 0; p < 72; ++p)
      for (int t = 0; t < 37; ++t) {
        int16_t v = int16_t(le_get_u16(grid + 2 * (37 * p + t)));
        record.balloon[b][t][p] = spked_db_to_balloon_byte(v / -100.0f);
      }
  }
  return true;
}

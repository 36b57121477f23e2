/*
 * Shared pieces of the loudspeaker imports: the refusal messages, the per-band directivity and
 * efficiency fields with the mask of bands at most 50 %, the head fields of an imported record,
 * and the small text parsers of the keyword formats. The text helpers go from bytes to lines
 * (spked_text_lines), from lines to keyword values or number runs, and from values into fixed
 * NUL-padded fields.
 */
#include "speaker_editor/import_common.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "speaker_editor/balloon_data.h"

const char* const SPKED_MSG_TABLE_FULL = "Datenbank kann max. 500 LS enthalten";
const char* const SPKED_MSG_INVALID_FILE = "Ungültige Datei, kann nicht geladen werden !";
const char* const SPKED_MSG_NOT_FOUND = "Kann Datei nicht finden";

namespace {
// Efficiency fields at or below this count as valid bands.
constexpr int16_t EFFICIENCY_LIMIT = 500;  // 50 % in tenths of a per cent
}

std::string spked_short_file_text(const char* what, size_t size, size_t needed) {
  char reason[160];
  // An empty file and a short one get different reasons; both follow the invalid-file message on a
  // new line.
  if (size == 0)
    std::snprintf(reason, sizeof reason, "%s ist leer.", what);
  else
    std::snprintf(reason, sizeof reason, "%s ist zu kurz (%zu statt mindestens %zu Bytes).", what, size, needed);
  return std::string(SPKED_MSG_INVALID_FILE) + "\n" + reason;
}

void spked_store_directivity(SpeakerRecord& record) {
  for (int b = 0; b < OCTAVE_BANDS; ++b)
    record.q_factor[b] = spked_q_field(spked_band_directivity_factor(&record.balloon[0][0][0], b));
}

int16_t spked_band_efficiency_field(const SpeakerRecord& record, int band) {
  // The negated test also gives 0 for a NaN sensitivity.
  if (!(record.sensitivity[band] > 0.0f)) return 0;
  double q = spked_q_from_field(record.q_factor[band]);
  return spked_efficiency_field(spked_efficiency(record.sensitivity[band], q));
}

void spked_store_efficiencies(SpeakerRecord& record, void (*warn)(int band)) {
  record.band_mask = 0;
  for (int b = 0; b < OCTAVE_BANDS; ++b) {
    record.efficiency[b] = spked_band_efficiency_field(record, b);
    // Bit b is set for each band at or below the limit; for a band above it, warn is called
    // instead when one is given.
    if (record.efficiency[b] <= EFFICIENCY_LIMIT)
      record.band_mask |= uint16_t(1u << b);
    else if (warn)
      warn(b);
  }
  // The copy always starts equal to the mask.
  record.band_mask_copy = record.band_mask;
}

void spked_mark_imported(SpeakerRecord& record, int import_format) {
  record.format = SPK_RECORD_FORMAT;
  record.kind = 1;
  record.import_format = int16_t(import_format);
}

// Whole runs between line ends and carriage returns are copied at once: an
// import hands over files of tens of kilobytes.
std::vector<std::string> spked_text_lines(const uint8_t* data, size_t size) {
  std::vector<std::string> lines;
  const char* next = reinterpret_cast<const char*>(data);
  const char* end = next + size;
  while (next < end) {
    const char* line_end = static_cast<const char*>(std::memchr(next, '\n', size_t(end - next)));
    const char* stop = line_end ? line_end : end;
    std::string line;
    while (next < stop) {
      const char* cr = static_cast<const char*>(std::memchr(next, '\r', size_t(stop - next)));
      line.append(next, cr ? cr : stop);
      next = cr ? cr + 1 : stop;
    }
    // A final piece without an LF is kept only when it has text, so a file ending in LF gives no
    // empty last line. A CR anywhere in a line is dropped. For example, "a\r\nb" gives "a" and
    // "b".
    if (line_end || !line.empty()) lines.push_back(std::move(line));
    next = stop + (line_end ? 1 : 0);
  }
  return lines;
}

bool spked_keyword(const std::string& line, const char* keyword, std::string* value) {
  size_t n = std::strlen(keyword);
  if (line.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(line[i])) != std::tolower(static_cast<unsigned char>(keyword[i])))
      return false;
  // The character right after the keyword is skipped as a separator, so "TYPE=X" with keyword TYPE
  // gives X.
  if (value) *value = line.size() > n + 1 ? line.substr(n + 1) : std::string();
  return true;
}

bool spked_is_number_char(char c) { return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+'; }

bool spked_is_data_line(const std::string& line) { return !line.empty() && spked_is_number_char(line[0]); }

int spked_read_numbers(const std::string& line, float* out, int limit, bool* over) {
  int count = 0;
  if (over) *over = false;
  size_t i = 0;
  while (i < line.size()) {
    if (!spked_is_number_char(line[i])) {
      ++i;
      continue;
    }
    size_t start = i;
    while (i < line.size() && spked_is_number_char(line[i])) ++i;
    std::string run = line.substr(start, i - start);
    char* end = nullptr;
    float v = std::strtof(run.c_str(), &end);
    // The run that did not parse is passed over, and the scan goes on after it; "-." is one such
    // run.
    if (end == run.c_str()) continue;  // a lone sign or point
    // A number beyond the limit sets over and stops at once, returning limit.
    if (count >= limit) {
      if (over) *over = true;
      return count;
    }
    // Infinite and NaN values are stored as 0.
    out[count++] = std::isfinite(v) ? v : 0.0f;
  }
  return count;
}

void spked_set_text_field(char* field, size_t size, const std::string& text) {
  std::memset(field, 0, size);
  // At least one NUL is always left at the end; size must be at least 1.
  std::memcpy(field, text.data(), text.size() < size - 1 ? text.size() : size - 1);
}

void spked_strip_trailing_spaces(char* text) {
  size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == ' ') text[--n] = '\0';
}

float spked_power_mean_db(float a, float b) {
  double mean = (std::pow(10.0, a / 10.0) + std::pow(10.0, b / 10.0)) / 2.0;
  // The mean power has a floor of 0.001, that is -30 dB. For example, two levels of -50 dB give
  // -30 dB, and 0 dB with 10 dB gives a mean of 5.5, about 7.4 dB.
  return float(10.0 * std::log10(mean > 0.001 ? mean : 0.001));
}

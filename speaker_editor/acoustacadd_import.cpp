/*
 * Imports loudspeaker data from a foreign file set into a SpeakerRecord. A parameter file gives
 * per-band sensitivity codes, directivity indices and a power code, and seven balloon files in a
 * BALLOONS folder beside it give 36 x 72 level grids. Driver and horn files are paired across
 * successive calls through the global pairing state: a lone driver or horn stays pending, and the
 * next file of the other kind combines with it into a single loudspeaker. The balloon builder adds
 * each band's balloon maximum to the sensitivity the parameter reader left, so the parameters are
 * read into a record first.
 */
#include "speaker_editor/acoustacadd_import.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "framework/le_bytes.h"
#include "speaker_editor/balloon_data.h"
#include "speaker_editor/import_common.h"
#include "speakers/speaker_record.h"

// Kept between imports so that a driver and a horn read one after the other become one record;
// spked_reset_acoustacadd_pairing clears it.
AcoustaCaddPairing g_spked_acoustacadd_pairing;

namespace {

// Rated powers in ascending order, from 0 to 3000; spked_acoustacadd_rated_power snaps to the
// nearest entry.
const int RATED_POWERS[56] = {0,   1,   2,   4,   5,    8,    10,   12,   15,   16,   20,   25,   30,   32,
                              35,  40,  50,  60,  70,   75,   80,   90,   100,  120,  125,  150,  200,  240,
                              250, 300, 400, 500, 600,  700,  800,  900,  1000, 1100, 1200, 1300, 1400, 1500,
                              1600, 1700, 1800, 1900, 2000, 2100, 2200, 2300, 2400, 2500, 2600, 2800, 2900, 3000};
const char* const EXTENSIONS[OCTAVE_BANDS] = {".B01", ".B02", ".B05", ".B10", ".B20", ".B40", ".B80"};
constexpr size_t BALLOON_VALUES_AT = 151;
constexpr int ROWS = 36;

int16_t code_at(const uint8_t* bytes, size_t at) { return int16_t(le_get_u16(bytes + at)); }

// Codes are 1/500 dB above 130 dB, so code 5000 gives 140.0 dB; code 0 stands for no value and
// gives 0.
float sensitivity_of(int16_t code) { return code == 0 ? 0.0f : float(code / 500.0 + 130.0); }

// Q is 10^(index/10), so an index of 6 dB gives about 3.98, stored by spked_q_field as 39; a
// non-finite index counts as 0 dB, which gives Q 1.
int16_t q_of_index(float di) {
  double q = std::pow(10.0, (std::isfinite(di) ? di : 0.0f) / 10.0);
  return spked_q_field(q);
}

// Values are hundredths of a dB, so v/1000 is the power exponent: a value of -300 (-3 dB) gives
// about 0.5.
double power_of(const std::vector<int16_t>& v, int i) { return std::pow(10.0, v[size_t(i)] / 1000.0); }

// Mean power of the 72 values of one file row, as one balloon byte.
uint8_t mean_byte(const std::vector<int16_t>& v, int row) {
  double sum = 0;
  for (int k = 0; k < 72; ++k) sum += power_of(v, row * 72 + k);
  return spked_power_to_balloon_byte(float(sum / 72.0));
}

// One band from its 36 x 72 values in hundredths of a dB: the maximum
// moved to the reference, then rings between the file's rows.
void band_from_values(SpeakerRecord& record, int band, std::vector<int16_t>& v) {
  // m starts at 0, so only a positive maximum counts; on ties the first index is kept.
  int top = 0;
  int16_t m = 0;
  for (int i = 0; i < ROWS * 72; ++i)
    if (v[size_t(i)] > m) {
      m = v[size_t(i)];
      top = i;
    }
  // Shifts the grid so its maximum is 0 dB and moves that level into the band's sensitivity: a
  // maximum of 350 adds 3.5 dB.
  if (m > 0) {
    for (int16_t& x : v) x = int16_t(x - m);
    record.sensitivity[band] += m / 100.0f;
  }
  auto& rings = record.balloon[band];
  // Ring 0 is 225 (0 dB) when there was no positive maximum or the maximum lay in the first file
  // row; otherwise it is that row's mean.
  if (m <= 0 || top < 72)
    std::memset(rings[0], 225, 72);
  else
    std::memset(rings[0], mean_byte(v, 0), 72);
  // The 36 file rows lie between the 37 rings, so ring t is the mean power of rows t-1 and t, and
  // ring 36 takes the mean of the last row.
  for (int t = 1; t <= 35; ++t)
    for (int k = 0; k < 72; ++k)
      rings[t][k] = spked_power_to_balloon_byte(float((power_of(v, (t - 1) * 72 + k) + power_of(v, t * 72 + k)) / 2.0));
  std::memset(rings[36], mean_byte(v, 35), 72);
}

}  // namespace

void spked_reset_acoustacadd_pairing() { g_spked_acoustacadd_pairing = AcoustaCaddPairing{}; }

int spked_acoustacadd_rated_power(int power_code) {
  // Watts are 10^((code-16255)/422): code 16255 gives 1 W. Values of 1e6 or more are capped before
  // the int conversion.
  double watts = std::pow(10.0, (power_code - 16255) / 422.0);
  int p = watts >= 1e6 ? 1000000 : int(watts);
  if (p >= 3000) return 3000;
  // p is below 3000 here, so the search stops inside the table. The nearest entry wins, and a tie
  // goes to the upper one: 110 W lies 10 from both 100 and 120 and gives 120.
  int i = 1;
  while (RATED_POWERS[i] < p) ++i;
  if (RATED_POWERS[i] == p) return p;
  return p - RATED_POWERS[i - 1] < RATED_POWERS[i] - p ? RATED_POWERS[i - 1] : RATED_POWERS[i];
}

const char* spked_acoustacadd_manufacturer(char first_letter) {
  switch (first_letter) {
    case 'A': return "ALTEC LANSING";
    case 'D': return "DYNACORD";
    case 'E': return "ELECTRO-VOICE";
    case 'U': return "UNIVERSITY SOUND";
    default: return nullptr;
  }
}

// Byte 54 tells the device kind: blank, C, F, L and P are full-range. Byte 114 holds a correction
// in hundredths of a dB above 129. Each band has a code at 79+4i and a float directivity index at
// 120+4i.
void spked_read_acoustacadd_parameters(const uint8_t* bytes, SpeakerRecord& record, std::string& path) {
  AcoustaCaddPairing& pair = g_spked_acoustacadd_pairing;
  double correction = code_at(bytes, 114) * 0.01 - 129.0;
  char device = char(bytes[54]);
  bool full_range = device == ' ' || device == 'C' || device == 'F' || device == 'L' || device == 'P';
  record.import_format = 1;
  // A driver starts a pending pair only if no horn waits; a horn starts one, and records its path,
  // only if no driver waits.
  if (device == 'D' && !pair.horn_pending) {
    pair.driver_pending = true;
  } else if (device == 'H' && !pair.driver_pending) {
    pair.horn_pending = true;
    pair.horn_path = path;
  }
  // After the lines above, a horn that found a waiting driver has not set horn_pending, so
  // horn_after_driver holds only for it. A driver that found a waiting horn is driver_after_horn.
  bool driver_after_horn = device == 'D' && pair.horn_pending;
  bool horn_after_driver = device == 'H' && pair.driver_pending && !pair.horn_pending;
  for (int i = 0; i < OCTAVE_BANDS; ++i) {
    record.impedance[i] = 8;
    int16_t code = code_at(bytes, 79 + 4 * size_t(i));
    float di = le_get_f32(bytes + 120 + 4 * size_t(i));
    if (full_range) {
      record.sensitivity[i] = sensitivity_of(code);
      record.q_factor[i] = q_of_index(di);
      record.kind = 1;
      pair.pair_open = false;
    } else if (device == 'D' && !driver_after_horn) {
      record.sensitivity[i] = sensitivity_of(code);
      record.q_factor[i] = 10;
      pair.pair_open = true;
      record.kind = 2;
    } else if (driver_after_horn) {
      // The Q already held in record is used, and the driver's sensitivity is raised by 10 log Q
      // plus the correction.
      double q = spked_q_from_field(record.q_factor[i]);
      record.sensitivity[i] = code == 0 ? 0.0f : float(code / 500.0 + 130.0 + 10.0 * std::log10(q) + correction);
      pair.pair_open = false;
      record.kind = 1;
    } else if (device == 'H' && !horn_after_driver) {
      record.sensitivity[i] = 0.0f;
      pair.pair_open = true;
      record.kind = 3;
      record.q_factor[i] = q_of_index(di);
    } else if (horn_after_driver) {
      // The correction and the horn's directivity index are added to the sensitivity already in
      // record; a band with 0 stays 0.
      if (record.sensitivity[i] != 0.0f)
        record.sensitivity[i] = float(correction + (std::isfinite(di) ? di : 0.0f) + record.sensitivity[i]);
      pair.pair_open = false;
      record.kind = 1;
      record.q_factor[i] = q_of_index(di);
    }
    record.efficiency[i] = spked_band_efficiency_field(record, i);
    // Devices E and H get no rated power.
    if (device != 'E' && device != 'H') record.rated_power[i] = float(spked_acoustacadd_rated_power(code_at(bytes, 112)));
  }
  // The combined loudspeaker takes the horn's path, so its balloons are looked for beside the
  // horn's file.
  if (driver_after_horn) path = pair.horn_path;
  // Once no pair is open, both pending flags clear so the next file starts a fresh pairing; a
  // device of no listed kind leaves them as they are.
  if (!pair.pair_open) {
    pair.driver_pending = false;
    pair.horn_pending = false;
  }
}

// The folder keeps its last separator and the extension is cut: "C:\X\SPK.PAR" with band 0 gives
// "C:\X\BALLOONS\SPK.B01". A path without a separator gives "BALLOONS\SPK.B01".
std::string spked_acoustacadd_balloon_path(const std::string& parameter_path, int band) {
  size_t cut = parameter_path.find_last_of("\\/");
  std::string folder = cut == std::string::npos ? std::string() : parameter_path.substr(0, cut + 1);
  char separator = cut == std::string::npos ? '\\' : parameter_path[cut];
  std::string name = parameter_path.substr(cut == std::string::npos ? 0 : cut + 1);
  size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.resize(dot);
  return folder + "BALLOONS" + separator + name + EXTENSIONS[band];
}

// All seven bands are marked present, while balloon_file_mask gets bit b only for a file that was
// read. A band whose file is missing or too short is flat at byte 225 (0 dB). Directivity and
// efficiencies are worked out again after all balloons are in.
void spked_build_acoustacadd_balloon(SpeakerRecord& record, const std::string& parameter_path) {
  record.band_mask = 127;
  record.band_mask_copy = 127;
  record.balloon_file_mask = 0;
  std::vector<uint8_t> file;
  std::vector<int16_t> values(ROWS * 72);
  for (int b = 0; b < OCTAVE_BANDS; ++b) {
    std::string path = spked_acoustacadd_balloon_path(parameter_path, b);
    if (!le_read_file(path.c_str(), file, 1 << 20) || file.size() < SPKED_ACOUSTACADD_BALLOON_BYTES) {
      std::memset(record.balloon[b], 225, sizeof record.balloon[b]);
    } else {
      record.balloon_file_mask |= uint16_t(1u << b);
      for (int i = 0; i < ROWS * 72; ++i) values[size_t(i)] = int16_t(le_get_u16(&file[BALLOON_VALUES_AT + 2 * size_t(i)]));
      band_from_values(record, b, values);
    }
  }
  spked_store_directivity(record);
  for (int b = 0; b < OCTAVE_BANDS; ++b) record.efficiency[b] = spked_band_efficiency_field(record, b);
  record.format = SPK_RECORD_FORMAT;
  record.import_format = 1;
}

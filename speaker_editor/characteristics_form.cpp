#include "speaker_editor/characteristics_form.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "speaker_editor/balloon_data.h"

namespace {

std::string formatted(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// What a loudspeaker can have. A source radiating all of 1 W evenly into
// the full sphere gives 109 dB at 1 m; even the most directive horns (Q of
// a few hundred) at full efficiency stay far below 150 dB, and the least
// sensitive drivers lie far above 40 dB. No single loudspeaker takes
// 100 kW, nor reaches 170 dB at 1 m at its rated power (about 194 dB the
// pressure swing would exceed the air's own pressure). Loudspeakers on
// 100-V lines have up to about 20 kOhm.
constexpr double LEAST_SENSITIVITY_DB = 40.0, MOST_SENSITIVITY_DB = 150.0;
constexpr double MOST_POWER_W = 100000.0;
constexpr double MOST_LEVEL_DB = 170.0;
constexpr long LEAST_IMPEDANCE_OHM = 1, MOST_IMPEDANCE_OHM = 20000;

const char* const BAND_NAMES[OCTAVE_BANDS] = {"125 Hz", "250 Hz", "500 Hz", "1 kHz", "2 kHz", "4 kHz", "8 kHz"};

// The number typed in place of the text shown; false when the text is the
// one shown or no number. Read as the field stores it.
bool typed_float(const std::string& shown, const std::string& now, float& value) {
  return now != shown && std::sscanf(now.c_str(), "%f", &value) == 1;
}

bool typed_whole(const std::string& shown, const std::string& now, long& value) {
  if (now == shown) return false;
  char* end = nullptr;
  value = std::strtol(now.c_str(), &end, 10);
  return end != now.c_str();
}

void take_float(const std::string& shown, const std::string& now, float& field) {
  float value;
  if (typed_float(shown, now, value)) field = value;
}

// "Impedanz [Ohm] 1 kHz: nur von 1...20000 gültig"; range_format takes the
// bounds as %g.
std::string refusal_text(const char* field, int band, const char* range_format, double low, double high = 0.0) {
  char range[64];
  std::snprintf(range, sizeof range, range_format, low, high);
  return std::string(field) + " " + BAND_NAMES[band] + ": nur " + range + " gültig";
}

}  // namespace

std::string spked_efficiency_text(float sensitivity, int16_t q_field, const char* format) {
  return formatted(format, spked_efficiency(sensitivity, spked_q_from_field(q_field)) * 100.0);
}

CharacteristicsTexts spked_characteristics_texts(const SpeakerHead& head) {
  CharacteristicsTexts t;
  for (int i = 0; i < OCTAVE_BANDS; ++i) {
    t.power[i] = formatted("%4.1f", head.rated_power[i]);
    t.sensitivity[i] = formatted("%3.1f", head.sensitivity[i]);
    char impedance[16];
    std::snprintf(impedance, sizeof impedance, "%3d", head.impedance[i]);
    t.impedance[i] = impedance;
    t.efficiency[i] = spked_efficiency_text(head.sensitivity[i], head.q_factor[i], "%2.1f");
  }
  return t;
}

std::string spked_characteristics_refusal(const CharacteristicsTexts& shown, const CharacteristicsTexts& now,
                                          const SpeakerHead& head) {
  float power[OCTAVE_BANDS], sensitivity[OCTAVE_BANDS];
  bool changed[OCTAVE_BANDS];
  for (int i = 0; i < OCTAVE_BANDS; ++i) {
    power[i] = head.rated_power[i];
    sensitivity[i] = head.sensitivity[i];
    changed[i] = typed_float(shown.power[i], now.power[i], power[i]);
  }
  for (int i = 0; i < OCTAVE_BANDS; ++i)  // comparisons written so that NaN fails them too
    if (changed[i] && !(power[i] > 0.0f && power[i] <= MOST_POWER_W))
      return refusal_text("Nennleistung [W]", i, "größer 0 bis %g", MOST_POWER_W);
  for (int i = 0; i < OCTAVE_BANDS; ++i) {
    if (!typed_float(shown.sensitivity[i], now.sensitivity[i], sensitivity[i])) continue;
    changed[i] = true;
    if (!(sensitivity[i] >= LEAST_SENSITIVITY_DB && sensitivity[i] <= MOST_SENSITIVITY_DB))
      return refusal_text("Empfindlichkeit [dB/1W/1m]", i, "von %g...%g", LEAST_SENSITIVITY_DB, MOST_SENSITIVITY_DB);
  }
  for (int i = 0; i < OCTAVE_BANDS; ++i) {
    long impedance;
    if (typed_whole(shown.impedance[i], now.impedance[i], impedance) &&
        !(impedance >= LEAST_IMPEDANCE_OHM && impedance <= MOST_IMPEDANCE_OHM))
      return refusal_text("Impedanz [Ohm]", i, "von %g...%g", double(LEAST_IMPEDANCE_OHM), double(MOST_IMPEDANCE_OHM));
  }
  for (int i = 0; i < OCTAVE_BANDS; ++i)
    if (changed[i] && power[i] > 0.0f && !(sensitivity[i] + 10.0 * std::log10(double(power[i])) <= MOST_LEVEL_DB))
      return refusal_text("Maximalpegel [dB/1m]", i, "bis %g", MOST_LEVEL_DB) +
             "\n(Empfindlichkeit + 10 log Nennleistung)";
  return {};
}

void spked_take_characteristics(const CharacteristicsTexts& shown, const CharacteristicsTexts& now, SpeakerHead& head) {
  for (int i = 0; i < OCTAVE_BANDS; ++i) {
    take_float(shown.sensitivity[i], now.sensitivity[i], head.sensitivity[i]);
    take_float(shown.power[i], now.power[i], head.rated_power[i]);
    long impedance;
    if (typed_whole(shown.impedance[i], now.impedance[i], impedance)) head.impedance[i] = int16_t(impedance);
    if (now.efficiency[i] != shown.efficiency[i])
      head.efficiency[i] = spked_percent_text_field(now.efficiency[i].c_str(), head.efficiency[i]);
  }
}

const char* spked_uneditable_kind_text(int kind) {
  switch (kind) {
    case 1: return nullptr;
    case 2: return "Nur die Kenndaten eines Einzellautsprechers können geändert werden.\nDieser Datensatz ist ein Treiber ohne Horn.";
    case 3: return "Nur die Kenndaten eines Einzellautsprechers können geändert werden.\nDieser Datensatz ist ein Horn ohne Treiber.";
    default: return "Nur die Kenndaten eines Einzellautsprechers können geändert werden.";
  }
}

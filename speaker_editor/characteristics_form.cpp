#include "speaker_editor/characteristics_form.h"

#include <cstdio>

#include "speaker_editor/balloon_data.h"

namespace {

std::string formatted(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

void take_float(const std::string& shown, const std::string& now, float& field) {
  float value;
  if (now != shown && std::sscanf(now.c_str(), "%f", &value) == 1) field = value;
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

void spked_take_characteristics(const CharacteristicsTexts& shown, const CharacteristicsTexts& now, SpeakerHead& head) {
  for (int i = 0; i < OCTAVE_BANDS; ++i) {
    take_float(shown.sensitivity[i], now.sensitivity[i], head.sensitivity[i]);
    take_float(shown.power[i], now.power[i], head.rated_power[i]);
    int impedance;
    if (now.impedance[i] != shown.impedance[i] && std::sscanf(now.impedance[i].c_str(), "%d", &impedance) == 1)
      head.impedance[i] = int16_t(impedance);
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

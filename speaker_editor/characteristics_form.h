// The number fields of the characteristics dialog as texts: what the
// dialog shows of a record head and what it takes back on OK. A field whose
// text is still the one shown keeps its stored value, so that the rounded
// display never changes a record the user did not edit.
#pragma once
#include <string>

#include "speakers/speaker_record.h"

struct CharacteristicsTexts {
  std::string power[OCTAVE_BANDS];        // W, "%4.1f"
  std::string sensitivity[OCTAVE_BANDS];  // dB at 1 W / 1 m, "%3.1f"
  std::string impedance[OCTAVE_BANDS];    // ohm, "%3d"
  std::string efficiency[OCTAVE_BANDS];   // per cent, worked out from sensitivity and Q
};

// The efficiency in per cent of a sensitivity and a stored Q x 10, as the
// dialog shows it ("%2.1f" at opening, "%3.1f" after "Wirkungsgrad %").
std::string spked_efficiency_text(float sensitivity, int16_t q_field, const char* format);
// The texts the dialog shows of head at opening.
CharacteristicsTexts spked_characteristics_texts(const SpeakerHead& head);
// Why OK does not take the typed numbers: the first changed field, row by
// row as the dialog shows them, whose value no loudspeaker can have (not a
// finite number, a power of 0 W or less, a sensitivity, impedance or
// maximum level out of range), named with its band; empty when every
// changed field may be taken. A text that is no number is not refused: its
// field keeps the stored value.
std::string spked_characteristics_refusal(const CharacteristicsTexts& shown, const CharacteristicsTexts& now,
                                          const SpeakerHead& head);
// Takes into head each field whose text differs from the one shown; a text
// that is no number leaves its field as it is.
void spked_take_characteristics(const CharacteristicsTexts& shown, const CharacteristicsTexts& now, SpeakerHead& head);
// Why the characteristics of a record of this kind are not changed; null
// for a single loudspeaker (kind 1), the only one the dialog changes.
const char* spked_uneditable_kind_text(int kind);

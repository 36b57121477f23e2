/*
 * Checks the characteristics dialog of a single loudspeaker: the texts it shows for a stored head,
 * which typed fields OK takes back into the head, which impossible values make OK refuse with a
 * message naming field and band, and the notice for records that are not a single loudspeaker.
 * Each case builds the shown texts with spked_characteristics_texts, edits a copy as a user would,
 * and passes both to the function under test. A field therefore counts as changed only when its
 * text differs from the one shown.
 */
#include "speaker_editor/characteristics_form.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

// Two records whose rounded display differs from what is stored.
SpeakerHead kugel12() {
  // Every band holds the same values. 97.25 dB lies exactly halfway between two one-decimal texts,
  // so the shown sensitivity cannot be parsed back into the stored one.
  SpeakerHead h{};
  h.kind = 1;
  for (int i = 0; i < OCTAVE_BANDS; ++i) {
    h.sensitivity[i] = 97.25f;
    h.rated_power[i] = 120.04f;
    h.impedance[i] = 8;
    h.q_factor[i] = 10;
    h.efficiency[i] = 12;  // 1.2 %, while sensitivity and Q give 1.3 %
  }
  return h;
}

// Band 0 gets a different sensitivity and a stored efficiency that the display does not reproduce.
// Band 1 gets values of its own, so untouched fields of several kinds must survive OK.
SpeakerHead sub18() {
  SpeakerHead h = kugel12();
  h.sensitivity[0] = 97.0f;
  h.efficiency[0] = 61;
  h.efficiency[1] = 1;
  h.sensitivity[1] = 79.0f;
  return h;
}

// Compares the number arrays byte for byte, so a float that went through text and back (97.25 into
// 97.2) counts as changed.
bool same_numbers(const SpeakerHead& a, const SpeakerHead& b) {
  return std::memcmp(a.sensitivity, b.sensitivity, sizeof a.sensitivity) == 0 &&
         std::memcmp(a.rated_power, b.rated_power, sizeof a.rated_power) == 0 &&
         std::memcmp(a.impedance, b.impedance, sizeof a.impedance) == 0 &&
         std::memcmp(a.efficiency, b.efficiency, sizeof a.efficiency) == 0 &&
         std::memcmp(a.q_factor, b.q_factor, sizeof a.q_factor) == 0;
}

// OK takes a number field only when its text is no longer the one shown: a
// record the user did not edit keeps every stored value.
TEST(SpeakerCharacteristics, OnlyChangedFieldsAreTakenBack) {
  struct Case {
    const char* what;
    SpeakerHead head;
    std::function<void(CharacteristicsTexts&)> type;
    std::function<void(SpeakerHead&)> expect;  // applied to the stored head
  } cases[] = {
      {"nothing typed", kugel12(), [](CharacteristicsTexts&) {}, [](SpeakerHead&) {}},
      {"nothing typed, efficiencies 61 and 1", sub18(), [](CharacteristicsTexts&) {}, [](SpeakerHead&) {}},
      {"one sensitivity", kugel12(), [](CharacteristicsTexts& t) { t.sensitivity[2] = "95.5"; },
       [](SpeakerHead& h) { h.sensitivity[2] = 95.5f; }},
      {"one power and one impedance", kugel12(),
       [](CharacteristicsTexts& t) {
         t.power[6] = "300";
         t.impedance[0] = "4";
       },
       [](SpeakerHead& h) {
         h.rated_power[6] = 300.0f;
         h.impedance[0] = 4;
       }},
      {"efficiency worked out anew", kugel12(), [](CharacteristicsTexts& t) { t.efficiency[3] = "12.3"; },
       [](SpeakerHead& h) { h.efficiency[3] = 123; }},
      {"a shown 0.7 is stored truncated", kugel12(), [](CharacteristicsTexts& t) { t.efficiency[3] = "0.7"; },
       [](SpeakerHead& h) { h.efficiency[3] = 6; }},
      {"no number keeps the field", kugel12(),
       [](CharacteristicsTexts& t) {
         // None of these texts parse as a number, so each stored value stays.
         t.sensitivity[1] = "laut";
         t.impedance[1] = "";
         t.efficiency[1] = "?";
       },
       [](SpeakerHead&) {}},
      {"typed back to the shown text", kugel12(), [](CharacteristicsTexts& t) { t.sensitivity[0] = "97.2"; },
       [](SpeakerHead&) {}},
  };
  // taken and expected start as the same head, and only the case's expected edit is applied to
  // expected. Every field a case leaves alone must therefore come back exactly as stored.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CharacteristicsTexts shown = spked_characteristics_texts(c.head);
    CharacteristicsTexts now = shown;
    c.type(now);
    SpeakerHead taken = c.head, expected = c.head;
    spked_take_characteristics(shown, now, taken);
    c.expect(expected);
    EXPECT_TRUE(same_numbers(taken, expected));
  }
}

// OK refuses a changed field whose value no loudspeaker can have, naming
// the first such field in the dialog's order with its band; a text that is
// no number, or a stored value not typed over, is not refused.
TEST(SpeakerCharacteristics, ImpossibleValuesAreRefusedByField) {
  // The expected messages are the dialog's German texts with %s replaced by a band name. As the
  // cases show, band 0 is 125 Hz and band 6 is 8 kHz.
  const std::string power = "Nennleistung [W] %s: nur größer 0 bis 100000 gültig";
  const std::string sensitivity = "Empfindlichkeit [dB/1W/1m] %s: nur von 40...150 gültig";
  const std::string impedance = "Impedanz [Ohm] %s: nur von 1...20000 gültig";
  const std::string level = "Maximalpegel [dB/1m] %s: nur bis 170 gültig\n(Empfindlichkeit + 10 log Nennleistung)";
  // Replaces the first %s only; each message holds exactly one.
  auto in_band = [](const std::string& text, const char* band) {
    std::string out = text;
    return out.replace(out.find("%s"), 2, band);
  };
  // Band 5 holds 0 dB and 0 W, both outside the accepted ranges. This shows that untouched stored
  // values are not checked, even in a band where a power is typed.
  SpeakerHead without_data = kugel12();
  without_data.sensitivity[5] = 0.0f;  // a band an import found no data for
  without_data.rated_power[5] = 0.0f;
  struct Case {
    const char* what;
    SpeakerHead head;
    std::function<void(CharacteristicsTexts&)> type;
    std::string refusal;  // empty: taken
  } cases[] = {
      {"negative power", kugel12(), [](CharacteristicsTexts& t) { t.power[1] = "-50"; }, in_band(power, "250 Hz")},
      {"power of 0 W", kugel12(), [](CharacteristicsTexts& t) { t.power[0] = "0"; }, in_band(power, "125 Hz")},
      {"infinite power", kugel12(), [](CharacteristicsTexts& t) { t.power[6] = "1e39"; }, in_band(power, "8 kHz")},
      {"power not a number", kugel12(), [](CharacteristicsTexts& t) { t.power[2] = "nan"; }, in_band(power, "500 Hz")},
      {"power of 150 kW", kugel12(), [](CharacteristicsTexts& t) { t.power[3] = "150000"; }, in_band(power, "1 kHz")},
      {"sensitivity of 1e9 dB", kugel12(), [](CharacteristicsTexts& t) { t.sensitivity[3] = "1e9"; },
       in_band(sensitivity, "1 kHz")},
      {"sensitivity below 40 dB", kugel12(), [](CharacteristicsTexts& t) { t.sensitivity[4] = "39.9"; },
       in_band(sensitivity, "2 kHz")},
      {"sensitivity -inf", kugel12(), [](CharacteristicsTexts& t) { t.sensitivity[5] = "-inf"; },
       in_band(sensitivity, "4 kHz")},
      {"impedance of 0", kugel12(), [](CharacteristicsTexts& t) { t.impedance[6] = "0"; }, in_band(impedance, "8 kHz")},
      {"impedance beyond 16 bits", kugel12(), [](CharacteristicsTexts& t) { t.impedance[0] = "70000"; },
       in_band(impedance, "125 Hz")},
      {"150 dB on 10 kW", kugel12(),
       [](CharacteristicsTexts& t) {
         // 150 dB is the top of the sensitivity range, but 150 + 10 log 10000 = 190 dB exceeds the
         // 170 dB level limit.
         t.sensitivity[2] = "150";
         t.power[2] = "10000";
       },
       in_band(level, "500 Hz")},
      {"the power row is named before the sensitivity row", kugel12(),
       [](CharacteristicsTexts& t) {
         // Sensitivity in band 0 comes before power in band 6 by band, yet the power row is named
         // first: rows are checked before bands.
         t.sensitivity[0] = "1e9";
         t.power[6] = "-1";
       },
       in_band(power, "8 kHz")},
      {"the bounds themselves", kugel12(),
       [](CharacteristicsTexts& t) {
         // Each value sits exactly on its bound. 150 dB with 100 W gives 150 + 20 = 170 dB, the
         // level limit itself, and 70 dB with 100000 W gives 120 dB.
         t.power[0] = "100000";
         t.sensitivity[0] = "70";
         t.sensitivity[1] = "150";
         t.power[1] = "100";  // 170 dB
         t.sensitivity[2] = "40";
         t.impedance[0] = "1";
         t.impedance[1] = "20000";
       },
       ""},
      {"texts that are no number", kugel12(),
       [](CharacteristicsTexts& t) {
         t.power[0] = "viel";
         t.sensitivity[1] = "";
         t.impedance[2] = "Ohm";
       },
       ""},
      {"a band without data left as it is", without_data, [](CharacteristicsTexts& t) { t.power[0] = "300"; }, ""},
      {"a band without data given a power only", without_data, [](CharacteristicsTexts& t) { t.power[5] = "300"; },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CharacteristicsTexts shown = spked_characteristics_texts(c.head);
    CharacteristicsTexts now = shown;
    c.type(now);
    // An empty refusal means OK may take the texts.
    EXPECT_EQ(spked_characteristics_refusal(shown, now, c.head), c.refusal);
  }
}

// The stored 97.25 is exactly halfway and shows as 97.2, and impedance is padded to three places.
// Efficiency is worked out from sensitivity and Q, not read from the stored field: 97 dB with Q
// field 10 (Q 1.0) gives 10^-1.2, about 6.3 %.
TEST(SpeakerCharacteristics, DisplayRoundsWhatIsStored) {
  const SpeakerHead h = sub18();
  const CharacteristicsTexts t = spked_characteristics_texts(h);
  EXPECT_EQ(t.sensitivity[0], "97.0");
  EXPECT_EQ(t.sensitivity[2], "97.2");  // 97.25 is stored
  EXPECT_EQ(t.power[0], "120.0");
  EXPECT_EQ(t.impedance[0], "  8");
  EXPECT_EQ(t.efficiency[0], "6.3");  // from sensitivity and Q; the stored field says 6.1
  // 109 dB with Q 1.0 is an efficiency of 1.0, shown as 100.0 percent.
  EXPECT_EQ(spked_efficiency_text(109.0f, 10, "%3.1f"), "100.0");
}

// Kind 1 is editable and gets no notice. Kinds 2 and 3 add a line saying what the record is, and
// kind 0 gets the first line alone.
TEST(SpeakerCharacteristics, OnlyASingleLoudspeakerIsChanged) {
  EXPECT_EQ(spked_uneditable_kind_text(1), nullptr);
  EXPECT_STREQ(spked_uneditable_kind_text(3),
               "Nur die Kenndaten eines Einzellautsprechers können geändert werden.\nDieser Datensatz ist ein Horn ohne Treiber.");
  EXPECT_STREQ(spked_uneditable_kind_text(2),
               "Nur die Kenndaten eines Einzellautsprechers können geändert werden.\nDieser Datensatz ist ein Treiber ohne Horn.");
  EXPECT_STREQ(spked_uneditable_kind_text(0), "Nur die Kenndaten eines Einzellautsprechers können geändert werden.");
}

}  // namespace

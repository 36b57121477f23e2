#include "speaker_editor/characteristics_form.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

// Two records whose rounded display differs from what is stored.
SpeakerHead kugel12() {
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

SpeakerHead sub18() {
  SpeakerHead h = kugel12();
  h.sensitivity[0] = 97.0f;
  h.efficiency[0] = 61;
  h.efficiency[1] = 1;
  h.sensitivity[1] = 79.0f;
  return h;
}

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
         t.sensitivity[1] = "laut";
         t.impedance[1] = "";
         t.efficiency[1] = "?";
       },
       [](SpeakerHead&) {}},
      {"typed back to the shown text", kugel12(), [](CharacteristicsTexts& t) { t.sensitivity[0] = "97.2"; },
       [](SpeakerHead&) {}},
  };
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

TEST(SpeakerCharacteristics, DisplayRoundsWhatIsStored) {
  const SpeakerHead h = sub18();
  const CharacteristicsTexts t = spked_characteristics_texts(h);
  EXPECT_EQ(t.sensitivity[0], "97.0");
  EXPECT_EQ(t.sensitivity[2], "97.2");  // 97.25 is stored
  EXPECT_EQ(t.power[0], "120.0");
  EXPECT_EQ(t.impedance[0], "  8");
  EXPECT_EQ(t.efficiency[0], "6.3");  // from sensitivity and Q; the stored field says 6.1
  EXPECT_EQ(spked_efficiency_text(109.0f, 10, "%3.1f"), "100.0");
}

TEST(SpeakerCharacteristics, OnlyASingleLoudspeakerIsChanged) {
  EXPECT_EQ(spked_uneditable_kind_text(1), nullptr);
  EXPECT_STREQ(spked_uneditable_kind_text(3),
               "Nur die Kenndaten eines Einzellautsprechers können geändert werden.\nDieser Datensatz ist ein Horn ohne Treiber.");
  EXPECT_STREQ(spked_uneditable_kind_text(2),
               "Nur die Kenndaten eines Einzellautsprechers können geändert werden.\nDieser Datensatz ist ein Treiber ohne Horn.");
  EXPECT_STREQ(spked_uneditable_kind_text(0), "Nur die Kenndaten eines Einzellautsprechers können geändert werden.");
}

}  // namespace

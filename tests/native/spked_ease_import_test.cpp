/*
 * Tests the import of two binary loudspeaker formats into speaker records. The first format is a
 * catalog of fixed 4096-byte entries read by spked_import_lsp_bytes; the second is a speaker file
 * paired with a balloon file, read by spked_spk_to_record. The builders lsp_entry, spk_file and
 * lob_file write only the fields the checks read, at fixed offsets, and leave every other byte
 * zero. The fixture routes message boxes to record_box so each dialog lands in g_boxes, and it
 * empties the shared record table before and after each test, so every test starts with a count of
 * 0.
 */
#include "speaker_editor/ease_imports.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "framework/le_bytes.h"
#include "framework/ui_seam.h"
#include "speaker_editor/record_table.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One captured dialog: its text and its caption.
struct Box {
  std::string text, caption;
};
// Shared by all tests; SetUp clears it, so it holds only the dialogs of the running test.
std::vector<Box> g_boxes;
// Stands in for the message box. A null caption is kept as an empty string, and the answer is
// always UI_IDOK, so code that waits for a confirmation goes on.
int record_box(const char* text, const char* caption, unsigned) {
  g_boxes.push_back({text, caption ? caption : ""});
  return UI_IDOK;
}

class EaseImport : public ::testing::Test {
 protected:
  void SetUp() override {
    // The seams are reset before record_box is installed, so no hook left by an earlier test stays
    // active.
    ui_reset_seams();
    ui_seams().message_box = record_box;
    g_boxes.clear();
    spked_clear_table();
  }
  void TearDown() override {
    spked_clear_table();
    ui_reset_seams();
  }
};

// A catalog entry: attenuation 40 (-10 dB) at row 1 column 0 and 8 (-2 dB)
// at row 0 column 18 of every band; sensitivity in tenths of a dB.
Bytes lsp_entry(const char* name, uint16_t sensitivity) {
  // 4096 bytes is one whole entry; the refusal test further down shows that any shorter size is
  // rejected.
  Bytes e(4096, 0);
  std::memcpy(&e[0], name, std::strlen(name));
  // The manufacturer field is padded with blanks to 20 bytes; the import is expected to strip
  // them.
  std::memcpy(&e[10], "Katalog GmbH        ", 20);
  for (int b = 0; b < 7; ++b) {
    // Seven bands of 508 bytes start at offset 548. In each band: sensitivity u16 at 0, a u16 at
    // 2, rated power u16 at 4, impedance byte at 8, and an attenuation grid from 24 in rows of 19
    // bytes.
    uint8_t* band = &e[548 + 508 * b];
    le_put_u16(band, sensitivity);
    le_put_u16(band + 2, 77);
    le_put_u16(band + 4, 250);
    band[8] = 16;
    // Row 1, column 0 is byte 24 + 19 = 43 of the band.
    band[24 + 1 * 19 + 0] = 40;
    band[24 + 0 * 19 + 18] = 8;
  }
  return e;
}

TEST_F(EaseImport, CatalogRecordsBecomeRecords) {
  Bytes catalog = lsp_entry("AB      ", 900);
  // 1400 tenths is 140.0 dB.
  Bytes second = lsp_entry("LOUD", 1400);  // far above 50 % efficiency
  catalog.insert(catalog.end(), second.begin(), second.end());
  // 1000 bytes is less than one 4096-byte entry, so the import skips them and the count stays 2.
  catalog.resize(catalog.size() + 1000, 0xEE);  // a partial block is no record
  EXPECT_EQ(spked_import_lsp_bytes(catalog.data(), catalog.size()), 2);
  ASSERT_EQ(g_spked_table.count, 2);
  SpeakerRecord r;
  ASSERT_TRUE(spked_decode_slot(0, r));
  EXPECT_STREQ(r.type_name, "AB");
  EXPECT_STREQ(r.manufacturer, "Katalog GmbH");
  // 900 tenths becomes 90.0 dB.
  EXPECT_FLOAT_EQ(r.sensitivity[0], 90.0f);
  EXPECT_FLOAT_EQ(r.rated_power[2], 250.0f);
  EXPECT_EQ(r.impedance[6], 16);
  EXPECT_EQ(r.import_format, 2);
  EXPECT_EQ(r.kind, 1);
  // Balloon bytes run 5 per dB down from 225 (0 dB), so -10 dB is 225 - 50 = 175 and -2 dB is 215.
  EXPECT_EQ(r.balloon[0][0][0], 225);    // byte 0: 0 dB
  EXPECT_EQ(r.balloon[0][2][54], 175);   // column 0 at 270 degrees: -10 dB
  EXPECT_EQ(r.balloon[0][0][18], 215);   // column 18 at 90 degrees: -2 dB
  // 10 log10((0.1 + 1) / 2) = -2.596 dB, so 225 - 12.98 = 212.02, which is stored as 212.
  EXPECT_EQ(r.balloon[0][2][53], 212);   // power mean of -10 dB and 0 dB: -2.6 dB, truncated
  EXPECT_EQ(r.balloon[0][1][54], 212);   // odd ring: power mean of its neighbours
  EXPECT_GE(r.q_factor[0], 10);
  // q_factor is read in tenths here. For 90 dB and q at least 10, the result is at most 10^-1.9 x
  // 1000 = 12.
  EXPECT_EQ(r.efficiency[0], int16_t(std::pow(10.0, (90.0 - 10 * std::log10(r.q_factor[0] / 10.0) - 109) / 10) * 1000));
  EXPECT_EQ(r.band_mask, 127);
  // The loud one is kept, with one warning per band.
  ASSERT_EQ(g_boxes.size(), 7u);
  EXPECT_EQ(g_boxes[0].text, "Check balloon and SPL at 125 Hz");
  EXPECT_EQ(g_boxes[6].text, "Check balloon and SPL at 8 kHz");
  EXPECT_EQ(g_boxes[0].caption, "Efficiency exceeds 50% !");
  ASSERT_TRUE(spked_decode_slot(1, r));
  EXPECT_EQ(r.band_mask, 0);
  // 10^(3.1) x 1000 is far beyond int16, so the value stops at 32767.
  EXPECT_EQ(r.efficiency[0], 32767);  // held in its field
}

TEST_F(EaseImport, CatalogsStopAtAFullTable) {
  Bytes catalog = lsp_entry("A", 900);
  Bytes second = lsp_entry("B", 900);
  catalog.insert(catalog.end(), second.begin(), second.end());
  // 499 empty records leave room for exactly one more in the 500-slot table.
  for (int i = 0; i < 499; ++i) spked_insert_record(SpeakerRecord{}, nullptr);
  // The first entry takes the last slot. The second one raises the not-enough-room box, and the
  // return value counts only the imported entry.
  EXPECT_EQ(spked_import_lsp_bytes(catalog.data(), catalog.size()), 1);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].text, "Nicht genügend Speicherlatz für alle Datensätze");
  g_boxes.clear();
  // With the table already full, nothing is imported and a different message is shown.
  EXPECT_EQ(spked_import_lsp_bytes(catalog.data(), catalog.size()), 0);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].text, "Datenbank kann max. 500 LS enthalten");
}

// 10520 bytes is the smallest size accepted. The type name sits at 30 and the manufacturer at 46.
// Seven band blocks of 1476 bytes start at 188, and at 492 into each block come floats:
// directivity index +4, sensitivity +8, a value +12 read back as efficiency 150, +16, and
// impedance 7.9, which is read back as 7.
Bytes spk_file(float di) {
  Bytes f(10520, 0);
  // The type name ends at the first blank, giving "SPK3".
  std::memcpy(&f[30], "SPK3    rest....", 16);
  std::memcpy(&f[46], "Drei GmbH   ", 12);
  for (int b = 0; b < 7; ++b) {
    uint8_t* used = &f[188 + 1476 * b + 492];
    le_put_f32(used + 4, di);
    le_put_f32(used + 8, 95.0f);
    le_put_f32(used + 12, 1.5f);
    le_put_f32(used + 16, 400.0f);
    le_put_f32(used + 20, 7.9f);
  }
  return f;
}

// 118038 bytes is the smallest size accepted. A 5394-byte head is followed by three 5364-byte
// blocks per band. Only the second block of each band is read, 36 bytes in, as u16 values in
// hundredths of a dB, so 1000 stands for -10 dB.
Bytes lob_file() {
  Bytes f(118038, 0);
  for (int b = 0; b < 7; ++b) {
    size_t grid = 5394 + 5364 * 3 * size_t(b) + 5364 + 36;
    le_put_u16(&f[grid + 2 * (37 * 3 + 2)], 1000);  // azimuth 15, polar 10 degrees: -10 dB
    le_put_u16(&f[5394 + 5364 * 3 * size_t(b) + 2 * (37 * 3 + 2) + 36], 500);  // the first block is not used
  }
  return f;
}

TEST_F(EaseImport, SpeakerFileWithItsBalloon) {
  Bytes spk = spk_file(-20.0f), lob = lob_file();
  SpeakerRecord r;
  ASSERT_TRUE(spked_spk_to_record(spk.data(), spk.size(), lob.data(), lob.size(), r));
  EXPECT_STREQ(r.type_name, "SPK3");
  EXPECT_STREQ(r.manufacturer, "Drei GmbH");
  // The stored q is 10^(DI/10) in tenths: for -20 dB that is 0.1 tenths, raised to 1. For 6 dB it
  // is 3.98 x 10 = 39.8, stored as 39.
  EXPECT_EQ(r.q_factor[0], 1);  // an index of -20 dB stores at least 1
  EXPECT_FLOAT_EQ(r.sensitivity[4], 95.0f);
  EXPECT_EQ(r.impedance[4], 7);
  EXPECT_EQ(r.efficiency[4], 150);
  EXPECT_EQ(r.import_format, 1);
  // Grid row 3 (azimuth) and column 2 (polar) land at balloon[band][2][3], giving 225 - 50 = 175.
  // The transposed index keeps 0 dB.
  EXPECT_EQ(r.balloon[5][2][3], 175);
  EXPECT_EQ(r.balloon[5][3][2], 225);
  spk = spk_file(6.0f);
  ASSERT_TRUE(spked_spk_to_record(spk.data(), spk.size(), lob.data(), lob.size(), r));
  EXPECT_EQ(r.q_factor[0], 39);
  EXPECT_TRUE(g_boxes.empty());
  const std::string invalid = "Ungültige Datei, kann nicht geladen werden !\n";
  struct Case {
    size_t spk, lob;
    std::string said;
  } shorts[] = {
      {10519, 118038, invalid + "Die EASE3.xx-Lautsprecherdatei ist zu kurz (10519 statt mindestens 10520 Bytes)."},
      {10520, 118037, invalid + "Die Balloondatei (LOB) ist zu kurz (118037 statt mindestens 118038 Bytes)."},
      {10520, 0, invalid + "Die Balloondatei (LOB) ist leer."},
      {0, 0, invalid + "Die EASE3.xx-Lautsprecherdatei ist leer."},
  };
  // The speaker file is checked before the balloon file, so the {0, 0} case reports the speaker
  // file. An empty input gets its own text instead of the too-short one.
  for (const Case& c : shorts) {
    g_boxes.clear();
    EXPECT_FALSE(spked_spk_to_record(spk.data(), c.spk, lob.data(), c.lob, r));
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].text, c.said);
  }
}

// A catalog without one whole record is refused with a word saying why.
TEST_F(EaseImport, CatalogWithoutAWholeRecordIsRefusedWithItsReason) {
  // The whole entry is passed each time, but with a smaller size, so only the size decides the
  // refusal.
  const Bytes entry = lsp_entry("A", 900);
  const std::string invalid = "Ungültige Datei, kann nicht geladen werden !\n";
  struct Case {
    size_t size;
    std::string said;
  } cases[] = {
      {0, invalid + "Die EASE2.xx-Datenbank ist leer."},
      {1, invalid + "Die EASE2.xx-Datenbank ist zu kurz (1 statt mindestens 4096 Bytes)."},
      {4095, invalid + "Die EASE2.xx-Datenbank ist zu kurz (4095 statt mindestens 4096 Bytes)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    g_boxes.clear();
    EXPECT_EQ(spked_import_lsp_bytes(entry.data(), c.size), 0);
    // A refused catalog inserts nothing into the table.
    EXPECT_EQ(g_spked_table.count, 0);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].text, c.said);
  }
}

}  // namespace

/*
 * Tests the absorber database file, the project material table, and the purging of materials that
 * no room face uses. The file tests build a database image byte by byte with file_bytes, write it
 * to a temporary path and load it through mat_load_absorber_db. The loader fills the globals
 * g_absorber_db and g_absorber_db_path, and any message box it raises is captured in g_messages.
 * The table tests copy records from g_absorber_db into g_material_table through
 * mat_add_from_database. The face tests append draw objects to the object store and call
 * mat_purge_unused. All of these share global state, so each fixture's SetUp clears the globals
 * before a test runs.
 */
#include "materials/material.h"
#include "project/face_materials.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "acoustics/rt60.h"
#include "cad/cad_state.h"
#include "cad/obj_store.h"
#include "framework/ui_seam.h"
#include "tests/native/recorded_messages.h"

namespace {

// Gives every field a distinct value so that offsets and round trips can be checked. Coefficients
// rise by 0.01 per band: with alpha 0.5, band 6 is 0.5 + 0.06 = 0.56, the value checked after
// loading. The reserved bytes are marked so a test can show they are loaded and saved unchanged.
MaterialRecord make_record(const char* name, float alpha) {
  MaterialRecord record{};
  std::strcpy(record.name, name);
  std::snprintf(record.description, sizeof record.description, "%s description", name);
  std::strcpy(record.category, "Wand");
  for (int band = 0; band < OCTAVE_BANDS; ++band) record.absorption[band] = alpha + 0.01f * band;
  record.reserved1[0] = 0x5A;  // reserved bytes travel unchanged
  record.reserved3[27] = 0xA5;
  return record;
}

// A database file built byte by byte, independent of the writer.
std::vector<uint8_t> file_bytes(const std::vector<MaterialRecord>& records) {
  // The header stays zero apart from the 30 identification bytes, so bytes 30 and 31 are zero. The
  // tests address the first record at byte 32.
  std::vector<uint8_t> bytes(ABSORBER_DB_HEADER_BYTES, 0);
  std::memcpy(bytes.data(), "ORVANTE ABSORBER DATABASE V1.1", 30);
  for (const MaterialRecord& record : records) {
    // A record image is 256 bytes: name 23 bytes at 0, description 80 at 23, reserved1 9 at 103,
    // seven floats at 112 to 139, bytes 140 to 147 left zero, category 80 at 148 and reserved3 28
    // at 228.
    uint8_t image[256] = {};
    std::memcpy(image, record.name, 23);
    std::memcpy(image + 23, record.description, 80);
    std::memcpy(image + 103, record.reserved1, 9);
    for (int band = 0; band < 7; ++band) {
      uint32_t bits;
      std::memcpy(&bits, &record.absorption[band], 4);
      // Each coefficient's bit pattern is written low byte first, so the image is little-endian
      // whatever the host byte order.
      for (int i = 0; i < 4; ++i) image[112 + 4 * band + i] = static_cast<uint8_t>(bits >> (8 * i));
    }
    std::memcpy(image + 148, record.category, 80);
    std::memcpy(image + 228, record.reserved3, 28);
    bytes.insert(bytes.end(), image, image + 256);
  }
  return bytes;
}

// SetUp sends message boxes to record_message and empties the loaded database and its path, so
// every test starts with no table loaded. TearDown restores the seams and deletes the file.
class MaterialFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_messages.clear();
    ui_seams().message_box = record_message;
    std::memset(&g_absorber_db, 0, sizeof g_absorber_db);
    g_absorber_db_path[0] = 0;
    path_ = ::testing::TempDir() + "material_test.oab";
  }
  void TearDown() override {
    ui_reset_seams();
    std::remove(path_.c_str());
  }
  void write_file(const std::vector<uint8_t>& bytes) {
    std::FILE* file = std::fopen(path_.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    // An empty vector produces a zero-length file, which the empty-file case needs.
    if (!bytes.empty()) {
      ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
    }
    std::fclose(file);
  }
  std::vector<uint8_t> read_back() {
    std::vector<uint8_t> bytes;
    std::FILE* file = std::fopen(path_.c_str(), "rb");
    // A missing file reads back as an empty vector.
    if (!file) return bytes;
    int c;
    while ((c = std::fgetc(file)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(file);
    return bytes;
  }
  std::string path_;
};

TEST_F(MaterialFileTest, HandBuiltFileLoadsAndSavesByteForByte) {
  std::vector<MaterialRecord> records = {make_record("Beton", 0.01f), make_record("Teppich", 0.2f),
                                         make_record("Vorhang", 0.5f)};
  std::vector<uint8_t> bytes = file_bytes(records);
  std::vector<uint8_t> with_tail = bytes;
  // The 100 extra bytes are less than one 256-byte record. The load must ignore them and the save
  // must write only the three whole records, which is why read_back is compared with bytes and not
  // with with_tail.
  with_tail.resize(bytes.size() + 100, 0x77);  // a partial record is ignored
  write_file(with_tail);

  ASSERT_TRUE(mat_load_absorber_db(path_.c_str()));
  EXPECT_TRUE(g_messages.empty());
  EXPECT_STREQ(g_absorber_db_path, path_.c_str());
  ASSERT_EQ(g_absorber_db.count, 3);
  EXPECT_STREQ(g_absorber_db.records[1].name, "Teppich");
  EXPECT_STREQ(g_absorber_db.records[1].description, "Teppich description");
  EXPECT_STREQ(g_absorber_db.records[1].category, "Wand");
  EXPECT_FLOAT_EQ(g_absorber_db.records[2].absorption[6], 0.56f);
  EXPECT_EQ(g_absorber_db.records[0].reserved3[27], 0xA5);

  ASSERT_TRUE(mat_save_absorber_db_to(path_.c_str()));
  EXPECT_EQ(read_back(), bytes);
}

// Each damaged file is checked twice. mat_read_absorber_file reports the specific status into a
// scratch table, and mat_load_absorber_db must then fail with exactly one message. The one-record
// table and its path, loaded before the loop, must survive every case.
TEST_F(MaterialFileTest, DamagedFilesAreRefusedAndKeepTheLoadedDatabase) {
  g_absorber_db.count = 1;
  g_absorber_db.records[0] = make_record("Alt", 0.3f);
  std::strcpy(g_absorber_db_path, "ALT.OAB");

  std::vector<uint8_t> good = file_bytes({make_record("Neu", 0.1f)});
  std::vector<uint8_t> nan_file = good, above_one = good, negative = good, ident30 = good;
  const float nan = std::nanf("");
  // Offsets from 32 + 112 select coefficients of the first record: +0 is band 0, +8 is band 2 and
  // +24 is band 6.
  std::memcpy(&nan_file[32 + 112 + 8], &nan, 4);
  const float big = 1.5f, below = -0.1f;
  std::memcpy(&above_one[32 + 112], &big, 4);
  std::memcpy(&negative[32 + 112 + 24], &below, 4);
  ident30[30] = '!';
  // 201 records is one more than the 200 that the edge test shows still load.
  std::vector<uint8_t> oversized = file_bytes(std::vector<MaterialRecord>(201, make_record("X", 0.1f)));
  // Twenty bytes end inside the 30-byte identification.
  std::vector<uint8_t> truncated(good.begin(), good.begin() + 20);
  std::vector<uint8_t> wrong = good;
  wrong[0] = 'X';

  struct Case { const char* what; std::vector<uint8_t> bytes; AbsorberDbStatus status; };
  const Case cases[] = {
      {"NaN coefficient", nan_file, AbsorberDbStatus::bad_record},
      {"coefficient above 1", above_one, AbsorberDbStatus::bad_record},
      {"negative coefficient", negative, AbsorberDbStatus::bad_record},
      {"201 records", oversized, AbsorberDbStatus::too_many},
      {"cut inside the identification", truncated, AbsorberDbStatus::bad_ident},
      {"empty file", {}, AbsorberDbStatus::bad_ident},
      {"wrong identification", wrong, AbsorberDbStatus::bad_ident},
      {"byte 30 not zero", ident30, AbsorberDbStatus::bad_ident},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(c.bytes);
    MaterialTable scratch{};
    EXPECT_EQ(mat_read_absorber_file(path_.c_str(), scratch), c.status);
    g_messages.clear();
    EXPECT_FALSE(mat_load_absorber_db(path_.c_str()));
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0], "Ung\xFCltige Datei, kann nicht geladen werden");
    EXPECT_EQ(g_absorber_db.count, 1);
    EXPECT_STREQ(g_absorber_db.records[0].name, "Alt");
    EXPECT_STREQ(g_absorber_db_path, "ALT.OAB");
  }
}

TEST_F(MaterialFileTest, EdgeFilesThatLoad) {
  // Byte 31 is not examined; 200 records fit; unterminated texts are cut.
  std::vector<uint8_t> bytes = file_bytes(std::vector<MaterialRecord>(200, make_record("Y", 0.0f)));
  // The name, description and category fields are filled without a terminator. The loaded texts
  // come back one byte shorter than their fields: 22, 79 and 79 characters.
  bytes[31] = 'Z';
  std::memset(&bytes[32], 'N', 23);
  std::memset(&bytes[32 + 23], 'D', 80);
  std::memset(&bytes[32 + 148], 'K', 80);
  write_file(bytes);
  ASSERT_TRUE(mat_load_absorber_db(path_.c_str()));
  EXPECT_EQ(g_absorber_db.count, 200);
  EXPECT_EQ(std::strlen(g_absorber_db.records[0].name), 22u);
  EXPECT_EQ(std::strlen(g_absorber_db.records[0].description), 79u);
  EXPECT_EQ(std::strlen(g_absorber_db.records[0].category), 79u);

  // A file holding only the header loads as a database with zero records.
  write_file(file_bytes({}));  // identification only: an empty database
  ASSERT_TRUE(mat_load_absorber_db(path_.c_str()));
  EXPECT_EQ(g_absorber_db.count, 0);
}

TEST_F(MaterialFileTest, MissingFileChangesNothingSilently) {
  g_absorber_db.count = 2;
  // A missing file returns false with no message and leaves the loaded count untouched.
  EXPECT_FALSE(mat_load_absorber_db((path_ + ".missing").c_str()));
  EXPECT_TRUE(g_messages.empty());
  EXPECT_EQ(g_absorber_db.count, 2);
}

TEST_F(MaterialFileTest, FailedSaveIsReportedAndKeepsTheTable) {
  g_absorber_db.count = 1;
  g_absorber_db.records[0] = make_record("Bleibt", 0.4f);
  // The temporary folder itself is passed as the file name, so opening it for writing fails and
  // the save must report it.
  std::string folder_path = ::testing::TempDir();  // a folder cannot be opened as a file
  EXPECT_FALSE(mat_save_absorber_db_to(folder_path.c_str()));
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0], "Kann Datei nicht speichern -Schreibschutz?");
  EXPECT_STREQ(g_absorber_db.records[0].name, "Bleibt");
}

// Project table rules: reuse by name, the last free slot, append, full.
class MaterialTableTest : public ::testing::Test {
 protected:
  // mat_reset_table runs after the table is zeroed, putting the default material in slot 0 with a
  // count of 1. New names therefore start at slot 1.
  void SetUp() override {
    std::memset(&g_material_table, 0, sizeof g_material_table);
    std::memset(&g_absorber_db, 0, sizeof g_absorber_db);
    mat_reset_table();
  }
  int add_db(const char* name, float alpha) {
    // Appends to the database and returns the new record's index.
    g_absorber_db.records[g_absorber_db.count] = make_record(name, alpha);
    return g_absorber_db.count++;
  }
};

TEST_F(MaterialTableTest, ResetGivesTheDefaultMaterial) {
  // Marks slot 0's reserved bytes and raises the count, so the test shows that reset rewrites the
  // name, description and coefficients but not the whole record. It also shows that reset sets the
  // count back to 1 and the measured band-3 value back to 0.
  g_material_table.records[0].reserved2[3] = 9;
  g_material_table.count = 7;
  g_rt60_measured[3] = 1.8;
  mat_reset_table();
  EXPECT_EQ(g_rt60_measured[3], 0.0);
  EXPECT_EQ(g_material_table.count, 1);
  EXPECT_STREQ(g_material_table.records[0].name, "100%");
  EXPECT_STREQ(g_material_table.records[0].description, "Absorber 100%");
  for (float value : g_material_table.records[0].absorption) EXPECT_EQ(value, 1.0f);
  EXPECT_EQ(g_material_table.records[0].reserved2[3], 9);
}

// Traced: "Beton" takes slot 1 (count 2). The second "Beton" finds slot 1 and keeps its first
// coefficients, 0.01. "beton" differs in case and takes slot 2. The next three names append at 3,
// 4 and 5, giving a count of 6.
TEST_F(MaterialTableTest, AddReusesNamesAndFreeSlots) {
  int beton = add_db("Beton", 0.01f);
  int beton_other = add_db("Beton", 0.9f);  // same name, other coefficients
  int putz = add_db("Putz", 0.02f);
  int glas = add_db("Glas", 0.03f);
  int holz = add_db("Holz", 0.04f);
  int kork = add_db("Kork", 0.05f);
  int lower = add_db("beton", 0.06f);

  struct Step { const char* what; int db; int expected_index; int expected_count; };
  const Step steps[] = {
      {"new name appends", beton, 1, 2},
      {"equal name is reused as it stands", beton_other, 1, 2},
      {"names compare case-sensitively", lower, 2, 3},
      {"append", putz, 3, 4},
      {"append", glas, 4, 5},
      {"append", holz, 5, 6},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    EXPECT_EQ(mat_add_from_database(s.db), s.expected_index);
    EXPECT_EQ(g_material_table.count, s.expected_count);
  }
  EXPECT_FLOAT_EQ(g_material_table.records[1].absorption[0], 0.01f);

  // Slots 3 and 5 freed: the last free slot seen is reused, the count stays.
  g_material_table.records[3].name[0] = 0;
  g_material_table.records[5].name[0] = 0;
  EXPECT_EQ(mat_add_from_database(kork), 5);
  EXPECT_EQ(g_material_table.count, 6);
  EXPECT_STREQ(g_material_table.records[5].name, "Kork");
  EXPECT_EQ(g_material_table.records[5].reserved3[27], 0xA5);  // the whole record is copied
  // "Holz" no longer exists in slot 5, so it is added again and takes free slot 3. Indices below 0
  // or at the database count return -1.
  EXPECT_EQ(mat_add_from_database(holz), 3);  // overwritten by Kork: takes the other free slot
  EXPECT_EQ(g_material_table.count, 6);
  EXPECT_EQ(mat_add_from_database(-1), -1);
  EXPECT_EQ(mat_add_from_database(g_absorber_db.count), -1);
}

TEST_F(MaterialTableTest, FullTableRefusesTheNextDistinctName) {
  // Slot 0 keeps the default material and slots 1 to MAX_MATERIALS-1 are named M1 onward. A full
  // table still finds an existing name (M7 at 7) but refuses a new one with -1, leaving the count
  // unchanged.
  for (int i = 1; i < MAX_MATERIALS; ++i) std::snprintf(g_material_table.records[i].name, 23, "M%d", i);
  g_material_table.count = MAX_MATERIALS;
  int existing = add_db("M7", 0.1f);
  int fresh = add_db("Neu", 0.1f);
  EXPECT_EQ(mat_add_from_database(existing), 7);
  EXPECT_EQ(mat_add_from_database(fresh), -1);
  EXPECT_EQ(g_material_table.count, MAX_MATERIALS);
}

TEST(MaterialRecordImage, EncodesFieldsAtTheirOffsets) {
  MaterialRecord record = make_record("Holz", 0.25f);
  uint8_t image[256];
  // The 0xEE prefill shows that the encoder writes the last byte, 255, from reserved3[27].
  std::memset(image, 0xEE, sizeof image);
  mat_encode_record(record, image);
  EXPECT_STREQ(reinterpret_cast<const char*>(image), "Holz");
  EXPECT_STREQ(reinterpret_cast<const char*>(image + 23), "Holz description");
  EXPECT_EQ(image[103], 0x5A);
  EXPECT_STREQ(reinterpret_cast<const char*>(image + 148), "Wand");
  const uint8_t quarter[4] = {0x00, 0x00, 0x80, 0x3E};  // 0.25f little-endian
  EXPECT_EQ(std::memcmp(image + 112, quarter, 4), 0);
  EXPECT_EQ(image[255], 0xA5);
  MaterialRecord back{};
  EXPECT_TRUE(mat_decode_record(image, back));
  // Decoding the image gives back the original record byte for byte, reserved bytes included.
  EXPECT_EQ(std::memcmp(&back, &record, sizeof record), 0);
}

}  // namespace

namespace {

// A face on a layer with a polygon 0, 3 (material), 1, 1, 2.
DrawObject* add_face(uint32_t layer, uint32_t kind, uint16_t material) {
  DrawObject* face = obj_create(0, 4, 5);
  face->kind = kind;
  face->layer = layer;
  // The material index travels as the value of the EL_MATERIAL element. The purge tests show a
  // room face keeps the slot named there.
  const ElementCode elements[5] = {{EL_START, 0}, {EL_MATERIAL, material}, {EL_LINE, 1}, {EL_LINE, 2}, {EL_CLOSE, 3}};
  std::memcpy(face->elements, elements, sizeof elements);
  obj_append(face);
  return face;
}

class MaterialFacesTest : public ::testing::Test {
 protected:
  // Each test starts with an empty object store and a six-slot table: the default in slot 0 and M1
  // to M5 in slots 1 to 5. g_modified is also cleared.
  void SetUp() override {
    obj_free_all();
    std::memset(&g_material_table, 0, sizeof g_material_table);
    mat_reset_table();
    for (int i = 1; i < 6; ++i) std::snprintf(g_material_table.records[i].name, 23, "M%d", i);
    g_material_table.count = 6;
    g_modified = 0;
  }
  void TearDown() override { obj_free_all(); }
  // Lists the indices of empty-named slots as digits, for example "135" for slots 1, 3 and 5.
  std::string free_slots() {
    std::string slots;
    for (int i = 0; i < g_material_table.count; ++i)
      if (g_material_table.records[i].name[0] == 0) slots += std::to_string(i);
    return slots;
  }
};

TEST_F(MaterialFacesTest, PurgeFreesWhatNoRoomFaceUses) {
  struct Case { const char* what; void (*build)(); const char* freed; };
  // Only faces and bodies on LAYER_ROOM keep their material. Polylines, other layers and indices
  // at or beyond the count of 6 keep nothing. Slot 0 is never freed, and the count never shrinks.
  const Case cases[] = {
      {"no faces: all but the default", [] {}, "12345"},
      {"room face and body keep theirs", [] { add_face(LAYER_ROOM, OBJ_KIND_FACE, 2); add_face(LAYER_ROOM, OBJ_KIND_BODY, 4); }, "135"},
      {"other layers and polylines do not count",
       [] { add_face(LAYER_LISTENER, OBJ_KIND_FACE, 1); add_face(LAYER_ROOM, OBJ_KIND_POLYLINE, 3); }, "12345"},
      {"index beyond the table is ignored", [] { add_face(LAYER_ROOM, OBJ_KIND_FACE, 9); }, "12345"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // TEST_F runs SetUp once, so it is called again here to give each case a fresh store and
    // table.
    SetUp();
    c.build();
    mat_purge_unused();
    EXPECT_EQ(free_slots(), c.freed);
    EXPECT_EQ(g_material_table.count, 6);
    EXPECT_STREQ(g_material_table.records[0].name, "100%");
  }
}

TEST_F(MaterialFacesTest, PurgeThenAddReusesTheLastFreeSlot) {
  add_face(LAYER_ROOM, OBJ_KIND_FACE, 1);
  add_face(LAYER_ROOM, OBJ_KIND_FACE, 2);
  add_face(LAYER_ROOM, OBJ_KIND_FACE, 4);
  mat_purge_unused();
  // Materials 1, 2 and 4 are in use, leaving 3 and 5 free. The next add takes 5, the last of them,
  // without raising the count.
  EXPECT_EQ(free_slots(), "35");
  std::memset(&g_absorber_db, 0, sizeof g_absorber_db);
  std::strcpy(g_absorber_db.records[0].name, "Neu");
  g_absorber_db.count = 1;
  EXPECT_EQ(mat_add_from_database(0), 5);
  EXPECT_EQ(g_material_table.count, 6);
}

}  // namespace

TEST(SampleAbsorberDb, ShippedDatabaseLoads) {
  // The shipped sample database is found in the folder named by ORV_GENERATED. It must load with
  // status ok, hold at least 20 records, match the expected first record, and have a non-empty
  // name in every record.
  const char* generated = std::getenv("ORV_GENERATED");
  ASSERT_NE(generated, nullptr);
  std::string path = std::string(generated) + "/BEISPIEL.OAB";
  MaterialTable table{};
  ASSERT_EQ(mat_read_absorber_file(path.c_str(), table), AbsorberDbStatus::ok);
  EXPECT_GE(table.count, 20);
  EXPECT_STREQ(table.records[0].name, "Beton roh");
  EXPECT_STREQ(table.records[0].category, "Boden");
  EXPECT_FLOAT_EQ(table.records[0].absorption[2], 0.015f);
  for (int i = 0; i < table.count; ++i) EXPECT_GT(std::strlen(table.records[i].name), 0u) << i;
}

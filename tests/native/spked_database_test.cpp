/*
 * Checks how the speaker editor reads and writes its database file and converts files of the
 * previous version. Records enter the in-memory table through spked_insert_record or the working
 * copy. spked_database_bytes serialises the table as a 32-byte header followed by fixed-size
 * record images, each followed by its drawing chunks. spked_read_database_bytes parses such bytes
 * back, either replacing the table or appending to it, and reports taken, damaged and left-out
 * records in SpkedReadCounts. Message boxes go through the UI seam into g_messages, so tests can
 * check what the user is told, and every fixture test starts and ends with an empty table and its
 * own folder.
 */
#include "speaker_editor/database_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cad/obj_store.h"
#include "framework/le_bytes.h"
#include "framework/ui_seam.h"
#include "speaker_editor/record_table.h"
#include "speakers/speaker_codec.h"
#include "speakers/speaker_db.h"
#include "tests/native/recorded_messages.h"
#include "tests/native/run_folder.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// The manufacturer text follows the name, and the fill byte marks the whole balloon, so records
// made from different arguments can be told apart after a round trip.
SpeakerRecord make_record(const char* name, uint8_t fill) {
  SpeakerRecord r{};
  std::snprintf(r.type_name, sizeof r.type_name, "%s", name);
  std::snprintf(r.manufacturer, sizeof r.manufacturer, "Hersteller %s", name);
  r.format = SPK_RECORD_FORMAT;
  r.kind = 1;
  for (int b = 0; b < OCTAVE_BANDS; ++b) r.sensitivity[b] = 90.0f + b;
  std::memset(r.balloon, fill, sizeof r.balloon);
  return r;
}

// Builds a closed four-node outline at height z. With aux_size above 0 it also carries that many
// 'T' bytes of text, which the written file does not keep.
DrawObject* square(float z, uint32_t aux_size = 0) {
  DrawObject* o = obj_create(aux_size, 4, 4);
  for (uint32_t i = 0; i < 4; ++i) o->nodes[i] = WorldPoint{float(i & 1), float(i >> 1), z};
  const uint16_t codes[4] = {EL_START, EL_LINE, EL_LINE, EL_CLOSE};
  for (uint16_t i = 0; i < 4; ++i) o->elements[i] = ElementCode{codes[i], i};
  o->kind = OBJ_KIND_FACE;
  o->layer = 2;
  o->attributes = OBJ_ATTR_CREATED;
  if (aux_size) std::memset(o->aux, 'T', aux_size);
  return o;
}

// Chains the objects in the order given through obj_list_append, so head and tail are the first
// and last argument.
RecordDrawing* drawing_of(std::initializer_list<DrawObject*> objects) {
  auto* d = new RecordDrawing{};
  for (DrawObject* o : objects) obj_list_append(d->head, d->tail, o);
  return d;
}

class EditorDatabase : public ::testing::Test {
 protected:
  // Message boxes are redirected to record_message and the recorded list is emptied, so g_messages
  // holds only this test's messages; each test gets a fresh folder named after it.
  void SetUp() override {
    ui_reset_seams();
    ui_seams().message_box = record_message;
    g_messages.clear();
    spked_clear_table();
    dir_ = run_folder::fresh(::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  // Clears the table and restores the default seams so the next test starts from nothing, then
  // deletes the folder with everything written into it.
  void TearDown() override {
    spked_clear_table();
    ui_reset_seams();
    fs::remove_all(dir_);
  }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

// A file with three records, the middle one with a two-object drawing.
Bytes sample_file() {
  // BETA's first square carries 12 bytes of text that the file leaves out. The table is cleared
  // once the bytes are taken, so callers start from an empty table.
  spked_insert_record(make_record("ALPHA", 225), nullptr);
  spked_insert_record(make_record("BETA", 200), drawing_of({square(0.0f, 12), square(1.0f)}));
  spked_insert_record(make_record("GAMMA", 100), nullptr);
  Bytes bytes = spked_database_bytes();
  spked_clear_table();
  return bytes;
}

// A chunk is a 48-byte head followed by the square's four nodes of 12 bytes and four element codes
// of 4 bytes: 112 bytes.
constexpr size_t SQUARE_CHUNK = 48 + 4 * 12 + 4 * 4;

TEST_F(EditorDatabase, WritesHeaderRecordsAndDrawingsThatTheCodecReads) {
  Bytes file = sample_file();
  // 32 header bytes, three records of 19160 bytes and BETA's two chunks of 112 bytes: 32 + 57480 +
  // 224 = 57736 bytes.
  ASSERT_EQ(file.size(), 32u + 3 * 19160 + 2 * SQUARE_CHUNK);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data())), "ORVANTE SPEAKER DATABASE V140");
  // The record count is a little-endian 16-bit value at offset 30 of the header.
  EXPECT_EQ(le_get_u16(&file[30]), 3);
  const char* names[] = {"ALPHA", "BETA", "GAMMA"};
  const uint8_t fills[] = {225, 200, 100};
  const uint32_t sizes[] = {0, 2 * SQUARE_CHUNK, 0};
  size_t pos = 32;
  for (int i = 0; i < 3; ++i) {
    Bytes image(file.begin() + long(pos), file.begin() + long(pos) + 19160);
    SpeakerRecord r;
    ASSERT_EQ(sdb_decode_record_from(r, image.data()), 1);
    EXPECT_STREQ(r.type_name, names[i]);
    EXPECT_EQ(r.balloon[6][36][71], fills[i]);
    // A decoded record's shape_ref holds the byte size of the chunks that follow its image, which
    // is also how far the position moves past them.
    EXPECT_EQ(uint32_t(r.shape_ref), sizes[i]);
    EXPECT_EQ(le_get_u32(&image[192]), 0u);  // no pointer reaches the file
    pos += 19160 + sizes[i];
  }
  // Texts are not stored: the first chunk's aux size is 0, the next field links.
  const uint8_t* chunk = &file[32 + 2 * 19160];
  EXPECT_EQ(le_get_u32(chunk + 44), 0u);
  // Within a chunk, offset 4 holds the link to a next chunk (1 in the first, 0 in the last) and
  // offset 44 holds the text size.
  EXPECT_EQ(le_get_u32(chunk + 4), 1u);
  EXPECT_EQ(le_get_u32(chunk + SQUARE_CHUNK + 4), 0u);
}

TEST_F(EditorDatabase, ReadsBackWhatItWrote) {
  Bytes file = sample_file();
  // false appends, here to an empty table, so BETA lands in slot 1.
  ASSERT_EQ(spked_read_database_bytes(file.data(), file.size(), false), SPKED_READ_OK);
  ASSERT_EQ(g_spked_table.count, 3);
  SpeakerRecord r;
  ASSERT_TRUE(spked_decode_slot(1, r));
  EXPECT_STREQ(r.type_name, "BETA");
  RecordDrawing* d = spked_record_drawing(1);
  ASSERT_NE(d, nullptr);
  ASSERT_NE(d->head, nullptr);
  // The 12 text bytes were never written, so the read object has none.
  EXPECT_EQ(d->head->aux_size, 0u);
  EXPECT_EQ(d->head->kind, uint32_t(OBJ_KIND_FACE));
  EXPECT_EQ(d->head->layer, 2u);
  EXPECT_FLOAT_EQ(d->tail->nodes[3].z, 1.0f);
  EXPECT_EQ(spked_record_drawing(0), nullptr);
  // Written again, the same bytes.
  EXPECT_EQ(spked_database_bytes(), file);
}

TEST_F(EditorDatabase, EmptyTableWritesTheHeaderOnly) {
  Bytes file = spked_database_bytes();
  // With no records only the header is written, with a count of 0.
  EXPECT_EQ(file.size(), 32u);
  EXPECT_EQ(le_get_u16(&file[30]), 0);
}

using Damaged = std::vector<std::pair<int, std::string>>;

// Turns the damaged list into number and name pairs so whole lists compare in one check.
Damaged damaged_of(const SpkedReadCounts& counts) {
  Damaged out;
  for (const SpkedDamagedRecord& d : counts.damaged) out.emplace_back(d.number, d.name);
  return out;
}

// A damaged record is named by its place and, where its head still reads,
// its type; the reading goes on behind it (the record length is fixed), so
// every intact record is taken. A file of which nothing can be read leaves
// the table in memory as it was.
TEST_F(EditorDatabase, DamagedRecordsAreNamedAndEveryIntactRecordIsTaken) {
  const Bytes good = sample_file();
  const size_t rec2 = 32 + 19160;          // the record with the drawing
  const size_t chunk1 = 32 + 2 * 19160;   // its first chunk
  const size_t rec3 = chunk1 + 2 * SQUARE_CHUNK;
  // Rewrites BETA's drawing size by decoding and re-encoding its image through the codec, so only
  // that size disagrees with the chunks behind it.
  auto set_shape_size = [&](Bytes& f, uint32_t size) {
    Bytes image(f.begin() + long(rec2), f.begin() + long(rec2) + 19160);
    SpeakerRecord r;
    sdb_decode_record_from(r, image.data());
    r.shape_ref = int32_t(size);
    sdb_encode_record_to(r, &f[rec2]);
  };
  const std::vector<const char*> alpha_gamma = {"ALPHA", "GAMMA"};
  const Damaged beta = {{2, "BETA"}};
  struct Case {
    const char* what;
    std::function<void(Bytes&)> damage;
    int result;
    std::vector<const char*> taken;  // behind the record already in the table
    Damaged damaged;
  } cases[] = {
      {"cut inside the last record", [](Bytes& f) { f.resize(f.size() - 100); }, SPKED_READ_INCOMPLETE,
       {"ALPHA", "BETA"}, {{3, "GAMMA"}}},
      {"more records counted than held", [](Bytes& f) { le_put_u16(&f[30], 4); }, SPKED_READ_INCOMPLETE,
       {"ALPHA", "BETA", "GAMMA"}, {{4, ""}}},
      {"negative count", [](Bytes& f) { le_put_u16(&f[30], 0x8000); }, SPKED_READ_DAMAGED, {}, {}},
      {"first record's checksum", [](Bytes& f) { f[32 + 600] ^= 0x55; }, SPKED_READ_INCOMPLETE,
       {"BETA", "GAMMA"}, {{1, "ALPHA"}}},
      {"second record's checksum", [](Bytes& f) { f[rec2 + 600] ^= 0x55; }, SPKED_READ_INCOMPLETE, alpha_gamma,
       beta},
      {"second record's key region: no name, found again byte by byte", [](Bytes& f) { f[rec2 + 30] ^= 0x55; },
       SPKED_READ_INCOMPLETE, alpha_gamma, {{2, ""}}},
      {"first and last records' checksums", [&](Bytes& f) { f[32 + 600] ^= 1, f[rec3 + 600] ^= 1; },
       SPKED_READ_INCOMPLETE, {"BETA"}, {{1, "ALPHA"}, {3, "GAMMA"}}},
      {"drawing larger than the file", [&](Bytes& f) { set_shape_size(f, 0x7FFFFFF0); }, SPKED_READ_INCOMPLETE,
       alpha_gamma, beta},
      {"drawing size short of its chunks", [&](Bytes& f) { set_shape_size(f, 2 * SQUARE_CHUNK - 4); },
       SPKED_READ_INCOMPLETE, alpha_gamma, beta},
      {"drawing size beyond its chunks", [&](Bytes& f) { set_shape_size(f, 2 * SQUARE_CHUNK + 4); },
       SPKED_READ_INCOMPLETE, alpha_gamma, beta},
      {"too many nodes", [&](Bytes& f) { le_put_u32(&f[chunk1 + 36], 5401); }, SPKED_READ_INCOMPLETE, alpha_gamma,
       beta},
      {"too many elements", [&](Bytes& f) { le_put_u32(&f[chunk1 + 40], 32761); }, SPKED_READ_INCOMPLETE,
       alpha_gamma, beta},
      {"node index past the nodes", [&](Bytes& f) { le_put_u16(&f[chunk1 + 48 + 48 + 2], 4); },
       SPKED_READ_INCOMPLETE, alpha_gamma, beta},
      {"chunk list without end", [&](Bytes& f) { le_put_u32(&f[chunk1 + SQUARE_CHUNK + 4], 1); },
       SPKED_READ_INCOMPLETE, alpha_gamma, beta},
  };
  // In each case GAMMA behind a damaged drawing is still taken. A cut inside GAMMA keeps its name
  // readable, while a header count of 4 names a fourth record without a name. A count of 0x8000 is
  // treated as negative, so nothing is taken or named and the result is DAMAGED.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    spked_clear_table();
    // A record with a drawing is already in the table, and reading appends (false), so it must
    // stay first with its drawing whatever the file holds.
    spked_insert_record(make_record("KEEP", 42), drawing_of({square(5.0f)}));
    Bytes f = good;
    c.damage(f);
    // Counts start at -1, so a field the reader fails to set fails its check.
    SpkedReadCounts counts{-1, -1, -1, {}};
    EXPECT_EQ(spked_read_database_bytes(f.data(), f.size(), false, &counts), c.result);
    EXPECT_EQ(counts.taken, int(c.taken.size()));
    EXPECT_EQ(damaged_of(counts), c.damaged);
    EXPECT_EQ(counts.left_out, 0);
    EXPECT_EQ(counts.no_memory, 0);
    ASSERT_EQ(g_spked_table.count, 1 + int(c.taken.size()));
    SpeakerRecord r;
    ASSERT_TRUE(spked_decode_slot(0, r));
    EXPECT_STREQ(r.type_name, "KEEP");
    ASSERT_NE(spked_record_drawing(0), nullptr);
    for (size_t i = 0; i < c.taken.size(); ++i) {
      ASSERT_TRUE(spked_decode_slot(int(i) + 1, r));
      EXPECT_STREQ(r.type_name, c.taken[i]);
      EXPECT_EQ(spked_record_drawing(int(i) + 1) != nullptr, std::strcmp(c.taken[i], "BETA") == 0);
    }
  }
}

// Saved again, a file with a damaged record keeps every intact one, each
// with its drawing, byte for byte as the undamaged file holds it.
TEST_F(EditorDatabase, SavingAfterADamagedRecordKeepsEveryIntactRecord) {
  // The intact file is built without R2, so its bytes are exactly what saving after R2's loss must
  // reproduce.
  spked_insert_record(make_record("R0", 10), nullptr);
  spked_insert_record(make_record("R1", 20), drawing_of({square(1.0f)}));
  spked_insert_record(make_record("R3", 40), drawing_of({square(3.0f)}));
  const Bytes intact = spked_database_bytes();
  spked_clear_table();
  spked_insert_record(make_record("R0", 10), nullptr);
  spked_insert_record(make_record("R1", 20), drawing_of({square(1.0f)}));
  spked_insert_record(make_record("R2", 30), drawing_of({square(2.0f)}));
  spked_insert_record(make_record("R3", 40), drawing_of({square(3.0f)}));
  Bytes file = spked_database_bytes();
  spked_clear_table();
  // R2 starts behind the header, R0, R1 and R1's single chunk; 5000 bytes in lies in its balloon.
  const size_t r2 = 32 + 2 * 19160 + SQUARE_CHUNK;
  file[r2 + 5000] ^= 1;  // in R2's balloon
  SpkedReadCounts counts;
  // true replaces the table; R2 is the third record, so it is named number 3.
  ASSERT_EQ(spked_read_database_bytes(file.data(), file.size(), true, &counts), SPKED_READ_INCOMPLETE);
  EXPECT_EQ(damaged_of(counts), (Damaged{{3, "R2"}}));
  EXPECT_EQ(spked_database_bytes(), intact);
}

TEST_F(EditorDatabase, OpeningKeepsThePreviousTableOnlyWhenNothingCanBeRead) {
  Bytes file = sample_file();
  spked_insert_record(make_record("OLD", 1), nullptr);
  Bytes all_bad = file;
  // Flipping byte 600 of each record breaks all three checksums, so nothing can be read and the
  // table is left as it was.
  for (size_t at : {size_t(32), size_t(32 + 19160), size_t(32 + 2 * 19160 + 2 * SQUARE_CHUNK)}) all_bad[at + 600] ^= 0x55;
  SpkedReadCounts counts;
  EXPECT_EQ(spked_read_database_bytes(all_bad.data(), all_bad.size(), true, &counts), SPKED_READ_DAMAGED);
  EXPECT_EQ(damaged_of(counts), (Damaged{{1, "ALPHA"}, {2, "BETA"}, {3, "GAMMA"}}));
  ASSERT_EQ(g_spked_table.count, 1);
  SpeakerRecord r;
  ASSERT_TRUE(spked_decode_slot(0, r));
  EXPECT_STREQ(r.type_name, "OLD");
  Bytes cut = file;
  cut.resize(cut.size() - 1);
  // One byte missing damages only GAMMA, so ALPHA and BETA replace OLD; the full file then gives
  // three.
  EXPECT_EQ(spked_read_database_bytes(cut.data(), cut.size(), true), SPKED_READ_INCOMPLETE);
  EXPECT_EQ(g_spked_table.count, 2);
  EXPECT_EQ(spked_read_database_bytes(file.data(), file.size(), true), SPKED_READ_OK);
  EXPECT_EQ(g_spked_table.count, 3);
}

// The message of an incomplete load names the damaged records and counts
// what the 500-record limit left out.
TEST(EditorDatabaseMessage, SaysWhatWasNotLoadedAndWhy) {
  const std::string head = "Datenbank kann nicht vollständig geladen werden";
  Damaged many;
  // Twelve damaged records, only number 2 named, show that the list stops after ten with an
  // ellipsis.
  for (int i = 1; i <= 12; ++i) many.emplace_back(i, i == 2 ? "B" : "");
  struct Case {
    int taken, left_out, no_memory;
    Damaged damaged;
    std::string text;
  } cases[] = {
      {2, 0, 0, {{3, "R2"}}, head + "\n1 beschädigter Datensatz kann nicht gelesen werden: Nr. 3 (R2)."},
      {1, 0, 0, {{1, "A"}, {4, ""}, {5, "C D"}},
       head + "\n3 beschädigte Datensätze können nicht gelesen werden: Nr. 1 (A), Nr. 4, Nr. 5 (C D)."},
      {0, 0, 0, {{1, ""}},
       head + "\n1 beschädigter Datensatz kann nicht gelesen werden: Nr. 1.\nEs wurde kein Datensatz geladen."},
      {3, 0, 0, many,
       head + "\n12 beschädigte Datensätze können nicht gelesen werden: Nr. 1, Nr. 2 (B), Nr. 3, Nr. 4, Nr. 5, "
              "Nr. 6, Nr. 7, Nr. 8, Nr. 9, Nr. 10, ..."},
      {300, 100, 0, {}, head + "\nDatenbank kann max. 500 LS enthalten: 100 Datensätze wurden nicht geladen."},
      {0, 1, 0, {},
       head + "\nDatenbank kann max. 500 LS enthalten: 1 Datensatz wurde nicht geladen.\nEs wurde kein Datensatz geladen."},
      {4, 1, 0, {{2, "X"}, {6, ""}},
       head + "\n2 beschädigte Datensätze können nicht gelesen werden: Nr. 2 (X), Nr. 6."
              "\nDatenbank kann max. 500 LS enthalten: 1 Datensatz wurde nicht geladen."},
      {7, 0, 2, {}, head + "\nNicht genügend Speicher: 2 Datensätze wurden nicht geladen."},
      {0, 0, 0, {}, head + "\nEs wurde kein Datensatz geladen."},
  };
  // Lines follow the heading in order: damaged records with names in brackets where known, the
  // count left out by the 500 limit, the count lost for lack of memory, and a closing line when
  // nothing was taken. Singular and plural forms follow each count.
  for (const Case& c : cases) {
    SpkedReadCounts counts{c.taken, c.left_out, c.no_memory, {}};
    for (const auto& [number, name] : c.damaged) counts.damaged.push_back({number, name});
    EXPECT_EQ(spked_incomplete_load_text(counts), c.text);
  }
}

// A foreign database ID is invalid, the previous version's ID is reported as old, 31 bytes fall
// short of a header, and a missing file cannot be opened. None of these touch the table.
TEST_F(EditorDatabase, OtherFilesAreNamedForWhatTheyAre) {
  Bytes other(64, 0);
  std::memcpy(other.data(), "ORVANTE ABSORBER DATABASE V1.1", 30);
  EXPECT_EQ(spked_read_database_bytes(other.data(), other.size(), false), SPKED_READ_INVALID);
  std::memcpy(other.data(), SDB_ID_V130, 30);
  EXPECT_EQ(spked_read_database_bytes(other.data(), other.size(), false), SPKED_READ_OLD_VERSION);
  EXPECT_EQ(spked_read_database_bytes(other.data(), 31, false), SPKED_READ_INVALID);  // shorter than a header
  EXPECT_EQ(spked_read_database(path("none.osb").c_str(), false), SPKED_READ_CANNOT_OPEN);
  EXPECT_EQ(g_spked_table.count, 0);
}

TEST_F(EditorDatabase, AppendingStopsAtFiveHundredRecords) {
  Bytes file = sample_file();
  // 498 filler records plus ALPHA and BETA fill the 500 places. GAMMA is counted as left out, not
  // as damaged, and the current index moves to the last record taken.
  for (int i = 0; i < 498; ++i) spked_insert_record(make_record("FILL", 1), nullptr);
  SpkedReadCounts counts{};
  EXPECT_EQ(spked_read_database_bytes(file.data(), file.size(), false, &counts), SPKED_READ_INCOMPLETE);
  EXPECT_EQ(counts.taken, 2);
  EXPECT_TRUE(counts.damaged.empty());
  EXPECT_EQ(counts.left_out, 1);
  EXPECT_EQ(g_spked_table.count, 500);
  EXPECT_EQ(g_spked_current_index, 499);
  SpeakerRecord r;
  ASSERT_TRUE(spked_decode_slot(499, r));
  EXPECT_STREQ(r.type_name, "BETA");
}

// Each save replaces the file through a temporary file and moves the previous file to LS_old.OSB.
// No .tmp remains, and a folder that does not exist makes writing fail.
TEST_F(EditorDatabase, SavesThroughATemporaryFileAndKeepsABackup) {
  std::string file = path("LS.OSB");
  spked_insert_record(make_record("ONE", 225), nullptr);
  ASSERT_TRUE(spked_write_database(file.c_str()));
  EXPECT_EQ(fs::file_size(file), 32u + 19160);
  spked_insert_record(make_record("TWO", 225), nullptr);
  ASSERT_TRUE(spked_write_database(file.c_str()));
  EXPECT_EQ(fs::file_size(file), 32u + 2 * 19160);
  EXPECT_EQ(fs::file_size(path("LS_old.OSB")), 32u + 19160);
  EXPECT_FALSE(fs::exists(file + ".tmp"));
  EXPECT_FALSE(spked_write_database(path("missing/folder/X.OSB").c_str()));
}

// ---- conversion of the previous version ----

void put_u16(Bytes& b, uint16_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); }
// Little-endian writers for the hand-built old files; put_f32 copies the float's bits unchanged.
void put_u32(Bytes& b, uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i))); }
void put_f32(Bytes& b, float f) { uint32_t u; std::memcpy(&u, &f, 4); put_u32(b, u); }

// The records whose names start with "BAD" fail their checksums.
Bytes v130_file(const std::vector<SpeakerRecord>& records) {
  // Only the ID goes into the header, and the records follow back to back, each encoded by the
  // current codec. Byte 1000 is flipped for names starting with BAD.
  Bytes f(32, 0);
  std::memcpy(f.data(), SDB_ID_V130, 29);
  for (size_t i = 0; i < records.size(); ++i) {
    Bytes image(19160);
    sdb_encode_record_to(records[i], image.data());
    if (std::strncmp(records[i].type_name, "BAD", 3) == 0) image[1000] ^= 0xFF;
    f.insert(f.end(), image.begin(), image.end());
  }
  return f;
}

// "TEVRAN 1.0" drawing: two chunks of a triangle each.
Bytes tevran_drawing() {
  // An ID, a padded header, then per chunk two 16-bit counts of three, ten zero bytes, a link that
  // is 1 in the first chunk and 0 in the last, three nodes and three element codes. The second
  // triangle lies at y 1.
  Bytes f(32, 0);
  std::memcpy(f.data(), "TEVRAN 1.0     ", 15);
  f.resize(32 + 384, 0);
  for (int chunk = 0; chunk < 2; ++chunk) {
    put_u16(f, 3);
    put_u16(f, 3);
    f.resize(f.size() + 10, 0);
    put_u32(f, chunk == 0 ? 1 : 0);
    for (int n = 0; n < 3; ++n) put_f32(f, float(n)), put_f32(f, float(chunk)), put_f32(f, 0.0f);
    for (uint16_t n = 0; n < 3; ++n) put_u16(f, n == 0 ? EL_START : n == 1 ? EL_LINE : EL_CLOSE), put_u16(f, n);
  }
  return f;
}

void write_file(const std::string& path, const Bytes& data) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(data.data(), 1, data.size(), f);
  std::fclose(f);
}

// Counts directory entries, to show that no backup or temporary file was left.
size_t files_in(const fs::path& dir) { return size_t(std::distance(fs::directory_iterator(dir), fs::directory_iterator{})); }

TEST_F(EditorDatabase, ConvertsThePreviousVersionWithItsSideDrawingsAndKeepsTheOldFile) {
  std::string file = path("OLD.OSB");
  Bytes old = v130_file({make_record("BOX  ", 50), make_record("HORN", 60)});
  write_file(file, old);
  // The side drawing belongs to the record whose type name matches it once trailing blanks are
  // cut; HORN has none.
  write_file(path("BOX.TCF"), tevran_drawing());
  Bytes converted;
  // The converted bytes are returned and written in place of the file, whose old bytes move to
  // OLD_old.OSB. The side drawing file is removed.
  ASSERT_EQ(spked_convert_v130_database(file.c_str(), converted), SPKED_CONVERT_REPLACED);
  EXPECT_TRUE(g_messages.empty());
  Bytes backup, now;
  ASSERT_TRUE(le_read_file(path("OLD_old.OSB").c_str(), backup, 1 << 20));
  EXPECT_EQ(backup, old);
  ASSERT_TRUE(le_read_file(file.c_str(), now, 1 << 20));
  EXPECT_EQ(now, converted);
  EXPECT_FALSE(fs::exists(path("BOX.TCF")));
  EXPECT_EQ(files_in(dir_), 2u);  // no temporary file left
  ASSERT_EQ(spked_read_database(file.c_str(), false), SPKED_READ_OK);
  ASSERT_EQ(g_spked_table.count, 2);
  SpeakerRecord r;
  ASSERT_TRUE(spked_decode_slot(0, r));
  EXPECT_STREQ(r.type_name, "BOX");  // trailing blanks cut
  RecordDrawing* d = spked_record_drawing(0);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->head, d->tail);  // one merged body
  EXPECT_EQ(d->head->node_count, 6u);
  // The second triangle's node indices 0 to 2 become 3 to 5, behind the first triangle's nodes.
  EXPECT_EQ(d->head->elements[5].value, 5);  // rebased into the merged nodes
  EXPECT_EQ(d->head->kind, uint32_t(OBJ_KIND_BODY));
  EXPECT_EQ(spked_record_drawing(1), nullptr);
}

// Records that cannot be read, a last one cut short too, are named in one
// message, and so is a file without records; the file and its side
// drawings stay as they were, the readable records come back as bytes.
TEST_F(EditorDatabase, AConversionWithUnreadableRecordsLeavesTheFileAsItWas) {
  // Each case uses its own folder. When any record cannot be read, nothing is written and one
  // message is shown, yet the readable records come back as bytes for opening.
  const std::string kept = "\nDie Datei bleibt unverändert; die lesbaren Datensätze werden geöffnet.";
  const std::string none = "\nDie Datei bleibt unverändert.";
  struct Case {
    std::vector<const char*> names;
    size_t cut;  // bytes cut off the end
    int result, readable;
    std::string said;
  } cases[] = {
      {{"BAD1", "BOX", "HORN"}, 0, SPKED_CONVERT_KEPT, 2,
       "1 beschädigter Datensatz kann nicht gelesen werden: Nr. 1 (BAD1)." + kept},
      {{"BOX", "BAD1", "BAD2"}, 0, SPKED_CONVERT_KEPT, 1,
       "2 beschädigte Datensätze können nicht gelesen werden: Nr. 2 (BAD1), Nr. 3 (BAD2)." + kept},
      {{"BAD1"}, 0, SPKED_CONVERT_NONE, 0, "1 beschädigter Datensatz kann nicht gelesen werden: Nr. 1 (BAD1)." + none},
      {{"BOX", "HORN"}, 100, SPKED_CONVERT_KEPT, 1,
       "1 beschädigter Datensatz kann nicht gelesen werden: Nr. 2 (HORN)." + kept},
      {{"BOX"}, 19160 - 300, SPKED_CONVERT_NONE, 0, "1 beschädigter Datensatz kann nicht gelesen werden: Nr. 1." + none},
      {{}, 0, SPKED_CONVERT_NONE, 0, "Die Datenbank enthält keinen Datensatz." + none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    fs::path dir = run_folder::fresh("unreadable");
    std::string file = (dir / "OLD.OSB").string();
    std::vector<SpeakerRecord> records;
    for (const char* name : c.names) records.push_back(make_record(name, 50));
    Bytes old = v130_file(records);
    // Cutting 100 bytes damages only the last record, whose name still reads. Cutting 19160 - 300
    // leaves 300 bytes of the only record, too few for its name.
    old.resize(old.size() - c.cut);
    write_file(file, old);
    write_file((dir / "BOX.TCF").string(), tevran_drawing());
    g_messages.clear();
    Bytes converted;
    EXPECT_EQ(spked_convert_v130_database(file.c_str(), converted), c.result);
    EXPECT_EQ(g_messages, std::vector<std::string>{c.said});
    Bytes now;
    ASSERT_TRUE(le_read_file(file.c_str(), now, 1 << 20));
    EXPECT_EQ(now, old);
    EXPECT_EQ(files_in(dir), 2u);  // the side drawing stays, no backup, no temporary file
    spked_clear_table();
    if (c.readable) {
      ASSERT_EQ(spked_read_database_bytes(converted.data(), converted.size(), true), SPKED_READ_OK);
      // In every readable case BOX is the first readable record, so slot 0 must carry the side
      // drawing.
      EXPECT_NE(spked_record_drawing(0), nullptr);  // the box's side drawing
    }
    EXPECT_EQ(g_spked_table.count, c.readable);
  }
  Bytes converted;
  // A file that does not exist converts to nothing.
  EXPECT_EQ(spked_convert_v130_database(path("absent.osb").c_str(), converted), SPKED_CONVERT_NONE);
}

// A file of more records than the table holds is converted whole; the
// reading then takes 500 and counts the one left out.
TEST_F(EditorDatabase, AConversionKeepsTheRecordsBeyondTheTablesLimit) {
  std::string file = path("BIG.OSB");
  // 501 records, one past the table's limit: the conversion keeps all of them and the header
  // counts 501, while reading takes only 500.
  std::vector<SpeakerRecord> records(501, make_record("LS", 50));
  records.back() = make_record("LAST", 60);
  write_file(file, v130_file(records));
  Bytes converted;
  ASSERT_EQ(spked_convert_v130_database(file.c_str(), converted), SPKED_CONVERT_REPLACED);
  EXPECT_TRUE(g_messages.empty());
  EXPECT_EQ(le_get_u16(&converted[30]), 501);
  EXPECT_EQ(fs::file_size(file), 32u + 501 * 19160);
  SpkedReadCounts counts{};
  EXPECT_EQ(spked_read_database(file.c_str(), true, &counts), SPKED_READ_INCOMPLETE);
  EXPECT_EQ(counts.taken, 500);
  EXPECT_EQ(counts.left_out, 1);
  EXPECT_TRUE(counts.damaged.empty());
  EXPECT_EQ(g_spked_table.count, 500);
}

// ---- table operations ----

TEST_F(EditorDatabase, DeleteSortAndTheOwnerStamp) {
  // The session password is stamped into each record appended to the table but not into the
  // working copy g_spked_current. A record stays changeable only while the session password
  // matches its key.
  std::snprintf(g_spked_session_password, sizeof g_spked_session_password, "%s", "geheim");
  g_spked_current = make_record("ZED", 1);
  ASSERT_TRUE(spked_append_new_record());
  g_spked_current = make_record("ALF", 2);
  ASSERT_TRUE(spked_append_new_record());
  EXPECT_EQ(g_spked_current.record_key[0], '\0');  // the working copy is not stamped
  SpeakerRecord r;
  ASSERT_TRUE(spked_decode_slot(1, r));
  EXPECT_STREQ(r.record_key, "geheim");
  EXPECT_TRUE(spked_record_changeable(r));
  g_spked_session_password[0] = '\0';
  EXPECT_FALSE(spked_record_changeable(r));
  // Sorting orders by type name, putting ALF before ZED.
  spked_sort_records();
  ASSERT_TRUE(spked_decode_slot(0, r));
  EXPECT_STREQ(r.type_name, "ALF");
  // Deleting the last record moves the current index back to the first and marks the table
  // modified.
  g_spked_current_index = 1;
  g_spked_modified = 0;
  spked_delete_current_record();
  EXPECT_EQ(g_spked_table.count, 1);
  EXPECT_EQ(g_spked_current_index, 0);  // past the end: back to the first
  EXPECT_EQ(g_spked_modified, 1);
}

}  // namespace

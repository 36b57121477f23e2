/*
 * Builds loudspeaker database and shape files byte by byte in the run folder and opens them with
 * sdb_open_path. Each test then checks the global index (g_sdb_index, g_sdb_version) and the
 * messages caught through the message-box seam. Loads copy types from the open database into the
 * fixture's own type table and object list, so sdb_open_path must succeed before load,
 * find_or_load or sdb_read_type_head is called. A database image is a 32-byte header, then
 * scrambled records from the codec, each followed by as many shape bytes as its shape_ref gives.
 * The legacy drawing readers are also driven directly with resource bytes and shape files.
 */
#include "speakers/speaker_db.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cad/obj_store.h"
#include "framework/ui_seam.h"
#include "speakers/legacy_drawing.h"
#include "speakers/speaker_codec.h"
#include "speakers/speaker_model.h"
#include "tests/native/recorded_messages.h"
#include "tests/native/run_folder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes little-endian into bytes that must already exist: it indexes and does not append, so the
// vector must hold at least at + 4 bytes.
void put_u32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
void append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }
void append_u16(Bytes& out, uint16_t v) { out.push_back(uint8_t(v)); out.push_back(uint8_t(v >> 8)); }
void append_u32(Bytes& out, uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i))); }
// The float's bit pattern is copied with memcpy and stored like any little-endian u32.
void append_f32(Bytes& out, float f) { uint32_t u; std::memcpy(&u, &f, 4); append_u32(out, u); }

// The identification is copied without its terminator, and the count goes into bytes 30 and 31 as
// little-endian 16 bits; a count of -1 gives 0xFF 0xFF. The count is written last, so an id
// reaching byte 30 would lose its tail.
Bytes db_header(const char* id, int16_t count) {
  Bytes h(32, 0);
  std::memcpy(h.data(), id, std::strlen(id));
  h[30] = uint8_t(count);
  h[31] = uint8_t(uint16_t(count) >> 8);
  return h;
}

// A clear record image with a name, a recognisable balloon and the shape size.
Bytes clear_record(const char* name, uint8_t balloon_value, uint32_t shape_size, const char* key = "pw") {
  SpeakerRecord* rec = spk_record_alloc();
  std::strcpy(rec->type_name, name);
  std::strcpy(rec->manufacturer, "Test");
  std::snprintf(rec->description, sizeof rec->description, "Typ %s", name);
  // Band b gets sensitivity 90 + b, so band 6 reads 96, the value TypeHeadOfV140Entry expects.
  rec->format = 2;
  for (int b = 0; b < OCTAVE_BANDS; ++b) {
    rec->rated_power[b] = 100.0f;
    rec->sensitivity[b] = 90.0f + b;
  }
  // Every balloon byte gets the same value, so any one element shows which record was loaded.
  std::memset(rec->balloon, balloon_value, sizeof rec->balloon);
  // shape_ref carries the byte size of the shape chunks that follow the record in the file, or 0
  // when none follow.
  rec->shape_ref = int32_t(shape_size);
  std::strcpy(rec->record_key, key);
  Bytes im(SPK_RECORD_SIZE);
  // The record object only exists to produce the image and is freed straight after.
  spk_record_to_bytes(*rec, im.data());
  spk_record_free(rec);
  return im;
}

// Records are stored in the file in this scrambled form; sdb_encode_record works in place on the
// image.
Bytes scrambled_record(const char* name, uint8_t balloon_value, uint32_t shape_size) {
  Bytes im = clear_record(name, balloon_value, shape_size);
  sdb_encode_record(im.data());
  return im;
}

// One stored object chunk: 48-byte header, nodes, 4-byte elements.
Bytes object_chunk(const std::vector<WorldPoint>& nodes, const std::vector<ElementCode>& els, bool more) {
  // Offset 4 is the flag that another chunk follows; 36 and 40 hold the node and element counts.
  // Offsets 20 and 32 get 16 and 3, the values the loaded block is later checked to have as kind
  // and layer.
  Bytes c(48, 0);
  put_u32(c, 4, more ? 1 : 0);
  put_u32(c, 20, 16);
  put_u32(c, 32, 3);
  put_u32(c, 36, uint32_t(nodes.size()));
  put_u32(c, 40, uint32_t(els.size()));
  // Each node takes 12 bytes and each element 4, so a square chunk is 48 + 48 + 16 = 112 bytes and
  // a triangle chunk 48 + 36 + 12 = 96.
  for (const WorldPoint& n : nodes) append_f32(c, n.x), append_f32(c, n.y), append_f32(c, n.z);
  for (const ElementCode& e : els) append_u16(c, e.code), append_u16(c, e.value);
  return c;
}

// Element values are node indexes local to their chunk; the triangle's nodes sit at x = 5, so
// after merging they can be told apart from the square's.
std::vector<WorldPoint> square_nodes(float x) { return {{x, 0, 0}, {x, 1, 0}, {x, 1, 1}, {x, 0, 1}}; }
std::vector<ElementCode> square_elements() { return {{0, 0}, {1, 1}, {1, 2}, {2, 3}}; }
std::vector<WorldPoint> triangle_nodes() { return {{5, 0, 0}, {5, 1, 0}, {5, 0, 1}}; }
std::vector<ElementCode> triangle_elements() { return {{0, 0}, {1, 1}, {2, 2}}; }

// Shape of two chunks, 4 + 3 nodes.
Bytes two_chunk_shape() {
  // Only the last chunk clears its follow flag; that flag ends the chain, giving 112 + 96 = 208
  // shape bytes.
  Bytes s = object_chunk(square_nodes(0), square_elements(), true);
  append(s, object_chunk(triangle_nodes(), triangle_elements(), false));
  return s;
}

std::string temp_path(const std::string& name) { return run_folder::file(name); }

// A failing ASSERT here returns only from this helper, so the calling test carries on.
void write_file(const std::string& path, const Bytes& data) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(data.data(), 1, data.size(), f), data.size());
  std::fclose(f);
}

// V140 file: ALPHA with the two-chunk shape, BETA without.
Bytes v140_two_records() {
  // Layout: header at 0, ALPHA at 32, its 208 shape bytes at 32 + SPK_RECORD_SIZE, then BETA,
  // whose record ends the file.
  Bytes shape = two_chunk_shape();
  Bytes file = db_header(SDB_ID_V140, 2);
  append(file, scrambled_record("ALPHA", 200, uint32_t(shape.size())));
  append(file, shape);
  append(file, scrambled_record("BETA", 180, 0));
  return file;
}

class SpeakerDbTest : public testing::Test {
 protected:
  // Messages are recorded instead of shown, and the index, version, drawing and project type table
  // are cleared, so no test sees what an earlier one opened.
  void SetUp() override {
    ui_seams().message_box = record_message;
    g_messages.clear();
    std::memset(&g_sdb_index, 0, sizeof g_sdb_index);
    g_sdb_version = SDB_VERSION_NONE;
    obj_free_all();
    spk_free_type_table();
  }
  // The fixture's types and object list are freed first, then the global ones, before the seams
  // are reset.
  void TearDown() override {
    free_types();
    obj_list_free_all(head_, tail_);
    spk_free_type_table();
    obj_free_all();
    ui_reset_seams();
  }
  // The loads go from the open database into the test's own type table and
  // object list.
  SpeakerTypeTarget target() { return SpeakerTypeTarget{&types_, &head_, &tail_}; }
  // slot is the position in types_ that receives the record; load(1, ...) fills types_.records[1].
  int load(int slot, const char* name) { return sdb_load_type(sdb_open_source(), target(), slot, name); }
  int find_or_load(PlacedSpeaker* ps, const char* name) {
    return sdb_find_or_load_type(sdb_open_source(), target(), ps, name);
  }
  // Slots are nulled after freeing so a later call or TearDown frees nothing twice.
  void free_types() {
    for (SpeakerRecord*& record : types_.records) {
      spk_record_free(record);
      record = nullptr;
    }
    types_.count = 0;
  }
  SpeakerTypeTable types_{};
  DrawObject* head_ = nullptr;
  DrawObject* tail_ = nullptr;
};

TEST_F(SpeakerDbTest, V140IndexAndLoadWithEmbeddedShape) {
  std::string path = temp_path("two.OSB");
  Bytes file = v140_two_records();
  write_file(path, file);
  ASSERT_EQ(sdb_open_path(path.c_str()), 1);
  EXPECT_TRUE(g_messages.empty());
  ASSERT_EQ(g_sdb_index.count, 2);
  EXPECT_STREQ(g_sdb_index.names[0], "ALPHA");
  EXPECT_STREQ(g_sdb_index.names[1], "BETA");
  // The offsets follow from v140_two_records: BETA's record occupies the last SPK_RECORD_SIZE
  // bytes, and BETA has no shape, so its shape offset is 0.
  EXPECT_EQ(g_sdb_index.record_offsets[0], 32u);
  EXPECT_EQ(g_sdb_index.shape_offsets[0], 32u + SPK_RECORD_SIZE);
  EXPECT_EQ(g_sdb_index.record_offsets[1], file.size() - SPK_RECORD_SIZE);
  EXPECT_EQ(g_sdb_index.shape_offsets[1], 0u);
  EXPECT_EQ(g_sdb_version, SDB_VERSION_140);

  ASSERT_EQ(load(0, "alpha"), 1);  // the index is searched without regard to case
  SpeakerRecord* rec = types_.records[0];
  EXPECT_STREQ(rec->type_name, "ALPHA");
  // An element far from the start shows the whole balloon came through with ALPHA's value.
  EXPECT_EQ(rec->balloon[6][36][71], 200);
  EXPECT_EQ(rec->balloon_link, &rec->balloon[0][0][0]);
  DrawObject* block = rec->symbol;
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(head_, block);
  EXPECT_EQ(g_obj_head, nullptr);  // the drawing is not the list handed over
  EXPECT_EQ(block->layer, 3u);
  EXPECT_EQ(block->attributes, 134u);
  EXPECT_EQ(block->kind, 16u);
  // 9 nodes: 4 from the square, 3 from the triangle, and 2 axis nodes appended last.
  ASSERT_EQ(block->node_count, 9u);
  EXPECT_EQ(block->nodes[4].x, 5.0f);
  EXPECT_EQ(block->nodes[7].x, 1.0f);  // axis nodes (1,0,0), (0,0,1)
  EXPECT_EQ(block->nodes[8].z, 1.0f);
  // 7 elements, 4 + 3; the triangle's local node 0 becomes 0 + 4 = 4 and its node 2 becomes 6,
  // while the code 2 is kept.
  ASSERT_EQ(block->element_count, 7u);
  EXPECT_EQ(block->elements[4].value, 4);  // second chunk rebased onto nodes 4..6
  EXPECT_EQ(block->elements[6].value, 6);
  EXPECT_EQ(block->elements[6].code, 2);
}

TEST_F(SpeakerDbTest, FindOrLoadMatchesLoadedTypesWithCase) {
  std::string path = temp_path("find.OSB");
  write_file(path, v140_two_records());
  ASSERT_EQ(sdb_open_path(path.c_str()), 1);
  PlacedSpeaker ps;
  spk_placed_defaults(ps);
  // BETA goes into the first free slot and, having no shape, gets the shared default symbol.
  ASSERT_EQ(find_or_load(&ps, "BETA"), 1);
  EXPECT_EQ(ps.type_index, 0);
  EXPECT_EQ(types_.records[0]->symbol, g_default_speaker_symbol);  // no shape of its own
  ASSERT_EQ(find_or_load(&ps, "ALPHA"), 1);
  EXPECT_EQ(ps.type_index, 1);
  // A name already loaded is matched without adding a slot.
  ASSERT_EQ(find_or_load(&ps, "BETA"), 1);
  EXPECT_EQ(ps.type_index, 0);
  // The index lookup ignores case, but the match against loaded types does not, so "beta" is
  // loaded into a third slot.
  ASSERT_EQ(find_or_load(&ps, "beta"), 1);  // not the same case: loaded again
  EXPECT_EQ(ps.type_index, 2);
  EXPECT_EQ(types_.count, 3);
  EXPECT_EQ(g_speaker_types.count, 0);  // the project's table is not the one handed over
  // A name absent from the index returns 0 and gives exactly one message.
  EXPECT_EQ(find_or_load(&ps, "GAMMA"), 0);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0], "Lautsprecher nicht verf\xFCgbar");
}

TEST_F(SpeakerDbTest, PathWithoutExtensionGetsOsb) {
  write_file(temp_path("ext.OSB"), v140_two_records());
  // The extension is added to a path without one, and the extended path is what the index keeps.
  ASSERT_EQ(sdb_open_path(temp_path("ext").c_str()), 1);
  EXPECT_EQ(std::string(g_sdb_index.path), temp_path("ext.OSB"));
}

// Damaged files are refused as a whole, as are files of which not one
// record can be read; the previous index stays.
TEST_F(SpeakerDbTest, TruncatedOrMiscountedFileIsRefused) {
  std::string good = temp_path("good.OSB");
  write_file(good, v140_two_records());
  ASSERT_EQ(sdb_open_path(good.c_str()), 1);
  Bytes file = v140_two_records();
  // Flipping byte 30 of each scrambled image leaves none of the four records readable.
  auto every_record_damaged = [](const char* id, int16_t count) {
    Bytes d = db_header(id, count);
    for (const char* name : {"R1", "R2", "R3", "R4"}) {
      Bytes r = scrambled_record(name, 200, 0);
      r[30] ^= 0x55;
      append(d, r);
    }
    return d;
  };
  // Only the first 100 bytes of ALPHA's record follow a V130 header.
  Bytes v130_part_of_a_record = db_header(SDB_ID_V130, 0);
  append(v130_part_of_a_record, Bytes(file.begin() + 32, file.begin() + 32 + 100));
  // Cases: no readable record in V140 or V130; a V130 file with part of one record; a file ending
  // 100 bytes before BETA's end; one ending 60 bytes into ALPHA's shape; a count of 3 for two
  // records; a count of -1; a file shorter than the 32-byte header.
  struct Case {
    const char* name;
    Bytes data;
  } cases[] = {
      {"v140_every_record_damaged.OSB", every_record_damaged(SDB_ID_V140, 4)},
      {"v130_every_record_damaged.OSB", every_record_damaged(SDB_ID_V130, 0)},
      {"v130_part_of_a_record.OSB", v130_part_of_a_record},
      {"cut_in_record.OSB", Bytes(file.begin(), file.end() - 100)},
      {"cut_in_shape.OSB", Bytes(file.begin(), file.begin() + 32 + SPK_RECORD_SIZE + 60)},
      {"count_too_big.OSB", [&] { Bytes d = file; d[30] = 3; return d; }()},
      {"count_negative.OSB", [&] { Bytes d = file; d[30] = 0xFF; d[31] = 0xFF; return d; }()},
      {"header_only.OSB", Bytes(file.begin(), file.begin() + 20)},
  };
  for (const Case& c : cases) {
    g_messages.clear();
    std::string path = temp_path(c.name);
    write_file(path, c.data);
    // Each refusal returns 0 with exactly one message and leaves the index of good.OSB in place.
    EXPECT_EQ(sdb_open_path(path.c_str()), 0) << c.name;
    ASSERT_EQ(g_messages.size(), 1u) << c.name;
    EXPECT_EQ(std::string(g_sdb_index.path), good) << c.name;
    EXPECT_EQ(g_sdb_index.count, 2) << c.name;
  }
}

TEST_F(SpeakerDbTest, UnknownIdentificationKeepsIndex) {
  std::string path = temp_path("foreign.OSB");
  write_file(path, db_header("SOMETHING ELSE", 0));
  EXPECT_EQ(sdb_open_path(path.c_str()), 0);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0], "Ung\xFCltige Datei, kann nicht geladen werden");
  // Nothing had been opened before, so the path SetUp zeroed stays empty.
  EXPECT_EQ(g_sdb_index.path[0], '\0');
}

// A damaged record with a shape must not take the records behind it along.
TEST_F(SpeakerDbTest, DamagedRecordsAreSkippedWithTheirShapes) {
  Bytes shape = two_chunk_shape();
  // Offset 600 damages the balloon while the head can still be read; offset 30 damages the key
  // region.
  for (int damage_at : {600, 30}) {  // balloon (head still readable) / key region
    Bytes file = db_header(SDB_ID_V140, 4);
    append(file, scrambled_record("R1", 200, 0));
    append(file, scrambled_record("R2", 201, uint32_t(shape.size())));
    append(file, shape);
    // third and fourth are the byte offsets at which R3 and R4 begin.
    size_t third = file.size();
    Bytes bad = scrambled_record("R3", 202, uint32_t(shape.size()));
    bad[damage_at] ^= 0x55;
    append(file, bad);
    append(file, shape);
    size_t fourth = file.size();
    append(file, scrambled_record("R4", 203, uint32_t(shape.size())));
    append(file, shape);
    std::string path = temp_path("damaged.OSB");
    write_file(path, file);
    g_messages.clear();
    ASSERT_EQ(sdb_open_path(path.c_str()), 1) << damage_at;
    // R3 leaves the index, yet R4 is found at its true offset, so the reader must step over R3's
    // shape by its declared size.
    ASSERT_EQ(g_sdb_index.count, 3) << damage_at;
    EXPECT_STREQ(g_sdb_index.names[2], "R4");
    EXPECT_EQ(g_sdb_index.record_offsets[2], fourth);
    EXPECT_EQ(g_sdb_index.shape_offsets[2], fourth + SPK_RECORD_SIZE);
    // Entry 1 is R2, not the damaged R3.
    EXPECT_NE(g_sdb_index.record_offsets[1], third);
    ASSERT_EQ(g_messages.size(), 1u);
    // The single notice ends with the number of skipped records, here 1.
    EXPECT_NE(g_messages[0].find(": 1"), std::string::npos);
  }
}

TEST_F(SpeakerDbTest, ShapeNamingNodesOutsideItsChunkFallsBackToDefault) {
  // Element {1, 9} names node 9 in a chunk of only 4 nodes.
  Bytes shape = object_chunk(square_nodes(0), {{0, 0}, {1, 9}}, false);
  Bytes file = db_header(SDB_ID_V140, 1);
  append(file, scrambled_record("BAD", 200, uint32_t(shape.size())));
  append(file, shape);
  std::string path = temp_path("badshape.OSB");
  write_file(path, file);
  ASSERT_EQ(sdb_open_path(path.c_str()), 1);
  ASSERT_EQ(load(0, "BAD"), 1);
  EXPECT_EQ(types_.records[0]->symbol, g_default_speaker_symbol);
  // A refused shape adds nothing to the object list.
  EXPECT_EQ(head_, nullptr);
}

// "TEVRAN 1.0" shape file: 32-byte id, 384 layer bytes, 18-byte chunk headers, 4-byte elements.
Bytes tevran_shape() {
  // 32 bytes of identification, padded with zeros to 416 (32 + 384 layer bytes).
  Bytes f(32, 0);
  std::memcpy(f.data(), "TEVRAN 1.0     ", 15);
  f.resize(416, 0);
  auto chunk = [&](const std::vector<WorldPoint>& nodes, const std::vector<ElementCode>& els, bool more) {
    // Chunk header: node count at byte 0, element count at byte 2, follow flag at byte 14.
    Bytes h(18, 0);
    h[0] = uint8_t(nodes.size());
    h[2] = uint8_t(els.size());
    h[14] = more ? 1 : 0;
    append(f, h);
    for (const WorldPoint& n : nodes) append_f32(f, n.x), append_f32(f, n.y), append_f32(f, n.z);
    for (const ElementCode& e : els) append_u16(f, e.code), append_u16(f, e.value);
  };
  chunk(square_nodes(0), square_elements(), true);
  chunk(triangle_nodes(), triangle_elements(), false);
  return f;
}

// V130 records carry no shape; a type's shape is read from a .tcf file named after it, next to the
// database, and only SIDE has one.
TEST_F(SpeakerDbTest, V130RecordsTakeTheirShapeFromTheSideFile) {
  Bytes file = db_header(SDB_ID_V130, 0);
  file[30] = file[31] = 0;
  append(file, scrambled_record("SIDE", 190, 0));
  Bytes bad = scrambled_record("BROKEN", 190, 0);
  // BROKEN is damaged and leaves the index, so PLAIN becomes entry 1 but keeps its real offset, 32
  // + 2 × SPK_RECORD_SIZE.
  bad[5000] ^= 1;
  append(file, bad);
  append(file, scrambled_record("PLAIN", 191, 0));
  write_file(temp_path("old130.OSB"), file);
  write_file(temp_path("SIDE.tcf"), tevran_shape());
  ASSERT_EQ(sdb_open_path(temp_path("old130.OSB").c_str()), 1);
  ASSERT_EQ(g_sdb_index.count, 2);
  EXPECT_STREQ(g_sdb_index.names[1], "PLAIN");
  EXPECT_EQ(g_sdb_index.record_offsets[1], 32u + 2 * SPK_RECORD_SIZE);
  ASSERT_EQ(load(0, "SIDE"), 1);
  DrawObject* block = types_.records[0]->symbol;
  ASSERT_NE(block, nullptr);
  ASSERT_EQ(block->node_count, 9u);
  // Element 5 is the triangle's local node 1, rebased by the square's 4 nodes.
  EXPECT_EQ(block->elements[5].value, 5);
  EXPECT_EQ(head_, block);
  ASSERT_EQ(load(1, "PLAIN"), 1);
  EXPECT_EQ(types_.records[1]->symbol, g_default_speaker_symbol);
}

TEST_F(SpeakerDbTest, V11RecordsAreUpgraded) {
  Bytes file = db_header(SDB_ID_V11, 0);
  file[30] = file[31] = 0;
  for (const char* name : {"OLD1", "OLD2"}) {
    // V1.1 raw layout: name at 21, description at 30, a power float at 104, and from 200 a balloon
    // of 7 bands × 36 rows × 72 bytes (2592 per band), row r filled with 100 + r. 200 + 7 × 2592 =
    // 18344 bytes.
    Bytes rec(SPK_V11_RECORD_SIZE, 0);
    std::memcpy(&rec[21], name, 4);
    std::memcpy(&rec[30], "alte Box", 8);
    float power = 50.0f;
    std::memcpy(&rec[104], &power, 4);
    for (int b = 0; b < 7; ++b)
      for (int r = 0; r < 36; ++r) std::memset(&rec[200 + b * 2592 + r * 72], 100 + r, 72);
    append(file, rec);
  }
  write_file(temp_path("old11.OSB"), file);
  ASSERT_EQ(sdb_open_path(temp_path("old11.OSB").c_str()), 1);
  ASSERT_EQ(g_sdb_index.count, 2);
  EXPECT_STREQ(g_sdb_index.names[1], "OLD2");
  ASSERT_EQ(sdb_read_type_head(1), 1);
  EXPECT_STREQ(g_type_head.description, "alte Box");
  EXPECT_EQ(g_type_head.rated_power[0], 50.0f);
  ASSERT_EQ(load(0, "OLD2"), 1);
  SpeakerRecord* rec = types_.records[0];
  // Upgraded records are given format 2 and a fixed record key.
  EXPECT_EQ(rec->format, 2);
  EXPECT_STREQ(rec->record_key, "QAXBELT K7.26  ");
  // Row 35 holds 100 + 35 = 135; the upgraded record has a row 36 that V1.1 lacks, and it receives
  // the same 135.
  EXPECT_EQ(rec->balloon[3][35][0], 135);
  EXPECT_EQ(rec->balloon[3][36][0], 135);
  EXPECT_EQ(rec->balloon[0][0][0], 100);
}

TEST_F(SpeakerDbTest, TypeHeadOfV140Entry) {
  write_file(temp_path("head.OSB"), v140_two_records());
  ASSERT_EQ(sdb_open_path(temp_path("head.OSB").c_str()), 1);
  ASSERT_EQ(sdb_read_type_head(1), 1);
  EXPECT_STREQ(g_type_head.description, "Typ BETA");
  EXPECT_EQ(g_type_head.sensitivity[6], 96.0f);
  // Index 2 lies past the two entries and returns 0.
  EXPECT_EQ(sdb_read_type_head(2), 0);
}

TEST_F(SpeakerDbTest, SampleDatabaseLoads) {
  // The sample database is generated outside the test; ORV_GENERATED must name its folder.
  const char* generated = std::getenv("ORV_GENERATED");
  ASSERT_NE(generated, nullptr);
  std::string path = std::string(generated) + "/BEISPIEL.OSB";
  ASSERT_EQ(sdb_open_path(path.c_str()), 1);
  EXPECT_TRUE(g_messages.empty());
  ASSERT_EQ(g_sdb_index.count, 4);
  const char* names[] = {"KUGEL12", "BOX2W", "HORN6040", "SUB18"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ(g_sdb_index.names[i], names[i]);
    ASSERT_EQ(load(i, names[i]), 1) << names[i];
    const SpeakerRecord* r = types_.records[i];
    for (int b = 0; b < OCTAVE_BANDS; ++b) {
      EXPECT_EQ(r->balloon[b][0][0], 225) << names[i] << b;  // on axis: 0 dB
      EXPECT_GT(r->rated_power[b], 0.0f);
      EXPECT_GE(r->q_factor[b], 10);
    }
    if (i != 1) {  // BOX2W uses the default symbol
      EXPECT_NE(r->symbol, nullptr) << names[i];
    }
  }
  const SpeakerRecord* horn = types_.records[2];
  // Per the test's comments 225 is 0 dB, so 225 - 5 × 20 = 125 marks 20 dB below it at 5 units per
  // dB.
  EXPECT_LT(horn->balloon[5][18][0], 225 - 5 * 20);  // 90 degrees off axis at 4 kHz: below -20 dB
  EXPECT_GT(horn->q_factor[5], horn->q_factor[0]);
  EXPECT_EQ(types_.records[1]->symbol, g_default_speaker_symbol);
  EXPECT_EQ(types_.records[0]->symbol->layer, 3u);
}

TEST(LegacyDrawing, ResourceSymbolsBuildBlocks) {
  const char* generated = std::getenv("ORV_GENERATED");
  ASSERT_NE(generated, nullptr);
  for (const char* name : {"LSTMPL", "XYZ_CROSS"}) {
    std::string path = std::string(generated) + "/" + name + ".bin";
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr) << path;
    Bytes data(100000);
    // The buffer is cut to the bytes actually read.
    data.resize(std::fread(data.data(), 1, data.size(), f));
    std::fclose(f);
    DrawObject* block = legacy_block_from_resource_bytes(data.data(), data.size());
    ASSERT_NE(block, nullptr) << name;
    EXPECT_EQ(block->layer, 3u);
    EXPECT_EQ(block->kind, 16u);
    ASSERT_GE(block->node_count, 4u);
    // The last two nodes are the axis node (x = 1) and the up node (z = 1).
    const WorldPoint& axis = block->nodes[block->node_count - 2];
    const WorldPoint& up = block->nodes[block->node_count - 1];
    EXPECT_EQ(axis.x, 1.0f);
    EXPECT_EQ(up.z, 1.0f);
    EXPECT_TRUE(obj_elements_valid(block));
    // One byte short of the full resource is refused.
    EXPECT_EQ(legacy_block_from_resource_bytes(data.data(), data.size() - 1), nullptr);
    obj_free(block);
  }
}

// Resource layout: 2-byte elements, node << 2 | code.
TEST(LegacyDrawing, ResourceElementsUnpackAndRebase) {
  // The 416 leading bytes are skipped by the reader; chunks with 18-byte headers follow.
  Bytes r(416, 0);
  auto chunk = [&](int nodes, std::vector<uint16_t> els, bool more) {
    Bytes h(18, 0);
    h[0] = uint8_t(nodes);
    h[2] = uint8_t(els.size());
    h[14] = more;
    append(r, h);
    for (int i = 0; i < nodes; ++i) append_f32(r, float(i)), append_f32(r, 0), append_f32(r, 0);
    for (uint16_t v : els) append_u16(r, v);
  };
  chunk(2, {0 << 2 | 0, 1 << 2 | 1}, true);
  chunk(3, {0 << 2 | 0, 1 << 2 | 1, 2 << 2 | 2}, false);
  DrawObject* block = legacy_block_from_resource_bytes(r.data(), r.size());
  ASSERT_NE(block, nullptr);
  // 2 + 3 chunk nodes plus 2 axis nodes give 7.
  EXPECT_EQ(block->node_count, 7u);
  ASSERT_EQ(block->element_count, 5u);
  EXPECT_EQ(block->elements[4].code, 2);
  // 2 << 2 | 2 unpacks to code 2 and node 2, rebased by the first chunk's 2 nodes to 4.
  EXPECT_EQ(block->elements[4].value, 4);
  EXPECT_EQ(block->elements[2].value, 2);
  obj_free(block);
}

TEST_F(SpeakerDbTest, ShapeFileWithOldProjectLayoutTakesLayers0To2) {
  // Old layout: 102 bytes of identification, 384 layer bytes, then 40-byte record headers with the
  // follow flag at 4, layer at 32, node count at 34, element count at 36 and an extra byte count
  // at 38.
  Bytes f(102, 0);
  std::memcpy(f.data(), "TEVRAN V1.27", 12);
  f.resize(102 + 384, 0);
  auto record = [&](uint16_t layer, int nodes, std::vector<uint16_t> els, uint16_t aux, bool more) {
    Bytes h(40, 0);
    put_u32(h, 4, more);
    h[32] = uint8_t(layer);
    h[34] = uint8_t(nodes);
    h[36] = uint8_t(els.size());
    h[38] = uint8_t(aux);
    append(f, h);
    // The 0xAA bytes counted at offset 38 precede the nodes and must be skipped, or the nodes
    // would be read from the wrong place.
    f.resize(f.size() + aux, 0xAA);
    for (int i = 0; i < nodes; ++i) append_f32(f, float(layer)), append_f32(f, float(i)), append_f32(f, 0);
    for (uint16_t v : els) append_u16(f, v);
  };
  record(0, 3, {0, 1 << 2 | 1, 2 << 2 | 2}, 4, true);
  record(5, 2, {0, 1 << 2 | 1}, 0, true);  // not part of the shape
  record(2, 2, {0, 1 << 2 | 1}, 0, false);
  write_file(temp_path("old.tcf"), f);
  FILE* file = std::fopen(temp_path("old.tcf").c_str(), "rb");
  DrawObject* block = legacy_insert_drawing_block(file, head_, tail_);
  std::fclose(file);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(head_, block);
  // The layer-5 record is left out: 3 + 2 nodes plus 2 axis nodes give 7, and node 3 is the
  // layer-2 record's first node, x = 2.
  EXPECT_EQ(block->node_count, 7u);
  EXPECT_EQ(block->nodes[3].x, 2.0f);
  ASSERT_EQ(block->element_count, 5u);
  // The layer-2 record's local node 1 is rebased by the 3 nodes before it to 4.
  EXPECT_EQ(block->elements[4].value, 4);
  EXPECT_EQ(block->attributes, 134u);

  write_file(temp_path("junk.tcf"), Bytes(600, 7));
  file = std::fopen(temp_path("junk.tcf").c_str(), "rb");
  EXPECT_EQ(legacy_insert_drawing_block(file, head_, tail_), nullptr);
  std::fclose(file);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0], "Ung\xFCltige Datei, kann nicht geladen werden !");
}

// Files beyond the largest the formats allow are refused with a message
// before they are read (a sparse file: nothing is really written).
TEST_F(SpeakerDbTest, FilesLargerThanTheirFormatAllowsAreRefused) {
  std::string good = temp_path("good.OSB");
  write_file(good, v140_two_records());
  ASSERT_EQ(sdb_open_path(good.c_str()), 1);
  std::string huge_db = temp_path("huge.OSB");
  write_file(huge_db, v140_two_records());
  // One byte over SDB_MAX_FILE_BYTES; resize_file pads with zeros.
  std::filesystem::resize_file(huge_db, static_cast<uintmax_t>(SDB_MAX_FILE_BYTES) + 1);
  g_messages.clear();
  EXPECT_EQ(sdb_open_path(huge_db.c_str()), 0);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0], "Die Datei ist zu gro\xDF f\xFCr eine Lautsprecherdatenbank und kann nicht geladen werden");
  // The refused file leaves the earlier index in place.
  EXPECT_EQ(std::string(g_sdb_index.path), good);
  EXPECT_EQ(g_sdb_index.count, 2);
  std::filesystem::remove(huge_db);

  std::string huge_drawing = temp_path("huge.tcf");
  Bytes head(32 + 384, 0);
  std::memcpy(head.data(), "TEVRAN 1.0     ", 15);
  write_file(huge_drawing, head);
  std::filesystem::resize_file(huge_drawing, LEGACY_DRAWING_MAX_BYTES + 1);
  g_messages.clear();
  FILE* file = std::fopen(huge_drawing.c_str(), "rb");
  EXPECT_EQ(legacy_insert_drawing_block(file, head_, tail_), nullptr);
  std::fclose(file);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0], "Die Zeichnungsdatei ist zu gro\xDF und kann nicht geladen werden");
  std::filesystem::remove(huge_drawing);
}

// A file of exactly the largest size is read, not refused as too large.
TEST_F(SpeakerDbTest, FilesOfExactlyTheLargestSizeAreRead) {
  std::string db = temp_path("limit.OSB");
  write_file(db, v140_two_records());
  // Padding to the exact limit may draw other notices about trailing bytes, so only a too-large
  // message is ruled out.
  std::filesystem::resize_file(db, static_cast<uintmax_t>(SDB_MAX_FILE_BYTES));
  g_messages.clear();
  EXPECT_EQ(sdb_open_path(db.c_str()), 1);
  for (const std::string& m : g_messages) EXPECT_EQ(m.find("zu gro\xDF"), std::string::npos) << m;
  std::filesystem::remove(db);

  std::string drawing = temp_path("limit.tcf");
  Bytes head(32 + 384, 0);
  std::memcpy(head.data(), "TEVRAN 1.0     ", 15);
  write_file(drawing, head);
  std::filesystem::resize_file(drawing, LEGACY_DRAWING_MAX_BYTES);
  g_messages.clear();
  FILE* file = std::fopen(drawing.c_str(), "rb");
  // A header followed by zeros up to the limit gives a block with no chunks.
  EXPECT_NE(legacy_insert_drawing_block(file, head_, tail_), nullptr);  // read: an empty block
  std::fclose(file);
  for (const std::string& m : g_messages) EXPECT_EQ(m.find("zu gro\xDF"), std::string::npos) << m;
  std::filesystem::remove(drawing);
}

}  // namespace

// Every partly read database says what it left out, in one notice, and
// offers the types it could read; an intact one says nothing.
TEST_F(SpeakerDbTest, PartlyReadDatabasesSayWhatWasSkipped) {
  // Each notice is one of these prefixes followed by a count or a byte count.
  const std::string skipped_records = "Besch\xE4" "digte Datens\xE4tze der Lautsprecherdatenbank \xFC" "bersprungen: ";
  const std::string skipped_shapes =
      "Besch\xE4" "digte 3D-Formen der Lautsprecherdatenbank \xFC" "bersprungen (Standardsymbol verwendet): ";
  const std::string cut_record = "Unvollst\xE4ndiger letzter Datensatz der Lautsprecherdatenbank \xFC" "bersprungen: ";
  const std::string extra_bytes = "Daten hinter dem letzten Datensatz der Lautsprecherdatenbank \xFC" "bersprungen: ";

  auto v140_with_shape = [](const Bytes& shape) {
    Bytes file = db_header(SDB_ID_V140, 2);
    append(file, scrambled_record("ALPHA", 200, uint32_t(shape.size())));
    append(file, shape);
    append(file, scrambled_record("BETA", 180, 0));
    return file;
  };
  auto v130 = [](int records) {
    Bytes file = db_header(SDB_ID_V130, 0);
    for (int i = 0; i < records; ++i) append(file, scrambled_record(i ? "BETA" : "ALPHA", 190, 0));
    return file;
  };
  auto v11 = [](int records) {
    Bytes file = db_header(SDB_ID_V11, 0);
    for (int i = 0; i < records; ++i) {
      Bytes rec(SPK_V11_RECORD_SIZE, 0);
      // The name is written at byte 21 of the V1.1 layout.
      std::memcpy(&rec[21], i ? "BETA" : "ALPHA", i ? 4 : 5);
      append(file, rec);
    }
    return file;
  };
  // cut drops bytes from the end; more appends bytes of 0x5A.
  auto cut = [](Bytes file, size_t bytes) { return Bytes(file.begin(), file.end() - long(bytes)); };
  auto more = [](Bytes file, size_t bytes) { return file.resize(file.size() + bytes, 0x5A), file; };
  Bytes open_chain = two_chunk_shape();
  // The first chunk is 112 bytes, so the second chunk starts there and its follow flag lies 4
  // bytes in.
  const size_t second_chunk = object_chunk(square_nodes(0), square_elements(), true).size();
  open_chain[second_chunk + 4] = 1;  // the last chunk says more follow
  // The header claims 3 records, and the third is unreadable with nothing behind it.
  Bytes third_damaged = v140_two_records();
  third_damaged[30] = 3;
  Bytes unreadable = scrambled_record("GAMMA", 1, 0);
  unreadable[30] ^= 0x55;
  append(third_damaged, unreadable);

  struct Case {
    const char* what;
    Bytes file;
    int entries;
    std::string notice;  // empty: none
  } cases[] = {
      {"intact V140", v140_two_records(), 2, ""},
      {"V140 shape naming a node outside its chunk",
       v140_with_shape(object_chunk(square_nodes(0), {{0, 0}, {1, 9}}, false)), 2, skipped_shapes + "1"},
      {"V140 shape whose last chunk says more follow", v140_with_shape(open_chain), 2, skipped_shapes + "1"},
      {"V140 shape shorter than its record says", v140_with_shape(more(two_chunk_shape(), 12)), 2, skipped_shapes + "1"},
      {"V140 bytes behind the last record", more(v140_two_records(), 100), 2, extra_bytes + "100 Bytes"},
      {"V140 damaged last record, nothing behind it", third_damaged, 2, skipped_records + "1"},
      {"V130 last record cut", cut(v130(3), 100), 2, cut_record + std::to_string(SPK_RECORD_SIZE - 100) + " Bytes"},
      {"V130 bytes behind the last record", more(v130(2), 7), 2, cut_record + "7 Bytes"},
      {"V1.1 last record cut", cut(v11(2), 18000), 1, cut_record + "344 Bytes"},
      {"V1.1 bytes behind the last record", more(v11(2), 3), 2, cut_record + "3 Bytes"},
  };
  for (const Case& c : cases) {
    g_messages.clear();
    std::string path = temp_path("partly.OSB");
    write_file(path, c.file);
    ASSERT_EQ(sdb_open_path(path.c_str()), 1) << c.what;
    EXPECT_EQ(g_sdb_index.count, c.entries) << c.what;
    EXPECT_STREQ(g_sdb_index.names[0], "ALPHA") << c.what;
    EXPECT_EQ(g_messages, c.notice.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.notice}) << c.what;
    // The types it offers load; a damaged shape gives the default symbol.
    free_types();
    obj_list_free_all(head_, tail_);
    ASSERT_EQ(load(0, "ALPHA"), 1) << c.what;
    // Only a skipped-shape notice means ALPHA must fall back to the default symbol.
    if (c.notice == skipped_shapes + "1") {
      EXPECT_EQ(types_.records[0]->symbol, g_default_speaker_symbol) << c.what;
    }
  }
}

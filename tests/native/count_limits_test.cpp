// Every count a reader checks against its table, at exactly the table's size
// and one over: a file the program writes itself with a full table loads
// whole; the same file with one more entry spliced in (and its count raised)
// is refused, or, where the reader offers what fits, says what it left out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "acoustics/ray_file.h"
#include "acoustics/ray_path.h"
#include "cad/cad_state.h"
#include "cad/obj_store.h"
#include "framework/le_bytes.h"
#include "framework/ui_seam.h"
#include "materials/material.h"
#include "project/coverage_grid.h"
#include "project/map_file.h"
#include "project/model_reset.h"
#include "project/project_file.h"
#include "speakers/speaker_codec.h"
#include "speakers/speaker_db.h"
#include "speakers/speaker_model.h"
#include "speakers/speaker_record.h"
#include "tests/native/recorded_messages.h"
#include "tests/native/run_folder.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string folder() {
  static std::string dir = run_folder::fresh("count_limits").string();
  return dir;
}

Bytes read_all(const std::string& path) {
  Bytes data;
  le_read_file(path.c_str(), data, PROJECT_MAX_FILE_BYTES);
  return data;
}

void write_all(const std::string& path, const Bytes& data) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(std::fwrite(data.data(), 1, data.size(), f), data.size());
  std::fclose(f);
}

// The entry at [at, at + size) once more right behind it, and the count at
// count_at one higher (16 or 32 bits wide).
Bytes one_more(Bytes file, size_t count_at, int count_width, size_t at, size_t size) {
  Bytes entry(file.begin() + long(at), file.begin() + long(at + size));
  file.insert(file.begin() + long(at + size), entry.begin(), entry.end());
  if (count_width == 2)
    le_put_u16(&file[count_at], uint16_t(le_get_u16(&file[count_at]) + 1));
  else
    le_put_u32(&file[count_at], le_get_u32(&file[count_at]) + 1);
  return file;
}

void new_project() {
  obj_free_all();
  obj_reset_layers();
  spk_reset_tables();
  g_coverage_valid = 0;
}

// What a reader made of a file: the entries it took (-1: the file was
// refused and the table kept what it held) and what it said.
struct Read {
  int entries;
  std::vector<std::string> messages;
};

// "T12" for entry 12: every entry named after its place.
void put_name(char* out, size_t size, const char* prefix, int i) {
  std::string name = prefix + std::to_string(i);
  std::memset(out, 0, size);
  std::memcpy(out, name.data(), std::min(name.size(), size - 1));
}

bool named(const char* name, const char* prefix, int i) { return name == prefix + std::to_string(i); }

const char* const PROJECT_REFUSED = "Ung\xFCltige Datei, kann nicht geladen werden !";

// ------------------------------------------------------------ project file

// Where the tables of a saved project without objects lie: header, layers,
// the title-block carrier, then the type count.
constexpr size_t EMPTY_PROJECT_TYPES_AT = 102 + 384 + 48 + 742;

Read load_project(const Bytes& file, int (*entries)()) {
  const std::string path = folder() + "/GRENZE.OPR";
  write_all(path, file);
  g_messages.clear();
  int loaded = proj_load(path.c_str());
  return Read{loaded ? entries() : -1, g_messages};
}

// A project with `count` loudspeaker types, named T0 .. , saved by the program.
Bytes project_with_types(int count) {
  new_project();
  for (int i = 0; i < count; ++i) {
    SpeakerRecord* r = spk_record_alloc();
    put_name(r->type_name, sizeof r->type_name, "T", i);
    r->format = 2;
    g_speaker_types.records[i] = r;
  }
  g_speaker_types.count = int16_t(count);
  const std::string path = folder() + "/TYPEN.OPR";
  EXPECT_EQ(proj_save_to(path.c_str()), 1);
  new_project();
  return read_all(path);
}

Read types_at(int count) {
  Bytes file = project_with_types(count < PROJECT_MAX_SPEAKER_TYPES ? count : PROJECT_MAX_SPEAKER_TYPES);
  if (count > PROJECT_MAX_SPEAKER_TYPES) {
    const size_t last = EMPTY_PROJECT_TYPES_AT + 2 + size_t(PROJECT_MAX_SPEAKER_TYPES - 1) * SPK_RECORD_SIZE;
    file = one_more(file, EMPTY_PROJECT_TYPES_AT, 2, last, SPK_RECORD_SIZE);
  }
  return load_project(file, [] {
    int n = g_speaker_types.count;
    // The last type is the last one written, not a neighbour's copy.
    return n > 0 && named(g_speaker_types.records[n - 1]->type_name, "T", n - 1) ? n : -2;
  });
}

// A project with `count` materials, named M0 .. , saved by the program.
Bytes project_with_materials(int count) {
  new_project();
  for (int i = 0; i < count; ++i) {
    mat_set_default(g_material_table.records[i]);
    put_name(g_material_table.records[i].name, sizeof g_material_table.records[i].name, "M", i);
  }
  g_material_table.count = int16_t(count);
  const std::string path = folder() + "/MATERIAL.OPR";
  EXPECT_EQ(proj_save_to(path.c_str()), 1);
  new_project();
  return read_all(path);
}

Read materials_at(int count) {
  Bytes file = project_with_materials(count < PROJECT_MAX_MATERIALS ? count : PROJECT_MAX_MATERIALS);
  const size_t count_at = EMPTY_PROJECT_TYPES_AT + 2;
  if (count > PROJECT_MAX_MATERIALS) {
    const size_t last = count_at + 2 + size_t(PROJECT_MAX_MATERIALS - 1) * PROJECT_MATERIAL_RECORD_BYTES;
    file = one_more(file, count_at, 2, last, PROJECT_MATERIAL_RECORD_BYTES);
  }
  return load_project(file, [] {
    int n = g_material_table.count;
    return n > 0 && named(g_material_table.records[n - 1].name, "M", n - 1) ? n : -2;
  });
}

// A project holding one object of `layer` with `nodes` nodes (node i at
// x = i) and `elements` elements (polyline starts and lines over the first
// two nodes), saved by the program. A block keeps its last two nodes, the
// axis nodes, in memory only.
Bytes project_with_object(uint32_t layer, uint32_t kind, uint32_t nodes, uint32_t elements) {
  new_project();
  DrawObject* o = obj_create(0, nodes, elements);
  o->layer = layer;
  o->kind = kind;
  for (uint32_t i = 0; i < nodes; ++i) o->nodes[i] = WorldPoint{float(i), 0.0f, 0.0f};
  for (uint32_t i = 0; i < elements; ++i) o->elements[i] = ElementCode{uint16_t(i % 2 ? EL_LINE : EL_START), uint16_t(i % 2)};
  obj_append(o);
  const std::string path = folder() + "/OBJEKT.OPR";
  EXPECT_EQ(proj_save_to(path.c_str()), 1);
  new_project();
  return read_all(path);
}

// The nodes of the one object loaded, when its last stored node came back.
int loaded_nodes() {
  const DrawObject* o = g_obj_head;
  if (!o || o->next) return -2;
  uint32_t stored = o->layer == LAYER_BLOCK ? o->node_count - 2 : o->node_count;
  return o->nodes[stored - 1].x == float(stored - 1) ? int(o->node_count) : -2;
}

Read object_nodes_at(int count) {
  return load_project(project_with_object(LAYER_AUX, OBJ_KIND_POLYLINE, uint32_t(count), 2), loaded_nodes);
}

// A symbol block of the most nodes stores two fewer; reading adds them back.
Read block_nodes_at(int count) {
  return load_project(project_with_object(LAYER_BLOCK, OBJ_KIND_BODY, uint32_t(count), 2), loaded_nodes);
}

Read object_elements_at(int count) {
  return load_project(project_with_object(LAYER_AUX, OBJ_KIND_POLYLINE, 2, uint32_t(count)), [] {
    const DrawObject* o = g_obj_head;
    return o && !o->next && o->elements[o->element_count - 1].value == (o->element_count - 1) % 2
               ? int(o->element_count)
               : -2;
  });
}

// ---------------------------------------------------------------- ray file

// One ray path of `nodes` nodes (a reflection at each inner one) written
// and read again.
Read ray_path_nodes_at(int count) {
  DrawObject* head = nullptr;
  DrawObject* tail = nullptr;
  DrawObject* o = rpath_create(uint32_t(count));
  for (uint32_t i = 0; i < o->node_count; ++i) o->nodes[i] = WorldPoint{float(i), 1.0f, 1.0f};
  rpath_set_time_ms(o, 20.0f);
  for (int b = 0; b < OCTAVE_BANDS; ++b) rpath_set_level(o, b, 100.0f);
  for (uint32_t i = 1; i + 1 < o->node_count; ++i) rpath_set_tag(o, i, uint16_t(i));
  rpath_set_tag(o, o->node_count - 1, PATH_TAG_RECEIVER);
  obj_list_append(head, tail, o);
  ByteWriter out;
  rayfile_encode("Grenze", 10.0, head, out);
  obj_list_free_all(head, tail);
  RayFileContents read;
  g_messages.clear();
  RayFileResult r = rayfile_decode(out.buffer().data(), out.buffer().size(), read);
  int entries = -1;
  if (r == RAYFILE_OK)
    entries = read.count == 1 && read.head->nodes[read.head->node_count - 1].x == float(count - 1)
                  ? int(read.head->node_count)
                  : -2;
  rayfile_free(read);
  return Read{entries, g_messages};
}

// ---------------------------------------------------------------- map file

ListenerArea g_one_area[1] = {{nullptr, 0, 0, 1, 0, 0, 400, 0, 200, 0}};
constexpr size_t MAP_GRID_AT = MAP_HEADER_BYTES + 24 + 40;  // behind one area record
constexpr size_t MAP_POINTS_AT = MAP_GRID_AT + 114;         // behind the grid header

// A live result of `points` grid points and `picks` picks, saved by the
// program as a map file.
Bytes map_file(uint32_t points, int picks) {
  std::free(g_listener_areas);
  g_listener_areas = nullptr;
  g_listener_area_count = 1;
  g_listener_areas = static_cast<ListenerArea*>(std::calloc(1, sizeof(ListenerArea)));
  g_listener_areas[0] = g_one_area[0];
  CoverageGrid& g = g_coverage_grid;
  g.point_count = points;
  for (uint32_t i = 0; i < points; ++i) {
    GridPoint& p = g.points[i];
    p = GridPoint{};
    p.x = float(i % 400) + 0.5f;
    p.y = float(i / 400) + 0.5f;
    for (int b = 0; b < OCTAVE_BANDS; ++b) p.energy[b] = 1e4f, p.time[b] = 20.0f;
  }
  for (int k = 0; k < picks; ++k) g_map_picks[k] = uint16_t(points - 1 - uint32_t(k));
  g_map_pick_count = picks;
  const std::string path = folder() + "/KARTE.MAP";
  EXPECT_EQ(mapfile_save_to(path.c_str(), "Grenze"), 1);
  g.point_count = 0;
  g_map_pick_count = 0;
  return read_all(path);
}

Read load_map(const Bytes& file, int (*entries)()) {
  const std::string path = folder() + "/GRENZE.MAP";
  write_all(path, file);
  g_messages.clear();
  g_coverage_grid.point_count = 7;
  g_map_pick_count = 3;
  FILE* f = std::fopen(path.c_str(), "rb");
  std::fseek(f, MAP_HEADER_BYTES, SEEK_SET);
  int loaded = mapfile_read(f);
  std::fclose(f);
  if (!loaded) {
    EXPECT_EQ(g_coverage_grid.point_count, 7u);  // a refused map leaves the result as it was
    EXPECT_EQ(g_map_pick_count, 3);
  }
  return Read{loaded ? entries() : -1, g_messages};
}

Read map_points_at(int count) {
  const uint32_t written = uint32_t(count) < MAP_MAX_POINTS ? uint32_t(count) : MAP_MAX_POINTS;
  Bytes file = map_file(written, 0);
  if (uint32_t(count) > MAP_MAX_POINTS) {
    const size_t last = MAP_POINTS_AT + size_t(written - 1) * MAP_POINT_BYTES;
    file = one_more(file, MAP_GRID_AT, 4, last, MAP_POINT_BYTES);
  }
  return load_map(file, [] {
    const CoverageGrid& g = g_coverage_grid;
    const GridPoint& last = g.points[g.point_count - 1];
    bool whole = last.x == float((g.point_count - 1) % 400) + 0.5f && last.y == float((g.point_count - 1) / 400) + 0.5f;
    return whole ? int(g.point_count) : -2;
  });
}

Read map_picks_at(int count) {
  const int written = count < int(MAP_MAX_PICKS) ? count : int(MAP_MAX_PICKS);
  const uint32_t points = 500;
  Bytes file = map_file(points, written);
  if (count > int(MAP_MAX_PICKS)) {
    const size_t count_at = MAP_POINTS_AT + size_t(points) * MAP_POINT_BYTES;
    file = one_more(file, count_at, 4, file.size() - 2, 2);
  }
  return load_map(file, [] {
    bool whole = g_map_pick_count > 0 && g_map_picks[g_map_pick_count - 1] == 500 - g_map_pick_count;
    return whole ? g_map_pick_count : -2;
  });
}

// ------------------------------------------------------ speaker database

Bytes scrambled_record(int i) {
  SpeakerRecord* rec = spk_record_alloc();
  put_name(rec->type_name, sizeof rec->type_name, "T", i);
  rec->format = 2;
  std::strcpy(rec->record_key, "pw");
  Bytes image(SPK_RECORD_SIZE);
  spk_record_to_bytes(*rec, image.data());
  spk_record_free(rec);
  sdb_encode_record(image.data());
  return image;
}

Read database_at(int count) {
  Bytes file(SDB_HEADER_SIZE, 0);
  std::memcpy(file.data(), SDB_ID_V140, std::strlen(SDB_ID_V140));
  le_put_u16(&file[30], uint16_t(count));
  for (int i = 0; i < count; ++i) {
    Bytes r = scrambled_record(i);
    file.insert(file.end(), r.begin(), r.end());
  }
  const std::string path = folder() + "/GRENZE.OSB";
  write_all(path, file);
  g_messages.clear();
  std::memset(&g_sdb_index, 0, sizeof g_sdb_index);
  if (!sdb_open_path(path.c_str())) return Read{-1, g_messages};
  int n = g_sdb_index.count;
  bool whole = n > 0 && named(g_sdb_index.names[n - 1], "T", n - 1) &&
               g_sdb_index.record_offsets[n - 1] == uint32_t(SDB_HEADER_SIZE + (n - 1) * SPK_RECORD_SIZE);
  return Read{whole ? n : -2, g_messages};
}

struct Limit {
  const char* what;
  int most;
  std::function<Read(int)> read;
  int entries_over;         // -1: the file is refused
  std::string message_over;
};

const Limit LIMITS[] = {
    {"loudspeaker types of a project", PROJECT_MAX_SPEAKER_TYPES, types_at, -1, PROJECT_REFUSED},
    {"materials of a project", PROJECT_MAX_MATERIALS, materials_at, -1, PROJECT_REFUSED},
    {"nodes of a drawing object", int(MAX_OBJECT_NODES), object_nodes_at, -1, PROJECT_REFUSED},
    {"nodes of a symbol block with its axis nodes", int(MAX_OBJECT_NODES), block_nodes_at, -1, PROJECT_REFUSED},
    {"elements of a drawing object", int(MAX_OBJECT_ELEMENTS), object_elements_at, -1, PROJECT_REFUSED},
    {"nodes of a ray path", int(RAYPATH_MAX_NODES), ray_path_nodes_at, -1, ""},
    {"points of a map", int(MAP_MAX_POINTS), map_points_at, -1, ""},
    {"picks of a map", int(MAP_MAX_PICKS), map_picks_at, -1, ""},
    // The index offers the first 512 types of a larger database and says so.
    {"speaker database index", MAX_DB_INDEX, database_at, MAX_DB_INDEX,
     "Die Lautsprecherdatenbank enth\xE4lt mehr als 512 Typen; nur die ersten 512 sind w\xE4hlbar"},
};

class CountLimits : public ::testing::Test {
 protected:
  void SetUp() override {
    ui_seams().message_box = record_message;
    cad_new_document_hook = new_project;
    new_project();
  }
  void TearDown() override {
    new_project();
    std::free(g_listener_areas);
    g_listener_areas = nullptr;
    g_listener_area_count = 0;
    g_coverage_grid.point_count = 0;
    g_map_pick_count = 0;
    cad_new_document_hook = nullptr;
    ui_reset_seams();
  }
};

}  // namespace

TEST_F(CountLimits, AFullTableLoadsWholeAndOneMoreIsRefused) {
  for (const Limit& limit : LIMITS) {
    SCOPED_TRACE(limit.what);
    Read full = limit.read(limit.most);
    EXPECT_EQ(full.entries, limit.most);
    EXPECT_EQ(full.messages, std::vector<std::string>{});
    Read over = limit.read(limit.most + 1);
    EXPECT_EQ(over.entries, limit.entries_over);
    std::vector<std::string> said;
    if (!limit.message_over.empty()) said.push_back(limit.message_over);
    EXPECT_EQ(over.messages, said);
  }
}

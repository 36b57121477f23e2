/*
 * Tests reading and writing the face and loudspeaker exchange files in both format versions,
 * working on the global object list, the speaker tables and the message seam. Each test starts
 * from an empty project: SetUp routes message boxes into g_messages and clears g_modified and the
 * type-question state, and TearDown empties the project again and restores the seams. The helpers
 * build faces the way the drawing commands do, walk a face's element codes back into points, and
 * compare point lists within 1e-5. The tests check parsing of hand-made and damaged text, the
 * exact messages the user sees, and the order in which objects land in the list. They also check
 * that an export followed by an import gives back the same faces and loudspeakers.
 */
#include "project/ease_exchange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cad/cad_state.h"
#include "cad/obj_store.h"
#include "design/eq_rule.h"
#include "framework/ui_seam.h"
#include "project/model_reset.h"
#include "project/project_file.h"
#include "speakers/speaker_db.h"
#include "speakers/speaker_model.h"
#include "speakers/speaker_record.h"
#include "tests/native/recorded_messages.h"
#include "tests/native/run_folder.h"

namespace {

// Used to turn degrees into radians in the angle expectations and to place the points of ring().
constexpr double PI = 3.14159265358979323846;

// Empties the object list, the layers and the speaker tables. Tests call it between cases, so
// obj_count and list order reflect only the current case.
void new_project() {
  obj_free_all();
  obj_reset_layers();
  spk_reset_tables();
}

std::string temp_path(const char* name) {
  // The folder is computed once, on the first call. Every later path lands in that folder, so two
  // tests that use the same name write the same file.
  static std::string dir = run_folder::fresh("files").string();
  return dir + "/" + name;
}

std::string fixture(const char* name) {
  // Falls back to the current directory when ORV_SOURCE_DIR is not set.
  const char* source = std::getenv("ORV_SOURCE_DIR");
  return std::string(source ? source : ".") + "/tests/native/ease/" + name;
}

std::string generated(const char* name) {
  const char* dir = std::getenv("ORV_GENERATED");
  // The sample project and database are looked up here, in the current directory when
  // ORV_GENERATED is not set.
  return std::string(dir ? dir : ".") + "/" + name;
}

void write_text(const std::string& path, const std::string& text) {
  FILE* f = std::fopen(path.c_str(), "wb");
  // A failing ASSERT here returns only from this helper, so the calling test carries on with no
  // file written.
  ASSERT_NE(f, nullptr);
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

std::string read_text(const std::string& path) {
  std::string text;
  FILE* f = std::fopen(path.c_str(), "rb");
  // A file that cannot be opened yields an empty string, so a test comparing content reports a
  // mismatch rather than crashing.
  if (!f) return text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  std::fclose(f);
  return text;
}

// Removes every CR, so fixture text has LF-only line ends however it was stored; the CRLF variant
// is then built from this base.
std::string without_cr(std::string text) {
  std::string out;
  for (char c : text)
    if (c != '\r') out += c;
  return out;
}

// The nodes of an object's first polygon in the order its elements walk them.
std::vector<WorldPoint> walk(const DrawObject* o, size_t start = 0) {
  std::vector<WorldPoint> points;
  for (size_t k = start; k < o->element_count; ++k) {
    const ElementCode& e = o->elements[k];
    // The k > start test lets the walk take the opening EL_START itself and stop only at the next
    // polygon's start.
    if (k > start && e.code == EL_START) break;
    if (e.code <= EL_CLOSE) points.push_back(o->nodes[e.value]);
    if (e.code == EL_CLOSE) break;
  }
  return points;
}

std::vector<const DrawObject*> list_of(DrawObject* head) {
  std::vector<const DrawObject*> out;
  // Follows next pointers, so the order is list order. Faces that an import placed at the head
  // show up with the last one read first.
  for (const DrawObject* o = head; o; o = o->next) out.push_back(o);
  return out;
}

// Points as EASE lists them: the reverse winding of the stored face.
std::vector<WorldPoint> as_listed(const DrawObject* o) {
  std::vector<WorldPoint> p = walk(o);
  // Keeps the first point and reverses the rest: stored 0,1,2,3 becomes 0,3,2,1, which is the same
  // polygon with the opposite winding.
  if (p.size() > 1) std::reverse(p.begin() + 1, p.end());
  return p;
}

void expect_points(const std::vector<WorldPoint>& got, const std::vector<WorldPoint>& want, const char* what) {
  // The sizes are asserted first, so the loop never indexes past the shorter list.
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].x, want[i].x, 1e-5) << what << " point " << i;
    EXPECT_NEAR(got[i].y, want[i].y, 1e-5) << what << " point " << i;
    EXPECT_NEAR(got[i].z, want[i].z, 1e-5) << what << " point " << i;
  }
}

// A face of the room layer as the drawing commands make one: start,
// material, lines, close.
DrawObject* add_face(const std::vector<WorldPoint>& points, uint16_t material = 2) {
  // A face has n nodes and n + 1 elements: start, material, n − 2 lines and close.
  uint32_t n = uint32_t(points.size());
  DrawObject* o = obj_create(0, n, n + 1);
  for (uint32_t i = 0; i < n; ++i) o->nodes[i] = points[i];
  o->elements[0] = {EL_START, 0};
  o->elements[1] = {EL_MATERIAL, material};
  for (uint32_t i = 1; i < n; ++i) o->elements[i + 1] = {EL_LINE, uint16_t(i)};
  // Only the code of the last line element is overwritten, so the close keeps its value n − 1 and
  // carries the last node.
  o->elements[n].code = EL_CLOSE;
  o->kind = OBJ_KIND_FACE;
  // Selected, because the face export writes only selected faces; the unselected ring(5) in the
  // padding test does not appear in its output.
  o->attributes = OBJ_ATTR_SELECTED;
  obj_append(o);
  return o;
}

// Places n points evenly on the unit circle at height 1. ring(11) exceeds the ten points a
// version-2 polygon may have.
std::vector<WorldPoint> ring(int n) {
  std::vector<WorldPoint> p;
  for (int i = 0; i < n; ++i)
    p.push_back({float(std::cos(2 * PI * i / n)), float(std::sin(2 * PI * i / n)), 1.0f});
  return p;
}

std::vector<std::string> lines_of(const std::string& text) { return ease_split_lines(text.data(), text.size()); }

int g_ask_calls = 0;
const char* g_ask_answer = nullptr;  // null: the dialog is cancelled
// Passed to the speaker import for a type the database lacks, and counts its calls. With no answer
// set it returns 2, and the loudspeaker is then dropped without a message. Otherwise it copies at
// most EASE_TYPE_NAME_CHARS characters and a terminator into type_name and returns 1.
int ask_type(PlacedSpeaker*, char* type_name) {
  ++g_ask_calls;
  if (!g_ask_answer) return 2;
  std::snprintf(type_name, EASE_TYPE_NAME_CHARS + 1, "%s", g_ask_answer);
  return 1;
}

class EaseExchange : public ::testing::Test {
 protected:
  void SetUp() override {
    // Message boxes are recorded instead of shown, so tests can compare their exact text.
    ui_seams().message_box = record_message;
    g_messages.clear();
    g_speaker_screen = SpeakerScreen{nullptr, nullptr};
    new_project();
    g_modified = 0;
    g_ask_calls = 0;
    g_ask_answer = nullptr;
  }
  void TearDown() override {
    new_project();
    ui_reset_seams();
    // Clears the open database path, so a test that needs loudspeaker types must call
    // open_sample_database itself.
    g_sdb_index.path[0] = 0;
  }
  // Speaker imports look up types in the generated sample database; sdb_open_path gives 1 on
  // success.
  void open_sample_database() { ASSERT_EQ(sdb_open_path(generated("BEISPIEL.OSB").c_str()), 1); }
};

}  // namespace

// --------------------------------------------------------------- faces in

TEST_F(EaseExchange, Version2FaceFileGivesItsFacesInTheOrderAndWindingOfTheFile) {
  // The file has five polygons, one with only two points. Four faces are placed, one message
  // counts the one left out, and g_modified is set.
  ASSERT_EQ(ease_import_faces_file(fixture("faces_v2.exp").c_str(), EASE_V2), 4);
  EXPECT_EQ(g_messages, std::vector<std::string>{"Nicht importierte Fl\xE4" "chen: 1 von 5\nmit weniger als 3 Punkten: 1"});
  EXPECT_EQ(g_modified, 1);
  std::vector<const DrawObject*> faces = list_of(g_obj_head);
  ASSERT_EQ(faces.size(), 4u);  // the 2-point polygon is dropped
  for (const DrawObject* f : faces) {
    EXPECT_EQ(f->kind, uint32_t(OBJ_KIND_FACE));
    EXPECT_EQ(f->layer, 0u);
    EXPECT_EQ(f->colour, 0u);
    EXPECT_EQ(f->attributes, 0u);
    // Imported faces have the same element layout as add_face builds, with material 0 whatever the
    // file names.
    ASSERT_EQ(f->element_count, f->node_count + 1);
    EXPECT_EQ(f->elements[1].code, EL_MATERIAL);
    EXPECT_EQ(f->elements[1].value, 0);
    EXPECT_EQ(f->elements[f->element_count - 1].code, EL_CLOSE);
  }
  // Read last, first in the list; a line that is no point repeats the one before.
  expect_points(as_listed(faces[0]), {{5, 5, 5}, {5, 5, 5}, {6, 5, 5}, {6, 6, 5}}, "repeated point");
  std::vector<WorldPoint> ten;
  for (int i = 1; i <= 10; ++i) ten.push_back({float(i), 0, 1});
  expect_points(as_listed(faces[1]), ten, "ten points close the face");
  expect_points(as_listed(faces[2]), {{0, 0, 2.5f}, {4, 0, 2.5f}, {4, 3, 2.5f}, {0, 3, 2.5f}}, "quad");
  expect_points(as_listed(faces[3]), {{0, 0, 0}, {4, 0, 0}, {0, 3, 0}}, "triangle");
  // Stored against the file's winding: the triangle's normal points down.
  expect_points(walk(faces[3]), {{0, 0, 0}, {0, 3, 0}, {4, 0, 0}}, "stored winding");
}

TEST_F(EaseExchange, CrLfAndLfLineEndsReadTheSame) {
  std::string lf = without_cr(read_text(fixture("faces_v3.xfc")));
  std::string crlf;
  // Builds a CRLF copy by turning each LF into CR LF, so both texts hold the same lines.
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  for (const std::string& text : {lf, crlf}) {
    EaseFaceList faces;
    ASSERT_EQ(ease_parse_faces(text.data(), text.size(), EASE_V3, faces), EASE_FACES_OK);
    EXPECT_EQ(faces.count, 2);
    EXPECT_EQ(faces.dropped, 1);
    ASSERT_NE(faces.head, nullptr);
    // head->next is the floor because parsed faces go to the head: the wall, read last, comes
    // first.
    expect_points(as_listed(faces.head->next), {{0, 0, 0}, {8, 0, 0}, {8, 6, 0}, {0, 6, 0}}, "floor");
    expect_points(as_listed(faces.head), {{0, 0, 0}, {0, 0, 3}, {8, 0, 3}}, "wall");
    ease_free_faces(faces);
  }
  // "a\r\nb\nc" splits into a, b and c. In the second text the lines are a, an empty line and b.
  EXPECT_EQ(lines_of("a\r\nb\nc").size(), 3u);
  EXPECT_EQ(lines_of("a\r\n\r\nb\r\n").size(), 3u);  // an empty line is a line, the last end adds none
}

TEST_F(EaseExchange, Version3FaceFileWithCommentsAndHeader) {
  ASSERT_EQ(ease_import_faces_file(fixture("faces_v3.xfc").c_str(), EASE_V3), 2);
  EXPECT_EQ(g_messages, std::vector<std::string>{"Nicht importierte Fl\xE4" "chen: 1 von 3\nmit weniger als 3 Punkten: 1"});
  expect_points(as_listed(g_obj_head->next), {{0, 0, 0}, {8, 0, 0}, {8, 6, 0}, {0, 6, 0}}, "floor");

  // The header line is found without regard to case; without it nothing is read.
  std::string headerless = "\"Material\",\"X\"\n0,0,0\n1,0,0\n1,1,0\n\"End\"\n";
  write_text(temp_path("headerless.xfc"), headerless);
  g_messages.clear();
  EXPECT_EQ(ease_import_faces_file(temp_path("headerless.xfc").c_str(), EASE_V3), 0);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0], "EASE3 Vorspann fehlt !");
  // The two faces from the first import remain: the failed import neither added nor removed
  // objects.
  EXPECT_EQ(obj_count(), 2);
  write_text(temp_path("lower.xfc"), "\"lengthunit\",\"m\"\n" + headerless);
  EXPECT_EQ(ease_import_faces_file(temp_path("lower.xfc").c_str(), EASE_V3), 1);
}

namespace {

// One damaged-file case: the input and its version, the expected parse status, the face count, the
// node count of each face, and the left-out text.
struct DamagedFaces {
  const char* what;
  int version;
  std::string text;
  EaseFaceStatus status;
  int faces;
  std::vector<size_t> points;  // per face, in file order
  std::string left_out;        // what the user is told was not imported
};

std::string point_lines(int n, float z) {
  std::string s;
  char line[80];
  for (int i = 0; i < n; ++i) {
    // Writes lines "i,i*i%7,z", so the points differ from each other; for n = 3 they are (0,0,z),
    // (1,1,z) and (2,4,z), with z written as %f.
    std::snprintf(line, sizeof line, "%d,%d,%f\n", i, i * i % 7, z);
    s += line;
  }
  return s;
}

// The three header lines of a version-3 file. On its own it holds no face, which the "header
// without faces" case relies on.
const std::string V3_HEAD = "\"Filetype\",\"Faces\"\n\"Format\",3,0\n\"LengthUnit\",\"m\"\n";

}  // namespace

// Faces beyond the buffers stop the import there; short polygons, faces with
// a coordinate that is no finite number and a face the file is cut in are
// not taken, and the user is told; long lines are read whole, never as more
// than one line.
TEST_F(EaseExchange, DamagedFaceFilesKeepTheSoundFacesAndSayWhatWasLeftOut) {
  // "0." followed by 200 zeros and a 1 is still a finite number, so the face it sits in is kept.
  // The case checks only that the 500-character line is read as one line.
  const std::string long_number = "0." + std::string(200, '0') + "1";
  const std::string none = "Keine Fl\xE4" "chen in der Datei gefunden, nichts importiert";
  const std::string of = "Nicht importierte Fl\xE4" "chen: ";
  const std::string not_finite = "mit einer Koordinate, die keine endliche Zahl ist: ";
  const std::string cut = "am Dateiende abgeschnitten: ";
  const std::string square = "0,0,0\n1,0,0\n1,1,0\n0,1,0\n";
  // In "360 points stop" the 360-point face ends the parse with EASE_FACES_TOO_MANY_POINTS, and
  // face A, read before it, is kept. In the version-2 cases a "0" line ends a polygon. The 2-point
  // polygon is counted as short, and the trailing "7,7,7" with no closing line is counted as cut
  // at the end.
  const std::vector<DamagedFaces> cases = {
      {"359 points fit", EASE_V3, V3_HEAD + "\"Material\",\"A\"\n" + point_lines(359, 0) + "\"End\"\n",
       EASE_FACES_OK, 1, {359}, ""},
      {"360 points stop", EASE_V3,
       V3_HEAD + "\"Material\",\"A\"\n" + point_lines(3, 0) + "\"End\"\n\"Material\",\"B\"\n" + point_lines(360, 1) +
           "\"End\"\n\"Material\",\"C\"\n" + point_lines(3, 2) + "\"End\"\n",
       EASE_FACES_TOO_MANY_POINTS, 1, {3}, ""},
      {"short polygons dropped, open last face cut", EASE_V2, "0,0,0\n1,1,1\n0\n" + point_lines(3, 4) + "0\n7,7,7\n",
       EASE_FACES_OK, 1, {3}, of + "2 von 3\nmit weniger als 3 Punkten: 1\n" + cut + "1"},
      {"long line read whole", EASE_V2, long_number + "," + long_number + ",1" + std::string(300, ' ') + "\n1,0,0\n2,0,0\n0\n",
       EASE_FACES_OK, 1, {3}, ""},
      {"long v3 line read whole", EASE_V3,
       V3_HEAD + "\"Material\",\"" + std::string(400, 'x') + "\"\n" + point_lines(3, 0) + "\"End\"\n", EASE_FACES_OK,
       1, {3}, ""},
      {"v3 cut within a face", EASE_V3, V3_HEAD + "\"Material\",\"A\"\n" + point_lines(3, 0) + "\"End\"\n\"Material\",\"A\"\n" +
       point_lines(4, 0), EASE_FACES_OK, 1, {3}, of + "1 von 2\n" + cut + "1"},
      {"v3 cut behind a face's material", EASE_V3, V3_HEAD + "\"Material\",\"A\"\n", EASE_FACES_OK, 0, {},
       of + "1 von 1\n" + cut + "1"},
      {"v2 cut within a line", EASE_V2, square + "0\n" + "0,0,0\n1,0,0\n1,1,0\n0.5", EASE_FACES_OK, 1, {4},
       of + "1 von 2\n" + cut + "1"},
      {"number beyond a float", EASE_V3, V3_HEAD + "\"Material\",\"A\"\n1e39,0,0\n" + point_lines(3, 0) + "\"End\"\n",
       EASE_FACES_OK, 0, {}, of + "1 von 1\n" + not_finite + "1"},
      {"NaN and infinite coordinates, v3", EASE_V3,
       V3_HEAD + "\"Material\",\"A\"\n0,nan,0\n" + point_lines(3, 0) + "\"End\"\n\"Material\",\"B\"\n" +
           point_lines(3, 1) + "\"End\"\n\"Material\",\"C\"\n" + point_lines(3, 2) + "1,1,1e309\n\"End\"\n"
           "\"Material\",\"D\"\n" + point_lines(2, 3) + "-inf,0,0\n\"End\"\n",
       EASE_FACES_OK, 1, {3}, of + "3 von 4\n" + not_finite + "3"},
      {"NaN and infinite coordinates, v2", EASE_V2,
       square + "NaN,0,0\n0\n" + square + "0\n" + square + "0,1e309,0\n0\n", EASE_FACES_OK, 1, {4},
       of + "2 von 3\n" + not_finite + "2"},
      {"a coordinate of 800,000 digits, v3", EASE_V3,
       V3_HEAD + "\"Material\",\"A\"\n1." + std::string(800000, '0') + ",0,0\n" + point_lines(3, 0) +
           "\"End\"\n\"Material\",\"B\"\n" + point_lines(3, 1) + "\"End\"\n",
       EASE_FACES_OK, 1, {3}, of + "1 von 2\n" + not_finite + "1"},
      {"a coordinate of 800,000 digits, v2", EASE_V2, square + "0\n0,0," + std::string(800000, '0') + "1\n" + square + "0\n",
       EASE_FACES_OK, 1, {4}, of + "1 von 2\n" + not_finite + "1"},
      {"binary junk", EASE_V2, std::string("\x01\xff\0\x7f,,\n", 7), EASE_FACES_OK, 0, {},
       of + "1 von 1\n" + cut + "1"},
      {"empty v2 file", EASE_V2, "", EASE_FACES_OK, 0, {}, none},
      {"v3 header without faces", EASE_V3, V3_HEAD, EASE_FACES_OK, 0, {}, none},
  };
  // The text is parsed in memory here; only the face after the loop goes through the file import.
  for (const DamagedFaces& c : cases) {
    EaseFaceList faces;
    EXPECT_EQ(ease_parse_faces(c.text.data(), c.text.size(), c.version, faces), c.status) << c.what;
    EXPECT_EQ(faces.count, c.faces) << c.what;
    std::vector<size_t> points;
    // Inserting each count at the front undoes the head-first list order, so `points` follows file
    // order.
    for (const DrawObject* o : list_of(faces.head)) points.insert(points.begin(), o->node_count);
    EXPECT_EQ(points, c.points) << c.what;
    // The left-out text is checked only for an OK parse; the too-many-points stop is reported by
    // its own fixed message instead.
    if (c.status == EASE_FACES_OK) {
      EXPECT_EQ(ease_faces_left_out_text(faces), c.left_out) << c.what;
    }
    ease_free_faces(faces);
  }
  // cases[1] is the 360-point case. The file import shows only EASE_MSG_TOO_MANY_POINTS and keeps
  // the one face read before the limit.
  write_text(temp_path("big.xfc"), cases[1].text);
  EXPECT_EQ(ease_import_faces_file(temp_path("big.xfc").c_str(), EASE_V3), 1);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0], EASE_MSG_TOO_MANY_POINTS);
  EXPECT_EQ(obj_count(), 1);
}

// What the import of a damaged file shows the user; the sound faces stay.
TEST_F(EaseExchange, ImportOfADamagedFileTellsTheUserWhatWasNotImported) {
  // Binary content refuses the whole file with the invalid-file message, even when a sound text
  // face precedes it. A single DOS end-of-file byte at the end is accepted with no message.
  const std::string invalid = "Ung\xFCltige Datei, kann nicht geladen werden !";
  const struct {
    const char* what;
    std::string text;
    int version;
    int faces;
    std::string message;
  } cases[] = {
      {"binary file", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), EASE_V2, 0, invalid},
      {"binary behind text", "0,0,0\n1,0,0\n1,1,0\n0\n" + std::string("\x01\x02\x03\n", 4), EASE_V2, 0, invalid},
      {"empty file", "", EASE_V2, 0, "Keine Fl\xE4" "chen in der Datei gefunden, nichts importiert"},
      {"NaN point", V3_HEAD + "\"Material\",\"A\"\n0,0,0\n1,0,0\nnan,nan,nan\n\"End\"\n", EASE_V3, 0,
       "Nicht importierte Fl\xE4" "chen: 1 von 1\nmit einer Koordinate, die keine endliche Zahl ist: 1"},
      {"DOS end-of-file mark", "0,0,0\r\n1,0,0\r\n1,1,0\r\n0\r\n\x1a", EASE_V2, 1, ""},
  };
  for (const auto& c : cases) {
    new_project();
    g_messages.clear();
    const std::string path = temp_path("damaged.exp");
    write_text(path, c.text);
    EXPECT_EQ(ease_import_faces_file(path.c_str(), c.version), c.faces) << c.what;
    EXPECT_EQ(obj_count(), c.faces) << c.what;
    // g_modified is set only when at least one face was placed.
    EXPECT_EQ(g_modified, c.faces ? 1 : 0) << c.what;
    if (c.message.empty()) {
      EXPECT_TRUE(g_messages.empty()) << c.what;
    } else {
      EXPECT_EQ(g_messages, std::vector<std::string>{c.message}) << c.what;
    }
    // Cleared by hand because SetUp runs once per test, not once per case.
    g_modified = 0;
  }
}

// -------------------------------------------------------------- faces out

// The largest exchange file is read whole; one byte more is refused.
TEST_F(EaseExchange, TextOfExactlyTheLargestSizeIsReadAndOneByteMoreIsNot) {
  std::string path = temp_path("limit.txt");
  for (size_t size : {EASE_MAX_FILE_BYTES, EASE_MAX_FILE_BYTES + 1}) {
    {
      std::FILE* f = std::fopen(path.c_str(), "wb");
      // Writes 1 MiB chunks of newlines, and the min trims the last chunk, so the file holds
      // exactly `size` bytes.
      const std::string blank_lines(1 << 20, '\n');
      for (size_t written = 0; written < size; written += blank_lines.size())
        std::fwrite(blank_lines.data(), 1, std::min(blank_lines.size(), size - written), f);
      std::fclose(f);
    }
    std::string text;
    g_messages.clear();
    bool read = ease_read_text_file(path.c_str(), text);
    // Only the file of exactly EASE_MAX_FILE_BYTES is read. On refusal the text stays empty and
    // one message is shown.
    EXPECT_EQ(read, size == EASE_MAX_FILE_BYTES) << size;
    EXPECT_EQ(text.size(), read ? size : 0u) << size;
    EXPECT_EQ(g_messages.size(), read ? 0u : 1u) << size;
  }
  // Removed because the file is over EASE_MAX_FILE_BYTES in size.
  std::filesystem::remove(path);
}

TEST_F(EaseExchange, Version2ExportPadsEveryPolygonToTenLines) {
  // The triangle is padded with seven "0" lines to ten and ring(10) fills ten lines itself; the
  // unselected ring(5) is left out, giving 20 lines.
  add_face({{0, 0, 0}, {4, 0, 0}, {0, 3, 0}});
  add_face(ring(10));
  DrawObject* unselected = add_face(ring(5));
  unselected->attributes = 0;
  std::string text;
  ASSERT_EQ(ease_faces_text(g_obj_head, EASE_V2, text), EASE_EXPORT_OK);
  std::vector<std::string> lines = lines_of(text);
  ASSERT_EQ(lines.size(), 20u);
  // Twenty-six characters of coordinates plus CR LF show that version-2 lines end in CRLF and use
  // six decimals.
  EXPECT_EQ(text.substr(0, 28), "0.000000,0.000000,0.000000\r\n");
  EXPECT_EQ(lines[1], "0.000000,3.000000,0.000000");  // the file lists the reverse winding
  EXPECT_EQ(lines[2], "4.000000,0.000000,0.000000");
  for (int i = 3; i < 10; ++i) EXPECT_EQ(lines[i], "0") << i;
  for (int i = 10; i < 20; ++i) EXPECT_NE(lines[i], "0") << i;  // ten points need no "0"

  // Read back, each keeps its winding.
  new_project();
  // The face is written with the reverse winding and reversed again on import, so the walk matches
  // the original node for node.
  DrawObject* tri = add_face({{0, 0, 0}, {4, 0, 0}, {0, 3, 0}});
  std::string one;
  ease_faces_text(g_obj_head, EASE_V2, one);
  EaseFaceList back;
  ASSERT_EQ(ease_parse_faces(one.data(), one.size(), EASE_V2, back), EASE_FACES_OK);
  ASSERT_EQ(back.count, 1);
  expect_points(walk(back.head), walk(tri), "triangle read back");
  ease_free_faces(back);
}

TEST_F(EaseExchange, FaceWithElevenPointsStopsTheVersion2ExportAndLeavesNoFile) {
  // The first face fits, but the eleven-point face makes the whole version-2 export fail, with one
  // message and no file.
  add_face(ring(3));
  add_face(ring(11));
  const std::string path = temp_path("eleven.imp");
  EXPECT_EQ(ease_export_faces_file(path.c_str(), EASE_V2), 0);
  ASSERT_EQ(g_messages.size(), 1u);
  EXPECT_EQ(g_messages[0], "Fl\xE4" "che(n) mit > 10 Punkten entdeckt, keine Exportdatei generiert");
  EXPECT_FALSE(std::filesystem::exists(path));
  // Version 3 knows no such limit.
  EXPECT_EQ(ease_export_faces_file(temp_path("eleven.xfc").c_str(), EASE_V3), 1);
}

TEST_F(EaseExchange, Version3ExportWritesHeaderMaterialAndEndLines) {
  add_face({{0, 0, 0}, {4, 0, 0}, {0, 3, 0}});
  const std::string path = temp_path("tri.xfc");
  ASSERT_EQ(ease_export_faces_file(path.c_str(), EASE_V3), 1);
  // Each face gets a material line, then its points in the listed winding, then an End line; all
  // lines end in CRLF.
  EXPECT_EQ(read_text(path),
            "\"Filetype\",\"Faces\"\r\n\"Format\",3,0\r\n\"LengthUnit\",\"m\"\r\n\"Material\",\"Absorber\"\r\n"
            "0.000000,0.000000,0.000000\r\n0.000000,3.000000,0.000000\r\n4.000000,0.000000,0.000000\r\n\"End\"\r\n");
  EXPECT_EQ(ease_import_faces_file(path.c_str(), EASE_V3), 1);
  // The import places the new face at the head, so g_obj_head is the face read back and g_obj_tail
  // the original.
  expect_points(walk(g_obj_head), walk(g_obj_tail), "read back");
}

TEST_F(EaseExchange, ExportThatCannotBeWrittenSaysSoAndWritesNothing) {
  add_face(ring(4));
  // A placed loudspeaker gives the speaker export something to write, so its failure comes from
  // the path alone.
  DrawObject* speaker = spk_create_object(PlacedSpeaker{});
  obj_append(speaker);
  const std::string kept = temp_path("kept.imp");
  write_text(kept, "alt\r\n");
  // The folder does not exist, so neither exporter can create the file.
  const std::string missing_folder = temp_path("kein/ordner.imp");
  for (const std::string& path : {missing_folder}) {
    for (int (*exporter)(const char*, int) : {ease_export_faces_file, ease_export_speakers_file}) {
      g_messages.clear();
      EXPECT_EQ(exporter(path.c_str(), EASE_V2), 0) << path;
      ASSERT_EQ(g_messages.size(), 1u) << path;
      EXPECT_EQ(g_messages[0], "Kann Datei nicht speichern");
    }
  }
  EXPECT_FALSE(std::filesystem::exists(missing_folder));
  // The earlier file in the same folder keeps its content after the failed exports.
  EXPECT_EQ(read_text(kept), "alt\r\n");
}

// --------------------------------------------------------- loudspeakers

TEST_F(EaseExchange, LoudspeakerFilesOfBothVersionsPlaceTheirLoudspeakers) {
  open_sample_database();
  for (int version : {EASE_V2, EASE_V3}) {
    new_project();
    const char* file = version == EASE_V2 ? "speakers_v2.exp" : "speakers_v3.xld";
    ASSERT_EQ(ease_import_speakers_file(fixture(file).c_str(), version, ask_type), 2) << file;
    // The streamed g_messages[0] is evaluated only when the expectation fails, and then the vector
    // is not empty.
    EXPECT_TRUE(g_messages.empty()) << file << ": " << g_messages[0];
    // Both types are in the sample database, so the type question is never asked.
    EXPECT_EQ(g_ask_calls, 0);
    ASSERT_EQ(g_speaker_types.count, 2);
    EXPECT_EQ(g_modified, 1);
    // Each placed at the head: the second of the file comes first.
    std::vector<DrawObject*> placed;
    for (DrawObject* o = g_obj_head; o; o = o->next)
      if (spk_placed_of(o)) placed.push_back(o);
    ASSERT_EQ(placed.size(), 2u);
    PlacedSpeaker* second = spk_placed_of(placed[0]);
    PlacedSpeaker* first = spk_placed_of(placed[1]);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_STREQ(g_speaker_types.records[first->type_index]->type_name, "BOX2W");
    EXPECT_STREQ(g_speaker_types.records[second->type_index]->type_name, "KUGEL12");
    EXPECT_FLOAT_EQ(first->position[0], 1.5f);
    EXPECT_FLOAT_EQ(first->position[1], 2.0f);
    EXPECT_FLOAT_EQ(first->position[2], 4.0f);
    EXPECT_NEAR(first->vertical_angle, -10.0 * PI / 180, 1e-6);
    // The values fit internal angle = file angle − 90°, wrapped: −120 gives −210, which is 150,
    // and 90 gives 0. The export test maps 150 back to −120.
    EXPECT_NEAR(first->horizontal_angle, 150.0 * PI / 180, 1e-6);  // -120 in the file
    EXPECT_NEAR(first->rotation_angle, 5.0 * PI / 180, 1e-6);
    EXPECT_NEAR(second->horizontal_angle, 0.0, 1e-6);  // 90 in the file
    EXPECT_FLOAT_EQ(first->delay_ms, 12.5f);
    EXPECT_FLOAT_EQ(first->nominal_power, 90.0f);  // the largest band power read
    EXPECT_FLOAT_EQ(second->nominal_power, 20.0f);
    EXPECT_EQ(first->switched_on, 1);
    EXPECT_EQ(first->polarity, 1);
    EXPECT_STREQ(first->group, "");
    for (PlacedSpeaker* ps : {first, second}) {
      // The gains of a newly placed loudspeaker, and its band power from them.
      const SpeakerRecord* type = g_speaker_types.records[ps->type_index];
      EXPECT_TRUE(eq_accepts(ps->eq_gain)) << eq_total_db(ps->eq_gain);
      for (int b = 0; b < OCTAVE_BANDS; ++b) {
        // Each band gets −9 dB, so band power is the rated power times 10^−0.9, about 0.126; a
        // rated 100 W gives about 12.6 W.
        EXPECT_FLOAT_EQ(ps->eq_gain[b], -9.0f);
        EXPECT_NEAR(ps->band_power[b], type->rated_power[b] * std::pow(10.0, -0.9), 1e-4 * type->rated_power[b]);
      }
    }
    EXPECT_GT(placed[0]->node_count, 2u);  // the object got its shape
    EXPECT_EQ(placed[0]->colour, 12u);
  }
}

TEST_F(EaseExchange, UnknownTypeAsksOnceThenDropsTheLoudspeaker) {
  open_sample_database();
  const std::string path = temp_path("unknown.exp");
  // One version-2 loudspeaker whose type name is not in the database, so the import has to ask for
  // a type.
  write_text(path, "1,2,3\n0,90,0\n\"GIBTSNIX  \"\n0,0\n0,0,0,0,0,0,0\n1,1,1,1,1,1,1\n");
  struct Case {
    const char* answer;
    int placed;
    int messages;
  } cases[] = {{"SUB18", 1, 0}, {nullptr, 0, 0}, {"AUCHNIX", 0, 1}};
  for (const Case& c : cases) {
    new_project();
    g_messages.clear();
    g_ask_calls = 0;
    g_ask_answer = c.answer;
    EXPECT_EQ(ease_import_speakers_file(path.c_str(), EASE_V2, ask_type), c.placed);
    // The question is asked exactly once per import whatever the answer.
    EXPECT_EQ(g_ask_calls, 1);
    EXPECT_EQ(obj_count_speaker(), c.placed);
    ASSERT_EQ(int(g_messages.size()), c.messages);
    if (c.messages) {
      EXPECT_EQ(g_messages[0], "Lautsprecher nicht verf\xFC" "gbar");
    }
  }
  EXPECT_EQ(g_ask_calls, 1);
}

TEST_F(EaseExchange, ImportStopsAtTheLoudspeakerLimit) {
  std::string text = read_text(fixture("speakers_v3.xld"));
  std::vector<EaseSpeaker> read;
  bool more = false;
  // The fourth argument caps how many loudspeakers are read; `more` reports that the file holds
  // further ones.
  ease_parse_speakers(text.data(), text.size(), EASE_V3, 1, read, &more);
  EXPECT_EQ(read.size(), 1u);
  EXPECT_TRUE(more);
  read.clear();
  ease_parse_speakers(text.data(), text.size(), EASE_V3, 2, read, &more);
  EXPECT_EQ(read.size(), 2u);
  EXPECT_FALSE(more);
  // An unfinished last loudspeaker of a 2.x file is not taken.
  std::string v2 = without_cr(read_text(fixture("speakers_v2.exp")));
  // Cutting at the last "90.0,90.0" leaves the second loudspeaker unfinished, so only the first is
  // read.
  v2.resize(v2.rfind("90.0,90.0"));
  read.clear();
  ease_parse_speakers(v2.data(), v2.size(), EASE_V2, 10, read, &more);
  EXPECT_EQ(read.size(), 1u);
}

// An empty file, one cut after its header or within a loudspeaker, and one
// with a number no float holds or longer than any number: the sound
// loudspeakers are placed and the user is told what was left out.
TEST_F(EaseExchange, DamagedLoudspeakerFilesSayWhatWasLeftOut) {
  open_sample_database();
  const std::string v2 = read_text(fixture("speakers_v2.exp")), v3 = read_text(fixture("speakers_v3.xld"));
  // Keeps the first percent of the bytes, rounded down by the integer division.
  auto cut = [](const std::string& text, int percent) { return text.substr(0, text.size() * percent / 100); };
  // Replaces the first occurrence of `from`; each case's `from` must occur in the fixture text.
  auto replaced = [](std::string text, const char* from, const std::string& to) {
    return text.replace(text.find(from), std::strlen(from), to);
  };
  const std::string none = "Keine Lautsprecher in der Datei gefunden, nichts importiert";
  const std::string of = "Nicht importierte Lautsprecher: ", at_end = "am Dateiende abgeschnitten: ",
                    not_finite = "mit einer Zahl, die keine endliche Zahl ist: ";
  const std::string long_number = "1." + std::string(800000, '0');
  const struct {
    const char* what;
    int version;
    std::string text;
    int placed;
    std::string message;
  } cases[] = {
      {"empty 2.x file", EASE_V2, "", 0, none},
      {"empty 3.x file", EASE_V3, "", 0, none},
      {"3.x cut after its header", EASE_V3, V3_HEAD, 0, none},
      {"2.x cut at 50 %", EASE_V2, cut(v2, 50), 0, of + "1 von 1\n" + at_end + "1"},
      {"2.x cut at 90 %", EASE_V2, cut(v2, 90), 1, of + "1 von 2\n" + at_end + "1"},
      {"3.x cut at 50 %", EASE_V3, cut(v3, 50), 0, of + "1 von 1\n" + at_end + "1"},
      {"3.x cut at 90 %", EASE_V3, cut(v3, 90), 1, of + "1 von 2\n" + at_end + "1"},
      {"2.x position of 800,000 digits", EASE_V2, replaced(v2, "1.50,", long_number + ","), 1,
       of + "1 von 2\n" + not_finite + "1"},
      {"3.x power of 800,000 digits", EASE_V3, replaced(v3, "\"Watts\",1.0,", "\"Watts\"," + long_number + ","), 1,
       of + "1 von 2\n" + not_finite + "1"},
      {"3.x delay beyond a float", EASE_V3, replaced(v3, "12.500000", "1e39"), 1, of + "1 von 2\n" + not_finite + "1"},
  };
  for (const auto& c : cases) {
    new_project();
    g_messages.clear();
    const std::string path = temp_path("damaged_speakers.txt");
    write_text(path, c.text);
    EXPECT_EQ(ease_import_speakers_file(path.c_str(), c.version, ask_type), c.placed) << c.what;
    EXPECT_EQ(obj_count_speaker(), c.placed) << c.what;
    EXPECT_EQ(g_messages, std::vector<std::string>{c.message}) << c.what;
  }
  // No case reaches the type question: cut or unreadable loudspeakers are left out before any type
  // lookup.
  EXPECT_EQ(g_ask_calls, 0);
}

TEST_F(EaseExchange, LoudspeakerExportWritesEveryLoudspeakerInBothVersions) {
  open_sample_database();
  PlacedSpeaker ps;
  spk_placed_defaults(ps);
  ASSERT_EQ(sdb_find_or_load_type(sdb_open_source(), sdb_project_target(), &ps, "BOX2W"), 1);
  // The comma operator chains the three assignments in one statement.
  ps.position[0] = 1.5f, ps.position[1] = -2.25f, ps.position[2] = 4.0f;
  ps.horizontal_angle = float(150.0 * PI / 180);
  ps.vertical_angle = float(-10.0 * PI / 180);
  ps.delay_ms = 3.5f;
  for (int b = 0; b < OCTAVE_BANDS; ++b) ps.eq_gain[b] = -9.0f;
  spk_update_band_power(ps);
  ps.intensity[6] = 0.5f;  // below 0 dB: written as 0
  DrawObject* on = spk_create_object(ps);
  // The second object is a copy with switched_on cleared, and the export still writes it.
  ps.switched_on = 0;
  DrawObject* off = spk_create_object(ps);
  obj_append(on);
  obj_append(off);
  on->attributes = OBJ_ATTR_SELECTED;  // selection plays no part
  std::string v2, v3;
  ease_speakers_text(g_obj_head, EASE_V2, v2);
  ease_speakers_text(g_obj_head, EASE_V3, v3);
  std::vector<std::string> l2 = lines_of(v2), l3 = lines_of(v3);
  // Two loudspeakers of six lines each in version 2. Version 3 has three header lines and seven
  // lines per loudspeaker, so S2's label is at index 10.
  ASSERT_EQ(l2.size(), 12u);
  EXPECT_EQ(l2[0], "1.50,-2.25,4.00");
  // The horizontal 150° is written as −120, the inverse of the mapping the import applies.
  EXPECT_EQ(l2[1], "-10.0,-120.0,0.0");
  EXPECT_EQ(l2[2], "\"BOX2W     \"");
  EXPECT_EQ(l2[3], "3.500000,0.000000");
  EXPECT_EQ(l2[4].substr(l2[4].rfind(',')), ",0.0");
  char power[16];
  std::snprintf(power, sizeof power, "%5.1f", ps.band_power[0]);
  EXPECT_EQ(l2[5].substr(0, 5), power);
  ASSERT_EQ(l3.size(), 3u + 14u);
  EXPECT_EQ(l3[0], "\"Filetype\",\"Loudspeakers\"");
  EXPECT_EQ(l3[1], "\"Format\",3.0");
  EXPECT_EQ(l3[3], "\"Label\",\"S1\"");
  EXPECT_EQ(l3[4], "\"Position\",1.50,-2.25,4.00");
  EXPECT_EQ(l3[5], "\"Ver/Hor/Rot\",-10.0,-120.0,0.0");
  EXPECT_EQ(l3[6], "\"Speaker\",\"BOX2W\"");
  EXPECT_EQ(l3[10], "\"Label\",\"S2\"");
  // Each of these two lines has 21 commas, so each holds 22 comma-separated fields.
  EXPECT_EQ(std::count(l3[8].begin(), l3[8].end(), ','), 21);
  EXPECT_EQ(std::count(l3[9].begin(), l3[9].end(), ','), 21);
  // The first LF is directly preceded by CR, so version-2 loudspeaker lines also end in CRLF.
  EXPECT_EQ(v2.find('\n'), v2.find("\r\n") + 1);
}

// -------------------------------------------------- the sample project

TEST_F(EaseExchange, SampleProjectRoundTripsThroughBothVersions) {
  ASSERT_EQ(proj_load(generated("BEISPIEL.OPR").c_str()), 1);
  open_sample_database();
  std::vector<std::vector<WorldPoint>> faces;
  std::vector<PlacedSpeaker> speakers;
  for (DrawObject* o = g_obj_head; o; o = o->next) {
    if (o->layer == LAYER_ROOM && o->kind == OBJ_KIND_FACE) {
      // Room faces are selected so the face export, which writes selected faces, includes them.
      o->attributes |= OBJ_ATTR_SELECTED;
      faces.push_back(walk(o));
    }
    if (PlacedSpeaker* ps = spk_placed_of(o)) speakers.push_back(*ps);
  }
  ASSERT_EQ(faces.size(), 14u);
  ASSERT_EQ(speakers.size(), 3u);
  std::vector<std::string> type_names;
  for (const PlacedSpeaker& ps : speakers) type_names.push_back(g_speaker_types.records[ps.type_index]->type_name);
  for (int version : {EASE_V2, EASE_V3}) {
    const std::string face_path = temp_path(version == EASE_V2 ? "saal.imp" : "saal.xfc");
    const std::string speaker_path = temp_path(version == EASE_V2 ? "saal_ls.imp" : "saal.xld");
    // Reloaded for each version, so each export starts from the sample project rather than from
    // the previous round's import.
    ASSERT_EQ(proj_load(generated("BEISPIEL.OPR").c_str()), 1);
    for (DrawObject* o = g_obj_head; o; o = o->next)
      if (o->layer == LAYER_ROOM && o->kind == OBJ_KIND_FACE) o->attributes |= OBJ_ATTR_SELECTED;
    ASSERT_EQ(ease_export_faces_file(face_path.c_str(), version), 1);
    ASSERT_EQ(ease_export_speakers_file(speaker_path.c_str(), version), 1);
    new_project();
    ASSERT_EQ(ease_import_faces_file(face_path.c_str(), version), int(faces.size()));
    ASSERT_EQ(ease_import_speakers_file(speaker_path.c_str(), version, ask_type), 3);
    EXPECT_TRUE(g_messages.empty());
    EXPECT_EQ(g_ask_calls, 0);
    // Faces come back in reverse order at the head, the loudspeakers before them.
    std::vector<DrawObject*> back_faces;
    std::vector<PlacedSpeaker*> back_speakers;
    for (DrawObject* o = g_obj_head; o; o = o->next) {
      // Inserting at the front restores export order, since both imports place objects at the
      // head.
      if (PlacedSpeaker* ps = spk_placed_of(o)) back_speakers.insert(back_speakers.begin(), ps);
      else if (o->layer == LAYER_ROOM) back_faces.insert(back_faces.begin(), o);
    }
    ASSERT_EQ(back_faces.size(), faces.size());
    for (size_t i = 0; i < faces.size(); ++i) {
      expect_points(walk(back_faces[i]), faces[i], "face");
      EXPECT_EQ(back_faces[i]->elements[1].value, 0);  // material 0
    }
    ASSERT_EQ(back_speakers.size(), 3u);
    for (size_t i = 0; i < speakers.size(); ++i) {
      const PlacedSpeaker& a = speakers[i];
      const PlacedSpeaker& b = *back_speakers[i];
      EXPECT_EQ(type_names[i], g_speaker_types.records[b.type_index]->type_name);
      // The tolerance of 0.005 allows for positions written with two decimals, as in
      // "1.50,-2.25,4.00".
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(a.position[k], b.position[k], 0.005);
      EXPECT_NEAR(a.horizontal_angle, b.horizontal_angle, 0.001);
      EXPECT_NEAR(a.vertical_angle, b.vertical_angle, 0.001);
      EXPECT_NEAR(a.rotation_angle, b.rotation_angle, 0.001);
      EXPECT_NEAR(a.delay_ms, b.delay_ms, 1e-5);
      for (int band = 0; band < OCTAVE_BANDS; ++band) {
        // The equalizer gains must come back exactly; only the band powers derived from them get a
        // relative tolerance.
        EXPECT_EQ(a.eq_gain[band], b.eq_gain[band]);
        EXPECT_NEAR(a.band_power[band], b.band_power[band], 1e-4 * a.band_power[band]);
      }
    }
  }
}

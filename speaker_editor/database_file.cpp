/*
 * Reads and writes speaker database files. A file is a header with an identifying text and a
 * 16-bit record count at byte 30, then fixed-size record images, each followed by drawing chunks
 * whose byte total its shape_ref gives. Reading walks the whole file into a Staged set before any
 * record enters the table. Records that fail are listed by number and name in SpkedReadCounts, for
 * the German messages built here. An older file is converted record by record, taking each drawing
 * from a side file named after the type, and written back with a backup only when every record
 * converted.
 */
#include "speaker_editor/database_file.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "cad/obj_store.h"
#include "framework/le_bytes.h"
#include "framework/ui_seam.h"
#include "speaker_editor/drawing_file.h"
#include "speaker_editor/import_common.h"
#include "speaker_editor/record_table.h"
#include "speakers/speaker_codec.h"
#include "speakers/speaker_db.h"

namespace {

const char* const MSG_CANNOT_WRITE = "Datei kann nicht geschrieben werden";
const char* const MSG_INCOMPLETE = "Datenbank kann nicht vollständig geladen werden";

void message(const char* text) { ui_message_box(text, nullptr, UI_MB_OK); }

// Records of one file before they enter the table.
struct Staged {
  // Entry i of drawings belongs to records[i] and may be null. A drawing handed to the table is
  // set to null here, so the destructor frees only what is still staged.
  std::vector<SpeakerRecord*> records;
  std::vector<RecordDrawing*> drawings;
  ~Staged() {
    for (SpeakerRecord* r : records) spk_record_free(r);
    for (RecordDrawing* d : drawings) spked_free_drawing(d);
  }
  // Frees the pair pushed last, used when a record or its drawing turns out unreadable.
  void drop_last() {
    spk_record_free(records.back());
    spked_free_drawing(drawings.back());
    records.pop_back();
    drawings.pop_back();
  }
};

// "1 Datensatz kann", "3 Datensätze können" and the like.
std::string records_with_verb(int n, const char* verb_one, const char* verb_many) {
  char text[80];
  std::snprintf(text, sizeof text, "%d %s %s", n, n == 1 ? "Datensatz" : "Datensätze", n == 1 ? verb_one : verb_many);
  return text;
}

void put_header(ByteWriter& w, int count) {
  // The identifying text is zero-padded up to byte 30, where the count goes.
  uint8_t header[SDB_HEADER_SIZE] = {};
  std::memcpy(header, SDB_ID_V140, std::strlen(SDB_ID_V140));
  le_put_u16(header + 30, uint16_t(count));
  w.bytes(header, sizeof header);
}

// Bytes the drawing takes behind its record; 0 for none.
uint32_t drawing_bytes(const RecordDrawing* drawing) {
  // Each object takes a chunk header plus 12 bytes per node and 4 per element: 10 nodes and 4
  // elements take the header plus 136. The sum is taken in 64 bits and narrowed to 32.
  uint64_t size = 0;
  if (drawing)
    for (DrawObject* o = drawing->head; o; o = o->next)
      size += OBJ_CHUNK_HEADER_BYTES + 12ull * o->node_count + 4ull * o->element_count;
  return uint32_t(size);
}

// Object texts are not stored with a database drawing.
void put_drawing(ByteWriter& w, const RecordDrawing* drawing) {
  if (!drawing) return;
  for (DrawObject* o = drawing->head; o; o = o->next) {
    // Each chunk's next flag says whether another object follows; the reader stops at the first
    // chunk without it. Zeros are reserved first and then filled in place.
    ObjChunkHeader h = obj_chunk_header(o, o->next != nullptr);
    h.aux_size = 0;
    size_t at = w.buffer().size();
    w.zeros(obj_chunk_size(h));
    obj_put_chunk(h, o, w.buffer().data() + at, obj_chunk_size(h));
  }
}

void put_record(ByteWriter& w, SpeakerRecord& record, const RecordDrawing* drawing) {
  // shape_ref is overwritten in the caller's record before encoding, so a reader knows how many
  // drawing bytes follow the image.
  record.shape_ref = int32_t(drawing_bytes(drawing));
  uint8_t image[SPK_RECORD_SIZE];
  sdb_encode_record_to(record, image);
  w.bytes(image, sizeof image);
  put_drawing(w, drawing);
}

int version_of(const uint8_t* data, size_t size) {
  if (size < SDB_HEADER_SIZE) return SDB_VERSION_NONE;
  // Only the first 30 bytes are compared as text; the 31st char ends them.
  char text[31] = {};
  std::memcpy(text, data, 30);
  if (std::strcmp(text, SDB_ID_V140) == 0) return SDB_VERSION_140;
  if (std::strcmp(text, SDB_ID_V130) == 0) return SDB_VERSION_130;
  return SDB_VERSION_NONE;
}

// The drawing chunks behind a record, exactly `size` bytes. Null with
// `damaged` set when they do not fill those bytes exactly or break a limit.
RecordDrawing* read_embedded_drawing(const uint8_t* data, size_t size, bool& damaged) {
  damaged = false;
  // Zero bytes mean the record has no drawing, not that it is damaged.
  if (size == 0) return nullptr;
  auto* drawing = new (std::nothrow) RecordDrawing{};
  if (!drawing) {
    damaged = true;
    return nullptr;
  }
  size_t pos = 0;
  for (;;) {
    ObjChunkHeader h;
    size_t used = 0;
    // Every chunk needs a full header and counts within the object limits, and it must decode. The
    // chunk without a next flag must end exactly at size; running out of bytes or leaving bytes
    // over counts as damage.
    if (size - pos < OBJ_CHUNK_HEADER_BYTES) break;
    obj_decode_chunk_header(data + pos, h);
    if (h.node_count > MAX_OBJECT_NODES || h.element_count > MAX_OBJECT_ELEMENTS) break;
    DrawObject* o = obj_get_chunk(data + pos, size - pos, &used, &h);
    if (!o) break;
    o->kind = spked_object_kind_from_elements(o);
    obj_list_append(drawing->head, drawing->tail, o);
    pos += used;
    if (!h.next) {
      if (pos == size) return drawing;
      break;
    }
  }
  spked_free_drawing(drawing);
  damaged = true;
  return nullptr;
}

// The type name of the damaged record at pos where its head still decodes.
std::string damaged_record_name(const uint8_t* data, size_t size, size_t pos) {
  // Empty when the head does not fit in the bytes left or does not decode.
  if (pos > size || size - pos < size_t(SPK_HEAD_SIZE)) return {};
  uint8_t head[SPK_HEAD_SIZE];
  std::memcpy(head, data + pos, sizeof head);
  if (!sdb_decode_record_header(head)) return {};
  char name[9] = {};
  std::memcpy(name, head + SPK_OFS_TYPE_NAME, 8);
  spked_trim_trailing_blanks(name);
  return name;
}

// One record at pos with the drawing behind it; pos moves past both.
// False, with nothing staged, when the record or its drawing cannot be read.
bool stage_record(const uint8_t* data, size_t size, size_t& pos, Staged& staged) {
  if (size - pos < size_t(SPK_RECORD_SIZE)) return false;
  uint8_t image[SPK_RECORD_SIZE];
  std::memcpy(image, data + pos, sizeof image);
  SpeakerRecord* record = spk_record_alloc();
  if (!record) return false;
  // The record is staged before decoding, so drop_last can free it on every failure below.
  staged.records.push_back(record);
  staged.drawings.push_back(nullptr);
  size_t behind = pos + SPK_RECORD_SIZE;
  // An image that does not decode gets a shape larger than the bytes left, so it fails the same
  // size check as a drawing that runs past the file.
  uint32_t shape = sdb_decode_record_from(*record, image) ? uint32_t(record->shape_ref) : UINT32_MAX;
  bool damaged = shape > size - behind;
  if (!damaged) staged.drawings.back() = read_embedded_drawing(data + behind, shape, damaged);
  if (damaged) {
    staged.drop_last();
    return false;
  }
  pos = behind + shape;
  return true;
}

// The records in file order. A damaged one is noted and the reading goes
// on behind it as the design program's index does; the records the file
// counts beyond the last one found are noted too. The number of records
// the file counts; -1 when that is no count.
int stage_v140(const uint8_t* data, size_t size, Staged& staged, std::vector<SpkedDamagedRecord>& damaged) {
  // The count is read as signed; a negative one is no count and gives -1, which a caller with
  // nothing readable reports as damaged.
  int16_t count = int16_t(le_get_u16(data + 30));
  if (count < 0) return -1;
  size_t pos = SDB_HEADER_SIZE;
  bool more = true;  // a record may begin at pos
  for (int i = 0; i < count; ++i) {
    // After a damaged record, the reading goes on only if sdb_skip_damaged_record finds the next
    // one. If it cannot, every remaining counted record is listed without a name. With count 5 and
    // record 3 not skippable, records 3, 4 and 5 are listed, and only 3 may have a name.
    if (more && stage_record(data, size, pos, staged)) continue;
    damaged.push_back({i + 1, more ? damaged_record_name(data, size, pos) : std::string()});
    more = more && sdb_skip_damaged_record(data, size, pos);
  }
  return count;
}

// path's "_old.OSB" backup: the extension is replaced.
std::string backup_name(const char* path) {
  // "DB.OSB" gives "DB_old.OSB"; a path under four characters gives just "_old.OSB".
  size_t n = std::strlen(path);
  return std::string(path, n >= 4 ? n - 4 : 0) + "_old.OSB";
}

// One word for all the records a conversion could not read, or for a file
// without any.
void tell_not_converted(const std::vector<SpkedDamagedRecord>& damaged, int readable) {
  std::string text = damaged.empty() ? "Die Datenbank enthält keinen Datensatz." : spked_damaged_records_text(damaged);
  text += readable ? "\nDie Datei bleibt unverändert; die lesbaren Datensätze werden geöffnet." : "\nDie Datei bleibt unverändert.";
  message(text.c_str());
}

std::string folder_of(const char* path) {
  std::string p = path;
  // Cuts after the last backslash, slash or colon: "C:DB.OSB" gives "C:", and a bare name gives an
  // empty folder.
  size_t cut = p.find_last_of("\\/:");
  return cut == std::string::npos ? std::string() : p.substr(0, cut + 1);
}

}  // namespace

std::vector<uint8_t> spked_database_bytes() {
  ByteWriter w;
  // The header is written with the table count; a slot that fails to decode is skipped in the
  // loop.
  put_header(w, g_spked_table.count);
  static SpeakerRecord record;
  for (int i = 0; i < g_spked_table.count; ++i) {
    if (!spked_decode_slot(i, record)) continue;  // table records were verified when they entered
    put_record(w, record, g_spked_table.drawings[i]);
    sdb_encode_record_to(record, g_spked_table.images[i]);  // the stored size in the table too
  }
  le_put_u16(w.buffer().data() + 30, uint16_t(g_spked_table.count));
  return std::move(w.buffer());
}

bool spked_write_database(const char* path) {
  std::vector<uint8_t> data = spked_database_bytes();
  std::string backup = backup_name(path);
  return le_write_file_safely(path, data.data(), data.size(), backup.c_str(), size_t(SDB_MAX_FILE_BYTES)) ==
         LE_SAVED;
}

std::string spked_damaged_records_text(const std::vector<SpkedDamagedRecord>& damaged) {
  constexpr size_t LISTED = 10;  // a file cut short may count thousands
  const size_t n = damaged.size();
  std::string text = std::to_string(n);
  text += n == 1 ? " beschädigter Datensatz kann" : " beschädigte Datensätze können";
  text += " nicht gelesen werden: ";
  // Only the first ten numbers are listed; with twelve damaged records the text ends "Nr. 10,
  // ...".
  for (size_t i = 0; i < n && i < LISTED; ++i) {
    text += i ? ", Nr. " : "Nr. ";
    text += std::to_string(damaged[i].number);
    if (damaged[i].name.empty()) continue;
    text += " (";
    text += damaged[i].name;
    text += ')';
  }
  text += n > LISTED ? ", ..." : ".";
  return text;
}

// One line is added for each kind of loss: damaged records, records left out because the table was
// full, and records left out for lack of memory. A last line says so when no record was taken at
// all.
std::string spked_incomplete_load_text(const SpkedReadCounts& counts) {
  std::string text = MSG_INCOMPLETE;
  auto line = [&text](const std::string& more) {
    text += '\n';
    text += more;
  };
  if (!counts.damaged.empty()) line(spked_damaged_records_text(counts.damaged));
  if (counts.left_out > 0) {
    line(SPKED_MSG_TABLE_FULL);
    text += ": " + records_with_verb(counts.left_out, "wurde", "wurden") + " nicht geladen.";
  }
  if (counts.no_memory > 0) {
    line("Nicht genügend Speicher: ");
    text += records_with_verb(counts.no_memory, "wurde", "wurden") + " nicht geladen.";
  }
  if (counts.taken == 0) text += "\nEs wurde kein Datensatz geladen.";
  return text;
}

int spked_read_database_bytes(const uint8_t* data, size_t size, bool replace, SpkedReadCounts* counts) {
  SpkedReadCounts seen;
  // counts is reset first, so each early return leaves it empty.
  if (counts) *counts = seen;
  int version = version_of(data, size);
  if (version == SDB_VERSION_130) return SPKED_READ_OLD_VERSION;
  if (version != SDB_VERSION_140) return SPKED_READ_INVALID;
  Staged staged;
  int counted = stage_v140(data, size, staged, seen.damaged);
  int readable = int(staged.records.size());
  // An empty file, with a count of 0, is no damage: it reads as OK and, when replacing, clears the
  // table.
  if (readable == 0 && counted != 0) {
    if (counts) *counts = seen;
    return SPKED_READ_DAMAGED;
  }
  // The table is cleared only after the whole file was staged, so an invalid or damaged file
  // leaves it as it was.
  if (replace) spked_clear_table();
  for (int i = 0; i < readable; ++i) {
    // The first insert that fails decides the cause, and it and all records after it are counted:
    // with 10 readable and a failure at index 7, three records go to left_out if the table is
    // full, otherwise to no_memory.
    if (!spked_insert_record(*staged.records[i], staged.drawings[i])) {
      (g_spked_table.count >= MAX_SPEAKER_TYPES ? seen.left_out : seen.no_memory) += readable - i;
      break;
    }
    staged.drawings[i] = nullptr;  // the table owns it now
    ++seen.taken;
  }
  if (counts) *counts = seen;
  // OK only when no record was damaged or left out; otherwise the taken records stay and
  // INCOMPLETE is returned.
  return seen.damaged.empty() && !seen.left_out && !seen.no_memory ? SPKED_READ_OK : SPKED_READ_INCOMPLETE;
}

int spked_read_database(const char* path, bool replace, SpkedReadCounts* counts) {
  if (counts) *counts = SpkedReadCounts{};
  std::vector<uint8_t> data;
  // The probe tells a file that cannot be opened apart from one that opens but fails le_read_file,
  // which is reported as damaged.
  FILE* probe = std::fopen(path, "rb");
  if (!probe) return SPKED_READ_CANNOT_OPEN;
  std::fclose(probe);
  if (!le_read_file(path, data, size_t(SDB_MAX_FILE_BYTES))) return SPKED_READ_DAMAGED;
  return spked_read_database_bytes(data.data(), data.size(), replace, counts);
}

int spked_convert_v130_database(const char* path, std::vector<uint8_t>& converted) {
  converted.clear();
  std::vector<uint8_t> data;
  if (!le_read_file(path, data, size_t(SDB_MAX_FILE_BYTES)) || data.size() < SDB_HEADER_SIZE)
    return SPKED_CONVERT_NONE;
  // Old records have no drawings and a fixed size, so n whole records fit; a remainder means one
  // more record was cut short, listed as number n+1.
  const size_t n = (data.size() - SDB_HEADER_SIZE) / SPK_RECORD_SIZE;
  const bool cut_short = (data.size() - SDB_HEADER_SIZE) % SPK_RECORD_SIZE != 0;
  std::string folder = folder_of(path);
  std::vector<std::string> side_files;
  ByteWriter w;
  // The header count starts at 0 and is set to the number of readable records once they are all
  // written.
  put_header(w, 0);
  int readable = 0;
  std::vector<SpkedDamagedRecord> damaged;
  static SpeakerRecord record;
  uint8_t image[SPK_RECORD_SIZE];
  // Every record is converted, also beyond the 500 the table holds: the
  // file keeps them all, the reading leaves the rest out and says so.
  for (size_t i = 0; i < n; ++i) {
    const size_t pos = SDB_HEADER_SIZE + i * SPK_RECORD_SIZE;
    std::memcpy(image, &data[pos], sizeof image);
    if (!sdb_decode_record_from(record, image)) {
      damaged.push_back({int(i) + 1, damaged_record_name(data.data(), data.size(), pos)});
      continue;
    }
    ++readable;
    // The type name is trimmed in the record itself, so the converted record keeps it trimmed and
    // the side file is named "<folder><name>.TCF".
    spked_trim_trailing_blanks(record.type_name);
    std::string side = folder + record.type_name + ".TCF";
    RecordDrawing* drawing = nullptr;
    std::vector<uint8_t> side_bytes;
    if (le_read_file(side.c_str(), side_bytes, size_t(LEGACY_DRAWING_FILE_MAX_BYTES))) {
      drawing = spked_read_legacy_drawing(side_bytes.data(), side_bytes.size(), false);
      side_files.push_back(side);
    }
    // put_record sets shape_ref from the side drawing; the drawing is freed right after, since the
    // bytes now hold it.
    put_record(w, record, drawing);
    spked_free_drawing(drawing);
  }
  if (cut_short) {
    const size_t pos = SDB_HEADER_SIZE + n * SPK_RECORD_SIZE;
    damaged.push_back({int(n) + 1, damaged_record_name(data.data(), data.size(), pos)});
  }
  le_put_u16(w.buffer().data() + 30, uint16_t(readable));
  // A message is shown only when a record failed or none could be read.
  if (!damaged.empty() || readable == 0) tell_not_converted(damaged, readable);
  if (readable == 0) return SPKED_CONVERT_NONE;
  converted = std::move(w.buffer());
  // With damaged records the file on disk stays as it was, but the converted bytes are still
  // handed back so the readable records can be opened.
  if (!damaged.empty()) return SPKED_CONVERT_KEPT;
  // The old file is kept under the "_old.OSB" name. If the write fails, no bytes are returned and
  // nothing is opened.
  if (le_write_file_safely(path, converted.data(), converted.size(), backup_name(path).c_str(),
                           size_t(SDB_MAX_FILE_BYTES)) != LE_SAVED) {
    message(MSG_CANNOT_WRITE);
    converted.clear();
    return SPKED_CONVERT_NONE;
  }
  // Side files are deleted only after the write succeeded, since their drawings now live in the
  // database file.
  for (const std::string& side : side_files) std::remove(side.c_str());
  return SPKED_CONVERT_REPLACED;
}

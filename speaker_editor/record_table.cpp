/*
 * Keeps the editor's loudspeaker records as scrambled images in fixed table slots, each paired
 * with the drawing the table owns, plus one decoded working copy of the current slot.
 * spked_load_current decodes a slot into g_spked_current and spked_store_current encodes it back
 * in place, so edits reach the table only through a store. Inserting, deleting and sorting move
 * images and drawings together, so slot i always pairs both, and each insertion tells the selector
 * bar through spked_selector_hook. In this file only appending and deleting set g_spked_modified.
 */
#include "speaker_editor/record_table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "cad/obj_store.h"
#include "speakers/speaker_codec.h"

EditorRecordTable g_spked_table;
SpeakerRecord g_spked_current;
int g_spked_current_index = 0;
int g_spked_modified = 0;
// The owner stamp's record key and spked_record_changeable both use this text.
char g_spked_session_password[SPKED_PASSWORD_CHARS + 1];
char g_spked_db_path[SPKED_PATH_CHARS];
// Null until the selector bar sets it; spked_notify_selector then sends nothing.
void (*spked_selector_hook)(int message) = nullptr;

namespace {

const char ORIGIN_TEXT[] = "Orvante OSB V2.90";

// A record image of the table, scrambled, or null when memory runs out.
uint8_t* new_image(const SpeakerRecord& record) {
  // nothrow makes a failed allocation return null for the caller to report, instead of throwing.
  auto* image = new (std::nothrow) uint8_t[SPK_RECORD_SIZE];
  if (image) sdb_encode_record_to(record, image);
  return image;
}

void free_slot(int index) {
  // The drawing is freed first; the image pointer is then nulled so the slot is not freed twice.
  spked_release_record_drawing(index);
  delete[] g_spked_table.images[index];
  g_spked_table.images[index] = nullptr;
}

void head_type_name(const uint8_t* image, char out[9]) {
  uint8_t head[SPK_HEAD_SIZE];
  std::memcpy(head, image, sizeof head);
  std::memset(out, 0, 9);
  if (sdb_decode_record_header(head)) std::memcpy(out, head + SPK_OFS_TYPE_NAME, 8);
}

}  // namespace

void spked_notify_selector(int message) {
  if (spked_selector_hook) spked_selector_hook(message);
}

void spked_stamp_owner(SpeakerRecord& record) {
  std::memset(record.owner, 0, sizeof record.owner);
  // sizeof includes the terminator, and the zeroed field leaves everything after the first text
  // empty.
  std::memcpy(record.owner, ORIGIN_TEXT, sizeof ORIGIN_TEXT);  // first origin text; the second stays empty
  std::memset(record.key_lead, 0, sizeof record.key_lead);
  std::memset(record.record_key, 0, sizeof record.record_key);
  // snprintf cuts a password longer than the field and always terminates it.
  std::snprintf(record.record_key, sizeof record.record_key, "%s", g_spked_session_password);
  std::memset(record.key_tail, 0, sizeof record.key_tail);
}

void spked_stamp_edit_time(SpeakerRecord& record, uint32_t ticks) {
  record.time_stamp1 = ticks;
  record.time_stamp2 = ticks;
}

bool spked_record_changeable(const SpeakerRecord& record) {
  // An empty key marks a record any session may change; otherwise the key must equal this
  // session's password exactly.
  return record.record_key[0] == '\0' || std::strcmp(record.record_key, g_spked_session_password) == 0;
}

bool spked_decode_slot(int index, SpeakerRecord& out) {
  if (index < 0 || index >= g_spked_table.count || !g_spked_table.images[index]) return false;
  uint8_t image[SPK_RECORD_SIZE];
  // Decoding works on a stack copy so the stored image stays scrambled; only a decoder result of 1
  // counts as success.
  std::memcpy(image, g_spked_table.images[index], sizeof image);
  return sdb_decode_record_from(out, image) == 1;
}

bool spked_load_current(int index) { return spked_decode_slot(index, g_spked_current); }

void spked_store_current() {
  int i = g_spked_current_index;
  if (i < 0 || i >= g_spked_table.count || !g_spked_table.images[i]) return;
  // Re-encodes into the slot's existing buffer, so nothing is allocated and nothing can fail here.
  sdb_encode_record_to(g_spked_current, g_spked_table.images[i]);
}

// The current record as a new last record; the copy gets this run's owner
// stamp, the working copy does not.
bool spked_append_new_record() {
  if (g_spked_table.count + 1 > MAX_SPEAKER_TYPES) return false;
  static SpeakerRecord stamped;
  stamped = g_spked_current;
  spked_stamp_owner(stamped);
  // The copy goes in without a drawing, so the new slot starts with none.
  if (!spked_insert_record(stamped, nullptr)) {
    obj_warn_no_memory();
    return false;
  }
  g_spked_modified = 1;
  return true;
}

// Appends a record with its drawing (taken over); false when the table is
// full or memory runs out, the drawing then stays the caller's.
bool spked_insert_record(const SpeakerRecord& record, RecordDrawing* drawing) {
  int n = g_spked_table.count;
  // With MAX_SPEAKER_TYPES records already present nothing changes and the caller keeps the
  // drawing.
  if (n + 1 > MAX_SPEAKER_TYPES) return false;
  uint8_t* image = new_image(record);
  if (!image) return false;
  g_spked_table.images[n] = image;
  g_spked_table.drawings[n] = drawing;
  g_spked_table.count = int16_t(n + 1);
  // The new slot becomes current before the selector is told, because the selector's add names the
  // current slot.
  g_spked_current_index = n;
  spked_notify_selector(CMD_OSB_SELECTOR_ADD);
  return true;
}

RecordDrawing* spked_record_drawing(int index) {
  return index >= 0 && index < g_spked_table.count ? g_spked_table.drawings[index] : nullptr;
}

void spked_free_drawing(RecordDrawing* drawing) {
  if (!drawing) return;
  // When the drawing's list is the CAD list now being edited, it is freed through obj_free_all
  // rather than node by node.
  if (drawing->head && drawing->head == g_obj_head) {
    obj_free_all();  // the drawing is being edited
  } else {
    obj_list_free_all(drawing->head, drawing->tail);
  }
  delete drawing;
}

void spked_release_record_drawing(int index) {
  // Checked against the table's capacity, not count, so slots past the last record can be released
  // too.
  if (index < 0 || index >= MAX_SPEAKER_TYPES) return;
  spked_free_drawing(g_spked_table.drawings[index]);
  g_spked_table.drawings[index] = nullptr;
}

void spked_delete_current_record() {
  int i = g_spked_current_index;
  if (i < 0 || i >= g_spked_table.count) return;
  free_slot(i);
  // Later slots move down one place: deleting slot 1 of 4 moves slots 2 and 3 to 1 and 2.
  for (int k = i; k + 1 < g_spked_table.count; ++k) {
    g_spked_table.images[k] = g_spked_table.images[k + 1];
    g_spked_table.drawings[k] = g_spked_table.drawings[k + 1];
  }
  --g_spked_table.count;
  // The vacated last slot is nulled so it no longer shares pointers with the slot below it.
  g_spked_table.images[g_spked_table.count] = nullptr;
  g_spked_table.drawings[g_spked_table.count] = nullptr;
  // Deleting the last record moves the current index to the first one.
  if (g_spked_current_index >= g_spked_table.count) g_spked_current_index = 0;
  g_spked_modified = 1;
}

void spked_clear_table() {
  // Every slot's drawing and image are freed; the modified flag and the selector are left as they
  // are.
  for (int i = 0; i < g_spked_table.count; ++i) free_slot(i);
  g_spked_table.count = 0;
  g_spked_current_index = 0;
}

// By type name; the drawings travel with their records. Not a change of
// the data, so the modified flag stays.
void spked_sort_records() {
  int n = g_spked_table.count;
  if (n <= 1) return;
  struct Entry {
    char name[9];
    uint8_t* image;
    RecordDrawing* drawing;
  };
  Entry* entries = new (std::nothrow) Entry[n];
  // If the entry array cannot be allocated, the table keeps its order.
  if (!entries) return;
  for (int i = 0; i < n; ++i) {
    head_type_name(g_spked_table.images[i], entries[i].name);
    entries[i].image = g_spked_table.images[i];
    entries[i].drawing = g_spked_table.drawings[i];
  }
  // stable_sort keeps records with equal type names in their previous order; a header that fails
  // to decode gives an empty name, which sorts first.
  std::stable_sort(entries, entries + n,
                   [](const Entry& a, const Entry& b) { return std::strcmp(a.name, b.name) < 0; });
  for (int i = 0; i < n; ++i) {
    g_spked_table.images[i] = entries[i].image;
    g_spked_table.drawings[i] = entries[i].drawing;
  }
  delete[] entries;
}

void spked_trim_trailing_blanks(char* text) {
  size_t n = std::strlen(text);
  while (n > 0 && text[n - 1] == ' ') text[--n] = '\0';
}

uint32_t spked_object_kind_from_elements(const DrawObject* object) {
  uint32_t closes = 0;
  for (uint32_t i = 0; i < object->element_count; ++i)
    if (object->elements[i].code == EL_CLOSE) ++closes;
  // The number of EL_CLOSE elements picks the kind: none gives a grid line, one a face, two or
  // more a body.
  return closes == 0 ? OBJ_KIND_GRID_LINE : closes == 1 ? OBJ_KIND_FACE : OBJ_KIND_BODY;
}

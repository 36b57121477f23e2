/*
 * Keeps the history file as one raw byte image in g_history: a unit flag at offset 0, folder paths
 * from offset 2048 and recent-project paths from offset 3072, each slot HISTORY_PATH_CHARS bytes
 * wide. history_read takes a file only when it fills the whole image, ends every slot with a zero,
 * copies the folder slots into g_history_folders and reports the unit flag. history_write first
 * moves the current project to the front of the recent list, then stores the unit flag and the
 * folders in the image and writes it out. recent_count and recent_changed are refreshed along the
 * way.
 */
#include "design/history.h"

#include <cstdio>
#include <cstring>

#include "framework/le_bytes.h"

HistoryFile g_history = {};

namespace {

constexpr int UNIT_OFFSET = 0;
constexpr int FOLDER_OFFSET = 2048;
constexpr int RECENT_OFFSET = 3072;

// No bounds check: callers pass 0 to HISTORY_RECENT - 1; slot i starts i * HISTORY_PATH_CHARS
// bytes after offset 3072.
char* recent_slot(int index) {
  return reinterpret_cast<char*>(g_history.image + RECENT_OFFSET + index * HISTORY_PATH_CHARS);
}

char* folder_slot(int index) {
  return reinterpret_cast<char*>(g_history.image + FOLDER_OFFSET + index * HISTORY_PATH_CHARS);
}

// Counts every non-empty slot, not just the leading run, so a gap between entries still counts the
// slots after it.
void count_recent() {
  g_history.recent_count = 0;
  for (int i = 0; i < HISTORY_RECENT; ++i)
    if (recent_slot(i)[0] != 0) ++g_history.recent_count;
}

// The path, cut to the slot, the rest of the slot zero.
void copy_path(char* target, const char* source) {
  // Stops one byte short of the slot, so at least one zero always ends the stored path.
  size_t length = 0;
  while (length < HISTORY_PATH_CHARS - 1 && source[length]) ++length;
  std::memcpy(target, source, length);
  std::memset(target + length, 0, HISTORY_PATH_CHARS - length);
}

// Stored little-endian through le_put_u32, so the file's byte order does not depend on the
// machine.
void put_unit(int32_t unit_flag) { le_put_u32(g_history.image + UNIT_OFFSET, static_cast<uint32_t>(unit_flag)); }

int32_t get_unit() { return static_cast<int32_t>(le_get_u32(g_history.image + UNIT_OFFSET)); }

}  // namespace

void history_clear() {
  // Zeroes the whole struct, so recent_count and recent_changed are reset along with the image.
  std::memset(&g_history, 0, sizeof g_history);
  std::memset(g_history_folders, 0, sizeof g_history_folders);
}

// Reads the whole image; a missing or short file changes nothing.
int history_read(const char* path, int32_t* unit_flag) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return 0;
  uint8_t image[HISTORY_FILE_BYTES];
  size_t got = std::fread(image, 1, sizeof image, f);
  std::fclose(f);
  // The file is read into a local buffer first, so a short read leaves g_history as it was.
  if (got != sizeof image) return 0;
  std::memcpy(g_history.image, image, sizeof image);
  // Strings from the file are cut at their buffers so none runs on.
  for (int i = 0; i < HISTORY_RECENT; ++i) recent_slot(i)[HISTORY_PATH_CHARS - 1] = 0;
  for (int i = 0; i < FOLDER_COUNT; ++i) {
    folder_slot(i)[HISTORY_PATH_CHARS - 1] = 0;
    copy_path(g_history_folders[i], folder_slot(i));
  }
  int32_t unit = get_unit();
  // Any stored value other than 1 is reported as 0.
  if (unit_flag) *unit_flag = unit == 1 ? 1 : 0;
  count_recent();
  g_history.recent_changed = true;
  return 1;
}

// Moves the project to the front of the recent list (a project never saved
// stays out of it).
void history_note_project(const char* name) {
  if (!name || std::strcmp(name, NEW_PROJECT_NAME) == 0 || name[0] == 0) return;
  int found = -1;
  for (int i = 0; i < HISTORY_RECENT; ++i)
    if (std::strncmp(recent_slot(i), name, HISTORY_PATH_CHARS - 1) == 0) found = i;
  // Already first: nothing moves and recent_changed is left alone.
  if (found == 0) return;
  // Example: found = 2 copies slot 1 to 2 and slot 0 to 1, then the name goes to slot 0. A new
  // name pushes every entry down and drops the last.
  int last = found < 0 ? HISTORY_RECENT - 1 : found;
  for (int i = last; i > 0; --i) copy_path(recent_slot(i), recent_slot(i - 1));
  copy_path(recent_slot(0), name);
  g_history.recent_changed = true;
}

int history_write(const char* path, const char* project_name, int32_t unit_flag) {
  history_note_project(project_name);
  put_unit(unit_flag);
  count_recent();
  for (int i = 0; i < FOLDER_COUNT; ++i) copy_path(folder_slot(i), g_history_folders[i]);
  std::FILE* f = std::fopen(path, "wb");
  // On failure the image has already been updated; only the file is missing.
  if (!f) return 0;
  size_t written = std::fwrite(g_history.image, 1, HISTORY_FILE_BYTES, f);
  int closed = std::fclose(f);
  return written == HISTORY_FILE_BYTES && closed == 0;
}

const char* history_recent(int index) {
  // An out-of-range index gives an empty string literal instead of a slot.
  if (index < 0 || index >= HISTORY_RECENT) return "";
  return recent_slot(index);
}

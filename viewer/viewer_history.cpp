/*
 * Keeps the viewer's recent-project list in one global record and moves it to and from a fixed
 * 516-byte file image: four 128-byte entries, then a 32-bit unit word at byte 512. A read replaces
 * the record only when the file has exactly that size. Adding shifts the entries down one slot and
 * puts the new path first. A write adds the current project, copies the record into a zeroed image
 * and passes it to le_write_file_safely, telling the user when that fails.
 */
#include "viewer/viewer_history.h"

#include <cstdio>
#include <cstring>

#include "framework/le_bytes.h"
#include "framework/ui_seam.h"

ViewerHistory g_viewer_history = {};

namespace {

constexpr const char* NEW_PROJECT = "PROJEKT1.OPR";

int count_entries(const ViewerHistory& h) {
  int n = 0;
  // An entry counts when its first byte is non-zero; a file may have empty slots between entries,
  // so the count is not the index of the last one.
  for (const auto& entry : h.entries) n += entry[0] != 0;
  return n;
}

bool listed(const ViewerHistory& h, const char* project) {
  for (const auto& entry : h.entries)
    if (entry[0] && std::strcmp(entry, project) == 0) return true;
  return false;
}

}  // namespace

void viewer_history_path(char* out, size_t size, const char* start_directory) {
  std::snprintf(out, size, "%s%s", start_directory ? start_directory : "", VIEWER_HISTORY_NAME);
}

int viewer_read_history_file(const char* path) {
  FILE* file = std::fopen(path, "rb");
  if (!file) return 0;
  // One byte more than expected lets a longer file be told apart: its read returns 517 and is
  // rejected like a short one.
  uint8_t image[VIEWER_HISTORY_BYTES + 1];
  size_t got = std::fread(image, 1, sizeof image, file);
  std::fclose(file);
  if (got != VIEWER_HISTORY_BYTES) return 0;  // short, or some other file
  ViewerHistory& h = g_viewer_history;
  for (int i = 0; i < VIEWER_HISTORY_ENTRIES; ++i) {
    std::memcpy(h.entries[i], image + i * VIEWER_HISTORY_ENTRY_BYTES, VIEWER_HISTORY_ENTRY_BYTES);
    // A 128-byte entry without a zero gets one in its last byte, so it reads as its first 127
    // characters.
    h.entries[i][VIEWER_HISTORY_ENTRY_BYTES - 1] = 0;
  }
  // After a read, unit_flag only holds 0 or 1; a stored 2, for example, becomes 0.
  h.unit_flag = le_get_u32(image + VIEWER_HISTORY_UNIT_OFFSET) == 1 ? 1 : 0;
  h.count = count_entries(h);
  h.changed = 1;
  return 1;
}

int viewer_history_add(const char* project) {
  ViewerHistory& h = g_viewer_history;
  if (!project || !project[0] || std::strcmp(project, NEW_PROJECT) == 0) return 0;
  // The limit is 127 characters, because the 128th byte of a slot must hold the terminator.
  if (std::strlen(project) >= size_t(VIEWER_HISTORY_ENTRY_BYTES)) return 0;  // would not fit whole
  if (listed(h, project)) return 0;
  // Moves slots 0..2 into 1..3 and drops the oldest entry. memmove is needed because source and
  // target overlap.
  std::memmove(h.entries[1], h.entries[0], size_t(VIEWER_HISTORY_ENTRIES - 1) * VIEWER_HISTORY_ENTRY_BYTES);
  std::memset(h.entries[0], 0, VIEWER_HISTORY_ENTRY_BYTES);
  // No terminator is copied; the memset above leaves zeros after the path.
  std::memcpy(h.entries[0], project, std::strlen(project));
  h.changed = 1;
  return 1;
}

int viewer_write_history_file(const char* path, const char* project, int32_t unit_flag) {
  ViewerHistory& h = g_viewer_history;
  // The result is ignored: a refused project leaves the list unchanged, and the file is still
  // written.
  viewer_history_add(project);
  h.unit_flag = unit_flag;
  h.count = count_entries(h);
  uint8_t image[VIEWER_HISTORY_BYTES] = {};
  for (int i = 0; i < VIEWER_HISTORY_ENTRIES; ++i)
    std::memcpy(image + i * VIEWER_HISTORY_ENTRY_BYTES, h.entries[i], VIEWER_HISTORY_ENTRY_BYTES);
  le_put_u32(image + VIEWER_HISTORY_UNIT_OFFSET, uint32_t(unit_flag));
  if (le_write_file_safely(path, image, sizeof image, nullptr, 0) == LE_SAVED) return 1;
  char text[1024];  // a path of any length the system allows, and the text
  std::snprintf(text, sizeof text, VIEWER_MSG_HISTORY_NOT_SAVED, path);
  ui_message_box(text, nullptr, UI_MB_OK | UI_MB_ICONEXCLAMATION);
  return 0;
}

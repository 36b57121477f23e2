/*
 * Holds the one material table being edited, its file name and an unsaved-changes flag, and gives
 * the editing window plain operations on them: open and save, a check of coefficients against
 * 0...1, storing, deleting and sorting records, and laying out printed pages as text cells.
 * Storing, deleting and sorting set g_absed_modified. A successful save clears it. A successful
 * open or save records the path in g_absed_file_name. Saving refuses any table in which a record
 * fails mat_record_valid, the same test absed_records_out_of_range applies. For printing, this
 * file only computes each cell's rectangle and text from the sizes a and b; the caller draws them.
 */
#include "absorber_editor/absorber_db.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "framework/file_ext.h"
#include "framework/le_bytes.h"
#include "framework/units.h"

// Its count is read through table_count, so a count outside 0...MAX_MATERIALS, as a file may
// carry, never indexes past the records.
MaterialTable g_absed_table;
// Emptied by absed_new_database. Here it is set only after an open that is ok or cut, or after a
// successful save.
char g_absed_file_name[256];
// Set by storing, deleting and sorting. The only place here that clears it is a successful save.
bool g_absed_modified;

namespace {

// Case-insensitive in the ASCII range; bytes above it compare as they stand.
int compare_text_nocase(const char* a, const char* b) {
  // Returns the difference of the first pair of lowered bytes that differ. When both strings end
  // together, ca is 0 and the result is 0. A string that is a prefix of the other sorts first:
  // "Wand" against "wandx" ends with 0 - 'x', which is negative.
  for (;; ++a, ++b) {
    int ca = std::tolower(static_cast<unsigned char>(*a));
    int cb = std::tolower(static_cast<unsigned char>(*b));
    if (ca != cb || ca == 0) return ca - cb;
  }
}

// Names as the design program tells materials apart: byte by byte (as
// unsigned bytes), so that "Beton" and "beton" are two materials in a fixed
// order.
int compare_name(const char* a, const char* b) { return std::strcmp(a, b); }

// Zeroes the whole field first, so no bytes of an earlier value remain after the terminator. The
// snprintf limit counts the terminator, so at most max_chars characters are kept: with size 40 and
// max_chars 30, a 35-character text keeps 30. A null text stores an empty field.
void copy_field(char* field, size_t size, const char* text, size_t max_chars) {
  std::memset(field, 0, size);
  std::snprintf(field, std::min(size, max_chars + 1), "%s", text ? text : "");
}

int table_count() {
  int count = g_absed_table.count;
  return count < 0 ? 0 : std::min(count, MAX_MATERIALS);
}

template <typename Less>
void sort_table(Less less) {
  // Stable: records that compare equal keep the order they had.
  std::stable_sort(g_absed_table.records, g_absed_table.records + table_count(), less);
  // Marks the table modified even when the order did not change.
  g_absed_modified = true;
}

// Two decimals, e.g. 0.5f prints as "0.50".
std::string coefficient_text(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%1.2f", static_cast<double>(value));
  return text;
}

}  // namespace

// A null path gives the bare title text.
std::string absed_title(const char* path) { return std::string(ABSED_TITLE_TEXT) + (path ? path : ""); }

bool absed_ensure_extension(char* path, size_t capacity) { return file_ext_ensure(path, capacity, ABSED_EXTENSION); }

// Zeroes the count and every record. It does not touch g_absed_modified; callers clear that
// themselves.
void absed_new_database() {
  std::memset(&g_absed_table, 0, sizeof g_absed_table);
  g_absed_file_name[0] = 0;
}

AbsedOpen absed_open_file(const char* path) {
  // Only ok and cut take the path as the file name. cannot_open, and every other status as
  // rejected, leave the old name in place.
  switch (mat_read_absorber_file(path, g_absed_table, AbsorberDbOverflow::keep_first, AbsorberDbRange::keep)) {
    case AbsorberDbStatus::cannot_open:
      return AbsedOpen::cannot_open;
    case AbsorberDbStatus::ok:
      std::snprintf(g_absed_file_name, sizeof g_absed_file_name, "%s", path);
      return AbsedOpen::opened;
    case AbsorberDbStatus::cut:
      std::snprintf(g_absed_file_name, sizeof g_absed_file_name, "%s", path);
      return AbsedOpen::cut;
    default:
      return AbsedOpen::rejected;
  }
}

// Returns zero-based indices in table order.
std::vector<int> absed_records_out_of_range() {
  std::vector<int> records;
  for (int k = 0; k < table_count(); ++k)
    if (!mat_record_valid(g_absed_table.records[k])) records.push_back(k);
  return records;
}

std::string absed_out_of_range_message(const std::vector<int>& records, bool saving) {
  // Names at most ten records as "Nr. k+1 (name)". With 13 bad records, ten are named and " und 3
  // weitere" is appended. saving picks the wording of the refusal to save.
  constexpr size_t named = 10;  // the rest are counted
  std::string list;
  for (size_t i = 0; i < records.size() && i < named; ++i) {
    const int k = records[i];
    if (i > 0) list += ", ";
    list += "Nr. " + std::to_string(k + 1) + " (" + g_absed_table.records[k].name + ")";
  }
  if (records.size() > named) list += " und " + std::to_string(records.size() - named) + " weitere";
  if (saving)
    return "Die Datenbank wurde nicht gespeichert: Koeffizienten außerhalb 0...1 in " + list + ".";
  return "Koeffizienten außerhalb 0...1 in " + list +
         ". Bitte die Datensätze korrigieren; vorher kann die Datenbank nicht gespeichert werden.";
}

bool absed_save_file(const char* path) {
  // Checked before any byte is written, so a table with a bad coefficient never reaches the disk.
  if (!absed_records_out_of_range().empty()) return false;
  std::vector<uint8_t> bytes = mat_absorber_file_bytes(g_absed_table);
  size_t n = std::strlen(path);
  // The backup name drops the last four characters of the path and appends "_old.OAB": "Raum.OAB"
  // gives "Raum_old.OAB". A path shorter than four characters gives just "_old.OAB".
  std::string backup = std::string(path, n >= 4 ? n - 4 : 0) + "_old.OAB";
  constexpr size_t max_copy = size_t(1) << 26;  // an old file of any sane size is kept
  // On any result other than LE_SAVED, the file name and the modified flag stay as they were.
  if (le_write_file_safely(path, bytes.data(), bytes.size(), backup.c_str(), max_copy) != LE_SAVED) return false;
  std::snprintf(g_absed_file_name, sizeof g_absed_file_name, "%s", path);
  g_absed_modified = false;
  return true;
}

// Copies at most 63 characters and passes them through units_fix_decimal_comma before scanning.
// sscanf reads only a leading number, so "0.5x" is accepted as 0.5. Both 0 and 1 are allowed. On
// failure *value is left unchanged.
bool absed_parse_coefficient(const char* text, float* value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%s", text ? text : "");
  units_fix_decimal_comma(buffer);
  float parsed;
  if (std::sscanf(buffer, "%f", &parsed) != 1) return false;
  if (!(parsed >= 0.0f && parsed <= 1.0f)) return false;  // NaN fails too
  *value = parsed;
  return true;
}

bool absed_store_record(int index, const char* name, const char* description, const char* category,
                        const float* coefficients) {
  int count = table_count();
  // Valid indices are the existing records or the slot just after them. With count 5, index 5
  // appends, index 6 is refused, and at MAX_MATERIALS nothing more can be appended.
  if (index < 0 || index > count || index >= MAX_MATERIALS) return false;
  MaterialRecord& record = g_absed_table.records[index];
  // A new slot is zeroed first, so no bytes of a record deleted earlier survive in its fields.
  if (index == count) std::memset(&record, 0, sizeof record);
  copy_field(record.name, sizeof record.name, name, MATERIAL_NAME_CHARS);
  copy_field(record.description, sizeof record.description, description, MATERIAL_TEXT_CHARS);
  copy_field(record.category, sizeof record.category, category, MATERIAL_TEXT_CHARS);
  // coefficients must hold OCTAVE_BANDS values. They are not range-checked here.
  for (int band = 0; band < OCTAVE_BANDS; ++band) record.absorption[band] = coefficients[band];
  if (index == count) g_absed_table.count = static_cast<int16_t>(count + 1);
  g_absed_modified = true;
  return true;
}

// Returns -2 for an index outside the table, -1 when the table is left empty, and otherwise the
// index to select. Deleting index 2 of 3 leaves count 2 and returns min(2, 1) = 1; deleting index
// 0 returns 0, which is now the former second record.
int absed_delete_record(int index) {
  int count = table_count();
  if (index < 0 || index >= count) return -2;
  std::memmove(&g_absed_table.records[index], &g_absed_table.records[index + 1],
               sizeof(MaterialRecord) * size_t(count - index - 1));
  // Clears the vacated last slot so no second copy of the last record stays behind the count.
  std::memset(&g_absed_table.records[count - 1], 0, sizeof(MaterialRecord));
  g_absed_table.count = static_cast<int16_t>(--count);
  g_absed_modified = true;
  if (count == 0) return -1;
  return std::min(index, count - 1);
}

// Category first, ignoring ASCII case, then name byte by byte.
int absed_compare_by_category(const MaterialRecord& a, const MaterialRecord& b) {
  int by_category = compare_text_nocase(a.category, b.category);
  return by_category != 0 ? by_category : compare_name(a.name, b.name);
}

// Name first, byte by byte, then category ignoring ASCII case.
int absed_compare_by_name(const MaterialRecord& a, const MaterialRecord& b) {
  int by_name = compare_name(a.name, b.name);
  return by_name != 0 ? by_name : compare_text_nocase(a.category, b.category);
}

void absed_sort_by_category() {
  sort_table([](const MaterialRecord& a, const MaterialRecord& b) { return absed_compare_by_category(a, b) < 0; });
}

void absed_sort_by_name() {
  sort_table([](const MaterialRecord& a, const MaterialRecord& b) { return absed_compare_by_name(a, b) < 0; });
}

// Chooses the sizes from the printer's horizontal resolution: 72/32 at 4600 or more, 18/8 below
// 2300, and 36/16 in between. a is used for vertical positions and b as the horizontal column
// unit.
void absed_print_char_size(int horz_res, int* a, int* b) {
  if (horz_res >= 4600) {
    *a = 72, *b = 32;
  } else if (horz_res < 2300) {
    *a = 18, *b = 8;
  } else {
    *a = 36, *b = 16;
  }
}

// The first row of each page lies 4a down, and rows follow 2a + 8 apart. With a = 36, the rows sit
// at 144, 224, 304 and so on, counting again from 144 on every page.
int absed_print_row_y(int index, int a) { return 4 * a + (index % ABSED_ROWS_PER_PAGE) * (2 * a + 8); }

std::vector<AbsedPrintCell> absed_print_header_cells(int a, int b, int page, int horz_res) {
  static const char* const band_heads[OCTAVE_BANDS] = {"125", "250", "500", "1 k", "2 k", "4 k", "8 kHz"};
  std::vector<AbsedPrintCell> cells;
  const int band_top = a + 2;
  // The title, page number and file name share one band across the full width, aligned left, right
  // and centred.
  cells.push_back({0, horz_res, 0, band_top, AbsedAlign::left, ABSED_TITLE_TEXT});
  cells.push_back({0, horz_res, 0, band_top, AbsedAlign::right, "Seite " + std::to_string(page)});
  cells.push_back({0, horz_res, 0, band_top, AbsedAlign::centre, g_absed_file_name});
  const int top = 2 * a, bottom = 3 * a + 1;
  cells.push_back({b, 5 * b, top, bottom, AbsedAlign::left, "Nr."});
  cells.push_back({6 * b, 27 * b, top, bottom, AbsedAlign::left, "Material"});
  cells.push_back({28 * b, 109 * b, top, bottom, AbsedAlign::left, "Beschreibung"});
  cells.push_back({110 * b, 150 * b, top, bottom, AbsedAlign::left, "Kategorie"});
  // The first six bands start at 154b in steps of 7b, each 5b wide. The last heading gets 196b to
  // 202b, one b wider than the loop would give, for its longer "8 kHz" text.
  for (int k = 0; k < OCTAVE_BANDS - 1; ++k)
    cells.push_back({154 * b + 7 * k * b, 159 * b + 7 * k * b, top, bottom, AbsedAlign::right, band_heads[k]});
  cells.push_back({196 * b, 202 * b, top, bottom, AbsedAlign::right, band_heads[OCTAVE_BANDS - 1]});
  return cells;
}

std::vector<AbsedPrintCell> absed_print_row_cells(int index, const MaterialRecord& record, int y, int a, int b) {
  std::vector<AbsedPrintCell> cells;
  char number[16];
  // Numbers are one-based and padded to three characters.
  std::snprintf(number, sizeof number, "%3d", index + 1);
  cells.push_back({b, 5 * b, y, y + a, AbsedAlign::right, number});
  cells.push_back({6 * b, 27 * b, y, y + a, AbsedAlign::left, record.name});
  cells.push_back({28 * b, 109 * b, y, y + a, AbsedAlign::left, record.description});
  std::string category = record.category;
  // A category longer than ABSED_PRINT_CATEGORY_CUT is split at that character count. The rest
  // goes on a second line a + 4 below, inside the same column.
  if (category.size() > size_t(ABSED_PRINT_CATEGORY_CUT)) {
    cells.push_back({110 * b, 153 * b, y, y + a, AbsedAlign::left, category.substr(0, ABSED_PRINT_CATEGORY_CUT)});
    const int second = y + a + 4;
    cells.push_back(
        {110 * b, 153 * b, second, second + a, AbsedAlign::left, category.substr(ABSED_PRINT_CATEGORY_CUT)});
  } else {
    cells.push_back({110 * b, 153 * b, y, y + a, AbsedAlign::left, category});
  }
  for (int k = 0; k < OCTAVE_BANDS; ++k)
    cells.push_back({154 * b + 7 * k * b, 159 * b + 7 * k * b, y, y + a, AbsedAlign::right,
                     coefficient_text(record.absorption[k])});
  return cells;
}

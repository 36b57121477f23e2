// Speaker database files as the editor writes and reads them: the current
// version with the drawings embedded behind their records, and the
// conversion of files of the previous version (records only, drawings in
// side files named after the type).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum SpkedReadResult : int {
  SPKED_READ_OK = 0,
  SPKED_READ_CANNOT_OPEN,  // ends silently
  SPKED_READ_INVALID,      // not a speaker database
  SPKED_READ_OLD_VERSION,  // convert first
  SPKED_READ_DAMAGED,      // no record could be read: nothing taken over
  SPKED_READ_INCOMPLETE,   // records were damaged or over the 500-record limit:
                           // every other record was taken over
};

// A record of a file that could not be read: its place in the file (from
// 1) and its type name where its head can still be read.
struct SpkedDamagedRecord {
  int number;
  std::string name;
};

// What a reading took over and what it left behind.
struct SpkedReadCounts {
  int taken = 0;      // records that entered the table
  int left_out = 0;   // readable records beyond the 500-record limit
  int no_memory = 0;  // readable records for which memory ran out
  std::vector<SpkedDamagedRecord> damaged;  // the file counts them, none could be read
};

// "2 beschädigte Datensätze können nicht gelesen werden: Nr. 3 (R2), Nr. 4."
std::string spked_damaged_records_text(const std::vector<SpkedDamagedRecord>& damaged);
// The message of a database that was not loaded in full: which records
// were damaged and how many the 500-record limit left out.
std::string spked_incomplete_load_text(const SpkedReadCounts& counts);

// The file bytes of the whole table; the stored drawing sizes of the table
// records are brought up to date on the way.
std::vector<uint8_t> spked_database_bytes();
// Writes the table under path through a temporary file, keeping the old
// file as path's "_old.OSB" backup; true when the new file is complete.
bool spked_write_database(const char* path);

// Reads a database file into the table: `replace` empties the table first,
// else the records are appended. A damaged record is noted and the reading
// goes on behind it, where the design program's index goes on too; records
// over the 500-record limit are left out. `counts` tells what was taken and
// what not. A file of which nothing can be read leaves the table as it was.
int spked_read_database(const char* path, bool replace, SpkedReadCounts* counts = nullptr);
int spked_read_database_bytes(const uint8_t* data, size_t size, bool replace, SpkedReadCounts* counts = nullptr);

enum SpkedConvertResult : int {
  SPKED_CONVERT_REPLACED = 0,  // the file holds the current version, the old one is path's "_old.OSB"
  SPKED_CONVERT_KEPT,          // records could not be read: the file is as it was
  SPKED_CONVERT_NONE,          // nothing readable, or the new file could not be written
};

// Converts a previous-version file; `converted` gets the bytes of the
// current version (the readable records). The file is replaced only when
// every record was read, its old content kept as the backup, and its side
// drawings are deleted only then; otherwise the records that could not be
// read (a last one cut short too) are told and the file and side drawings
// stay. A file without records is told so and stays too.
int spked_convert_v130_database(const char* path, std::vector<uint8_t>& converted);

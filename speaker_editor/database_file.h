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
  SPKED_READ_INCOMPLETE,   // the records read before the first unreadable one, or
                           // those within the 500-record limit, were taken over
};

// What a reading took over and what it left behind.
struct SpkedReadCounts {
  int taken;       // records that entered the table
  int unreadable;  // records the file counts that could not be read
  int left_out;    // readable records beyond the 500-record limit
};

// The message of a database that was not loaded in full: how many records
// could not be read and how many the 500-record limit left out.
std::string spked_incomplete_load_text(const SpkedReadCounts& counts);

// The file bytes of the whole table; the stored drawing sizes of the table
// records are brought up to date on the way.
std::vector<uint8_t> spked_database_bytes();
// Writes the table under path through a temporary file, keeping the old
// file as path's "_old.OSB" backup; true when the new file is complete.
bool spked_write_database(const char* path);

// Reads a database file into the table: `replace` empties the table first,
// else the records are appended. The records are read in order up to the
// first that cannot be read (those after it cannot be found any more) and
// up to the 500-record limit; `counts` tells what was taken and what not.
// A file of which nothing can be read leaves the table as it was.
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
// drawings are deleted only then; otherwise the number of records that
// could not be read is told and the file and side drawings stay.
int spked_convert_v130_database(const char* path, std::vector<uint8_t>& converted);

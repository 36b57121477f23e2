// Speaker database files as the editor writes and reads them: the current
// version with the drawings embedded behind their records, and the
// conversion of files of the previous version (records only, drawings in
// side files named after the type).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

enum SpkedReadResult : int {
  SPKED_READ_OK = 0,
  SPKED_READ_CANNOT_OPEN,  // ends silently
  SPKED_READ_INVALID,      // not a speaker database
  SPKED_READ_OLD_VERSION,  // convert first
  SPKED_READ_DAMAGED,      // nothing taken over
  SPKED_READ_TABLE_FULL,   // the records that fitted were taken over
};

// The file bytes of the whole table; the stored drawing sizes of the table
// records are brought up to date on the way.
std::vector<uint8_t> spked_database_bytes();
// Writes the table under path through a temporary file, keeping the old
// file as path's "_old.OSB" backup; true when the new file is complete.
bool spked_write_database(const char* path);

// Reads a database file into the table, all or none (apart from the
// 500-record limit): `replace` empties the table first, else the records
// are appended. A file that is refused leaves the table as it was.
int spked_read_database(const char* path, bool replace);
int spked_read_database_bytes(const uint8_t* data, size_t size, bool replace);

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

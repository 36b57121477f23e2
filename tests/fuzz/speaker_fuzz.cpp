// libFuzzer harness of the speaker-database readers: the editor's database
// files, speaker drawings and the sibling drawings, and the design
// program's database index with its type loading (the loudspeaker imports
// have a harness of their own). Any input is read or refused without a
// fault; a database that is accepted writes and reads back to the same bytes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cad/obj_store.h"
#include "speaker_editor/database_file.h"
#include "speaker_editor/drawing_file.h"
#include "speaker_editor/record_table.h"
#include "speakers/speaker_db.h"
#include "speakers/speaker_model.h"
#include "speakers/speaker_record.h"
#include "tests/native/run_folder.h"

namespace {

// Whatever the editor takes from a file it writes and reads back to the
// same bytes.
void check_speaker_database(const uint8_t* data, size_t size) {
  spked_clear_table();
  int result = spked_read_database_bytes(data, size, false);
  if (result == SPKED_READ_OK || result == SPKED_READ_INCOMPLETE) {
    std::vector<uint8_t> once = spked_database_bytes();
    spked_clear_table();
    if (spked_read_database_bytes(once.data(), once.size(), false) != SPKED_READ_OK) std::abort();
    if (spked_database_bytes() != once) std::abort();
  }
  spked_clear_table();
}

void check_speaker_drawing(const uint8_t* data, size_t size) {
  spked_load_drawing_bytes(data, size);
  spked_insert_drawing_bytes(data, size);
  obj_free_all();
  spked_free_drawing(spked_read_legacy_drawing(data, size, false));
  if (DrawObject* merged = spked_read_legacy_drawing_merged(data, size)) obj_free(merged);
}

// The design program indexes any file it opens and loads each type it
// offers, with its shape, without a fault.
void check_design_database(const uint8_t* data, size_t size) {
  static const std::string path = run_folder::file("design.OSB");
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  bool written = std::fwrite(data, 1, size, f) == size;
  if (std::fclose(f) != 0 || !written) return;
  if (sdb_open_path(path.c_str())) {
    for (int i = 0; i < g_sdb_index.count && i < MAX_SPEAKER_TYPES; ++i) {
      char name[sizeof g_sdb_index.names[0] + 1] = {};
      std::memcpy(name, g_sdb_index.names[i], sizeof g_sdb_index.names[0]);
      sdb_read_type_head(i);
      sdb_load_type(sdb_open_source(), sdb_project_target(), i, name);
    }
  }
  spk_free_type_table();
  obj_free_all();
  std::remove(path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  check_speaker_database(data, size);
  check_speaker_drawing(data, size);
  check_design_database(data, size);
  return 0;
}

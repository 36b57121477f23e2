// libFuzzer harness of the speaker-database editor's file readers: database
// files, speaker drawings and the sibling drawings (the loudspeaker imports
// have a harness of their own). Any input is read or refused without a
// fault; a database that is accepted writes and reads back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "cad/obj_store.h"
#include "speaker_editor/database_file.h"
#include "speaker_editor/drawing_file.h"
#include "speaker_editor/record_table.h"

namespace {

// Whatever the editor accepts it writes and reads back to the same bytes.
void check_speaker_database(const uint8_t* data, size_t size) {
  spked_clear_table();
  if (spked_read_database_bytes(data, size, false) == SPKED_READ_OK) {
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  check_speaker_database(data, size);
  check_speaker_drawing(data, size);
  return 0;
}

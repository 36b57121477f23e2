// libFuzzer harness of the speaker-database editor's loudspeaker imports:
// GDF and ONF text, EASE catalog records and AcoustaCadd parameter files
// take any bytes without a fault. Each import turns what it reads into a
// whole loudspeaker (seven balloons and their directivity), which is what
// an input costs here; the database files have their own, faster harness.
#include <cstdint>
#include <string>

#include "speaker_editor/acoustacadd_import.h"
#include "speaker_editor/ease_imports.h"
#include "speaker_editor/record_table.h"
#include "speaker_editor/text_imports.h"
#include "speakers/speaker_record.h"

namespace {

// The loudspeaker imports take any bytes without a fault.
void check_speaker_imports(const uint8_t* data, size_t size) {
  static SpeakerRecord record;
  spked_gdf_to_record(data, size, record);
  spked_onf_to_record(data, size, record);
  // Two catalog records at most: enough to append one after the other.
  spked_clear_table();
  spked_import_lsp_bytes(data, size < 2 * SPKED_LSP_RECORD_BYTES ? size : 2 * SPKED_LSP_RECORD_BYTES);
  spked_clear_table();
  if (size >= SPKED_ACOUSTACADD_PARAMETER_BYTES) {
    std::string path = "X.SPK";
    spked_reset_acoustacadd_pairing();
    spked_read_acoustacadd_parameters(data, record, path);
    spked_read_acoustacadd_parameters(data + size - SPKED_ACOUSTACADD_PARAMETER_BYTES, record, path);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  check_speaker_imports(data, size);
  return 0;
}

#include "results/cov_export.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

#include "acoustics/sti.h"
#include "framework/ui_seam.h"

const char COV_EXPORT_NAME_FORMAT[] = "_RV_Exp_%Y%m%d_%H%M%S.csv";
const char COV_SINGLE_POINTS_NAME_FORMAT[] = "_SinglePoints_RV_Exp_%Y%m%d_%H%M%S.csv";

namespace {
constexpr const char* CAPTION = "Export";
constexpr const char* MSG_ONE_BAND = "Für den Export die Oktavbandbetrachtung auf Durchschnitt setzen. ";
constexpr const char* MSG_DONE =
    "STI-Export abgeschlossen.\nExport-Datei befindet sich im Ordner des Orvante Modells.\n"
    "Auf 'STI'-Button klicken, um Export-Modus zu verlassen.";
constexpr const char* MSG_OPEN_FAILED = "Die Export-Datei kann nicht angelegt werden:\n%s";
constexpr const char* MSG_WRITE_FAILED = "Die Export-Datei konnte nicht vollständig geschrieben werden:\n%s";
}  // namespace

// The name carries the local time of the drawing it belongs to.
void cov_export_file_name(const char* format, std::time_t when, char* out, size_t size) {
  if (size == 0) return;
  std::tm local{};
  const std::tm* now = std::localtime(&when);
  if (now) local = *now;
  if (std::strftime(out, size, format, &local) == 0) out[0] = 0;
}

namespace {

// The size of an existing file, -1 when there is none.
long size_before(const char* path) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return -1;
  long size = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
  std::fclose(file);
  return size < 0 ? 0 : size;
}

// What an append that did not reach the disk completely left behind goes
// again: a new file is removed, an existing one cut back to its old end.
void take_back_append(const char* path, long old_size) {
  if (old_size < 0) {
    std::remove(path);
    return;
  }
  std::FILE* file = std::fopen(path, "r+b");
  if (!file) return;
  if (ftruncate(fileno(file), old_size) != 0) {
    // A device or a file that cannot be cut keeps what it holds.
  }
  std::fclose(file);
}

}  // namespace

// Appends seven lines per point (band index, MTI, level) in grid order. The
// file is opened in binary so both builds write the same CRLF lines; lines
// that could not all be written are taken back.
int cov_export_write(const char* path, const double* mti, const double* level, uint32_t point_count) {
  const long old_size = size_before(path);
  std::FILE* file = std::fopen(path, "ab");
  if (!file) {
    std::printf("Failed to open log file");
    std::fflush(stdout);
    return COV_EXPORT_OPEN_FAILED;
  }
  bool ok = true;
  for (uint32_t p = 0; p < point_count && ok; ++p) {
    for (int b = 0; b < OCTAVE_BANDS && ok; ++b) {
      size_t k = static_cast<size_t>(p) * OCTAVE_BANDS + b;
      ok = std::fprintf(file, "%d,%f,%.1f\r\n", b, mti[k], level[k]) > 0;
    }
  }
  if (std::fflush(file) != 0 || std::ferror(file)) ok = false;
  if (std::fclose(file) != 0) ok = false;
  if (!ok) take_back_append(path, old_size);
  return ok ? COV_EXPORT_DONE : COV_EXPORT_WRITE_FAILED;
}

// Tells the user of an export or log file that could not be written, as
// every failed write is told; nothing for a finished one.
void cov_export_report(int result, const char* path) {
  const char* format = result == COV_EXPORT_OPEN_FAILED    ? MSG_OPEN_FAILED
                       : result == COV_EXPORT_WRITE_FAILED ? MSG_WRITE_FAILED
                                                           : nullptr;
  if (!format) return;
  std::string text(std::strlen(format) + std::strlen(path ? path : "") + 1, '\0');
  std::snprintf(text.data(), text.size(), format, path ? path : "");
  ui_message_box(text.c_str(), CAPTION, UI_MB_OK | UI_MB_ICONEXCLAMATION);
}

// The export of display mode 5: all bands only. A file that was not
// completely written is never reported as a finished export.
int cov_export_sti(int band, const char* project_path, const char* file_name, const double* mti,
                   const double* level, uint32_t point_count) {
  if (band >= 0 && band < OCTAVE_BANDS) {
    ui_message_box(MSG_ONE_BAND, CAPTION, UI_MB_OK);
    return COV_EXPORT_ONE_BAND;
  }
  std::string path = std::string(project_path ? project_path : "") + file_name;
  int result = cov_export_write(path.c_str(), mti, level, point_count);
  if (result == COV_EXPORT_DONE) ui_message_box(MSG_DONE, CAPTION, UI_MB_OK);
  else cov_export_report(result, path.c_str());
  return result;
}

// Appends one block of seven lines "band,MTI,level" (CRLF) to the log
// named after the project file and returns the STI x 100.
double sti_export_all_bands(const float e[OCTAVE_BANDS], const char* project_path, const char* file_name, int* status) {
  double mti[OCTAVE_BANDS], level[OCTAVE_BANDS];
  sti_band_values(e, mti, level);
  double sti = sti_from_mti(mti);
  std::string path = std::string(project_path ? project_path : "") + (file_name ? file_name : "");
  int result = cov_export_write(path.c_str(), mti, level, 1);
  if (status) *status = result;
  return result == COV_EXPORT_DONE ? sti : -1.0;
}

/*
 * Reads typed numbers through the one-line input the caller passes in, asking again until the text
 * parses and lies within inclusive bounds, and wraps typed angles. Real numbers are read by
 * units_parse_entry with the comma fix on, and whole numbers by strtol with it off.
 */
#include "framework/input_dialogs.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "framework/ui_seam.h"
#include "framework/units.h"

namespace {

// A leading decimal whole number of the int range, the rest ignored.
bool parse_integer(const char* text, int* value) {
  char* end = nullptr;
  // Cleared so that an ERANGE seen afterwards comes from this strtol call.
  errno = 0;
  long read = std::strtol(text, &end, 10);
  // No digits ("", "abc") fails; "12abc" reads 12; the int check matters where long is wider than
  // int.
  if (end == text || errno == ERANGE || read < INT_MIN || read > INT_MAX) return false;
  *value = int(read);
  return true;
}

// Asks until the text reads as a value within low..high; 0 after Cancel.
template <class T, class Parse>
int ask_in_range(InputLineFn input_line, const char* caption, char* text, int max_length, int fix_comma, T low, T high,
                 T* value, Parse parse) {
  // A missing input function or text, or no room, acts as Cancel and leaves the value untouched.
  if (!input_line || !text || max_length < 1) return 0;
  for (;;) {
    if (!input_line(caption, text, max_length, fix_comma)) return 0;
    T read{};
    // The value is written only when the text parses and lies inside both bounds, inclusive.
    if (parse(text, &read) && read >= low && read <= high) {
      *value = read;
      return 1;
    }
    // The refused text stays in the buffer, so the next input shows it for correction.
    ui_message_box("Ungültige Eingabe !", nullptr, UI_MB_OK);
  }
}

}  // namespace

// Typed degrees are corrected once into -180..180: 270 gives -90, 540 gives 180.
double dlg_wrap_degrees(double degrees) {
  // Only one correction is made: 600 gives 240, and -600 gives -240.
  if (degrees > 180.0) return degrees - 360.0;
  if (degrees < -180.0) return degrees + 360.0;
  return degrees;
}

// 90 degrees gives about 1.5708; the value is wrapped first, so 270 gives about -1.5708.
double dlg_polar_angle_radians(double degrees) { return dlg_wrap_degrees(degrees) * 3.141592654 / 180.0; }

int dlg_ask_number(InputLineFn input_line, const char* caption, char* text, int max_length, double low, double high,
                   double* value) {
  return ask_in_range(input_line, caption, text, max_length, 1, low, high, value, units_parse_entry);
}

int dlg_ask_integer(InputLineFn input_line, const char* caption, char* text, int max_length, int low, int high,
                    int* value) {
  return ask_in_range(input_line, caption, text, max_length, 0, low, high, value, parse_integer);
}

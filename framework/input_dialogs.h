// Small modal input dialogs: one line of text, an absolute point, a polar
// offset, and a text with its height and angle. Each returns 1 for OK, 0 for
// cancel. The dialogs are Win32 (framework/input_dialogs_win.cpp); the value
// rules they apply, and the entry of a typed number, are portable.
#pragma once

int dlg_input_line(const char* caption, char* buffer, int max_length, int fix_comma);
int dlg_point_absolute(double& x, double& y, double& z, const char* caption);
int dlg_point_polar(double& distance, double& angle);
int dlg_text(float& height, float& angle, char* text, int max_length);

double dlg_wrap_degrees(double degrees);
double dlg_polar_angle_radians(double degrees);

// The one-line input as a command reaches it: dlg_input_line, or the one its
// host installs.
using InputLineFn = int (*)(const char* caption, char* buffer, int max_length, int fix_comma);

constexpr double DLG_ANY_NUMBER = 3.0e38;  // a bound that still fits a single-precision value

// The one entry of a typed number: the one-line input (decimal comma taken)
// is asked again until its text is a number within low..high, each other
// text refused with "Ungültige Eingabe !" and shown again for correction.
// 1 with the value; 0 after Cancel, the value untouched.
int dlg_ask_number(InputLineFn input_line, const char* caption, char* text, int max_length, double low, double high,
                   double* value);
// The same for a whole number, read as "%d" reads it.
int dlg_ask_integer(InputLineFn input_line, const char* caption, char* text, int max_length, int low, int high,
                    int* value);

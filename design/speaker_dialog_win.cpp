/*
 * Runs the Windows dialog that edits one placed loudspeaker. spk_run_input_dialog copies the
 * speaker, its type name and the type-head buffer into the single global g_dialog, and the dialog
 * procedure then works only on those copies. Choosing a type and running the equaliser change the
 * working copy and redraw the band fields through the shared helpers in speaker_dialog.cpp. OK
 * reads and checks every field before the working copy changes, then writes it and the type name
 * back to the caller. Cancel or close restores the saved type-head buffer and leaves the caller
 * untouched.
 */
#include "design/speaker_dialog.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "design/eq_dialog.h"
#include "design/eq_rule.h"
#include "design/speaker_dialog_win.h"
#include "framework/command_ids.h"
#include "framework/ui_seam.h"
#include "framework/units.h"
#include "framework/units_win.h"
#include "framework/win_frame_win.h"
#include "speakers/speaker_db.h"
#include "speakers/speaker_model.h"

namespace {

constexpr int NAME_CHARS = 10;
constexpr int READ_CHARS = 19;  // numeric fields are read from at most this many characters
// Used only to show the stored radian angles as whole degrees.
constexpr double RADIANS_TO_DEGREES = 180.0 / 3.141592654;

// The dialog works on copies; only OK hands them to the caller, so Cancel
// leaves the loudspeaker (and the type-head buffer) exactly as they were.
struct InputDialog {
  PlacedSpeaker* caller;
  char* caller_type;
  // Edited copy of the caller's loudspeaker; the caller sees it only after OK.
  PlacedSpeaker work;
  char type[SPK_TYPE_NAME_CHARS + 1];
  // Snapshot of g_type_head, restored on cancel so a head taken in during the dialog is undone.
  SpeakerHead head_before;
};
InputDialog g_dialog;

void set_number(HWND dialog, int id, const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  SetDlgItemTextA(dialog, id, text);
}

// The totals are recomputed from the working copy each time, so they always match the band fields
// just written.
void show_bands(HWND dialog) {
  const PlacedSpeaker& ps = g_dialog.work;
  for (int b = 0; b < OCTAVE_BANDS; ++b) {
    set_number(dialog, IDC_SPEAKER_INPUT_GAIN_125 + b, "%3.1f", ps.eq_gain[b]);
    set_number(dialog, IDC_SPEAKER_INPUT_POWER_125 + b, "%3.2f", ps.band_power[b]);
  }
  double total_db, total_power;
  spk_dialog_totals(ps, &total_db, &total_power);
  set_number(dialog, IDC_SPEAKER_INPUT_TOTAL_GAIN, "%3.2f", total_db);
  set_number(dialog, IDC_SPEAKER_INPUT_TOTAL_POWER, "%3.2f", total_power);
}

void show_position(HWND dialog, int axis) {
  set_number(dialog, IDC_SPEAKER_INPUT_X + axis, "%3.3f",
             units_to_display(g_dialog.work.position[axis], UNIT_LENGTH));
}

// Index 0 is horizontal, 1 is vertical and any other value is rotation, matching
// IDC_SPEAKER_INPUT_H_ANGLE + i.
float* angle_field(PlacedSpeaker& ps, int i) {
  return i == 0 ? &ps.horizontal_angle : i == 1 ? &ps.vertical_angle : &ps.rotation_angle;
}

void show_angle(HWND dialog, int i) {
  set_number(dialog, IDC_SPEAKER_INPUT_H_ANGLE + i, "%3.0f",
             *angle_field(g_dialog.work, i) * RADIANS_TO_DEGREES);
}

void open_dialog(HWND dialog) {
  const PlacedSpeaker& ps = g_dialog.work;
  // These limits keep typed text within the buffers that accept reads into later (NAME_CHARS + 1
  // bytes for group and name).
  SendDlgItemMessageA(dialog, IDC_SPEAKER_INPUT_TYPE_NAME, EM_LIMITTEXT, SPK_TYPE_NAME_CHARS, 0);
  SendDlgItemMessageA(dialog, IDC_SPEAKER_INPUT_GROUP, EM_LIMITTEXT, NAME_CHARS, 0);
  SendDlgItemMessageA(dialog, IDC_SPEAKER_INPUT_NAME, EM_LIMITTEXT, NAME_CHARS, 0);
  SetDlgItemTextA(dialog, IDC_SPEAKER_INPUT_TYPE_NAME, g_dialog.type);
  SetDlgItemTextA(dialog, IDC_SPEAKER_INPUT_GROUP, ps.group);
  SetDlgItemTextA(dialog, IDC_SPEAKER_INPUT_NAME, ps.name);
  for (int i = 0; i < 3; ++i) show_position(dialog, i);
  for (int i = 0; i < 3; ++i) show_angle(dialog, i);
  set_number(dialog, IDC_SPEAKER_INPUT_DELAY, "%3.3f", ps.delay_ms);
  // Only bit 0 of switched_on decides the radio button; a polarity of zero shows as plus.
  CheckRadioButton(dialog, IDC_SPEAKER_INPUT_ON, IDC_SPEAKER_INPUT_OFF,
                   (ps.switched_on & 1) ? IDC_SPEAKER_INPUT_ON : IDC_SPEAKER_INPUT_OFF);
  CheckRadioButton(dialog, IDC_SPEAKER_INPUT_PLUS, IDC_SPEAKER_INPUT_MINUS,
                   ps.polarity < 0 ? IDC_SPEAKER_INPUT_MINUS : IDC_SPEAKER_INPUT_PLUS);
  show_bands(dialog);
}

void choose_type(HWND dialog) {
  int chosen = 0;
  // Nothing changes unless the selection returns 1 with an index inside the type index.
  if (sdb_select_type(0, &chosen) != 1 || chosen < 0 || chosen >= g_sdb_index.count) return;
  std::memset(g_dialog.type, 0, sizeof g_dialog.type);
  // Copies exactly SPK_TYPE_NAME_CHARS bytes after zeroing, so the last byte of type stays a
  // terminator.
  std::memcpy(g_dialog.type, g_sdb_index.names[chosen], SPK_TYPE_NAME_CHARS);
  SetDlgItemTextA(dialog, IDC_SPEAKER_INPUT_TYPE_NAME, g_dialog.type);
  // Resets every band to the fresh gain, dropping any gains set for the previous type.
  spk_dialog_choose_type(g_dialog.work);
  show_bands(dialog);
}

void run_equaliser(HWND dialog) {
  double gains[OCTAVE_BANDS];
  for (int b = 0; b < OCTAVE_BANDS; ++b) gains[b] = g_dialog.work.eq_gain[b];
  // The equaliser edits a double copy; if it is left or its result is refused, the working gains
  // stay as they were.
  if (!opts_run_band_dialog(gains, BAND_MODE_EQ)) return;
  if (!eq_accepts(gains)) {
    eq_report_overload();
    return;
  }
  for (int b = 0; b < OCTAVE_BANDS; ++b) g_dialog.work.eq_gain[b] = static_cast<float>(gains[b]);
  spk_dialog_band_levels(&g_dialog.work);
  show_bands(dialog);
}

// Reads one numeric field; an entry that is no number is refused with the
// system's message, the field shows the old value again and keeps the focus.
bool read_number(HWND dialog, int id, float* value, void (*show_old)(HWND, int), int index) {
  char text[READ_CHARS + 1] = {};
  GetDlgItemTextA(dialog, id, text, sizeof text);
  // On failure the field is refilled from the working copy, which accept has not yet changed.
  if (units_read_entry(text, value)) return true;
  show_old(dialog, index);
  SetFocus(GetDlgItem(dialog, id));
  return false;
}

// The unused int only matches the show_old signature of read_number.
void show_delay(HWND dialog, int) {
  set_number(dialog, IDC_SPEAKER_INPUT_DELAY, "%3.3f", g_dialog.work.delay_ms);
}

void accept(HWND dialog) {
  char type[SPK_TYPE_NAME_CHARS + 1] = {};
  GetDlgItemTextA(dialog, IDC_SPEAKER_INPUT_TYPE_NAME, type, sizeof type);
  if (!type[0]) {
    ui_message_box("LS-Typ fehlt !", nullptr, UI_MB_OK);
    return;
  }
  float position[3], angle[3], delay;
  // Fields are read in the order position, angles, delay, and the first bad one ends accept with
  // the dialog still open and nothing written.
  for (int i = 0; i < 3; ++i)
    if (!read_number(dialog, IDC_SPEAKER_INPUT_X + i, &position[i], show_position, i)) return;
  for (int i = 0; i < 3; ++i)
    if (!read_number(dialog, IDC_SPEAKER_INPUT_H_ANGLE + i, &angle[i], show_angle, i)) return;
  if (!read_number(dialog, IDC_SPEAKER_INPUT_DELAY, &delay, show_delay, 0)) return;

  PlacedSpeaker& ps = g_dialog.work;
  std::memcpy(g_dialog.type, type, sizeof type);
  GetDlgItemTextA(dialog, IDC_SPEAKER_INPUT_GROUP, ps.group, NAME_CHARS + 1);
  GetDlgItemTextA(dialog, IDC_SPEAKER_INPUT_NAME, ps.name, NAME_CHARS + 1);
  for (int i = 0; i < 3; ++i) ps.position[i] = static_cast<float>(units_from_entry(position[i], UNIT_LENGTH));
  // Typed degrees become radians, e.g. 90 gives about 1.5708.
  for (int i = 0; i < 3; ++i) *angle_field(ps, i) = spk_degrees_to_radians(angle[i]);
  ps.delay_ms = delay;
  // Only bit 0 is set or cleared; the other bits of switched_on are kept.
  if (IsDlgButtonChecked(dialog, IDC_SPEAKER_INPUT_ON) == BST_CHECKED)
    ps.switched_on |= 1;
  else
    ps.switched_on &= static_cast<uint16_t>(~1u);
  ps.polarity = IsDlgButtonChecked(dialog, IDC_SPEAKER_INPUT_PLUS) == BST_CHECKED ? 1 : -1;
  // The gains as shown, to one decimal.
  for (int b = 0; b < OCTAVE_BANDS; ++b) {
    char text[READ_CHARS + 1] = {};
    GetDlgItemTextA(dialog, IDC_SPEAKER_INPUT_GAIN_125 + b, text, sizeof text);
    units_scan_float(text, &ps.eq_gain[b]);
  }
  PlacedSpeaker* caller = g_dialog.caller;
  // The caller keeps its own object link, whatever the copy holds.
  ps.object = caller->object;
  *caller = ps;
  // Writes SPK_TYPE_NAME_CHARS + 1 bytes, the terminator included, so the caller's buffer must be
  // at least that long.
  std::memcpy(g_dialog.caller_type, g_dialog.type, sizeof g_dialog.type);
  EndDialog(dialog, 1);
}

void cancel(HWND dialog) {
  g_type_head = g_dialog.head_before;
  EndDialog(dialog, 0);
}

// A comma typed in a numeric field becomes a decimal point at once.
void fix_commas(HWND dialog) {
  static const int NUMERIC[] = {
      IDC_SPEAKER_INPUT_X, IDC_SPEAKER_INPUT_Y, IDC_SPEAKER_INPUT_Z, IDC_SPEAKER_INPUT_H_ANGLE,
      IDC_SPEAKER_INPUT_V_ANGLE, IDC_SPEAKER_INPUT_ROTATION, IDC_SPEAKER_INPUT_DELAY,
      IDC_SPEAKER_INPUT_GAIN_125, IDC_SPEAKER_INPUT_GAIN_250, IDC_SPEAKER_INPUT_GAIN_500,
      IDC_SPEAKER_INPUT_GAIN_1K, IDC_SPEAKER_INPUT_GAIN_2K, IDC_SPEAKER_INPUT_GAIN_4K,
      IDC_SPEAKER_INPUT_GAIN_8K};
  for (int id : NUMERIC) units_fix_decimal_comma(dialog, id);
}

}  // namespace

INT_PTR CALLBACK spk_input_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      open_dialog(dialog);
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDC_SPEAKER_INPUT_CHOOSE_TYPE: choose_type(dialog); return TRUE;
        case IDC_SPEAKER_INPUT_EQ: run_equaliser(dialog); return TRUE;
        case IDC_SPEAKER_INPUT_OK:
        // Enter and Escape arrive as IDOK and IDCANCEL and take the same paths as the dialog's own
        // buttons.
        case IDOK: accept(dialog); return TRUE;
        case IDC_SPEAKER_INPUT_CANCEL:
        case IDCANCEL: cancel(dialog); return TRUE;
      }
      break;
    case WM_CLOSE:
      cancel(dialog);
      return TRUE;
  }
  // Runs for every message that falls through, including edit-change notifications, so a typed
  // comma is replaced right after the keystroke.
  fix_commas(dialog);
  return FALSE;
}

// Shows and edits one placed loudspeaker and the caller's type-name buffer
// (8 characters + zero); 1 on OK, 0 on cancel.
int spk_run_input_dialog(PlacedSpeaker* ps, char* type_name) {
  // Null arguments return 0 without opening the dialog.
  if (!ps || !type_name) return 0;
  g_dialog.caller = ps;
  g_dialog.caller_type = type_name;
  g_dialog.work = *ps;
  std::memset(g_dialog.type, 0, sizeof g_dialog.type);
  std::strncpy(g_dialog.type, type_name, SPK_TYPE_NAME_CHARS);
  g_dialog.head_before = g_type_head;
  // Only an accept ending with 1 yields 1; cancel, close or a failed dialog start yield 0.
  return win_run_dialog("DIALOG_9", GetActiveWindow(), spk_input_dialog_proc) == 1 ? 1 : 0;
}

/*
 * Runs the modal band dialog over a caller's seven-value array. opts_run_band_dialog stores the
 * array and the mode in file-level state, and WM_INITDIALOG builds a BandDialogState from them.
 * Each scroll message becomes a requested value that opts_band_dialog_update applies, and
 * show_changes copies only the changed slider positions and texts to the controls. OK copies the
 * working values back; Cancel or closing leaves the caller's array untouched.
 */
#include "design/eq_dialog.h"

#include <windows.h>

#include "design/eq_dialog_win.h"
#include "design/eq_rule.h"
#include "framework/command_ids.h"
#include "framework/win_frame_win.h"
#include "materials/octave_bands.h"

namespace {

// Each field's ID is its slider's ID minus this step, so every band and the master must keep the
// same spacing between slider and field IDs.
constexpr int FIELD_OF_SLIDER = IDC_EQ_SLIDER_125 - IDC_EQ_FIELD_125;  // a band's field below its slider
constexpr int SLIDER_RANGE = 100;
// The exact value opts_band_scroll_value returns when an action moves nothing.
constexpr double NO_CHANGE = -1e9;

// The dialog is modal: one caller's array and one working state at a time.
double* g_caller_values = nullptr;
int g_mode = BAND_MODE_EQ;
BandDialogState g_state;

void show_changes(HWND dialog) {
  for (int i = 0; i < BAND_VALUES; ++i) {
    if (!(g_state.changed & (1u << i))) continue;
    int slider = IDC_EQ_SLIDER_125 + i;
    SetScrollPos(GetDlgItem(dialog, slider), SB_CTL, g_state.position[i], TRUE);
    SetDlgItemTextA(dialog, slider - FIELD_OF_SLIDER, g_state.text[i]);
  }
  SetDlgItemTextA(dialog, IDC_EQ_FIELD_SUMMARY, g_state.summary);
  // Cleared so the next update reports only its own changes.
  g_state.changed = 0;
}

void open_dialog(HWND dialog) {
  for (int i = 0; i < BAND_VALUES; ++i)
    SetScrollRange(GetDlgItem(dialog, IDC_EQ_SLIDER_125 + i), SB_CTL, 0, SLIDER_RANGE, FALSE);
  bool rt = g_mode == BAND_MODE_RT;
  SetWindowTextA(dialog, rt ? "RT 60" : "Equalizer");
  SetDlgItemTextA(dialog, IDC_EQ_UNIT, rt ? " s" : "dB");
  SetDlgItemTextA(dialog, IDC_EQ_SUMMARY_LABEL, rt ? "mean" : "total");
  opts_band_state_open(g_state, g_caller_values, g_mode);
  show_changes(dialog);
}

void scroll(HWND dialog, HWND slider, int action, int thumb) {
  int id = GetDlgCtrlID(slider);
  int old_position = GetScrollPos(slider, SB_CTL);
  double value = opts_band_scroll_value(g_state, id, action, old_position, thumb);
  if (value != NO_CHANGE) opts_band_dialog_update(dialog, id, value);
}

void accept(HWND dialog) {
  for (int b = 0; b < OCTAVE_BANDS; ++b) g_caller_values[b] = g_state.value[b];
  EndDialog(dialog, 1);
}

}  // namespace

// One change of a slider: the working values, their sliders and fields.
void opts_band_dialog_update(HWND dialog, int slider_id, double value) {
  opts_band_state_update(g_state, slider_id, value);
  show_changes(dialog);
}

INT_PTR CALLBACK opts_band_dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      open_dialog(dialog);
      return TRUE;
    case WM_VSCROLL:
      // A zero lparam means the window's own scroll bar, not a slider control, and is ignored; the
      // thumb position is read as a signed 16-bit value.
      if (lparam) scroll(dialog, reinterpret_cast<HWND>(lparam), LOWORD(wparam), static_cast<short>(HIWORD(wparam)));
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDC_EQ_OK:
        case IDOK:
          accept(dialog);
          return TRUE;
        case IDC_EQ_CANCEL:
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
      }
      break;
    case WM_CLOSE:
      EndDialog(dialog, 0);
      return TRUE;
  }
  return FALSE;
}

// Edits seven band values (equaliser gains in dB or reverberation times in
// s); the array is overwritten only on OK (1). 0 on cancel.
int opts_run_band_dialog(double values[OCTAVE_BANDS], int mode) {
  g_caller_values = values;
  // Any mode other than RT is treated as the equaliser.
  g_mode = mode == BAND_MODE_RT ? BAND_MODE_RT : BAND_MODE_EQ;
  INT_PTR result = win_run_dialog("EQ_DLG", GetActiveWindow(), opts_band_dialog_proc);
  g_caller_values = nullptr;
  // Any result other than 1 counts as cancel.
  return result == 1 ? 1 : 0;
}

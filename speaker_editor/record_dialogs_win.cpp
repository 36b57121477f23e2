// The record selector bar (DIALOG_12) and the characteristics dialog
// (DIALOG_5, "Lautsprecher Kenndaten").
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "framework/command_ids.h"
#include "framework/print_win.h"
#include "framework/ui_seam.h"
#include "framework/units_win.h"
#include "framework/win_frame_win.h"
#include "speaker_editor/balloon_data.h"
#include "speaker_editor/characteristics_form.h"
#include "speaker_editor/editor_shell_win.h"
#include "speaker_editor/record_table.h"
#include "speakers/speaker_codec.h"

namespace {

// Handle of the modeless selector bar; while it is null, spked_create_record_selector opens a bar
// and notify_selector drops messages.
HWND g_selector = nullptr;
SpeakerHead g_head_copy;           // the characteristics dialog edits this copy
// fill_characteristics sets these; a field whose text still equals them counts as untouched, so
// its stored value is kept instead of the rounded text being read back.
CharacteristicsTexts g_shown_texts;  // its number fields as shown at opening

// ---- selector ----

void type_name_of_slot(int index, char out[9]) {
  // Zero-filling all nine bytes keeps the eight-byte name terminated, and gives an empty name when
  // the index is out of range or the header does not decode.
  std::memset(out, 0, 9);
  if (index < 0 || index >= g_spked_table.count) return;
  // The header is decoded in a local copy so the table's image stays scrambled.
  uint8_t head[SPK_HEAD_SIZE];
  std::memcpy(head, g_spked_table.images[index], sizeof head);
  if (sdb_decode_record_header(head)) std::memcpy(out, head + SPK_OFS_TYPE_NAME, 8);
}

void show_current(HWND bar) {
  // With an empty table the manufacturer is cleared and selection -1 leaves no list item selected.
  SetDlgItemTextA(bar, IDC_SELECTOR_MANUFACTURER, g_spked_table.count > 0 ? g_spked_current.manufacturer : "");
  SendDlgItemMessageA(bar, IDC_SELECTOR_LIST, CB_SETCURSEL, g_spked_table.count > 0 ? WPARAM(g_spked_current_index) : WPARAM(-1), 0);
}

void rebuild(HWND bar) {
  // The list is refilled in table order, so list position i always names table slot i, which
  // selection_changed and replace_current rely on.
  SendDlgItemMessageA(bar, IDC_SELECTOR_LIST, CB_RESETCONTENT, 0, 0);
  for (int i = 0; i < g_spked_table.count; ++i) {
    char name[9];
    type_name_of_slot(i, name);
    SendDlgItemMessageA(bar, IDC_SELECTOR_LIST, CB_ADDSTRING, 0, LPARAM(name));
  }
  // An index left past the end, e.g. 5 after the table shrank to 3 records, falls back to the
  // first record.
  if (g_spked_current_index >= g_spked_table.count) g_spked_current_index = 0;
  if (g_spked_table.count > 0) spked_load_current(g_spked_current_index);
  show_current(bar);
}

void add_current(HWND bar) {
  char name[9];
  // Expects the new record to be the last slot and the current index, as spked_insert_record
  // leaves it, so the appended name lines up with the table.
  type_name_of_slot(g_spked_current_index, name);
  SendDlgItemMessageA(bar, IDC_SELECTOR_LIST, CB_ADDSTRING, 0, LPARAM(name));
  spked_load_current(g_spked_current_index);
  show_current(bar);
}

void replace_current(HWND bar) {
  char name[9];
  type_name_of_slot(g_spked_current_index, name);
  // Deleting and inserting at the same position renames the entry without moving the others.
  SendDlgItemMessageA(bar, IDC_SELECTOR_LIST, CB_DELETESTRING, WPARAM(g_spked_current_index), 0);
  SendDlgItemMessageA(bar, IDC_SELECTOR_LIST, CB_INSERTSTRING, WPARAM(g_spked_current_index), LPARAM(name));
  show_current(bar);
}

const char* const MSG_PRINT_FAILED = "Das Fenster konnte nicht gedruckt werden.";
const char* const MSG_COPY_FAILED = "Das Fenster konnte nicht in die Zwischenablage kopiert werden.";

// The open view (or the main window) as a bitmap on the chosen printer,
// the page turned to the window's shape.
void print_current_window() {
  if (print_window_on_page() == PRINT_FAILED) ui_message_box(MSG_PRINT_FAILED, "DRUCKEN", UI_MB_OK);
}

void selection_changed(HWND bar) {
  LRESULT index = SendDlgItemMessageA(bar, IDC_SELECTOR_LIST, CB_GETCURSEL, 0, 0);
  // CB_ERR means no item is selected; nothing changes then.
  if (index == CB_ERR || g_spked_table.count < 1) return;
  g_spked_current_index = int(index);
  spked_load_current(g_spked_current_index);
  show_current(bar);
  spked_repaint_view_window();
}

INT_PTR CALLBACK selector_proc(HWND bar, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      rebuild(bar);
      // Focus goes back to the main window; returning FALSE keeps the dialog manager from setting
      // focus itself.
      SetFocus(win_main_window());
      return FALSE;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case CMD_OSB_SELECTOR_ADD: add_current(bar); return TRUE;
        case CMD_OSB_SELECTOR_REPLACE: replace_current(bar); return TRUE;
        case CMD_OSB_SELECTOR_REBUILD: rebuild(bar); return TRUE;
        case IDC_SELECTOR_LIST:
          // Only a change of selection matters; other list notifications are swallowed.
          if (HIWORD(wparam) == CBN_SELCHANGE) selection_changed(bar);
          return TRUE;
        case IDC_SELECTOR_PRINT: print_current_window(); return TRUE;
        case IDC_SELECTOR_COPY:
          if (!print_copy_to_clipboard()) ui_message_box(MSG_COPY_FAILED, nullptr, UI_MB_OK);
          return TRUE;
      }
      break;
    case WM_SHOWWINDOW:
      // wparam is nonzero when the bar is being shown, so it catches up on a record changed while
      // it was hidden.
      if (wparam) show_current(bar);
      break;
  }
  return FALSE;
}

void notify_selector(int message) {
  // The message arrives in selector_proc as a WM_COMMAND whose low word is the command id, so the
  // ADD, REPLACE and REBUILD cases there handle it.
  if (g_selector) SendMessageA(g_selector, WM_COMMAND, WPARAM(message), 0);
}

// ---- characteristics ----

void set_text(HWND dialog, int id, const char* format, double value) {
  char text[32];
  // The 32-byte buffer cuts the formatted number to 31 characters.
  std::snprintf(text, sizeof text, format, value);
  SetDlgItemTextA(dialog, id, text);
}

std::string item_text(HWND dialog, int id) {
  char text[64];
  // Longer field texts come back cut to 63 characters.
  GetDlgItemTextA(dialog, id, text, sizeof text);
  return text;
}

void copy_first_to_row(HWND dialog, int first_id) {
  std::string text = item_text(dialog, first_id);
  // A row's band fields have consecutive ids from the 125 Hz one, so first_id + i is band i; the
  // first band's text is copied to all the others.
  for (int i = 1; i < OCTAVE_BANDS; ++i) SetDlgItemTextA(dialog, first_id + i, text.c_str());
}

// "Wirkungsgrad %": the efficiencies of the sensitivities now typed (an
// untouched field counts with its stored value, not its rounded text).
void show_typed_efficiencies(HWND dialog) {
  for (int i = 0; i < OCTAVE_BANDS; ++i) {
    float sensitivity = g_head_copy.sensitivity[i];
    std::string typed = item_text(dialog, IDC_SPEAKER_SENSITIVITY_125 + i);
    // A typed text that does not parse leaves the stored sensitivity in place.
    if (typed != g_shown_texts.sensitivity[i]) std::sscanf(typed.c_str(), "%f", &sensitivity);
    std::string text = spked_efficiency_text(sensitivity, g_head_copy.q_factor[i], "%3.1f");
    SetDlgItemTextA(dialog, IDC_SPEAKER_EFFICIENCY_125 + i, text.c_str());
  }
}

void fill_characteristics(HWND dialog) {
  const SpeakerHead& h = g_head_copy;
  // These limits equal the ones read_text applies on OK, so a field cannot take more than the
  // record's name fields hold.
  SendDlgItemMessageA(dialog, IDC_SPEAKER_MANUFACTURER, EM_LIMITTEXT, 20, 0);
  SendDlgItemMessageA(dialog, IDC_SPEAKER_TYPE, EM_LIMITTEXT, 8, 0);
  SendDlgItemMessageA(dialog, IDC_SPEAKER_COMMENT, EM_LIMITTEXT, 40, 0);
  SetDlgItemTextA(dialog, IDC_SPEAKER_MANUFACTURER, h.manufacturer);
  SetDlgItemTextA(dialog, IDC_SPEAKER_TYPE, h.type_name);
  SetDlgItemTextA(dialog, IDC_SPEAKER_COMMENT, h.description);
  // Bit i of crossover_mask drives checkbox i; a mask of 5 checks the first and third boxes.
  for (int i = 0; i < 6; ++i) CheckDlgButton(dialog, IDC_SPEAKER_CROSSOVER_125 + i, (h.crossover_mask >> i) & 1 ? BST_CHECKED : BST_UNCHECKED);
  // Kept for comparison by show_typed_efficiencies and accept_characteristics.
  g_shown_texts = spked_characteristics_texts(h);
  for (int i = 0; i < OCTAVE_BANDS; ++i) {
    SetDlgItemTextA(dialog, IDC_SPEAKER_POWER_125 + i, g_shown_texts.power[i].c_str());
    SetDlgItemTextA(dialog, IDC_SPEAKER_SENSITIVITY_125 + i, g_shown_texts.sensitivity[i].c_str());
    SetDlgItemTextA(dialog, IDC_SPEAKER_IMPEDANCE_125 + i, g_shown_texts.impedance[i].c_str());
    SetDlgItemTextA(dialog, IDC_SPEAKER_EFFICIENCY_125 + i, g_shown_texts.efficiency[i].c_str());
    // The Q field holds tenths, so a stored 25 shows as 2.5.
    set_text(dialog, IDC_SPEAKER_Q_125 + i, "%2.1f", h.q_factor[i] / 10.0);
  }
}

void read_text(HWND dialog, int id, char* out, int limit) {
  char text[64];
  GetDlgItemTextA(dialog, id, text, sizeof text);
  // Cutting at limit keeps at most limit characters: ABCDEFGHIJ with limit 8 stores ABCDEFGH; out
  // must hold limit + 1 bytes, and its tail is zero-filled.
  text[limit] = '\0';
  std::memset(out, 0, size_t(limit) + 1);
  std::memcpy(out, text, std::strlen(text));
}

CharacteristicsTexts typed_texts(HWND dialog) {
  CharacteristicsTexts t;
  for (int i = 0; i < OCTAVE_BANDS; ++i) {
    t.power[i] = item_text(dialog, IDC_SPEAKER_POWER_125 + i);
    t.sensitivity[i] = item_text(dialog, IDC_SPEAKER_SENSITIVITY_125 + i);
    t.impedance[i] = item_text(dialog, IDC_SPEAKER_IMPEDANCE_125 + i);
    t.efficiency[i] = item_text(dialog, IDC_SPEAKER_EFFICIENCY_125 + i);
  }
  return t;
}

// Only a single loudspeaker's record is changed here, and only to numbers a
// loudspeaker can have; otherwise OK says why and the dialog stays open.
bool accept_characteristics(HWND dialog) {
  SpeakerHead& h = g_head_copy;
  // Record kinds that may not be edited are refused before any field is read.
  if (const char* refusal = spked_uneditable_kind_text(h.kind)) {
    ui_message_box(refusal, nullptr, UI_MB_OK);
    return false;
  }
  const CharacteristicsTexts typed = typed_texts(dialog);
  // All number fields are checked before anything is written, so a refusal leaves g_head_copy as
  // it was and the dialog open.
  const std::string out_of_range = spked_characteristics_refusal(g_shown_texts, typed, h);
  if (!out_of_range.empty()) {
    ui_message_box(out_of_range.c_str(), nullptr, UI_MB_OK);
    return false;
  }
  read_text(dialog, IDC_SPEAKER_TYPE, h.type_name, 8);
  read_text(dialog, IDC_SPEAKER_MANUFACTURER, h.manufacturer, 20);
  read_text(dialog, IDC_SPEAKER_COMMENT, h.description, 40);
  // The mask is rebuilt from zero so an unchecked box clears its bit.
  h.crossover_mask = 0;
  for (int i = 0; i < 6; ++i)
    if (IsDlgButtonChecked(dialog, IDC_SPEAKER_CROSSOVER_125 + i) == BST_CHECKED) h.crossover_mask |= uint16_t(1u << i);
  // The opening texts go along with the typed ones, as in the range check above.
  spked_take_characteristics(g_shown_texts, typed, h);
  return true;
}

INT_PTR CALLBACK characteristics_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      fill_characteristics(dialog);
      // TRUE lets the dialog manager give focus to the first control.
      return TRUE;
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case IDC_SPEAKER_POWER_ROW: copy_first_to_row(dialog, IDC_SPEAKER_POWER_125); return TRUE;
        case IDC_SPEAKER_SENSITIVITY_ROW: copy_first_to_row(dialog, IDC_SPEAKER_SENSITIVITY_125); return TRUE;
        case IDC_SPEAKER_IMPEDANCE_ROW: copy_first_to_row(dialog, IDC_SPEAKER_IMPEDANCE_125); return TRUE;
        // The efficiency row's button recomputes the row instead of copying its first field.
        case IDC_SPEAKER_EFFICIENCY_ROW: show_typed_efficiencies(dialog); return TRUE;
        case IDC_SPEAKER_OK:
        case IDOK:
          // Only an accepted dialog ends with 1, the value spked_show_characteristics_dialog takes
          // as OK.
          if (accept_characteristics(dialog)) EndDialog(dialog, 1);
          return TRUE;
        case IDC_SPEAKER_CANCEL:
        case IDCANCEL:
          EndDialog(dialog, 0);
          return TRUE;
      }
      return FALSE;
    case WM_CLOSE:
      EndDialog(dialog, 0);
      return TRUE;
    default:
      // Runs on every message not handled above, once per band for the power and sensitivity
      // fields.
      for (int i = 0; i < OCTAVE_BANDS; ++i) {
        units_fix_decimal_comma(dialog, IDC_SPEAKER_POWER_125 + i);
        units_fix_decimal_comma(dialog, IDC_SPEAKER_SENSITIVITY_125 + i);
      }
      return FALSE;
  }
}

}  // namespace

bool spked_create_record_selector() {
  // A second call while the bar is open changes nothing and reports success.
  if (g_selector) return true;
  g_spked_current_index = 0;
  // The hook is set before the bar exists; notify_selector ignores calls while g_selector is null,
  // and WM_INITDIALOG builds the list anyway.
  spked_selector_hook = notify_selector;
  g_selector = win_open_dialog("DIALOG_12", win_main_window(), selector_proc);
  return g_selector != nullptr;
}

void spked_destroy_record_selector() {
  // Cleared first so table changes after this no longer reach the bar.
  spked_selector_hook = nullptr;
  if (g_selector) DestroyWindow(g_selector);
  g_selector = nullptr;
}

HWND spked_record_selector() { return g_selector; }

// The dialog works on a copy of the head; OK copies it back.
int spked_show_characteristics_dialog() {
  g_head_copy = g_spked_current;
  INT_PTR result = win_run_dialog("DIALOG_5", win_main_window(), characteristics_proc);
  // Assigning through the SpeakerHead reference copies only the head part, so the balloon data and
  // the rest of the current record stay as they were; any other result discards the edits.
  if (result == 1) static_cast<SpeakerHead&>(g_spked_current) = g_head_copy;
  return int(result);
}

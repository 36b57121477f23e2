#pragma once
#include <windows.h>
#include <commdlg.h>

// The common dialogs keep their last error until the next failure: a dialog
// the user cancels does not clear it. So an error read after a dialog
// returned is that dialog's own only where it differs from the one kept
// before the dialog was opened; otherwise an earlier failure (a print
// server that was busy at start-up, say) would turn every later cancel into
// an error message.
inline DWORD common_dialog_error_before() { return CommDlgExtendedError(); }

inline bool common_dialog_failed(DWORD error_before) {
  DWORD error = CommDlgExtendedError();
  return error != 0 && error != error_before;
}

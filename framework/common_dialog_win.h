#pragma once
#include <windows.h>
#include <commdlg.h>
#include <cderr.h>

#include <cstdio>

// The common dialogs keep their last error until a later dialog succeeds,
// and some keep it through a cancel as well; the same failure twice leaves
// the same code. So before a dialog opens, the kept error is set to one no
// dialog of the programs can have (a dialog block of size 0 is refused at
// once with CDERR_STRUCTSIZE), and after it an error counts only where it
// differs from that one: every failure of the dialog is its own, whatever
// failed before, and a cancel leaves nothing to report.
inline DWORD common_dialog_error_before() {
  OPENFILENAMEA refused{};
  GetOpenFileNameA(&refused);
  return CommDlgExtendedError();
}

inline bool common_dialog_failed(DWORD error_before) {
  DWORD error = CommDlgExtendedError();
  return error != 0 && error != error_before;
}

// Why a dialog failed, for the user.
inline const char* common_dialog_reason(DWORD error) {
  switch (error) {
    case FNERR_BUFFERTOOSMALL: return "Der Pfad ist zu lang für das Programm (höchstens 255 Zeichen).";
    case FNERR_INVALIDFILENAME: return "Der Dateiname ist ungültig.";
    case CDERR_MEMALLOCFAILURE:
    case CDERR_MEMLOCKFAILURE:
    case FNERR_SUBCLASSFAILURE: return "Nicht genügend Speicher vorhanden.";
    case PDERR_PRINTERNOTFOUND: return "Der gewählte Drucker ist nicht vorhanden.";
    case CDERR_DIALOGFAILURE: return "Das Dialogfenster konnte nicht geöffnet werden.";
    default: return nullptr;
  }
}

// "<what>:\n<reason>", or the error's code where it has no words.
inline void common_dialog_failure_text(char* out, size_t size, const char* what, DWORD error) {
  const char* reason = common_dialog_reason(error);
  if (reason) std::snprintf(out, size, "%s:\n%s", what, reason);
  else std::snprintf(out, size, "%s:\nFehler %04lX des Dialogs.", what, static_cast<unsigned long>(error));
}

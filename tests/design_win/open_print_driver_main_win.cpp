// Uses the running design program from outside, as a user would: opens the
// sample project of its own folder through the file dialog and prints the
// drawing fitted to the page on the printer the print dialog offers. Says
// on its output what the program showed (the main window's title, the
// text of any message box) and ends with 0 once the page went to the
// printer, with 1 when a step found no window to act on within a minute.
// clone_path_test.py starts it beside a program that scripts/run started,
// in the same Wine prefix and on the same display.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "framework/command_ids.h"

namespace {

constexpr int FILE_NAME_COMBO = 0x47c;  // the file dialog's name field (explorer style)
constexpr int FILE_NAME_EDIT = 0x480;   // the same in the old style
constexpr int PRINTER_COMBO = 0x473;    // the print dialog's printer list
constexpr int BOX_TEXT = 0xFFFF;        // a message box's text
constexpr int BOX_ICON = 0x440;         // a message box's icon
constexpr DWORD STEP_LIMIT_MS = 60000;

std::string text_of(HWND window) {
  char text[512] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

bool is_dialog(HWND window) {
  char cls[16] = "";
  GetClassNameA(window, cls, sizeof cls);
  return std::strcmp(cls, "#32770") == 0 && IsWindowVisible(window);
}

HWND file_name_field(HWND dialog) {
  HWND field = GetDlgItem(dialog, FILE_NAME_COMBO);
  return field ? field : GetDlgItem(dialog, FILE_NAME_EDIT);
}

struct Search {
  std::function<bool(HWND)> wanted;
  HWND found;
};

BOOL CALLBACK match(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  if (!search->wanted(window)) return TRUE;
  search->found = window;
  return FALSE;
}

// The first shown dialog on the desktop that is wanted: the program is the
// only one of the prefix with windows.
HWND find_dialog(std::function<bool(HWND)> wanted) {
  Search search{[&wanted](HWND window) { return is_dialog(window) && wanted(window); }, nullptr};
  EnumWindows(match, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND message_box() {
  return find_dialog([](HWND window) {
    return GetDlgItem(window, BOX_TEXT) && GetDlgItem(window, BOX_ICON) && !file_name_field(window);
  });
}

// Waits until found answers a window; a message box on the way is told,
// answered and ends the wait with nothing.
HWND wait_for(const char* what, std::function<HWND()> found) {
  for (DWORD start = GetTickCount(); GetTickCount() - start < STEP_LIMIT_MS; Sleep(100)) {
    if (HWND box = message_box()) {
      char text[512] = "";
      GetDlgItemTextA(box, BOX_TEXT, text, sizeof text);
      std::printf("message box: %s\n", text);
      PostMessageA(box, WM_COMMAND, IDOK, 0);
      return nullptr;
    }
    if (HWND window = found()) return window;
  }
  std::printf("no %s within a minute\n", what);
  return nullptr;
}

// Presses OK until the dialog closes: it may still ask the print server.
// With no printer chosen, the first one listed is.
bool print_dialog_ok(HWND dialog) {
  HWND printers = GetDlgItem(dialog, PRINTER_COMBO);
  if (SendMessageA(printers, CB_GETCURSEL, 0, 0) == CB_ERR && SendMessageA(printers, CB_SETCURSEL, 0, 0) != CB_ERR)
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(PRINTER_COMBO, CBN_SELCHANGE), reinterpret_cast<LPARAM>(printers));
  for (DWORD start = GetTickCount(); GetTickCount() - start < STEP_LIMIT_MS; Sleep(1000)) {
    if (!IsWindow(dialog) || !IsWindowVisible(dialog)) return true;
    PostMessageA(dialog, WM_COMMAND, IDOK, 0);
  }
  std::printf("the print dialog took no answer\n");
  return false;
}

int drive() {
  HWND main = wait_for("main window", [] {
    HWND window = FindWindowA("ZKT_MAINWIN", nullptr);
    return window && IsWindowVisible(window) ? window : nullptr;
  });
  if (!main) return 1;
  PostMessageA(main, WM_COMMAND, CMD_FILE_OPEN, 0);
  HWND open = wait_for("file dialog", [] { return find_dialog([](HWND w) { return file_name_field(w) != nullptr; }); });
  if (!open) return 1;
  SendMessageA(file_name_field(open), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("BEISPIEL.OPR"));
  PostMessageA(open, WM_COMMAND, IDOK, 0);
  if (!wait_for("project in the title", [main] { return text_of(main).find("BEISPIEL") != std::string::npos ? main : nullptr; }))
    return 1;
  std::printf("title: %s\n", text_of(main).c_str());
  PostMessageA(main, WM_COMMAND, CMD_FILE_PRINT, 0);
  HWND print = wait_for("print dialog", [] { return find_dialog([](HWND w) { return GetDlgItem(w, PRINTER_COMBO) != nullptr; }); });
  if (!print || !print_dialog_ok(print)) return 1;
  HWND parameters = wait_for("print parameters", [] {
    return find_dialog([](HWND w) { return text_of(w) == "Druck/Plotparameter"; });
  });
  if (!parameters) return 1;
  SendMessageA(parameters, WM_COMMAND, MAKEWPARAM(IDC_PLOT_MODE_LIMITS, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(parameters, IDC_PLOT_MODE_LIMITS)));
  PostMessageA(parameters, WM_COMMAND, MAKEWPARAM(IDC_PLOT_OK, BN_CLICKED), 0);
  // Done once the dialog is gone without a message box.
  if (!wait_for("end of printing", [parameters] { return IsWindow(parameters) ? nullptr : GetDesktopWindow(); }))
    return 1;
  std::printf("printed\n");
  return 0;
}

}  // namespace

int main() {
  int status = drive();
  std::fflush(stdout);
  return status;
}

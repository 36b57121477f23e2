// Closes the absorber editor that runs in this Wine server the way a user
// with an unsaved change does: the table sorted by name (a change that asks
// for no input), then the main window closed; prints the question that the
// editor asks ("caption: text") and answers it with OK, so that the editor
// ends without saving. session_test.py runs it in one run's session after
// another run of the same clone ended. Exit code 0 once the question was
// answered, 1 when there was no editor or no question.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <functional>

#include "framework/command_ids.h"

namespace {

constexpr char TITLE_START[] = "Orvante Absorber Datenbank";
constexpr int BOX_TEXT = 0xFFFF;

bool wait_for(const std::function<bool()>& condition) {
  for (DWORD start = GetTickCount(); !condition(); Sleep(50))
    if (GetTickCount() - start > 20000) return false;
  return true;
}

BOOL CALLBACK match_editor(HWND window, LPARAM param) {
  char title[256] = "";
  GetWindowTextA(window, title, sizeof title);
  if (!IsWindowVisible(window) || GetWindow(window, GW_OWNER) || std::strncmp(title, TITLE_START, sizeof TITLE_START - 1))
    return TRUE;
  *reinterpret_cast<HWND*>(param) = window;
  return FALSE;
}

// A message box of the editor's thread: a shown dialog with a text.
BOOL CALLBACK match_box(HWND window, LPARAM param) {
  char cls[16] = "";
  GetClassNameA(window, cls, sizeof cls);
  if (std::strcmp(cls, "#32770") || !IsWindowVisible(window) || !GetDlgItem(window, BOX_TEXT)) return TRUE;
  *reinterpret_cast<HWND*>(param) = window;
  return FALSE;
}

}  // namespace

int main() {
  HWND editor = nullptr;
  if (!wait_for([&] { return EnumWindows(match_editor, reinterpret_cast<LPARAM>(&editor)), editor != nullptr; })) {
    std::puts("no absorber editor");
    return 1;
  }
  PostMessageA(editor, WM_COMMAND, CMD_OAB_SORT_BY_NAME, 0);
  PostMessageA(editor, WM_CLOSE, 0, 0);
  const DWORD thread = GetWindowThreadProcessId(editor, nullptr);
  HWND box = nullptr;
  if (!wait_for([&] { return EnumThreadWindows(thread, match_box, reinterpret_cast<LPARAM>(&box)), box != nullptr; })) {
    std::puts("no question");
    return 1;
  }
  char caption[128] = "", text[256] = "";
  GetWindowTextA(box, caption, sizeof caption);
  GetDlgItemTextA(box, BOX_TEXT, text, sizeof text);
  std::printf("%s: %s\n", caption, text);
  std::fflush(stdout);
  PostMessageA(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  return 0;
}

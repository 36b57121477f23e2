// A GUI program that crashes the way one of the suite's programs would:
// started through the programs' shared start-up, it writes through a null
// pointer in its window procedure while handling a message of its loop, or
// with the argument --throw throws a C++ exception that nothing catches.
// crash_log_test.py starts it as scripts/run starts the programs.
#include <windows.h>

#include <cstring>
#include <stdexcept>

#include "framework/win_frame_win.h"

namespace {

constexpr UINT CRASH_NOW = WM_APP + 1;

// Read at run time, so that the compiler cannot see the write through it.
volatile int* volatile g_nowhere = nullptr;

__attribute__((noinline)) void write_through_a_null_pointer() { *g_nowhere = 1; }

__attribute__((noinline)) void throw_what_nobody_catches() { throw std::runtime_error("probe: nobody catches this"); }

LRESULT CALLBACK probe_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == CRASH_NOW && wparam) throw_what_nobody_catches();
  if (message == CRASH_NOW) write_through_a_null_pointer();
  return DefWindowProcA(window, message, wparam, lparam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  if (!win_init(instance, "CRASHPROBE", probe_window_proc)) return 1;
  const bool throws = std::strstr(GetCommandLineA(), "--throw") != nullptr;
  PostMessageA(win_main_window(), CRASH_NOW, throws ? 1 : 0, 0);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return 0;
}

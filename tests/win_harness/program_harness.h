// Runs a program's main in the test process and drives it from a thread
// timer inside its own message loop: each step runs once, in order, then the
// main window is closed. Message boxes are answered by a scripted recorder;
// a dialog the steps wait for is answered by a second timer. The programs'
// tests share it through the small headers that name each program's main.
#pragma once
#include <windows.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/ui_seam.h"
#include "framework/ui_seam_win.h"
#include "framework/win_frame_win.h"
#include "tests/win_harness/dialog_script.h"
#include "tests/win_harness/own_dialog.h"

namespace harness {

struct Box {
  std::string text, caption;
  unsigned flags;
};

inline std::vector<Box> g_boxes;
inline std::vector<int> g_answers;  // answers for the next boxes; OK when empty
inline std::vector<std::function<void()>> g_steps;
inline size_t g_next_step = 0;

inline int next_answer() {
  if (g_answers.empty()) return UI_IDOK;
  int answer = g_answers.front();
  g_answers.erase(g_answers.begin());
  return answer;
}

// With real boxes on (for one run), each message box is the system's own as
// the user sees it: a timer reads its text and caption from the window and
// answers it. Otherwise the boxes are only recorded.
inline bool g_real_boxes = false;

namespace detail {
inline void CALLBACK read_real_box(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND box = own_dialog::message_box();
  if (!box) return;
  KillTimer(nullptr, timer);
  char text[1024] = "", caption[256] = "";
  GetDlgItemTextA(box, own_dialog::BOX_TEXT, text, sizeof text);
  GetWindowTextA(box, caption, sizeof caption);
  g_boxes.push_back({text, caption, 0});
  PostMessageA(box, WM_COMMAND, WPARAM(next_answer()), 0);
}

inline int show_real_box(const char* text, const char* caption, unsigned flags) {
  static const auto system_box = [] {
    UiSeams recorder = ui_seams();
    ui_install_win32_seams();
    auto box = ui_seams().message_box;
    ui_seams() = recorder;
    return box;
  }();
  size_t seen = g_boxes.size();
  SetTimer(nullptr, 0, 20, read_real_box);
  int answer = system_box(text, caption, flags);
  if (g_boxes.size() > seen) g_boxes.back().flags = flags;
  return answer;
}
}  // namespace detail

inline int record_box(const char* text, const char* caption, unsigned flags) {
  if (g_real_boxes) return detail::show_real_box(text, caption, flags);
  g_boxes.push_back({text ? text : "", caption ? caption : "", flags});
  return next_answer();
}

// What to do with a dialog the steps wait for: tried on every tick of its
// own timer until it answers true; the next step runs only after that. Set
// before the run, it answers a dialog of the start-up.
inline std::function<bool()> g_dialog_answer;

// The next file dialog gets this name (a full path) and OK.
inline void answer_file_dialog(const std::string& name) {
  g_dialog_answer = [name] {
    HWND dialog = own_dialog::file_dialog();
    if (!dialog) return false;
    dialog_script::answer_file_dialog(dialog, name);
    return true;
  };
}

// What differs from program to program.
struct Program {
  int (*entry)(HINSTANCE instance);
  void (*forget_changes)();            // no discard question on the way out
  bool (*busy)() = [] { return false; };  // the steps wait while it holds
  UINT step_ms = 10;                   // between two steps
};

namespace detail {
inline Program g_program{};

inline void CALLBACK answer_dialog(HWND, UINT, UINT_PTR, DWORD) {
  if (!g_dialog_answer) return;
  ui_seams().message_box = record_box;  // start-up installed the real box
  if (g_dialog_answer()) g_dialog_answer = nullptr;
}

inline void CALLBACK run_next_step(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  // The program's start-up installed the real message box; answer them here.
  ui_seams().message_box = record_box;
  if (g_dialog_answer || g_program.busy()) {
    SetTimer(nullptr, 0, g_program.step_ms, run_next_step);
    return;
  }
  if (g_next_step < g_steps.size()) {
    auto step = g_steps[g_next_step++];
    step();
    SetTimer(nullptr, 0, g_program.step_ms, run_next_step);
    return;
  }
  if (HWND main = win_main_window()) {
    g_program.forget_changes();
    PostMessageA(main, WM_CLOSE, 0, 0);
  }
}
}  // namespace detail

// Runs the program through the steps, the message boxes answered in turn
// by answers, and returns its exit code.
// The test program's own folder (the build folder, beside the sample
// files) is the program's start-up folder wherever the test was started
// from, also after a run whose file dialogs moved the current folder: what
// the program writes there (its history file) never lands in the sources.
inline void enter_program_folder() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  if (n == 0 || n >= sizeof path) return;
  char* cut = std::strrchr(path, '\\');
  if (!cut) return;
  *cut = 0;
  SetCurrentDirectoryA(path);
}

inline int run_program(const Program& program, std::vector<std::function<void()>> steps,
                       std::vector<int> answers = {}) {
  detail::g_program = program;
  g_steps = std::move(steps);
  g_next_step = 0;
  g_boxes.clear();
  g_answers = std::move(answers);
  enter_program_folder();
  UINT_PTR answering = SetTimer(nullptr, 0, 30, detail::answer_dialog);
  SetTimer(nullptr, 0, 50, detail::run_next_step);
  int code = program.entry(GetModuleHandleA(nullptr));
  KillTimer(nullptr, answering);
  enter_program_folder();
  g_dialog_answer = nullptr;
  g_real_boxes = false;
  ui_reset_seams();
  return code;
}

// A step that waits (up to 500 turns of the timer) until condition holds,
// then runs action once.
inline std::function<void()> when(std::function<bool()> condition, std::function<void()> action) {
  auto tries = std::make_shared<int>(0);
  return [=] {
    if (!condition() && ++*tries < 500) {
      --g_next_step;
      return;
    }
    action();
  };
}

inline std::string window_text(HWND window) {
  char text[512] = "";
  GetWindowTextA(window, text, sizeof text);
  return text;
}

}  // namespace harness

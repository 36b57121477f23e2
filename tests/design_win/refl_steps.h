// How the Windows tests answer the reflection command: order 2, the target
// point typed in as (12, 6, 1.2) m, and the question whether to save the
// reflections declined (its boxes are noted).
#pragma once
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "cad/view.h"
#include "framework/command_ids.h"
#include "framework/win_frame_win.h"
#include "tests/win_harness/dialog_script.h"

namespace refl_steps {

inline std::vector<std::string> g_boxes;

inline int answer_box(const char* text, const char*, unsigned) {
  std::string t = text ? text : "";
  g_boxes.push_back(t);
  return t == "Reflexionsberechnung in Datei speichern ?" ? UI_IDCANCEL : UI_IDOK;
}

constexpr size_t ORDER = 1, TARGET = 3;  // how many steps ran once each was answered

inline std::vector<dialog_script::Step> order_and_target() {
  return {
      {"Max.Ordnung (1 .. 40):",
       [](HWND d) { dialog_script::fill_and_press(d, {{IDC_LINE_TEXT, "2"}}, IDC_INPUT_OK); }},
      dialog_script::when([] { return std::strstr(view_prompt_text(), "Zielpunkt") != nullptr; },
                          [] { PostMessageA(win_main_window(), WM_KEYDOWN, 'A', 0); }),
      {"Punkt absolut :",
       [](HWND d) {
         dialog_script::fill_and_press(d, {{IDC_POINT_X, "12"}, {IDC_POINT_Y, "6"}, {IDC_POINT_Z, "1.2"}},
                                       IDC_INPUT_OK);
       }},
  };
}

// Runs the command (menu 5020) with those answers and then the steps.
inline size_t run_command(std::vector<dialog_script::Step> then) {
  g_boxes.clear();
  ui_seams().message_box = answer_box;
  std::vector<dialog_script::Step> steps = order_and_target();
  for (auto& step : then) steps.push_back(std::move(step));
  return dialog_script::run(std::move(steps), [] { SendMessageA(win_main_window(), WM_COMMAND, CMD_CALC_RAYS, 0); });
}

}  // namespace refl_steps

#pragma once
// The message boxes the code under a test shows, recorded instead of shown:
// a test points ui_seams().message_box at record_message and reads the texts
// back in order; every box is answered OK.
#include <string>
#include <vector>

#include "framework/ui_seam.h"

inline std::vector<std::string> g_messages;

inline int record_message(const char* text, const char*, unsigned) {
  g_messages.push_back(text);
  return UI_IDOK;
}

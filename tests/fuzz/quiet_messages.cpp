// Linked into every fuzz harness: the readers report a refused input through
// the message box, which headless would print each of millions of refusals;
// a fuzz run wants only libFuzzer's own report in its log.
#include "framework/ui_seam.h"

namespace {

int answer_ok_silently(const char*, const char*, unsigned) { return UI_IDOK; }

[[maybe_unused]] const bool g_installed = (ui_seams().message_box = answer_ok_silently, true);

}  // namespace

/*
 * Checks that the crash report formatters write one newline-terminated line for an exception or a
 * stack frame. Each test builds a CrashPlace by hand and compares the text and the returned length
 * with the expected line. The place from in_program is shared: its module, function and source
 * file appear in the line, while nulls drop those parts.
 */
#include "framework/crash_report.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// The line shows the address less module_base (0x004015b5 - 0x00400000 = 0x15b5), and the module
// and source file by their last path component only.
CrashPlace in_program() {
  CrashPlace place;
  place.address = 0x004015b5;
  place.module = "Z:\\work\\build\\win32\\ORVANTE.exe";
  place.module_base = 0x00400000;
  place.function = "draw_view";
  place.function_offset = 0x15;
  place.source_file = "/work/cad/view_win.cpp";
  place.line = 120;
  return place;
}

}  // namespace

TEST(CrashReport, ExceptionLineNamesCodeAccessAndPlace) {
  CrashException fault;
  fault.code = 0xC0000005u;
  fault.place = in_program();
  fault.has_access = true;
  // Kind 1 prints as "writing", followed by the accessed address.
  fault.access_kind = 1;
  fault.access_address = 0;
  CrashException division;
  division.code = 0xC0000094u;
  division.place.address = 0x7b6293e0;  // in no module the program knows
  CrashException strange;
  strange.code = 0xE06D7363u;
  strange.place = in_program();
  // Without function and source file, the line ends after module+offset.
  strange.place.function = nullptr;
  strange.place.source_file = nullptr;
  struct Case {
    CrashException exception;
    // Width of the printed addresses in hex digits, zero-padded: 8 or 16.
    int digits;
    const char* line;
  } cases[] = {
      {fault, 8,
       "Unhandled exception 0xc0000005 EXCEPTION_ACCESS_VIOLATION writing 0x00000000 at 0x004015b5 "
       "ORVANTE.exe+0x15b5 draw_view+0x15 [view_win.cpp:120]\n"},
      {division, 16,
       "Unhandled exception 0xc0000094 EXCEPTION_INT_DIVIDE_BY_ZERO at 0x000000007b6293e0 (in no module)\n"},
      {strange, 8, "Unhandled exception 0xe06d7363 (unknown code) at 0x004015b5 ORVANTE.exe+0x15b5\n"},
  };
  for (const Case& c : cases) {
    char line[256];
    size_t length = crash_format_exception(line, sizeof line, c.exception, c.digits);
    EXPECT_STREQ(line, c.line);
    EXPECT_EQ(length, std::strlen(c.line));
  }
}

TEST(CrashReport, FrameLineNamesModuleFunctionAndLine) {
  char line[256];
  crash_format_frame(line, sizeof line, 3, in_program(), 8);
  EXPECT_STREQ(line, "  #3  0x004015b5 ORVANTE.exe+0x15b5 draw_view+0x15 [view_win.cpp:120]\n");
}

TEST(CrashReport, LongLineIsCutButStillEndsItsLine) {
  std::string long_name(500, 'f');
  CrashPlace place = in_program();
  place.function = long_name.c_str();
  // Sizes down to 2 check the cut: the length is size - 1, and the last kept character is still
  // the newline.
  for (size_t size : {size_t{2}, size_t{10}, size_t{64}}) {
    char line[64];
    std::memset(line, 'x', sizeof line);
    size_t length = crash_format_frame(line, size, 12, place, 8);
    EXPECT_EQ(length, size - 1) << size;
    EXPECT_EQ(line[length], '\0') << size;
    EXPECT_EQ(line[length - 1], '\n') << size;
  }
}

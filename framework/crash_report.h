// The lines a crashed program writes about itself: what went wrong, where,
// and the return addresses on the crashed thread's stack, each named by its
// module and, where the debug information knows it, its function and line.
// Formatted into the caller's buffer: a crashed program takes no memory.
#pragma once
#include <cstddef>
#include <cstdint>

// The code a program raises for itself when a C++ exception finds no
// handler, so that it is reported like any other crash.
constexpr uint32_t CRASH_UNCAUGHT_CXX_EXCEPTION = 0xE0435058u;

// One address of the report and what is known about it; null names are
// unknown.
struct CrashPlace {
  uint64_t address = 0;
  const char* module = nullptr;  // the module's path or file name
  uint64_t module_base = 0;
  const char* function = nullptr;
  uint64_t function_offset = 0;
  const char* source_file = nullptr;
  unsigned line = 0;
};

struct CrashException {
  uint32_t code = 0;
  CrashPlace place;
  // An access violation's kind (0 read, 1 write, 8 execute) and address.
  bool has_access = false;
  uint64_t access_kind = 0;
  uint64_t access_address = 0;
};

// Each writes one line ending in a line feed, cut to fit; returns its length.
// address_digits: 8 in a 32-bit program, 16 in a 64-bit one.
size_t crash_format_exception(char* out, size_t size, const CrashException& exception, int address_digits);
size_t crash_format_frame(char* out, size_t size, int index, const CrashPlace& place, int address_digits);

// The name of a system exception code, null for one the report does not know.
const char* crash_exception_name(uint32_t code);

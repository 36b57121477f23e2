/*
 * Formats crash report lines into the caller's buffers without taking memory: one line for the
 * exception and one per stack frame. Each line is built by Line, which appends printf-style pieces
 * and cuts them at the buffer's end. Line::end then closes the line with a line feed and a NUL and
 * gives its length. add_place appends the module offset, function offset and source line as far as
 * they are known. Exception codes are named by a linear search of a fixed table.
 */
#include "framework/crash_report.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>

namespace {

struct NamedCode {
  uint32_t code;
  const char* name;
};

// Searched front to back by crash_exception_name; a code not listed gets no name.
constexpr NamedCode EXCEPTION_NAMES[] = {
    {0xC0000005u, "EXCEPTION_ACCESS_VIOLATION"},
    {0xC0000006u, "EXCEPTION_IN_PAGE_ERROR"},
    {0xC000001Du, "EXCEPTION_ILLEGAL_INSTRUCTION"},
    {0xC0000025u, "EXCEPTION_NONCONTINUABLE_EXCEPTION"},
    {0xC000008Cu, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
    {0xC000008Du, "EXCEPTION_FLT_DENORMAL_OPERAND"},
    {0xC000008Eu, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
    {0xC000008Fu, "EXCEPTION_FLT_INEXACT_RESULT"},
    {0xC0000090u, "EXCEPTION_FLT_INVALID_OPERATION"},
    {0xC0000091u, "EXCEPTION_FLT_OVERFLOW"},
    {0xC0000092u, "EXCEPTION_FLT_STACK_CHECK"},
    {0xC0000093u, "EXCEPTION_FLT_UNDERFLOW"},
    {0xC0000094u, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
    {0xC0000095u, "EXCEPTION_INT_OVERFLOW"},
    {0xC0000096u, "EXCEPTION_PRIV_INSTRUCTION"},
    {0xC00000FDu, "EXCEPTION_STACK_OVERFLOW"},
    {0xC0000409u, "STATUS_STACK_BUFFER_OVERRUN"},
    {0xC0000374u, "STATUS_HEAP_CORRUPTION"},
    {0x80000003u, "EXCEPTION_BREAKPOINT"},
    {0x80000002u, "EXCEPTION_DATATYPE_MISALIGNMENT"},
    {CRASH_UNCAUGHT_CXX_EXCEPTION, "uncaught C++ exception"},
};

// Appends to a line that stays terminated and within its buffer.
struct Line {
  char* out;
  size_t size;
  size_t length = 0;

  __attribute__((format(printf, 2, 3))) void add(const char* format, ...) {
    // Once only the terminator fits, later pieces are dropped.
    if (length + 1 >= size) return;
    va_list values;
    va_start(values, format);
    // vsnprintf returns the length it would have written, not what fit, hence the clamp below:
    // with size 10, length 5 and an 8-character piece, length becomes 13, is clamped to 9, and the
    // buffer holds the first 4 characters of the piece.
    int wrote = std::vsnprintf(out + length, size - length, format, values);
    va_end(values);
    // A negative result, a format error, leaves the length unchanged.
    if (wrote > 0) length += static_cast<size_t>(wrote);
    if (length >= size) length = size - 1;
  }
  // Zero-padded to the given digits: 0x1234 with 8 digits gives "0x00001234".
  void address(uint64_t value, int digits) { add("0x%0*" PRIx64, digits, value); }
  size_t end() {
    // A buffer of size 0 is left untouched, and one of size 1 gets only the terminator; both
    // return 0.
    if (size < 2) {
      if (size == 1) out[0] = '\0';
      return 0;
    }
    // Keeps room for the line feed and the NUL by overwriting the last text character when full:
    // with size 10 and length 9, the line feed goes to index 8, the NUL to index 9, and the result
    // is 9.
    if (length > size - 2) length = size - 2;
    out[length++] = '\n';
    out[length] = '\0';
    return length;
  }
};

// A path without a separator is returned whole; one ending in a separator gives an empty name.
const char* file_name_of(const char* path) {
  const char* name = path;
  for (const char* c = path; *c; ++c)
    if (*c == '\\' || *c == '/') name = c + 1;
  return name;
}

// "ORVANTE.exe+0x1234 draw_view+0x1a [view.cpp:120]", as far as known.
void add_place(Line& line, const CrashPlace& place) {
  if (place.module) {
    // The offset is taken from the module's base, not the absolute address.
    line.add(" %s+0x%" PRIx64, file_name_of(place.module), place.address - place.module_base);
  } else {
    // Function and source line are still appended below when they are known.
    line.add(" (in no module)");
  }
  if (place.function) line.add(" %s+0x%" PRIx64, place.function, place.function_offset);
  if (place.source_file) line.add(" [%s:%u]", file_name_of(place.source_file), place.line);
}

const char* access_kind_name(uint64_t kind) {
  switch (kind) {
    case 0: return "reading";
    case 1: return "writing";
    case 8: return "executing";
    // Any kind other than 0, 1 or 8 is reported generically.
    default: return "accessing";
  }
}

}  // namespace

const char* crash_exception_name(uint32_t code) {
  for (const NamedCode& named : EXCEPTION_NAMES)
    if (named.code == code) return named.name;
  return nullptr;
}

size_t crash_format_exception(char* out, size_t size, const CrashException& exception, int address_digits) {
  Line line{out, size};
  const char* name = crash_exception_name(exception.code);
  // The code is always printed as 8 hex digits, named or not.
  line.add("Unhandled exception 0x%08" PRIx32 " %s", exception.code, name ? name : "(unknown code)");
  if (exception.has_access) {
    line.add(" %s ", access_kind_name(exception.access_kind));
    line.address(exception.access_address, address_digits);
  }
  line.add(" at ");
  line.address(exception.place.address, address_digits);
  add_place(line, exception.place);
  return line.end();
}

size_t crash_format_frame(char* out, size_t size, int index, const CrashPlace& place, int address_digits) {
  Line line{out, size};
  // The frame index is left-aligned in two columns.
  line.add("  #%-2d ", index);
  line.address(place.address, address_digits);
  add_place(line, place);
  return line.end();
}

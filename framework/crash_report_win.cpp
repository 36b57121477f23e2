#include "framework/crash_report_win.h"

#include <windows.h>
// dbghelp.h after windows.h, which it needs.
#include <dbghelp.h>

#include "framework/crash_report.h"

#include <exception>

namespace {

constexpr int ADDRESS_DIGITS = static_cast<int>(sizeof(void*) * 2);
constexpr int MOST_FRAMES = 64;

// The crash being reported: one report per program, whichever thread is
// first. Static, since a crashed program may have no heap left.
constexpr DWORD REPORT_WAIT_MS = 60000;

volatile LONG g_reporting = 0;
DWORD g_reporter_thread = 0;
EXCEPTION_RECORD g_record;
CONTEXT g_context;
DWORD g_crashed_thread = 0;
char g_line[1024];
char g_module_path[MAX_PATH];
alignas(SYMBOL_INFO) char g_symbol_space[sizeof(SYMBOL_INFO) + 256];

void write_error_stream(const char* text, size_t length) {
  HANDLE stream = GetStdHandle(STD_ERROR_HANDLE);
  if (stream == nullptr || stream == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(stream, text, static_cast<DWORD>(length), &written, nullptr);
}

void write_text(const char* text) { write_error_stream(text, lstrlenA(text)); }

// Names the module, function and line of an address as far as the program
// and its debug information tell.
CrashPlace place_of(HANDLE process, DWORD64 address, bool symbols) {
  CrashPlace place;
  place.address = address;
  HMODULE module = nullptr;
  if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(address)), &module) &&
      GetModuleFileNameA(module, g_module_path, MAX_PATH) > 0) {
    place.module = g_module_path;
    place.module_base = reinterpret_cast<uintptr_t>(module);
  }
  if (!symbols) return place;
  auto* symbol = reinterpret_cast<SYMBOL_INFO*>(g_symbol_space);
  symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
  symbol->MaxNameLen = sizeof g_symbol_space - sizeof(SYMBOL_INFO);
  DWORD64 function_offset = 0;
  if (SymFromAddr(process, address, &function_offset, symbol)) {
    place.function = symbol->Name;
    place.function_offset = function_offset;
  }
  static IMAGEHLP_LINE64 line;
  line.SizeOfStruct = sizeof line;
  DWORD column = 0;
  if (SymGetLineFromAddr64(process, address, &column, &line)) {
    place.source_file = line.FileName;
    place.line = line.LineNumber;
  }
  return place;
}

void report_exception(HANDLE process, bool symbols) {
  CrashException exception;
  exception.code = g_record.ExceptionCode;
  exception.place = place_of(process, reinterpret_cast<uintptr_t>(g_record.ExceptionAddress), symbols);
  if (g_record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && g_record.NumberParameters >= 2) {
    exception.has_access = true;
    exception.access_kind = g_record.ExceptionInformation[0];
    exception.access_address = g_record.ExceptionInformation[1];
  }
  write_error_stream(g_line, crash_format_exception(g_line, sizeof g_line, exception, ADDRESS_DIGITS));
}

void start_frame(STACKFRAME64& frame, DWORD& machine) {
  frame = STACKFRAME64{};
  frame.AddrPC.Mode = frame.AddrFrame.Mode = frame.AddrStack.Mode = AddrModeFlat;
#ifdef _WIN64
  machine = IMAGE_FILE_MACHINE_AMD64;
  frame.AddrPC.Offset = g_context.Rip;
  frame.AddrFrame.Offset = g_context.Rbp;
  frame.AddrStack.Offset = g_context.Rsp;
#else
  machine = IMAGE_FILE_MACHINE_I386;
  frame.AddrPC.Offset = g_context.Eip;
  frame.AddrFrame.Offset = g_context.Ebp;
  frame.AddrStack.Offset = g_context.Esp;
#endif
}

// The crashed thread's stack as the debug information's unwind tables
// describe it, from the point of the crash outwards.
void report_stack(HANDLE process, HANDLE thread) {
  write_text("Stack:\n");
  STACKFRAME64 frame;
  DWORD machine = 0;
  start_frame(frame, machine);
  for (int index = 0; index < MOST_FRAMES; ++index) {
    if (!StackWalk64(machine, process, thread, &frame, &g_context, nullptr, SymFunctionTableAccess64,
                     SymGetModuleBase64, nullptr) ||
        frame.AddrPC.Offset == 0)
      break;
    CrashPlace place = place_of(process, frame.AddrPC.Offset, true);
    write_error_stream(g_line, crash_format_frame(g_line, sizeof g_line, index, place, ADDRESS_DIGITS));
  }
}

// On a thread of its own, with a stack of its own: the crashed one may have
// none left.
DWORD WINAPI write_report(void*) {
  HANDLE process = GetCurrentProcess();
  SymSetOptions(SYMOPT_DEFERRED_LOADS | SYMOPT_LOAD_LINES | SYMOPT_FAIL_CRITICAL_ERRORS);
  bool symbols = SymInitialize(process, nullptr, TRUE);
  if (GetModuleFileNameA(nullptr, g_module_path, MAX_PATH) > 0) {
    write_text("\n");
    write_text(g_module_path);
    write_text(" crashed.\n");
  }
  report_exception(process, symbols);
  HANDLE thread = OpenThread(THREAD_ALL_ACCESS, FALSE, g_crashed_thread);
  if (symbols && thread) report_stack(process, thread);
  if (thread) CloseHandle(thread);
  if (symbols) SymCleanup(process);
  return 0;
}

LONG WINAPI report_crash(EXCEPTION_POINTERS* pointers) {
  if (InterlockedExchange(&g_reporting, 1) != 0) {
    // The report itself crashed: end with what has been written. A crash of
    // another thread waits while the first is reported.
    if (GetCurrentThreadId() == g_reporter_thread) {
      write_text("(the crash report ends here: it failed itself)\n");
      TerminateProcess(GetCurrentProcess(), g_record.ExceptionCode);
    }
    Sleep(INFINITE);
  }
  g_record = *pointers->ExceptionRecord;
  g_context = *pointers->ContextRecord;
  g_crashed_thread = GetCurrentThreadId();
  HANDLE reporter = CreateThread(nullptr, 0, write_report, nullptr, CREATE_SUSPENDED, &g_reporter_thread);
  if (reporter) {
    ResumeThread(reporter);
    WaitForSingleObject(reporter, REPORT_WAIT_MS);
    CloseHandle(reporter);
  } else {
    g_reporter_thread = GetCurrentThreadId();
    write_report(nullptr);
  }
  // Ends the program with the exception's code, without a debugger.
  return EXCEPTION_EXECUTE_HANDLER;
}

// A C++ exception nobody catches: named, then raised as a crash of its own
// here, where the stack still shows where it was thrown.
[[noreturn]] void report_uncaught_exception() {
  if (std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& exception) {
      write_text("\nUncaught C++ exception: ");
      write_text(exception.what());
      write_text("\n");
    } catch (...) {
      write_text("\nUncaught C++ exception of a type not derived from std::exception\n");
    }
  }
  RaiseException(CRASH_UNCAUGHT_CXX_EXCEPTION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
  TerminateProcess(GetCurrentProcess(), CRASH_UNCAUGHT_CXX_EXCEPTION);
  for (;;) Sleep(INFINITE);
}

}  // namespace

void crash_report_install() {
  SetUnhandledExceptionFilter(report_crash);
  std::set_terminate(report_uncaught_exception);
}

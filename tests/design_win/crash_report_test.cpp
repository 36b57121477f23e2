// A program without a crash report of its own (as this test program) that
// crashes in the test session must leave a trace too: Wine's crash report,
// with its backtrace, on the program's error stream, which the test output
// keeps; and it must end at once instead of waiting in a crash dialog nobody
// sees. The suite's programs write their own report (crash_log_test.py).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

constexpr const char* CRASH_ARGUMENT = "--crash-for-its-report";

// Read at run time, so that the compiler cannot see the write through it.
volatile int* volatile g_nowhere = nullptr;

__attribute__((noinline)) void write_through_a_null_pointer() { *g_nowhere = 1; }

// Started again with CRASH_ARGUMENT, this test program crashes before any
// test runs.
[[maybe_unused]] const bool g_crashes_when_asked = [] {
  if (std::strstr(GetCommandLineA(), CRASH_ARGUMENT)) write_through_a_null_pointer();
  return true;
}();

struct CrashRun {
  std::string error_stream;
  DWORD exit_code = 0;
  bool ended_in_time = false;
};

// Runs a copy of this program that crashes and collects what it (and the
// debugger Wine starts for it) writes, for at most limit_ms.
CrashRun run_crashing_copy(DWORD limit_ms) {
  CrashRun run;
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read_end = nullptr, write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherited, 0)) return run;
  SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  char exe[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  std::string line = std::string("\"") + exe + "\" " + CRASH_ARGUMENT;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = write_end;
  startup.hStdError = write_end;
  PROCESS_INFORMATION process{};
  BOOL started = CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
  CloseHandle(write_end);
  if (!started) {
    CloseHandle(read_end);
    return run;
  }
  // Until every writer has closed the pipe: the program and its debugger.
  DWORD start = GetTickCount();
  for (;;) {
    DWORD waiting = 0;
    if (!PeekNamedPipe(read_end, nullptr, 0, nullptr, &waiting, nullptr)) break;  // all writers gone
    if (waiting > 0) {
      char buffer[4096];
      DWORD got = 0;
      if (!ReadFile(read_end, buffer, sizeof buffer, &got, nullptr)) break;
      run.error_stream.append(buffer, got);
      continue;
    }
    if (GetTickCount() - start > limit_ms) break;
    Sleep(20);
  }
  run.ended_in_time = WaitForSingleObject(process.hProcess, 0) == WAIT_OBJECT_0 && GetTickCount() - start <= limit_ms;
  if (!run.ended_in_time) TerminateProcess(process.hProcess, 1);
  GetExitCodeProcess(process.hProcess, &run.exit_code);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  CloseHandle(read_end);
  return run;
}

TEST(CrashReport, CrashingProgramEndsAtOnceWithItsBacktraceOnItsErrorStream) {
  CrashRun run = run_crashing_copy(60000);
  EXPECT_TRUE(run.ended_in_time) << "the crashed program still runs (a crash dialog?)";
  EXPECT_NE(run.exit_code, 0u);
  EXPECT_NE(run.error_stream.find("page fault"), std::string::npos) << run.error_stream;
  EXPECT_NE(run.error_stream.find("Backtrace:"), std::string::npos) << run.error_stream;
  EXPECT_NE(run.error_stream.find("crash_report_test"), std::string::npos) << "the crashed module is named";
}

}  // namespace

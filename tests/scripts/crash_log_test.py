#!/usr/bin/env python3
"""A GUI program of the suite that crashes, started as scripts/run starts
the programs (scripts/wine-run, in its own folder, its error stream kept in
a log), leaves its crash report in that log: the exception and its address
with the module, and the crashed thread's stack as return addresses with
their modules, named by function and line where the debug information can.
A C++ exception that nothing catches is reported the same way, with its
message and the stack where it was thrown.

Argument: the crashing GUI program (tests/design_win/crash_probe_main_win.cpp).
Needs the session's display (scripts/session-env)."""
import re
import subprocess
import sys
import tempfile
from pathlib import Path

TOP = Path(__file__).resolve().parents[2]
failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        failures.append(what)


def crash_log(program, *arguments):
    """Runs the program as scripts/run does; its exit status (None: it did
    not end) and its error stream."""
    with tempfile.TemporaryFile() as log:
        try:
            run = subprocess.run([str(TOP / "scripts" / "wine-run"), str(program), *arguments], cwd=program.parent,
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=log, timeout=90)
            status = run.returncode
        except subprocess.TimeoutExpired:
            status = None
        log.seek(0)
        report = log.read().decode("latin-1")
    print(report)
    return status, report


def check_stack(report, name, crashing_function, caller):
    frames = re.findall(r"^  #(\d+) +0x[0-9a-f]+ (\S+)\+0x[0-9a-f]+(.*)$", report, re.MULTILINE)
    check("Stack:" in report and len(frames) >= 3, "the log holds the crashed thread's stack")
    check(all(module.lower().endswith((".exe", ".dll")) for _, module, _ in frames),
          "every return address is named by its module")
    named = [rest for _, module, rest in frames if module == name]
    check(any(crashing_function in rest and "crash_probe_main_win.cpp:" in rest for rest in named),
          "the crashing function is named with its source line")
    check(any(caller in rest for rest in named), "so is a function further out, " + caller)
    check(any(module.lower() == "user32.dll" for _, module, _ in frames),
          "the stack goes on through the system's modules (the message dispatch)")


def main():
    program = Path(sys.argv[1]).resolve()
    name = program.name

    status, report = crash_log(program)
    check(status is not None, "the crashed program ends at once (no debugger or dialog waiting)")
    check(status not in (None, 0), "it ends with a failure status")
    check(re.search(r"Unhandled exception 0xc0000005 EXCEPTION_ACCESS_VIOLATION writing 0x0+ at 0x[0-9a-f]+ "
                    + re.escape(name) + r"\+0x[0-9a-f]+", report) is not None,
          "the log names the exception, the address written and where it happened, by module")
    check_stack(report, name, "write_through_a_null_pointer", "probe_window_proc")

    status, report = crash_log(program, "--throw")
    check(status not in (None, 0), "an uncaught C++ exception ends the program at once with a failure status")
    check("Uncaught C++ exception: probe: nobody catches this" in report, "the log gives the exception's message")
    check(re.search(r"Unhandled exception 0xe0435058 uncaught C\+\+ exception at ", report) is not None,
          "and reports it as a crash")
    # The throwing branch of the window procedure is code GCC moves out of
    # the function, which the debug information does not name: its caller's
    # caller stands for it.
    check_stack(report, name, "throw_what_nobody_catches", "WinMain")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

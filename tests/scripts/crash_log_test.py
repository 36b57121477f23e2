#!/usr/bin/env python3
"""A GUI program of the suite that crashes, started as scripts/run starts
the programs (scripts/wine-run, in its own folder, its error stream kept in
a log), leaves its crash report in that log: the exception and its address
with the module, and the crashed thread's stack as return addresses with
their modules, named by function and line where the debug information can.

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


def main():
    program = Path(sys.argv[1]).resolve()
    with tempfile.TemporaryFile() as log:
        try:
            run = subprocess.run([str(TOP / "scripts" / "wine-run"), str(program)], cwd=program.parent,
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=log, timeout=90)
            status = run.returncode
        except subprocess.TimeoutExpired:
            status = None
        log.seek(0)
        report = log.read().decode("latin-1")
    print(report)
    name = program.name
    check(status is not None, "the crashed program ends at once (no debugger or dialog waiting)")
    check(status not in (None, 0), "it ends with a failure status")
    check(re.search(r"Unhandled exception 0xc0000005 EXCEPTION_ACCESS_VIOLATION writing 0x0+ at 0x[0-9a-f]+ "
                    + re.escape(name) + r"\+0x[0-9a-f]+", report) is not None,
          "the log names the exception, the address written and where it happened, by module")
    frames = re.findall(r"^  #(\d+) +0x[0-9a-f]+ (\S+)\+0x[0-9a-f]+(.*)$", report, re.MULTILINE)
    check("Stack:" in report and len(frames) >= 3, "the log holds the crashed thread's stack")
    check(all(module.lower().endswith((".exe", ".dll")) for _, module, _ in frames),
          "every return address is named by its module")
    named = [rest for _, module, rest in frames if module == name]
    check(any("write_through_a_null_pointer" in rest and "crash_probe_main_win.cpp:" in rest for rest in named),
          "the crashing function is named with its source line")
    check(any("probe_window_proc" in rest for rest in named), "so is its caller")
    check(any(module.lower() == "user32.dll" for _, module, _ in frames),
          "the stack goes on through the system's modules (the message dispatch)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

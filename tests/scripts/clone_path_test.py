#!/usr/bin/env python3
"""A clone of the project in a folder whose name holds a space, a %, an ä
and an Ł, as a user there meets it on a machine without a display:

- `scripts/run` builds the design program and starts it, and says that
  printing goes to the run's PDF printer, without a word against it;
- the program opens its sample project from its own folder through the
  file dialog, and the page it prints reaches that printer, in the clone's
  build folder, with the project's text;
- the program holds nothing of the clone's path, and a test source of the
  Windows build compiles there too (GoogleTest writes the source's name).

The clone builds only what the run needs, from the start: the test takes
minutes (its phases' times are printed). Needs the Makefile generator (the
presets' default) for the single test source.

Argument: the program that uses the design program from outside
(tests/design_win/open_print_driver_main_win.cpp), built in this build.
Exit code 77 (skipped) without it. Every wait is bounded."""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from session_test import SKIPPED, TOP, check, clean_env, failures, wait_until  # noqa: E402

FOLDER_NAME = "Saal 100%d Lärm Łódź"
BUILD_LIMIT_S = 1500


def copy_sources(clone):
    """The project's files without its build folder and version history."""
    def left_out(folder, names):
        return [n for n in names if n in ("__pycache__", ".git") or (Path(folder) == TOP and n == "build")]
    shutil.copytree(TOP, clone, ignore=left_out, symlinks=True)


def text_of(path):
    return path.read_text(errors="replace") if path.exists() else ""


def check_printed_sample(clone, driver, run_pid, display):
    """Opens the sample project in the running program and prints it."""
    # The run's session: its display, and its Wine prefixes, whose server
    # serves its program (scripts/wine-run takes them from ORV_WINE_DIR).
    session = clone / "build/sessions" / str(run_pid)
    env = clean_env(DISPLAY=display, XAUTHORITY=str(session / "Xauthority"), ORV_WINE_DIR=str(session))
    try:
        used = subprocess.run([str(clone / "scripts/wine-run"), str(driver)], env=env, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=300)
        said = used.stdout.decode("cp1252", errors="replace")
        status = used.returncode
    except subprocess.TimeoutExpired:
        said, status = "the driver did not end within five minutes", None
    print(said)
    check("message box" not in said, f"the program shows no message on the way: {said.strip()}")
    check(re.search(r"^title: .* > \S*BEISPIEL\.OPR\r?$", said, re.M) is not None,
          "the program opened its sample project from its own folder")
    check(status == 0 and "printed" in said, "and printed it")
    pdf_dir = clone / "build/pdf"
    pdfs = []

    def written():
        pdfs[:] = sorted(pdf_dir.glob("*.pdf")) if pdf_dir.is_dir() else []
        return bool(pdfs)

    check(wait_until(written, 90), f"the page reached the run's printer in {pdf_dir}")
    if pdfs:
        text = subprocess.run(["pdftotext", str(pdfs[0]), "-"], capture_output=True, text=True, timeout=60).stdout
        check("Beispielsaal" in text, f"the printed page holds the project's title: {text.split()}")


def check_nothing_of_the_path(clone, preset):
    program = (clone / "build" / preset / "ORVANTE.exe").read_bytes()
    # The temporary folder's own name is ASCII: any spelling of the path holds it.
    marks = [FOLDER_NAME.encode(), clone.parent.parent.name.encode()]
    check(not any(mark in program for mark in marks), "the program holds nothing of the clone's path")
    started = time.monotonic()
    compiled = subprocess.run(["cmake", "--build", str(clone / "build" / preset), "--target",
                               "tests/design_win/units_win_test.cpp.obj"], capture_output=True, text=True,
                              timeout=600)
    print(f"one test source compiled in {time.monotonic() - started:.0f} s")
    check(compiled.returncode == 0, "a test source compiles in the clone: " + compiled.stdout[-2000:] + compiled.stderr[-2000:])


def main():
    driver = Path(sys.argv[1]).resolve() if len(sys.argv) > 1 else Path("/nonexistent")
    if not driver.exists():
        print(f"{driver} is not built: skipped")
        return SKIPPED
    preset = "win32" if subprocess.run([str(TOP / "scripts/can-run-32bit")]).returncode == 0 else "win64"
    # In the build folder: the test leaves nothing in the machine's
    # temporary folder, even when it is ended.
    with tempfile.TemporaryDirectory(prefix="clone_path_test_", dir=TOP / "build") as folder:
        clone = Path(folder) / FOLDER_NAME / "orv"
        copy_sources(clone)
        errors = Path(folder) / "run.err"
        started = time.monotonic()
        with open(errors, "wb") as err:
            run = subprocess.Popen([str(clone / "scripts/run")], stdout=subprocess.DEVNULL, stderr=err,
                                   stdin=subprocess.DEVNULL, env=clean_env(), start_new_session=True)
        try:
            printing = re.compile(r"^printing goes to the PDF printer of this run: (.*)$", re.M)
            wait_until(lambda: printing.search(text_of(errors)) or "could not be set up" in text_of(errors) or
                       run.poll() is not None, BUILD_LIMIT_S)
            print(f"set up, built and started in {time.monotonic() - started:.0f} s")
            said = text_of(errors)
            found = printing.findall(said)
            check(found == [str(clone / "build/pdf")], f"the run prints to its PDF printer in the clone: {found}")
            check("could not be set up" not in said, "and says nothing against it")
            display = re.search(r"VNC: display (:\d+) ", said)
            if not found or not display:
                print(said[-5000:])
                return 1
            started = time.monotonic()
            check_printed_sample(clone, driver, run.pid, display.group(1))
            print(f"opened and printed in {time.monotonic() - started:.0f} s")
            run.send_signal(signal.SIGTERM)
            run.wait(timeout=60)
            check_nothing_of_the_path(clone, preset)
        finally:
            if run.poll() is None:
                os.killpg(run.pid, signal.SIGKILL)
                run.wait()
        if failures:
            print(text_of(errors)[-5000:])
    if failures:
        print(f"{len(failures)} check(s) failed")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

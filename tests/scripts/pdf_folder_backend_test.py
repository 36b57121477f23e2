#!/usr/bin/env python3
"""The session printer's CUPS backend (scripts/pdf-folder-backend) run as
CUPS runs it, into a folder whose name holds a space, a %, an ä and an Ł,
named in the device URI percent-encoded:

- four jobs of one title are four PDFs, the title's name, then -2, -3 and
  -4 added, each with its own page, none replacing another;
- a document that comes from the filters cut short (no %%EOF at its end)
  fails the job and leaves no PDF, whole or part;
- a job from a file CUPS hands over itself is written as well.

Every run of the backend is bounded."""
import os
import subprocess
import sys
import tempfile
import urllib.parse
from pathlib import Path

TOP = Path(__file__).resolve().parents[2]
BACKEND = TOP / "scripts" / "pdf-folder-backend"
failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        failures.append(what)


def page(text):
    return (b"%!PS-Adobe-3.0\n%%Pages: 1\n%%Page: 1 1\n/Helvetica findfont 30 scalefont setfont 72 700 moveto (" +
            text.encode() + b") show showpage\n%%EOF\n")


def print_job(folder, number, title, document=None, file=None):
    """The backend's exit status and error stream for one job: the document
    on its input as from the filters, or a file named as CUPS names one."""
    env = dict(os.environ, DEVICE_URI="pdffolder:" + urllib.parse.quote(str(folder), safe="/"))
    arguments = [str(BACKEND), str(number), "root", title, "1", ""] + ([str(file)] if file else [])
    try:
        result = subprocess.run(arguments, input=document or b"", env=env, capture_output=True, timeout=60)
    except subprocess.TimeoutExpired:
        return None, "the backend did not end within a minute"
    return result.returncode, result.stderr.decode(errors="replace")


def text_of(pdf):
    return subprocess.run(["pdftotext", str(pdf), "-"], capture_output=True, text=True, timeout=60).stdout


def main():
    with tempfile.TemporaryDirectory(prefix="pdf_folder_backend_test_", dir=TOP / "build") as work:
        folder = Path(work) / "Saal 100%d Lärm Łódź"
        folder.mkdir()
        for n in range(1, 5):
            status, errors = print_job(folder, n, "Bericht", page(f"Seite{n}"))
            check(status == 0, f"job {n} of the title is written: {errors.strip()}")
        names = ["Bericht.pdf", "Bericht-2.pdf", "Bericht-3.pdf", "Bericht-4.pdf"]
        check(sorted(p.name for p in folder.iterdir()) == sorted(names),
              f"four PDFs of the one title: {sorted(p.name for p in folder.iterdir())}")
        for n, name in enumerate(names, 1):
            pdf = folder / name
            check(pdf.is_file() and f"Seite{n}" in text_of(pdf), f"{name} holds the page of job {n}")

        cut = page("Abgeschnitten")
        status, errors = print_job(folder, 5, "Abgeschnitten", cut[:cut.index(b"show")])
        check(status == 1 and "cut short" in errors, f"a document cut short fails its job: {status}, {errors.strip()}")
        check(sorted(p.name for p in folder.iterdir()) == sorted(names),
              f"and leaves no PDF, whole or part: {sorted(p.name for p in folder.iterdir())}")

        handed = Path(work) / "handed.ps"
        handed.write_bytes(page("Datei"))
        status, errors = print_job(folder, 6, "Datei", file=handed)
        check(status == 0 and "Datei" in text_of(folder / "Datei.pdf"),
              f"a file handed over by CUPS is written: {errors.strip()}")
    if failures:
        print(f"{len(failures)} check(s) failed")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

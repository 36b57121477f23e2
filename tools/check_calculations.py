#!/usr/bin/env python3
"""Fails when the calculation library holds a Win32 file, or when a file of
it other than the one model builder names a global variable of another
layer.

Usage: check_calculations.py SOURCE_DIR CALC_FOLDER BUILDER RANK [RANK...]
The calculations take what they read as an explicit input value; BUILDER
(a file name inside CALC_FOLDER) is the one place that turns the model, the
global tables of the layers below, into those inputs. A global is a name
declared `extern` (and not const) in a header of another layer; the RANKs
name the layers as the build lists them.
"""
import pathlib
import re
import sys

EXTERN = re.compile(r'^\s*extern\s+(?!const\b|"C")([^;(]*?)\s*;')
DECLARED = re.compile(r'\**\s*([A-Za-z_]\w*)\s*(\[[^\]]*\]\s*)*$')
COMMENT = re.compile(r'//.*$')
STRING = re.compile(r'"(\\.|[^"\\])*"')


def layer_globals(top, folders):
    names = {}
    for folder in folders:
        for header in sorted((top / folder).glob("*.h")):
            for line in header.read_text(encoding="utf-8").splitlines():
                match = EXTERN.match(COMMENT.sub("", line))
                if not match:
                    continue
                # "extern T a, b;" declares a and b; the type comes first.
                parts = match.group(1).split(",")
                first = parts[0].split()
                candidates = [first[-1] if first else ""] + parts[1:]
                for text in candidates:
                    declared = DECLARED.search(text.strip())
                    if declared:
                        names[declared.group(1)] = f"{folder}/{header.name}"
    return names


def main(argv):
    if len(argv) < 5:
        print(__doc__, file=sys.stderr)
        return 2
    top = pathlib.Path(argv[1])
    calc, builder = argv[2], argv[3]
    folders = [f for rank in argv[4:] for f in rank.split() if f != calc and (top / f).is_dir()]
    names = layer_globals(top, folders)
    word = re.compile(r"\b(" + "|".join(map(re.escape, sorted(names))) + r")\b") if names else None
    faults = []
    readers = {}
    for path in sorted((top / calc).glob("*")):
        if path.suffix not in (".cpp", ".h"):
            continue
        if path.stem.endswith("_win") or path.stem.endswith("_native"):
            faults.append(f"{path.relative_to(top)}: a Win32 file in the calculation library")
        if not word or path.name == builder:
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            code = STRING.sub('""', COMMENT.sub("", line))
            for match in word.finditer(code):
                readers.setdefault(path.relative_to(top), []).append(
                    f"{number}: {match.group(1)} ({names[match.group(1)]})")
    for path, uses in readers.items():
        faults.append(f"{path}: reads globals of other layers: " + "; ".join(uses))
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} fault(s): the calculations must take their inputs from {calc}/{builder}")
        return 1
    print(f"the calculations hold no Win32 file and read other layers' globals only in {calc}/{builder}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

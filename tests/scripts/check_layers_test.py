#!/usr/bin/env python3
"""The layer check against small trees: it passes a tree that keeps the
order and names every include that breaks it."""
import pathlib
import sys

from tree_cases import check_tree_cases

CHECK = pathlib.Path(__file__).resolve().parents[2] / "tools" / "check_layers.py"
RANKS = ["base", "model", "one two"]

# (file, its text, faults the check must report)
CASES = [
    ("base/a.h", '#pragma once\n', 0),
    ("model/b.cpp", '#include "model/b.h"\n#include "base/a.h"\n', 0),
    ("one/main_win.cpp", '#include <windows.h>\n#include "model/b.h"\n#include "one/w_win.h"\n', 0),
    ("base/up.cpp", '#include "model/b.h"\n', 1),           # a layer above
    ("model/side.cpp", '#include "one/c.h"\n', 1),          # a program above
    ("two/beside.cpp", '#include "one/c.h"\n', 1),          # a program beside
    ("model/stray.cpp", '#include "elsewhere/d.h"\n', 1),   # no layer at all
    ("model/portable.cpp", '#include <windows.h>\n#include "base/x_win.h"\n', 2),  # Win32 in the portable core
]



def main():
    return check_tree_cases(CHECK, RANKS, CASES, "check_layers_test")


if __name__ == "__main__":
    sys.exit(main())

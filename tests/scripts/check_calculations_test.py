#!/usr/bin/env python3
"""The calculations check against small trees: it passes a tree whose
calculations read the model only in the builder, and names every file that
reads another layer's global or is a Win32 file."""
import pathlib
import sys

from tree_cases import check_tree_cases

CHECK = pathlib.Path(__file__).resolve().parents[2] / "tools" / "check_calculations.py"
RANKS = ["base", "model", "calc", "one two"]
ARGS = ["calc", "builder.cpp"]

# (file, its text, files the check must name)
CASES = [
    ("base/state.h", "#pragma once\nextern int g_count;  // objects\nextern const int TABLE[4];\n", 0),
    ("model/store.h", "#pragma once\nextern Obj* g_head, *g_tail;\nextern char g_names[8][16];\n", 0),
    ("calc/builder.cpp", "Input build() { return {g_head, g_count, g_names[0]}; }\n", 0),
    ("calc/level.cpp", 'int level(const Input& in) { return TABLE[0]; }  // not g_head\nconst char* t = "g_count";\n', 0),
    ("calc/count.cpp", "int count() { return g_count; }\n", 1),            # a global of base
    ("calc/walk.h", "inline Obj* last() { return g_tail; }\n", 1),         # the second name of a declaration
    ("calc/names.cpp", "char first() { return g_names[0][0]; }\n", 1),     # an array
    ("calc/window_win.cpp", "void show() {}\n", 1),                         # Win32 in the calculations
]



def main():
    return check_tree_cases(CHECK, ARGS + RANKS, CASES, "check_calculations_test")


if __name__ == "__main__":
    sys.exit(main())

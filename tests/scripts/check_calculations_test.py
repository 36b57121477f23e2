#!/usr/bin/env python3
"""The calculations check against small trees: it passes a tree whose
calculations read the model only in the builder, and names every file that
reads another layer's global or is a Win32 file."""
import pathlib
import subprocess
import sys
import tempfile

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


def run(top):
    return subprocess.run([sys.executable, str(CHECK), str(top), *ARGS, *RANKS], capture_output=True, text=True)


def write(top, cases):
    for name, text, _ in cases:
        path = top / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)


def main():
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        clean = [c for c in CASES if c[2] == 0]
        write(pathlib.Path(tmp) / "clean", clean)
        result = run(pathlib.Path(tmp) / "clean")
        if result.returncode != 0:
            print("a tree whose calculations take their inputs was refused:\n" + result.stdout)
            failures += 1
        for case in CASES:
            if case[2] == 0:
                continue
            top = pathlib.Path(tmp) / case[0].replace("/", "_")
            write(top, clean + [case])
            result = run(top)
            reported = [line for line in result.stdout.splitlines() if line.startswith(case[0])]
            if result.returncode != 1 or len(reported) != case[2]:
                print(f"{case[0]}: expected {case[2]} fault(s), got:\n{result.stdout}")
                failures += 1
    print("check_calculations_test: " + ("failed" if failures else "passed"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

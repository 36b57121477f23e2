"""Runs a source-tree check against small trees written from a table of
cases: (file, its text, faults the check must report on that file). The
clean cases together must pass; each faulty case, added to them, must fail
with exactly its faults, each on a line that starts with its file name."""
import pathlib
import subprocess
import sys
import tempfile


def _run(check, top, args):
    return subprocess.run([sys.executable, str(check), str(top), *args], capture_output=True, text=True)


def _write(top, cases):
    for name, text, _ in cases:
        path = top / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)


def check_tree_cases(check, args, cases, name):
    failures = 0
    with tempfile.TemporaryDirectory() as tmp:
        clean = [c for c in cases if c[2] == 0]
        _write(pathlib.Path(tmp) / "clean", clean)
        result = _run(check, pathlib.Path(tmp) / "clean", args)
        if result.returncode != 0:
            print("a clean tree was refused:\n" + result.stdout)
            failures += 1
        for case in cases:
            if case[2] == 0:
                continue
            top = pathlib.Path(tmp) / case[0].replace("/", "_")
            _write(top, clean + [case])
            result = _run(check, top, args)
            reported = [line for line in result.stdout.splitlines() if line.startswith(case[0])]
            if result.returncode != 1 or len(reported) != case[2]:
                print(f"{case[0]}: expected {case[2]} fault(s), got:\n{result.stdout}")
                failures += 1
    print(f"{name}: " + ("failed" if failures else "passed"))
    return 1 if failures else 0

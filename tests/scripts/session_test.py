#!/usr/bin/env python3
"""The run and test scripts on a machine without a display, as a user and
the machine's other users meet them:

- `scripts/run` serves its private display by VNC on 127.0.0.1 only, on a
  port below the X servers' TCP range, to the password it prints and to no
  one without it; the display itself only to holders of the run's cookie;
  and when the run is ended nothing of it is left running or listening.
- A test session's printer is a CUPS daemon of its own whose PDF queue
  writes the printed page as a PDF; when the session ends the daemon is
  gone, and the machine's CUPS configuration and queues are as before.
- A WINEPREFIX of the user's own is left alone.

Needs the Windows build of the program that scripts/run starts (exit code
77, skipped, without it). Every wait is bounded."""
import hashlib
import os
import re
import signal
import socket
import subprocess
import sys
import tempfile
import time
from pathlib import Path

TOP = Path(__file__).resolve().parents[2]
SKIPPED = 77
failures = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what)
    if not condition:
        failures.append(what)


def clean_env(**extra):
    """The environment of a user on a machine without a display."""
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "XAUTHORITY", "CUPS_SERVER", "PRINTER", "LPDEST", "ORV_PDF_DIR")}
    env.update(extra)
    return env


# --- the machine's CUPS --------------------------------------------------------

def queue_names(text):
    return sorted(re.findall(r"^<(?:Default)?Printer\s+(\S+)>", text, re.M))


def cups_configuration():
    """Every file under /etc/cups with its mode and contents; printers.conf,
    which the machine's own daemon rewrites with each state change, by the
    queues it names."""
    state = {}
    root = Path("/etc/cups")
    if not root.exists():
        return state
    for path in sorted(root.rglob("*")):
        if path.is_symlink():
            state[str(path)] = ("link", os.readlink(path))
        elif path.is_file():
            data = path.read_bytes()
            if path.name in ("printers.conf", "printers.conf.O"):
                state[str(path)] = ("queues", queue_names(data.decode("latin-1")))
            else:
                state[str(path)] = (oct(path.stat().st_mode), hashlib.sha1(data).hexdigest())
        elif path.is_dir():
            state[str(path)] = ("dir", oct(path.stat().st_mode))
    return state


def machine_queues():
    """What the machine's own scheduler (if one runs) reports."""
    result = subprocess.run(["lpstat", "-e"], env=clean_env(), capture_output=True, text=True, timeout=30)
    return sorted(result.stdout.split())


def processes_mentioning(text):
    found = []
    for proc in Path("/proc").iterdir():
        if not proc.name.isdigit():
            continue
        try:
            cmdline = (proc / "cmdline").read_bytes().replace(b"\0", b" ").decode("latin-1")
        except OSError:
            continue
        if text in cmdline and "session_test.py" not in cmdline:
            found.append(f"{proc.name}: {cmdline.strip()}")
    return found


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    # A zombie has ended too.
    try:
        return Path(f"/proc/{pid}/stat").read_text().split(") ", 1)[1][0] != "Z"
    except OSError:
        return False


def wait_until(predicate, seconds):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        if predicate():
            return True
        time.sleep(0.2)
    return predicate()


# --- a test session's printer ------------------------------------------------------

PRINT_SESSION = r"""
source "$1/scripts/session-env"
start_printer
echo "CUPS_SERVER=$CUPS_SERVER"
echo "CUPS_PID=$orv_cups_pid"
echo "SESSION=$orv_session_dir"
lp -t "$2" "$3" >/dev/null
for _ in $(seq 300); do [ -s "$ORV_PDF_DIR/$2.pdf" ] && break; sleep 0.2; done
echo "PDF=$ORV_PDF_DIR/$2.pdf"
stop_printer
"""

PAGE = b"%!PS\n/Helvetica findfont 30 scalefont setfont 72 700 moveto (Sitzungsdrucker) show showpage\n"


def check_print_session(work):
    before, queues_before = cups_configuration(), machine_queues()
    page = work / "page.ps"
    page.write_bytes(PAGE)
    job = f"session_test_{os.getpid()}"
    result = subprocess.run(["bash", "-c", PRINT_SESSION, "session", str(TOP), job, str(page)],
                            env=clean_env(), capture_output=True, text=True, timeout=180)
    values = dict(line.split("=", 1) for line in result.stdout.splitlines() if "=" in line)
    pdf = Path(values.get("PDF", "/nonexistent"))
    check(pdf.is_file() and pdf.read_bytes()[:5] == b"%PDF-", f"the session's PDF queue wrote {pdf}")
    if pdf.is_file():
        text = subprocess.run(["pdftotext", str(pdf), "-"], capture_output=True, text=True, timeout=60).stdout
        check("Sitzungsdrucker" in text, "the PDF holds the printed page's text")
        pdf.unlink()
    server = values.get("CUPS_SERVER", "")
    check(server.startswith(str(TOP / "build")), f"the session's CUPS socket is its own: {server}")
    pid = int(values.get("CUPS_PID", "0") or 0)
    check(pid > 0 and not alive(pid), "the session's CUPS daemon has ended")
    check(not Path(server).exists(), "its socket is gone")
    session = values.get("SESSION", "")
    check(session != "" and not Path(session).exists(), "its configuration and spool are gone")
    check(not processes_mentioning(session or "/nonexistent"), "no process of the session is left")
    check(cups_configuration() == before, "the machine's CUPS configuration is unchanged")
    check(machine_queues() == queues_before, "the machine's scheduler has the queues it had")
    if result.returncode != 0:
        print(result.stderr)


# --- scripts/run without a display ---------------------------------------------------

def des_response(password, challenge):
    """The VNC answer to a challenge: DES with the password, each key byte's
    bits in reverse order."""
    key = bytes(int(f"{b:08b}"[::-1], 2) for b in password.encode()[:8].ljust(8, b"\0"))
    result = subprocess.run(["openssl", "enc", "-des-ecb", "-provider", "legacy", "-provider", "default",
                             "-K", key.hex(), "-nopad"], input=challenge, capture_output=True, timeout=30)
    return result.stdout if result.returncode == 0 and len(result.stdout) == 16 else None


def vnc_login(port, password):
    """The security types the server offers and its answer to the password
    (0: accepted, None: no answer possible)."""
    with socket.create_connection(("127.0.0.1", port), timeout=10) as s:
        s.recv(12)
        s.sendall(b"RFB 003.008\n")
        count = s.recv(1)[0]
        types = list(s.recv(count))
        if 2 not in types:
            return types, None
        s.sendall(bytes([2]))
        challenge = b""
        while len(challenge) < 16:
            challenge += s.recv(16 - len(challenge))
        response = des_response(password, challenge) if password is not None else bytes(16)
        if response is None:
            return types, None
        s.sendall(response)
        return types, int.from_bytes(s.recv(4), "big")


def listeners(port):
    out = subprocess.run(["ss", "-ltnH"], capture_output=True, text=True, timeout=30).stdout
    return [line.split()[3] for line in out.splitlines()
            if len(line.split()) > 3 and line.split()[3].rsplit(":", 1)[-1] == str(port)]


def xdpyinfo_works(display, authority):
    env = clean_env(DISPLAY=display, XAUTHORITY=authority)
    return subprocess.run(["xdpyinfo"], env=env, capture_output=True, timeout=30).returncode == 0


def check_run_session(work, preset):
    errors = work / "run.err"
    user_prefix = work / "prefix-of-the-user"
    with open(work / "run.out", "wb") as out, open(errors, "wb") as err:
        run = subprocess.Popen([str(TOP / "scripts/run")], stdout=out, stderr=err, stdin=subprocess.DEVNULL,
                               env=clean_env(WINEPREFIX=str(user_prefix)), start_new_session=True)
    try:
        pattern = re.compile(r"VNC: display (:\d+) on 127\.0\.0\.1:(\d+) .*password (\S+)")
        found = []

        def announced():
            found[:] = pattern.findall(errors.read_text(errors="replace"))
            return bool(found) or run.poll() is not None

        wait_until(announced, 400)
        check(bool(found), "scripts/run prints the VNC address and password")
        if not found:
            print(errors.read_text(errors="replace")[-3000:])
            return
        display, port, password = found[0][0], int(found[0][1]), found[0][2]
        check(5900 <= port < 6000, f"the VNC port {port} lies below the X servers' TCP ports")
        check("ssh -N -L" in errors.read_text(errors="replace"), "it says how to connect through ssh")
        addresses = listeners(port)
        check(addresses != [] and all(a == f"127.0.0.1:{port}" for a in addresses),
              f"the VNC port listens on 127.0.0.1 only: {addresses}")
        types, answer = vnc_login(port, None)
        check(1 not in types, f"the server offers no access without a password: {types}")
        check(answer not in (0, None), "a wrong password is refused")
        types, answer = vnc_login(port, password)
        check(answer == 0, "the printed password is accepted")
        empty = work / "no-cookie"
        empty.write_bytes(b"")
        cookie = TOP / "build/sessions" / str(run.pid) / "Xauthority"
        check(xdpyinfo_works(display, str(cookie)), "the display serves the run's cookie")
        check(not xdpyinfo_works(display, str(empty)), "the display refuses a client without it")
        session = str(TOP / "build/sessions" / str(run.pid))
        run.send_signal(signal.SIGTERM)
        try:
            run.wait(timeout=60)
        except subprocess.TimeoutExpired:
            pass
        check(run.poll() is not None, "scripts/run ends on SIGTERM")
        check(wait_until(lambda: not listeners(port), 20), "nothing listens on the VNC port any more")
        check(wait_until(lambda: not Path(f"/tmp/.X{display[1:]}-lock").exists(), 20), "the display has ended")
        check(wait_until(lambda: not processes_mentioning(session), 20),
              f"no process of the run is left: {processes_mentioning(session)}")
        check(not Path(session).exists(), "the run's folder is gone")
        program = str(TOP / "build" / preset / "ORVANTE.exe")
        check(wait_until(lambda: not processes_mentioning(program), 20), "the program has ended")
        check(not user_prefix.exists(), "the user's own WINEPREFIX was not touched")
    finally:
        if run.poll() is None:
            os.killpg(run.pid, signal.SIGKILL)
            run.wait()


def main():
    preset = "win32" if subprocess.run([str(TOP / "scripts/can-run-32bit")]).returncode == 0 else "win64"
    if not (TOP / "build" / preset / "ORVANTE.exe").exists():
        print(f"build/{preset}/ORVANTE.exe is not built: skipped")
        return SKIPPED
    with tempfile.TemporaryDirectory(prefix="orv_session_test_") as folder:
        work = Path(folder)
        check_print_session(work)
        check_run_session(work, preset)
    if failures:
        print(f"{len(failures)} check(s) failed")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

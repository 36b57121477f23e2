#!/usr/bin/env python3
"""The run and test scripts on a machine without a display, as a user and
the machine's other users meet them:

- `scripts/run` serves its private display by VNC on 127.0.0.1 only, on a
  port below the X servers' TCP range, to the password it prints and to no
  one without it, with an address VNC viewers take as typed; the display
  itself only to holders of the run's cookie; it tells at once of a print
  job that failed and keeps the print server's messages on it in its log;
  and when the run is ended nothing of it is left running or listening.
- Where the run's print server refuses the queue, the run says once that
  there is no printer and why, keeps that line in its log, and says
  nothing of a printer it does not have.
- A test session's printer is a CUPS daemon of its own whose PDF queue
  writes the printed page as a PDF, also for a project in a private folder,
  beside an earlier printout of the same name without replacing it; a
  document whose filter fails leaves no PDF, its job is reported aborted
  and the session tells of it; when the session ends the daemon is gone,
  and the machine's CUPS configuration and queues are as before.
- Two runs of one clone side by side (an editor beside the viewer): the
  viewer's run ended normally, by SIGTERM and by kill -9 ends its own
  program and leaves the editor running, its window shown, and the editor
  still closes normally afterwards; after kill -9 the killed run's folder
  is gone too and its log keeps the print server's messages on a job that
  failed, trimmed to the lines that say what failed. A test session ended
  beside the editor's run leaves it running too; closed with an unsaved
  change, the editor still asks about it.
- A WINEPREFIX of the user's own is left alone.

Needs the Windows build of the programs that scripts/run starts (exit code
77, skipped, without it) and, as its argument, the probe that closes the
absorber editor with an unsaved change (oab_close_probe). Every wait is
bounded."""
import hashlib
import os
import re
import shutil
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
           if k not in ("DISPLAY", "XAUTHORITY", "CUPS_SERVER", "PRINTER", "LPDEST", "ORV_PDF_DIR", "ORV_WINE_DIR")}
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

# From a project in a private folder, as a clone in root's home or in a
# `mktemp -d` folder lies: one page printed where an earlier printout of
# the same name is, and a damaged PDF whose filter fails.
PRINT_SESSION = r"""
source "$1/scripts/session-env"
start_printer
watch_print_failures
echo "CUPS_SERVER=$CUPS_SERVER"
echo "CUPS_PID=$orv_cups_pid"
echo "SESSION=$orv_session_dir"
echo "PRINT_DIR=$orv_cups_dir"
echo "PDF_DIR=$ORV_PDF_DIR"
echo "MODES=$(stat -c '%a:%G' "$orv_session_dir" "$orv_cups_dir" "$orv_cups_dir/private" "$orv_cups_dir/log" | xargs)"
job_id() { sed -n 's/^request id is PDF-\([0-9]*\) .*/\1/p'; }
echo "PAGE_JOB=$(lp -t "$2" "$3" | job_id)"
echo "DAMAGED_JOB=$(lp -t "$2_damaged" "$4" | job_id)"
for _ in $(seq 300); do [ -z "$(lpstat -o PDF 2>/dev/null)" ] && break; sleep 0.2; done
sleep 1  # for the watcher to tell
socket=$(printf %s "$CUPS_SERVER" | sed 's|/|%2F|g')
ipptool -c "ipp://$socket/printers/PDF" "$5" | sed -n 's/^\([0-9]*\),\([a-z-]*\)$/STATE_\1=\2/p'
print_job_log > "$6"
stop_printer
"""

JOB_STATES = """{
  OPERATION Get-Jobs
  GROUP operation-attributes-tag
  ATTR charset attributes-charset utf-8
  ATTR naturalLanguage attributes-natural-language en
  ATTR uri printer-uri $uri
  ATTR keyword which-jobs all
  ATTR keyword requested-attributes job-id,job-state
  DISPLAY job-id
  DISPLAY job-state
}
"""

PAGE = b"%!PS\n/Helvetica findfont 30 scalefont setfont 72 700 moveto (Sitzungsdrucker) show showpage\n"


def private_project(work):
    """The project's scripts in a folder only its owner enters."""
    private = work / "private"
    private.mkdir(mode=0o700)
    project = private / "project"
    shutil.copytree(TOP / "scripts", project / "scripts")
    return project


def check_print_session(work):
    before, queues_before = cups_configuration(), machine_queues()
    project = private_project(work)
    page, damaged, states, trace = work / "page.ps", work / "damaged.pdf", work / "states.test", work / "trace"
    page.write_bytes(PAGE)
    damaged.write_bytes(b"%PDF-1.4\n1 0 obj << /Type /Catalog")
    states.write_text(JOB_STATES)
    job = f"session_test_{os.getpid()}"
    earlier = project / "build/pdf" / f"{job}.pdf"
    earlier.parent.mkdir(parents=True)
    earlier.write_bytes(b"an earlier printout")
    result = subprocess.run(["bash", "-c", PRINT_SESSION, "session", str(project), job, str(page), str(damaged),
                             str(states), str(trace)],
                            env=clean_env(), capture_output=True, text=True, timeout=180)
    values = dict(line.split("=", 1) for line in result.stdout.splitlines() if "=" in line)
    pdf_dir = Path(values.get("PDF_DIR", "/nonexistent"))
    pdf = pdf_dir / f"{job}-2.pdf"
    check(pdf.is_file() and pdf.read_bytes()[:5] == b"%PDF-", f"the session's PDF queue wrote {pdf}")
    if pdf.is_file():
        text = subprocess.run(["pdftotext", str(pdf), "-"], capture_output=True, text=True, timeout=60).stdout
        check("Sitzungsdrucker" in text, "the PDF holds the printed page's text")
    check(earlier.read_bytes() == b"an earlier printout", "the earlier printout of that name is kept as it was")
    page_job, damaged_job = values.get("PAGE_JOB", "?"), values.get("DAMAGED_JOB", "?")
    check(values.get(f"STATE_{page_job}") == "completed", f"the page's job is completed: {values}")
    written = sorted(path.name for path in pdf_dir.iterdir()) if pdf_dir.is_dir() else []
    check(written == sorted([earlier.name, pdf.name]), f"the damaged document left no PDF, whole or part: {written}")
    check(values.get(f"STATE_{damaged_job}") == "aborted", "its job is reported aborted")
    told = re.findall(r"^print job (\d+): (.*)$", result.stderr, re.M)
    check(any(number == damaged_job and "aborted" in text for number, text in told) and
          all(number == damaged_job for number, _ in told), f"the session told of the failed job only: {told}")
    trace_text = trace.read_text(errors="replace") if trace.exists() else ""
    check_failed_job_lines(trace_text, damaged_job, f"{job}_damaged", "the print log")
    modes = values.get("MODES", "").split()
    check(modes == ["700:root", "710:lp", "700:root", "700:root"],
          f"only the filters' group enters the printer's folder, and neither its socket nor its logs: {modes}")
    server, print_dir = values.get("CUPS_SERVER", ""), values.get("PRINT_DIR", "")
    check(print_dir.startswith("/tmp/orvante-print-") and server.startswith(print_dir + "/"),
          f"the session's CUPS socket is its own: {server}")
    pid = int(values.get("CUPS_PID", "0") or 0)
    check(pid > 0 and not alive(pid), "the session's CUPS daemon has ended")
    check(not Path(server).exists(), "its socket is gone")
    check(print_dir != "" and not Path(print_dir).exists(), "its configuration and spool are gone")
    session = values.get("SESSION", "")
    check(session != "" and not Path(session).exists(), "the session's folder is gone")
    check(wait_until(lambda: not processes_mentioning(session or "/nonexistent") and
                     not processes_mentioning(print_dir or "/nonexistent"), 20), "no process of the session is left")
    check(cups_configuration() == before, "the machine's CUPS configuration is unchanged")
    check(machine_queues() == queues_before, "the machine's scheduler has the queues it had")
    if result.returncode != 0 or failures:
        print(result.stderr)
        print(result.stdout)


def check_failed_job_lines(text, number, title, where):
    """The lines kept on a failed job: under its number and title what
    failed, without CUPS's debug messages and without the names of the
    printer's files, which are gone with the session."""
    block = re.search(rf'^print job {number} "{re.escape(title)}" failed:\n((?:  .*\n?)*)', text, re.M)
    check(block is not None, f"{where} names the failed job {number} \"{title}\": {text[-2000:]}")
    if block is None:
        return
    lines = block.group(1).splitlines()
    check(any("nothing came from the filters; no PDF written" in line for line in lines) and
          any("pdftopdf stopped with status 1" in line for line in lines),
          f"{where} says what failed and which filter stopped: {lines}")
    check(len(lines) <= 12 and not any(marker in text for marker in ("envp[", "argv[", "%!PS", "please consult",
                                                                      "/tmp/orvante-print-")),
          f"{where} keeps the lines that say what failed and names no file of the printer: {lines}")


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


def check_run_print_failure(work, run_pid, errors):
    """A job that fails in the run's printer is told on the terminal at
    once; returns its number and title."""
    folders = list(Path("/tmp").glob(f"orvante-print-{run_pid}.*"))
    check(len(folders) == 1, f"the run has a printer: {folders}")
    if len(folders) != 1:
        return None
    damaged = work / "run-damaged.pdf"
    damaged.write_bytes(b"%PDF-1.4\n1 0 obj << /Type /Catalog")
    title = f"session_test_run_{os.getpid()}"
    printed = subprocess.run(["lp", "-t", title, str(damaged)], capture_output=True, text=True, timeout=60,
                             env=clean_env(CUPS_SERVER=str(folders[0] / "private/socket"), PRINTER="PDF"))
    number = re.search(r"PDF-(\d+)", printed.stdout)
    pattern = re.compile(rf"^print job {number.group(1) if number else 'none'}: .*aborted", re.M)
    check(wait_until(lambda: pattern.search(errors.read_text(errors="replace")) is not None, 60),
          "scripts/run tells at once of a print job that failed")
    return (number.group(1) if number else "none"), title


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
        # VNC viewers read "localhost:5991" as display 5991.
        check(f"localhost::{port}" in errors.read_text(errors="replace") and
              f"localhost:{port - 5900}," in errors.read_text(errors="replace"),
              "it names the VNC port after two colons and the display number as viewers take them")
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
        failed_job = check_run_print_failure(work, run.pid, errors)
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
        run_log = (TOP / "build/run-ORVANTE.log").read_text(errors="replace")
        check(failed_job is not None, "the run's printer took the job")
        if failed_job is not None:
            check_failed_job_lines(run_log, *failed_job, "the run's log")
    finally:
        if run.poll() is None:
            os.killpg(run.pid, signal.SIGKILL)
            run.wait()


def check_run_without_printer(work):
    refusing = work / "refusing"
    refusing.mkdir()
    (refusing / "lpadmin").write_text("#!/bin/sh\necho 'lpadmin: no queues here' >&2\nexit 1\n")
    (refusing / "lpadmin").chmod(0o755)
    errors = work / "refused.err"
    with open(errors, "wb") as err:
        run = subprocess.Popen([str(TOP / "scripts/run")], stdout=subprocess.DEVNULL, stderr=err,
                               stdin=subprocess.DEVNULL, start_new_session=True,
                               env=clean_env(PATH=f"{refusing}:{os.environ['PATH']}"))
    try:
        said = lambda: errors.read_text(errors="replace")
        wait_until(lambda: "VNC: display" in said() and "printer" in said() or run.poll() is not None, 400)
        time.sleep(2)  # for anything the run would say after it
        lines = [line for line in said().splitlines() if "print" in line]
        check(len(lines) == 1 and "could not be set up" in lines[0] and "lpadmin: no queues here" in lines[0],
              f"the run says once that it has no printer, and why: {lines}")
        check(not list(Path("/tmp").glob(f"orvante-print-{run.pid}.*")), "its print server is stopped at once")
        run.send_signal(signal.SIGTERM)
        try:
            run.wait(timeout=60)
        except subprocess.TimeoutExpired:
            pass
        check(run.poll() is not None, "scripts/run ends on SIGTERM")
        run_log = (TOP / "build/run-ORVANTE.log").read_text(errors="replace")
        check(len(lines) == 1 and lines[0] in run_log, "the run's log keeps the reason")
    finally:
        if run.poll() is None:
            os.killpg(run.pid, signal.SIGKILL)
            run.wait()


# --- two runs of one clone ---------------------------------------------------------

TITLES = {"OAB": "Orvante Absorber Datenbank", "OV": "Orvante Viewer"}


def wine_processes(folder):
    """The processes that run in a Wine prefix inside the folder (a run's
    programs and its Wine server), by pid with their command lines."""
    found = {}
    for proc in Path("/proc").iterdir():
        if not proc.name.isdigit():
            continue
        try:
            environ = (proc / "environ").read_bytes().split(b"\0")
            cmdline = (proc / "cmdline").read_bytes().replace(b"\0", b" ").decode("latin-1").strip()
        except OSError:
            continue
        if any(entry.startswith(f"WINEPREFIX={folder}/".encode()) for entry in environ) and alive(int(proc.name)):
            found[int(proc.name)] = cmdline
    return found


class Run:
    """scripts/run of one program, started as a user starts it in a
    terminal of their own."""

    def __init__(self, work, program, preset):
        self.program, self.preset = program, preset
        self.errors = work / f"run-{program}-{time.monotonic_ns()}.err"
        with open(self.errors, "wb") as err:
            self.process = subprocess.Popen([str(TOP / "scripts/run"), program], stdout=subprocess.DEVNULL,
                                            stderr=err, stdin=subprocess.DEVNULL, env=clean_env(),
                                            start_new_session=True)
        self.session = TOP / "build/sessions" / str(self.process.pid)
        self.display = None

    def text(self):
        return self.errors.read_text(errors="replace")

    def x_env(self):
        return clean_env(DISPLAY=self.display or ":0", XAUTHORITY=str(self.session / "Xauthority"))

    def window_shown(self):
        if self.display is None:
            found = re.search(r"running on private Xvfb (:\d+)", self.text())
            if not found:
                return False
            self.display = found.group(1)
        tree = subprocess.run(["xwininfo", "-root", "-tree"], env=self.x_env(), capture_output=True, text=True,
                              timeout=30).stdout
        return f'"{TITLES[self.program]}' in tree

    def started(self):
        return wait_until(lambda: self.window_shown() or self.process.poll() is not None, 400) and \
            self.process.poll() is None

    def program_pids(self):
        return [pid for pid, line in wine_processes(self.session).items() if f"{self.program}.exe" in line]

    def in_session(self, *command):
        """A Windows program run in the run's session, beside its program."""
        prefix = self.session / ("wineprefix" if self.preset == "win32" else "wineprefix64")
        loader = "wine" if self.preset == "win32" else "/usr/lib/wine/wine64"
        env = self.x_env()
        env.update(WINEPREFIX=str(prefix), WINEDEBUG="-all")
        return subprocess.run([loader, *command], env=env, capture_output=True, text=True, timeout=90)

    def close_program(self):
        """The program asked to close, as its window's close button does."""
        self.in_session("taskkill", "/im", f"{self.program}.exe")

    def ended(self, seconds=60):
        try:
            self.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            pass
        return self.process.poll() is not None

    def kill(self):
        if self.process.poll() is None:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait()


def check_viewer_ended(work, editor, preset, how):
    """The viewer's run started beside the editor's and ended as named: its
    program and session end, the editor runs on."""
    viewer = Run(work, "OV", preset)
    try:
        check(viewer.started(), f"the viewer's run shows its window beside the editor's ({how}): "
                                f"{viewer.text()[-1500:]}")
        check(len(viewer.program_pids()) == 1 and len(editor.program_pids()) == 1,
              f"each run has its own program ({how})")
        check(not set(wine_processes(viewer.session)) & set(wine_processes(editor.session)),
              f"each run has its own Wine server ({how})")
        failed_job = None
        if how == "normally":
            viewer.close_program()
        elif how == "by SIGTERM":
            viewer.process.send_signal(signal.SIGTERM)
        else:
            failed_job = check_run_print_failure(work, viewer.process.pid, viewer.errors)
            viewer.process.send_signal(signal.SIGKILL)
        check(viewer.ended(), f"the viewer's run ends {how}")
        if how == "normally":
            check(viewer.process.returncode == 0 and "ended with status" not in viewer.text(),
                  f"the viewer ended cleanly: {viewer.process.returncode}")
        check(wait_until(lambda: not wine_processes(viewer.session), 20),
              f"the viewer's program and Wine server have ended {how}: {wine_processes(viewer.session)}")
        check(wait_until(lambda: not viewer.session.exists(), 20), f"the viewer's run's folder is gone ({how})")
        check(wait_until(lambda: not processes_mentioning(str(viewer.session)), 20),
              f"no process of the viewer's run is left ({how})")
        if failed_job is not None:
            check_failed_job_lines((TOP / "build/run-OV.log").read_text(errors="replace"), *failed_job,
                                   "the killed run's log")
        time.sleep(1)
        check(editor.process.poll() is None and len(editor.program_pids()) == 1 and editor.window_shown(),
              f"the editor runs on, its window shown, after the viewer's run ended {how}")
    finally:
        viewer.kill()


# A session as scripts/test runs its tests in, one Windows program run in it,
# ended as scripts/test ends it.
TEST_SESSION = r"""
source "$1/scripts/session-env"
start_display
start_printer
keep_print_log "$2"
trap stop_session EXIT
WINEPREFIX="$ORV_WINE_DIR/$3" "$4" cmd /c echo ran 2>/dev/null | tr -d '\r'
echo "SESSION=$orv_session_dir"
"""


def check_test_session_ended(editor, preset):
    prefix, loader = ("wineprefix", "wine") if preset == "win32" else ("wineprefix64", "/usr/lib/wine/wine64")
    result = subprocess.run(["bash", "-c", TEST_SESSION, "session", str(TOP), os.devnull, prefix, loader],
                            env=clean_env(), capture_output=True, text=True, timeout=120)
    session = result.stdout.partition("SESSION=")[2].strip()
    check(result.returncode == 0 and "ran" in result.stdout and session != "" and not Path(session).exists(),
          f"a test session beside the editor's run runs its program and ends: {result.stdout} {result.stderr[-1000:]}")
    time.sleep(1)
    check(editor.process.poll() is None and len(editor.program_pids()) == 1 and editor.window_shown(),
          "the editor runs on, its window shown, after a test session ended")


def check_two_runs(work, preset, close_probe):
    editor = Run(work, "OAB", preset)
    try:
        check(editor.started(), f"the editor's run shows its window: {editor.text()[-1500:]}")
        if editor.process.poll() is not None:
            return
        for how in ("normally", "by SIGTERM", "by kill -9"):
            check_viewer_ended(work, editor, preset, how)
        check_test_session_ended(editor, preset)
        # The file dialogs ask for each drive's label and serial, drive Z:
        # (the machine's root) too.
        volume = editor.in_session("cmd", "/c", "vol", "z:")
        check("Serial Number" in volume.stdout and "denied" not in volume.stderr,
              f"Wine reads drive Z:'s label and serial without a complaint: {volume.stdout} {volume.stderr}")
        asked = editor.in_session(close_probe).stdout.strip()
        check(asked == "Warnung: Datenbank wurde noch nicht gesichert",
              f"closed with an unsaved change, the editor still asks about it: {asked!r}")
        check(editor.ended() and editor.process.returncode == 0 and "ended with status" not in editor.text(),
              f"answered OK, it ends cleanly: {editor.process.returncode} {editor.text()[-1500:]}")
        check(wait_until(lambda: not editor.session.exists() and not wine_processes(editor.session), 20),
              "its run leaves nothing behind")
    finally:
        editor.kill()


def main():
    preset = "win32" if subprocess.run([str(TOP / "scripts/can-run-32bit")]).returncode == 0 else "win64"
    missing = [name for name in ("ORVANTE", "OV", "OAB") if not (TOP / "build" / preset / f"{name}.exe").exists()]
    if missing or len(sys.argv) < 2 or not Path(sys.argv[1]).exists():
        print(f"build/{preset}: {missing or 'the probe'} not built: skipped")
        return SKIPPED
    # In the build folder: the test leaves nothing in the machine's
    # temporary folder, even when it is ended.
    with tempfile.TemporaryDirectory(prefix="session_test_", dir=TOP / "build") as folder:
        work = Path(folder)
        check_print_session(work)
        check_run_session(work, preset)
        check_run_without_printer(work)
        check_two_runs(work, preset, sys.argv[1])
    if failures:
        print(f"{len(failures)} check(s) failed")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Runs a thread-sanitizer build of the program in an 80x25 pseudo-terminal
on a large catalog and stops and continues it again and again while End
counts the file with its threads; then it must show the last page, quit after
ESC and j with exit code 0, and leave no report of the thread sanitizer.

Usage: end_under_signals.py PROGRAM MEGABYTES
Writes a catalog of MEGABYTES MB (a block of article lines repeated, then a
last line only it holds) into a temporary directory and starts PROGRAM
there. TSAN_OPTIONS from the environment are kept; the reports go to a log
of their own (log_path), and the first one ends the program (halt_on_error).
STOPS (default 50) pairs of SIGSTOP and SIGCONT are sent, one signal every
GAP_MS (default 2) milliseconds, from the moment End is typed.
"""

import os
import shutil
import signal
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "install"))
import pty_session  # noqa: E402  (the terminal model and the session)

LAST_LINE = "EINDE VAN DE CATALOGUS 4711"
STOPS = int(os.environ.get("STOPS", "50"))
GAP = float(os.environ.get("GAP_MS", "2")) / 1000
REPORT_EXIT_CODE = 66


def WriteCatalog(path, megabytes):
    """Lines of 10 to 90 characters ending in CR LF, as a catalog has them."""
    words = ["Diskette", "Bijbel", "Concordantie", "Lied", "Kaart", "Tekst", "Naslag", "Woordenboek"]
    lines = []
    for n in range(2000):
        text = f"{1000 + n:5d}  " + " ".join(words[(n * k) % len(words)] for k in range(1 + n % 9))
        lines.append(text[: 10 + n % 81] + "\r\n")
    block = "".join(lines).encode("ascii")
    total = megabytes << 20
    with open(path, "wb") as out:
        written = 0
        while written + len(block) <= total:
            out.write(block)
            written += len(block)
        out.write(LAST_LINE.encode("ascii") + b"\r\n")


def Reports(logs):
    found = []
    for name in sorted(os.listdir(logs)):
        with open(os.path.join(logs, name), errors="replace") as log:
            found.append(log.read())
    return found


def PumpFor(session, seconds):
    """Takes what the program writes until `seconds` have passed."""
    deadline = time.monotonic() + seconds
    while (left := deadline - time.monotonic()) > 0:
        session.Pump(left)


def Threads(pid):
    """The threads of the process now (0 where /proc does not tell)."""
    try:
        return len(os.listdir(f"/proc/{pid}/task"))
    except OSError:
        return 0


def PrintReports(logs):
    reports = Reports(logs)
    if reports:
        print("end_under_signals: the thread sanitizer reported:\n" + "\n".join(reports), file=sys.stderr)
    return bool(reports)


def Run(program, catalog, logs):
    session = pty_session.Session(program, catalog)
    session.WaitFor("first page", pty_session.ROWS - 1, "F1=informatie")
    before = Threads(session.pid)  # the sanitizer makes one of its own with the first thread the program makes
    session.Send(b"\x1b[F")  # End
    began = time.monotonic()
    shownEarly = False
    counting = 0
    for _ in range(STOPS):
        for sig in (signal.SIGSTOP, signal.SIGCONT):
            os.kill(session.pid, sig)
            PumpFor(session, GAP)
        shownEarly = shownEarly or LAST_LINE in session.screen.Text(pty_session.ROWS - 2)
        counting = max(counting, Threads(session.pid) - before)
    stormed = time.monotonic() - began
    session.WaitFor("the last page after End", pty_session.ROWS - 2, LAST_LINE)
    counted = time.monotonic() - began
    session.Send(b"\x1b")
    session.WaitFor("quit question", pty_session.ROWS - 1, "Zeker weten? (j/n)")
    session.Send(b"j")
    code = session.WaitForExit()
    if PrintReports(logs):
        return 1
    if code != 0:
        pty_session.Fail(f"exit code {code} after ESC and j, expected 0", session.screen)
    if shownEarly:
        pty_session.Fail(f"End showed its page before the last signal was sent ({stormed:.2f} s): "
                         "a larger catalog is needed", session.screen)
    threads = (f"{counting} threads more than on the first page: those that count ahead, and the sanitizer's own"
               if counting > 0
               else "no thread more than on the first page: none counted ahead (one processor?)")
    print(f"end_under_signals: {STOPS} stops and continues during End ({stormed:.2f} s of {counted:.2f} s, "
          f"{threads}), the last page, quit with exit code 0, no report of the thread sanitizer: ok")
    return 0


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    program, megabytes = os.path.abspath(sys.argv[1]), int(sys.argv[2])
    work = tempfile.mkdtemp(prefix="lorvan-tsan-")
    try:
        catalog, logs = os.path.join(work, "catalog"), os.path.join(work, "logs")
        os.mkdir(catalog)
        os.mkdir(logs)
        WriteCatalog(os.path.join(catalog, "VORDANE.VDN"), megabytes)
        os.environ["TSAN_OPTIONS"] = " ".join(
            [os.environ.get("TSAN_OPTIONS", ""), "halt_on_error=1", f"exitcode={REPORT_EXIT_CODE}",
             f"log_path={os.path.join(logs, 'tsan')}"]).strip()
        pty_session.TIMEOUT = max(pty_session.TIMEOUT, 60)
        try:
            return Run(program, catalog, logs)
        except SystemExit:
            # A report ends the program early: it says more than the screen.
            PrintReports(logs)
            raise
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())

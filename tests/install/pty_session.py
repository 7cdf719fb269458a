#!/usr/bin/env python3
"""Starts a program in an 80x25 pseudo-terminal, keeps a small model of the
terminal's screen from what the program writes, and lets a check wait for
texts on given rows, send keys and take the exit code.

Usage: pty_session.py PROGRAM DIRECTORY
Starts PROGRAM in DIRECTORY with no arguments and checks the screen of a
directory without a catalog: the title line shows "geen", row 25 the message
that nothing was found; then ESC and j must end the program with exit code 0.
"""

import codecs
import fcntl
import os
import pty
import select
import signal
import struct
import sys
import termios
import time

COLUMNS, ROWS = 80, 25
TIMEOUT = float(os.environ.get("PTY_TIMEOUT", "10"))  # seconds for any one expectation; the program needs milliseconds


class Screen:
    """The part of an xterm that ncurses uses for a full-screen program:
    cursor moves, erasing, inserting and deleting, scrolling regions, line
    wrap. Colours and modes are read and dropped."""

    def __init__(self):
        self.cells = [[" "] * COLUMNS for _ in range(ROWS)]
        self.row = self.col = 0
        self.top, self.bottom = 0, ROWS - 1
        self.wrapPending = False
        self.saved = (0, 0)
        self.state = "text"
        self.params = ""
        self.decoder = codecs.getincrementaldecoder("utf-8")(errors="replace")

    def Text(self, row):
        return "".join(self.cells[row])

    def All(self):
        return "\n".join(self.Text(r).rstrip() for r in range(ROWS))

    def Feed(self, data):
        for ch in self.decoder.decode(data):
            self.Char(ch)

    def Clamp(self):
        self.row = max(0, min(ROWS - 1, self.row))
        self.col = max(0, min(COLUMNS - 1, self.col))
        self.wrapPending = False

    def ScrollUp(self, n=1):
        for _ in range(n):
            del self.cells[self.top]
            self.cells.insert(self.bottom, [" "] * COLUMNS)

    def ScrollDown(self, n=1):
        for _ in range(n):
            del self.cells[self.bottom]
            self.cells.insert(self.top, [" "] * COLUMNS)

    def LineFeed(self):
        if self.row == self.bottom:
            self.ScrollUp()
        elif self.row < ROWS - 1:
            self.row += 1
        self.wrapPending = False

    def Put(self, ch):
        if self.wrapPending:
            self.col = 0
            self.LineFeed()
        self.cells[self.row][self.col] = ch
        if self.col == COLUMNS - 1:
            self.wrapPending = True
        else:
            self.col += 1

    def Char(self, ch):
        if self.state == "esc":
            self.Escape(ch)
        elif self.state == "csi":
            if "0" <= ch <= "?" or " " <= ch <= "/":
                self.params += ch
            else:
                self.state = "text"
                self.Control(ch, self.params)
        elif self.state == "osc":
            if ch == "\a" or ch == "\x1b":
                self.state = "text"
        elif self.state == "charset":
            self.state = "text"
        elif ch == "\x1b":
            self.state = "esc"
        elif ch == "\r":
            self.col = 0
            self.wrapPending = False
        elif ch in "\n\x0b\x0c":
            self.LineFeed()
        elif ch == "\b":
            self.col = max(0, self.col - 1)
            self.wrapPending = False
        elif ch == "\t":
            self.col = min(COLUMNS - 1, (self.col // 8 + 1) * 8)
        elif ch >= " ":
            self.Put(ch)

    def Escape(self, ch):
        self.state = "text"
        if ch == "[":
            self.state, self.params = "csi", ""
        elif ch == "]":
            self.state = "osc"
        elif ch in "()*+":
            self.state = "charset"
        elif ch == "7":
            self.saved = (self.row, self.col)
        elif ch == "8":
            self.row, self.col = self.saved
            self.Clamp()
        elif ch == "D":
            self.LineFeed()
        elif ch == "E":
            self.col = 0
            self.LineFeed()
        elif ch == "M":
            if self.row == self.top:
                self.ScrollDown()
            else:
                self.row = max(0, self.row - 1)
        elif ch == "c":
            self.__init__()

    def Control(self, final, params):
        private = params.startswith("?") or params.startswith(">")
        fields = [int(p) if p.isdigit() else 0 for p in params.lstrip("?>").split(";")]
        n = fields[0] if fields and fields[0] > 0 else 1
        if private:
            if final == "h" and set(fields) & {47, 1047, 1049}:
                self.cells = [[" "] * COLUMNS for _ in range(ROWS)]
            return
        if final in "Hf":
            self.row = (fields[0] if fields[0] else 1) - 1
            self.col = (fields[1] if len(fields) > 1 and fields[1] else 1) - 1
        elif final == "A":
            self.row -= n
        elif final in "Be":
            self.row += n
        elif final in "Ca":
            self.col += n
        elif final == "D":
            self.col -= n
        elif final in "G`":
            self.col = n - 1
        elif final == "d":
            self.row = n - 1
        elif final == "K":
            mode = fields[0]
            line = self.cells[self.row]
            span = {0: range(self.col, COLUMNS), 1: range(0, self.col + 1)}.get(mode, range(COLUMNS))
            for c in span:
                line[c] = " "
            return
        elif final == "J":
            mode = fields[0]
            if mode == 0:
                rows = range(self.row + 1, ROWS)
                self.Control("K", "0")
            elif mode == 1:
                rows = range(0, self.row)
                self.Control("K", "1")
            else:
                rows = range(ROWS)
            for r in rows:
                self.cells[r] = [" "] * COLUMNS
            return
        elif final == "X":
            for c in range(self.col, min(COLUMNS, self.col + n)):
                self.cells[self.row][c] = " "
            return
        elif final == "@":
            line = self.cells[self.row]
            line[self.col:self.col] = [" "] * n
            del line[COLUMNS:]
            return
        elif final == "P":
            line = self.cells[self.row]
            del line[self.col:self.col + n]
            line.extend([" "] * (COLUMNS - len(line)))
            return
        elif final in "LM" and self.top <= self.row <= self.bottom:
            top = self.top
            self.top = self.row
            (self.ScrollDown if final == "L" else self.ScrollUp)(min(n, self.bottom - self.row + 1))
            self.top = top
            self.col = 0
        elif final == "S":
            self.ScrollUp(n)
            return
        elif final == "T":
            self.ScrollDown(n)
            return
        elif final == "r":
            self.top = (fields[0] if fields[0] else 1) - 1
            self.bottom = (fields[1] if len(fields) > 1 and fields[1] else ROWS) - 1
            self.row = self.col = 0
        elif final == "b":
            last = self.cells[self.row][self.col - 1] if self.col > 0 else " "
            for _ in range(n):
                self.Put(last)
            return
        else:
            return  # colours (m), modes (h, l) and reports are not part of the picture
        self.Clamp()


class Session:
    def __init__(self, program, directory):
        self.screen = Screen()
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            try:
                os.chdir(directory)
                fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
                env = {k: v for k, v in os.environ.items() if k not in ("LINES", "COLUMNS")}
                env["TERM"] = "xterm-256color"
                env["LANG"] = "C.UTF-8"
                env.pop("LC_ALL", None)
                os.execve(program, [program], env)
            finally:
                os._exit(127)

    def Pump(self, seconds):
        ready, _, _ = select.select([self.fd], [], [], seconds)
        if not ready:
            return True
        try:
            data = os.read(self.fd, 65536)
        except OSError:  # the program has gone and closed the terminal
            return False
        if not data:
            return False
        self.screen.Feed(data)
        return True

    def WaitFor(self, what, row, text):
        deadline = time.monotonic() + TIMEOUT
        while text not in self.screen.Text(row):
            left = deadline - time.monotonic()
            if left <= 0:
                Fail(f"{what}: {text!r} not on row {row + 1}", self.screen)
            if not self.Pump(min(left, 0.1)):
                Fail(f"{what}: the program ended before {text!r} was on row {row + 1}", self.screen)

    def Send(self, data):
        os.write(self.fd, data)

    def WaitForExit(self):
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid == self.pid:
                return os.waitstatus_to_exitcode(status)
            if not self.Pump(0.05):
                time.sleep(0.01)
        os.kill(self.pid, signal.SIGKILL)
        os.waitpid(self.pid, 0)
        Fail("the program did not end after ESC and j", self.screen)


def Fail(message, screen):
    print(f"pty_session: {message}; the screen was:\n{screen.All()}", file=sys.stderr)
    sys.exit(1)


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    session = Session(os.path.abspath(sys.argv[1]), sys.argv[2])
    session.WaitFor("title line", 0, "geen")
    session.WaitFor("title line", 0, "??-??-??")
    session.WaitFor("start-up message", ROWS - 1,
                    "Geen files gevonden in de opgegeven directory van opgegeven filenaam.")
    # ESC on its own: what follows within the terminal's escape delay would be
    # read as part of one key.
    session.Send(b"\x1b")
    session.WaitFor("quit question", ROWS - 1, "Stoppen met LORVAN. Zeker weten? (j/n)")
    session.Send(b"j")
    code = session.WaitForExit()
    if code != 0:
        Fail(f"exit code {code} after ESC and j, expected 0", session.screen)
    print("pty_session: title line, missing-catalog message, quit with exit code 0: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Runs lorvan in a real xterm (on the X display of DISPLAY, normally Xvfb)
with TERM=xterm-256color, at 80x25 and at 80x24, sends keys through X with
xdotool, takes screenshots and reads the colours back from the pixels.

Usage: xterm_screens.py LORVAN SHOTS_DIR

In each xterm the shell first shows swatches of the 256-colour entries the PC
colours map to, so that the values expected below are checked against
xterm's own palette; then lorvan runs in a directory with a small catalog:
the first page, Down, a search for the text on the file's last line (the hit
page with its question), ESC, ESC and j. The PNGs are kept in SHOTS_DIR. At
80x25 the colours of the title, a text cell, the bright line and a hit cell
must be the PC colours' nearest 256-colour entries; at 80x24 every text row
must be in view (rows 1-23 show what rows 2-24 show at 80x25), the last row
the key bar before the first key, then the title line, and on the hit page
the question with the title's number beside it. xterm's log of what lorvan
wrote must hold no palette change (OSC 4). Prints what it read and what it
expected; exits 1 when anything differs.
"""

import array
import collections
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

COLUMNS = 80
TOLERANCE = 4  # per channel, in units of 0-255
SETTLE_SECONDS = 5.0  # bound on each wait for the screen; lorvan needs milliseconds
POLL_SECONDS = 0.04
SEARCH_TEXT = "krokodil"
LAST_LINE = "Regel 40: de laatste regel noemt de KROKODIL van de catalogus."
HIT_COLUMN = LAST_LINE.index(SEARCH_TEXT.upper()) + 1  # 1-based

# The PC's colours and the xterm 256-colour entries that stand for them:
# the 6x6x6 cube (levels 0, 95, 135, 175, 215, 255) and the grey ramp 8+10k.
# Nearest: black 16 #000000, blue 19 #0000AF, light grey 248 #A8A8A8, light
# green 83 #5FFF5F, yellow 227 #FFFF5F, white 231 #FFFFFF.
PC_COLOURS = {
    "black": 0x000000, "blue": 0x0000AA, "light grey": 0xAAAAAA,
    "light green": 0x55FF55, "yellow": 0xFFFF55, "white": 0xFFFFFF,
}
CUBE_LEVELS = (0, 95, 135, 175, 215, 255)


def Channels(rgb):
    return (rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF


def Hex(rgb):
    return f"#{rgb:06X}"


def PaletteEntry(index):
    """The RGB of xterm's default colour INDEX (16 to 255)."""
    if index >= 232:
        grey = 8 + 10 * (index - 232)
        return grey * 0x010101
    i = index - 16
    r, g, b = CUBE_LEVELS[i // 36], CUBE_LEVELS[(i // 6) % 6], CUBE_LEVELS[i % 6]
    return (r << 16) | (g << 8) | b


def NearestEntry(rgb):
    """The 256-colour entry (16 to 255) nearest to RGB; the first on a tie."""
    target = Channels(rgb)
    return min(range(16, 256),
               key=lambda i: sum((a - b) ** 2 for a, b in zip(Channels(PaletteEntry(i)), target)))


ENTRY = {name: NearestEntry(rgb) for name, rgb in PC_COLOURS.items()}


def EntryColour(name):
    """The RGB that PC colour NAME must be drawn with: its entry's."""
    return PaletteEntry(ENTRY[name])


def Near(read, expected):
    return all(abs(a - b) <= TOLERANCE for a, b in zip(Channels(read), Channels(expected)))


class Shot:
    """One screenshot of the xterm window (xwd, 24 or 32 bits a pixel) as
    0xRRGGBB values, with the window cut into rows x 80 cells."""

    def __init__(self, data, rows):
        header = struct.unpack(">25I", data[:100])
        size, width, height = header[0], header[4], header[5]
        byteOrder, bitsPerPixel, bytesPerLine, ncolours = header[7], header[11], header[12], header[19]
        masks = header[14:17]
        if bitsPerPixel != 32 or masks != (0xFF0000, 0xFF00, 0xFF):
            raise RuntimeError(f"xwd image of {bitsPerPixel} bits a pixel, masks {masks}: only 32-bit RGB is read")
        pixels = array.array("I")
        assert pixels.itemsize == 4
        start = size + 12 * ncolours
        pixels.frombytes(data[start:start + bytesPerLine * height])
        if (byteOrder == 0) != (sys.byteorder == "little"):
            pixels.byteswap()
        stride = bytesPerLine // 4
        self.width, self.height, self.rows = width, height, rows
        self.pixels = [p & 0xFFFFFF for y in range(height) for p in pixels[y * stride:y * stride + width]]
        if width % COLUMNS or height % rows:
            raise RuntimeError(f"the xterm window is {width}x{height} pixels, not a whole number of "
                               f"{COLUMNS}x{rows} cells")
        self.cellWidth, self.cellHeight = width // COLUMNS, height // rows

    def Cells(self, row, first=1, last=COLUMNS):
        """The pixels of the cells FIRST to LAST of ROW (1-based), row by row."""
        x0, x1 = (first - 1) * self.cellWidth, last * self.cellWidth
        out = []
        for y in range((row - 1) * self.cellHeight, row * self.cellHeight):
            out.extend(self.pixels[y * self.width + x0:y * self.width + x1])
        return out

    def Colours(self, row, first=1, last=COLUMNS):
        """(foreground, background) of cells holding glyphs: the background is
        the most frequent colour, the foreground the most frequent other one
        (None where the cells are blank)."""
        counts = collections.Counter(self.Cells(row, first, last)).most_common(2)
        return (counts[1][0] if len(counts) > 1 else None), counts[0][0]

    def SavePng(self, path):
        raw = bytearray()
        for y in range(self.height):
            raw.append(0)  # no filter
            for p in self.pixels[y * self.width:(y + 1) * self.width]:
                raw += bytes(Channels(p))

        def Chunk(kind, body):
            return (struct.pack(">I", len(body)) + kind + body +
                    struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n" + Chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0))
                    + Chunk(b"IDAT", zlib.compress(bytes(raw), 6)) + Chunk(b"IEND", b""))


class Report:
    """Collects the checks; every one is printed, the failures counted."""

    def __init__(self):
        self.failures = 0

    def Check(self, ok, text):
        print(f"   {'ok  ' if ok else 'FAIL'} {text}")
        if not ok:
            self.failures += 1
        return ok

    def Colour(self, what, read, expected):
        fg, bg = read
        efg, ebg = expected
        shown = lambda c: "none" if c is None else Hex(c)
        ok = fg is not None and Near(fg, efg) and Near(bg, ebg)
        self.Check(ok, f"{what}: read {shown(fg)} on {shown(bg)}, expected {Hex(efg)} on {Hex(ebg)}")


def Run(command, timeout=5, check=True):
    return subprocess.run(command, capture_output=True, timeout=timeout, check=check)


class XtermSession:
    """lorvan in one xterm of 80 x ROWS cells, started from a shell that first
    shows the palette swatches and waits for the file 'go'."""

    SWATCHES = ("black", "blue", "light grey", "yellow", "white", "light green")

    def __init__(self, lorvan, catalog, work, rows):
        self.rows, self.work = rows, work
        self.log = os.path.join(work, f"xterm-{rows}.log")
        self.exitFile = os.path.join(work, f"exit-{rows}")
        self.go = os.path.join(work, f"go-{rows}")
        ready = os.path.join(work, f"ready-{rows}")
        swatches = "".join(f"\\033[48;5;{ENTRY[name]}m  " for name in self.SWATCHES)
        shell = os.path.join(work, f"inner-{rows}.sh")
        with open(shell, "w") as f:
            f.write(f"printf '\\033[H\\033[2J{swatches}\\033[0m'\n"
                    f": > '{ready}'\n"
                    f"n=0; while [ ! -e '{self.go}' ] && [ $n -lt 200 ]; do sleep 0.05; n=$((n + 1)); done\n"
                    f"cd '{catalog}' && TERM=xterm-256color '{lorvan}'\n"
                    f"echo $? > '{self.exitFile}'\n")
        self.title = f"lorvan-xterm-{rows}-{os.getpid()}"
        # -b 0 -bw 0: no border, so the window is exactly the cells; -l logs
        # every byte the terminal is sent.
        self.xterm = subprocess.Popen(
            ["xterm", "-geometry", f"{COLUMNS}x{rows}+0+0", "-b", "0", "-bw", "0", "-u8", "-fn", "fixed",
             "-tn", "xterm-256color", "-T", self.title, "-xrm", "XTerm*allowTitleOps: false",
             "-l", "-lf", self.log, "-e", "sh", shell],
            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
            env=dict(os.environ, LANG="C.UTF-8", LC_ALL="C.UTF-8"))
        self.window = None
        deadline = time.monotonic() + SETTLE_SECONDS
        while time.monotonic() < deadline and (self.window is None or not os.path.exists(ready)):
            if self.xterm.poll() is not None:
                raise RuntimeError(f"xterm ended at once: {self.xterm.stderr.read().decode(errors='replace')}")
            if self.window is None:
                found = Run(["xdotool", "search", "--name", f"^{self.title}$"], check=False).stdout.split()
                self.window = found[0].decode() if found else None
            time.sleep(POLL_SECONDS)
        if self.window is None or not os.path.exists(ready):
            raise RuntimeError(f"xterm 80x{rows} did not come up within {SETTLE_SECONDS} s")
        # The keys go through XTEST to the window with the input focus.
        Run(["xdotool", "mousemove", "2000", "2000"], check=False)
        Run(["xdotool", "windowfocus", self.window])
        self.last = None

    def Capture(self):
        return Run(["xwd", "-silent", "-id", self.window]).stdout

    def Settle(self, what):
        """Waits until the window differs from the last settled picture and then
        stays the same for three captures in a row."""
        deadline = time.monotonic() + SETTLE_SECONDS
        previous, same = None, 0
        while time.monotonic() < deadline:
            data = self.Capture()
            if data != self.last:
                same = same + 1 if data == previous else 0
                if same >= 2:
                    self.last = data
                    return Shot(data, self.rows)
            previous = data
            time.sleep(POLL_SECONDS)
        raise RuntimeError(f"80x{self.rows}, {what}: the screen did not change and settle within {SETTLE_SECONDS} s")

    def Keys(self, *keys):
        Run(["xdotool", "key", "--delay", "30", *keys])

    def Type(self, text):
        Run(["xdotool", "type", "--delay", "30", text])

    def Start(self):
        with open(self.go, "w"):
            pass

    def WaitForExit(self):
        """lorvan's exit code, or None when it has not ended in time."""
        deadline = time.monotonic() + SETTLE_SECONDS
        while time.monotonic() < deadline:
            if os.path.exists(self.exitFile):
                with open(self.exitFile) as f:
                    code = f.read().strip()
                if code:
                    return int(code)
            time.sleep(POLL_SECONDS)
        return None

    def Close(self):
        """Ends xterm (it ends by itself once the shell has) and returns its log."""
        try:
            self.xterm.wait(timeout=SETTLE_SECONDS if os.path.exists(self.exitFile) else 0.2)
        except subprocess.TimeoutExpired:
            self.xterm.kill()
            self.xterm.wait()
        try:
            with open(self.log, "rb") as f:
                return f.read()
        except OSError:
            return None


def WriteCatalog(directory):
    lines = [f"Regel {n:02d}: titel {n:02d} van de catalogus, met een korte omschrijving." for n in range(1, 40)]
    lines.append(LAST_LINE)
    with open(os.path.join(directory, "VORDANE.VDN"), "wb") as f:
        f.write("".join(line + "\r\n" for line in lines).encode("ascii"))


def RunSize(lorvan, catalog, work, rows, shots, report):
    """One run at 80 x ROWS: the palette swatches, then lorvan's first page,
    Down, the hit page and the quit. Returns the screenshots by name."""
    print(f"   xterm 80x{rows}:")
    session = XtermSession(lorvan, catalog, work, rows)
    taken = {}
    try:
        taken["swatches"] = session.Settle("the palette swatches")
        for i, name in enumerate(XtermSession.SWATCHES):
            entry = ENTRY[name]
            _, read = taken["swatches"].Colours(1, 2 * i + 1, 2 * i + 2)
            report.Check(Near(read, PaletteEntry(entry)),
                         f"xterm's colour {entry} (for PC {name} {Hex(PC_COLOURS[name])}): "
                         f"read {Hex(read)}, expected {Hex(PaletteEntry(entry))}")
        session.Start()
        taken["first"] = session.Settle("the first page")
        session.Keys("Down")
        taken["down"] = session.Settle("Down")
        session.Keys("z")
        session.Type(SEARCH_TEXT)
        session.Keys("Return")
        taken["hit"] = session.Settle("the hit page")
        session.Keys("Escape")
        session.Settle("ESC at the next-hit question")
        session.Keys("Escape")
        session.Settle("the quit question")
        session.Keys("j")
        code = session.WaitForExit()
        report.Check(code == 0, f"ESC, j: lorvan ended with exit code {code}, expected 0" if code is not None
                     else f"ESC, j: lorvan had not ended {SETTLE_SECONDS} s later")
    finally:
        log = session.Close()
        for name, shot in taken.items():
            shot.SavePng(os.path.join(shots, f"80x{rows}-{name}.png"))
    if log is None:
        report.Check(False, "xterm's log of what lorvan wrote is missing")
    else:
        report.Check(b"\x1b]4;" not in log,
                     f"no palette change (OSC 4) among the {len(log)} bytes written to the terminal")
    return taken


def CheckColours(report, size, title, text, hit, hitRow):
    """The colours of the title, a text cell, the bright line and a hit cell.
    TITLE and TEXT are (shot, row) of the title line and of the first text row."""
    black, blue = EntryColour("black"), EntryColour("blue")
    report.Colour(f"{size} title line (terminal row {title[1]})", title[0].Colours(title[1]),
                  (EntryColour("yellow"), black))
    report.Colour(f"{size} text, first text row (terminal row {text[1]})", text[0].Colours(text[1]),
                  (EntryColour("light grey"), blue))
    report.Colour(f"{size} bright line (terminal row {hitRow}, columns 1-{HIT_COLUMN - 1})",
                  hit.Colours(hitRow, 1, HIT_COLUMN - 1), (EntryColour("white"), blue))
    last = HIT_COLUMN + len(SEARCH_TEXT) - 1
    report.Colour(f"{size} hit (terminal row {hitRow}, columns {HIT_COLUMN}-{last})",
                  hit.Colours(hitRow, HIT_COLUMN, last), (EntryColour("light green"), black))


def RowsShown(small, large):
    """For each row of SMALL, the row of LARGE with the same pixels (0: none)."""
    return [next((r for r in range(1, large.rows + 1) if small.Cells(s) == large.Cells(r)), 0)
            for s in range(1, small.rows + 1)]


def CheckRows24(report, what, small, large, lastRow):
    """Rows 1-23 at 80x24 must show rows 2-24 of 80x25; the last row what LASTROW
    says: a row of 80x25, or (row, cells 1-71, row for cells 72-80)."""
    shown = RowsShown(small, large)
    report.Check(shown[:23] == list(range(2, 25)),
                 f"80x24 {what}: terminal rows 1-23 show the 80x25 rows {Compact(shown[:23])}, expected 2-24")
    if isinstance(lastRow, int):
        report.Check(shown[23] == lastRow, f"80x24 {what}: the last row shows the 80x25 row "
                                           f"{shown[23] or 'none'}, expected {lastRow}")
        return
    row, numberRow = lastRow
    text = small.Cells(24, 1, 71) == large.Cells(row, 1, 71)
    number = small.Cells(24, 72, 80) == large.Cells(numberRow, 72, 80)
    report.Check(text and number, f"80x24 {what}: the last row holds row {row}'s columns 1-71 "
                                  f"({'yes' if text else 'no'}) and row {numberRow}'s number in 72-80 "
                                  f"({'yes' if number else 'no'})")


def Compact(rows):
    """1,2,3,5 as '1-3, 5'; 0 as 'none'."""
    parts, i = [], 0
    while i < len(rows):
        j = i
        while j + 1 < len(rows) and rows[i] and rows[j + 1] == rows[j] + 1:
            j += 1
        name = lambda r: str(r) if r else "none"
        parts.append(name(rows[i]) if i == j else f"{rows[i]}-{rows[j]}")
        i = j + 1
    return ", ".join(parts)


def main():
    if len(sys.argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    lorvan, shots = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    os.makedirs(shots, exist_ok=True)
    for old in os.listdir(shots):
        if old.endswith(".png"):
            os.remove(os.path.join(shots, old))
    report = Report()
    work = tempfile.mkdtemp(prefix="lorvan-xterm-")
    try:
        catalog = os.path.join(work, "catalog")
        os.mkdir(catalog)
        WriteCatalog(catalog)
        large = RunSize(lorvan, catalog, work, 25, shots, report)
        small = RunSize(lorvan, catalog, work, 24, shots, report)
    except (RuntimeError, subprocess.SubprocessError, OSError) as e:
        print(f"   FAIL {e}\n   screenshots taken: {shots}")
        return 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("   colours read from the pixels:")
    # The file's last line is the hit: the page holds the last 23 lines, the
    # hit on its bottom text row (screen row 24).
    CheckColours(report, "80x25", (large["first"], 1), (large["first"], 2), large["hit"], 24)
    CheckColours(report, "80x24", (small["down"], 24), (small["first"], 1), small["hit"], 23)
    print("   80x24 against 80x25:")
    CheckRows24(report, "first page", small["first"], large["first"], 25)
    CheckRows24(report, "after Down", small["down"], large["down"], 1)
    CheckRows24(report, "hit page", small["hit"], large["hit"], (25, 1))
    print(f"   screenshots: {shots}")
    if report.failures:
        print(f"   {report.failures} check(s) failed")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

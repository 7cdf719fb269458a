// The console model. Coordinates are kept absolute; the operations take and
// give them relative to the text window, as the PC console does.
#include "platform/console.h"

#include <algorithm>

namespace lorvan {

// Keeps a text screen in memory as character and attribute byte pairs, along with cursor, window
// and keyboard state, and reports it to a replaceable backend. Output goes through Touched, which
// checks for a break, counts the operation and now and then lets the backend present; glyphs then
// pass through PutGlyph, LineFeed and ScrollWindowUp. Calls that wait or present hand the backend
// a fresh View of the shared state. StartConsole has to run first, since it blanks the cells and
// installs the backend; without a backend the model still updates, but nothing is shown.
ConsoleState console;
volatile std::sig_atomic_t breakRequested = 0;
volatile std::sig_atomic_t breakExitCode = 255;

namespace {

ConsoleBackend* backend = nullptr;
// BusyTick asks the clock only every so many operations.
constexpr unsigned kOpsPerTick = 256;
// Every drawing operation and busy tick, counted: a poll that sees the count
// move knows the program drew something since the poll before.
uint64_t operations = 0;

ConsoleView View() {
    const bool pageWindow = console.windowLeft == 1 && console.windowRight == kScreenColumns &&
                            console.windowTop == 2 && console.windowBottom == kScreenRows - 1;
    // The view points at the live cells and key bar row rather than copying them, so later drawing
    // shows through it, while the cursor and the counter are fixed at this moment.
    return ConsoleView{&console.cells,
                       console.cursorColumn,
                       console.cursorRow,
                       !CursorHidden(),
                       static_cast<uint8_t>(console.cursorStart & 0x1F),
                       console.cursorEnd,
                       operations,
                       console.keyBarMarked ? console.keyBarRow.data() : nullptr,
                       console.keyRead,
                       pageWindow};
}

void Touched() {
    // The break check comes before any change to the cells, so a pending break ends the program at
    // the next operation.
    CheckBreak();
    ++operations;
    if (++console.opsSinceTick >= kOpsPerTick) {
        console.opsSinceTick = 0;
        if (backend) backend->BusyTick(View());
    }
}

void BlankRow(int row, int left, int right, uint8_t attribute) {
    for (int c = left; c <= right; ++c) {
        const int o = CellOffset(c, row);
        console.cells[o] = ' ';
        console.cells[o + 1] = attribute;
    }
}

// Scrolls the text window up one row; the new bottom row is blank.
void ScrollWindowUp() {
    // Rows are copied from the top down, so each source row is read before it is overwritten. In a
    // window one row high the loop does not run and the row is just blanked.
    for (int r = console.windowTop; r < console.windowBottom; ++r) {
        std::copy_n(&console.cells[CellOffset(console.windowLeft, r + 1)],
                    (console.windowRight - console.windowLeft + 1) * 2,
                    &console.cells[CellOffset(console.windowLeft, r)]);
    }
    BlankRow(console.windowBottom, console.windowLeft, console.windowRight, console.textAttribute);
}

// The column is left as it is; a caller that wants the start of the next row sends 13 as well.
void LineFeed() {
    if (console.cursorRow < console.windowBottom) {
        ++console.cursorRow;
    } else {
        ScrollWindowUp();
    }
}

void PutGlyph(uint8_t c) {
    const int o = CellOffset(console.cursorColumn, console.cursorRow);
    console.cells[o] = c;
    console.cells[o + 1] = console.textAttribute;
    // The wrap happens as soon as the last column is filled, not at the next character, so a glyph
    // in the bottom right corner of the window scrolls it at once.
    if (console.cursorColumn < console.windowRight) {
        ++console.cursorColumn;
    } else {
        console.cursorColumn = console.windowLeft;
        LineFeed();
    }
}

}  // namespace

void StartConsole(ConsoleBackend* newBackend) {
    console = ConsoleState{};
    operations = 0;
    for (int r = 1; r <= kScreenRows; ++r) BlankRow(r, 1, kScreenColumns, 0x07);
    backend = newBackend;
    uint8_t mode = backend ? backend->VideoMode() : 3;
    // Only the text modes stay in force; anything else becomes 80x25 colour text.
    if (mode > 3 && mode != 7) mode = 3;
    console.videoMode = mode;
    console.cursorStart = mode == 7 ? 11 : 6;
    console.cursorEnd = mode == 7 ? 12 : 7;
    // breakRequested is left alone: a Ctrl-C before the console started still counts.
}

ConsoleBackend* CurrentBackend() { return backend; }

void CheckBreak() {
    // Break does not return, so with a backend a set flag ends the program here; without one the
    // flag stays set and the call does nothing.
    if (breakRequested && backend) backend->Break(breakExitCode);
}

// Bounds are absolute and inclusive. A window that does not fit the screen is ignored whole,
// leaving the old window and cursor; an accepted one sends the cursor to its top left.
void SetTextWindow(int left, int top, int right, int bottom) {
    if (left < 1 || left > right || right > kScreenColumns) return;
    if (top < 1 || top > bottom || bottom > kScreenRows) return;
    console.windowLeft = left;
    console.windowTop = top;
    console.windowRight = right;
    console.windowBottom = bottom;
    console.cursorColumn = left;
    console.cursorRow = top;
}

void MoveCursor(int column, int row) {
    // With a window starting at row 2, row 1 becomes screen row 2. A target outside the window
    // leaves the cursor where it was.
    const int c = console.windowLeft + column - 1;
    const int r = console.windowTop + row - 1;
    if (column < 1 || row < 1 || c > console.windowRight || r > console.windowBottom) return;
    console.cursorColumn = c;
    console.cursorRow = r;
}

int CursorColumn() { return console.cursorColumn - console.windowLeft + 1; }
int CursorRow() { return console.cursorRow - console.windowTop + 1; }

void ClearWindow() {
    Touched();
    for (int r = console.windowTop; r <= console.windowBottom; ++r) {
        BlankRow(r, console.windowLeft, console.windowRight, console.textAttribute);
    }
    console.cursorColumn = console.windowLeft;
    console.cursorRow = console.windowTop;
}

void ClearToLineEnd() {
    Touched();
    BlankRow(console.cursorRow, console.cursorColumn, console.windowRight, console.textAttribute);
}

void SetForeground(int colour) {
    // The mask keeps just the background bits, so bit 7 is cleared too: 9Fh with colour 7 gives
    // 17h.
    console.textAttribute = static_cast<uint8_t>((console.textAttribute & 0x70) | (colour & 0x0F));
}
void SetBackground(int colour) {
    // Bit 7 and the foreground survive here: 1Eh with colour 4 gives 4Eh.
    console.textAttribute = static_cast<uint8_t>((console.textAttribute & 0x8F) | ((colour & 7) << 4));
}
void SetIntensity() { console.textAttribute |= 0x08; }
void ClearIntensity() { console.textAttribute &= static_cast<uint8_t>(~0x08); }

void WriteChar(uint8_t c) {
    Touched();
    switch (c) {
        case 7:
            if (backend) backend->Bell();
            break;
        case 8:
            // Stops at the window's left edge without going up a row, and erases nothing.
            if (console.cursorColumn > console.windowLeft) --console.cursorColumn;
            break;
        case 13:
            console.cursorColumn = console.windowLeft;
            break;
        case 10:
            LineFeed();
            break;
        default:
            PutGlyph(c);
    }
}

void WriteText(std::string_view text) {
    for (char c : text) WriteChar(static_cast<uint8_t>(c));
}

void NewLine() {
    WriteChar(13);
    WriteChar(10);
}

void WriteGlyphs(std::string_view text) {
    // The whole text counts as one operation, whereas WriteText counts one per character.
    Touched();
    for (char c : text) PutGlyph(static_cast<uint8_t>(c));
}

uint8_t ReadKey() {
    CheckBreak();
    // The second half of an extended key is served from the model without asking the backend: F1
    // gives 0, then 3Bh.
    if (console.pendingScan) {
        console.pendingScan = false;
        return console.scanCode;
    }
    // With no backend every read gives Esc, so a caller never blocks.
    if (!backend) return 27;
    const KeyEvent key = backend->TakeKey(View());
    console.keyRead = true;
    // TakeKey may block for long, so a break that came in meanwhile is acted on before the key is
    // used.
    CheckBreak();
    if (key.character == 0) {
        console.pendingScan = true;
        console.scanCode = key.scanCode;
    }
    return key.character;
}

bool KeyWaiting() {
    CheckBreak();
    // A scan code still owed counts as a waiting key, or a caller that polls first could leave it
    // unread.
    if (console.pendingScan) return true;
    return backend && backend->PollKey(View());
}

void WaitUntilKeyWaiting() {
    CheckBreak();
    if (console.pendingScan || !backend) return;
    backend->WaitForKey(View());
    CheckBreak();
}

void StartTone(int hz) {
    // The timer runs at about 1193180 Hz with a 16-bit divisor: 18 Hz would need 66287, above
    // 65535, while 19 Hz needs 62798.
    if (hz <= 18) return;  // the timer's divisor would not fit
    console.toneOn = true;
    if (backend) backend->ToneOn(hz);
}

void Pause(int ms) {
    CheckBreak();
    if (backend) backend->PauseMs(ms, View());
}

void StopTone() {
    // ToneOff reaches the backend only after a StartTone that was accepted, so repeated calls are
    // harmless.
    if (!console.toneOn) return;
    console.toneOn = false;
    if (backend) backend->ToneOff();
}

void SetCursorShape(uint8_t start, uint8_t end) {
    console.cursorStart = start;
    console.cursorEnd = end;
}

bool CursorHidden() { return (console.cursorStart & 0x20) != 0; }

uint8_t BiosVideoMode() { return console.videoMode; }

void BiosScrollDown(int lines, uint8_t attribute, int left, int top, int right, int bottom) {
    Touched();
    // BIOS coordinates are 0-based; clip them to the screen.
    left = std::clamp(left, 0, kScreenColumns - 1) + 1;
    right = std::clamp(right, 0, kScreenColumns - 1) + 1;
    top = std::clamp(top, 0, kScreenRows - 1) + 1;
    bottom = std::clamp(bottom, 0, kScreenRows - 1) + 1;
    if (left > right || top > bottom) return;
    const int height = bottom - top + 1;
    // 0 lines, or more than the region holds, blanks it all.
    if (lines == 0 || lines >= height) lines = height;
    // Copying runs from the bottom up so that no source row is overwritten before it is read. For
    // rows 3 to 6 and 1 line, 6 takes 5, 5 takes 4, 4 takes 3, and row 3 is blanked. The text
    // window and cursor play no part.
    for (int r = bottom; r >= top + lines; --r) {
        std::copy_n(&console.cells[CellOffset(left, r - lines)], (right - left + 1) * 2,
                    &console.cells[CellOffset(left, r)]);
    }
    for (int r = top; r < top + lines; ++r) BlankRow(r, left, right, attribute);
}

void MarkKeyBar() {
    // A copy is kept, so later drawing in that row does not alter what was marked.
    std::copy_n(&console.cells[CellOffset(1, kScreenRows)], kBytesPerRow, console.keyBarRow.begin());
    console.keyBarMarked = true;
}

uint8_t* ScreenMemory() { return console.cells.data(); }

void FlushScreen() {
    if (backend) backend->Present(View());
}

void BusyTick() { Touched(); }

}  // namespace lorvan

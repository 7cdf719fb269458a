// Text rows are written straight into the screen cells; only rows 1 and 25
// go through the console's teletype output.
#include "viewer/page_display.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/console.h"
#include "screenkit/video.h"
#include "viewer/viewer_state.h"

namespace lorvan {

namespace {

uint8_t* CellAt(int column, int row) { return ScreenMemory() + CellOffset(column, row); }

void DrawSpan(uint16_t pos, uint16_t count, uint16_t limit, void (*put)()) {
    viewer.drawPosition = pos;
    for (unsigned k = 1; k <= count && k <= limit; ++k) {
        if (viewer.textBuffer[viewer.drawPosition] != 0) put();
        ++viewer.drawPosition;
    }
}

// Names from the file system may hold control bytes: shown as glyphs, never obeyed.
void WriteName(std::string_view text) { WriteGlyphs(text); }

// The line number's own columns; a longer number runs left from column 80.
constexpr int kNumberFirst = 72;
constexpr int kNumberLast = 79;

// Row 1 as the title line left it, and the columns the number shown last
// covers, so that a shorter number puts the title's cells back where a long
// one ran over them (columns 80 and left of 72).
uint8_t titleCells[kScreenColumns * 2];
bool titleKept = false;
int numberLeft = kNumberFirst;
int numberRight = kNumberLast;

void KeepTitleCells() {
    std::copy_n(CellAt(1, 1), sizeof titleCells, titleCells);
    titleKept = true;
    numberLeft = kNumberFirst;
    numberRight = kNumberLast;
}

void PutBackTitleAroundNumber() {
    for (int column = numberLeft; column <= numberRight; ++column) {
        if (column >= kNumberFirst && column <= kNumberLast) continue;
        uint8_t* cell = CellAt(column, 1);
        cell[0] = titleCells[(column - 1) * 2];
        cell[1] = titleCells[(column - 1) * 2 + 1];
    }
    numberLeft = kNumberFirst;
    numberRight = kNumberLast;
}

}  // namespace

void ResetPageDisplay() {
    titleKept = false;
    numberLeft = kNumberFirst;
    numberRight = kNumberLast;
}

void PutCell() {
    *CellAt(viewer.drawColumn, viewer.drawRow) = viewer.textBuffer[viewer.drawPosition];
    ++viewer.drawColumn;
}

void PutBrightCell() {
    uint8_t* cell = CellAt(viewer.drawColumn, viewer.drawRow);
    cell[0] = viewer.textBuffer[viewer.drawPosition];
    cell[1] |= 0x08;
    ++viewer.drawColumn;
}

void PutHitCell() {
    uint8_t* cell = CellAt(viewer.drawColumn, viewer.drawRow);
    cell[0] = viewer.textBuffer[viewer.drawPosition];
    cell[1] = viewer.videoMode == 7 ? 0x09 : 0x0A;
    ++viewer.drawColumn;
}

void DrawBufferLine() {
    if (viewer.bottomLine == 0 || viewer.bottomLine > viewer.lineCount) return;
    const LineEntry& line = viewer.lineTable[viewer.bottomLine];
    viewer.drawColumn = 1;
    // An entry holds at most 80 characters and its line end, which is 0 bytes now.
    DrawSpan(line.first, static_cast<uint16_t>(line.last - line.first + 1), kLineChars, PutCell);
    BusyTick();
}

void DrawBrightSpan(uint16_t pos, uint16_t count, uint16_t limit) { DrawSpan(pos, count, limit, PutBrightCell); }

void DrawHitSpan(uint16_t pos, uint16_t count, uint16_t limit) { DrawSpan(pos, count, limit, PutHitCell); }

void DrawPage() {
    AssertPageInvariant();
    ClearWindow();
    viewer.drawRow = 2;
    while (viewer.drawRow <= 24 && viewer.bottomLine < viewer.lineCount) {
        ++viewer.bottomLine;
        ++viewer.bottomLineNumber;
        DrawBufferLine();
        ++viewer.drawRow;
    }
}

void ShowLineNumber() {
    // Row 1 as it stands counts as the title when none was drawn.
    if (!titleKept) KeepTitleCells();
    PutBackTitleAroundNumber();
    SetScreenWindow();
    MoveCursor(kNumberFirst, 1);
    SetHighlightColours();
    char digits[24];
    const int n = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(viewer.bottomLineNumber));
    if (n > kNumberLast - kNumberFirst + 1) {
        // More than eight digits: the number runs left over the end of the
        // title so that it is shown whole and row 2 stays untouched.
        numberLeft = kScreenColumns - n + 1;
        numberRight = kScreenColumns;
        MoveCursor(numberLeft, 1);
    }
    // In one write: a screen shown while busy never holds half a number.
    std::string field(digits, static_cast<size_t>(n));
    if (n < 8) field.append(static_cast<size_t>(8 - n), ' ');
    WriteGlyphs(field);
    SetNormalColours();
    SetPageWindow();
}

void DrawTitleLine(const std::string& dir) {
    MoveCursor(1, 1);
    SetHighlightColours();
    ClearToLineEnd();
    WriteChar(' ');
    // A long title is cut at the end of row 1 rather than wrapping into the text.
    std::string title = dir + viewer.fileName + " " + viewer.fileDateText;
    if (title.size() > 79) title.resize(79);
    WriteName(title);
    SetNormalColours();
    KeepTitleCells();
}

void DrawKeyBar() {
    MoveCursor(1, 25);
    SetHighlightColours();
    WriteText(kKeyBarText);
    ScreenMemory()[CellOffset(80, 25)] = ' ';
    MarkKeyBar();
    SetNormalColours();
}

void RefuseBeep() {
    if (viewer.beepEnabled) WriteChar(7);
}

void AlertTone() {
    if (!viewer.beepEnabled) return;
    StartTone(120);
    Pause(100);
    StopTone();
}

void ShowMessage(std::string_view text) {
    SetScreenWindow();
    MoveCursor(1, 25);
    SetHighlightColours();
    // Row 25 holds 79 characters; a longer message (a long directory) is cut,
    // so that the screen never scrolls.
    if (text.size() > 79) text = text.substr(0, 79);
    WriteName(text);
    for (size_t n = text.size(); n < 79; ++n) WriteChar(' ');
    SetNormalColours();
    AlertTone();
    WaitUntilKeyWaiting();
    DrawKeyBar();
    SetPageWindow();
}

}  // namespace lorvan

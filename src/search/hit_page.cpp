// The hit line is drawn in up to three spans (bright, hit, bright), each going
// on from the drawing position and column where the one before stopped. A line
// end is a 0 byte and never part of a match, so a match reaches a line's last
// byte only on a line cut at 80 bytes, its remainder drawn on the next row, or
// on the last line of a file that ends without a line end, where no row follows.
#include "search/hit_page.h"

#include "platform/console.h"
#include "screenkit/video.h"
#include "viewer/page_display.h"
#include "viewer/viewer_state.h"

namespace lorvan {

namespace {

// The hit line is the 10th text line of the page (screen row 11) when at least
// this many lines lie before it, and at least kLinesAfterHit after it.
constexpr int kLinesBeforeHit = 10;
constexpr int kLinesAfterHit = 11;

uint16_t LineBytes(uint16_t line) {
    return static_cast<uint16_t>(viewer.lineTable[line].last - viewer.lineTable[line].first + 1);
}

// The hit's line: the bytes before the match bright, the match's bytes on this
// line in the hit colours, the rest bright. True when the match reaches the
// line's last byte, so that it may go on in the next line.
bool DrawHitLine(uint16_t line, uint8_t length, uint16_t column) {
    const uint16_t first = viewer.lineTable[line].first;
    const int width = LineBytes(line);
    viewer.drawColumn = 1;
    DrawBrightSpan(first, static_cast<uint16_t>(column - 1), static_cast<uint16_t>(width));
    DrawHitSpan(static_cast<uint16_t>(first + column - 1), length, static_cast<uint16_t>(width - column + 1));
    if (column + length <= width) {
        const auto rest = static_cast<uint16_t>(width - column - length + 1);
        DrawBrightSpan(static_cast<uint16_t>(first + column - 1 + length), rest, rest);
        return false;
    }
    return true;
}

// The line after a hit that ran to the end of the line before it: the match's
// remaining `count` bytes (none when it ended exactly on that line's last
// byte) in the hit colours, the rest bright.
void DrawHitContinuation(uint16_t line, uint16_t count) {
    const uint16_t first = viewer.lineTable[line].first;
    const uint16_t width = LineBytes(line);
    viewer.drawColumn = 1;
    DrawHitSpan(first, count, width);
    if (width >= count) {
        const auto rest = static_cast<uint16_t>(width - count);
        DrawBrightSpan(static_cast<uint16_t>(first + count), rest, rest);
    }
}

}  // namespace

void ShowHitPage(uint8_t length, uint16_t column) {
    const uint16_t hitLine = viewer.bottomLine;
    const uint16_t count = viewer.lineCount;

    SetPageWindow();
    ClearWindow();

    uint16_t before = 0;  // the line before the page
    if (hitLine <= kLinesBeforeHit) {
        before = 0;
    } else if (count - hitLine < kLinesAfterHit) {
        before = count > kPageLines - 1 ? static_cast<uint16_t>(count - kPageLines) : 0;
    } else {
        before = static_cast<uint16_t>(hitLine - kLinesBeforeHit);
    }
    viewer.bottomLine = before;
    viewer.bottomLineNumber -= hitLine - before;

    viewer.drawRow = 1;
    int row = 1;
    while (row <= kPageLines && viewer.bottomLine < count) {
        ++viewer.drawRow;
        ++viewer.bottomLine;
        ++viewer.bottomLineNumber;
        if (viewer.bottomLine != hitLine) {
            DrawBufferLine();
        } else if (DrawHitLine(hitLine, length, column)) {
            ++row;
            // Not past the last row, nor past the window's last line (a match
            // that ends the file ends on it).
            if (row <= kPageLines && viewer.bottomLine < count) {
                ++viewer.drawRow;
                ++viewer.bottomLine;
                ++viewer.bottomLineNumber;
                DrawHitContinuation(viewer.bottomLine,
                                    static_cast<uint16_t>(column + length - LineBytes(hitLine) - 1));
            }
        }
        ++row;
    }

    ShowLineNumber();
    SetScreenWindow();
}

}  // namespace lorvan

// How the 80x25 screen is laid on a terminal of a given size. From 80x25 up:
// row for row at the top left. Exactly 24 lines: lines 1-23 show screen rows
// 2-24 and the last line shows row 25, or the title line (row 1) while row 25
// holds the key bar, so that no text row is hidden. Smaller than 80x24: no
// screen, one line saying how large the terminal must be.
#pragma once

#include <cstdint>
#include <string>

#include "platform/console_backend.h"
#include "platform/screen_cells.h"

namespace lorvan {

constexpr int kLeastTerminalLines = kScreenRows - 1;

// What the last line of a terminal one row short shows.
enum class LastLine {
    kRow25,            // a question, message or prompt
    kRow25WithNumber,  // the same, with the title's line number in the columns it leaves blank
    kTitle,            // the title line, in place of the key bar
    kKeyBar,           // the key bar, until the first key and while a screen lies over the page
};

struct TerminalLayout {
    bool tooSmall = false;
    int lines = kScreenRows;  // terminal lines that show the screen
    LastLine lastLine = LastLine::kRow25;
    int numberLeft = 0;  // with kRow25WithNumber: the first column of the number
};

TerminalLayout PlanLayout(const ConsoleView& view, int lines, int columns);

// The screen as the terminal shows it: row k of the result is terminal line k
// (1-based), for the layout's lines.
void ComposeScreen(const ConsoleView& view, const TerminalLayout& layout, ScreenCells& out);

// The terminal line (1-based) that shows the cursor's row, or 0 where none does.
int CursorLine(const ConsoleView& view, const TerminalLayout& layout);

// The one line shown in place of a screen that does not fit, cut to the width.
std::string TooSmallText(int lines, int columns);

}  // namespace lorvan

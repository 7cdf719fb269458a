#include "platform/terminal_layout.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace lorvan {

namespace {

constexpr int kNumberColumn = 72;  // where the title's line number starts
// A number of more digits runs left from column 72; it is looked for no
// further than this.
constexpr int kNumberColumnLeast = 60;

const uint8_t* Row(const ConsoleView& view, int row) { return &(*view.cells)[CellOffset(1, row)]; }

bool BlankCell(const uint8_t* row, int column) {
    const uint8_t c = row[(column - 1) * 2];
    return c == ' ' || c == 0;
}

bool DigitCell(const uint8_t* row, int column) {
    const uint8_t c = row[(column - 1) * 2];
    return c >= '0' && c <= '9';
}

// Row 25 as the key bar routine last drew it, and nothing drawn over it since.
bool KeyBarOnRow25(const ConsoleView& view) {
    return view.keyBarRow != nullptr && std::memcmp(view.keyBarRow, Row(view, kScreenRows), kBytesPerRow) == 0;
}

// The first column of the title's number where row 25 leaves room for all of
// it beside the cursor, or 0.
int NumberRoom(const ConsoleView& view) {
    const uint8_t* title = Row(view, 1);
    const uint8_t* bottom = Row(view, kScreenRows);
    int left = kNumberColumn;
    while (left > kNumberColumnLeast && DigitCell(title, left - 1)) --left;
    for (int c = left; c <= kScreenColumns; ++c) {
        if (!BlankCell(bottom, c)) return 0;
    }
    const bool cursorThere = view.cursorVisible && view.cursorRow == kScreenRows && view.cursorColumn >= left;
    return cursorThere ? 0 : left;
}

}  // namespace

TerminalLayout PlanLayout(const ConsoleView& view, int lines, int columns) {
    TerminalLayout layout;
    if (lines < kLeastTerminalLines || columns < kScreenColumns) {
        layout.tooSmall = true;
        layout.lines = 0;
        return layout;
    }
    if (lines >= kScreenRows) return layout;
    layout.lines = kLeastTerminalLines;
    if (KeyBarOnRow25(view)) {
        layout.lastLine = view.keyRead && view.pageWindow ? LastLine::kTitle : LastLine::kKeyBar;
    } else if ((layout.numberLeft = NumberRoom(view)) > 0) {
        layout.lastLine = LastLine::kRow25WithNumber;
    }
    return layout;
}

void ComposeScreen(const ConsoleView& view, const TerminalLayout& layout, ScreenCells& out) {
    if (layout.tooSmall) return;
    if (layout.lines >= kScreenRows) {
        out = *view.cells;
        return;
    }
    // Rows 2-24 move up one line; the last line is row 25 or the title.
    std::memcpy(&out[CellOffset(1, 1)], Row(view, 2), static_cast<size_t>(kBytesPerRow) * (kScreenRows - 2));
    uint8_t* last = &out[CellOffset(1, kLeastTerminalLines)];
    const bool title = layout.lastLine == LastLine::kTitle;
    std::memcpy(last, Row(view, title ? 1 : kScreenRows), kBytesPerRow);
    if (layout.lastLine == LastLine::kRow25WithNumber) {
        const size_t from = static_cast<size_t>(layout.numberLeft - 1) * 2;
        std::memcpy(last + from, Row(view, 1) + from, kBytesPerRow - from);
    }
    std::memset(&out[CellOffset(1, kScreenRows)], 0, kBytesPerRow);
}

int CursorLine(const ConsoleView& view, const TerminalLayout& layout) {
    if (layout.tooSmall) return 0;
    if (layout.lines >= kScreenRows) return view.cursorRow;
    if (view.cursorRow >= 2 && view.cursorRow < kScreenRows) return view.cursorRow - 1;
    const bool titleShown = layout.lastLine == LastLine::kTitle;
    const bool cursorOnTitle = view.cursorRow == 1;
    return titleShown == cursorOnTitle ? kLeastTerminalLines : 0;
}

std::string TooSmallText(int lines, int columns) {
    char text[96];
    std::snprintf(text, sizeof text, "Venster te klein: minstens %d x %d nodig, nu %d x %d", kScreenColumns,
                  kLeastTerminalLines, std::max(columns, 0), std::max(lines, 0));
    std::string shown(text);
    if (columns >= 0 && shown.size() > static_cast<size_t>(columns)) shown.resize(static_cast<size_t>(columns));
    return shown;
}

}  // namespace lorvan

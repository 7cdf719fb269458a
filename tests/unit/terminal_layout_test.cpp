// The 80x25 screen on terminals of other sizes: which row each line shows,
// the last line of a terminal one row short, the cursor, and the message of a
// terminal too small.
#include "platform/terminal_layout.h"

#include <gtest/gtest.h>

#include <string>

#include "support/screen.h"

namespace lorvan {
namespace {

// A screen whose rows tell themselves apart: row r is the letter 'A' + r - 1
// throughout, except the title's number and row 25, which each case sets.
class Screen {
public:
    // The number fills columns 72 to 80 exactly: four digits and five blanks, so none of the row's
    // letters is left in its field.
    Screen() {
        for (int r = 1; r <= kScreenRows; ++r) Fill(r, 1, kScreenColumns, static_cast<char>('A' + r - 1), 0x17);
        Put(1, 72, "4711     ", 0x0E);  // columns 72-80, as the title has them
    }
    // Columns count from 1 and `last` is included; a cell is its character byte followed by its
    // attribute byte.
    void Fill(int row, int first, int last, char c, uint8_t attr) {
        for (int col = first; col <= last; ++col) {
            cells_[CellOffset(col, row)] = static_cast<uint8_t>(c);
            cells_[CellOffset(col, row) + 1] = attr;
        }
    }
    // Nothing clips the text, so a caller keeps it within column 80.
    void Put(int row, int column, const std::string& text, uint8_t attr) {
        for (size_t i = 0; i < text.size(); ++i) {
            cells_[CellOffset(column + static_cast<int>(i), row)] = static_cast<uint8_t>(text[i]);
            cells_[CellOffset(column + static_cast<int>(i), row) + 1] = attr;
        }
    }
    // Row 25 as the key bar, marked as such.
    void KeyBar() {
        Fill(25, 1, 80, ' ', 0x0E);
        Put(25, 1, " F1=informatie  ESC=DOS", 0x0E);
        // The mark is a copy, not a pointer into the cells: a message drawn afterwards changes row
        // 25 but leaves keyBarRow as it was. The pointer leads into this object, so the view must
        // not outlive the Screen.
        std::copy_n(&cells_[CellOffset(1, 25)], kBytesPerRow, keyBar_.begin());
        view_.keyBarRow = keyBar_.data();
    }
    // A question or message on row 25, padded with blanks to `end`.
    void Message(const std::string& text, int end = 80) {
        // The row is filled with 'Y' first so that the columns past `end` hold something other
        // than blanks: with `end` 71, columns 72 to 80 stay 'Y' and occupy the number's place.
        Fill(25, 1, 80, 'Y', 0x0E);
        Fill(25, 1, end, ' ', 0x0E);
        Put(25, 1, text, 0x0E);
    }
    // Hands out the member itself, so a flag set through one call is still set at the next.
    ConsoleView& View() {
        view_.cells = &cells_;
        return view_;
    }
    const ScreenCells& cells() const { return cells_; }

private:
    ScreenCells cells_{};
    std::array<uint8_t, kBytesPerRow> keyBar_{};
    ConsoleView view_{};
};

// A case gives lines before columns, while the failure text prints columns first. The limits are
// 24 lines and 80 columns: 23 or 79 is too small and plans no lines, and anything from 25 lines up
// plans 25.
TEST(TerminalLayout, SizesFromTooSmallToLarge) {
    const struct {
        int lines, columns;
        bool tooSmall;
        int shownLines;
    } cases[] = {
        {25, 80, false, 25}, {60, 200, false, 25}, {24, 80, false, 24}, {24, 132, false, 24},
        {23, 80, true, 0},   {25, 79, true, 0},    {20, 60, true, 0},   {0, 0, true, 0},
    };
    for (const auto& c : cases) {
        Screen screen;
        const TerminalLayout layout = PlanLayout(screen.View(), c.lines, c.columns);
        EXPECT_EQ(c.tooSmall, layout.tooSmall) << c.columns << "x" << c.lines;
        EXPECT_EQ(c.shownLines, layout.lines) << c.columns << "x" << c.lines;
    }
}

TEST(TerminalLayout, WhatTheLastLineOfTwentyFourShows) {
    enum Row25 { kNeverMarked, kKeyBarAsMarked, kDrawnOverKeyBar };
    const struct {
        const char* what;
        Row25 row25;
        bool keyRead, pageWindow;
        LastLine expected;
    } cases[] = {
        {"the key bar before the first key", kKeyBarAsMarked, false, true, LastLine::kKeyBar},
        {"the key bar after a key, on the page", kKeyBarAsMarked, true, true, LastLine::kTitle},
        {"the key bar under the information screen", kKeyBarAsMarked, true, false, LastLine::kKeyBar},
        {"a question over the key bar", kDrawnOverKeyBar, true, true, LastLine::kRow25},
        {"row 25 before any key bar", kNeverMarked, true, true, LastLine::kRow25},
    };
    for (const auto& c : cases) {
        Screen screen;
        // Drawing the bar and then the message gives a row that differs from its mark; the message
        // alone leaves keyBarRow unset.
        if (c.row25 != kNeverMarked) screen.KeyBar();
        if (c.row25 != kKeyBarAsMarked) screen.Message(" Zeker weten? (j/n)", 80);
        screen.Fill(25, 72, 72, 'Q', 0x0E);  // the question leaves no room for the number
        // Draws and marks the bar again, which wipes out the 'Q' just put in column 72.
        if (c.row25 == kKeyBarAsMarked) screen.KeyBar();
        ConsoleView& view = screen.View();
        view.keyRead = c.keyRead;
        view.pageWindow = c.pageWindow;
        EXPECT_EQ(c.expected, PlanLayout(view, 24, 80).lastLine) << c.what;
    }
}

TEST(TerminalLayout, TheTitleNumberStandsBesideRow25WhereItLeavesRoom) {
    const struct {
        const char* what;
        // With 71, column 72 holds a 'Y'; with 80, the whole field is blank.
        int messageEnd;       // row 25's blanks end here; after it stand other characters
        int cursorColumn;     // on row 25; 0: the cursor is hidden
        int numberLeft;       // 0: no number
    } cases[] = {
        {"a message padded to column 80", 80, 0, 72},
        {"a text that reaches column 72", 71, 0, 0},
        {"the cursor of a prompt in column 75", 80, 75, 0},
        {"the cursor of a prompt in column 20", 80, 20, 72},
    };
    for (const auto& c : cases) {
        Screen screen;
        screen.Message(" Zoeken naar: ", c.messageEnd);
        ConsoleView& view = screen.View();
        view.cursorVisible = c.cursorColumn > 0;
        view.cursorRow = 25;
        // A hidden cursor still gets a valid column; cursorVisible alone tells the cases apart.
        view.cursorColumn = c.cursorColumn > 0 ? c.cursorColumn : 1;
        const TerminalLayout layout = PlanLayout(view, 24, 80);
        EXPECT_EQ(c.numberLeft > 0 ? LastLine::kRow25WithNumber : LastLine::kRow25, layout.lastLine) << c.what;
        EXPECT_EQ(c.numberLeft, layout.numberLeft) << c.what;
    }
    // A number of ten digits runs left from column 72: all of it is shown.
    Screen screen;
    // Ten digits from column 71 end in column 80, so the number starts one column before its usual
    // field. Row 25 is blank there too, and the expected left edge moves to 71.
    screen.Put(1, 71, "1000000000", 0x0E);
    screen.Message(" Te zoeken tekst niet (meer) gevonden.");
    EXPECT_EQ(71, PlanLayout(screen.View(), 24, 80).numberLeft);
}

TEST(TerminalLayout, TwentyFourLinesShowRowsTwoToTwentyFourAndThenTheLastLine) {
    Screen screen;
    screen.Message(" Zeker weten? (j/n)");
    ScreenCells shown{};
    const TerminalLayout withNumber = PlanLayout(screen.View(), 24, 80);
    ComposeScreen(screen.View(), withNumber, shown);
    for (int line = 1; line <= 23; ++line) {
        EXPECT_EQ(test::ScreenRow(screen.cells(), line + 1), test::ScreenRow(shown, line)) << "line " << line;
        EXPECT_EQ(0x17, test::ScreenAttr(shown, 1, line));
    }
    EXPECT_EQ(" Zeker weten? (j/n)", test::ScreenText(shown, 24, 1, 71));
    EXPECT_EQ("4711", test::ScreenText(shown, 24, 72, 80));
    EXPECT_EQ(0x0E, test::ScreenAttr(shown, 72, 24));

    screen.KeyBar();
    screen.View().keyRead = true;
    screen.View().pageWindow = true;
    ComposeScreen(screen.View(), PlanLayout(screen.View(), 24, 80), shown);
    EXPECT_EQ(test::ScreenRow(screen.cells(), 1), test::ScreenRow(shown, 24));
    EXPECT_EQ(test::ScreenRow(screen.cells(), 24), test::ScreenRow(shown, 23));

    // 25 lines and more: row for row.
    ComposeScreen(screen.View(), PlanLayout(screen.View(), 25, 80), shown);
    // Compares the attributes along with the characters.
    EXPECT_EQ(screen.cells(), shown);
}

TEST(TerminalLayout, TheCursorOnTheLineThatShowsItsRow) {
    const struct {
        int lines;
        bool titleShown;
        int cursorRow;
        int expectedLine;
    } cases[] = {
        {25, false, 25, 25}, {25, false, 1, 1},  {24, false, 25, 24}, {24, false, 2, 1},
        {24, false, 24, 23}, {24, false, 1, 0},  {24, true, 1, 24},   {24, true, 25, 0},
    };
    for (const auto& c : cases) {
        Screen screen;
        if (c.titleShown) {
            screen.KeyBar();
            screen.View().keyRead = true;
            screen.View().pageWindow = true;
        } else {
            // The prompt is 16 characters long, so the cursor in column 17 stands right behind it.
            // The blanks end at column 70, which leaves no room for the number.
            screen.Message(" Ga naar regel: ", 70);
        }
        ConsoleView& view = screen.View();
        view.cursorRow = c.cursorRow;
        view.cursorColumn = 17;
        EXPECT_EQ(c.expectedLine, CursorLine(view, PlanLayout(view, c.lines, 80)))
            << c.lines << " lines, cursor on row " << c.cursorRow;
    }
}

// The arguments are lines, then columns, but the text names columns first. The whole message takes
// 52 characters; at 26 columns it is cut right after "minstens", and at 0 nothing is left.
TEST(TerminalLayout, TheMessageOfATerminalTooSmallSaysBothSizesInItsWidth) {
    EXPECT_EQ("Venster te klein: minstens 80 x 24 nodig, nu 60 x 20", TooSmallText(20, 60));
    EXPECT_EQ("Venster te klein: minstens 80 x 24 nodig, nu 79 x 80", TooSmallText(80, 79));
    EXPECT_EQ("Venster te klein: minstens", TooSmallText(10, 26));
    EXPECT_EQ("", TooSmallText(1, 0));
}

}  // namespace
}  // namespace lorvan

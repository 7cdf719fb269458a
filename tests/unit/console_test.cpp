// Teletype output, window clipping and the video services of the console model.
#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/scripted_backend.h"
#include "support/fresh_program.h"
#include "support/screen.h"

namespace lorvan {
namespace {

// Calls the console's output, window and keyboard functions, then looks at the cells, cursor and
// attribute they leave. SetUp starts the program afresh on the scripted backend, and the tests
// change the same shared console, so each counts on that fresh start. Char and Attr take columns
// and rows of the whole screen, from 1, while CursorColumn and CursorRow count from the corner of
// the window in force. The key test starts the console again on a backend with keys of its own.
class ConsoleTest : public test::FreshProgramTest {
protected:
    void SetUp() override { test::StartFreshProgram(&backend); }
    uint8_t Char(int c, int r) const { return test::ScreenChar(console.cells, c, r); }
    uint8_t Attr(int c, int r) const { return test::ScreenAttr(console.cells, c, r); }
    ScriptedBackend backend{{}};
};

TEST_F(ConsoleTest, StartsAsAPcDoes) {
    EXPECT_EQ(0x07, console.textAttribute);
    EXPECT_EQ(1, CursorColumn());
    EXPECT_EQ(1, CursorRow());
    for (int r = 1; r <= 25; ++r) {
        for (int c = 1; c <= 80; ++c) {
            ASSERT_EQ(' ', Char(c, r));
            ASSERT_EQ(0x07, Attr(c, r));
        }
    }
}

TEST_F(ConsoleTest, TeletypeWrapsAtTheWindowEdgeAndScrollsTheWindowOnly) {
    SetTextWindow(11, 3, 20, 4);  // 10 columns, 2 rows
    console.cells[CellOffset(11, 5)] = 'x';  // below the window: must stay
    SetForeground(14);
    // Ten characters fill screen row 3, columns 11 to 20, and a and b wrap to row 4. The cursor
    // then stands at column 3, row 2 of the window, which is column 13, row 4 of the screen.
    WriteText("0123456789ab");
    EXPECT_EQ('a', Char(11, 4));
    EXPECT_EQ('b', Char(12, 4));
    EXPECT_EQ(3, CursorColumn());
    EXPECT_EQ(2, CursorRow());
    WriteText("cdefghij");  // fills row 4 to its last cell: the window scrolls
    EXPECT_EQ('a', Char(11, 3));
    EXPECT_EQ(' ', Char(11, 4));
    EXPECT_EQ(1, CursorColumn());
    EXPECT_EQ(2, CursorRow());
    EXPECT_EQ('x', Char(11, 5));
    EXPECT_EQ(' ', Char(10, 3));  // left of the window untouched
}

TEST_F(ConsoleTest, ControlBytesMoveTheCursorAndShowNothing) {
    WriteText("abc");
    WriteChar(8);
    EXPECT_EQ(3, CursorColumn());
    WriteChar(7);
    EXPECT_EQ(1, backend.bells);
    EXPECT_EQ(3, CursorColumn());
    WriteChar(13);
    EXPECT_EQ(1, CursorColumn());
    WriteChar(8);  // not past column 1
    EXPECT_EQ(1, CursorColumn());
    WriteChar(10);
    EXPECT_EQ(2, CursorRow());
    EXPECT_EQ('c', Char(3, 1));  // backspace erases nothing
}

TEST_F(ConsoleTest, GlyphOutputShowsControlBytes) {
    // The literal is in two parts because b is a hex digit and would otherwise be read into the
    // escape before it.
    WriteGlyphs(std::string_view("a\x07\x0a" "b", 4));
    EXPECT_EQ(0x07, Char(2, 1));
    EXPECT_EQ(0x0A, Char(3, 1));
    EXPECT_EQ('b', Char(4, 1));
    EXPECT_EQ(0, backend.bells);
}

TEST_F(ConsoleTest, WritingTheBottomRightCellScrollsTheScreen) {
    MoveCursor(1, 1);
    WriteChar('t');
    MoveCursor(80, 25);
    WriteChar('z');
    EXPECT_EQ('z', Char(80, 24));
    EXPECT_EQ(' ', Char(1, 1));
}

TEST_F(ConsoleTest, InvalidWindowsAndCursorPositionsAreIgnored) {
    // Columns and rows 5 to 10 make a window of 6 by 6. The three calls after it are refused, for
    // a column 0, a right edge left of the left one and a column 81, and leave this window
    // standing.
    SetTextWindow(5, 5, 10, 10);
    SetTextWindow(0, 1, 80, 25);
    SetTextWindow(10, 1, 9, 25);
    SetTextWindow(1, 1, 81, 25);
    MoveCursor(7, 6);  // outside the 6x6 window
    MoveCursor(0, 1);
    EXPECT_EQ(1, CursorColumn());
    EXPECT_EQ(1, CursorRow());
    MoveCursor(6, 6);
    EXPECT_EQ(6, CursorColumn());
    ClearWindow();
    EXPECT_EQ(1, CursorColumn());
}

TEST_F(ConsoleTest, AttributeSetters) {
    // All bits are set, so that the setters show what they keep: SetBackground(1) changes the
    // three background bits and leaves blink and foreground, 0x80 + 0x10 + 0x0F = 0x9F.
    console.textAttribute = 0xFF;
    SetBackground(1);
    EXPECT_EQ(0x9F, console.textAttribute);
    SetForeground(7);  // the foreground setter clears the blink bit too
    EXPECT_EQ(0x17, console.textAttribute);
    SetIntensity();
    EXPECT_EQ(0x1F, console.textAttribute);
    ClearIntensity();
    EXPECT_EQ(0x17, console.textAttribute);
}

TEST_F(ConsoleTest, ClearToLineEndBlanksToTheWindowEdgeAndKeepsTheCursor) {
    WriteText("abcdef");
    MoveCursor(3, 1);
    SetBackground(1);
    ClearToLineEnd();
    EXPECT_EQ('b', Char(2, 1));
    EXPECT_EQ(' ', Char(3, 1));
    EXPECT_EQ(0x17, Attr(80, 1));
    EXPECT_EQ(0x07, Attr(2, 1));
    EXPECT_EQ(3, CursorColumn());
}

TEST_F(ConsoleTest, ScrollDownMovesRowsAndBlanksInTheGivenAttribute) {
    for (int r = 1; r <= 5; ++r) console.cells[CellOffset(1, r)] = static_cast<uint8_t>('0' + r);
    // The corners count from 0, so rows 1 to 3 are screen rows 2 to 4. The 4 is pushed out at the
    // bottom, and row 5 lies outside.
    BiosScrollDown(1, 0x17, 0, 1, 79, 3);  // screen rows 2-4
    EXPECT_EQ('1', Char(1, 1));
    EXPECT_EQ(' ', Char(1, 2));
    EXPECT_EQ(0x17, Attr(1, 2));
    EXPECT_EQ('2', Char(1, 3));
    EXPECT_EQ('3', Char(1, 4));
    EXPECT_EQ('5', Char(1, 5));
    BiosScrollDown(0, 0x70, 0, 1, 79, 3);  // 0 lines blanks the region
    EXPECT_EQ(' ', Char(1, 4));
    EXPECT_EQ(0x70, Attr(1, 3));
    EXPECT_EQ('5', Char(1, 5));
}

TEST_F(ConsoleTest, ExtendedKeysReadAsZeroThenScanCode) {
    ScriptedBackend keys({{KeyEvent{0, 0x51}}, {KeyEvent{'a', 0}}});
    StartConsole(&keys);
    EXPECT_TRUE(KeyWaiting());
    EXPECT_EQ(0, ReadKey());
    EXPECT_TRUE(KeyWaiting());
    EXPECT_EQ(0x51, ReadKey());
    EXPECT_EQ('a', ReadKey());
    EXPECT_FALSE(KeyWaiting());
    EXPECT_THROW(ReadKey(), ScriptExhausted);
}

TEST_F(ConsoleTest, BreakEndsAtTheNextOutputOrKeyRead) {
    breakRequested = 1;
    breakExitCode = 255;
    try {
        WriteChar('a');
        FAIL() << "output went on after a break";
    } catch (const ProgramBreak& b) {
        EXPECT_EQ(255, b.exitCode);
    }
    // The flag is not the test's own: left set, it would end later output too.
    breakRequested = 0;
}

}  // namespace
}  // namespace lorvan

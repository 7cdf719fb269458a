// The whole-screen and the drive-box save and restore, on a screen of distinct
// cells: exact restores, nothing outside the box touched, and the console's
// window, cursor and attribute left alone.
#include "screenkit/saved_screen.h"

#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/scripted_backend.h"
#include "screenkit/frames.h"
#include "support/fresh_program.h"
#include "support/screen.h"

namespace lorvan {
namespace {

// Every character and attribute byte somewhere on the screen: copies must be byte-exact.
const test::ScreenPattern& kPattern = test::kEveryBytePattern;

class SavedScreenTest : public test::FreshProgramTest {
protected:
    void SetUp() override {
        test::StartFreshProgram(&backend);
        test::FillPattern(console.cells, kPattern);
    }

    // Everything drawn over the screen, through the console and directly.
    void Scribble() {
        SetTextWindow(1, 1, 80, 25);
        console.textAttribute = 0x4E;
        ClearWindow();
        WriteText("scribbled over");
        for (int k = 0; k < 2000 * 2; k += 7) ScreenMemory()[k] ^= 0x55;
    }

    // Puts a text window, cursor and attribute in place that a copy must not change.
    void SetConsoleMarks() {
        SetTextWindow(3, 4, 20, 10);
        MoveCursor(5, 2);
        console.textAttribute = 0x3C;
    }

    void ExpectConsoleMarks() {
        EXPECT_EQ(3, console.windowLeft);
        EXPECT_EQ(4, console.windowTop);
        EXPECT_EQ(20, console.windowRight);
        EXPECT_EQ(10, console.windowBottom);
        EXPECT_EQ(5, CursorColumn());
        EXPECT_EQ(2, CursorRow());
        EXPECT_EQ(0x3C, console.textAttribute);
    }

    ScriptedBackend backend{{}};
};

TEST_F(SavedScreenTest, SaveAreaHoldsCellWordsByColumnThenRow) {
    SaveScreen();
    for (int c = 1; c <= kScreenColumns; ++c) {
        for (int r = 1; r <= kScreenRows; ++r) {
            ASSERT_EQ(kPattern.Word(c, r), screenSaveArea.At(c, r))
                << "cell (" << c << ", " << r << ")";
            ASSERT_EQ(screenSaveArea.At(c, r), screenSaveArea.cells[c - 1][r - 1]);
        }
    }
}

TEST_F(SavedScreenTest, RestoreScreenPutsBackAllCellsAndCanBeRepeated) {
    SaveScreen();
    Scribble();
    SetConsoleMarks();
    RestoreScreen();
    ASSERT_TRUE(test::PatternKept(console.cells, kPattern));
    ExpectConsoleMarks();

    // A restore does not empty the area.
    Scribble();
    RestoreScreen();
    ASSERT_TRUE(test::PatternKept(console.cells, kPattern));
}

TEST_F(SavedScreenTest, SaveScreenLeavesConsoleAlone) {
    SetConsoleMarks();
    SaveScreen();
    ExpectConsoleMarks();
    ASSERT_TRUE(test::PatternKept(console.cells, kPattern));
}

TEST_F(SavedScreenTest, BoxAreaIsRowsFourToNineOfTheFirstFiftyColumns) {
    SetConsoleMarks();
    SaveBoxArea();
    ExpectConsoleMarks();
    for (int c = 1; c <= 50; ++c) {
        for (int k = 1; k <= 6; ++k) {
            ASSERT_EQ(kPattern.Word(c, k + 3), screenSaveArea.At(c, k))
                << "entry (" << c << ", " << k << ")";
        }
    }
}

// The drive box: frame drawn, inside blanked, then the area put back; the
// cells around it, changed meanwhile, keep their new contents.
TEST_F(SavedScreenTest, RestoreBoxAreaRestoresTheBoxAndNothingElse) {
    SaveBoxArea();
    console.textAttribute = 0x1F;
    DrawFrame(1, 4, 50, 9, 0);
    SetTextWindow(2, 5, 49, 8);
    ClearWindow();
    SetTextWindow(1, 1, 80, 25);
    // Outside the box, right against its edges.
    auto mark = [](int c, int r) {
        console.cells[CellOffset(c, r)] = '#';
        console.cells[CellOffset(c, r) + 1] = 0x70;
    };
    for (int c = 1; c <= 51; ++c) {
        mark(c, 3);
        mark(c, 10);
    }
    for (int r = 4; r <= 9; ++r) mark(51, r);

    SetConsoleMarks();
    RestoreBoxArea();
    ExpectConsoleMarks();
    for (int r = 1; r <= kScreenRows; ++r) {
        for (int c = 1; c <= kScreenColumns; ++c) {
            const bool inBox = c <= 50 && r >= 4 && r <= 9;
            const bool marked = (c <= 51 && (r == 3 || r == 10)) || (c == 51 && r >= 4 && r <= 9);
            if (inBox || !marked) {
                ASSERT_TRUE(test::CellKept(console.cells, kPattern, c, r));
            } else {
                ASSERT_EQ('#', console.cells[CellOffset(c, r)]) << "(" << c << ", " << r << ") was restored";
                ASSERT_EQ(0x70, console.cells[CellOffset(c, r) + 1]);
            }
        }
    }
}

}  // namespace
}  // namespace lorvan

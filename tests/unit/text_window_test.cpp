// Splitting the window into lines, the checkpoints, and loads that fail.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/scripted_backend.h"
#include "support/fresh_program.h"
#include "support/scenario.h"
#include "support/text_files.h"
#include "viewer/text_window.h"
#include "viewer/viewer_state.h"

namespace lorvan {
namespace {

using test::NumberedLines;
using test::Faults;
using test::FileOp;

// Checks how a file's bytes become a window: the split into lines of at most 80 characters,
// control bytes turned to zero, the offsets kept for every 23rd line, and what remains when an
// open or a read fails. The usual path is to write a file, open it and load a window, in that
// order; the outcome is then read from the global viewer. Positions in textBuffer and entries in
// lineTable count from 1, so windowOffset + first - 1 is a line's offset in the file.
class TextWindowTest : public test::FreshProgramTest {
protected:
    void SetUp() override { test::StartFreshProgram(&backend); }
    // Runs before the fixture's members are destroyed, so the file is closed while dir still
    // exists.
    void TearDown() override { CloseViewedFile(); }

    void Open(const std::string& bytes) {
        dir.Write("f.txt", bytes);
        bool ok = false;
        OpenViewedFile(dir.path(), "f.txt", ok);
        ASSERT_TRUE(ok);
    }
    void Load(int64_t offset = 0, int64_t firstLine = 1) {
        bool ok = false;
        LoadWindow(offset, ok, firstLine);
        ASSERT_TRUE(ok);
    }
    // Line i of the window as shown: its bytes without the blanked ones.
    std::string Line(int i) const {
        std::string text;
        // Both ends of the range are inclusive and last covers the line end. CR and LF were
        // blanked to zero, so they drop out here along with tabs and other control bytes.
        for (int p = viewer.lineTable[i].first; p <= viewer.lineTable[i].last; ++p) {
            if (viewer.textBuffer[p] != 0) text += static_cast<char>(viewer.textBuffer[p]);
        }
        return text;
    }
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        for (int i = 1; i <= viewer.lineCount; ++i) lines.push_back(Line(i));
        return lines;
    }

    ScriptedBackend backend{{}};
    test::TempDir dir;
};

TEST_F(TextWindowTest, EveryLineEndGivesTheSameLines) {
    const std::vector<std::string> expected{"een", "twee", "drie"};
    for (const char* end : {"\n", "\r", "\r\n", "\n\r"}) {
        // PrintToString escapes the CR and LF, which would otherwise be invisible in a failure
        // message.
        SCOPED_TRACE(testing::PrintToString(std::string(end)));
        Open(std::string("een") + end + "twee" + end + "drie" + end);
        Load();
        EXPECT_EQ(expected, Lines());
        // Each round writes f.txt anew, so the file of this round is closed first.
        CloseViewedFile();
    }
}

// Two different end bytes in a row make one line end, two equal ones make two. Pairing runs from
// the left: CR LF CR LF is two ends, not CR, LF CR, LF.
TEST_F(TextWindowTest, DoubledLineEndsGiveAnEmptyLineBetween) {
    struct Case {
        const char* bytes;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"a\r\rb\r", {"a", "", "b"}},
        {"a\n\nb\n", {"a", "", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\n\r\rb", {"a", "", "b"}},  // LF CR is one end, the CR after it another
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        Open(c.bytes);
        Load();
        EXPECT_EQ(c.lines, Lines());
        CloseViewedFile();
    }
}

// 81 characters give pieces of 80 and 1, and 200 give 80, 80 and 40. A line of exactly 80 is not
// cut and leaves no empty piece behind it.
TEST_F(TextWindowTest, LongLinesAreCutIntoPiecesOfEighty) {
    const std::string l80(80, 'a'), l81(81, 'b'), l200(200, 'c');
    Open(l80 + "\r\n" + l81 + "\r\n" + l200 + "\r\n");
    Load();
    const std::vector<std::string> expected{l80, std::string(80, 'b'), "b", std::string(80, 'c'),
                                            std::string(80, 'c'), std::string(40, 'c')};
    EXPECT_EQ(expected, Lines());
    // The 80-character line carries its line end; its entry spans 82 bytes.
    EXPECT_EQ(82, viewer.lineTable[1].last - viewer.lineTable[1].first + 1);
    // A cut piece has no line end.
    EXPECT_EQ(80, viewer.lineTable[2].last - viewer.lineTable[2].first + 1);
}

TEST_F(TextWindowTest, LastLineWithoutLineEndAndTrailingEofByte) {
    Open("een\r\ntwee");
    Load();
    EXPECT_EQ((std::vector<std::string>{"een", "twee"}), Lines());
    EXPECT_EQ(viewer.windowEnd, viewer.lineTable[2].last);
    CloseViewedFile();

    // The closing 0x1A is blanked like other control bytes but still makes a line of its own,
    // which shows nothing.
    Open("een\r\n\x1a");
    Load();
    EXPECT_EQ((std::vector<std::string>{"een", ""}), Lines());
    EXPECT_EQ(0, viewer.textBuffer[viewer.lineTable[2].first]);
}

TEST_F(TextWindowTest, ControlBytesBecomeZeroAndTakeNoCell) {
    // The literal is split because c is a hex digit and would be read into the \x01 escape. The
    // tab is at position 2, 0x01 at 4 and the CR at 8.
    Open("a\tb\x01" "c\x7f\xe9\r\n");
    Load();
    // Only bytes below 32 are blanked; 0x7F and the bytes above it stay.
    EXPECT_EQ("abc\x7f\xe9", Line(1));
    EXPECT_EQ(0, viewer.textBuffer[2]);
    EXPECT_EQ(0, viewer.textBuffer[8]);  // the CR of the line end
}

TEST_F(TextWindowTest, FirstWindowOfAThousandsOfLinesFile) {
    Open(NumberedLines(3000));
    Load();
    EXPECT_EQ(230, viewer.lineCount);
    EXPECT_EQ("Regel 230", Line(230));
    for (int k = 1; k <= 10; ++k) {
        EXPECT_EQ(viewer.lineTable[23 * k].first - 1, viewer.checkpointTable[k]) << k;
    }
    EXPECT_EQ(0, viewer.checkpointTable[11]);
    EXPECT_EQ(230, viewer.highestLineSeen);
}

TEST_F(TextWindowTest, WindowFromLine161NumbersOnAndRecordsNewCheckpointsOnly) {
    Open(NumberedLines(3000));
    Load();
    const int64_t line161 = viewer.windowOffset + viewer.lineTable[161].first - 1;
    int64_t before[11];
    for (int k = 1; k <= 10; ++k) before[k] = viewer.checkpointTable[k];
    Load(line161, 161);
    EXPECT_EQ("Regel 161", Line(1));
    EXPECT_EQ("Regel 253", Line(93));
    for (int k = 1; k <= 10; ++k) EXPECT_EQ(before[k], viewer.checkpointTable[k]);
    EXPECT_EQ(line161 + viewer.lineTable[93].first - 1, viewer.checkpointTable[11]);
    EXPECT_EQ(390, viewer.highestLineSeen);

    // The same window again, and the first one: nothing changes, nothing drops.
    const int64_t checkpoint11 = viewer.checkpointTable[11];
    Load(line161, 161);
    Load(0, 1);
    EXPECT_EQ(checkpoint11, viewer.checkpointTable[11]);
    EXPECT_EQ(390, viewer.highestLineSeen);
}

TEST_F(TextWindowTest, HighestLineSeenStopsAtTheCheckpointLimit) {
    // A window of 30 lines numbered from near line 23,000.
    Open(NumberedLines(30));
    Load(0, 22990);  // last line 23,019
    EXPECT_EQ(23019, viewer.highestLineSeen);
    EXPECT_EQ(viewer.lineTable[11].first - 1, viewer.checkpointTable[1000]);  // line 23,000
    Load(0, 22994);  // last line 23,023: beyond the limit, unchanged
    EXPECT_EQ(23019, viewer.highestLineSeen);
    Load(0, 22993);  // last line 23,022: still within it
    EXPECT_EQ(23022, viewer.highestLineSeen);
}

TEST_F(TextWindowTest, AFailedReadLeavesTheWindowAndItsBytes) {
    Open(NumberedLines(3000));
    Load();
    const ViewerState before = viewer;
    const std::string firstLine = Line(1);
    // Set after the first load, so only the second one meets failing reads.
    Faults().fails = [](FileOp op, uint64_t) { return op == FileOp::Read; };
    bool ok = true;
    LoadWindow(viewer.lineTable[161].first - 1, ok, 161);
    EXPECT_FALSE(ok);
    EXPECT_EQ(before.windowOffset, viewer.windowOffset);
    EXPECT_EQ(before.windowEnd, viewer.windowEnd);
    EXPECT_EQ(before.lineCount, viewer.lineCount);
    EXPECT_EQ(before.highestLineSeen, viewer.highestLineSeen);
    EXPECT_EQ(0, viewer.checkpointTable[11]);
    // The counts could survive while the bytes were overwritten, so the text of the first and last
    // lines is compared too.
    EXPECT_EQ(firstLine, Line(1));
    EXPECT_EQ("Regel 230", Line(230));
}

TEST_F(TextWindowTest, OpenResetsTheStateAndAFailedOpenLeavesNothingToPage) {
    Open(NumberedLines(40));
    // Opening loads no lines, yet the total is -1 and not 0; 0 is what a failed open leaves, as
    // seen below.
    EXPECT_EQ(-1, viewer.totalLines);
    EXPECT_EQ(0, viewer.lineCount);
    EXPECT_EQ(NumberedLines(40).size(), static_cast<size_t>(viewer.fileSize));
    EXPECT_EQ(10u, viewer.fileDateText.size());
    CloseViewedFile();

    bool ok = true;
    OpenViewedFile(dir.path(), "bestaat-niet", ok);
    EXPECT_FALSE(ok);
    EXPECT_FALSE(viewer.fileOpen);
    EXPECT_EQ(0, viewer.totalLines);
    EXPECT_EQ(0, viewer.lineCount);
    EXPECT_EQ(0, viewer.fileSize);
}

TEST_F(TextWindowTest, AnEmptyFileGivesAnEmptyWindow) {
    Open("");
    Load();
    // No bytes give no lines at all, not one empty line. Positions start at 1, so a windowEnd of 0
    // means nothing is held.
    EXPECT_EQ(0, viewer.lineCount);
    EXPECT_EQ(0, viewer.windowEnd);
    EXPECT_TRUE(WindowHoldsFileEnd());
}

TEST(FormatFileDateTest, DayBlankPaddedMonthZeroPaddedFullYear) {
    struct Case {
        DateTime date;
        const char* text;
    };
    // The times of day differ but must not show in the text. 1980 and 2107 are the first and last
    // years a packed DOS date can hold.
    const Case cases[] = {
        {{1980, 3, 5, 0, 0, 0}, " 5-03-1980"},
        {{1980, 12, 25, 23, 59, 58}, "25-12-1980"},
        {{2026, 1, 31, 12, 0, 0}, "31-01-2026"},
        {{2107, 12, 31, 0, 0, 0}, "31-12-2107"},
    };
    for (const Case& c : cases) {
        PackedDateTime packed = 0;
        ASSERT_TRUE(PackDateTime(c.date, packed));
        EXPECT_EQ(c.text, FormatFileDate(packed));
    }
}

}  // namespace
}  // namespace lorvan

// The far-line table and the moves that need it: the spacing that doubles,
// finding any line seen again, and every paging command far beyond line 23,000
// with the page where it belongs and only a few reads.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "support/faulty_files.h"
#include "support/viewer_driver.h"
#include "viewer/far_lines.h"
#include "viewer/go_to_line.h"
#include "viewer/paging.h"

namespace lorvan::test {
namespace {

using FarLinesTest = ViewerDriver;

constexpr int64_t kReach = 23000 + 23 * 4096;  // the last line at the first spacing

TEST_F(FarLinesTest, DoublingTheSpacingKeepsEveryLineOfTheWiderOne) {
    ResetFarLines();
    NoteLinesIndexed(kReach);
    ASSERT_EQ(23, viewer.farLines.spacing);
    for (int64_t line = 23023; line <= kReach; line += 23) RecordFarLine(line, line * 7);
    NoteLinesIndexed(kReach + 1);
    ASSERT_EQ(46, viewer.farLines.spacing);
    for (int j = 0; j < 4096; ++j) {
        const int64_t expected = j < 2048 ? (23000 + 46 * (j + 1)) * 7 : 0;
        ASSERT_EQ(expected, viewer.farLines.offsets[j]) << "entry " << j;
    }
    // Lines off the wider spacing are no longer kept; the first one kept is 23,046.
    RecordFarLine(kReach + 23, 1);
    EXPECT_EQ(0, viewer.farLines.offsets[2048]);
    EXPECT_EQ(23046, NextFarLine(23001));
    EXPECT_EQ(23092, NextFarLine(23047));
    EXPECT_EQ(kReach + 1, viewer.farthestLineSeen);
    // Far beyond: doubled as often as needed at once.
    NoteLinesIndexed(23000 + 23 * 4096 * 16);
    EXPECT_EQ(23 * 16, viewer.farLines.spacing);
    EXPECT_EQ((23000 + 368) * 7, viewer.farLines.offsets[0]);
}

TEST_F(FarLinesTest, AFileWithinTheCheckpointsLeavesTheTableEmpty) {
    Start(NumberedLines(23000));
    GoEnd();
    PageUp();
    GoEnd();
    ExpectPageAt(23000);
    EXPECT_EQ(23, viewer.farLines.spacing);
    for (int64_t offset : viewer.farLines.offsets) ASSERT_EQ(0, offset);
}

TEST_F(FarLinesTest, EveryLineSeenIsFoundAgain) {
    // More than 117,208 lines: the spacing has doubled.
    Start(RandomCatalog(5, 5000000));
    ASSERT_GT(Total(), kReach);
    bool ok = false;
    GoToLine(viewer.fileSize, ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(46, viewer.farLines.spacing);
    std::mt19937_64 rng(5);
    for (int k = 0; k < 300; ++k) {
        const int64_t line = 1 + static_cast<int64_t>(rng() % Total());
        int64_t offset = -1;
        ASSERT_TRUE(LocateLine(line, offset)) << line;
        ASSERT_EQ(Offset(line), offset) << line;
    }
}

TEST_F(FarLinesTest, EveryMoveReachesItsPageBeyondTheCheckpoints) {
    struct Move {
        const char* name;
        std::function<void()> run;
        int64_t bottom;     // where the page ends afterwards
        uint64_t maxReads;  // reads it may take
    };
    auto goTo = [](int64_t line) {
        return [line] {
            bool ok = false;
            GoToLine(line, ok);
            EXPECT_TRUE(ok);
        };
    };
    auto times = [](int n, void (*command)()) {
        return [n, command] {
            for (int k = 0; k < n; ++k) command();
        };
    };
    const Move moves[] = {
        {"End, the first time", GoEnd, 60000, 100},
        {"PgUp", PageUp, 59977, 2},
        {"PgUp 9 times, across a reload behind", times(9, PageUp), 59770, 2},
        {"Up 300 times", times(300, LineUp), 59470, 4},
        {"G back to 45,000", goTo(45000), 45000, 2},
        {"G back to 44,980, inside the window", goTo(44980), 44980, 1},
        {"G on to 50,000, a line seen", goTo(50000), 50000, 2},
        {"G back to 23,100: checkpoint 1000", goTo(23100), 23100, 1},
        {"G back to 23,000 + 229 + 23", goTo(23252), 23252, 2},
        {"G on to 23,300", goTo(23300), 23300, 2},
        {"Down 50 times", times(50, LineDown), 23350, 2},
        {"Home", GoHome, 23, 1},
        {"End, known", GoEnd, 60000, 1},
        {"G to the last line but 100", goTo(59900), 59900, 2},
    };
    Start(NumberedLines(60000));
    for (const Move& m : moves) {
        SCOPED_TRACE(m.name);
        const uint64_t reads = Faults().reads;
        m.run();
        ExpectPageAt(m.bottom);
        EXPECT_LE(Faults().reads - reads, m.maxReads);
        EXPECT_TRUE(backend.messages.empty());
        EXPECT_EQ(0, backend.bells);
    }
}

TEST_F(FarLinesTest, EndAgainLoadsTheWindowItFoundTheEndIn) {
    Start(RandomCatalog(11, 1500000));
    ASSERT_GT(Total(), 23185);
    GoEnd();
    ExpectPageAt(Total());
    const int64_t endOffset = viewer.windowOffset;
    EXPECT_EQ(endOffset, viewer.endWindowOffset);
    GoHome();
    const uint64_t reads = Faults().reads;
    GoEnd();
    EXPECT_EQ(1u, Faults().reads - reads);
    EXPECT_EQ(endOffset, viewer.windowOffset);
    ExpectPageAt(Total());
    GoEnd();
    EXPECT_EQ(1, backend.bells);
}

}  // namespace
}  // namespace lorvan::test

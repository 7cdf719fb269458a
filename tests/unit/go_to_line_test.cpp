// GoToLine: which window each branch loads, the walk past the lines seen so
// far (counted in blocks and line by line, which must end alike), the walk in
// windows of fewer than 23 lines, and walks whose reads fail.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/small_survey.h"
#include "support/viewer_driver.h"
#include "viewer/far_lines.h"
#include "viewer/go_to_line.h"
#include "viewer/file_survey.h"
#include "viewer/paging.h"
#include "viewer/viewer_state.h"

namespace lorvan::test {
namespace {

using GoToLineTest = ViewerDriver;

const std::string kForwardFailed = " File kon verderop niet gelezen worden.";

TEST_F(GoToLineTest, EachBranchLoadsItsWindowFromTheLine2000Page) {
    struct Case {
        int64_t target;
        int64_t windowFirstLine;  // of the window the page is drawn from
        uint64_t reads;           // window reads it took
    };
    // From line 2000 the page is entry 80 of the window from line 1921.
    const Case cases[] = {
        {100, 1, 1},       // 100 div 23 = 4: the start of the file
        {1000, 897, 1},    // checkpoint 39
        {1950, 1748, 1},   // inside the window, then the reload behind (entry 30)
        {2100, 1921, 0},   // inside the window
        {2126, 1921, 0},   // entry 206: 24 lines remain below the page
        {2127, 2081, 1},   // entry 207: the reload ahead
        {10, 1, 1},        // below 23: the first page
        {2500, 2390, 2},   // beyond every line seen: counted on from line 2070, one window loaded
    };
    const std::string file = NumberedLines(3000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        Start(file);
        bool ok = false;
        GoToLine(2000, ok);
        ASSERT_TRUE(ok);
        ASSERT_EQ(1921, viewer.windowFirstLine);
        ASSERT_EQ(80, viewer.bottomLine);
        const uint64_t reads = Faults().reads;
        GoToLine(c.target, ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(c.windowFirstLine, viewer.windowFirstLine);
        EXPECT_EQ(Offset(c.windowFirstLine), viewer.windowOffset);
        if (c.windowFirstLine % 23 == 0) {
            EXPECT_EQ(viewer.checkpointTable[c.windowFirstLine / 23], viewer.windowOffset);
        }
        EXPECT_EQ(c.reads, Faults().reads - reads);
        ExpectPageAt(std::max<int64_t>(c.target, 23));
        EXPECT_EQ(0, backend.bells);
    }
}

TEST_F(GoToLineTest, TheCurrentBottomLineOrTheFirstPageFromItRingsTheBell) {
    Start(NumberedLines(3000));
    for (int64_t target : {23, 5, 0, -40}) {
        bool ok = false;
        GoToLine(target, ok);
        EXPECT_TRUE(ok);
    }
    EXPECT_EQ(4, backend.bells);
    ExpectPageAt(23);
}

TEST_F(GoToLineTest, TheTitleCountsUpWhileTheWalkCounts) {
    struct Case {
        const char* name;
        bool lineByLine;
        int lines;
        const char* suffix;  // makes the file over a hundred blocks of 128 KB
    };
    const Case cases[] = {{"line by line", true, 3000, ""}, {"in blocks", false, 600000, " ...................."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(NumberedLines(c.lines, "Regel ", c.suffix), c.lineByLine);
        bool ok = false;
        GoToLine(viewer.fileSize, ok);
        ASSERT_TRUE(ok);
        ExpectPageAt(c.lines);
        const std::vector<int64_t>& titles = backend.busyTitles;
        ASSERT_GE(titles.size(), 3u);
        EXPECT_TRUE(std::is_sorted(titles.begin(), titles.end()));
        EXPECT_GT(titles.front(), 23);
        EXPECT_LT(titles[titles.size() / 2], c.lines);
    }
}

// Everything a walk leaves behind, to compare the two ways of walking.
struct WalkOutcome {
    bool ok = false;
    int64_t windowOffset = 0, windowFirstLine = 0, bottomLineNumber = 0;
    int bottomLine = 0, lineCount = 0;
    std::vector<uint16_t> entries;
    std::string windowBytes;
    std::vector<int64_t> checkpoints;
    int64_t highestLineSeen = 0, farthestLineSeen = 0, farSpacing = 0;
    std::vector<int64_t> farLines;
    ScreenCells screen{};

    static WalkOutcome Take(bool ok) {
        WalkOutcome o;
        o.ok = ok;
        o.windowOffset = viewer.windowOffset;
        o.windowFirstLine = viewer.windowFirstLine;
        o.bottomLineNumber = viewer.bottomLineNumber;
        o.bottomLine = viewer.bottomLine;
        o.lineCount = viewer.lineCount;
        for (int j = 1; j <= viewer.lineCount; ++j) {
            o.entries.push_back(viewer.lineTable[j].first);
            o.entries.push_back(viewer.lineTable[j].last);
        }
        o.windowBytes.assign(reinterpret_cast<const char*>(viewer.textBuffer + 1), viewer.windowEnd);
        o.checkpoints.assign(std::begin(viewer.checkpointTable), std::end(viewer.checkpointTable));
        o.highestLineSeen = viewer.highestLineSeen;
        o.farthestLineSeen = viewer.farthestLineSeen;
        o.farSpacing = viewer.farLines.spacing;
        o.farLines.assign(std::begin(viewer.farLines.offsets), std::end(viewer.farLines.offsets));
        o.screen = console.cells;
        return o;
    }
    bool operator==(const WalkOutcome&) const = default;
};

std::string Describe(const WalkOutcome& o) {
    return "window from line " + std::to_string(o.windowFirstLine) + " (offset " + std::to_string(o.windowOffset) +
           ", " + std::to_string(o.lineCount) + " lines), bottom line " + std::to_string(o.bottomLineNumber) +
           " at entry " + std::to_string(o.bottomLine) + ", highest seen " + std::to_string(o.highestLineSeen) +
           ", farthest " + std::to_string(o.farthestLineSeen) + ", far spacing " + std::to_string(o.farSpacing);
}

class WalkTest : public ViewerDriver {
protected:
    // Runs the moves from the first page, one way of walking; the outcome after each.
    std::vector<WalkOutcome> Run(const std::string& file, const std::vector<int64_t>& moves, LineWalk walk) {
        Start(file, walk);
        std::vector<WalkOutcome> outcomes;
        for (int64_t move : moves) {
            bool ok = false;
            if (move == kPageDown) {
                PageDown();
                ok = true;
            } else {
                GoToLine(move == kEnd ? viewer.fileSize : move, ok);
            }
            outcomes.push_back(WalkOutcome::Take(ok));
        }
        return outcomes;
    }

    void ExpectBothWaysAlike(const std::string& name, const std::string& file, const std::vector<int64_t>& moves,
                             LineWalk referenceWalk = WalkLineByLine) {
        SCOPED_TRACE(name);
        const std::vector<WalkOutcome> reference = Run(file, moves, referenceWalk);
        const std::vector<WalkOutcome> blocks = Run(file, moves, WalkInBlocks);
        for (size_t k = 0; k < moves.size(); ++k) {
            ASSERT_TRUE(reference[k] == blocks[k])
                << "move " << k << " (" << moves[k] << ") of a file of " << Total() << " lines\n  line by line: "
                << Describe(reference[k]) << "\n  in blocks:    " << Describe(blocks[k]);
        }
        ExpectPageAt(viewer.bottomLineNumber);
    }

    static constexpr int64_t kPageDown = -1;
    static constexpr int64_t kEnd = -2;
};

TEST_F(WalkTest, BothWaysEndInTheSameState) {
    // Window boundaries of a walk from the first page: the jump to entry 68 of
    // the window from line 161, then windows from lines 321, 481, ..., each left
    // at its entry 207; files that end just before, at and after a window's end.
    for (int lines : {229, 230, 231, 389, 390, 391, 549, 550, 551, 1000}) {
        for (int64_t target : std::vector<int64_t>{231, 366, 367, 368, 526, 527, 528, 700, kEnd}) {
            ExpectBothWaysAlike("numbered, " + std::to_string(lines) + ", to " + std::to_string(target),
                                NumberedLines(lines), {target, kEnd});
        }
    }
    // Walks without the jump: the page is within 68 lines of the farthest line
    // seen (after 13 pages: line 322 at entry 162 of the window from line 161).
    for (int lines : {389, 390, 391, 549, 550, 551, 1000}) {
        for (int64_t target : std::vector<int64_t>{391, 526, 527, 528, 700, kEnd}) {
            std::vector<int64_t> moves(13, kPageDown);
            moves.push_back(target);
            moves.push_back(kEnd);
            ExpectBothWaysAlike("numbered, " + std::to_string(lines) + ", 13 pages, to " + std::to_string(target),
                                NumberedLines(lines), moves);
        }
    }
    for (uint64_t seed = 1; seed <= 12; ++seed) {
        const std::string file = RandomCatalog(seed, 4000 + 9000 * static_cast<int64_t>(seed), seed % 3 == 0 ? 40 : 5);
        std::mt19937_64 rng(seed);
        const int64_t total = static_cast<int64_t>(SplitWhole(file).size());
        std::vector<int64_t> moves;
        for (int k = 0; k < 6; ++k) {
            const int64_t roll = static_cast<int64_t>(rng() % 10);
            moves.push_back(roll == 0 ? kEnd : roll == 1 ? kPageDown : 1 + static_cast<int64_t>(rng() % (total + 300)));
        }
        ExpectBothWaysAlike("random, seed " + std::to_string(seed), file, moves);
    }
}

TEST_F(WalkTest, BothWaysEndInTheSameStateBeyondTheCheckpoints) {
    for (int lines : {23022, 23023, 23229, 23230, 30000}) {
        ExpectBothWaysAlike("numbered, " + std::to_string(lines), NumberedLines(lines), {22990, 23100, kEnd});
    }
    // Walking on from the farthest line seen, and back and on again.
    ExpectBothWaysAlike("random, far", RandomCatalog(99, 2000000), {24000, 23500, 30000, 26000, kEnd, 25000});
    // Past line 117,208 the far-line table doubles its spacing.
    std::string shortLines;
    for (int i = 0; i < 130000; ++i) shortLines += std::to_string(i % 1000) + (i % 7 ? "\n" : "\r\n");
    ExpectBothWaysAlike("the spacing doubles", shortLines, {100000, kEnd, 117000});
}

// Beyond the checkpoints the count passes over runs of windows with two stops
// a run. Lines of 82 bytes, the most a line spans, make the runs end right
// before the file's last windows; a read that fails in a run leaves what it
// leaves when the count stops at every window.
TEST_F(WalkTest, RunsOfWindowsLeaveWhatAStopAtEveryWindowLeaves) {
    std::string dense;
    for (int i = 1; i <= 60000; ++i) {
        std::string line = "regel " + std::to_string(i);
        line.resize(80, '.');
        dense += line + "\r\n";
    }
    const std::string random = RandomCatalog(7, 3000000);
    for (const std::string* file : {static_cast<const std::string*>(&dense), &random}) {
        const std::string name = file == &dense ? "dense" : "random";
        ExpectBothWaysAlike(name, *file, {30000, kEnd, 24000, 59000, kEnd});
        // Blocks of 4 KB, so that the failing reads fall all over the runs and
        // just after their ends.
        for (uint64_t failing = 2; failing * 4096 < file->size(); failing += 7) {
            SCOPED_TRACE(name + ", read " + std::to_string(failing) + " of End's walk fails");
            std::vector<WalkOutcome> outcomes[2];
            std::vector<std::string> messages[2];
            for (int k = 0; k < 2; ++k) {
                Start(*file, k == 0 ? WalkInBlocksByWindow : WalkInBlocks);
                fileSurvey.Configure(VectorKind::Best, 4096);
                const uint64_t before = Faults().reads;
                Faults().fails = [&](FileOp op, uint64_t n) { return op == FileOp::Read && n == before + failing; };
                bool ok = true;
                GoToLine(viewer.fileSize, ok);
                EXPECT_FALSE(ok);
                outcomes[k].push_back(WalkOutcome::Take(ok));
                messages[k] = backend.messages;
                Faults().fails = nullptr;
            }
            ASSERT_TRUE(outcomes[0] == outcomes[1]) << "a stop every window: " << Describe(outcomes[0][0])
                                                    << "\n  runs of windows:   " << Describe(outcomes[1][0]);
            EXPECT_EQ(std::vector<std::string>{kForwardFailed}, messages[1]);
        }
    }
}

// With threads counting ahead, the count passes over what they counted and
// reads only near its stops: the walks end as a walk line by line ends.
TEST_F(WalkTest, WithTheSurveyCountingAheadBothWaysEndAlike) {
    for (const int segmentBytes : {700, 65536}) {
        const SmallSurvey survey(segmentBytes, segmentBytes < 1000 ? 1 : 7);
        SCOPED_TRACE("segments of " + std::to_string(segmentBytes));
        ExpectBothWaysAlike("random", RandomCatalog(7, 3000000), {30000, kEnd, 24000, 59000, kEnd});
        ExpectBothWaysAlike("long lines", RandomCatalog(8, 2000000, 60), {kEnd, 25000, 40000});
        std::string shortLines;
        for (int i = 0; i < 130000; ++i) shortLines += std::to_string(i % 1000) + (i % 7 ? "\n" : "\r\n");
        ExpectBothWaysAlike("the spacing doubles", shortLines, {100000, kEnd, 117000});
    }
}

TEST_F(WalkTest, AWindowOfFewerThan23LinesKeepsItsLines) {
    struct Case {
        const char* name;
        std::string file;
        bool firstPageDrawn;
        int64_t bottom;  // where the page ends afterwards
        int bells;
    };
    const Case cases[] = {
        {"ten lines, on their page", NumberedLines(10), true, 10, 1},
        {"ten lines, before the first page", NumberedLines(10), false, 10, 0},
        {"an empty file", "", true, 0, 1},
    };
    for (bool lineByLine : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (lineByLine ? ", line by line" : ", in blocks"));
            Start(c.file, lineByLine);
            if (!c.firstPageDrawn) {
                viewer.bottomLine = 0;
                viewer.bottomLineNumber = 0;
            }
            backend.bells = 0;
            bool ok = false;
            GoToLine(50, ok);
            EXPECT_TRUE(ok);
            EXPECT_EQ(c.bells, backend.bells);
            EXPECT_EQ(c.bottom, viewer.bottomLineNumber);
            EXPECT_EQ(c.bottom, viewer.bottomLine);
            if (c.bottom > 0) ExpectPageAt(c.bottom);
        }
    }
}

TEST_F(WalkTest, AFailedReadPutsBackTheWindowAndThePage) {
    // 2000 lines; the pages seen reach line 390, the page is back at 23; the
    // walk to 1500 jumps to the window from line 322 and reloads every 160 lines.
    const std::string file = NumberedLines(2000);
    for (bool lineByLine : {true, false}) {
        for (uint64_t failing : {1, 2, 3, 5}) {
            SCOPED_TRACE(std::string(lineByLine ? "line by line" : "in blocks") + ", read " +
                         std::to_string(failing) + " of the walk fails");
            Start(file, lineByLine);
            for (int k = 0; k < 8; ++k) PageDown();
            GoHome();
            ASSERT_EQ(390, viewer.highestLineSeen);
            const int64_t offset = viewer.windowOffset;
            const uint64_t before = Faults().reads;
            Faults().fails = [&](FileOp op, uint64_t n) {
                return op == FileOp::Read && n == before + failing;
            };
            bool ok = true;
            GoToLine(1500, ok);
            const bool failed = Faults().reads >= before + failing;
            ASSERT_EQ(!failed, ok);
            if (!failed) continue;  // the walk needed fewer reads
            EXPECT_EQ(offset, viewer.windowOffset);
            ExpectPageAt(23);
            // The jump's own load fails silently; the caller tells the user.
            const bool jumpFailed = lineByLine && failing == 1;
            EXPECT_EQ(jumpFailed ? std::vector<std::string>{} : std::vector<std::string>{kForwardFailed},
                      backend.messages);
            GoToLine(1500, ok);
            EXPECT_TRUE(ok);
            ExpectPageAt(1500);
        }
    }
}

TEST_F(WalkTest, WhenTheWindowCannotBePutBackThePageFollowsTheWindow) {
    Start(NumberedLines(2000), true);
    for (int k = 0; k < 8; ++k) PageDown();
    GoHome();
    const uint64_t before = Faults().reads;
    // The jump and one reload succeed; the next reload and the put-back fail.
    Faults().fails = [&](FileOp op, uint64_t n) { return op == FileOp::Read && n >= before + 3; };
    bool ok = true;
    GoToLine(1500, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(482, viewer.windowFirstLine);
    ExpectPageAt(viewer.bottomLineNumber);
}

}  // namespace
}  // namespace lorvan::test

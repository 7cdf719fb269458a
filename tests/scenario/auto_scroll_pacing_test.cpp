// What the auto-scroll puts on the terminal, on the scripted console's virtual
// clock (a poll stands for its 20 microseconds, the work costs nothing): at
// the usual speed and the slowest every line reaches the screen as a whole
// page, one pause after the other, across window reloads and going up; at the
// fastest speed the frames are rate-limited and the last one is right. And G
// past an end not yet counted counts up on the title line as End does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/poll_pacer.h"
#include "support/faulty_files.h"
#include "support/scenario.h"
#include "support/text_files.h"
#include "viewer/viewer_state.h"

namespace lorvan::test {
namespace {

constexpr int64_t kMs = 1'000'000;

std::vector<ScriptStep> Answer(char command, std::string_view text) {
    return Steps({Ch(command)}) + Text(text) + Steps({kEnter});
}

// A frame that reached the terminal while the text scrolled.
struct Frame {
    int64_t title = -1;
    int64_t at = 0;            // virtual time
    bool wholePage = false;    // rows 2-24 are the 23 lines ending at the title's line
};

struct PacedRun {
    std::vector<Frame> frames;  // from the scrolling's first key on
    ScenarioResult end;         // the screen when the scrolling was over
    int64_t bottomLineNumber = 0;
    int64_t windowLoads = 0;
};

// Numbered lines; `before` keys, then R and the direction, scrolling until an
// end of the file; then x (which only a wait for a key reads) and quit.
PacedRun RunPaced(int lines, const std::vector<ScriptStep>& before, KeyEvent direction) {
    TempDir dir;
    dir.Write("VORDANE.VDN", NumberedLines(lines));
    const std::vector<ScriptStep> scroll = Steps({Ch('r'), direction});
    const size_t scrollStart = before.size() + scroll.size();
    PacedRun run;
    uint64_t readsAtStart = 0;
    bool ended = false;
    BackendProbes probes;
    probes.onFrame = [&](const ScriptedBackend& backend, const ConsoleView& view, size_t taken) {
        if (taken < scrollStart || ended) return;
        if (run.frames.empty()) readsAtStart = Faults().reads;
        Frame f;
        f.title = TitleNumber(*view.cells);
        f.at = backend.virtualNs;
        f.wholePage = f.title >= 23;
        for (int row = 2; row <= 24 && f.wholePage; ++row) {
            f.wholePage = ScreenText(*view.cells, row) == "Regel " + std::to_string(f.title - 24 + row);
        }
        run.frames.push_back(f);
    };
    probes.onWait = [&](const ScriptedBackend&, const ConsoleView& view, size_t taken) {
        if (taken != scrollStart || ended) return;
        ended = true;
        run.end.cells = *view.cells;
        run.bottomLineNumber = viewer.bottomLineNumber;
        run.windowLoads = static_cast<int64_t>(Faults().reads - readsAtStart);
    };
    constexpr uint64_t kNever = uint64_t{1} << 50;
    const FaultScope faultScope;
    RunScenario(dir.path(), before + scroll + std::vector<ScriptStep>{ScriptStep{Ch('x'), kNever}} + Quit(), probes);
    return run;
}

// The frames' title numbers, each once, in the order they came.
std::vector<int64_t> TitlesInTurn(const std::vector<Frame>& frames) {
    std::vector<int64_t> titles;
    for (const Frame& f : frames) {
        if (titles.empty() || titles.back() != f.title) titles.push_back(f.title);
    }
    return titles;
}

std::vector<int64_t> Range(int64_t from, int64_t to) {
    std::vector<int64_t> numbers;
    for (int64_t n = from; from <= to ? n <= to : n >= to; n += from <= to ? 1 : -1) numbers.push_back(n);
    return numbers;
}

// Every line from `from` to `to` reached the screen as a whole page, and from
// the second line on each came one pause after the one before: the poll after
// a line is drawn presents it, so the gap is the pause's polls (2501 at speed
// 50: 50.02 ms), within the whole milliseconds around it. (The status row is
// shown with the first line: it came right after the direction question was
// presented.)
void ExpectEveryLineOneAfterAnother(const PacedRun& run, int64_t from, int64_t to, int64_t pausePolls = 2501) {
    const int64_t shortest = pausePolls * PollPacer::kPollNs / kMs * kMs;
    EXPECT_EQ(Range(from, to), TitlesInTurn(run.frames));
    std::vector<const Frame*> firsts;
    for (const Frame& f : run.frames) {
        if (!f.wholePage) continue;
        if (firsts.empty() || firsts.back()->title != f.title) firsts.push_back(&f);
    }
    ASSERT_EQ(Range(from, to).size(), firsts.size()) << "a line came as a page not whole";
    for (size_t i = 2; i < firsts.size(); ++i) {
        const int64_t gap = firsts[i]->at - firsts[i - 1]->at;
        ASSERT_GE(gap, shortest) << "line " << firsts[i]->title;
        ASSERT_LE(gap, shortest + kMs) << "line " << firsts[i]->title;
    }
}

TEST(AutoScrollPacingTest, AtSpeedFiftyEveryLineGoingDownIsShownAcrossAReload) {
    const PacedRun run = RunPaced(300, {}, kDown);
    ExpectEveryLineOneAfterAnother(run, 24, 300);
    EXPECT_EQ(300, run.bottomLineNumber);
    EXPECT_GE(run.windowLoads, 1) << "the window was reloaded on the way";
    EXPECT_EQ(300, TitleNumber(run.end.cells));
}

TEST(AutoScrollPacingTest, AtSpeedFiftyEveryLineGoingUpIsShownAcrossReloads) {
    const PacedRun run = RunPaced(3000, Answer('g', "600"), kUp);
    ExpectEveryLineOneAfterAnother(run, 599, 23);
    EXPECT_EQ(23, run.bottomLineNumber);
    EXPECT_GE(run.windowLoads, 2) << "reloaded backward on the way";
}

TEST(AutoScrollPacingTest, AtSpeedOneEveryLineIsShownOnePauseAfterTheOneBefore) {
    // 4951 polls: not a whole number of 5 ms settlements, so each line's
    // settlement carries the 200 polls left over from the pause before it.
    const PacedRun run = RunPaced(300, Answer('s', "1"), kDown);
    ExpectEveryLineOneAfterAnother(run, 24, 300, 4951);
    EXPECT_EQ(300, run.bottomLineNumber);
}

TEST(AutoScrollPacingTest, AtSpeedOneHundredTheFramesAreRateLimitedAndTheLastIsRight) {
    const PacedRun run = RunPaced(3000, Answer('s', "100"), kDown);
    const std::vector<int64_t> titles = TitlesInTurn(run.frames);
    ASSERT_GE(titles.size(), 3u) << "the scrolling shows progress";
    EXPECT_LT(titles.size(), 3000u / 20) << "not every line is presented";
    EXPECT_TRUE(std::is_sorted(titles.begin(), titles.end()));
    // The last frame is the key bar back after the scrolling, presented at the wait for a key.
    for (size_t i = 1; i + 1 < run.frames.size(); ++i) {
        EXPECT_GE(run.frames[i].at - run.frames[i - 1].at, 16 * kMs) << "at most about 60 frames a second";
    }
    for (const Frame& f : run.frames) EXPECT_TRUE(f.wholePage) << "line " << f.title;
    EXPECT_EQ(3000, run.bottomLineNumber);
    EXPECT_EQ(3000, TitleNumber(run.end.cells));
    for (int row = 2; row <= 24; ++row) EXPECT_EQ("Regel " + std::to_string(2976 + row), run.end.Text(row));
}

// The title's number at each busy tick of the keys after `from`, for G or End.
std::vector<int64_t> TitlesWhileBusy(const TempDir& dir, const std::vector<ScriptStep>& keys, size_t from,
                                     int64_t& totalAfter) {
    std::vector<int64_t> titles;
    BackendProbes probes;
    probes.onBusyTick = [&](const ScriptedBackend&, const ConsoleView& view, size_t taken) {
        if (taken < from) return;
        if (const int64_t n = TitleNumber(*view.cells); n >= 0) titles.push_back(n);
    };
    // Blocks of 16 KB: the count of a file of 14 MB shows its progress often.
    ProgramOptions options;
    options.countBlockBytes = 16384;
    const ScenarioResult r = RunScenario(dir.path(), keys + Quit(), probes, 3, options);
    EXPECT_EQ(0, r.exitCode);
    totalAfter = viewer.totalLines;
    return titles;
}

TEST(GoToLinePacingTest, PastAnEndNotYetCountedTheTitleCountsUpAsEndDoes) {
    TempDir dir;
    constexpr int kLines = 1'000'000;
    dir.Write("VORDANE.VDN", NumberedLines(kLines));
    const std::vector<ScriptStep> g = Answer('g', "99999999");
    const struct {
        const char* what;
        std::vector<ScriptStep> keys;
        int64_t totalAfter;
    } cases[] = {
        {"G", g, -1},  // only End counts the lines
        {"End", Steps({kEnd}), kLines},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int64_t totalAfter = 0;
        // From the last key on: the count, not the typing of the answer.
        const std::vector<int64_t> titles = TitlesWhileBusy(dir, c.keys, c.keys.size(), totalAfter);
        EXPECT_EQ(c.totalAfter, totalAfter);
        EXPECT_EQ(kLines, viewer.bottomLineNumber);
        EXPECT_TRUE(std::is_sorted(titles.begin(), titles.end()));
        const auto onTheWay =
            std::count_if(titles.begin(), titles.end(), [](int64_t n) { return n > 23 && n < kLines; });
        EXPECT_GE(onTheWay, 4) << "the count is shown on the way, not only at the end";
    }
}

}  // namespace
}  // namespace lorvan::test

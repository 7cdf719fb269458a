// Paging through the whole program: the arrow keys, PgUp, PgDn, Home and End
// on short and long catalogs, the reloads that never show, the bells at both
// ends, a reload whose read fails, and a catalog of more than 2 GiB.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/dos_files.h"
#include "support/faulty_files.h"
#include "support/scenario.h"
#include "support/text_files.h"
#include "viewer/page_display.h"
#include "viewer/viewer_state.h"

namespace lorvan::test {
namespace {

// File offset of line n of NumberedLines().
int64_t OffsetOf(int n) { return static_cast<int64_t>(NumberedLines(n - 1).size()); }

int64_t TitleNumber(const ScenarioResult& screen) { return test::TitleNumber(screen.cells); }

// Rows 2-24 show the numbered lines ending at `bottom` (all lines when fewer).
void ExpectNumberedPage(const ScenarioResult& screen, int64_t bottom) {
    EXPECT_EQ(bottom, TitleNumber(screen));
    const int64_t top = std::max<int64_t>(1, bottom - 22);
    for (int row = 2; row <= 24; ++row) {
        const int64_t line = top + row - 2;
        EXPECT_EQ(line <= bottom ? "Regel " + std::to_string(line) : "", screen.Text(row)) << "row " << row;
    }
}

// The screen and the viewer after each key.
struct Watch {
    struct Seen {
        ScenarioResult screen;
        int64_t windowOffset, windowFirstLine;
        int bottomLine;
        uint64_t reads;
    };
    std::vector<Seen> after;  // entry k: after k keys (the script must go on after the last one watched)
    ScreenProbe Probe() {
        return [this](const ConsoleView& view, size_t keys) {
            if (keys != after.size()) return;
            Seen seen;
            seen.screen.cells = *view.cells;
            seen.windowOffset = viewer.windowOffset;
            seen.windowFirstLine = viewer.windowFirstLine;
            seen.bottomLine = viewer.bottomLine;
            seen.reads = Faults().reads;
            after.push_back(seen);
        };
    }
};

TEST(PagingTest, ShortCatalogsAndTheBellsAtBothEnds) {
    struct Case {
        int lines;
        std::vector<ScriptStep> keys;
        int64_t bottom;
        int bells;
    };
    const Case cases[] = {
        {30, {}, 23, 0},
        {30, Steps({kPgDn}), 30, 0},
        {30, Steps({kPgDn, kPgUp}), 23, 0},
        {30, Steps({kDown, kDown, kUp}), 24, 0},
        {30, Steps({kEnd, kDown, kPgDn, kEnd}), 30, 3},
        {30, Steps({kPgDn, kHome, kUp, kPgUp, kHome}), 23, 3},
        {10, Steps({kUp, kDown, kPgUp, kPgDn, kHome, kEnd}), 10, 6},
        {23, Steps({kUp, kDown, kPgUp, kPgDn, kHome, kEnd}), 23, 6},
        {3000, Steps({kUp, kPgUp, kHome}), 23, 3},
        {3000, Steps({kEnd, kDown, kPgDn, kEnd}), 3000, 3},
        {3000, Steps({kEnd, kUp, kDown, kDown}), 3000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lines << " lines, " << c.keys.size() << " keys");
        TempDir dir;
        dir.Write("VORDANE.VDN", NumberedLines(c.lines));
        const ScenarioResult r = RunScenario(dir.path(), c.keys);
        ExpectNumberedPage(r, c.bottom);
        EXPECT_EQ(c.bells, r.bells);
        EXPECT_EQ(std::string(kKeyBarText), r.Row(25).substr(0, 78));
    }
}

TEST(PagingTest, TheEighthPageDownReloadsFromLine161WithoutAChangeOnScreen) {
    TempDir dir;
    dir.Write("VORDANE.VDN", NumberedLines(3000));
    Watch watch;
    RunScenario(dir.path(), Steps({kPgDn, kPgDn, kPgDn, kPgDn, kPgDn, kPgDn, kPgDn, kPgDn, kPgDn, kPgDn}) + Quit(), 3,
                watch.Probe());
    ASSERT_LE(11u, watch.after.size());
    for (size_t k = 0; k <= 10; ++k) ExpectNumberedPage(watch.after[k].screen, 23 + 23 * static_cast<int64_t>(k));
    // Through the 7th the first window serves; the 8th reads the window from line 161.
    EXPECT_EQ(0, watch.after[7].windowOffset);
    EXPECT_EQ(watch.after[0].reads, watch.after[7].reads);
    EXPECT_EQ(OffsetOf(161), watch.after[8].windowOffset);
    EXPECT_EQ(161, watch.after[8].windowFirstLine);
    EXPECT_EQ(47, watch.after[8].bottomLine);
    EXPECT_EQ(watch.after[7].reads + 1, watch.after[8].reads);
    EXPECT_EQ(93, watch.after[10].bottomLine);
}

TEST(PagingTest, PageUpFromLine230ReloadsFromTheStartOfTheFileAtEntry24) {
    TempDir dir;
    dir.Write("VORDANE.VDN", NumberedLines(3000));
    Watch watch;
    std::vector<ScriptStep> keys(9, ScriptStep{kPgDn, 0});
    RunScenario(dir.path(), keys + Steps({kPgUp, kPgUp, kPgUp}) + Quit(), 3, watch.Probe());
    ASSERT_LE(13u, watch.after.size());
    const Watch::Seen& at230 = watch.after[9];
    ExpectNumberedPage(at230.screen, 230);
    EXPECT_EQ(161, at230.windowFirstLine);
    // The first PgUp stays in the window: entry 47, no read.
    ExpectNumberedPage(watch.after[10].screen, 207);
    EXPECT_EQ(161, watch.after[10].windowFirstLine);
    EXPECT_EQ(47, watch.after[10].bottomLine);
    EXPECT_EQ(at230.reads, watch.after[10].reads);
    // The second comes to entry 24: the window from the start of the file.
    ExpectNumberedPage(watch.after[11].screen, 184);
    EXPECT_EQ(0, watch.after[11].windowOffset);
    EXPECT_EQ(184, watch.after[11].bottomLine);
    EXPECT_EQ(at230.reads + 1, watch.after[11].reads);
    ExpectNumberedPage(watch.after[12].screen, 161);
}

TEST(PagingTest, EndCountsOnceThenIsOneRead) {
    TempDir dir;
    dir.Write("VORDANE.VDN", NumberedLines(3000));
    Watch watch;
    RunScenario(dir.path(), Steps({kEnd, kPgUp, kPgUp, kHome, kEnd, kEnd, kDown}) + Quit(), 3, watch.Probe());
    ASSERT_LE(8u, watch.after.size());
    ExpectNumberedPage(watch.after[1].screen, 3000);
    EXPECT_EQ(3000, viewer.totalLines);
    ExpectNumberedPage(watch.after[2].screen, 2977);
    ExpectNumberedPage(watch.after[3].screen, 2954);
    ExpectNumberedPage(watch.after[4].screen, 23);
    EXPECT_EQ(0, watch.after[4].windowOffset);
    // The end known: End loads the window from checkpoint (3000 - 163) div 23 = 123.
    ExpectNumberedPage(watch.after[5].screen, 3000);
    EXPECT_EQ(23 * 123, watch.after[5].windowFirstLine);
    EXPECT_EQ(OffsetOf(23 * 123), watch.after[5].windowOffset);
    EXPECT_EQ(watch.after[4].reads + 1, watch.after[5].reads);
    ExpectNumberedPage(watch.after[7].screen, 3000);
}

TEST(PagingTest, AReloadAheadThatCannotBeReadIsTriedAgainByTheNextKey) {
    TempDir dir;
    dir.Write("VORDANE.VDN", NumberedLines(3000));
    Watch watch;
    WaitScreens waits;
    bool failNextRead = false;
    const FaultScope faultScope;
    Faults().fails = [&](FileOp op, uint64_t) {
        if (op != FileOp::Read || !failNextRead) return false;
        failNextRead = false;
        return true;
    };
    std::vector<ScriptStep> keys(10, ScriptStep{kPgDn, 0});
    auto probe = watch.Probe();
    RunScenario(dir.path(), keys + Quit(), 3,
                [&](const ConsoleView& view, size_t taken) {
                    probe(view, taken);
                    failNextRead = taken == 7;  // the read of the 8th PgDn fails
                },
                waits.Probe());
    ASSERT_LE(11u, watch.after.size());
    EXPECT_EQ(" File kon verderop niet gelezen worden.", waits.At(8).Text(25));
    ExpectNumberedPage(watch.after[8].screen, 207);
    EXPECT_EQ(0, watch.after[8].windowOffset);
    EXPECT_EQ(207, watch.after[8].bottomLine);
    // The 9th PgDn shows the next page and reloads from 46 lines above it.
    ExpectNumberedPage(watch.after[9].screen, 230);
    EXPECT_EQ(OffsetOf(184), watch.after[9].windowOffset);
    EXPECT_EQ(47, watch.after[9].bottomLine);
    EXPECT_EQ(std::string(kKeyBarText), watch.after[9].screen.Row(25).substr(0, 78));
    ExpectNumberedPage(watch.after[10].screen, 253);
}

#ifndef _WIN32  // a sparse file written with pwrite
TEST(PagingTest, ACatalogOfMoreThan2GiBPagesToItsEndAndBack) {
    // A few lines at the start, a hole of zero bytes past 2 GiB (each 80 of
    // them a line of blanks), a few lines at the end.
    TempDir dir;
    std::string head;
    for (int i = 1; i <= 30; ++i) head += "Begin " + std::to_string(i) + "\r\n";
    std::string tail = "\r\n";
    for (int i = 1; i <= 40; ++i) tail += "Eind " + std::to_string(i) + "\r\n";
    const int64_t holeEnd = (int64_t{1} << 31) + 65536 + 4099;
    const int64_t zeros = holeEnd - static_cast<int64_t>(head.size());
    const int64_t total = 30 + (zeros + 79) / 80 + 40;
    {
        const std::string path = dir.path() + "VORDANE.VDN";
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(static_cast<ssize_t>(head.size()), pwrite(fd, head.data(), head.size(), 0));
        ASSERT_EQ(static_cast<ssize_t>(tail.size()), pwrite(fd, tail.data(), tail.size(), holeEnd));
        close(fd);
    }
    auto shows = [](const ScenarioResult& s, int row, const std::string& text) { EXPECT_EQ(text, s.Text(row)) << row; };
    Watch watch;
    RunScenario(dir.path(), Steps({kEnd, kPgUp, kPgUp, kHome, kEnd, kUp, kPgUp, kDown}) + Quit(), 3, watch.Probe());
    ASSERT_LE(9u, watch.after.size());
    const auto& end = watch.after[1].screen;
    EXPECT_EQ(total, TitleNumber(end));
    for (int i = 18; i <= 40; ++i) shows(end, i - 16, "Eind " + std::to_string(i));
    const auto& back = watch.after[2].screen;
    EXPECT_EQ(total - 23, TitleNumber(back));
    for (int row = 2; row <= 7; ++row) shows(back, row, "");
    for (int i = 1; i <= 17; ++i) shows(back, i + 7, "Eind " + std::to_string(i));
    EXPECT_EQ(total - 46, TitleNumber(watch.after[3].screen));
    for (int row = 2; row <= 24; ++row) shows(watch.after[3].screen, row, "");
    EXPECT_EQ(23, TitleNumber(watch.after[4].screen));
    shows(watch.after[4].screen, 2, "Begin 1");
    EXPECT_EQ(total, TitleNumber(watch.after[5].screen));
    shows(watch.after[5].screen, 24, "Eind 40");
    EXPECT_GT(watch.after[5].windowOffset, int64_t{1} << 31);
    EXPECT_EQ(total - 1, TitleNumber(watch.after[6].screen));
    shows(watch.after[6].screen, 24, "Eind 39");
    shows(watch.after[6].screen, 2, "Eind 17");
    EXPECT_EQ(total - 24, TitleNumber(watch.after[7].screen));
    shows(watch.after[7].screen, 24, "Eind 16");
    EXPECT_EQ(total - 23, TitleNumber(watch.after[8].screen));
    shows(watch.after[8].screen, 24, "Eind 17");
}
#endif

}  // namespace
}  // namespace lorvan::test

// A window that cannot be read: each command shows its own message (or, for
// GoToLine, reports it), leaves window and page as they were, and the same
// command works once the file can be read again.
#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "support/viewer_driver.h"
#include "viewer/go_to_line.h"
#include "viewer/paging.h"

namespace lorvan::test {
namespace {

using PagingFailuresTest = ViewerDriver;

void PagesDown(int n) {
    for (int k = 0; k < n; ++k) PageDown();
}

void GoTo(int64_t line) {
    bool ok = false;
    GoToLine(line, ok);
    ASSERT_TRUE(ok);
}

// A command and whether it reports success (only GoToLine can say it failed).
using Command = std::function<bool()>;

Command Plain(void (*command)()) {
    return [command] {
        command();
        return true;
    };
}

Command GoToLineCommand(int64_t line) {
    return [line] {
        bool ok = false;
        GoToLine(line, ok);
        return ok;
    };
}

const std::string kBackwardFailed = " File kon terug niet gelezen worden.";

TEST_F(PagingFailuresTest, EachFailedLoadShowsItsMessageAndChangesNothing) {
    struct Case {
        const char* name;
        std::function<void()> before;  // brings the page where the load is due
        Command command;
        std::vector<std::string> messages;
        bool ok;                 // what the command reports while reads fail
        int64_t bottom;          // the page while reads fail
        int64_t bottomWhenRead;  // the page once the command can read
    };
    const Case cases[] = {
        {"PgUp reloading behind", [] { PagesDown(9), PageUp(); }, Plain(PageUp), {kBackwardFailed}, true, 184, 183},
        {"Up reloading behind", [] { PagesDown(8); }, Plain(LineUp), {kBackwardFailed}, true, 206, 205},
        {"Home", [] { GoTo(2000); }, Plain(GoHome),
         {" File kon niet gelezen worden. Home kan niet uitgevoerd worden."}, true, 2000, 23},
        {"End the first time", [] {}, Plain(GoEnd),
         {" File kon verderop niet gelezen worden.",
          " File kon verderop niet gelezen worden. END kan niet uitgevoerd worden."}, true, 23, 3000},
        {"End once the end is known", [] { GoEnd(), GoHome(); }, Plain(GoEnd),
         {" File kon verderop niet gelezen worden. End kan niet uitgevoerd worden."}, true, 23, 3000},
        {"G back from a checkpoint", [] { GoTo(2000); }, GoToLineCommand(1000), {}, false, 2000, 1000},
        {"G on to a line seen", [] { GoTo(2000), GoHome(); }, GoToLineCommand(1000), {}, false, 23, 1000},
        {"G on past every line seen", [] {}, GoToLineCommand(1000),
         {" File kon verderop niet gelezen worden."}, false, 23, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(NumberedLines(3000));
        c.before();
        const int64_t offset = viewer.windowOffset;
        const int64_t totalBefore = viewer.totalLines;
        backend.messages.clear();
        Faults().fails = [](FileOp op, uint64_t) { return op == FileOp::Read; };
        EXPECT_EQ(c.ok, c.command());
        EXPECT_EQ(c.messages, backend.messages);
        EXPECT_EQ(offset, viewer.windowOffset);
        ExpectPageAt(c.bottom);
        // Only a successful End learns the number of lines; a failed one forgets nothing.
        EXPECT_EQ(totalBefore, viewer.totalLines);
        Faults().Reset();
        backend.messages.clear();
        EXPECT_TRUE(c.command());
        EXPECT_TRUE(backend.messages.empty());
        ExpectPageAt(c.bottomWhenRead);
    }
}

// The file cut to nothing while it is viewed: a reload now yields no line at
// all, which is a failed read like any other. The page stays, held by its
// window, so the lines in memory can still be moved through.
TEST_F(PagingFailuresTest, AFileEmptiedWhileViewedFailsTheReloadsOfHomeAndEnd) {
    const std::string kHomeFailed = " File kon niet gelezen worden. Home kan niet uitgevoerd worden.";
    const std::string kKnownEndFailed = " File kon verderop niet gelezen worden. End kan niet uitgevoerd worden.";
    struct Case {
        const char* name;
        std::function<void()> before;
        std::function<void()> command;
        std::vector<std::string> messages;
        int64_t bottom;
    };
    const Case cases[] = {
        {"Home", [] { GoTo(2000); }, GoHome, {kHomeFailed}, 2000},
        {"End the first time", [] { GoTo(100); }, GoEnd,
         {" File kon verderop niet gelezen worden.",
          " File kon verderop niet gelezen worden. END kan niet uitgevoerd worden."}, 100},
        {"End once the end is known", [] { GoEnd(), GoTo(100); }, GoEnd, {kKnownEndFailed}, 100},
        {"End once known, after Home failed", [] { GoEnd(), GoTo(2000); }, [] { GoHome(), GoEnd(); },
         {kHomeFailed, kKnownEndFailed}, 2000},
        {"Home twice", [] { GoTo(2000); }, [] { GoHome(), GoHome(); }, {kHomeFailed, kHomeFailed}, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(NumberedLines(3000));
        c.before();
        const int64_t offset = viewer.windowOffset;
        ASSERT_EQ(0, truncate((dir.path() + "f.txt").c_str(), 0));
        backend.messages.clear();
        backend.bells = 0;
        c.command();
        EXPECT_EQ(c.messages, backend.messages);
        EXPECT_EQ(0, backend.bells);
        EXPECT_EQ(offset, viewer.windowOffset);
        ExpectPageAt(c.bottom);
        LineUp();
        EXPECT_EQ(0, backend.bells);
        ExpectPageAt(c.bottom - 1);
        dir.Write("f.txt", NumberedLines(3000));  // whole again for the next case
    }
}

TEST_F(PagingFailuresTest, HomeFromLine2000ShowsTheFirstPage) {
    Start(NumberedLines(3000));
    GoTo(2000);
    GoHome();
    EXPECT_EQ(0, viewer.windowOffset);
    ExpectPageAt(23);
}

// A forward reload that failed lets the page run on to the window's last line
// (230); the file goes on there, so the next move down reads again instead
// of refusing, and with the file readable it goes on paging.
TEST_F(PagingFailuresTest, AtTheEndOfAWindowThatFailedToReloadTheNextMoveReadsAgain) {
    Start(NumberedLines(3000));
    PagesDown(7);
    const int64_t offset = viewer.windowOffset;
    Faults().fails = [](FileOp op, uint64_t) { return op == FileOp::Read; };
    PagesDown(2);  // to line 207, where the reload is due, and on to 230
    ExpectPageAt(230);
    EXPECT_EQ(viewer.lineCount, viewer.bottomLine);
    backend.messages.clear();
    backend.bells = 0;
    for (Command down : {Plain(LineDown), Plain(PageDown), Plain(GoEnd)}) {
        backend.messages.clear();
        down();
        EXPECT_EQ(1u, backend.messages.size());
        EXPECT_EQ(offset, viewer.windowOffset);
        ExpectPageAt(230);
    }
    EXPECT_EQ(0, backend.bells);
    Faults().Reset();
    LineDown();
    ExpectPageAt(231);
    PagesDown(1);
    ExpectPageAt(254);
}

}  // namespace
}  // namespace lorvan::test

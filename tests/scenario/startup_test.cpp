// The first screen, the quit question and shutdown, run as the whole program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/dos_files.h"
#include "support/faulty_files.h"
#include "support/scenario.h"
#include "support/text_files.h"
#include "viewer/page_display.h"

namespace lorvan::test {
namespace {

// "Artikel 1 - prijs f 10,00" to "Artikel n - prijs f 10,00", each ended by CR LF.
std::string ArticleLines(int count) { return NumberedLines(count, "Artikel ", " - prijs f 10,00"); }

// The screen as the program waits for its first key.
ScenarioResult FirstScreen(const TempDir& dir, uint8_t mode = 3) {
    // Only the cells are filled in, copied while no key has been taken yet, because the quit that
    // follows clears the screen. The exit code, bell count and the rest keep their initial values,
    // so tests can look only at what is drawn.
    ScenarioResult seen;
    RunScenario(dir.path(), Quit(), mode, [&](const ConsoleView& view, size_t keys) {
        if (keys == 0) seen.cells = *view.cells;
    });
    return seen;
}

TEST(StartupTest, FirstScreenCellForCell) {
    TempDir dir;
    dir.Write("VORDANE.VDN", ArticleLines(100));
    const ScenarioResult screen = FirstScreen(dir);

    // Row 1: blank, directory, name, blank, date; the number at column 72.
    const std::string title = screen.Row(1);
    // The temporary directory's path has no fixed length, so the date is found by counting from
    // the end of this text.
    const std::string expectedStart = " " + dir.path() + "VORDANE.VDN ";
    ASSERT_EQ(expectedStart, title.substr(0, expectedStart.size()));
    const std::string date = title.substr(expectedStart.size(), 10);
    // The date changes from run to run, so only its two dashes are checked.
    EXPECT_EQ('-', date[2]);
    EXPECT_EQ('-', date[5]);
    // Column 72 is index 71. The number is that of the last line on the page: rows 2 to 24 hold 23
    // lines, so it is 23, padded to eight characters.
    EXPECT_EQ("23      ", title.substr(71, 8));
    EXPECT_TRUE(screen.RowAttr(1, 0x0E));

    for (int r = 2; r <= 24; ++r) {
        // Row r holds line r - 1, from article 1 on row 2 to article 23 on row 24.
        EXPECT_EQ("Artikel " + std::to_string(r - 1) + " - prijs f 10,00", screen.Text(r));
        EXPECT_TRUE(screen.RowAttr(r, 0x17)) << r;
    }

    EXPECT_EQ(std::string(kKeyBarText), screen.Row(25).substr(0, 78));
    EXPECT_EQ(' ', screen.Char(80, 25));
    EXPECT_TRUE(screen.RowAttr(25, 0x0E, 1, 78));
}

TEST(StartupTest, ShortFileShowsAllItsLinesAndTheirCount) {
    TempDir dir;
    dir.Write("VORDANE.VDN", ArticleLines(10));
    const ScenarioResult screen = FirstScreen(dir);
    // With fewer lines than a page holds, the number stops at the line count, 10. Article 10 is on
    // row 11 and the rows below stay blank.
    EXPECT_EQ("10      ", screen.Row(1).substr(71, 8));
    EXPECT_EQ("Artikel 10 - prijs f 10,00", screen.Text(11));
    for (int r = 12; r <= 24; ++r) EXPECT_EQ("", screen.Text(r));
}

TEST(StartupTest, QuitQuestionAnswers) {
    struct Case {
        const char* name;
        std::vector<ScriptStep> answer;
        bool quits;
    };
    const Case cases[] = {
        {"j", Steps({Ch('j')}), true},
        {"J", Steps({Ch('J')}), true},
        {"n", Steps({Ch('n')}), false},
        {"ESC", Steps({kEsc}), false},
        {"a letter command", Steps({Ch('z')}), false},
        {"an extended key", Steps({kF1}), false},
        {"PgDn", Steps({kPgDn}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.Write("VORDANE.VDN", ArticleLines(100));
        WaitScreens waits;
        // The script ends with the answer. A run that does not quit therefore asks for one more
        // key and reports scriptExhausted, which tells the two outcomes apart.
        const ScenarioResult r = RunScenario(dir.path(), Steps({kEsc}) + c.answer, 3, nullptr, waits.Probe());
        // Index 1 is the wait after one key, the ESC, so this is the screen on which the answer is
        // given.
        EXPECT_EQ("Stoppen met LORVAN. Zeker weten? (j/n)", waits.At(1).Text(25));
        if (c.quits) {
            EXPECT_EQ(0, r.exitCode);
            for (int row = 1; row <= 25; ++row) ASSERT_EQ("", r.Text(row));
            EXPECT_TRUE(r.RowAttr(1, 0x17));  // cleared in the normal pair left by the key bar
            EXPECT_TRUE(r.cursorVisible);
        } else {
            // The answer did nothing: the first page and the key bar are back.
            EXPECT_TRUE(r.scriptExhausted);
            EXPECT_EQ("Artikel 1 - prijs f 10,00", r.Text(2));
            // A PgDn carried out as a command after dismissing the question would show 46 here.
            EXPECT_EQ("23      ", r.Row(1).substr(71, 8));
            EXPECT_EQ(std::string(kKeyBarText), r.Row(25).substr(0, 78));
        }
    }
}

TEST(StartupTest, KeysThatAreNoCommandDoNothingAndGiveNoSignal) {
    TempDir dir;
    dir.Write("VORDANE.VDN", ArticleLines(100));
    // Both runs use the same directory because its path is part of the title, and the cells are
    // compared whole.
    const ScenarioResult before = FirstScreen(dir);
    // There is no quit in the script, so r holds the screen as the last ignored key left it.
    const ScenarioResult r = RunScenario(dir.path(), Steps({Ch('q'), Ch('1'), kEnter, kBackspace, kTab, Ext(0x44)}));
    EXPECT_EQ(0, r.bells);
    EXPECT_EQ(before.cells, r.cells);
}

TEST(StartupTest, ExtendedScanCodesAreCommandsOnlyAfterTheZeroByte) {
    // 0x51 is PgDn only as a scan code; as a plain byte it is the letter Q.
    TempDir dir;
    dir.Write("VORDANE.VDN", ArticleLines(100));
    const ScenarioResult plain = RunScenario(dir.path(), Steps({Ch(0x51)}));
    EXPECT_EQ("23      ", plain.Row(1).substr(71, 8));
    const ScenarioResult paged = RunScenario(dir.path(), Steps({kPgDn}));
    EXPECT_EQ("46      ", paged.Row(1).substr(71, 8));
    EXPECT_EQ("Artikel 24 - prijs f 10,00", paged.Text(2));
}

TEST(StartupTest, TheReadOfTheFirstWindowFailing) {
    TempDir dir;
    dir.Write("VORDANE.VDN", ArticleLines(100));
    // The scope resets the faults when it is made as well as when it ends, so it has to come
    // before the line that sets them.
    const FaultScope faultScope;
    // Every read fails, whatever its count, while opens and seeks still reach the system.
    Faults().fails = [](FileOp op, uint64_t) { return op == FileOp::Read; };
    WaitScreens waits;
    const ScenarioResult r = RunScenario(dir.path(), Quit(), 3, nullptr, waits.Probe());
    // The message is taken from the first wait, since r holds the screen after the quit has
    // cleared it.
    const ScenarioResult message = waits.At(0);
    EXPECT_EQ(" File " + dir.path() + "VORDANE.VDN kon niet gelezen worden.", message.Text(25));
    EXPECT_EQ("", message.Text(2));
    EXPECT_EQ(0, r.exitCode);  // the ESC that dismissed the message asked the quit question
}

#ifndef _WIN32  // nanosecond times of the file
TEST(StartupTest, NeverWritesToTheCatalog) {
    TempDir dir;
    const std::string bytes = ArticleLines(500);
    dir.Write("VORDANE.VDN", bytes);
    struct stat before {};
    ASSERT_EQ(0, stat((dir.path() + "VORDANE.VDN").c_str(), &before));
    const ScenarioResult r = RunScenario(dir.path(), Steps({kPgDn, kPgDn, kEnd, kHome, kUp}) + Quit());
    EXPECT_EQ(0, r.exitCode);
    // The status word carries other flags too, so the mask leaves just the access mode to compare.
    EXPECT_EQ(O_RDONLY, Faults().lastOpenStatus & O_ACCMODE);
    struct stat after {};
    ASSERT_EQ(0, stat((dir.path() + "VORDANE.VDN").c_str(), &after));
    EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
    std::ifstream in(dir.path() + "VORDANE.VDN", std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    // Equal times alone do not prove equal contents, so the bytes are compared as well.
    EXPECT_EQ(bytes, content.str());
}
#endif

}  // namespace
}  // namespace lorvan::test

// Start-up in directories where something is wrong with the catalog: what the
// title, the page and row 25 show, and that the key dismissing the message is
// carried out as the first command.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/dos_files.h"
#include "support/fresh_program.h"
#include "support/faulty_files.h"
#include "support/scenario.h"
#include "support/screen.h"
#include "support/text_files.h"
#include "viewer/page_display.h"
#include "viewer/viewer_state.h"

namespace lorvan::test {
namespace {

const std::string kNoFiles = "Geen files gevonden in de opgegeven directory van opgegeven filenaam.";
const std::string kQuitQuestion = "Stoppen met LORVAN. Zeker weten? (j/n) ";
const std::string kUnknownDate = std::string("??-") + "??-??";

bool StartsWith(const std::string& text, const std::string& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

class StartupFailureTest : public FreshProgramTest {
protected:

    // Key number escKey (0-based) brought up the quit question and j ended the program.
    void ExpectQuitAfter(const RecordedRun& run, size_t escKey) {
        EXPECT_EQ(kQuitQuestion.substr(0, kQuitQuestion.size() - 1), run.Row(escKey + 1, 25));
        EXPECT_EQ(0, run.result.exitCode);
        EXPECT_FALSE(run.result.scriptExhausted);
    }

    TempDir dir;
};

// The catalog is missing: the first plain file in name order is shown, with
// the message; PgDn that dismisses it pages at once, ESC then asks to quit.
TEST_F(StartupFailureTest, MissingCatalogShowsTheFirstFile) {
    dir.Write("b.txt", "second file\n");
    dir.Write("a.txt", NumberedLines(60, "line "));
    dir.Write(".aaa", "hidden\n");
    dir.MakeDir("0dir");
    const RecordedRun run = RunRecorded(dir, Steps({kPgDn}) + Quit());

    ASSERT_EQ(3u, run.taken.size());
    EXPECT_TRUE(StartsWith(run.Row(0, 1), " " + dir.path() + "a.txt ")) << run.Row(0, 1);
    EXPECT_EQ("line 1", run.Row(0, 2));
    EXPECT_EQ("line 23", run.Row(0, 24));
    EXPECT_EQ(kNoFiles, run.Row(0, 25));
    // PgDn was carried out: the next page and the key bar.
    EXPECT_EQ("line 24", run.Row(1, 2));
    std::string keyBar(kKeyBarText);
    while (keyBar.back() == ' ') keyBar.pop_back();
    EXPECT_EQ(keyBar, run.Row(1, 25));
    ExpectQuitAfter(run, 1);
}

// Nothing to show: "geen" and the unknown date on the title, an empty page,
// and PgDn only rings the bell.
TEST_F(StartupFailureTest, NoPlainFileAtAll) {
    dir.MakeDir("sub");
    dir.Write(".hidden", "not shown\n");
    ASSERT_EQ(0, mkfifo((dir.path() + "pipe").c_str(), 0644));

    const RecordedRun quitAtOnce = RunRecorded(dir, Quit());
    const RecordedRun pagedFirst = RunRecorded(dir, Steps({kPgDn}) + Quit());

    EXPECT_EQ(" " + dir.path() + "geen " + kUnknownDate, quitAtOnce.Row(0, 1).substr(0, 71));
    for (int r = 2; r <= 24; ++r) EXPECT_EQ("", quitAtOnce.Row(0, r)) << "row " << r;
    EXPECT_EQ(kNoFiles, quitAtOnce.Row(0, 25));
    ExpectQuitAfter(quitAtOnce, 0);

    EXPECT_EQ(quitAtOnce.result.bells + 1, pagedFirst.result.bells);
    for (int r = 1; r <= 24; ++r) EXPECT_EQ(quitAtOnce.Row(0, r), pagedFirst.Row(1, r)) << "row " << r;
    ExpectQuitAfter(pagedFirst, 1);
}

// A FIFO with the catalog's name is no catalog, and is never opened (that
// would block); neither is a FIFO that sorts before the plain file.
TEST_F(StartupFailureTest, FifoNamedLikeTheCatalog) {
    ASSERT_EQ(0, mkfifo((dir.path() + "VORDANE.VDN").c_str(), 0644));
    ASSERT_EQ(0, mkfifo((dir.path() + "a-pipe").c_str(), 0644));
    dir.Write("notes.txt", "the notes\n");
    const RecordedRun run = RunRecorded(dir, Quit());

    EXPECT_TRUE(StartsWith(run.Row(0, 1), " " + dir.path() + "notes.txt ")) << run.Row(0, 1);
    EXPECT_EQ("the notes", run.Row(0, 2));
    EXPECT_EQ(kNoFiles, run.Row(0, 25));
    ExpectQuitAfter(run, 0);
}

struct FaultCase {
    const char* what;
    FileOp op;
    const char* message;  // after " File " + directory + name
};

const FaultCase kFaultCases[] = {
    {"open fails", FileOp::Open, " kon niet geopend worden."},
    {"first seek fails", FileOp::Seek, " kon niet gelezen worden."},
    {"first read fails", FileOp::Read, " kon niet gelezen worden."},
};

// The catalog is there but cannot be opened or read: its name on the title,
// an empty page, the message naming it; ESC then asks to quit.
TEST_F(StartupFailureTest, CatalogThatCannotBeOpenedOrRead) {
    for (const FaultCase& fc : kFaultCases) {
        SCOPED_TRACE(fc.what);
        TempDir here;
        here.Write("VORDANE.VDN", NumberedLines(30, "line "));
        here.Write("a.txt", "not this one\n");
        const FaultScope faultScope;
        const FileOp op = fc.op;
        Faults().fails = [op](FileOp asked, uint64_t count) { return asked == op && count == 1; };
        const RecordedRun run = RunRecorded(here, Quit());

        EXPECT_TRUE(StartsWith(run.Row(0, 1), " " + here.path() + "VORDANE.VDN ")) << run.Row(0, 1);
        for (int r = 2; r <= 24; ++r) EXPECT_EQ("", run.Row(0, r)) << "row " << r;
        EXPECT_EQ(" File " + here.path() + "VORDANE.VDN" + fc.message, run.Row(0, 25));
        ExpectQuitAfter(run, 0);
    }
}

}  // namespace
}  // namespace lorvan::test

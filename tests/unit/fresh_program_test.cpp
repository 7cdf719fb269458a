// The one reset: whatever an earlier run or test left behind (a pending I/O
// error, an injected fault, a directory search half read, a dirty screen and
// record), the next program starts as the first one did. And a page that no
// longer belongs to its window stops a debug build at once.
#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "platform/dos_directory.h"
#include "platform/dos_files.h"
#include "platform/scripted_backend.h"
#include "screenkit/saved_screen.h"
#include "shell/catalog_location.h"
#include "support/fresh_program.h"
#include "support/scenario.h"
#include "support/text_files.h"
#include "viewer/file_survey.h"
#include "viewer/page_display.h"
#include "viewer/paging.h"
#include "viewer/text_window.h"
#include "viewer/viewer_state.h"

namespace lorvan::test {
namespace {

class FreshProgram : public FreshProgramTest {
protected:
    // Leaves every global as a run that stopped halfway would.
    void MakeEverythingDirty() {
        StartFreshProgram(&backend);
        dir.Write("VORDANE.VDN", NumberedLines(3000));
        dir.Write("a.txt", "a\n");
        dir.Write("b.txt", "b\n");
        {
            const WorkingDirectory here(dir.path());
            ASSERT_TRUE(LocateCatalog());  // the catalog location's search stays at its first entry
        }
        bool ok = false;
        OpenViewedFile(dir.path(), "VORDANE.VDN", ok);
        ASSERT_TRUE(ok);
        LoadWindow(0, ok, 1);
        PageDown();
        GoEnd();
        SaveScreen();
        viewer.searchText = "ZOEK";
        viewer.scrollDelay = 1;
        StartFileSurvey(1000, 77);
        DosFile missing;
        OpenForReading(missing, dir.path() + "missing");  // the pending I/O error is left
        SearchRecord record;
        FindFirst(dir.path() + "none.*", 0, record);  // DosError left set
        Faults().fails = [](FileOp, uint64_t) { return true; };
        SetTextWindow(5, 5, 10, 10);
        console.textAttribute = 0x4F;
        ASSERT_NE(0, DosError);
    }

    ScriptedBackend backend{{}};
    TempDir dir;
};

TEST_F(FreshProgram, ResetLeavesNothingOfAnEarlierRun) {
    MakeEverythingDirty();
    StartFreshProgram(&backend);
    EXPECT_EQ(0, TakeIoError());
    EXPECT_EQ(0, DosError);
    EXPECT_FALSE(Faults().fails);
    EXPECT_FALSE(viewer.fileOpen);
    EXPECT_EQ(0, viewer.lineCount);
    EXPECT_EQ(0, viewer.bottomLine);
    EXPECT_EQ(-1, viewer.totalLines);
    EXPECT_EQ(0, viewer.checkpointTable[1]);
    EXPECT_EQ("", viewer.searchText);
    EXPECT_EQ(2501, viewer.scrollDelay);
    EXPECT_EQ(1, fileSurvey.line());
    EXPECT_EQ(0, fileSurvey.offset());
    EXPECT_EQ(0, screenSaveArea.At(1, 1));
    EXPECT_EQ(0x07, console.textAttribute);
    EXPECT_EQ(1, console.windowTop);
    EXPECT_EQ(25, console.windowBottom);
}

// The program started after all that finds, opens and shows its catalog as
// if it were the first run: no message on row 25, the first page.
TEST_F(FreshProgram, StartsCleanAfterADirtyRun) {
    MakeEverythingDirty();
    Faults().Reset();  // a test's own faults are the test's to end; the rest is the program's
    TempDir next;
    next.Write("VORDANE.VDN", NumberedLines(50, "nieuw "));
    const ScenarioResult r = RunScenario(next.path(), {});
    EXPECT_TRUE(r.scriptExhausted);
    EXPECT_EQ(" " + next.path() + "VORDANE.VDN", r.Row(1).substr(0, next.path().size() + 12));
    EXPECT_EQ("nieuw 1", r.Text(2));
    EXPECT_EQ("nieuw 23", r.Text(24));
    EXPECT_EQ(std::string(kKeyBarText).substr(0, 78), r.Row(25).substr(0, 78));
}

using FreshProgramDeathTest = FreshProgram;

TEST_F(FreshProgramDeathTest, APageThatNoLongerBelongsToItsWindowTripsTheAssertion) {
#ifdef NDEBUG
    GTEST_SKIP() << "assertions are off in this build";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    StartFreshProgram(&backend);
    dir.Write("f.txt", NumberedLines(100));
    bool ok = false;
    OpenViewedFile(dir.path(), "f.txt", ok);
    ASSERT_TRUE(ok);
    LoadWindow(0, ok, 1);
    PageDown();
    viewer.bottomLine += 5;  // the numbers on screen now name other lines
    EXPECT_DEATH(PageDown(), "do not belong to the window");
    viewer.bottomLine = viewer.lineCount + 1;  // past the window's lines
    EXPECT_DEATH(PageDown(), "past the window");
#endif
}

}  // namespace
}  // namespace lorvan::test

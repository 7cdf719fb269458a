// The information screen over a page: every cell put back, the key that
// closes it consumed whole, and the next page in the normal colours.
#include <gtest/gtest.h>

#include <string>

#include "platform/console.h"
#include "support/fresh_program.h"
#include "support/scenario.h"
#include "support/screen.h"
#include "support/text_files.h"
#include "viewer/page_display.h"
#include "viewer/viewer_state.h"

namespace lorvan::test {
namespace {

const std::string kQuitQuestion = "Stoppen met LORVAN. Zeker weten? (j/n)";

class InfoScreenScenario : public FreshProgramTest {
protected:
    // Key number escKey (0-based) brought up the quit question and j ended the program.
    void ExpectQuitAfter(const RecordedRun& run, size_t escKey) {
        EXPECT_EQ(kQuitQuestion, run.Row(escKey + 1, 25));
        EXPECT_EQ(0, run.result.exitCode);
    }

    TempDir dir;
};

// F1 over a page with bright and hit cells.

// Brightens part of the second line on screen and marks three of its
// characters as a hit, as a search hit page does.
void HighlightRow3() {
    viewer.drawRow = 3;
    viewer.drawColumn = 1;
    const LineEntry& line = viewer.lineTable[viewer.bottomLine - 21];
    DrawBrightSpan(line.first, 8, 80);
    viewer.drawColumn = 3;
    DrawHitSpan(line.first + 2, 3, 80);
}

struct InfoKeyCase {
    const char* what;
    KeyEvent key;
};

const InfoKeyCase kInfoKeys[] = {
    {"letter z", Ch('z')},
    {"letter g", Ch('G')},
    {"down arrow", kDown},
    {"PgDn", kPgDn},
    {"End", kEnd},
    {"F1 again", kF1},
    {"ESC", kEsc},
    // Scan codes that are letter commands as plain bytes (G, R, Z): a scan
    // code left behind would start one.
    {"Home", kHome},
    {"Ins", kIns},
    {"shift F7", Ext(0x5A)},
};

TEST_F(InfoScreenScenario, InfoScreenPutsBackEveryCellAndSwallowsItsKey) {
    dir.Write("VORDANE.VDN", NumberedLines(100, "catalogus regel "));
    for (const InfoKeyCase& k : kInfoKeys) {
        SCOPED_TRACE(k.what);
        // F1, the key that closes the screen, then quit.
        const RecordedRun run = RunRecorded(dir, Steps({kF1, k.key}) + Quit(), [](size_t key) {
            if (key == 0) HighlightRow3();
        });
        ASSERT_EQ(4u, run.taken.size());
        const ScreenCells& page = run.taken[0];
        ASSERT_EQ(0x1F, page[CellOffset(1, 3) + 1]);  // the highlighting is there
        ASSERT_EQ(0x0A, page[CellOffset(3, 3) + 1]);

        // While shown: the frame over rows 2-24, title and key bar around it.
        const ScreenCells info = run.waits.At(1).cells;
        EXPECT_EQ(201, info[CellOffset(1, 2)]);
        EXPECT_EQ(188, info[CellOffset(80, 24)]);
        EXPECT_EQ(ScreenText(page, 1), ScreenText(info, 1));
        EXPECT_EQ(ScreenText(page, 25), ScreenText(info, 25));

        // After the key: every cell as before, so the page did not move and no
        // question or search came up; ESC then asks to quit as usual.
        const ScreenCells after = run.waits.At(2).cells;
        for (int r = 1; r <= kScreenRows; ++r) {
            for (int c = 1; c <= kScreenColumns; ++c) {
                ASSERT_EQ(page[CellOffset(c, r)], after[CellOffset(c, r)]) << "(" << c << ", " << r << ")";
                ASSERT_EQ(page[CellOffset(c, r) + 1], after[CellOffset(c, r) + 1]) << "(" << c << ", " << r << ")";
            }
        }
        ExpectQuitAfter(run, 2);
    }
}

// The next page after the screen closes is drawn in the normal colours.
TEST_F(InfoScreenScenario, PageAfterInfoScreenIsInNormalColours) {
    dir.Write("VORDANE.VDN", NumberedLines(100, "line "));
    const RecordedRun run = RunRecorded(dir, Steps({kF1, Ch('x'), kPgDn}) + Quit());
    ASSERT_EQ(5u, run.taken.size());
    const ScreenCells paged = run.waits.At(3).cells;
    EXPECT_EQ("line 24", ScreenText(paged, 2));
    for (int r = 2; r <= 24; ++r) {
        for (int c = 1; c <= kScreenColumns; ++c) {
            ASSERT_EQ(0x17, paged[CellOffset(c, r) + 1]) << "(" << c << ", " << r << ")";
        }
    }
    ExpectQuitAfter(run, 3);
}

}  // namespace
}  // namespace lorvan::test

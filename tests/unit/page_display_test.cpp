// Direct cell drawing, the title number, the key bar and messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/scripted_backend.h"
#include "screenkit/video.h"
#include "support/fresh_program.h"
#include "support/loaded_file.h"
#include "support/scenario.h"
#include "support/screen.h"
#include "viewer/page_display.h"
#include "viewer/text_window.h"
#include "viewer/viewer_state.h"

namespace lorvan {
namespace {

// Checks the screen drawers by their effect: the cells, attributes and window bounds they leave in
// the shared console, and the positions they leave in the shared viewer. A test calls Start first,
// because it resets the program and sets the window to rows 2 to 24. It then loads text or plants
// marker cells, calls a drawer, and reads the result back through Row and Attr, whose rows and
// columns count from 1.
class PageDisplayTest : public test::LoadedFileTest {
protected:
    // May be called again within a test, as the loops over modes and titles do; each call replaces
    // the backend. Rows 1 and 25 lie outside the window it sets.
    void Start(std::vector<ScriptStep> keys = {}, uint8_t mode = 3) {
        backend = std::make_unique<ScriptedBackend>(std::move(keys), mode);
        test::StartFreshProgram(backend.get());
        ReadVideoMode(viewer.videoMode);
        SetNormalColours();
        SetTextWindow(1, 2, 80, 24);
    }
    std::string Row(int r, int from = 1, int to = 80) const { return test::ScreenRow(console.cells, r, from, to); }
    uint8_t Attr(int c, int r) const { return test::ScreenAttr(console.cells, c, r); }

    // The program is given only a raw pointer to this, so the fixture keeps it alive during the
    // test.
    std::unique_ptr<ScriptedBackend> backend;
};

TEST_F(PageDisplayTest, DrawPageShowsLinesFromColumnOneAndBlankRowsBelow) {
    Start();
    OpenAndLoad("een\r\n\ttab\r\n\r\nvier");
    DrawPage();
    EXPECT_EQ("een" + std::string(77, ' '), Row(2));
    EXPECT_EQ("tab" + std::string(77, ' '), Row(3));  // the tab takes no cell
    EXPECT_EQ(std::string(80, ' '), Row(4));
    EXPECT_EQ("vier", Row(5, 1, 4));
    EXPECT_EQ(std::string(80, ' '), Row(24));
    EXPECT_EQ(0x17, Attr(1, 2));
    EXPECT_EQ(0x17, Attr(80, 24));
    // The window has 23 rows but the text four lines, so the bottom stops at the last line instead
    // of counting blank rows.
    EXPECT_EQ(4, viewer.bottomLine);
    EXPECT_EQ(4, viewer.bottomLineNumber);
}

TEST_F(PageDisplayTest, SpanDrawersSetIntensityOrTheHitColours) {
    for (uint8_t mode : {uint8_t{3}, uint8_t{7}}) {
        Start({}, mode);
        OpenAndLoad("abc\tdef\r\n");
        viewer.drawRow = 2;
        viewer.drawColumn = 1;
        DrawBrightSpan(1, 2, 80);
        DrawHitSpan(viewer.drawPosition, 3, 80);  // c, the tab (no cell), d
        // Positions count characters and columns count cells: c, the tab and d move the position
        // from 3 to 6, but the column only from 3 to 5.
        EXPECT_EQ(6, viewer.drawPosition);
        EXPECT_EQ(5, viewer.drawColumn);
        EXPECT_EQ("abcd", Row(2, 1, 4));
        EXPECT_EQ(0x1F, Attr(1, 2));
        EXPECT_EQ(0x1F, Attr(2, 2));
        const uint8_t hit = mode == 7 ? 0x09 : 0x0A;
        EXPECT_EQ(hit, Attr(3, 2));
        EXPECT_EQ(hit, Attr(4, 2));
        EXPECT_EQ(0x17, Attr(5, 2));
        // Starts at f, position 7; five are asked for, but a limit of 1 allows one step, to 8.
        DrawHitSpan(7, 5, 1);  // the limit wins over the count
        EXPECT_EQ(8, viewer.drawPosition);
        CloseViewedFile();
    }
}

TEST_F(PageDisplayTest, LineNumberIsLeftAlignedInColumns72To79) {
    Start();
    struct Case {
        int64_t number;
        std::string shown;
    };
    // The eight-digit number comes before 23, so six old digits must be blanked.
    const Case cases[] = {
        {7, "7       "},
        {12345678, "12345678"},
        {23, "23      "},
    };
    console.cells[CellOffset(80, 1)] = '#';
    for (const Case& c : cases) {
        viewer.bottomLineNumber = c.number;
        ShowLineNumber();
        EXPECT_EQ(c.shown, Row(1, 72, 79));
        EXPECT_EQ('#', Row(1, 80, 80)[0]);
        EXPECT_EQ(0x0E, Attr(72, 1));
        EXPECT_EQ(0x17, console.textAttribute);
        EXPECT_EQ(2, console.windowTop);
    }
}

// A number of more than eight digits ends in column 80 and runs left over
// the title; the next number puts back every title cell the long one covered.
TEST_F(PageDisplayTest, ALongNumberLeavesNothingBehindForTheNextOne) {
    const struct {
        const char* what;
        std::string dir;
    } titles[] = {
        {"title to column 80", "/catalogi/" + std::string(57, 'd') + "/"},
        {"short title", "/c/"},
    };
    // The widths go up and down on purpose: after ten digits from column 71, nine digits start at
    // 72, so column 71 must show the title again.
    const int64_t numbers[] = {1234567890, 100000010, 99999987, 23, 12345678901, 7, 999999999, 1234567890, 8};
    for (const auto& t : titles) {
        SCOPED_TRACE(t.what);
        Start();
        viewer.fileName = "VORDANE.VDN";
        viewer.fileDateText = "14-03-1994";
        SetTextWindow(1, 1, 80, 25);
        DrawTitleLine(t.dir);
        SetTextWindow(1, 2, 80, 24);
        const std::string title = Row(1);
        // Makes sure the two titles really differ at column 80, one filling it and the other
        // leaving it blank.
        ASSERT_EQ(t.dir.size() > 10, title.back() != ' ') << title;
        std::vector<uint8_t> titleAttrs;
        for (int c = 1; c <= 80; ++c) titleAttrs.push_back(Attr(c, 1));
        // A marker just below the title, which would change if a number ending in column 80 ran on
        // or scrolled the window.
        console.cells[CellOffset(1, 2)] = 'x';
        for (int64_t number : numbers) {
            SCOPED_TRACE(number);
            viewer.bottomLineNumber = number;
            ShowLineNumber();
            const std::string digits = std::to_string(number);
            const int width = static_cast<int>(digits.size());
            // The cells of the number: columns 72 to 79, or ending in column 80.
            const int from = width > 8 ? 81 - width : 72;
            const int to = width > 8 ? 80 : 79;
            std::string expected = title;
            // For 23 this replaces columns 72 to 79 with the digits and six blanks; a long number
            // gets no padding.
            expected.replace(from - 1, to - from + 1, digits + std::string(to - from + 1 - width, ' '));
            EXPECT_EQ(expected, Row(1));
            for (int c = 1; c <= 80; ++c) {
                EXPECT_EQ(c >= from && c <= to ? 0x0E : titleAttrs[c - 1], Attr(c, 1)) << "column " << c;
            }
            EXPECT_EQ('x', Row(2, 1, 1)[0]);
            EXPECT_EQ(2, console.windowTop);
        }
    }
}

TEST_F(PageDisplayTest, KeyBarFillsColumnsOneTo78AndBlanksColumn80) {
    Start();
    SetTextWindow(1, 1, 80, 25);
    // Two different markers tell a skipped column 79 from a blanked column 80.
    console.cells[CellOffset(79, 25)] = 'q';
    console.cells[CellOffset(80, 25)] = 'r';
    DrawKeyBar();
    EXPECT_EQ(std::string(kKeyBarText), Row(25, 1, 78));
    EXPECT_EQ('q', Row(25, 79, 79)[0]);
    EXPECT_EQ(' ', Row(25, 80, 80)[0]);
    EXPECT_EQ(0x0E, Attr(1, 25));
    EXPECT_EQ(0x17, console.textAttribute);
}

TEST_F(PageDisplayTest, MessageFillsTo79WaitsForAKeyAndLeavesItUnread) {
    Start(test::Steps({test::kPgDn}));
    const std::string text(39, 'm');
    ShowMessage(text);
    EXPECT_EQ(1, backend->tones);
    EXPECT_EQ(120, backend->lastToneHz);
    EXPECT_EQ(0u, backend->keysTaken());  // the key is still waiting
    EXPECT_EQ(std::string(kKeyBarText), Row(25, 1, 78));
    EXPECT_EQ(' ', Row(25, 79, 79)[0]);  // the message's last blank stays
    EXPECT_EQ(2, console.windowTop);
    EXPECT_EQ(24, console.windowBottom);
    // One PgDn arrives as two reads, a zero and then its code.
    EXPECT_EQ(0, ReadKey());
    EXPECT_EQ(0x51, ReadKey());
}

TEST_F(PageDisplayTest, MessageIsShownUntilTheKeyArrives) {
    Start();
    // The screen as it stands when the program waits: the message itself.
    ScriptedBackend probe(test::Steps({test::Ch('x')}));
    std::string row25;  // row 25 of every wait, one after the other
    // Rows are appended, so a second wait would make the text longer than the 80 characters
    // expected.
    probe.onWait = [&](const ConsoleView& view, size_t) { row25 += test::ScreenRow(*view.cells, 25); };
    StartConsole(&probe);
    ShowMessage(" File kon verderop niet gelezen worden.");
    EXPECT_EQ(" File kon verderop niet gelezen worden." + std::string(41, ' '), row25);
}

}  // namespace
}  // namespace lorvan

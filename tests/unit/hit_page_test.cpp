// The hit page: where the hit's line lands, and every cell of the page in its
// colours, compared with what a plain splitter of the whole file says each row
// shows and which of its bytes belong to the match.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/scripted_backend.h"
#include "screenkit/video.h"
#include "search/hit_page.h"
#include "search/match_scan.h"
#include "support/fresh_program.h"
#include "support/loaded_file.h"
#include "support/scenario.h"
#include "support/screen.h"
#include "support/text_files.h"
#include "viewer/page_display.h"
#include "viewer/text_window.h"
#include "viewer/viewer_state.h"

namespace lorvan::test {
namespace {

constexpr uint8_t kNormal = 0x17, kBright = 0x1F;

class HitPageTest : public LoadedFileTest {
protected:
    // A fresh program with `bytes` open and its window loaded from the start
    // of line `firstLine`; the screen holds a pattern, so that stray writes show.
    void Start(const std::string& bytes, uint8_t mode = 3, int64_t firstLine = 1) {
        backend = std::make_unique<ScriptedBackend>(std::vector<ScriptStep>{}, mode);
        StartFreshProgram(backend.get());
        ReadVideoMode(viewer.videoMode);
        contents = bytes;
        lines = SplitWhole(bytes);
        ASSERT_NO_FATAL_FAILURE(OpenAndLoad(bytes, lines[firstLine - 1].start, firstLine));
        FillPattern(console.cells, kLetterPattern);
        SetNormalColours();
        SetTextWindow(1, 1, 80, 25);
    }

    // Shows the hit of `length` bytes at file offset `offset` as the search
    // hands it over: bottomLine on its line, bottomLineNumber that line's number.
    void ShowAt(int64_t offset, int length) {
        hitOffset = offset;
        hitLength = length;
        const auto pos = static_cast<uint16_t>(offset - viewer.windowOffset + 1);
        viewer.bottomLine = LineOfPosition(pos);
        viewer.bottomLineNumber = viewer.windowFirstLine + viewer.bottomLine - 1;
        const auto column = static_cast<uint16_t>(pos + 1 - viewer.lineTable[viewer.bottomLine].first);
        ShowHitPage(static_cast<uint8_t>(length), column);
    }
    void ShowText(const std::string& text) {
        const size_t at = contents.find(text);
        ASSERT_NE(std::string::npos, at) << text;
        ShowAt(static_cast<int64_t>(at), static_cast<int>(text.size()));
    }

    // Rows 2 on show lines top to bottom, then blank rows; the hit line, and
    // the line after it when the match reaches the hit line's last byte, are
    // bright, the match's cells in the hit colours; every other cell is plain.
    void ExpectPage(int64_t top, int64_t bottom) const {
        const uint8_t hit = viewer.videoMode == 7 ? 0x09 : 0x0A;
        int64_t hitLine = 0;
        while (lines[hitLine].end <= hitOffset) ++hitLine;
        const bool runsOn = hitOffset + hitLength >= lines[hitLine].end;
        for (int row = 2; row <= 24; ++row) {
            const int64_t line = top + row - 2;  // 1-based
            std::string chars(80, ' ');
            std::vector<uint8_t> attrs(80, kNormal);
            if (line <= bottom) {
                const SplitLine& shown = lines[line - 1];
                const bool bright = line - 1 == hitLine || (runsOn && line - 2 == hitLine);
                size_t cell = 0;
                for (int64_t q = shown.start; q < shown.end; ++q) {
                    const auto b = static_cast<uint8_t>(contents[q]);
                    if (b < 32) continue;
                    chars[cell] = static_cast<char>(b);
                    if (bright) attrs[cell] = q >= hitOffset && q < hitOffset + hitLength ? hit : kBright;
                    ++cell;
                }
            }
            for (int c = 1; c <= 80; ++c) {
                ASSERT_EQ(chars[c - 1], static_cast<char>(ScreenChar(console.cells, c, row)))
                    << "character at column " << c << ", row " << row << " (line " << line << ")";
                ASSERT_EQ(attrs[c - 1], ScreenAttr(console.cells, c, row))
                    << "attribute at column " << c << ", row " << row << " (line " << line << ")";
            }
        }
        EXPECT_EQ(bottom, viewer.bottomLineNumber);
        EXPECT_EQ(bottom, viewer.windowFirstLine + viewer.bottomLine - 1) << "bottomLine is the last line drawn";
        EXPECT_EQ(std::to_string(bottom), ScreenText(console.cells, 1, 72, 79));
        // Only the title's number and the text rows are written.
        EXPECT_TRUE(PatternKept(console.cells, kLetterPattern,
                                [](int c, int r) { return (r >= 2 && r <= 24) || (r == 1 && c >= 72 && c <= 79); }));
        EXPECT_EQ(1, console.windowTop);
        EXPECT_EQ(25, console.windowBottom);
        EXPECT_EQ(kNormal, console.textAttribute);
    }

    std::unique_ptr<ScriptedBackend> backend;
    std::string contents;
    std::vector<SplitLine> lines;
    int64_t hitOffset = 0;
    int hitLength = 0;
};

TEST_F(HitPageTest, TheHitGoesOnRow11OrThePageIsTheWindowsFirstOrLastLines) {
    struct Case {
        const char* what;
        int fileLines;
        int64_t firstLine;  // of the window
        int hitLine;
        int64_t top, bottom;
    };
    const Case cases[] = {
        {"10 lines before, plenty after: row 11", 100, 1, 50, 41, 63},
        {"just 10 lines before", 100, 1, 11, 2, 24},
        {"among the first 10 lines", 100, 1, 10, 1, 23},
        {"on the window's third line", 100, 1, 3, 1, 23},
        {"11 lines after: row 11, the page ends early", 100, 1, 89, 80, 100},
        {"10 lines after: the window's last 23 lines", 100, 1, 90, 78, 100},
        {"the window's last line, on the bottom row", 100, 1, 100, 78, 100},
        {"a window of fewer than 23 lines", 15, 1, 12, 1, 15},
        {"a window of exactly 23 lines", 23, 1, 20, 1, 23},
        {"a window from line 101", 400, 101, 150, 141, 163},
        {"the end of a window that starts at line 101", 300, 101, 295, 278, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(NumberedLines(c.fileLines, "Regel ", " eind"), 3, c.firstLine);
        ShowText("gel " + std::to_string(c.hitLine) + " e");
        ExpectPage(c.top, c.bottom);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// 30 short lines, one of 170 bytes (three rows: 80, 80 and 10 bytes) holding
// `marker` at byte `at` of the line, 30 short lines after it.
std::string WithLongLine(const std::string& marker, size_t at) {
    std::string longLine(170, '-');
    longLine.replace(at, marker.size(), marker);
    return NumberedLines(30) + longLine + "\r\n" + NumberedLines(30, "Na ");
}

TEST_F(HitPageTest, AMatchRunsOnFromALineCutAt80Bytes) {
    struct Case {
        const char* what;
        size_t at;  // of the match in the long line
        uint8_t mode;
        int64_t top, bottom;
    };
    const Case cases[] = {
        {"five bytes on the first row, four on the second", 75, 3, 22, 44},
        {"the same in video mode 7", 75, 7, 22, 44},
        {"ending exactly on the 80th byte: the next row bright, no hit cells", 71, 3, 22, 44},
        {"starting on the 80th byte", 79, 3, 22, 44},
        {"running on from the second row into the third", 155, 3, 23, 45},
        {"starting the second row", 80, 3, 23, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(WithLongLine("ZoekTekst", c.at), c.mode);
        ShowText("ZoekTekst");
        ExpectPage(c.top, c.bottom);
        if (::testing::Test::HasFatalFailure()) return;
    }
    // Spelled out once: the row of the hit and the row it runs on into.
    Start(WithLongLine("ZoekTekst", 75));
    ShowText("ZoekTekst");
    EXPECT_EQ(std::string(75, '-') + "ZoekT", ScreenRow(console.cells, 11));
    EXPECT_EQ(0x1F, ScreenAttr(console.cells, 75, 11));
    EXPECT_EQ(0x0A, ScreenAttr(console.cells, 76, 11));
    EXPECT_EQ(0x0A, ScreenAttr(console.cells, 80, 11));
    EXPECT_EQ("ekst", ScreenRow(console.cells, 12, 1, 4));
    EXPECT_EQ(0x0A, ScreenAttr(console.cells, 4, 12));
    EXPECT_EQ(0x1F, ScreenAttr(console.cells, 5, 12));
    EXPECT_EQ(0x1F, ScreenAttr(console.cells, 80, 12));
    EXPECT_EQ(0x17, ScreenAttr(console.cells, 1, 13));
}

// A file that ends without a line end, its last bytes the match: the match
// reaches its line's last byte, and no line follows to run on into.
TEST_F(HitPageTest, AMatchOnTheFilesLastBytesHasNoRowToRunOnInto) {
    struct Case {
        const char* what;
        std::string lastLine;  // after 30 short lines; no line end
        int64_t top, bottom;
    };
    const Case cases[] = {
        {"a short last line", "Slot ZoekTekst", 9, 31},
        {"the third row of a long last line", std::string(161, '-') + "ZoekTekst", 11, 33},
        {"from the second row of a long last line into its third", std::string(155, '-') + "ZoekTekst", 11, 33},
        {"ending on the 80th byte of the second row", std::string(151, '-') + "ZoekTekst", 10, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(NumberedLines(30) + c.lastLine);
        ShowText("ZoekTekst");
        ExpectPage(c.top, c.bottom);
        EXPECT_EQ(viewer.lineCount, viewer.bottomLine);
        EXPECT_EQ(0x0A, ScreenAttr(console.cells, static_cast<int>((c.lastLine.size() - 1) % 80) + 1, 24));
        if (::testing::Test::HasFatalFailure()) return;
    }
}

TEST_F(HitPageTest, ControlBytesBeforeTheHitTakeNoCell) {
    Start(NumberedLines(20) + "a\tb\x01" "c zoek d\tend\r\n" + NumberedLines(20, "Na "));
    ShowText("zoek");
    ExpectPage(12, 34);
    EXPECT_EQ("abc zoek dend", ScreenText(console.cells, 11));
    EXPECT_EQ(0x0A, ScreenAttr(console.cells, 5, 11));
    EXPECT_EQ(0x1F, ScreenAttr(console.cells, 13, 11));
    EXPECT_EQ(0x17, ScreenAttr(console.cells, 14, 11));
}

TEST_F(HitPageTest, AHitOnTheBottomRowDoesNotShowItsContinuation) {
    // 229 short lines and a long one: the window ends with the long line's
    // first 80 bytes, line 230, whose last bytes hold the start of a match.
    Start(NumberedLines(229) + std::string(200, '-') + "\r\n");
    ASSERT_EQ(kMaxLines, viewer.lineCount);
    ShowAt(lines[229].start + 77, 5);
    ExpectPage(208, 230);
    EXPECT_EQ(0x1F, ScreenAttr(console.cells, 77, 24));
    EXPECT_EQ(0x0A, ScreenAttr(console.cells, 78, 24));
    EXPECT_EQ(0x0A, ScreenAttr(console.cells, 80, 24));
    EXPECT_EQ(kMaxLines, viewer.bottomLine);
}

}  // namespace
}  // namespace lorvan::test

// Drives the viewer without the shell: a scripted console, one file opened and
// its first page drawn as start-up does, and a plain splitter of the whole file
// to say which line starts where and what each row must show.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/scripted_backend.h"
#include "screenkit/video.h"
#include "support/fresh_program.h"
#include "support/scenario.h"
#include "support/screen.h"
#include "support/text_files.h"
#include "viewer/go_to_line.h"
#include "viewer/page_display.h"
#include "viewer/paging.h"
#include "viewer/text_window.h"
#include "viewer/viewer_state.h"

namespace lorvan::test {

// Random text lines of 0 to 300 characters with every kind of line end.
inline std::string RandomCatalog(uint64_t seed, int64_t approxBytes, int longPercent = 5) {
    std::mt19937_64 rng(seed);
    const char* const ends[] = {"\n", "\r", "\r\n", "\n\r", "\r\r", "\n\n"};
    std::string s;
    while (static_cast<int64_t>(s.size()) < approxBytes) {
        const int roll = static_cast<int>(rng() % 100);
        const int length = roll < longPercent ? 81 + static_cast<int>(rng() % 220)
                           : roll < longPercent + 4 ? 80
                           : roll < longPercent + 8 ? 0
                                                    : 1 + static_cast<int>(rng() % 60);
        for (int i = 0; i < length; ++i) s += static_cast<char>(32 + rng() % 95);
        s += ends[rng() % 6];
    }
    return s;
}

// The console of a test: keys never run out for messages (a message only
// waits until a key is waiting), and every message shown is noted.
class NotingBackend : public ScriptedBackend, public MessageRecorder {
public:
    NotingBackend() : ScriptedBackend({ScriptStep{KeyEvent{'x', 0}, 0}}) { onWait = Probe(); }
    NotingBackend(const NotingBackend&) = delete;
    NotingBackend& operator=(const NotingBackend&) = delete;
    // The title's number each time the console lets the screen be shown while busy.
    void BusyTick(const ConsoleView& view) override {
        const std::string field = ScreenRow(*view.cells, 1, 72, 80);
        if (const int64_t number = TitleNumber(*view.cells); number >= 0) busyTitles.push_back(number);
    }
    std::vector<int64_t> busyTitles;
};

class ViewerDriver : public FreshProgramTest {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { CloseViewedFile(); }

    void Reset(LineWalk walk = WalkInBlocks) {
        CloseViewedFile();
        ProgramOptions options;
        options.lineWalk = walk;
        StartFreshProgram(&backend, options);
        SetPageWindow();
        backend.messages.clear();
        backend.busyTitles.clear();
        backend.bells = 0;
    }

    // Opens `bytes` and shows the first page, as start-up does.
    void Start(const std::string& bytes, bool lineByLine = false) {
        Start(bytes, lineByLine ? WalkLineByLine : WalkInBlocks);
    }
    void Start(const std::string& bytes, LineWalk walk) {
        Reset(walk);
        if (bytes != contents_) {
            dir.Write("f.txt", bytes);
            contents_ = bytes;
            lines = SplitWhole(bytes);
        }
        bool ok = false;
        OpenViewedFile(dir.path(), "f.txt", ok);
        ASSERT_TRUE(ok);
        viewer.opOk = true;
        LoadWindow(0, viewer.opOk, 1);
        ASSERT_TRUE(viewer.opOk);
        PageDown();
    }

    int64_t Offset(int64_t line) const { return lines[line - 1].start; }
    int64_t Total() const { return static_cast<int64_t>(lines.size()); }

    std::string Row(int row) const { return ScreenText(console.cells, row); }
    int64_t TitleNumber() const { return test::TitleNumber(console.cells); }

    // The page ends at `bottom`, the rows and the title show it, and the
    // window's lines are the file's lines around it.
    void ExpectPageAt(int64_t bottom) const {
        EXPECT_EQ(bottom, viewer.bottomLineNumber);
        EXPECT_EQ(bottom, TitleNumber());
        const int64_t first = viewer.windowFirstLine;
        EXPECT_EQ(bottom, first + viewer.bottomLine - 1) << "the page invariant";
        ASSERT_GE(first, 1);
        ASSERT_LE(first + viewer.lineCount - 1, Total());
        for (int j = 1; j <= viewer.lineCount; ++j) {
            ASSERT_EQ(Offset(first + j - 1), viewer.windowOffset + viewer.lineTable[j].first - 1)
                << "window entry " << j << " of the window from line " << first;
        }
        const int64_t top = std::max<int64_t>(1, bottom - 22);
        for (int row = 2; row <= 24; ++row) {
            const int64_t line = top + row - 2;
            const std::string expected = line <= bottom ? WithoutTrailingBlanks(lines[line - 1].shown) : "";
            ASSERT_EQ(expected, Row(row)) << "row " << row;
        }
    }

    NotingBackend backend;
    TempDir dir;
    std::vector<SplitLine> lines;

private:
    std::string contents_;
};

}  // namespace lorvan::test

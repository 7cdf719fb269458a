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
#include "platform/dos_files.h"
#include "platform/scripted_backend.h"
#include "support/scenario.h"
#include "viewer/page_display.h"
#include "viewer/paging.h"
#include "viewer/text_window.h"
#include "viewer/viewer_state.h"

namespace lorvan::test {

// Every line of the file: its first byte's offset and the bytes a row shows.
struct SplitLine {
    int64_t start = 0;
    std::string shown;
};

inline std::vector<SplitLine> SplitWhole(const std::string& bytes) {
    std::vector<SplitLine> lines;
    const size_t size = bytes.size();
    auto isEnd = [&](size_t p) { return bytes[p] == '\n' || bytes[p] == '\r'; };
    size_t p = 0;
    while (p < size) {
        size_t textEnd = p;
        while (textEnd < size && !isEnd(textEnd)) ++textEnd;
        size_t endLength = textEnd < size ? 1 : 0;
        if (endLength && textEnd + 1 < size && isEnd(textEnd + 1) && bytes[textEnd + 1] != bytes[textEnd]) endLength = 2;
        size_t piece = p;
        do {
            const size_t pieceEnd = std::min(piece + 80, textEnd);
            SplitLine line{static_cast<int64_t>(piece), {}};
            for (size_t q = piece; q < pieceEnd; ++q) {
                if (static_cast<uint8_t>(bytes[q]) >= 32) line.shown += bytes[q];
            }
            lines.push_back(std::move(line));
            piece = pieceEnd;
        } while (piece < textEnd);
        p = textEnd + endLength;
    }
    return lines;
}

// "Regel 1" to "Regel n", each ended by CR LF.
inline std::string NumberedLines(int count) {
    std::string s;
    for (int i = 1; i <= count; ++i) s += "Regel " + std::to_string(i) + "\r\n";
    return s;
}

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
class NotingBackend : public ScriptedBackend {
public:
    NotingBackend() : ScriptedBackend({ScriptStep{KeyEvent{'x', 0}, 0}}) {}
    void WaitForKey(const ConsoleView& view) override {
        std::string row;
        for (int c = 1; c <= 79; ++c) row += static_cast<char>((*view.cells)[CellOffset(c, 25)]);
        while (!row.empty() && row.back() == ' ') row.pop_back();
        messages.push_back(row);
        ScriptedBackend::WaitForKey(view);
    }
    // The title's number each time the console lets the screen be shown while busy.
    void BusyTick(const ConsoleView& view) override {
        std::string field;
        for (int c = 72; c <= 80; ++c) field += static_cast<char>((*view.cells)[CellOffset(c, 1)]);
        if (field.find_first_of("0123456789") != std::string::npos) busyTitles.push_back(std::stoll(field));
    }
    std::vector<std::string> messages;
    std::vector<int64_t> busyTitles;
};

class ViewerDriver : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override {
        CloseViewedFile();
        ResetDosFaults();
    }

    void Reset() {
        CloseViewedFile();
        StartConsole(&backend);
        ResetViewerState();
        ResetDosFaults();
        InitPageDisplay();
        SetTextWindow(1, 2, 80, 24);
        backend.messages.clear();
        backend.busyTitles.clear();
        backend.bells = 0;
    }

    // Opens `bytes` and shows the first page, as start-up does.
    void Start(const std::string& bytes, bool lineByLine = false) {
        Reset();
        viewer.lineByLineStepping = lineByLine;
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

    std::string Row(int row) const {
        std::string text;
        for (int c = 1; c <= kScreenColumns; ++c) text += static_cast<char>(console.cells[CellOffset(c, row)]);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text;
    }
    int64_t TitleNumber() const { return std::stoll(Row(1).substr(71)); }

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
            std::string expected = line <= bottom ? lines[line - 1].shown : "";
            while (!expected.empty() && expected.back() == ' ') expected.pop_back();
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

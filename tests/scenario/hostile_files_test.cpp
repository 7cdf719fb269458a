// Catalogs no one would write on purpose: every byte value, NUL bytes, odd and
// missing line ends, one enormous line, a file changed under the viewer's
// feet, names with control bytes, invalid UTF-8 or 255 bytes. Each is paged
// through the whole program and compared with a plain splitter of the file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/fresh_program.h"
#include "support/scenario.h"
#include "support/text_files.h"
#include "viewer/page_display.h"

namespace lorvan::test {
namespace {

const std::string kNoFiles = "Geen files gevonden in de opgegeven directory van opgegeven filenaam.";

std::string KeyBar() {
    std::string bar(kKeyBarText);
    while (!bar.empty() && bar.back() == ' ') bar.pop_back();
    return bar;
}

// The number at columns 72-79 of the title: the line at the bottom of the page.
int64_t TitleNumber(const ScenarioResult& screen) {
    int64_t number = 0;
    for (int col = 72; col <= 79; ++col) {
        const uint8_t c = screen.Char(col, 1);
        if (c >= '0' && c <= '9') number = number * 10 + (c - '0');
    }
    return number;
}

// Rows 2-24 show the reference's lines up to `bottom` (1-based), blank below the file's end.
void ExpectPageEndingAt(const ScenarioResult& screen, const std::vector<SplitLine>& lines, int64_t bottom) {
    for (int row = 2; row <= 24; ++row) {
        const int64_t line = bottom - 24 + row;
        std::string expected;
        if (line >= 1 && line <= static_cast<int64_t>(lines.size())) expected = lines[line - 1].shown;
        while (!expected.empty() && expected.back() == ' ') expected.pop_back();
        EXPECT_EQ(expected, screen.Text(row)) << "row " << row << ", line " << line;
    }
}

using HostileFilesTest = FreshProgramTest;

struct OddFile {
    const char* what;
    std::string bytes;
};

std::vector<OddFile> OddFiles() {
    std::string everyByte;
    for (int round = 0; round < 40; ++round) {
        for (int b = 0; b < 256; ++b) everyByte += static_cast<char>(b);
    }
    std::string nuls;
    for (int i = 1; i <= 60; ++i) nuls += std::string(i % 7, '\0') + "nul " + std::to_string(i) + '\0' + "\r\n";
    std::string crOnly, lfCr, lfOnly;
    for (int i = 1; i <= 70; ++i) {
        crOnly += "cr " + std::to_string(i) + "\r";
        lfCr += "lfcr " + std::to_string(i) + "\n\r";
        lfOnly += "lf " + std::to_string(i) + "\n";
    }
    return {
        {"every byte value", everyByte},
        {"NUL bytes", nuls},
        {"CR only", crOnly},
        {"LF CR", lfCr},
        {"LF only, no end on the last line", lfOnly + "the last"},
        {"no line end at all", std::string(5000, 'q')},
        {"only line ends", std::string(300, '\r') + std::string(300, '\n')},
        {"one byte", "x"},
        {"one line end", "\n"},
        {"empty", ""},
    };
}

// The first page, End and Home again for each odd file: every row as the
// plain splitter has it, and the line count of End on the title.
TEST_F(HostileFilesTest, OddContentsPageAsTheSplitterSays) {
    for (const OddFile& file : OddFiles()) {
        SCOPED_TRACE(file.what);
        TempDir dir;
        dir.Write("VORDANE.VDN", file.bytes);
        const std::vector<SplitLine> lines = SplitWhole(file.bytes);
        const int64_t total = static_cast<int64_t>(lines.size());
        const RecordedRun run = RunRecorded(dir, Steps({kEnd, kHome}) + Quit());
        ASSERT_EQ(0, run.result.exitCode);

        const ScenarioResult first = run.waits.At(0);
        EXPECT_EQ(KeyBar(), first.Text(25));
        ExpectPageEndingAt(first, lines, 23);
        if (total > 23) {
            const ScenarioResult end = run.waits.At(1);
            EXPECT_EQ(total, TitleNumber(end));
            ExpectPageEndingAt(end, lines, total);
            const ScenarioResult home = run.waits.At(2);
            EXPECT_EQ(23, TitleNumber(home));
            ExpectPageEndingAt(home, lines, 23);
        }
    }
}

// One line of 100 MB, no line end anywhere: End reaches its last
// piece of 80 characters and Home comes back to the first.
TEST_F(HostileFilesTest, OneEnormousLineToItsEndAndBack) {
    TempDir dir;
    const int64_t size = 100 * 1000 * 1000 + 37;
    std::string bytes(static_cast<size_t>(size), 'm');
    for (int64_t p = 0; p < size; p += 80) bytes[static_cast<size_t>(p)] = static_cast<char>('A' + (p / 80) % 26);
    dir.Write("VORDANE.VDN", bytes);
    const int64_t pieces = (size + 79) / 80;
    const RecordedRun run = RunRecorded(dir, Steps({kEnd, kUp, kHome, kPgDn}) + Quit());
    ASSERT_EQ(0, run.result.exitCode);

    const ScenarioResult end = run.waits.At(1);
    EXPECT_EQ(pieces, TitleNumber(end));
    EXPECT_EQ(bytes.substr(static_cast<size_t>((pieces - 1) * 80)), end.Text(24));
    EXPECT_EQ(bytes.substr(static_cast<size_t>((pieces - 23) * 80), 80), end.Text(2));
    EXPECT_EQ(pieces - 1, TitleNumber(run.waits.At(2)));
    const ScenarioResult home = run.waits.At(3);
    EXPECT_EQ(23, TitleNumber(home));
    EXPECT_EQ(bytes.substr(0, 80), home.Text(2));
    EXPECT_EQ(46, TitleNumber(run.waits.At(4)));
}

struct Change {
    const char* what;
    std::vector<ScriptStep> keys;
    size_t changeBefore;  // the file is changed just before this key
    std::function<void(const TempDir&)> change;
};

// The catalog truncated, grown or replaced while it is viewed, in the middle
// of paging, before End and before G: the program neither hangs nor ends;
// whatever each page shows is lines of the old file or of the new one; and
// the user leaves it as always.
TEST_F(HostileFilesTest, FileChangedWhileViewed) {
    const std::string oldText = NumberedLines(5000, "oud ");
    const std::string newText = NumberedLines(7000, "nieuw ");
    auto truncateTo = [](int64_t size) {
        return [size](const TempDir& dir) { ASSERT_EQ(0, truncate(dir.Path("VORDANE.VDN").c_str(), size)); };
    };
    auto grow = [&](const TempDir& dir) {
        const int fd = open(dir.Path("VORDANE.VDN").c_str(), O_WRONLY | O_APPEND);
        ASSERT_GE(fd, 0);
        const std::string more = NumberedLines(3000, "erbij ");
        ASSERT_EQ(static_cast<ssize_t>(more.size()), write(fd, more.data(), more.size()));
        close(fd);
    };
    auto replace = [&](const TempDir& dir) {
        dir.Write("new.tmp", newText);
        ASSERT_EQ(0, rename(dir.Path("new.tmp").c_str(), dir.Path("VORDANE.VDN").c_str()));
    };
    auto rewriteInPlace = [&](const TempDir& dir) { dir.Write("VORDANE.VDN", newText); };
    const std::vector<ScriptStep> paging = Steps({kPgDn, kPgDn, kPgDn, kPgDn, kPgDn, kPgDn, kPgDn, kPgDn, kPgDn,
                                                  kPgDn, kPgUp, kPgUp, kPgUp, kPgUp, kPgUp, kPgUp, kPgUp, kPgUp});
    const std::vector<ScriptStep> endAndBack = Steps({kEnd, kPgUp, kHome, kEnd});
    const std::vector<ScriptStep> goTo = Steps({Ch('g')}) + Text("4000") + Steps({kEnter, kHome});
    const Change changes[] = {
        {"truncated to nothing while paging", paging, 6, truncateTo(0)},
        {"truncated mid-line while paging", paging, 6, truncateTo(20000 + 3)},
        {"truncated before End", endAndBack, 0, truncateTo(60000)},
        {"truncated before G", goTo, 0, truncateTo(30000)},
        {"grown while paging", paging, 4, grow},
        {"grown before End", endAndBack, 0, grow},
        {"replaced before End", endAndBack, 0, replace},
        {"rewritten in place before End", endAndBack, 0, rewriteInPlace},
        {"rewritten in place before G", goTo, 0, rewriteInPlace},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.Write("VORDANE.VDN", oldText);
        const RecordedRun run = RunRecorded(dir, c.keys + Quit(), [&](size_t key) {
            if (key == c.changeBefore) c.change(dir);
        });
        EXPECT_EQ(0, run.result.exitCode);
        EXPECT_FALSE(run.result.scriptExhausted);
        for (size_t k = 0; k <= c.keys.size(); ++k) {
            const ScenarioResult screen = run.waits.At(k);
            for (int row = 2; row <= 24; ++row) {
                const std::string text = screen.Text(row);
                const bool fromAFile = text.empty() || text.rfind("oud ", 0) == 0 || text.rfind("nieuw ", 0) == 0 ||
                                       text.rfind("erbij ", 0) == 0;
                EXPECT_TRUE(fromAFile) << "after key " << k << ", row " << row << ": " << text;
            }
        }
    }
}

// Names no DOS file could have: control bytes, bytes that are no UTF-8, the
// longest name the system allows. Each is found in the fallback search, shown
// byte for byte on the title (cut at column 80) and its file opened.
TEST_F(HostileFilesTest, StrangeFileNamesAreShownAndOpened) {
    const std::string names[] = {
        std::string("ctl\x01\x07\x1b[31m\x7f.txt"),
        std::string("bad\xff\xfe\xc3(\x80.txt"),
        std::string(255, 'n'),
    };
    for (const std::string& name : names) {
        SCOPED_TRACE(name.size());
        TempDir dir;
        dir.Write(name, "inhoud van het bestand\r\n");
        const RecordedRun run = RunRecorded(dir, Quit());
        ASSERT_EQ(0, run.result.exitCode);
        const ScenarioResult first = run.waits.At(0);
        const std::string title = " " + dir.path() + name;
        const size_t shown = std::min<size_t>(title.size(), 71);
        EXPECT_EQ(title.substr(0, shown), first.Row(1).substr(0, shown));
        EXPECT_EQ("inhoud van het bestand", first.Text(2));
        EXPECT_EQ(kNoFiles, first.Text(25));
    }
}

}  // namespace
}  // namespace lorvan::test

// The search over random catalogs and texts. Moving on in large blocks must
// leave every hit page, every title and the viewer's whole state exactly as
// moving on one window at a time does; and a run from the top of the file,
// answered with Return after every hit, must report every occurrence of the
// text once and in file order, up to one that ends on the file's last byte,
// each on a page that shows the file's lines around it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/console.h"
#include "search/search_forward.h"
#include "support/fresh_program.h"
#include "support/scenario.h"
#include "support/screen.h"
#include "support/small_survey.h"
#include "support/text_files.h"
#include "support/viewer_driver.h"
#include "viewer/viewer_state.h"

namespace lorvan::test {
namespace {

const std::string kHitQuestion = " Return voor volgende zoek, ESC voor stoppen met zoeken.";
const std::string kNotFound = " Te zoeken tekst niet (meer) gevonden.";
// The ways a file can end: in no line end, or in any of them.
const char* const kFileEnds[] = {"", "\n", "\r", "\r\n", "\n\r"};

// What the user sees and what the viewer holds at one wait for a key.
struct Moment {
    ScreenCells cells{};
    int64_t windowOffset, windowFirstLine, bottomLineNumber, highestLineSeen, farthestLineSeen, totalLines;
    uint16_t bottomLine, lineCount;
    std::vector<int64_t> checkpoints, farLines;

    bool operator==(const Moment& o) const {
        return cells == o.cells && windowOffset == o.windowOffset && windowFirstLine == o.windowFirstLine &&
               bottomLineNumber == o.bottomLineNumber && highestLineSeen == o.highestLineSeen &&
               farthestLineSeen == o.farthestLineSeen && totalLines == o.totalLines && bottomLine == o.bottomLine &&
               lineCount == o.lineCount && checkpoints == o.checkpoints && farLines == o.farLines;
    }
};

Moment Capture(const ConsoleView& view) {
    Moment m;
    m.cells = *view.cells;
    m.windowOffset = viewer.windowOffset;
    m.windowFirstLine = viewer.windowFirstLine;
    m.bottomLineNumber = viewer.bottomLineNumber;
    m.highestLineSeen = viewer.highestLineSeen;
    m.farthestLineSeen = viewer.farthestLineSeen;
    m.totalLines = viewer.totalLines;
    m.bottomLine = viewer.bottomLine;
    m.lineCount = viewer.lineCount;
    m.checkpoints.assign(std::begin(viewer.checkpointTable), std::end(viewer.checkpointTable));
    m.farLines.assign(std::begin(viewer.farLines.offsets), std::end(viewer.farLines.offsets));
    m.farLines.push_back(viewer.farLines.spacing);
    return m;
}

std::vector<Moment> RunSearchScript(const std::string& dir, const std::vector<ScriptStep>& script, SearchMove move,
                        int blockBytes) {
    std::vector<Moment> moments;
    BackendProbes probes;
    probes.onWait = [&](const ScriptedBackend&, const ConsoleView& view, size_t) { moments.push_back(Capture(view)); };
    ProgramOptions options;
    options.searchMove = move;
    options.countBlockBytes = blockBytes;
    const ScenarioResult r = RunScenario(dir, script, probes, 3, options);
    EXPECT_FALSE(r.broke);
    return moments;
}

// A random catalog with the text planted now and then, in any mix of cases,
// sometimes overlapping itself and sometimes across the 80-character cut.
// `spread`: the planted texts lie up to this many bytes apart.
std::string PlantedCatalog(std::mt19937_64& rng, int64_t bytes, const std::string& text, uint64_t spread) {
    std::string s = RandomCatalog(rng(), bytes, 10);
    for (size_t at = rng() % 200; at + text.size() < s.size(); at += 1 + rng() % spread) {
        for (size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            s[at + i] = (c >= 'A' && c <= 'Z' && rng() % 2) ? static_cast<char>(c + 32) : c;
        }
    }
    return s;
}

std::string RandomText(std::mt19937_64& rng) {
    static const char kLetters[] = "ABAB CDE=<";
    const size_t length = rng() % 4 == 0 ? 8 + rng() % 57 : 1 + rng() % 4;
    std::string text;
    for (size_t i = 0; i < length; ++i) text += kLetters[rng() % (sizeof kLetters - 1)];
    if (text.front() == ' ') text.front() = 'A';  // the prompt keeps leading blanks; fine, but keep texts visible
    return text;
}

// Keys that put the page somewhere first, then the search and Return after
// each hit (ESC now and then, then V and j to start again from the page).
std::vector<ScriptStep> SearchScript(std::mt19937_64& rng, const std::string& text, int hits) {
    std::vector<ScriptStep> keys;
    for (int i = static_cast<int>(rng() % 4); i > 0; --i) keys.push_back({rng() % 3 ? kPgDn : kDown, 0});
    keys = keys + Steps({Ch('z')}) + Text(text) + Steps({kEnter});
    for (int i = 0; i < hits; ++i) {
        if (rng() % 12 == 0) {
            keys = keys + Steps({kEsc, Ch('v'), Ch('j')});
        } else {
            keys.push_back({kEnter, 0});
        }
    }
    return keys + Quit();
}

TEST(SearchEquivalence, BlocksLeaveWhatWindowByWindowLeaves) {
    std::mt19937_64 rng(20261222);
    const double scale = ModelScale();
    const int files = std::max(4, static_cast<int>(40 * scale));
    for (int f = 0; f < files; ++f) {
        const std::string text = RandomText(rng);
        // Now and then a catalog past the checkpoints (23,000 lines) and past
        // the far lines' first spacing (117,208 lines).
        const int64_t bytes = f % 10 == 9  ? 4000000
                              : f % 5 == 0 ? 300000 + static_cast<int64_t>(rng() % 600000)
                                           : 1000 + static_cast<int64_t>(rng() % 90000);
        TempDir dir;
        // Texts close together, or far apart so that many windows pass without one.
        const uint64_t spread = f % 10 == 9 ? 1500000 : 500 + rng() % 20000;
        // Every fourth file ends in the text, before each kind of last line end or none.
        const std::string last = f % 4 == 3 ? text + kFileEnds[f / 4 % std::size(kFileEnds)] : "";
        dir.Write("VORDANE.VDN", PlantedCatalog(rng, bytes, text, spread) + last);
        const std::vector<ScriptStep> script = SearchScript(rng, text, 30);
        const int block = f % 3 == 0 ? 128 : f % 3 == 1 ? 192 + 64 * static_cast<int>(rng() % 8) : 131072;
        SCOPED_TRACE("file " + std::to_string(f) + ", text \"" + text + "\", block " + std::to_string(block));
        const std::vector<Moment> reference = RunSearchScript(dir.path(), script, MoveOneWindow, block);
        const std::vector<Moment> blocks = RunSearchScript(dir.path(), script, MoveInBlocks, block);
        ASSERT_EQ(reference.size(), blocks.size());
        for (size_t i = 0; i < reference.size(); ++i) {
            const Moment& a = reference[i];
            const Moment& b = blocks[i];
            ASSERT_TRUE(a == b) << "wait " << i << (a.cells != b.cells ? " screen" : "")
                                << (a.checkpoints != b.checkpoints ? " checkpoints" : "")
                                << (a.farLines != b.farLines ? " far lines" : "")
                                << (a.highestLineSeen != b.highestLineSeen ? " highest" : "")
                                << (a.farthestLineSeen != b.farthestLineSeen ? " farthest" : "")
                                << (a.bottomLine != b.bottomLine ? " bottomLine" : "") << ": reference row 25 \""
                                                    << ScreenText(reference[i].cells, 25) << "\", title "
                                                    << reference[i].bottomLineNumber << " vs "
                                                    << blocks[i].bottomLineNumber << ", window "
                                                    << reference[i].windowOffset << " vs " << blocks[i].windowOffset;
        }
    }
}

// With threads counting ahead and looking for the text, the run passes over
// the windows between its hits with one count: catalogs past the checkpoints,
// with texts far apart and near together, the same moments as window by window.
TEST(SearchEquivalence, WithTheSurveyCountingAheadBlocksLeaveWhatWindowByWindowLeaves) {
    std::mt19937_64 rng(1222);
    const int files = std::max(3, static_cast<int>(8 * ModelScale()));
    for (int f = 0; f < files; ++f) {
        const std::string text = RandomText(rng);
        TempDir dir;
        const uint64_t spread = f % 2 ? 400000 : 30000 + rng() % 100000;
        // Each file ends in the text, before a last line end or none.
        dir.Write("VORDANE.VDN", PlantedCatalog(rng, 1500000 + static_cast<int64_t>(rng() % 1500000), text, spread) +
                                     text + kFileEnds[f % std::size(kFileEnds)]);
        const std::vector<ScriptStep> script = SearchScript(rng, text, 12);
        const int block = f % 2 ? 4096 : 131072;
        SCOPED_TRACE("file " + std::to_string(f) + ", text \"" + text + "\", block " + std::to_string(block));
        const std::vector<Moment> reference = RunSearchScript(dir.path(), script, MoveOneWindow, block);
        const SmallSurvey survey(f % 3 == 0 ? 900 : 20000, 1 + f % 5);
        const std::vector<Moment> blocks = RunSearchScript(dir.path(), script, MoveInBlocks, block);
        ASSERT_EQ(reference.size(), blocks.size());
        for (size_t i = 0; i < reference.size(); ++i) {
            ASSERT_TRUE(reference[i] == blocks[i]) << "wait " << i << ", title " << reference[i].bottomLineNumber
                                                    << " vs " << blocks[i].bottomLineNumber << ", window "
                                                    << reference[i].windowOffset << " vs " << blocks[i].windowOffset;
        }
    }
}

// Texts placed where one window's scan ends and the next one's begins: at the
// end of the line that is line 230 of a window of a run started at the top
// (line 230 + 183 j), just before it and just after it, with one-byte and
// two-byte line ends and on lines cut at 80 characters. And the same at the
// end of line 229: with LF line ends the byte after the text's line end is
// the first of line 230, so the count stops on that line, and the first line
// the chain must reach is the window's line 231 itself.
TEST(SearchEquivalence, TextsAtTheEdgesOfTheWindowsAreFoundInTheSameWindow) {
    const std::string text = "ZOEKMIJ";
    // At every edge, or at every seventh with the windows between passed over
    // without a match (in blocks that hold the whole file, so that the count
    // need not stop at their last lines).
    for (const int windowLine : {230, 229})
    for (const bool sparse : {false, true})
    for (const std::string end : {"\n", "\r\n", ""}) {
        for (int shift = -2; shift <= 2; ++shift) {
            std::string bytes;
            for (int line = 1; line <= 3000; ++line) {
                std::string body = end.empty() ? std::string(80, 'a' + line % 20) : "regel " + std::to_string(line);
                const int edge = (line - windowLine) % 183;
                const bool planted = !sparse || (line - windowLine) / 183 % 7 == 3;
                if (line >= windowLine && edge == 0 && planted) {
                    // Ends `shift` bytes before (or after, into the next line) the line's end.
                    const int at = static_cast<int>(body.size()) - static_cast<int>(text.size()) - std::max(shift, 0);
                    body.replace(static_cast<size_t>(std::max(at, 0)), text.size(), text);
                }
                if (line > windowLine && edge == 1 && shift < 0 && planted) body.replace(0, text.size(), text);
                bytes += body + end;
            }
            TempDir dir;
            dir.Write("VORDANE.VDN", bytes);
            std::vector<ScriptStep> script = Steps({Ch('z')}) + Text(text) + Steps({kEnter});
            for (int i = 0; i < 40; ++i) script.push_back({kEnter, 0});
            script = script + Quit();
            const int block = sparse ? 131072 : 128;
            SCOPED_TRACE("the end of line " + std::to_string(windowLine) + " of the windows, line end of " +
                         std::to_string(end.size()) + " bytes, shift " + std::to_string(shift) +
                         (sparse ? ", every seventh edge" : ""));
            const std::vector<Moment> reference = RunSearchScript(dir.path(), script, MoveOneWindow, block);
            const std::vector<Moment> blocks = RunSearchScript(dir.path(), script, MoveInBlocks, block);
            ASSERT_EQ(reference.size(), blocks.size());
            ASSERT_GT(reference.size(), sparse ? 3u : 20u);  // the run found the texts
            for (size_t i = 0; i < reference.size(); ++i) {
                ASSERT_TRUE(reference[i] == blocks[i]) << "wait " << i << ", title " << reference[i].bottomLineNumber
                                                        << " vs " << blocks[i].bottomLineNumber << ", window "
                                                        << reference[i].windowOffset << " vs "
                                                        << blocks[i].windowOffset;
            }
        }
    }
}

// Lines of exactly 80 characters and CR LF, past the checkpoints' reach,
// threads counting ahead in small segments: the text 1 to 40 lines into a
// window of the run that the count passes over, which are lines the window
// before it scans as its last, and just beyond them. Moving on in blocks
// finds it in the window and on the page moving on window by window does.
TEST(SearchEquivalence, EightyCharacterLinesWithTheTextEarlyInAWindowPassedOver) {
    const std::string text = "ZOEKMIJ";
    // The windows of a run from the top start at lines 1 + 183 j.
    const int64_t window = 1 + 183 * 140;
    for (const int into : {1, 2, 21, 39, 40, 45, 46, 47, 48}) {
        std::string bytes;
        for (int64_t line = 1; line <= 30000; ++line) {
            std::string body(80, static_cast<char>('a' + line % 26));
            if (line == window + into - 1) body.replace(30, text.size(), text);
            bytes += body + "\r\n";
        }
        TempDir dir;
        dir.Write("VORDANE.VDN", bytes);
        std::vector<ScriptStep> script = Steps({Ch('z')}) + Text(text) + Steps({kEnter, kEnter}) + Quit();
        SCOPED_TRACE("the text on line " + std::to_string(into) + " of a window passed over");
        const std::vector<Moment> reference = RunSearchScript(dir.path(), script, MoveOneWindow, 131072);
        const SmallSurvey survey(4096, 2, 3);
        const std::vector<Moment> blocks = RunSearchScript(dir.path(), script, MoveInBlocks, 131072);
        ASSERT_EQ(reference.size(), blocks.size());
        // The first hit page shows the line of the text.
        const auto hit = std::find_if(reference.begin(), reference.end(),
                                      [](const Moment& m) { return ScreenText(m.cells, 25) == kHitQuestion; });
        ASSERT_NE(reference.end(), hit);
        EXPECT_GE(hit->bottomLineNumber, window + into - 1);
        EXPECT_LE(hit->bottomLineNumber, window + into - 1 + 22);
        for (size_t i = 0; i < reference.size(); ++i) {
            ASSERT_TRUE(reference[i] == blocks[i]) << "wait " << i << ", title " << reference[i].bottomLineNumber
                                                    << " vs " << blocks[i].bottomLineNumber << ", window "
                                                    << reference[i].windowOffset << " vs " << blocks[i].windowOffset;
        }
    }
}

// The text at the end of a file of many windows: ending on the file's last
// text byte or one or two bytes before it, before each kind of last line end
// or none, on a short last line and across the cut of a long one; the run
// from the top, with one hit before it, in small and large blocks, threads
// counting ahead or not. Both ways leave the same moments, and the run's
// second hit is the one at the end, on the last page.
TEST(SearchEquivalence, TextsAtTheEndOfTheFileAreFoundInTheSameWindow) {
    const std::string text = "ZOEKMIJ";
    for (const char* end : kFileEnds) {
        for (int shift = 0; shift <= 2; ++shift) {
            for (const bool cut : {false, true}) {
                std::string bytes;
                for (int line = 1; line <= 3000; ++line) {
                    bytes += "regel " + std::to_string(line) + (line == 1500 ? " " + text : "") + "\r\n";
                }
                // Across the cut, the text runs from the first 80 bytes into the next row.
                bytes += (cut ? std::string(76, '-') : "slot ") + "zoekMij" + std::string(shift, '.') + end;
                const int64_t lastLine = cut ? 3002 : 3001;
                TempDir dir;
                dir.Write("VORDANE.VDN", bytes);
                const std::vector<ScriptStep> script =
                    Steps({Ch('z')}) + Text(text) + Steps({kEnter, kEnter, kEnter}) + Quit();
                for (const int block : {128, 131072}) {
                    SCOPED_TRACE(std::string("a last line end of ") + std::to_string(std::strlen(end)) +
                                 " bytes, the text " + std::to_string(shift) + " bytes before it" +
                                 (cut ? ", across the cut" : "") + ", block " + std::to_string(block));
                    const std::vector<Moment> reference = RunSearchScript(dir.path(), script, MoveOneWindow, block);
                    std::vector<Moment> hits;
                    for (const Moment& m : reference) {
                        if (ScreenText(m.cells, 25) == kHitQuestion) hits.push_back(m);
                    }
                    ASSERT_EQ(2u, hits.size());
                    EXPECT_EQ(lastLine, hits[1].bottomLineNumber);
                    EXPECT_EQ(hits[1].lineCount, hits[1].bottomLine);
                    for (const int threads : {0, 3}) {
                        SCOPED_TRACE(std::to_string(threads) + " threads");
                        const SmallSurvey survey(4096, 2, threads);
                        const std::vector<Moment> blocks = RunSearchScript(dir.path(), script, MoveInBlocks, block);
                        ASSERT_EQ(reference.size(), blocks.size());
                        for (size_t i = 0; i < reference.size(); ++i) {
                            ASSERT_TRUE(reference[i] == blocks[i])
                                << "wait " << i << ", title " << reference[i].bottomLineNumber << " vs "
                                << blocks[i].bottomLineNumber << ", window " << reference[i].windowOffset << " vs "
                                << blocks[i].windowOffset;
                        }
                    }
                }
            }
        }
    }
}

// Every occurrence (text caseless): the line it starts in and its column there.
struct Occurrence {
    int64_t line;
    int column;
    bool operator==(const Occurrence&) const = default;
};

std::vector<Occurrence> Occurrences(const std::string& bytes, const std::vector<SplitLine>& lines,
                                    const std::string& text) {
    std::vector<Occurrence> found;
    size_t line = 0;
    auto fold = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
    for (size_t p = 0; p + text.size() <= bytes.size(); ++p) {
        bool match = true;
        for (size_t i = 0; i < text.size() && match; ++i) match = fold(bytes[p + i]) == text[i];
        if (!match) continue;
        while (lines[line].end <= static_cast<int64_t>(p)) ++line;
        found.push_back({static_cast<int64_t>(line) + 1, static_cast<int>(p - lines[line].start) + 1});
    }
    return found;
}

// Printable catalogs only, so that a hit's screen column is its byte's column.
std::string PrintableCatalog(std::mt19937_64& rng, int64_t lines, const std::string& text) {
    std::string s;
    const char* const ends[] = {"\r\n", "\n", "\r", "\n\r"};
    for (int64_t i = 0; i < lines; ++i) {
        // No empty line: the last row with text is the page's last line.
        const int length = rng() % 50 == 0 ? 81 + static_cast<int>(rng() % 180) : 1 + static_cast<int>(rng() % 30);
        for (int c = 0; c < length; ++c) s += static_cast<char>('a' + rng() % 6);
        if (rng() % 40 == 0 && length > 0) s.replace(s.size() - std::min<size_t>(length, text.size()), 0, text);
        s += ends[rng() % 4];
    }
    return s;
}

TEST(SearchEquivalence, ARunFromTheTopReportsEveryOccurrenceOnceAndInOrder) {
    std::mt19937_64 rng(7);
    struct Size {
        int64_t lines;
        int runs;
    };
    // Beyond 65,535 lines numbers no longer fit 16 bits; beyond 23,022 no
    // window has a checkpoint.
    const Size sizes[] = {{400, 6}, {5000, 3}, {30000, 1}, {70000, 1}};
    int files = 0;
    for (const Size& size : sizes) {
        for (int run = 0; run < size.runs; ++run) {
            const std::string text = run % 2 ? "ABA" : "BAB";
            // The last line the text in lower case, ending in each way in turn.
            const std::string bytes = PrintableCatalog(rng, size.lines, text) + (run % 2 ? "aba" : "bab") +
                                      kFileEnds[files++ % std::size(kFileEnds)];
            const std::vector<SplitLine> lines = SplitWhole(bytes);
            const std::vector<Occurrence> expected = Occurrences(bytes, lines, text);
            TempDir dir;
            dir.Write("VORDANE.VDN", bytes);
            SCOPED_TRACE(std::to_string(size.lines) + " lines, run " + std::to_string(run));
            std::vector<ScriptStep> script = Steps({Ch('z')}) + Text(text) + Steps({kEnter});
            for (size_t i = 0; i < expected.size(); ++i) script.push_back({kEnter, 0});
            script = script + Steps({Ch('x')}) + Quit();
            std::vector<Occurrence> reported;
            bool ended = false;
            BackendProbes probes;
            probes.onWait = [&](const ScriptedBackend&, const ConsoleView& view, size_t) {
                const std::string status = ScreenText(*view.cells, 25);
                if (status == WithoutTrailingBlanks(kNotFound)) ended = true;
                if (status != kHitQuestion) return;
                // The first row with hit cells holds the hit's first byte.
                int hitRow = 0, hitColumn = 0;
                for (int r = 2; r <= 24 && hitRow == 0; ++r) {
                    for (int c = 1; c <= 80; ++c) {
                        if (ScreenAttr(*view.cells, c, r) == 0x0A) {
                            hitRow = r;
                            hitColumn = c;
                            break;
                        }
                    }
                }
                ASSERT_NE(0, hitRow) << "a hit page without hit cells";
                // The page is the file's lines ending at the title's number.
                const int64_t bottom = TitleNumber(*view.cells);
                ASSERT_GE(bottom, 1);
                int lastRow = 24;
                while (lastRow > hitRow && ScreenText(*view.cells, lastRow).empty()) --lastRow;
                const int64_t line = bottom - (lastRow - hitRow);
                ASSERT_GE(line, 1);
                for (int r = std::max(2, static_cast<int>(hitRow - (line - 1))); r <= lastRow; ++r) {
                    ASSERT_EQ(WithoutTrailingBlanks(lines[line + (r - hitRow) - 1].shown), ScreenText(*view.cells, r))
                        << "row " << r << " of the hit page for line " << line;
                }
                reported.push_back({line, hitColumn});
            };
            RunScenario(dir.path(), script, probes);
            EXPECT_TRUE(ended);
            ASSERT_EQ(expected.size(), reported.size());
            for (size_t i = 0; i < expected.size(); ++i) {
                ASSERT_EQ(expected[i].line, reported[i].line) << "occurrence " << i;
                ASSERT_EQ(expected[i].column, reported[i].column) << "occurrence " << i;
            }
        }
    }
}

}  // namespace
}  // namespace lorvan::test

// Z and V through the whole program: the hit page cell for cell, hits at the
// page's top, across the 80-byte cut and at the very end of the file whatever
// it ends in, overlapping hits, case, cancelled and empty searches, ESC and V
// again, the key after the last hit, reads that fail while searching, around a
// hit and when the page's window comes back, V before any Z, a V question too
// long for row 25, and line numbers past 65,535.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/console.h"
#include "search/search_forward.h"
#include "support/faulty_files.h"
#include "support/scenario.h"
#include "support/screen.h"
#include "support/text_files.h"
#include "viewer/page_display.h"
#include "viewer/viewer_state.h"

namespace lorvan::test {
namespace {

const std::string kSearching = " Zoeken.... ";
const std::string kHitQuestion = " Return voor volgende zoek, ESC voor stoppen met zoeken.";
const std::string kNotFound = " Te zoeken tekst niet (meer) gevonden.";
const std::string kReadAheadFailed = " File kon verderop niet gelezen worden.";
const std::string kPageLost = " Bladzijde op scherm niet in te lezen.";
const std::string kKeyBar = WithoutTrailingBlanks(std::string(kKeyBarText));

constexpr uint8_t kNormal = 0x17, kBright = 0x1F;

// "Regel 1" to "Regel count", CR LF each, with some lines replaced.
std::string Catalog(int count, const std::map<int, std::string>& replaced = {}) {
    std::string text;
    for (int i = 1; i <= count; ++i) {
        const auto it = replaced.find(i);
        text += it != replaced.end() ? it->second : "Regel " + std::to_string(i);
        text += "\r\n";
    }
    return text;
}

std::vector<ScriptStep> Search(std::string_view text) { return Steps({Ch('z')}) + Text(text) + Steps({kEnter}); }

std::string Question(const std::string& text) { return " Zoeken: \"" + text + "\" ?(j/n)"; }

// A run with what the user saw after each key, row 25 at every wait in order,
// and the viewer as it stood at the end.
struct SearchRun {
    ScenarioResult result;
    WaitScreens waits;
    std::vector<std::string> rows25;
    int64_t windowOffset = -1, windowFirstLine = -1;

    ScenarioResult After(size_t keys) const { return waits.At(keys); }
    // Row 25 at the waits after `from` to `to` keys, key bar waits left out.
    std::vector<std::string> MessagesFrom(size_t from, size_t to = SIZE_MAX) const {
        std::vector<std::string> texts;
        for (size_t i = 0; i < rows25.size(); ++i) {
            if (keyCounts[i] >= from && keyCounts[i] <= to && rows25[i] != kKeyBar) texts.push_back(rows25[i]);
        }
        return texts;
    }
    std::vector<size_t> keyCounts;
};

SearchRun RunKeys(const TempDir& dir, const std::vector<ScriptStep>& keys, ProgramOptions options = {},
            uint8_t videoMode = 3, const std::function<void(size_t)>& beforeKey = nullptr) {
    SearchRun run;
    const ScreenProbe keep = run.waits.Probe();
    BackendProbes probes;
    probes.onWait = [&](const ScriptedBackend&, const ConsoleView& view, size_t k) {
        keep(view, k);
        run.rows25.push_back(ScreenText(*view.cells, 25));
        run.keyCounts.push_back(k);
    };
    if (beforeKey) probes.onKey = [&](const ScriptedBackend&, const ConsoleView&, size_t k) { beforeKey(k); };
    run.result = RunScenario(dir.path(), keys, probes, videoMode, options);
    run.windowOffset = viewer.windowOffset;
    run.windowFirstLine = viewer.windowFirstLine;
    return run;
}

// Rows 2-24 show the lines of Catalog(n, replaced) that end at line `bottom`.
void ExpectNumberedPage(const ScenarioResult& screen, int64_t bottom, const std::map<int, std::string>& replaced = {}) {
    EXPECT_EQ(bottom, TitleNumber(screen.cells));
    for (int row = 2; row <= 24; ++row) {
        const int line = static_cast<int>(bottom - 24 + row);
        const auto it = replaced.find(line);
        ASSERT_EQ(it != replaced.end() ? it->second : "Regel " + std::to_string(line), screen.Text(row))
            << "row " << row;
    }
}

// Rows 1-24 cell for cell the same.
::testing::AssertionResult SamePage(const ScenarioResult& a, const ScenarioResult& b) {
    for (int row = 1; row <= 24; ++row) {
        if (a.Row(row) != b.Row(row)) {
            return ::testing::AssertionFailure() << "row " << row << ": \"" << a.Text(row) << "\" vs \"" << b.Text(row)
                                                 << "\"";
        }
        for (int c = 1; c <= 80; ++c) {
            if (a.Attr(c, row) != b.Attr(c, row)) {
                return ::testing::AssertionFailure() << "attribute of (" << c << ", " << row << ")";
            }
        }
    }
    return ::testing::AssertionSuccess();
}

struct Span {
    int row, first, last;
};

// The cells of rows 2-24: the spans in the hit colour and bright, every other one 17h.
void ExpectHitColours(const ScenarioResult& s, const std::vector<Span>& hit, const std::vector<Span>& bright,
                      uint8_t hitAttribute) {
    auto in = [](const std::vector<Span>& spans, int c, int r) {
        return std::any_of(spans.begin(), spans.end(),
                           [&](const Span& x) { return x.row == r && c >= x.first && c <= x.last; });
    };
    for (int r = 2; r <= 24; ++r) {
        for (int c = 1; c <= 80; ++c) {
            const uint8_t expected = in(hit, c, r) ? hitAttribute : in(bright, c, r) ? kBright : kNormal;
            ASSERT_EQ(expected, s.Attr(c, r)) << "cell (" << c << ", " << r << ")";
        }
    }
}

TEST(SearchTest, HitPages) {
    const std::string dashes78(78, '-');
    struct Case {
        const char* name;
        std::string catalog;
        std::vector<ScriptStep> keys;
        int64_t title;
        std::map<int, std::string> rows;  // the text some rows show
        std::vector<Span> hit, bright;
        uint8_t videoMode = 3;
    };
    const Case cases[] = {
        {"the hit on row 11", Catalog(300, {{50, "Regel 50 ZOEK hier"}}), Search("zoek"), 63,
         {{2, "Regel 41"}, {11, "Regel 50 ZOEK hier"}, {24, "Regel 63"}}, {{11, 10, 13}},
         {{11, 1, 9}, {11, 14, 18}}},
        {"the hit in video mode 7", Catalog(300, {{50, "Regel 50 ZOEK hier"}}), Search("zoek"), 63,
         {{11, "Regel 50 ZOEK hier"}}, {{11, 10, 13}}, {{11, 1, 9}, {11, 14, 18}}, 7},
        // The line above the page holds it too: the search starts at the top line.
        {"on the page's top line", Catalog(300, {{5, "Regel 5 ZOEK"}, {24, "Regel 24 ZOEK"}}),
         Steps({kPgDn}) + Search("ZOEK"), 37, {{2, "Regel 15"}, {11, "Regel 24 ZOEK"}}, {{11, 10, 13}},
         {{11, 1, 9}}},
        {"on the file's first byte", Catalog(300, {{1, "ZOEK op regel 1"}}), Search("zoek"), 23,
         {{2, "ZOEK op regel 1"}, {3, "Regel 2"}}, {{2, 1, 4}}, {{2, 5, 15}}},
        // Line 23 is the first 80 bytes of a longer line; its last byte starts the hit.
        {"on the last byte of the cut line above the page",
         Catalog(300, {{23, std::string(79, '-') + "QZ rest"}}), Steps({kPgDn}) + Search("qz"), 36,
         {{10, "Regel 22"}, {11, std::string(79, '-') + "Q"}, {12, "Z rest"}, {13, "Regel 24"}},
         {{11, 80, 80}, {12, 1, 1}}, {{11, 1, 79}, {12, 2, 6}}},
        {"running on into the next row", Catalog(300, {{50, dashes78 + "QZXvervolg"}}), Search("QZX"), 63,
         {{11, dashes78 + "QZ"}, {12, "Xvervolg"}, {13, "Regel 51"}}, {{11, 79, 80}, {12, 1, 1}},
         {{11, 1, 78}, {12, 2, 8}}},
        {"ending on the 80th byte", Catalog(300, {{50, dashes78 + "QZvervolg"}}), Search("QZ"), 63,
         {{11, dashes78 + "QZ"}, {12, "vervolg"}}, {{11, 79, 80}}, {{11, 1, 78}, {12, 1, 7}}},
        // The window that holds the end of the file: lines 184 to 300.
        {"11 lines before the end of the file", Catalog(300, {{289, "Regel 289 ZOEK"}}), Search("zoek"), 300,
         {{2, "Regel 280"}, {11, "Regel 289 ZOEK"}, {22, "Regel 300"}, {23, ""}, {24, ""}}, {{11, 11, 14}},
         {{11, 1, 10}}},
        {"among the last 11 lines of the file", Catalog(300, {{295, "Regel 295 ZOEK"}}), Search("zoek"), 300,
         {{2, "Regel 278"}, {19, "Regel 295 ZOEK"}, {24, "Regel 300"}}, {{19, 11, 14}}, {{19, 1, 10}}},
        {"AA in AAA, first", Catalog(300, {{50, "Regel 50 AAA"}}), Search("AA"), 63, {{11, "Regel 50 AAA"}},
         {{11, 10, 11}}, {{11, 1, 9}, {11, 12, 12}}},
        {"AA in AAA, second", Catalog(300, {{50, "Regel 50 AAA"}}), Search("AA") + Steps({kEnter}), 63,
         {{11, "Regel 50 AAA"}}, {{11, 11, 12}}, {{11, 1, 10}}},
        {"\x90 is not \x82", Catalog(300, {{30, "Regel 30 \x82"}, {50, "Regel 50 \x90"}}), Search("\x90"), 63,
         {{11, "Regel 50 \x90"}}, {{11, 10, 10}}, {{11, 1, 9}}},
        {"\x82 is not \x90", Catalog(300, {{30, "Regel 30 \x90"}, {50, "Regel 50 \x82"}}), Search("\x82"), 63,
         {{11, "Regel 50 \x82"}}, {{11, 10, 10}}, {{11, 1, 9}}},
        {"abc finds ABC", Catalog(300, {{30, "Regel 30 xABCx"}, {50, "Regel 50 aBc"}}), Search("abc"), 43,
         {{11, "Regel 30 xABCx"}}, {{11, 11, 13}}, {{11, 1, 10}, {11, 14, 14}}},
        {"and then aBc", Catalog(300, {{30, "Regel 30 xABCx"}, {50, "Regel 50 aBc"}}),
         Search("abc") + Steps({kEnter}), 63, {{11, "Regel 50 aBc"}}, {{11, 10, 12}}, {{11, 1, 9}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.Write("VORDANE.VDN", c.catalog);
        const SearchRun run = RunKeys(dir, c.keys, {}, c.videoMode);
        ASSERT_TRUE(run.result.scriptExhausted);
        const ScenarioResult& s = run.result;
        EXPECT_EQ(kHitQuestion, s.Text(25));
        EXPECT_TRUE(s.cursorVisible);  // behind the question
        EXPECT_EQ(c.title, TitleNumber(s.cells));
        for (const auto& [row, text] : c.rows) EXPECT_EQ(text, s.Text(row)) << "row " << row;
        ExpectHitColours(s, c.hit, c.bright, c.videoMode == 7 ? 0x09 : 0x0A);
    }
}

// A text that ends the file, or ends just before its last line end, whatever
// the file ends in: found in a file of one window and at the end of a file of
// many, moving on window by window and in blocks, shown on its hit page with
// the question; the Return after it finds no further hit and keeps the page.
TEST(SearchTest, ATextAtTheVeryEndOfTheFileIsFound) {
    const std::string threeLines = "abc\nLAATSTE REGEL zonder einde\nvolgende";
    const std::string twoLines = "abc\nLAATSTE REGEL zonder einde";
    const std::string middle = "LAATSTE REGEL zonder einde";
    struct Case {
        const char* name;
        std::string body;  // the file up to its last line end
        std::string text;
        int64_t title;
        std::map<int, std::string> rows;
        std::vector<Span> hit, bright;
        size_t returns = 0;  // the hits before this one, each answered with Return
    };
    const Case cases[] = {
        {"the whole last line", threeLines, "volgende", 3, {{2, "abc"}, {3, middle}, {4, "volgende"}, {5, ""}},
         {{4, 1, 8}}, {}},
        {"the end of the line before it", threeLines, "einde", 3, {{3, middle}, {4, "volgende"}}, {{3, 22, 26}},
         {{3, 1, 21}}},
        {"the end of the last line", twoLines, "einde", 2, {{2, "abc"}, {3, middle}, {4, ""}}, {{3, 22, 26}},
         {{3, 1, 21}}},
        {"all of the last line's end but its last byte", twoLines, "eind", 2, {{3, middle}}, {{3, 22, 25}},
         {{3, 1, 21}, {3, 26, 26}}},
        {"one byte, the last", "abc\nxyz", "z", 2, {{2, "abc"}, {3, "xyz"}}, {{3, 3, 3}}, {{3, 1, 2}}},
        {"the second of two overlapping hits", "abc\nxAAA", "aa", 2, {{3, "xAAA"}}, {{3, 3, 4}}, {{3, 1, 2}}, 1},
        // The file's last line cut at 80 bytes: the match runs on into its last byte.
        {"running on from the cut into the last byte", Catalog(5) + std::string(78, '-') + "QZX", "qzx", 7,
         {{6, "Regel 5"}, {7, std::string(78, '-') + "QZ"}, {8, "X"}, {9, ""}}, {{7, 79, 80}, {8, 1, 1}},
         {{7, 1, 78}}},
        // The window that holds the end of the file holds lines 2929 to 3001.
        {"the end of a file of many windows", Catalog(3000) + "Laatste regel zonder einde", "einde", 3001,
         {{2, "Regel 2979"}, {23, "Regel 3000"}, {24, "Laatste regel zonder einde"}}, {{24, 22, 26}}, {{24, 1, 21}}},
        {"one byte, the last of many windows", Catalog(3000) + "Einde#", "#", 3001,
         {{23, "Regel 3000"}, {24, "Einde#"}}, {{24, 6, 6}}, {{24, 1, 5}}},
    };
    const struct {
        const char* name;
        std::string bytes;
    } ends[] = {{"nothing", ""}, {"LF", "\n"}, {"CR", "\r"}, {"CR LF", "\r\n"}, {"LF CR", "\n\r"}};
    for (const Case& c : cases) {
        for (const auto& end : ends) {
            for (const SearchMove move : {MoveOneWindow, MoveInBlocks}) {
                SCOPED_TRACE(std::string(c.name) + ", the file ending in " + end.name +
                             (move == MoveOneWindow ? ", window by window" : ", in blocks"));
                TempDir dir;
                dir.Write("VORDANE.VDN", c.body + end.bytes);
                std::vector<ScriptStep> keys = Search(c.text);
                for (size_t i = 0; i < c.returns; ++i) keys.push_back({kEnter, 0});
                ProgramOptions options;
                options.searchMove = move;
                const SearchRun run = RunKeys(dir, keys + Steps({kEnter}), options);
                const ScenarioResult hitPage = run.After(keys.size());
                EXPECT_EQ(kHitQuestion, hitPage.Text(25));
                if (hitPage.Text(25) != kHitQuestion) continue;
                EXPECT_EQ(c.title, TitleNumber(hitPage.cells));
                for (const auto& [row, text] : c.rows) EXPECT_EQ(text, hitPage.Text(row)) << "row " << row;
                ExpectHitColours(hitPage, c.hit, c.bright, 0x0A);
                const ScenarioResult after = run.After(keys.size() + 1);
                EXPECT_EQ(kNotFound, after.Text(25));
                EXPECT_TRUE(SamePage(hitPage, after));
            }
        }
    }
}

TEST(SearchTest, ZWithAnEmptyAnswerOrEscSearchesNothingAndVOffersTheOldText) {
    const std::vector<ScriptStep> answers[] = {Steps({kEnter}), Steps({kEsc}), Text("xy") + Steps({kEsc})};
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.size());
        TempDir dir;
        dir.Write("VORDANE.VDN", Catalog(300, {{30, "Regel 30 xABCx"}, {50, "Regel 50 aBc"}}));
        // The hit on line 30, stopped; then Z answered without a text.
        const std::vector<ScriptStep> first = Search("abc") + Steps({kEsc});
        const std::vector<ScriptStep> keys = first + Steps({Ch('z')}) + answer + Steps({Ch('v')});
        const SearchRun run = RunKeys(dir, keys);
        const ScenarioResult stopped = run.After(first.size());
        const ScenarioResult cancelled = run.After(keys.size() - 1);
        EXPECT_EQ(kKeyBar, stopped.Text(25));
        EXPECT_EQ(43, TitleNumber(stopped.cells));
        // A search from the page's top would have found line 30 again.
        EXPECT_TRUE(SamePage(stopped, cancelled));
        EXPECT_EQ(kKeyBar, cancelled.Text(25));
        EXPECT_EQ(std::vector<std::string>{Question("ABC")}, run.MessagesFrom(keys.size()));
    }
}

TEST(SearchTest, EscAtTheHitQuestionThenVAndJStartsAgainAtTheTopOfTheHitPage) {
    TempDir dir;
    dir.Write("VORDANE.VDN", Catalog(300, {{50, "Regel 50 ZOEK"}, {55, "Regel 55 ZOEK"}}));
    const std::vector<ScriptStep> first = Search("zoek");
    const std::vector<ScriptStep> keys = first + Steps({kEsc, Ch('v'), Ch('J'), kEnter, kEsc, Ch('V'), Ch('n')});
    const SearchRun run = RunKeys(dir, keys);
    const size_t atV = first.size() + 2, again = atV + 1;
    EXPECT_EQ(Question("ZOEK"), run.After(atV).Text(25));
    EXPECT_TRUE(SamePage(run.After(first.size()), run.After(atV)));
    // The hit on row 11 (line 50) comes again, not the one on line 55.
    const ScenarioResult hit = run.After(first.size());
    const ScenarioResult hitAgain = run.After(again);
    EXPECT_TRUE(SamePage(hit, hitAgain));
    EXPECT_EQ(kHitQuestion, hitAgain.Text(25));
    EXPECT_EQ("Regel 50 ZOEK", hitAgain.Text(11));
    // Return goes on to line 55, on a page of its own.
    const ScenarioResult next = run.After(again + 1);
    EXPECT_EQ("Regel 55 ZOEK", next.Text(11));
    EXPECT_EQ(68, TitleNumber(next.cells));
    EXPECT_EQ(0x0A, next.Attr(10, 11));
    // V answered with n searches nothing.
    EXPECT_TRUE(SamePage(run.After(again + 2), run.result));
    EXPECT_EQ(kKeyBar, run.result.Text(25));
}

TEST(SearchTest, TheKeyThatEndsTheNotFoundTextIsCarriedOut) {
    TempDir dir;
    // The run moves on to the end of the file and back to the hit's window.
    dir.Write("VORDANE.VDN", Catalog(3000, {{50, "Regel 50 ZOEK"}}));
    const std::vector<ScriptStep> toLast = Search("zoek") + Steps({kEnter});
    {
        const SearchRun run = RunKeys(dir, toLast + Steps({kPgDn, kPgUp}));
        EXPECT_EQ(kNotFound, run.After(toLast.size()).Text(25));
        ExpectNumberedPage(run.After(toLast.size() + 1), 86);
        EXPECT_EQ(kKeyBar, run.After(toLast.size() + 1).Text(25));
        // Back up to the hit page's lines, now drawn plain.
        EXPECT_EQ(63, TitleNumber(run.result.cells));
        EXPECT_TRUE(run.result.RowAttr(11, kNormal));
    }
    {
        const SearchRun run = RunKeys(dir, toLast + Steps({Ch('v'), Ch('j')}));
        EXPECT_EQ(Question("ZOEK"), run.After(toLast.size() + 1).Text(25));
        EXPECT_TRUE(SamePage(run.After(toLast.size()), run.After(toLast.size() + 1)));
        EXPECT_EQ(kHitQuestion, run.result.Text(25));
        EXPECT_EQ("Regel 50 ZOEK", run.result.Text(11));
        EXPECT_EQ(63, TitleNumber(run.result.cells));
    }
}

TEST(SearchTest, NoFurtherOccurrenceLeavesThePageAsItWas) {
    struct Case {
        const char* name;
        int lines;
        std::map<int, std::string> replaced;
        std::vector<ScriptStep> before;  // keys before the last search step
        std::vector<ScriptStep> search;
        bool reads;  // the search reads on
    };
    const Case cases[] = {
        {"an empty file", 0, {}, {}, Search("zoek"), false},
        {"a file shorter than a page", 5, {}, {}, Search("zoek"), false},
        {"one window", 30, {}, {}, Search("zoek"), false},
        {"many windows", 3000, {}, Steps({kPgDn, kPgDn, kPgDn}), Search("zoek"), true},
        {"after AA in AAA twice", 300, {{50, "Regel 50 AAA"}}, Search("AA") + Steps({kEnter}), Steps({kEnter}),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.Write("VORDANE.VDN", Catalog(c.lines, c.replaced));
        FaultScope faults;
        // Row 25 while the search reads on.
        std::vector<std::string> whileReading;
        bool searching = false;
        Faults().fails = [&](FileOp op, uint64_t) {
            if (searching && op == FileOp::Read) whileReading.push_back(ScreenText(console.cells, 25));
            return false;
        };
        const size_t last = c.before.size() + c.search.size();
        const SearchRun run = RunKeys(dir, c.before + c.search + Steps({kDown}), {}, 3,
                                [&](size_t k) { searching = k + 1 == last; });
        const ScenarioResult before = run.After(c.before.size());
        const ScenarioResult after = run.After(last);
        EXPECT_EQ(kNotFound, after.Text(25));
        EXPECT_TRUE(SamePage(before, after));
        EXPECT_EQ(kKeyBar, run.result.Text(25));
        if (c.reads) {
            ASSERT_FALSE(whileReading.empty());
            EXPECT_EQ(WithoutTrailingBlanks(kSearching), whileReading.front());
            // The window of the page came back: the arrow key goes on from it.
            EXPECT_EQ(TitleNumber(before.cells) + 1, TitleNumber(run.result.cells));
            ExpectNumberedPage(run.result, 93);
        }
    }
}

TEST(SearchTest, AFailingReadWhileSearchingOnEndsTheRunAndPutsThePageWindowBack) {
    TempDir dir;
    dir.Write("VORDANE.VDN", Catalog(20000));
    // After the run, PgDn and a jump far into the file: what the run counted
    // before its read failed must be right.
    const std::vector<ScriptStep> goTo = Steps({Ch('g')}) + Text("15000") + Steps({kEnter});
    const std::vector<ScriptStep> keys = Steps({kPgDn}) + Search("zoek") + Steps({kPgDn}) + goTo;
    const size_t enter = keys.size() - goTo.size() - 2;  // the index of the Enter that starts the search
    for (const SearchMove move : {MoveOneWindow, MoveInBlocks}) {
        SCOPED_TRACE(move == MoveOneWindow ? "one window" : "blocks");
        ProgramOptions options;
        options.searchMove = move;
        FaultScope faults;
        // How many reads the search takes when none fails.
        uint64_t base = 0, searchReads = 0;
        bool searching = false;
        Faults().fails = [&](FileOp op, uint64_t) {
            if (searching && op == FileOp::Read && ScreenText(console.cells, 25) == WithoutTrailingBlanks(kSearching)) {
                ++searchReads;
            }
            return false;
        };
        RunKeys(dir, keys, options, 3, [&](size_t k) { searching = k == enter; });
        ASSERT_GE(searchReads, 2u);
        for (const uint64_t failing : {uint64_t{1}, uint64_t{2}, searchReads}) {
            SCOPED_TRACE("read " + std::to_string(failing) + " of " + std::to_string(searchReads));
            Faults().Reset();
            Faults().fails = [&](FileOp op, uint64_t n) { return op == FileOp::Read && base && n == base + failing; };
            base = 0;
            const SearchRun run = RunKeys(dir, keys, options, 3, [&](size_t k) {
                if (k == enter) base = Faults().reads;
            });
            EXPECT_EQ(std::vector<std::string>({kReadAheadFailed, kNotFound}), run.MessagesFrom(enter + 1, enter + 2));
            // The page on screen and its window: PgDn goes on from line 46.
            ExpectNumberedPage(run.After(enter + 1), 46);
            ExpectNumberedPage(run.After(enter + 2), 69);
            EXPECT_EQ(kKeyBar, run.After(enter + 2).Text(25));
            ExpectNumberedPage(run.result, 15000);
        }
    }
}

TEST(SearchTest, AFailingReloadAroundAHitShowsThePageFromTheWindowItHas) {
    // Line 215 lies among the last 23 lines of the first window: its hit
    // reloads the window ahead, and that read fails.
    struct Case {
        const char* name;
        std::vector<ScriptStep> dismiss;  // the key that ends the message, and after it
        std::string row11;                // of the page after those keys
        int64_t title;
        std::string row25;
    };
    const Case cases[] = {
        {"Return answers the question", Steps({kEnter}), "Regel 240 ZOEK", 253, kHitQuestion},
        {"ESC answers the question", Steps({kEsc}), "Regel 215 ZOEK", 228, kKeyBar},
        {"any other key is ignored", Steps({Ch('x')}), "Regel 215 ZOEK", 228, kHitQuestion},
        {"then Return", Steps({Ch('x'), kEnter}), "Regel 240 ZOEK", 253, kHitQuestion},
        {"an extended key is ignored whole", Steps({kPgDn}), "Regel 215 ZOEK", 228, kHitQuestion},
        {"then ESC", Steps({kPgDn, kEsc}), "Regel 215 ZOEK", 228, kKeyBar},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        dir.Write("VORDANE.VDN", Catalog(3000, {{215, "Regel 215 ZOEK"}, {240, "Regel 240 ZOEK"}}));
        const std::vector<ScriptStep> search = Search("zoek");
        FaultScope faults;
        uint64_t base = 0;
        Faults().fails = [&](FileOp op, uint64_t n) { return op == FileOp::Read && base && n == base + 1; };
        const SearchRun run = RunKeys(dir, search + c.dismiss, {}, 3, [&](size_t k) {
            if (k == search.size() - 1) base = Faults().reads;
        });
        EXPECT_EQ(kReadAheadFailed, run.After(search.size()).Text(25));
        const ScenarioResult& s = run.result;
        EXPECT_EQ(c.row25, s.Text(25));
        EXPECT_EQ(c.title, TitleNumber(s.cells));
        EXPECT_EQ(c.row11, s.Text(11));
        EXPECT_EQ("Regel " + std::to_string(c.title - 22), s.Text(2));
        EXPECT_EQ("Regel " + std::to_string(c.title), s.Text(24));
        ExpectHitColours(s, {{11, 11, 14}}, {{11, 1, 10}}, 0x0A);
    }
}

TEST(SearchTest, APageWhoseWindowCouldNotBeLoadedAgainGetsItBackBeforeItMoves) {
    // The hit page of line 50, then a run on to the end of the file; the
    // reload of the hit's window fails, and PgDn loads it first.
    const std::vector<ScriptStep> toLast = Search("zoek") + Steps({kEnter});
    const std::vector<ScriptStep> keys = toLast + Steps({kPgDn, kPgDn, kPgUp, kPgUp, kPgDn});
    for (const bool pgDnFailsToo : {false, true}) {
        SCOPED_TRACE(pgDnFailsToo ? "PgDn's load fails too" : "PgDn's load succeeds");
        TempDir dir;
        const std::map<int, std::string> replaced = {{50, "Regel 50 ZOEK"}};
        dir.Write("VORDANE.VDN", Catalog(3000, replaced));
        FaultScope faults;
        bool failing = false, failed = false;
        Faults().fails = [&](FileOp op, uint64_t) {
            if (op != FileOp::Read) return false;
            if (!failed && ScreenText(console.cells, 25) == kNotFound) failing = failed = true;
            return failing;
        };
        const size_t firstPgDn = toLast.size();
        const SearchRun run = RunKeys(dir, keys, {}, 3, [&](size_t k) {
            if (k == firstPgDn + (pgDnFailsToo ? 1 : 0)) failing = false;
        });
        ASSERT_TRUE(failed);
        const std::vector<std::string> messages = run.MessagesFrom(toLast.size());
        ASSERT_LE(2u, messages.size());
        EXPECT_EQ(kNotFound, messages[0]);
        EXPECT_EQ(kPageLost, messages[1]);
        const ScenarioResult hitPage = run.After(toLast.size() - 1);
        EXPECT_EQ("Regel 50 ZOEK", hitPage.Text(11));
        size_t k = firstPgDn + 1;
        if (pgDnFailsToo) {
            // The same message, and nothing moved: the hit page, highlight and all.
            const ScenarioResult refused = run.After(k);
            EXPECT_EQ(kPageLost, refused.Text(25));
            EXPECT_TRUE(SamePage(hitPage, refused));
            ++k;
        }
        // PgDn, PgDn, PgUp, PgUp, PgDn (the first PgDn refused when its load failed).
        const std::vector<int64_t> bottoms =
            pgDnFailsToo ? std::vector<int64_t>{86, 63, 40, 63} : std::vector<int64_t>{86, 109, 86, 63, 86};
        ASSERT_EQ(keys.size() + 1, k + bottoms.size());
        for (size_t i = 0; i < bottoms.size(); ++i) {
            SCOPED_TRACE("after key " + std::to_string(k + i));
            ExpectNumberedPage(run.After(k + i), bottoms[i], replaced);
        }
    }
}

TEST(SearchTest, VBeforeAnyZAsksForTheEmptyTextAndFindsNothing) {
    TempDir dir;
    dir.Write("VORDANE.VDN", Catalog(300));
    const SearchRun run = RunKeys(dir, Steps({kPgDn, Ch('v'), Ch('j'), kPgDn}));
    EXPECT_EQ(Question(""), run.After(2).Text(25));
    EXPECT_EQ(std::vector<std::string>({Question(""), kNotFound}), run.MessagesFrom(2));
    EXPECT_EQ(kNotFound, run.After(3).Text(25));
    EXPECT_TRUE(SamePage(run.After(1), run.After(3)));
    ExpectNumberedPage(run.result, 69);
}

TEST(SearchTest, AVQuestionTooLongForRow25ShortensTheText) {
    std::string pattern;
    while (pattern.size() < 64) pattern += "LANG-ZOEKWOORD-";
    for (const size_t length : {size_t{59}, size_t{60}, size_t{61}, size_t{62}, size_t{64}}) {
        SCOPED_TRACE(length);
        const std::string text = pattern.substr(0, length);
        TempDir dir;
        dir.Write("VORDANE.VDN", Catalog(300));
        const std::vector<ScriptStep> search = Search(text);
        const SearchRun run = RunKeys(dir, search + Steps({Ch('v')}));
        const ScenarioResult asked = run.result;
        const std::string shown = text.substr(0, std::min<size_t>(length, 60));
        EXPECT_EQ(Question(shown), asked.Text(25));
        EXPECT_EQ(' ', asked.Char(79, 25));
        EXPECT_EQ(' ', asked.Char(80, 25));
        // Nothing scrolled: the page and the title are those before the question.
        EXPECT_TRUE(SamePage(run.After(search.size()), asked));
        ExpectNumberedPage(asked, 23);
    }
}

TEST(SearchTest, TheKeyBarAfterALongVQuestionKeepsNothingOfIt) {
    TempDir dir;
    dir.Write("VORDANE.VDN", Catalog(300));
    const std::vector<ScriptStep> search = Search(std::string(70, 'a'));
    const SearchRun run = RunKeys(dir, search + Steps({Ch('x'), Ch('v'), Ch('n')}));
    EXPECT_EQ(kNotFound, run.After(search.size()).Text(25));
    const ScenarioResult bar = run.result;
    EXPECT_NE(std::string::npos, bar.Text(25).find("ESC=DOS")) << bar.Text(25);
    EXPECT_EQ(' ', bar.Char(79, 25));
    EXPECT_EQ(' ', bar.Char(80, 25));
}

TEST(SearchTest, LineNumbersPast65535) {
    TempDir dir;
    dir.Write("VORDANE.VDN", Catalog(70500, {{70100, "Regel 70100 ZOEK"}}));
    const std::vector<ScriptStep> search = Search("zoek");
    const SearchRun run = RunKeys(dir, search + Steps({kEnter, kPgDn}));
    const ScenarioResult hit = run.After(search.size());
    EXPECT_EQ(kHitQuestion, hit.Text(25));
    EXPECT_EQ(70113, TitleNumber(hit.cells));
    EXPECT_EQ("Regel 70091", hit.Text(2));
    EXPECT_EQ("Regel 70100 ZOEK", hit.Text(11));
    EXPECT_EQ("Regel 70113", hit.Text(24));
    EXPECT_EQ(kNotFound, run.After(search.size() + 1).Text(25));
    ExpectNumberedPage(run.result, 70136);
}

}  // namespace
}  // namespace lorvan::test

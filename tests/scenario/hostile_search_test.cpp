// The search on a catalog that changes under it or cannot be read: truncated,
// grown or rewritten while a run goes through it, and reads that fail where
// the run moves on, where it reloads around a hit and where it puts the
// page's window back at its end. Both ways of moving on are run. No case may
// crash or hang; each shows only the search's own texts and messages, every
// page shows lines of a file, and a later key does what it would have done.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/console.h"
#include "search/search_forward.h"
#include "support/fresh_program.h"
#include "support/scenario.h"
#include "support/screen.h"
#include "support/text_files.h"
#include "viewer/page_display.h"
#include "viewer/viewer_state.h"

namespace lorvan::test {
namespace {

const std::string kPrompt = " Zoeken naar:";  // row 25 without its trailing blanks
const std::string kHitQuestion = " Return voor volgende zoek, ESC voor stoppen met zoeken.";
const std::string kNotFound = " Te zoeken tekst niet (meer) gevonden.";
const std::string kReadOnFailed = " File kon verderop niet gelezen worden.";
const std::string kPageLost = " Bladzijde op scherm niet in te lezen.";
const std::string kQuitQuestion = "Stoppen met LORVAN. Zeker weten? (j/n)";
constexpr uint8_t kHitAttribute = 0x0A;

std::string KeyBar() { return WithoutTrailingBlanks(std::string(kKeyBarText)); }

struct Move {
    const char* name;
    SearchMove move;
};
const Move kMoves[] = {{"one window at a time", MoveOneWindow}, {"in blocks", MoveInBlocks}};

// What the user saw and what the viewer held at one wait for a key.
struct Moment {
    size_t keysTaken = 0;
    ScreenCells cells{};
    int64_t windowOffset = 0;
    int64_t bottomLineNumber = 0;

    std::string Row(int row) const { return ScreenText(cells, row); }
    std::string Message() const { return ScreenText(cells, 25, 1, 79); }
    int64_t Title() const { return TitleNumber(cells); }
    // The cells drawn in the hit's colours, in reading order.
    std::string HitText() const {
        std::string hit;
        for (int row = 2; row <= 24; ++row) {
            for (int col = 1; col <= 80; ++col) {
                if (ScreenAttr(cells, col, row) == kHitAttribute) hit += static_cast<char>(ScreenChar(cells, col, row));
            }
        }
        return hit;
    }
};

std::string Upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return text;
}

// A run with every wait noted. beforeKey(i) runs just before key i is taken,
// atWait at each wait (after it is noted), atBusyTick at each busy tick.
struct SearchRun {
    ScenarioResult result;
    std::vector<Moment> moments;

    // Row 25 at every wait but those of the key bar and of the prompt.
    std::vector<std::string> Messages() const {
        std::vector<std::string> messages;
        for (const Moment& m : moments) {
            if (m.Message() != KeyBar() && !m.Message().starts_with(kPrompt)) messages.push_back(m.Message());
        }
        return messages;
    }
    // The first wait after `keys` keys were taken.
    const Moment* After(size_t keys) const {
        for (const Moment& m : moments) {
            if (m.keysTaken == keys) return &m;
        }
        return nullptr;
    }
};

struct Hooks {
    std::function<void(size_t key)> beforeKey;
    std::function<void(const Moment&)> atWait;
    std::function<void(size_t keysTaken)> atBusyTick;
};

SearchRun RunSearch(const TempDir& dir, const std::vector<ScriptStep>& script, SearchMove move, const Hooks& hooks,
                    int blockBytes = 0) {
    SearchRun run;
    BackendProbes probes;
    probes.onKey = [&](const ScriptedBackend&, const ConsoleView&, size_t key) {
        if (hooks.beforeKey) hooks.beforeKey(key);
    };
    probes.onWait = [&](const ScriptedBackend&, const ConsoleView& view, size_t keys) {
        run.moments.push_back(Moment{keys, *view.cells, viewer.windowOffset, viewer.bottomLineNumber});
        if (hooks.atWait) hooks.atWait(run.moments.back());
    };
    probes.onBusyTick = [&](const ScriptedBackend&, const ConsoleView&, size_t keys) {
        if (hooks.atBusyTick) hooks.atBusyTick(keys);
    };
    ProgramOptions options;
    options.searchMove = move;
    if (blockBytes > 0) options.countBlockBytes = blockBytes;
    run.result = RunScenario(dir.path(), script, probes, 3, options);
    return run;
}

// z, the text, Return: the keys of a search.
std::vector<ScriptStep> Search(const std::string& text) { return Steps({Ch('z')}) + Text(text) + Steps({kEnter}); }

using HostileSearchTest = FreshProgramTest;

// ---------------------------------------------------------------------------
// The file changed while a search runs through it.

const std::string kText = "ZoekTekst";

// The old catalog: the text on line 100 and on its last line only.
std::string OldCatalog() {
    std::string text = NumberedLines(60000, "oud ");
    const std::string line100 = "oud 100\r\n";
    text.replace(text.find(line100), line100.size(), "oud 100 " + kText + "\r\n");
    return text + "oud einde " + kText + "\r\n";
}

// Every read fails from the Return that starts the search until two keys
// later (before the V that searches again).
Hooks ReadsFailFromTheSearchOn() {
    const size_t searchEnter = 1 + kText.size();
    auto failing = std::make_shared<bool>(false);
    Faults().fails = [failing](FileOp op, uint64_t) { return *failing && op == FileOp::Read; };
    Hooks hooks;
    hooks.beforeKey = [failing, searchEnter](size_t key) {
        if (key == searchEnter) *failing = true;
        if (key == searchEnter + 2) *failing = false;
    };
    return hooks;
}

// Written over it: the text once, on line 30000.
std::string NewCatalog() {
    std::string text = NumberedLines(70000, "nieuw ");
    const std::string line = "nieuw 30000\r\n";
    text.replace(text.find(line), line.size(), "nieuw 30000 " + kText + "\r\n");
    return text;
}

void TruncateTo(const TempDir& dir, int64_t size) {
    ASSERT_EQ(0, truncate(dir.Path("VORDANE.VDN").c_str(), size));
}

void Grow(const TempDir& dir) {
    const int fd = open(dir.Path("VORDANE.VDN").c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    const std::string more = NumberedLines(20000, "erbij ") + "erbij einde " + kText + "\r\n";
    ASSERT_EQ(static_cast<ssize_t>(more.size()), write(fd, more.data(), more.size()));
    close(fd);
}

void ReplaceByRename(const TempDir& dir) {
    dir.Write("new.tmp", NewCatalog());
    ASSERT_EQ(0, rename(dir.Path("new.tmp").c_str(), dir.Path("VORDANE.VDN").c_str()));
}

void RewriteInPlace(const TempDir& dir) { dir.Write("VORDANE.VDN", NewCatalog()); }

// When the change comes: before the Return that starts the run, in the middle
// of the run's pass in blocks, or before the Return that goes on after the
// first hit (line 100, in the first window).
enum class When { BeforeTheRun, DuringThePass, AfterTheFirstHit };

// Every wait of a run: row 25 one of the search's texts, every row of the page
// a line of one of the files, and a hit shown in its colours is the text.
void ExpectSoundRun(const SearchRun& run) {
    // The search's texts, and the messages of the keys that page after it.
    const std::vector<std::string> allowed = {
        KeyBar(), kHitQuestion, kNotFound, kReadOnFailed, kPageLost, kQuitQuestion,
        " File kon terug niet gelezen worden.", " File kon niet gelezen worden. Home kan niet uitgevoerd worden.",
        " File kon verderop niet gelezen worden. END kan niet uitgevoerd worden.",
        " File kon verderop niet gelezen worden. End kan niet uitgevoerd worden."};
    for (const Moment& m : run.moments) {
        SCOPED_TRACE("the wait after key " + std::to_string(m.keysTaken));
        const bool known = m.Message().starts_with(kPrompt) ||
                           std::find(allowed.begin(), allowed.end(), m.Message()) != allowed.end();
        EXPECT_TRUE(known) << m.Message();
        for (int row = 2; row <= 24; ++row) {
            const std::string text = m.Row(row);
            const bool fromAFile = text.empty() || text.starts_with("oud ") || text.starts_with("nieuw ") ||
                                   text.starts_with("erbij ");
            EXPECT_TRUE(fromAFile) << "row " << row << ": " << text;
        }
        if (m.Message() == kHitQuestion) {
            EXPECT_EQ(Upper(kText), Upper(m.HitText()));
            // The title names the line at the bottom of the page drawn.
            EXPECT_EQ(m.bottomLineNumber, m.Title());
        }
    }
}

TEST_F(HostileSearchTest, FileChangedWhileSearched) {
    const struct {
        const char* what;
        std::function<void(const TempDir&)> change;
        std::string secondHit;  // the row of the hit after line 100's; empty: none
    } changes[] = {
        {"truncated to nothing", [](const TempDir& d) { TruncateTo(d, 0); }, ""},
        {"truncated mid-line", [](const TempDir& d) { TruncateTo(d, 400000 + 3); }, ""},
        {"truncated inside the first window", [](const TempDir& d) { TruncateTo(d, 1500); }, ""},
        // Read as far as the size it had when it was opened.
        {"grown", Grow, "oud einde " + kText},
        // The file open is still the old one.
        {"replaced by rename", ReplaceByRename, "oud einde " + kText},
        {"rewritten in place", RewriteInPlace, "nieuw 30000 " + kText},
    };
    // Return after each hit (never more than four), then keys that move the
    // page, so that the page after the run is paged from.
    const size_t searchEnter = 1 + kText.size();
    const std::vector<ScriptStep> keys = Search(kText) + Steps({kEnter, kEnter, kEnter, kEnter, kEnter, kPgUp,
                                                                kHome, kEnd, kPgUp}) + Quit();
    for (const Move& move : kMoves) {
        for (When when : {When::BeforeTheRun, When::DuringThePass, When::AfterTheFirstHit}) {
            // Only the pass in blocks gives the console a tick in the middle of a move.
            if (when == When::DuringThePass && move.move != MoveInBlocks) continue;
            for (const auto& c : changes) {
                SCOPED_TRACE(std::string(c.what) + ", moving " + move.name + ", " +
                             (when == When::BeforeTheRun   ? "before the run"
                              : when == When::DuringThePass ? "during the pass"
                                                            : "after the first hit"));
                TempDir dir;
                dir.Write("VORDANE.VDN", OldCatalog());
                bool changed = false;
                int ticks = 0;
                Hooks hooks;
                hooks.beforeKey = [&](size_t key) {
                    if (changed) return;
                    if ((when == When::BeforeTheRun && key == searchEnter) ||
                        (when == When::AfterTheFirstHit && key == searchEnter + 1)) {
                        c.change(dir);
                        changed = true;
                    }
                };
                // The second tick after the Return that goes on from the first
                // hit: the pass is well under way.
                hooks.atBusyTick = [&](size_t keysTaken) {
                    if (changed || when != When::DuringThePass || keysTaken != searchEnter + 2) return;
                    if (++ticks == 2) {
                        c.change(dir);
                        changed = true;
                    }
                };
                const SearchRun run = RunSearch(dir, keys, move.move, hooks, 512);
                EXPECT_TRUE(changed) << "the change never came";
                EXPECT_FALSE(run.result.scriptExhausted);
                EXPECT_FALSE(run.result.broke);
                EXPECT_EQ(0, run.result.exitCode);
                ExpectSoundRun(run);
                // The first hit is on line 100, in the window the run starts from.
                const Moment* first = run.After(searchEnter + 1);
                ASSERT_NE(nullptr, first);
                EXPECT_EQ(kHitQuestion, first->Message());
                EXPECT_NE(std::string::npos, first->Row(11).find("oud 100 ")) << first->Row(11);
                // The run ends: the not-found text comes after the last hit.
                const std::vector<std::string> messages = run.Messages();
                EXPECT_NE(messages.end(), std::find(messages.begin(), messages.end(), kNotFound));
                const Moment* second = run.After(searchEnter + 2);
                ASSERT_NE(nullptr, second);
                if (c.secondHit.empty()) {
                    EXPECT_NE(kHitQuestion, second->Message());
                } else {
                    ASSERT_EQ(kHitQuestion, second->Message());
                    bool shown = false;
                    for (int row = 2; row <= 24; ++row) shown = shown || second->Row(row) == c.secondHit;
                    EXPECT_TRUE(shown) << c.secondHit;
                }
            }
        }
    }
}

// The run's pass cut short by the file's end: truncated while a run from the
// first page goes through it, the text that was on the last line is no
// longer there, and the page of the run's start comes back.
TEST_F(HostileSearchTest, TruncatedDuringThePassEndsWithoutAHit) {
    for (const Move& move : kMoves) {
        SCOPED_TRACE(move.name);
        TempDir dir;
        std::string catalog = NumberedLines(60000, "oud ");
        catalog += "oud einde " + kText + "\r\n";
        dir.Write("VORDANE.VDN", catalog);
        const size_t searchEnter = 1 + kText.size();
        Hooks hooks;
        bool changed = false;
        hooks.beforeKey = [&](size_t key) {
            if (key == searchEnter) {
                TruncateTo(dir, 300000);
                changed = true;
            }
        };
        const SearchRun run = RunSearch(dir, Search(kText) + Steps({kPgDn}) + Quit(), move.move, hooks);
        ASSERT_TRUE(changed);
        EXPECT_EQ(0, run.result.exitCode);
        ExpectSoundRun(run);
        EXPECT_EQ((std::vector<std::string>{kNotFound, kQuitQuestion}), run.Messages());
        const Moment* notFound = run.After(searchEnter + 1);
        ASSERT_NE(nullptr, notFound);
        EXPECT_EQ(23, notFound->Title());
        EXPECT_EQ("oud 1", notFound->Row(2));
        // The key that dismissed the text pages on from the page of the start.
        const Moment* paged = run.After(searchEnter + 2);
        ASSERT_NE(nullptr, paged);
        EXPECT_EQ(0, paged->windowOffset);
        EXPECT_EQ(46, paged->Title());
        EXPECT_EQ("oud 46", paged->Row(24));
    }
}

// Ctrl-C while the pass in blocks reads through the file: the program ends at
// the next block, not at the end of the file, and the run's end is never shown.
TEST_F(HostileSearchTest, ABreakDuringThePassEndsTheProgramAtTheNextBlock) {
    TempDir dir;
    dir.Write("VORDANE.VDN", NumberedLines(60000, "oud "));
    const size_t searchEnter = 1 + kText.size();
    int ticks = 0;
    uint64_t readsAtBreak = 0;
    Hooks hooks;
    hooks.atBusyTick = [&](size_t keysTaken) {
        if (keysTaken != searchEnter + 1 || ++ticks != 2) return;
        readsAtBreak = Faults().reads;
        breakExitCode = 255;  // as the handler of SIGINT sets it
        breakRequested = 1;
    };
    const SearchRun run = RunSearch(dir, Search(kText) + Quit(), MoveInBlocks, hooks, 512);
    breakRequested = 0;
    ASSERT_GT(ticks, 1) << "no tick in the middle of the pass";
    EXPECT_TRUE(run.result.broke);
    EXPECT_EQ(255, run.result.exitCode);
    EXPECT_LE(Faults().reads, readsAtBreak + 1) << "blocks read after the break";
    for (const Moment& m : run.moments) EXPECT_NE(kNotFound, m.Message());
}

// ---------------------------------------------------------------------------
// Reads that fail at the search's read sites.

// "Regel 1" to "Regel 3000", with kText on the given lines.
std::string CatalogWithTextOn(std::initializer_list<int> lines) {
    std::string text;
    for (int i = 1; i <= 3000; ++i) {
        text += "Regel " + std::to_string(i);
        if (std::find(lines.begin(), lines.end(), i) != lines.end()) text += " " + kText;
        text += "\r\n";
    }
    return text;
}

// Moving on cannot read the next window: the message, then at once the
// not-found text; window and page as before the run; the key that dismissed
// the message is carried out, and the same search later finds the text.
TEST_F(HostileSearchTest, MovingOnThatCannotReadEndsTheRunAndChangesNothing) {
    for (const Move& move : kMoves) {
        SCOPED_TRACE(move.name);
        TempDir dir;
        dir.Write("VORDANE.VDN", CatalogWithTextOn({2900}));
        const size_t searchEnter = 1 + kText.size();
        const Hooks hooks = ReadsFailFromTheSearchOn();
        // Return starts the run; PgDn dismisses the message; V j searches again.
        const std::vector<ScriptStep> keys =
            Search(kText) + Steps({kPgDn, Ch('v'), Ch('j'), kEsc, Ch('n')}) + Quit();
        const SearchRun run = RunSearch(dir, keys, move.move, hooks);
        EXPECT_EQ(0, run.result.exitCode);
        EXPECT_FALSE(run.result.scriptExhausted);

        const Moment* prompt = run.After(searchEnter);
        const Moment* failed = run.After(searchEnter + 1);
        ASSERT_TRUE(prompt && failed);
        EXPECT_EQ(kReadOnFailed, failed->Message());
        // What the message left: the first page and its window, untouched.
        std::vector<std::string> after;
        for (const Moment& m : run.moments) {
            if (m.keysTaken == searchEnter + 1 && m.Message() != KeyBar()) after.push_back(m.Message());
        }
        EXPECT_EQ((std::vector<std::string>{kReadOnFailed, kNotFound}), after);
        for (const Moment& m : run.moments) {
            if (m.keysTaken != searchEnter + 1) continue;
            EXPECT_EQ(0, m.windowOffset);
            EXPECT_EQ(23, m.Title());
            for (int row = 2; row <= 24; ++row) EXPECT_EQ(prompt->Row(row), m.Row(row)) << row;
        }
        // PgDn was carried out as a command, from the window of the first page.
        const Moment* paged = run.After(searchEnter + 2);
        ASSERT_NE(nullptr, paged);
        EXPECT_EQ(46, paged->Title());
        EXPECT_EQ("Regel 46", paged->Row(24));
        // V j: read again, the text found on line 2900.
        const Moment* hit = run.After(searchEnter + 4);
        ASSERT_NE(nullptr, hit);
        EXPECT_EQ(kHitQuestion, hit->Message());
        EXPECT_EQ(Upper(kText), Upper(hit->HitText()));
        EXPECT_EQ("Regel 2900 " + kText, hit->Row(11));
    }
}

// The run moved on once and then could not read on: the page's window is
// put back at its end (the one-window moves had left it), and the page of
// the start is what the next key pages from.
TEST_F(HostileSearchTest, ASecondMoveThatCannotReadPutsThePageWindowBack) {
    for (const Move& move : kMoves) {
        SCOPED_TRACE(move.name);
        TempDir dir;
        dir.Write("VORDANE.VDN", CatalogWithTextOn({2900}));
        const size_t searchEnter = 1 + kText.size();
        bool counting = false;
        uint64_t readsBefore = 0;
        Faults().fails = [&](FileOp op, uint64_t count) {
            // The second read of the run fails: a window moved on to, or the
            // second block of the pass.
            return counting && op == FileOp::Read && count == readsBefore + 2;
        };
        Hooks hooks;
        hooks.beforeKey = [&](size_t key) {
            if (key == searchEnter) {
                counting = true;
                readsBefore = Faults().reads;
            }
        };
        const SearchRun run = RunSearch(dir, Search(kText) + Steps({kPgDn}) + Quit(), move.move, hooks,
                                        move.move == MoveInBlocks ? 4096 : 0);
        EXPECT_EQ(0, run.result.exitCode);
        EXPECT_EQ((std::vector<std::string>{kReadOnFailed, kNotFound, kQuitQuestion}), run.Messages());
        // The page on screen never changed.
        for (const Moment& m : run.moments) {
            if (m.keysTaken != searchEnter + 1) continue;
            EXPECT_EQ(23, m.Title());
            EXPECT_EQ("Regel 1", m.Row(2));
            EXPECT_EQ("Regel 23", m.Row(24));
        }
        const Moment* paged = run.After(searchEnter + 2);
        ASSERT_NE(nullptr, paged);
        EXPECT_EQ(0, paged->windowOffset);
        EXPECT_EQ(46, paged->Title());
        EXPECT_EQ("Regel 46", paged->Row(24));
    }
}

// The window of the page on screen cannot be read again at the end of a run
// that moved on: its message; the page stays; the next key that moves the
// page tries the read again first (and stays, with the message, while it
// fails); once it reads, that key is carried out.
TEST_F(HostileSearchTest, ThePageWindowThatCannotBeReadAgainIsRetriedByTheNextKey) {
    for (const Move& move : kMoves) {
        SCOPED_TRACE(move.name);
        TempDir dir;
        dir.Write("VORDANE.VDN", CatalogWithTextOn({}));
        const size_t searchEnter = 1 + kText.size();
        bool failing = false;
        Faults().fails = [&](FileOp op, uint64_t) { return failing && op == FileOp::Read; };
        Hooks hooks;
        // From the not-found text on, until the second PgDn.
        hooks.atWait = [&](const Moment& m) {
            if (m.Message() == kNotFound) failing = true;
        };
        hooks.beforeKey = [&](size_t key) {
            if (key == searchEnter + 2) failing = false;
        };
        const std::vector<ScriptStep> keys = Search(kText) + Steps({kPgDn, kPgDn, kPgDn}) + Quit();
        const SearchRun run = RunSearch(dir, keys, move.move, hooks);
        EXPECT_EQ(0, run.result.exitCode);
        EXPECT_FALSE(run.result.scriptExhausted);
        EXPECT_EQ((std::vector<std::string>{kNotFound, kPageLost, kPageLost, kQuitQuestion}),
                  run.Messages());
        // The first PgDn: refused while the window cannot be read, the page stays.
        const Moment* refused = run.After(searchEnter + 2);
        ASSERT_NE(nullptr, refused);
        EXPECT_EQ(kPageLost, refused->Message());
        EXPECT_EQ(23, refused->Title());
        EXPECT_EQ("Regel 1", refused->Row(2));
        EXPECT_EQ("Regel 23", refused->Row(24));
        // The second: read, and carried out from the first page.
        const Moment* paged = run.After(searchEnter + 3);
        ASSERT_NE(nullptr, paged);
        EXPECT_EQ(0, paged->windowOffset);
        EXPECT_EQ(46, paged->Title());
        EXPECT_EQ("Regel 46", paged->Row(24));
        const Moment* again = run.After(searchEnter + 4);
        ASSERT_NE(nullptr, again);
        EXPECT_EQ(69, again->Title());
    }
}

// The reload around a hit near the window's end cannot read: its message,
// and the hit page drawn from the window there is. The key that dismissed
// the message answers the next-hit question: Return goes on (and moving on
// fails too), and once the file reads V finds the same hit again.
TEST_F(HostileSearchTest, TheReloadAroundAHitThatCannotReadDrawsTheHitFromTheWindow) {
    for (const Move& move : kMoves) {
        SCOPED_TRACE(move.name);
        TempDir dir;
        dir.Write("VORDANE.VDN", CatalogWithTextOn({220}));
        const size_t searchEnter = 1 + kText.size();
        const Hooks hooks = ReadsFailFromTheSearchOn();
        // Return starts the run; the next Return dismisses the message and
        // answers the question; V j ESC once the file reads.
        const std::vector<ScriptStep> keys =
            Search(kText) + Steps({kEnter, Ch('v'), Ch('j'), kEsc, kEsc, Ch('n')}) + Quit();
        const SearchRun run = RunSearch(dir, keys, move.move, hooks);
        EXPECT_EQ(0, run.result.exitCode);
        EXPECT_FALSE(run.result.scriptExhausted);
        EXPECT_EQ((std::vector<std::string>{kReadOnFailed, kHitQuestion, kReadOnFailed,
                                            kNotFound, " Zoeken: \"" + Upper(kText) + "\" ?(j/n)", kHitQuestion,
                                            kQuitQuestion, kQuitQuestion}),
                  run.Messages());
        const Moment* drawn = nullptr;
        for (const Moment& m : run.moments) {
            if (m.keysTaken == searchEnter + 1 && m.Message() == kHitQuestion) drawn = &m;
        }
        ASSERT_NE(nullptr, drawn);
        // The window holds lines 1-230: the page shows the hit and ends there.
        EXPECT_EQ(0, drawn->windowOffset);
        EXPECT_EQ(Upper(kText), Upper(drawn->HitText()));
        EXPECT_EQ(230, drawn->Title());
        EXPECT_EQ("Regel 230", drawn->Row(24));
        EXPECT_EQ("Regel 220 " + kText, drawn->Row(14));
        // Read again: the reload makes the hit page as always, the hit on row 11.
        const Moment* again = run.After(searchEnter + 4);
        ASSERT_NE(nullptr, again);
        EXPECT_EQ(kHitQuestion, again->Message());
        EXPECT_EQ("Regel 220 " + kText, again->Row(11));
        EXPECT_EQ(233, again->Title());
    }
}

}  // namespace
}  // namespace lorvan::test

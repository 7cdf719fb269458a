// End on a catalog that changes while its lines are counted, with the
// threads that count ahead and without: rewritten in place with NUL bytes,
// and truncated, each change made when a read first reaches a place in the
// file, wherever the threads are then. Either way End shows a page or says
// the file could not be read; the program never hangs (a watchdog ends the
// test); the keys after it work; and a later End shows the file's new end.
//
// Then the catalog changed between two keys, after End had counted it or
// before: truncated, grown (also on a line without its end, and with its old
// last bytes rewritten), rewritten in place, renamed over. From the first key
// that goes past the window on, every page shows the file's lines as they
// are now with their numbers, and the title the file's new date; the same
// with the threads and without.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/changing_files.h"
#include "support/faulty_files.h"
#include "support/scenario.h"
#include "support/small_survey.h"
#include "support/special_files.h"
#include "support/text_files.h"

namespace lorvan::test {
namespace {

const std::string kEndFailed = " File kon verderop niet gelezen worden. END kan niet uitgevoerd worden.";
const std::string kReadAheadFailed = " File kon verderop niet gelezen worden.";

// Ends the test program when a run takes longer than it could without hanging.
class Watchdog {
public:
    explicit Watchdog(int seconds) : thread_([this, seconds] {
        for (int tenths = 0; tenths < 10 * seconds; ++tenths) {
            if (done_) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        std::fputs("the program hung: no key was taken for too long\n", stderr);
        std::abort();
    }) {}
    ~Watchdog() {
        done_ = true;
        thread_.join();
    }

private:
    std::atomic<bool> done_{false};
    std::thread thread_;
};

struct EndRun {
    ScenarioResult result;
    std::vector<std::string> messages;  // but the quit question
    std::vector<int64_t> titles;        // the title's number at the last wait after each key
};

EndRun RunWithChange(const TempDir& dir, ChangingFiles& files, const std::vector<ScriptStep>& keys) {
    EndRun run;
    MessageRecorder recorder(true);
    BackendProbes probes;
    probes.onWait = [&](const ScriptedBackend&, const ConsoleView& view, size_t taken) {
        recorder.Note(view);
        run.titles.resize(taken + 1, -1);
        run.titles[taken] = TitleNumber(*view.cells);
    };
    ProgramOptions options;
    options.fileServices = &files;
    const Watchdog watchdog(60);
    run.result = RunScenario(dir.path(), keys, probes, 3, options);
    for (const std::string& message : recorder.messages) {
        if (message.find("Zeker weten?") == std::string::npos) run.messages.push_back(message);
    }
    return run;
}

// The keys: End, Home, End, then the quit question answered.
constexpr size_t kFirstEnd = 1, kHomeKey = 2, kSecondEnd = 3;

class ChangingCatalogTest : public ::testing::Test {
protected:
    void SetUp() override {
        text_ = NumberedLines(400000, "regel ");
        size_ = static_cast<int64_t>(text_.size());
    }
    // Writes the catalog, runs End, Home and End, and quits; `change` is made
    // when a read first reaches `triggerAt`.
    EndRun EndTwice(int threads, int64_t triggerAt, const std::function<void(const std::string&)>& change) {
        const SmallSurvey survey(65536, 4, threads);
        dir_.Write("VORDANE.VDN", text_);
        ChangingFiles files;
        const std::string path = dir_.Path("VORDANE.VDN");
        files.ChangeWhenRead(triggerAt, [&] { change(path); });
        EndRun run = RunWithChange(dir_, files, Steps({kEnd, kHome, kEnd}) + Quit());
        EXPECT_TRUE(files.changed());
        // The program ends as the user asked; End showed a page or said the
        // file could not be read; Home came back to the first page.
        EXPECT_EQ(0, run.result.exitCode);
        EXPECT_FALSE(run.result.scriptExhausted);
        for (const std::string& message : run.messages) {
            EXPECT_TRUE(message == kEndFailed || message == kReadAheadFailed) << message;
        }
        EXPECT_GE(run.titles.size(), kSecondEnd + 1);
        if (run.titles.size() > kHomeKey) {
            EXPECT_EQ(23, run.titles[kHomeKey]);
        }
        return run;
    }
    int64_t LinesOfTheFirst(int64_t bytes) const {
        return static_cast<int64_t>(SplitWhole(text_.substr(0, static_cast<size_t>(bytes))).size());
    }
    std::string text_;
    int64_t size_ = 0;
    TempDir dir_;
};

TEST_F(ChangingCatalogTest, RewrittenInPlaceWithNulBytesWhileEndCounts) {
    for (const int threads : {3, 0}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        EndTwice(threads, size_ * 2 / 5, [&](const std::string& path) {
            const int fd = open(path.c_str(), O_WRONLY);
            ASSERT_GE(fd, 0);
            const std::string nul(static_cast<size_t>(size_ * 2 / 5), '\0');
            ASSERT_EQ(static_cast<ssize_t>(nul.size()), pwrite(fd, nul.data(), nul.size(), size_ * 3 / 10));
            close(fd);
        });
    }
}

TEST_F(ChangingCatalogTest, TruncatedAheadOfTheCount) {
    const int64_t newSize = size_ * 3 / 10 + 17;
    for (const int threads : {3, 0}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        const EndRun run = EndTwice(threads, size_ / 5, [&](const std::string& path) {
            ASSERT_EQ(0, truncate(path.c_str(), newSize));
        });
        // The count reaches the new end as it is: End shows it, at once.
        EXPECT_TRUE(run.messages.empty());
        ASSERT_GT(run.titles.size(), kSecondEnd);
        EXPECT_EQ(LinesOfTheFirst(newSize), run.titles[kFirstEnd]);
        EXPECT_EQ(LinesOfTheFirst(newSize), run.titles[kSecondEnd]);
    }
}

TEST_F(ChangingCatalogTest, TruncatedBehindTheCount) {
    const int64_t newSize = size_ * 3 / 10 + 17;
    for (const int threads : {3, 0}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        const EndRun run = EndTwice(threads, size_ * 2 / 5, [&](const std::string& path) {
            ASSERT_EQ(0, truncate(path.c_str(), newSize));
        });
        // The count had gone past the new end: End says so (the threads'
        // count may yet have stood before it: then End shows it), and the
        // next End finds the new end.
        ASSERT_GT(run.titles.size(), kSecondEnd);
        if (threads == 0 || !run.messages.empty()) {
            EXPECT_EQ(std::vector<std::string>({kReadAheadFailed, kEndFailed}), run.messages);
        } else {
            EXPECT_EQ(LinesOfTheFirst(newSize), run.titles[kFirstEnd]);
        }
        EXPECT_EQ(LinesOfTheFirst(newSize), run.titles[kSecondEnd]);
    }
}

// --- The catalog changed between two keys ---

// Lines of 8 to 13 characters, every seventh of 110 (two screen lines), CR LF.
std::string Catalog(int lines, std::string_view prefix = "regel ") {
    std::string text;
    for (int i = 1; i <= lines; ++i) {
        text += prefix;
        text += std::to_string(i);
        if (i % 7 == 0) text += " " + std::string(96, 'x');
        text += "\r\n";
    }
    return text;
}

// What a key left on the screen, at the first wait after it.
struct Seen {
    int64_t title = -1;
    std::string row1;
    std::vector<std::string> rows;  // rows 2-24 without their trailing blanks
    int bells = 0;                  // rung so far
    bool operator==(const Seen&) const = default;
};

struct ChangedRun {
    ScenarioResult result;
    std::vector<Seen> seen;             // seen[k]: after k keys
    std::vector<std::string> messages;  // but the quit question and the G prompt
};

using Change = std::function<void(const std::string& path)>;

// Runs the keys with `threads` threads counting ahead; each change is made
// just before the key it names is taken (0: the first), and the file's time
// set to 15-07-2031 12:00 and a minute for each change before, so that a
// change within the clock's tick is seen as one.
ChangedRun RunChanges(const TempDir& dir, const std::vector<ScriptStep>& keys,
                      const std::vector<std::pair<size_t, Change>>& changes, int threads) {
    const SmallSurvey survey(65536, 4, threads);
    ChangedRun run;
    MessageRecorder recorder(true);
    BackendProbes probes;
    const std::string path = dir.Path("VORDANE.VDN");
    probes.onKey = [&](const ScriptedBackend&, const ConsoleView&, size_t taken) {
        for (size_t i = 0; i < changes.size(); ++i) {
            if (changes[i].first != taken) continue;
            changes[i].second(path);
            SetModified(path, LocalTime(2031, 7, 15, 12, static_cast<int>(i)));
        }
    };
    probes.onWait = [&](const ScriptedBackend& backend, const ConsoleView& view, size_t taken) {
        recorder.Note(view);
        if (run.seen.size() > taken) return;
        run.seen.resize(taken + 1);
        Seen& seen = run.seen[taken];
        seen.title = TitleNumber(*view.cells);
        seen.row1 = ScreenText(*view.cells, 1);
        for (int row = 2; row <= 24; ++row) seen.rows.push_back(ScreenText(*view.cells, row));
        seen.bells = backend.bells;
    };
    const Watchdog watchdog(60);
    run.result = RunScenario(dir.path(), keys, probes, 3);
    for (const std::string& message : recorder.messages) {
        if (message.find("Zeker weten?") == std::string::npos && message.find("Naar Regel?") == std::string::npos &&
            message.find("Zoeken") == std::string::npos) {
            run.messages.push_back(message);
        }
    }
    return run;
}

ChangedRun RunChanged(const TempDir& dir, const std::vector<ScriptStep>& keys, size_t changeBefore,
                      const Change& change, int threads) {
    return RunChanges(dir, keys, {{changeBefore, change}}, threads);
}

// The page ends at line `bottom` of `lines`: the title says so and rows 2-24
// show the lines that end there.
::testing::AssertionResult ShowsPage(const std::vector<SplitLine>& lines, const Seen& seen, int64_t bottom) {
    if (seen.title != bottom) return ::testing::AssertionFailure() << "the title shows " << seen.title << ", not " << bottom;
    if (bottom < 1 || bottom > static_cast<int64_t>(lines.size())) {
        return ::testing::AssertionFailure() << "line " << bottom << " of a file of " << lines.size() << " lines";
    }
    const int64_t top = std::max<int64_t>(1, bottom - 22);
    for (int row = 2; row <= 24; ++row) {
        const int64_t line = top + row - 2;
        const std::string expected = line <= bottom ? WithoutTrailingBlanks(lines[line - 1].shown) : "";
        if (seen.rows[row - 2] != expected) {
            return ::testing::AssertionFailure() << "row " << row << " shows \"" << seen.rows[row - 2] << "\", line "
                                                 << line << " is \"" << expected << "\"";
        }
    }
    return ::testing::AssertionSuccess();
}

std::vector<ScriptStep> GoTo(int64_t line) { return Steps({Ch('g')}) + Text(std::to_string(line)) + Steps({kEnter}); }

const std::string kNewDate = "15-07-2031";

// A change made after `before`, then `after`: each key's page checked as
// `expect` says, with the threads counting ahead and without, the two runs
// alike in every screen.
struct ChangeCase {
    const char* what;
    std::string before;                                   // the catalog at the start
    std::vector<ScriptStep> keysBefore;                   // keys before the change
    std::function<void(const std::string& path)> change;  // made on the file
    std::string after;                                    // the catalog as the change leaves it
    // The keys after the change, each with the line its page must end at
    // (0: not checked); the G prompts' keys come with their Enter.
    std::vector<std::pair<std::vector<ScriptStep>, int64_t>> keysAfter;
    // False for a file renamed over the catalog: the disk holds another file
    // than `after`, which stays the one shown, with its date.
    bool openFileChanged = true;
};

void ExpectCase(const ChangeCase& c) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::vector<ScriptStep> keys = c.keysBefore;
    std::vector<size_t> checkAt;
    std::vector<int64_t> bottoms;
    for (const auto& [steps, bottom] : c.keysAfter) {
        keys = keys + steps;
        checkAt.push_back(keys.size());
        bottoms.push_back(bottom);
    }
    keys = keys + Quit();
    const std::vector<SplitLine> lines = SplitWhole(c.after);
    std::vector<ChangedRun> runs;
    for (const int threads : {3, 0}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        dir.Write("VORDANE.VDN", c.before);
        SetModified(dir.Path("VORDANE.VDN"), LocalTime(2030, 1, 2));
        runs.push_back(RunChanged(dir, keys, c.keysBefore.size(), c.change, threads));
        const ChangedRun& run = runs.back();
        EXPECT_EQ(0, run.result.exitCode);
        EXPECT_FALSE(run.result.scriptExhausted);
        EXPECT_TRUE(run.messages.empty()) << run.messages.front();
        ASSERT_GT(run.seen.size(), checkAt.back());
        // The file on disk is what the case says it is.
        std::ifstream in(dir.Path("VORDANE.VDN"), std::ios::binary);
        const std::string onDisk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_EQ(c.openFileChanged, onDisk == c.after);
        const Seen& first = run.seen[c.keysBefore.size() + c.keysAfter.front().first.size()];
        for (size_t i = 0; i < checkAt.size(); ++i) {
            SCOPED_TRACE("after key " + std::to_string(checkAt[i]));
            const Seen& seen = run.seen[checkAt[i]];
            if (bottoms[i] > 0) {
                EXPECT_TRUE(ShowsPage(lines, seen, bottoms[i]));
            }
            // No key after the change is refused: each of them moves.
            EXPECT_EQ(run.seen[checkAt[i] - 1].bells, seen.bells);
        }
        // The title's date is the file's new one from the first key after the change.
        const bool newDate = first.row1.find(kNewDate) != std::string::npos;
        EXPECT_EQ(c.openFileChanged, newDate) << first.row1;
        EXPECT_EQ(c.openFileChanged, run.seen.back().row1.find(kNewDate) != std::string::npos)
            << run.seen.back().row1;
    }
    ASSERT_EQ(2u, runs.size());
    EXPECT_TRUE(runs[0].seen == runs[1].seen) << "the threads changed what was shown";
}

int64_t LinesOf(const std::string& text) { return static_cast<int64_t>(SplitWhole(text).size()); }

void TruncateTo(const std::string& path, int64_t size) { ASSERT_EQ(0, truncate(path.c_str(), size)); }

void WriteAt(const std::string& path, int64_t offset, const std::string& bytes) {
    const int fd = open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(static_cast<ssize_t>(bytes.size()), pwrite(fd, bytes.data(), bytes.size(), offset));
    close(fd);
}

void Append(const std::string& path, const std::string& bytes) {
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(static_cast<ssize_t>(bytes.size()), write(fd, bytes.data(), bytes.size()));
    close(fd);
}

class CatalogChangedBetweenKeysTest : public ::testing::Test {
protected:
    const std::string old_ = Catalog(300000);
    const int64_t oldLines_ = LinesOf(old_);
};

// The numbers stay right after the file changed behind a count that had
// finished: End had counted it, then it was truncated or overwritten in
// place; Home, End, PgUp and G show the file as it is now.
TEST_F(CatalogChangedBetweenKeysTest, ShrunkOrOverwrittenAfterEndCountedIt) {
    const std::string half = old_.substr(0, old_.size() / 2 + 5);  // mid-line
    std::string nul = old_;
    std::fill(nul.begin() + static_cast<int64_t>(nul.size()) * 3 / 10,
              nul.begin() + static_cast<int64_t>(nul.size()) * 7 / 10, '\0');
    const int64_t halfLines = LinesOf(half), nulLines = LinesOf(nul);
    const ChangeCase cases[] = {
        {"truncated to half, then Home and End", old_, Steps({kEnd}),
         [&](const std::string& path) { TruncateTo(path, static_cast<int64_t>(half.size())); }, half,
         {{Steps({kHome}), 23},
          {Steps({kEnd}), halfLines},
          {Steps({kPgUp}), halfLines - 23},
          {Steps({kPgUp}), halfLines - 46},
          {GoTo(100000), 100000},
          {GoTo(halfLines - 3), halfLines - 3},
          {Steps({kEnd}), halfLines}}},
        {"truncated to half, then End at once", old_, Steps({kEnd}),
         [&](const std::string& path) { TruncateTo(path, static_cast<int64_t>(half.size())); }, half,
         {{Steps({kEnd}), halfLines}, {Steps({kPgUp}), halfLines - 23}, {GoTo(20000), 20000}}},
        {"overwritten in place with NUL bytes, then Home and End", old_, Steps({kEnd}),
         [&](const std::string& path) {
             const int64_t from = static_cast<int64_t>(old_.size()) * 3 / 10;
             WriteAt(path, from, std::string(old_.size() * 7 / 10 - from, '\0'));
         },
         nul,
         {{Steps({kHome}), 23}, {Steps({kEnd}), nulLines}, {Steps({kPgUp}), nulLines - 23}, {GoTo(150000), 150000}}},
        {"overwritten in place with NUL bytes, then End at once", old_, Steps({kEnd}),
         [&](const std::string& path) {
             const int64_t from = static_cast<int64_t>(old_.size()) * 3 / 10;
             WriteAt(path, from, std::string(old_.size() * 7 / 10 - from, '\0'));
         },
         nul, {{Steps({kEnd}), nulLines}, {Steps({kUp}), nulLines - 1}, {Steps({kHome}), 23}}},
    };
    for (const ChangeCase& c : cases) ExpectCase(c);
}

// What is added is seen: after End, and without an End before the change, End
// and G reach the new lines; the lines before the old end keep their numbers.
TEST_F(CatalogChangedBetweenKeysTest, GrownFileShowsItsNewLines) {
    const std::string more = Catalog(80000, "erbij ");
    const std::string grown = old_ + more;
    const int64_t grownLines = LinesOf(grown);
    // The old last line had no line end: the first new bytes go on it.
    const std::string open = old_.substr(0, old_.size() - 2);
    const std::string continued = open + " en verder" + more;
    const int64_t continuedLines = LinesOf(continued);
    auto append = [](std::string bytes) { return [bytes](const std::string& path) { Append(path, bytes); }; };
    const ChangeCase cases[] = {
        {"grown after End", old_, Steps({kEnd}), append(more), grown,
         {{Steps({kEnd}), grownLines},
          {Steps({kPgUp}), grownLines - 23},
          {GoTo(oldLines_ + 5000), oldLines_ + 5000},
          {GoTo(oldLines_), oldLines_},
          {Steps({kHome}), 23},
          {Steps({kEnd}), grownLines}}},
        {"grown before any End", old_, Steps({kPgDn}), append(more), grown,
         {{Steps({kEnd}), grownLines}, {GoTo(1000), 1000}}},
        {"grown before G, G beyond the old end", old_, Steps({kEnd, kHome}), append(more), grown,
         {{GoTo(oldLines_ + 70000), oldLines_ + 70000}, {Steps({kEnd}), grownLines}}},
        {"grown on a last line without its end", open, Steps({kEnd}), append(" en verder" + more), continued,
         {{Steps({kEnd}), continuedLines}, {GoTo(oldLines_), oldLines_}, {GoTo(oldLines_ - 30), oldLines_ - 30}}},
    };
    for (const ChangeCase& c : cases) ExpectCase(c);
}

// A small catalog that grew while its last page was on screen: End, G and the
// reloads reach the new lines from the window that held the old end.
TEST_F(CatalogChangedBetweenKeysTest, SmallCatalogGrownUnderItsLastPage) {
    const std::string small = Catalog(30);
    const std::string grown = small + Catalog(500, "erbij ");
    const int64_t grownLines = LinesOf(grown);
    const ChangeCase c{"grown under the last page", small, Steps({kEnd}),
                       [&](const std::string& path) { Append(path, Catalog(500, "erbij ")); }, grown,
                       {{Steps({kEnd}), grownLines}, {Steps({kHome}), 23}, {GoTo(300), 300}, {Steps({kEnd}), grownLines}}};
    ExpectCase(c);
}

// A file whose old last bytes changed as it grew is no grown file: it is
// taken afresh, and its numbers are right too.
TEST_F(CatalogChangedBetweenKeysTest, GrownWithItsOldEndRewrittenIsTakenAfresh) {
    std::string after = old_;
    // The last line's number and line end become text of a line that goes on.
    after.replace(after.size() - 8, 8, "zonder einde");
    after += Catalog(1000, "erbij ");
    const int64_t lines = LinesOf(after);
    const ChangeCase c{"old end rewritten, then grown", old_, Steps({kEnd}),
                       [&](const std::string& path) {
                           TruncateTo(path, static_cast<int64_t>(old_.size()) - 8);
                           Append(path, "zonder einde" + Catalog(1000, "erbij "));
                       },
                       after,
                       {{Steps({kEnd}), lines}, {Steps({kPgUp}), lines - 23}, {GoTo(oldLines_ - 100), oldLines_ - 100}}};
    ExpectCase(c);
}

// Rewritten in place with lines of another length while a page in the middle
// is shown: the keys that stay in the window show what it holds; from the
// first reload on every page is the new file's, numbered as it is now.
TEST_F(CatalogChangedBetweenKeysTest, RewrittenUnderThePageAndPagedThrough) {
    const std::string rewritten = Catalog(200000, "nieuwe regel nummer ");
    const std::vector<SplitLine> oldLines = SplitWhole(old_), newLines = SplitWhole(rewritten);
    for (const KeyEvent key : {kPgDn, kPgUp, kDown}) {
        SCOPED_TRACE(static_cast<int>(key.scanCode));
        // Enough of them to pass a window's end once.
        const std::vector<ScriptStep> moves(key.scanCode == kDown.scanCode ? 130 : 12, ScriptStep{key, 0});
        for (const int threads : {3, 0}) {
            SCOPED_TRACE(std::to_string(threads) + " threads");
            TempDir dir;
            dir.Write("VORDANE.VDN", old_);
            const std::vector<ScriptStep> before = GoTo(150000);
            const ChangedRun run = RunChanged(
                dir, before + moves + Quit(), before.size(),
                [&](const std::string& path) { dir.Write("VORDANE.VDN", rewritten); }, threads);
            EXPECT_TRUE(run.messages.empty());
            ASSERT_GT(run.seen.size(), before.size() + moves.size());
            // Old pages while the window lasts, then new ones to the end.
            size_t k = before.size() + 1;
            while (k <= before.size() + moves.size() && ShowsPage(oldLines, run.seen[k], run.seen[k].title)) ++k;
            EXPECT_LT(k, before.size() + moves.size()) << "no key went past the window";
            for (; k <= before.size() + moves.size(); ++k) {
                SCOPED_TRACE("after key " + std::to_string(k));
                EXPECT_TRUE(ShowsPage(newLines, run.seen[k], run.seen[k].title));
                EXPECT_NE(std::string::npos, run.seen[k].row1.find(kNewDate));
            }
        }
    }
}

// A file renamed over the catalog is not the open one: the program goes on
// with the file it opened, its numbers and its date.
TEST_F(CatalogChangedBetweenKeysTest, RenamedOverTheCatalogIsNotTheOpenFile) {
    const ChangeCase c{"renamed over", old_, Steps({kEnd}),
                       [&](const std::string& path) {
                           const std::string other = path + ".nieuw";
                           std::ofstream(other, std::ios::binary) << Catalog(1000, "ander ");
                           ASSERT_EQ(0, rename(other.c_str(), path.c_str()));
                       },
                       old_,
                       {{Steps({kHome}), 23}, {Steps({kEnd}), oldLines_}, {GoTo(250000), 250000}},
                       false};
    ExpectCase(c);
}

// A search after a change finds what the file holds now, numbered as it is
// now: in the lines a file grew by, and in a file rewritten under the page
// (from the page's place on; the occurrence before the page is not found).
TEST_F(CatalogChangedBetweenKeysTest, SearchFindsTheTextWhereTheFileNowHoldsIt) {
    const std::string text = "koffiemolen";
    std::string more = Catalog(1000, "erbij ");
    more.replace(more.find("erbij 500\r\n"), 11, "erbij 500 " + text + "\r\n");
    std::string rewritten = Catalog(200000, "nieuwe regel nummer ");
    for (const char* line : {"nummer 1000\r\n", "nummer 180000\r\n"}) {
        const size_t at = rewritten.find(line);
        rewritten.insert(at + std::string(line).size() - 2, " " + text);
    }
    struct Case {
        const char* what;
        std::vector<ScriptStep> keysBefore;
        std::function<void(const TempDir&)> change;
        std::string after;
        std::string hitLineStart;  // the text of the line that must be hit
    } cases[] = {
        {"grown after End", Steps({kEnd, kHome}),
         [&](const TempDir& dir) { Append(dir.Path("VORDANE.VDN"), more); }, old_ + more, "erbij 500 "},
        {"rewritten under a page in the middle", GoTo(150000),
         [&](const TempDir& dir) { dir.Write("VORDANE.VDN", rewritten); }, rewritten, "nieuwe regel nummer 180000 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<SplitLine> lines = SplitWhole(c.after);
        int64_t hit = 0;
        while (!lines[hit].shown.starts_with(c.hitLineStart)) ++hit;
        ++hit;  // its number
        const std::vector<ScriptStep> search = Steps({Ch('z')}) + Text(text) + Steps({kEnter});
        std::vector<Seen> seen[2];
        TempDir dir;  // one for both runs: the title names it
        for (const int threads : {3, 0}) {
            SCOPED_TRACE(std::to_string(threads) + " threads");
            dir.Write("VORDANE.VDN", old_);
            const ChangedRun run = RunChanged(
                dir, c.keysBefore + search + Steps({kEsc}) + Quit(), c.keysBefore.size(),
                [&](const std::string&) { c.change(dir); }, threads);
            const size_t at = c.keysBefore.size() + search.size();
            ASSERT_GT(run.seen.size(), at);
            // The hit's line on row 11 of its page, the title 13 lines on.
            EXPECT_EQ(hit + 13, run.seen[at].title);
            EXPECT_EQ(WithoutTrailingBlanks(lines[hit - 1].shown), run.seen[at].rows[9]);
            EXPECT_TRUE(ShowsPage(lines, run.seen[at], hit + 13));
            EXPECT_NE(std::string::npos, run.seen[at].row1.find(kNewDate)) << run.seen[at].row1;
            seen[threads == 0] = run.seen;
        }
        EXPECT_TRUE(seen[0] == seen[1]) << "the threads changed what was shown";
    }
}

// The file's facts cannot be had where a command would look at them: the
// command fails as its read would, with its own message, and changes nothing;
// the same key later goes on.
TEST_F(CatalogChangedBetweenKeysTest, ALookThatFailsFailsTheCommandAsItsReadWould) {
    struct Case {
        const char* what;
        std::vector<ScriptStep> keysBefore;
        std::vector<ScriptStep> key;  // the command whose look fails
        std::string message;
        int64_t moved;             // how far the failed command still moved the page (PgDn moves, then reloads)
        int64_t bottomAfterRetry;  // the page the same command shows the next time
    } cases[] = {
        {"End the first time", {}, Steps({kEnd}),
         " File kon verderop niet gelezen worden. END kan niet uitgevoerd worden.", 0, oldLines_},
        {"End on the last page", Steps({kEnd}), Steps({kEnd}),
         " File kon verderop niet gelezen worden. End kan niet uitgevoerd worden.", 0, oldLines_},
        {"Home", Steps({kEnd}), Steps({kHome}), " File kon niet gelezen worden. Home kan niet uitgevoerd worden.", 0,
         23},
        {"G", {}, GoTo(5000), " File kon niet ingelezen worden.", 0, 5000},
        {"PgDn's reload", Steps({kPgDn, kPgDn, kPgDn, kPgDn, kPgDn, kPgDn, kPgDn}), Steps({kPgDn}),
         " File kon verderop niet gelezen worden.", 23, 230},
        {"the search moving on", {}, Steps({Ch('z')}) + Text("nergens") + Steps({kEnter}),
         " File kon verderop niet gelezen worden.", 0, 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.Write("VORDANE.VDN", old_);
        const FaultScope faults;
        bool failing = false;
        Faults().fails = [&](FileOp op, uint64_t) { return failing && op == FileOp::Facts; };
        std::vector<std::string> messages;
        std::vector<int64_t> titles;
        BackendProbes probes;
        const size_t failFrom = c.keysBefore.size(), failTo = failFrom + c.key.size();
        probes.onKey = [&](const ScriptedBackend&, const ConsoleView&, size_t taken) {
            failing = taken >= failFrom && taken < failTo;
        };
        MessageRecorder recorder(true);
        probes.onWait = [&](const ScriptedBackend&, const ConsoleView& view, size_t taken) {
            recorder.Note(view);
            titles.resize(taken + 1, -1);
            if (titles[taken] < 0) titles[taken] = TitleNumber(*view.cells);
        };
        // The command, its message dismissed by a key that does nothing, the command again.
        const std::vector<ScriptStep> keys = c.keysBefore + c.key + Steps({Ch('x')}) + c.key + Quit();
        const ScenarioResult result = RunScenario(dir.path(), keys, probes, 3);
        EXPECT_EQ(0, result.exitCode);
        ASSERT_FALSE(recorder.messages.empty());
        std::vector<std::string> shown;
        for (const std::string& m : recorder.messages) {
            if (m.starts_with(" File")) shown.push_back(m);
        }
        EXPECT_EQ(std::vector<std::string>{c.message}, shown);
        ASSERT_GT(titles.size(), keys.size() - 2);
        // The failed command moved nothing (but PgDn's own page); the same
        // command later went on, with no message.
        EXPECT_EQ(titles[failFrom] + c.moved, titles[failTo]);
        EXPECT_EQ(c.bottomAfterRetry, titles[keys.size() - 2]);
    }
}

// Emptied after End: End and Home show the empty page, without a number on
// the title (as an empty file has from the start) and with the new date; then
// filled again, End finds its lines.
TEST_F(CatalogChangedBetweenKeysTest, EmptiedAndFilledAgain) {
    const std::string refilled = Catalog(5000, "weer ");
    const std::vector<SplitLine> lines = SplitWhole(refilled);
    TempDir dir;
    std::vector<Seen> seen[2];
    for (const int threads : {3, 0}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        dir.Write("VORDANE.VDN", old_);
        // End; emptied; End, Home; filled again; End, PgUp.
        const std::vector<ScriptStep> keys = Steps({kEnd, kEnd, kHome, kEnd, kPgUp}) + Quit();
        const ChangedRun run = RunChanges(
            dir, keys,
            {{1, [](const std::string& path) { TruncateTo(path, 0); }},
             {3, [&](const std::string&) { dir.Write("VORDANE.VDN", refilled); }}},
            threads);
        EXPECT_TRUE(run.messages.empty());
        ASSERT_GT(run.seen.size(), 5u);
        for (const size_t k : {2u, 3u}) {
            SCOPED_TRACE("after key " + std::to_string(k));
            EXPECT_EQ(-1, run.seen[k].title);
            for (const std::string& row : run.seen[k].rows) EXPECT_EQ("", row);
            EXPECT_NE(std::string::npos, run.seen[k].row1.find("15-07-2031")) << run.seen[k].row1;
        }
        // End on the emptied file draws its page without the bell; Home on it rings.
        EXPECT_EQ(run.seen[1].bells, run.seen[2].bells);
        EXPECT_EQ(run.seen[2].bells + 1, run.seen[3].bells);
        EXPECT_TRUE(ShowsPage(lines, run.seen[4], static_cast<int64_t>(lines.size())));
        EXPECT_TRUE(ShowsPage(lines, run.seen[5], static_cast<int64_t>(lines.size()) - 23));
        seen[threads == 0] = run.seen;
    }
    EXPECT_TRUE(seen[0] == seen[1]) << "the threads changed what was shown";
}

}  // namespace
}  // namespace lorvan::test

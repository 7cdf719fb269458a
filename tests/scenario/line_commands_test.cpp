// G, R and S through the whole program: the line number typed absolute,
// relative or in hexadecimal, wrong and empty answers, a line past the end;
// the scroll speed and its prompt; the auto-scroll in both directions, its
// direction changes, its pause counted in polls and ESC.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos_files.h"
#include "screenkit/video.h"
#include "support/faulty_files.h"
#include "support/generated_catalog.h"
#include "support/scenario.h"
#include "support/text_files.h"
#include "viewer/page_display.h"
#include "viewer/viewer_state.h"

namespace lorvan::test {
namespace {

const std::string kQuestion = " Naar Boven of Naar Onder rollen? (type \x18 of \x19)";
const std::string kScrolling = " Stop Scrollen: ESC, Richting wijzigen: \x18 of \x19";

// The title's number: from column 72 on, or ending at column 80 when it has
// more than eight digits.
int64_t TitleNumber(const ScenarioResult& screen) {
    std::string row = screen.Row(1);
    row.erase(row.find_last_not_of(' ') + 1);
    return std::stoll(row.substr(row.find_last_not_of("0123456789") + 1));
}

// Rows 2-24 show the numbered lines ending at `bottom`.
void ExpectNumberedPage(const ScenarioResult& screen, int64_t bottom) {
    EXPECT_EQ(bottom, TitleNumber(screen));
    const int64_t top = std::max<int64_t>(1, bottom - 22);
    for (int row = 2; row <= 24; ++row) {
        const int64_t line = top + row - 2;
        ASSERT_EQ(line <= bottom ? "Regel " + std::to_string(line) : "", screen.Text(row)) << "row " << row;
    }
}

void ExpectKeyBar(const ScenarioResult& screen) {
    EXPECT_EQ(std::string(kKeyBarText), screen.Row(25).substr(0, 78));
}

// An answer typed after a command letter, ended by Enter.
std::vector<ScriptStep> Answer(char command, std::string_view text) {
    return Steps({Ch(command)}) + Text(text) + Steps({kEnter});
}

std::vector<ScriptStep> Repeat(int n, KeyEvent key) { return std::vector<ScriptStep>(n, ScriptStep{key, 0}); }

// A key that arrives after that many keyboard polls.
std::vector<ScriptStep> Later(uint64_t polls, KeyEvent key) { return {ScriptStep{key, polls}}; }

struct Messages {
    MessageRecorder recorder{true};
    bool Saw(const std::string& text) const {
        return std::find(recorder.messages.begin(), recorder.messages.end(), text) != recorder.messages.end();
    }
};

// A run over 3000 numbered lines in which reads fail while failing(keys
// taken) says so: the messages it showed and what was on screen at each wait.
struct FailingRun {
    Messages messages;
    WaitScreens waits;
};

FailingRun RunWithFailingReads(const std::vector<ScriptStep>& script, std::function<bool(size_t)> failing) {
    TempDir dir;
    dir.Write("VORDANE.VDN", NumberedLines(3000));
    FailingRun run;
    bool failReads = false;
    const FaultScope faultScope;
    Faults().fails = [&](FileOp op, uint64_t) { return failReads && op == FileOp::Read; };
    auto wait = run.waits.Probe();
    auto note = run.messages.recorder.Probe();
    RunScenario(
        dir.path(), script, 3, [&](const ConsoleView&, size_t taken) { failReads = failing(taken); },
        [&](const ConsoleView& view, size_t taken) {
            wait(view, taken);
            note(view, taken);
        });
    return run;
}

TEST(GoToLineCommandTest, Answers) {
    const std::vector<ScriptStep> toLine46 = Steps({kPgDn});
    const struct {
        const char* what;
        std::vector<ScriptStep> keys;
        int64_t bottom;
        int bells;
        bool wrongNumber;
    } cases[] = {
        {"absolute", Answer('g', "100"), 100, 0, false},
        {"upper-case G", Answer('G', "1000"), 1000, 0, false},
        {"hexadecimal", Answer('g', "$64"), 100, 0, false},
        {"relative forward", Answer('g', "+23"), 46, 0, false},
        {"blanks, then relative back", toLine46 + Answer('g', "  -5"), 41, 0, false},
        {"relative a page back", toLine46 + Answer('g', "-23"), 23, 0, false},
        {"relative past the start", toLine46 + Answer('g', "-2147483647"), 23, 0, false},
        {"relative past the end", Answer('g', "+2147483647"), 3000, 0, false},
        {"+0 is the current line", Answer('g', "+0"), 23, 1, false},
        {"1 on the first page", Answer('g', "1"), 23, 1, false},
        {"0 from further on", toLine46 + Answer('g', "0"), 23, 0, false},
        {"a blank after the number", Answer('g', "12 "), 23, 0, true},
        {"a letter", Answer('g', "1x"), 23, 0, true},
        {"a sign alone", Answer('g', "-"), 23, 0, true},
        {"a line past 32 bits", Answer('g', "2147483648"), 3000, 0, false},
        {"the largest line number", Answer('g', "9223372036854775807"), 3000, 0, false},
        {"relative up to the limit", toLine46 + Answer('g', "+9223372036854775807"), 3000, 0, false},
        {"relative down to the limit", toLine46 + Answer('g', "-9223372036854775807"), 23, 0, false},
        {"a decimal too large", Answer('g', "9223372036854775808"), 23, 0, true},
        {"hexadecimal past 32 bits", Answer('g', "$100000000"), 23, 0, true},
        {"only blanks", Answer('g', "   "), 23, 0, false},
        {"Enter on the empty field", Answer('g', ""), 23, 0, false},
        {"ESC after typing", Steps({Ch('g')}) + Text("100") + Steps({kEsc}), 23, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        dir.Write("VORDANE.VDN", NumberedLines(3000));
        Messages m;
        const ScenarioResult r = RunScenario(dir.path(), c.keys + Quit(), 3, nullptr, m.recorder.Probe());
        EXPECT_EQ(0, r.exitCode);
        EXPECT_EQ(c.bottom, viewer.bottomLineNumber);
        EXPECT_EQ(c.bells, r.bells);
        EXPECT_EQ(c.wrongNumber, m.Saw(" Opgegeven getal niet correct."));
        EXPECT_EQ(c.wrongNumber ? 2 : 1, r.tones) << "the quit question has its tone too";
    }
}

TEST(GoToLineCommandTest, ThePromptAndThePageAfterIt) {
    TempDir dir;
    dir.Write("VORDANE.VDN", NumberedLines(3000));
    WaitScreens waits;
    RunScenario(dir.path(), Answer('g', "$3E8") + Quit(), 3, nullptr, waits.Probe());
    const ScenarioResult asked = waits.At(1);
    EXPECT_EQ(" Naar Regel?", asked.Text(25));
    EXPECT_TRUE(asked.RowAttr(25, kHighlightAttribute));
    const ScenarioResult typed = waits.At(5);
    EXPECT_EQ(" Naar Regel? $3E8", typed.Text(25));
    const ScenarioResult shown = waits.At(6);
    ExpectNumberedPage(shown, 1000);
    ExpectKeyBar(shown);
}

TEST(GoToLineCommandTest, PastTheEndBeforeEndWasUsed) {
    TempDir dir;
    dir.Write("VORDANE.VDN", NumberedLines(3000));
    WaitScreens waits;
    RunScenario(dir.path(), Answer('g', "99999") + Quit(), 3, nullptr, waits.Probe());
    ExpectNumberedPage(waits.At(7), 3000);
    EXPECT_EQ(-1, viewer.totalLines) << "only End counts the lines";
    EXPECT_EQ(3000, viewer.bottomLineNumber);
}

TEST(GoToLineCommandTest, AFailedReadIsTold) {
    const FailingRun run = RunWithFailingReads(Answer('g', "2000") + Steps({Ch('x'), Ch('x')}) + Quit(),
                                               [](size_t taken) { return taken >= 1 && taken < 6; });
    EXPECT_TRUE(run.messages.Saw(" File kon verderop niet gelezen worden."));
    EXPECT_TRUE(run.messages.Saw(" File kon niet ingelezen worden."));
    ExpectNumberedPage(run.waits.At(7), 23);  // the stepping put the page back
}

// A file of more lines than 32 bits can number, generated through the file
// seam: G reaches a line past 2,147,483,647, End counts all of them, and a
// relative answer up to the 64-bit limit is the last line: from the last page
// the current one (a bell), from further back the last page.
TEST(GoToLineCommandTest, LinesPast32BitsOfAHugeFile) {
    constexpr int64_t kLines = 2'197'483'649;
    TempDir dir;
    dir.Write("VORDANE.VDN", "x\n");
    GeneratedCatalog files(kLines);
    WaitScreens waits;
    Messages messages;
    BackendProbes probes;
    auto wait = waits.Probe();
    auto note = messages.recorder.Probe();
    probes.onWait = [&](const ScriptedBackend&, const ConsoleView& view, size_t taken) {
        wait(view, taken);
        note(view, taken);
    };
    ProgramOptions options;
    options.fileServices = &files;
    const std::vector<ScriptStep> toLine = Answer('g', "2147483648");
    const std::vector<ScriptStep> toLimit = Answer('g', "+9223372036854775807");
    const std::vector<ScriptStep> back = Answer('g', "-2147483647");
    const ScenarioResult r = RunScenario(
        dir.path(), toLine + Steps({kEnd}) + toLimit + back + toLimit + Quit(), probes, 3, options);
    EXPECT_EQ(0, r.exitCode);
    EXPECT_FALSE(messages.Saw(" Opgegeven getal niet correct."));

    size_t keys = toLine.size();
    const ScenarioResult atLine = waits.At(keys);
    EXPECT_EQ(2'147'483'648, TitleNumber(atLine));
    for (int row = 2; row <= 24; ++row) EXPECT_EQ("x", atLine.Text(row)) << "row " << row;
    EXPECT_EQ(kLines, TitleNumber(waits.At(keys += 1))) << "End";
    EXPECT_EQ(kLines, TitleNumber(waits.At(keys += toLimit.size()))) << "up to the limit from the last page";
    EXPECT_EQ(kLines - 2'147'483'647, TitleNumber(waits.At(keys += back.size()))) << "back";
    EXPECT_EQ(kLines, TitleNumber(waits.At(keys += toLimit.size()))) << "up to the limit from further back";
    EXPECT_EQ(1, r.bells);
    EXPECT_EQ(kLines, viewer.totalLines);
}

TEST(ScrollSpeedCommandTest, Answers) {
    const struct {
        std::vector<ScriptStep> keys;
        int32_t delay;
        bool wrong;
    } cases[] = {
        {Answer('s', "1"), 4951, false},     {Answer('s', "50"), 2501, false},  {Answer('S', "99"), 51, false},
        {Answer('s', "100"), 1, false},      {Answer('s', "250"), 1, false},    {Answer('s', "$a"), 4501, false},
        {Answer('s', "0"), 2501, true},      {Answer('s', "-3"), 2501, true},   {Answer('s', "x"), 2501, true},
        {Answer('s', " "), 2501, true},      {Answer('s', ""), 2501, false},
        {Steps({Ch('s')}) + Text("7") + Steps({kEsc}), 2501, false},
    };
    for (const auto& c : cases) {
        TempDir dir;
        dir.Write("VORDANE.VDN", NumberedLines(30));
        Messages m;
        RunScenario(dir.path(), c.keys + Quit(), 3, nullptr, m.recorder.Probe());
        EXPECT_EQ(c.delay, viewer.scrollDelay) << c.keys.size() << " keys";
        EXPECT_EQ(c.wrong, m.Saw(" Opgegeven Scrol-Snelheid niet correct.")) << c.keys.size() << " keys";
    }
}

TEST(ScrollSpeedCommandTest, ThePromptShowsTheSpeedInForce) {
    TempDir dir;
    dir.Write("VORDANE.VDN", NumberedLines(30));
    WaitScreens waits;
    RunScenario(dir.path(), Answer('s', "7") + Answer('s', "0") + Steps({Ch('x')}) + Steps({Ch('s'), kEsc}) + Quit(),
                3, nullptr, waits.Probe());
    EXPECT_EQ(" Scrol-Snelheid? (1..100, nu: 50)", waits.At(1).Text(25));
    EXPECT_EQ(" Scrol-Snelheid? (1..100, nu: 7)", waits.At(4).Text(25));
    EXPECT_EQ(" Opgegeven Scrol-Snelheid niet correct.", waits.At(6).Text(25));
    EXPECT_EQ(" Scrol-Snelheid? (1..100, nu: 7)", waits.At(8).Text(25));
    ExpectKeyBar(waits.At(9));
    EXPECT_EQ(4651, viewer.scrollDelay);
}

// The scroll speed set to 100: one poll between two lines.
std::vector<ScriptStep> Fastest() { return Answer('s', "100"); }

struct ScrollRun {
    ScenarioResult end;               // the screen at the first wait after the keys
    std::vector<std::string> rows25;  // row 25 each time a key was taken
    uint64_t pollsAtEnd = 0;
    int bells = 0;
};

// Runs the keys, then waits for one more key (x, ignored) and quits. That key
// arrives only when the program waits for it, so the scrolling never reads it.
ScrollRun RunScroll(int lines, const std::vector<ScriptStep>& keys) {
    TempDir dir;
    dir.Write("VORDANE.VDN", NumberedLines(lines));
    ScrollRun run;
    BackendProbes probes;
    bool ended = false;
    probes.onKey = [&](const ScriptedBackend&, const ConsoleView& view, size_t) {
        run.rows25.push_back(ScreenText(*view.cells, 25));
    };
    probes.onWait = [&](const ScriptedBackend& backend, const ConsoleView& view, size_t taken) {
        if (taken != keys.size() || ended) return;
        ended = true;
        run.end.cells = *view.cells;
        run.pollsAtEnd = backend.polls;
        run.bells = backend.bells;
    };
    constexpr uint64_t kNever = uint64_t{1} << 50;
    RunScenario(dir.path(), keys + Later(kNever, Ch('x')) + Quit(), probes);
    return run;
}

TEST(AutoScrollCommandTest, TheQuestionThenEsc) {
    const ScrollRun run = RunScroll(300, Steps({kPgDn, Ch('r'), Ch('a'), kEnter, kPgDn, kLeft, kEsc}));
    ASSERT_GE(run.rows25.size(), 4u);
    EXPECT_EQ(kQuestion, run.rows25[2]);
    ExpectNumberedPage(run.end, 46);
    ExpectKeyBar(run.end);
    EXPECT_EQ(0, run.bells);
}

TEST(AutoScrollCommandTest, DownToTheEndAcrossAWindowReload) {
    const ScrollRun run = RunScroll(300, Steps({Ch('r'), kDown}) + Later(2501 * 100, Ch('x')));
    ExpectNumberedPage(run.end, 300);
    ExpectKeyBar(run.end);
    EXPECT_EQ(0, run.bells);
    EXPECT_EQ(kScrolling, run.rows25.at(2)) << "the status while scrolling";
    EXPECT_EQ(-1, viewer.totalLines);
    EXPECT_LT(1, viewer.windowFirstLine) << "the window was reloaded on the way";
}

TEST(AutoScrollCommandTest, ThePauseIsCountedInPolls) {
    // From line 23 to line 30: seven lines, each followed by the whole pause.
    EXPECT_EQ(7u * 2501, RunScroll(30, Steps({Ch('r'), kDown})).pollsAtEnd);
    EXPECT_EQ(7u * 4951, RunScroll(30, Answer('s', "1") + Steps({Ch('r'), kDown})).pollsAtEnd);
    EXPECT_EQ(7u * 1, RunScroll(30, Fastest() + Steps({Ch('r'), kDown})).pollsAtEnd);
}

TEST(AutoScrollCommandTest, UpOnTheFirstPageEndsAtOnce) {
    const ScrollRun run = RunScroll(300, Steps({Ch('r'), kUp}));
    ExpectNumberedPage(run.end, 23);
    ExpectKeyBar(run.end);
    EXPECT_EQ(0, run.bells);
    EXPECT_EQ(0u, run.pollsAtEnd);
}

TEST(AutoScrollCommandTest, DirectionChangesAndStops) {
    const std::vector<ScriptStep> to253 = Repeat(10, kPgDn);
    const struct {
        const char* what;
        std::vector<ScriptStep> keys;
        int64_t bottom;
    } cases[] = {
        // One poll a line: a key after k polls comes in the pause after line k + 1.
        {"Up turns downward scrolling", Fastest() + to253 + Steps({Ch('r'), kDown}) + Later(10, kUp) + Later(4, kEsc),
         253 + 11 - 5},
        {"plain P turns upward scrolling", Fastest() + to253 + Steps({Ch('r'), kUp}) + Later(3, Ch('P')) +
                                               Later(2, kEsc),
         253 - 4 + 3},
        {"plain H turns downward scrolling", Fastest() + to253 + Steps({Ch('r'), kDown}) + Later(0, Ch('H')) +
                                                 Later(0, kEsc),
         253},
        {"other keys are dropped", Fastest() + to253 + Steps({Ch('r'), kDown}) + Later(2, kEnter) +
                                       Later(2, Ch('z')) + Later(2, kPgUp) + Later(2, kEsc),
         253 + 12},
        {"ESC ends the pause at once", to253 + Steps({Ch('r'), kDown}) + Later(10, kEsc), 254},
        {"up to the first page", Fastest() + to253 + Steps({Ch('r'), kUp}), 23},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ScrollRun run = RunScroll(3000, c.keys);
        ExpectNumberedPage(run.end, c.bottom);
        ExpectKeyBar(run.end);
        EXPECT_EQ(0, run.bells);
    }
}

TEST(AutoScrollCommandTest, AFailedReloadIsToldAndTheKeyThatDismissesItStops) {
    // With every read failing the scrolling would go on to the window's last
    // line, 230; the ESC that dismisses the message at line 207 stops it there.
    const FailingRun run = RunWithFailingReads(
        Fastest() + Steps({Ch('r'), kDown}) + Later(uint64_t{1} << 40, kEsc) + Later(uint64_t{1} << 40, Ch('x')) +
            Quit(),
        [](size_t taken) { return taken == 6; });
    EXPECT_TRUE(run.messages.Saw(" File kon verderop niet gelezen worden."));
    EXPECT_EQ(" File kon verderop niet gelezen worden.", run.waits.At(7).Text(25));
    ExpectNumberedPage(run.waits.At(8), 207);
    ExpectKeyBar(run.waits.At(8));
}

}  // namespace
}  // namespace lorvan::test

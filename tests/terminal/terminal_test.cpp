// The real lorvan binary in a pseudo-terminal under libvterm: what a person
// sees (glyphs, colours, the screen after resizes), how it ends (exit codes,
// the terminal given back) and that keys arrive as the PC keys they stand for.
#include <sys/resource.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "support/temp_dir.h"
#include "support/text_files.h"
#include "terminal/vterm_harness.h"
#include "viewer/page_display.h"

namespace lorvan::termtest {
namespace {

using test::NumberedLines;
using test::TempDir;

constexpr double kTimeout = 10.0;  // generous: these check behaviour, not speed
const std::string kKeyBar(kKeyBarText);
constexpr char kQuitQuestion[] = "Stoppen met LORVAN. Zeker weten? (j/n)";
constexpr char kNoFiles[] = "Geen files gevonden";

LaunchOptions Lorvan(const TempDir& dir, const std::string& term = "xterm-256color", int rows = 25,
                     int columns = 80) {
    LaunchOptions options;
    options.program = LORVAN_BINARY;
    options.directory = dir.path();
    options.term = term;
    options.rows = rows;
    options.columns = columns;
    return options;
}

// What a run must leave as it found: the bytes and the modification time of
// every file in the directories programs were started in.
struct FileSnapshot {
    std::string path;
    size_t size = 0;
    size_t hash = 0;
    struct timespec modified {};
};

std::vector<FileSnapshot>& Snapshots() {
    static std::vector<FileSnapshot> snapshots;
    return snapshots;
}

bool ReadSnapshot(const std::string& path, FileSnapshot& snapshot) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    // Hashed a megabyte at a time: catalogs of several hundred MB are never held whole.
    std::ifstream in(path, std::ios::binary);
    std::string chunk(1 << 20, '\0');
    snapshot.path = path;
    snapshot.size = 0;
    snapshot.hash = 0;
    while (in.read(chunk.data(), static_cast<std::streamsize>(chunk.size())) || in.gcount() > 0) {
        const auto got = static_cast<size_t>(in.gcount());
        snapshot.size += got;
        const size_t part = std::hash<std::string_view>{}(std::string_view(chunk.data(), got));
        snapshot.hash = snapshot.hash * 1099511628211u ^ part;
    }
    snapshot.modified = st.st_mtim;
    return true;
}

// Notes the files of a directory the first time a program starts in it.
void SnapshotDirectory(const std::string& dir) {
    if (dir.empty()) return;
    for (const FileSnapshot& s : Snapshots()) {
        if (s.path.starts_with(dir)) return;
    }
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        FileSnapshot snapshot;
        if (ReadSnapshot(entry.path().string(), snapshot)) Snapshots().push_back(snapshot);
    }
}

void ExpectFilesUntouched() {
    for (const FileSnapshot& before : Snapshots()) {
        FileSnapshot after;
        ASSERT_TRUE(ReadSnapshot(before.path, after)) << before.path << " is gone";
        EXPECT_EQ(before.size, after.size) << before.path;
        EXPECT_EQ(before.hash, after.hash) << before.path;
        EXPECT_EQ(before.modified.tv_sec, after.modified.tv_sec) << before.path;
        EXPECT_EQ(before.modified.tv_nsec, after.modified.tv_nsec) << before.path;
    }
    Snapshots().clear();
}

// Code points in a UTF-8 text.
size_t Utf8Length(const std::string& text) {
    size_t n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

// Starts the program and waits for its first screen: the text (normally the
// key bar) on the terminal's last row.
::testing::AssertionResult Launched(TerminalSession& s, const LaunchOptions& options,
                                    const std::string& lastRowText = "F1=informatie") {
    std::string error;
    SnapshotDirectory(options.directory);
    if (!s.Start(options, &error)) return ::testing::AssertionFailure() << error;
    if (!s.WaitForText(options.rows, lastRowText, kTimeout)) {
        return ::testing::AssertionFailure() << "no \"" << lastRowText << "\" on the last row:\n"
                                             << s.ScreenText();
    }
    return ::testing::AssertionSuccess();
}

// A terminal name as a test name ("xterm-256color" -> "xterm_256color").
std::string TestName(std::string term) {
    for (char& ch : term) {
        if (ch == '-') ch = '_';
    }
    return term;
}

class LorvanTerminal : public ::testing::Test {
protected:
    // Every test ends with the files as they were and, once the program has
    // ended, the terminal's modes as they were.
    void TearDown() override {
        ExpectFilesUntouched();
        if (session.Pid() > 0 && session.TerminalOpen() && !session.Running()) {
            EXPECT_TRUE(session.ModesRestored());
        }
    }

    // An interactive shell in the pseudo-terminal, and the program started
    // from it as a user would, so that job control (Ctrl-Z, fg) is the shell's.
    void LaunchUnderTheShell() {
        LaunchOptions shell = Lorvan(dir);
        shell.program = "/bin/bash";
        shell.arguments = {"--norc", "--noprofile", "-i"};
        shell.environment = {"PS1=$ ", "HISTFILE=/dev/null"};
        SnapshotDirectory(dir.path());
        std::string error;
        ASSERT_TRUE(session.Start(shell, &error)) << error;
        ASSERT_TRUE(session.WaitForText(1, "$", kTimeout)) << session.ScreenText();
        session.Type(std::string(LORVAN_BINARY) + "\r");
        ASSERT_TRUE(session.WaitForText(25, "F1=informatie", kTimeout)) << session.ScreenText();
    }

    // ESC and j with the program run by a shell: the shell gets the terminal
    // back and sees exit code 0 (keys typed before the end would be read by
    // the program, so the shell's prompt is waited for first).
    void QuitUnderTheShell() {
        session.Press(Key::kEscape);
        ASSERT_TRUE(session.WaitForText(25, kQuitQuestion, kTimeout));
        session.Type("j");
        ASSERT_TRUE(session.WaitUntil([&] { return !session.AlternateScreen(); }, kTimeout));
        session.Type("echo code=$?\r");
        EXPECT_TRUE(session.WaitUntil([&] { return session.ScreenText().find("code=0") != std::string::npos; },
                                      kTimeout))
            << session.ScreenText();
        session.Type("exit\r");
        session.WaitForExit(kTimeout);
    }

    // Ctrl-Z with the program run by a shell: the shell says it stopped and
    // has the terminal back (the normal screen, the cursor shown), which
    // `whileStopped` may look at further. fg then resumes the program, and
    // `redrawn` tells when it has drawn its screen again.
    void SuspendAndResume(const std::function<bool()>& redrawn, const std::function<void()>& whileStopped = {}) {
        session.Type("\x1a");
        ASSERT_TRUE(session.WaitUntil([&] { return session.ScreenText().find("Stopped") != std::string::npos; },
                                      kTimeout))
            << session.ScreenText();
        EXPECT_FALSE(session.AlternateScreen());
        EXPECT_TRUE(session.CursorVisible());
        if (whileStopped) {
            ASSERT_NO_FATAL_FAILURE(whileStopped());
        }

        session.Type("fg\r");
        ASSERT_TRUE(session.WaitUntil([&] { return session.AlternateScreen() && redrawn(); }, kTimeout))
            << session.ScreenText();
    }

    void ExpectExit(int code) {
        const auto exit = session.WaitForExit(kTimeout);
        ASSERT_TRUE(exit.has_value()) << "still running:\n" << session.ScreenText();
        EXPECT_EQ(code, *exit);
    }

    void ExpectTerminalRestored() {
        EXPECT_FALSE(session.AlternateScreen());
        EXPECT_TRUE(session.CursorVisible());
        EXPECT_TRUE(session.ModesRestored());
    }

    TempDir dir;
    TerminalSession session;
};

TEST_F(LorvanTerminal, UpperHalfBytesShowTheirCodePage437Glyphs) {
    std::string line1, line2;
    for (int b = 0x80; b < 0xC0; ++b) line1 += static_cast<char>(b);
    for (int b = 0xC0; b <= 0xFF; ++b) line2 += static_cast<char>(b);
    dir.Write("VORDANE.VDN", line1 + "\r\n" + line2 + "\r\n");
    const std::string upper = "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐";
    const std::string lower = "└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
    // The glyphs are sent as UTF-8 whatever locale the environment names.
    for (const char* locale : {"LANG=C.UTF-8", "LC_ALL=C"}) {
        SCOPED_TRACE(locale);
        TerminalSession s;
        LaunchOptions options = Lorvan(dir);
        options.environment = {locale};
        ASSERT_TRUE(Launched(s, options));
        EXPECT_EQ(upper, s.RowText(2).substr(0, upper.size()));
        EXPECT_EQ(lower, s.RowText(3).substr(0, lower.size()));
        // None of the bytes went to the terminal as they stand.
        EXPECT_EQ(std::string::npos, s.Output().find(line1.substr(0, 8)));
    }
}

TEST_F(LorvanTerminal, FileNameWithControlBytesShowsGlyphs) {
    // No catalog: the one file of the directory is shown, its name in the title.
    dir.Write(
        "a\x07"
        "b\nc",
        "inhoud\r\n");
    ASSERT_TRUE(Launched(session, Lorvan(dir), kNoFiles));
    EXPECT_NE(std::string::npos, session.RowText(1).find("a•b◙c")) << session.RowText(1);
    EXPECT_EQ(std::string::npos, session.Output().find("a\x07"
                                                       "b"));
    EXPECT_EQ(std::string::npos, session.Output().find("b\nc"));
    EXPECT_EQ(std::string::npos, session.ScreenText().find("inhoud\n")) << "the title broke into two rows";
}

// Colour indices as the terminal has them: with 256 colours the palette
// entries nearest the PC's values, never the 16 that themes redefine.
struct ColourCase {
    const char* term;
    int yellow;       // foreground index of yellow (0Eh)
    bool yellowBold;  // bright colours as bold
    int grey;         // foreground index of light grey (07h)
    int black, blue;  // background indices
};

void PrintTo(const ColourCase& c, std::ostream* os) { *os << c.term; }

class LorvanColours : public LorvanTerminal, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(LorvanColours, TitleTextAndKeyBarHaveExplicitColours) {
    const ColourCase& c = GetParam();
    dir.Write("VORDANE.VDN", NumberedLines(40));
    ASSERT_TRUE(Launched(session, Lorvan(dir, c.term)));
    auto expectRow = [&](int row, int first, int last, int fg, int bg, bool bold) {
        for (int col = first; col <= last; ++col) {
            const Cell cell = session.CellAt(col, row);
            ASSERT_EQ(fg, cell.foreground) << "row " << row << " column " << col;
            ASSERT_EQ(bg, cell.background) << "row " << row << " column " << col;
            ASSERT_EQ(bold, cell.bold) << "row " << row << " column " << col;
        }
    };
    expectRow(1, 1, 80, c.yellow, c.black, c.yellowBold);                             // yellow on black
    for (int row = 2; row <= 24; ++row) expectRow(row, 1, 80, c.grey, c.blue, false);  // light grey on blue
    expectRow(25, 1, 78, c.yellow, c.black, c.yellowBold);
    // Columns 79 and 80 keep the light grey on black the screen was cleared in.
    expectRow(25, 79, 80, c.grey, c.black, false);
    EXPECT_EQ(kKeyBar, session.RowText(25).substr(0, 78));
}

INSTANTIATE_TEST_SUITE_P(Terminals, LorvanColours,
                         ::testing::Values(ColourCase{"xterm-256color", 227, false, 248, 16, 19},
                                           ColourCase{"xterm", 3, true, 7, 0, 4}),
                         [](const auto& info) { return TestName(info.param.term); });

TEST_F(LorvanTerminal, MonochromeTerminalShowsIntensityAsBold) {
    dir.Write("VORDANE.VDN", NumberedLines(40));
    ASSERT_TRUE(Launched(session, Lorvan(dir, "xterm-mono")));
    for (int col = 1; col <= 80; ++col) {
        EXPECT_TRUE(session.CellAt(col, 1).bold) << col;
        EXPECT_FALSE(session.CellAt(col, 2).bold) << col;
        EXPECT_EQ(-1, session.CellAt(col, 2).foreground) << col;
    }
}

TEST_F(LorvanTerminal, EscThenJQuitsWithCodeZeroAndRestoresTheTerminal) {
    dir.Write("VORDANE.VDN", NumberedLines(40));
    ASSERT_TRUE(Launched(session, Lorvan(dir)));
    EXPECT_TRUE(session.AlternateScreen());
    EXPECT_FALSE(session.CursorVisible());
    session.Press(Key::kEscape);
    // ESC alone must be taken as ESC without waiting for more bytes for long.
    ASSERT_TRUE(session.WaitForText(25, kQuitQuestion, kTimeout)) << session.ScreenText();
    session.Type("j");
    ExpectExit(0);
    ExpectTerminalRestored();
}

TEST_F(LorvanTerminal, QuitQuestionAnsweredNoKeepsRunning) {
    dir.Write("VORDANE.VDN", NumberedLines(40));
    ASSERT_TRUE(Launched(session, Lorvan(dir)));
    session.Press(Key::kEscape);
    ASSERT_TRUE(session.WaitForText(25, kQuitQuestion, kTimeout));
    session.Type("n");
    ASSERT_TRUE(session.WaitForText(25, "F1=informatie", kTimeout));
    EXPECT_TRUE(session.Running());
}

TEST_F(LorvanTerminal, EndingSignalsGiveTheirCodesAndRestoreTheTerminal) {
    const struct {
        const char* what;
        std::function<void(TerminalSession&)> end;
        int code;
    } cases[] = {
        {"Ctrl-C", [](TerminalSession& s) { s.Type("\x03"); }, 255},
        {"SIGTERM", [](TerminalSession& s) { s.SendSignal(SIGTERM); }, 128 + SIGTERM},
        {"SIGHUP", [](TerminalSession& s) { s.SendSignal(SIGHUP); }, 128 + SIGHUP},
        {"Ctrl-\\", [](TerminalSession& s) { s.Type("\x1c"); }, 128 + SIGQUIT},
    };
    dir.Write("VORDANE.VDN", NumberedLines(40));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TerminalSession s;
        ASSERT_TRUE(Launched(s, Lorvan(dir)));
        c.end(s);
        const auto exit = s.WaitForExit(kTimeout);
        ASSERT_TRUE(exit.has_value());
        EXPECT_EQ(c.code, *exit);
        EXPECT_FALSE(s.AlternateScreen());
        EXPECT_TRUE(s.CursorVisible());
        EXPECT_TRUE(s.ModesRestored());
    }
}

// Any other signal whose default is to end the process ends it the same way:
// the terminal given back first, then the exit code 128 + the signal.
TEST_F(LorvanTerminal, EveryOtherEndingSignalRestoresTheTerminalFirst) {
    const int signals[] = {SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGXCPU, SIGXFSZ,
                           SIGVTALRM, SIGPROF, SIGIO, SIGPWR, SIGRTMIN, SIGRTMAX};
    dir.Write("VORDANE.VDN", NumberedLines(40));
    for (int sig : signals) {
        SCOPED_TRACE("signal " + std::to_string(sig));
        TerminalSession s;
        ASSERT_TRUE(Launched(s, Lorvan(dir)));
        s.SendSignal(sig);
        const auto exit = s.WaitForExit(kTimeout);
        ASSERT_TRUE(exit.has_value());
        EXPECT_EQ(128 + sig, *exit);
        EXPECT_FALSE(s.AlternateScreen());
        EXPECT_TRUE(s.CursorVisible());
        EXPECT_TRUE(s.ModesRestored());
    }
}

// Whoever started the program with a signal ignored (nohup, a shell's
// background job) keeps it ignored.
TEST_F(LorvanTerminal, ASignalIgnoredAtStartStaysIgnored) {
    dir.Write("VORDANE.VDN", NumberedLines(40));
    LaunchOptions options = Lorvan(dir);
    options.ignoredSignals = {SIGTERM, SIGUSR1, SIGPIPE};
    ASSERT_TRUE(Launched(session, options));
    for (int sig : options.ignoredSignals) session.SendSignal(sig);
    session.Press(Key::kPageDown);  // read only after the signals came
    EXPECT_TRUE(session.WaitUntil([&] { return TitleNumber(session) == "40"; }, kTimeout))
        << session.ScreenText();
    EXPECT_TRUE(session.Running());
    session.Press(Key::kEscape);
    ASSERT_TRUE(session.WaitForText(25, kQuitQuestion, kTimeout));
    session.Type("j");
    ExpectExit(0);
}

TEST_F(LorvanTerminal, ACrashStillRestoresTheTerminal) {
    dir.Write("VORDANE.VDN", NumberedLines(40));
    for (int sig : {SIGSEGV, SIGABRT, SIGTRAP, SIGSYS}) {
        SCOPED_TRACE("signal " + std::to_string(sig));
        TerminalSession s;
        ASSERT_TRUE(Launched(s, Lorvan(dir)));
        s.SendSignal(sig);
        const auto exit = s.WaitForExit(kTimeout);
        ASSERT_TRUE(exit.has_value());
        // The death is the signal's own (or a sanitizer's report): never success.
        EXPECT_NE(0, *exit);
        EXPECT_FALSE(s.AlternateScreen());
        EXPECT_TRUE(s.CursorVisible());
        EXPECT_TRUE(s.ModesRestored());
    }
}

TEST_F(LorvanTerminal, CtrlCEndsWhileAMessageWaits) {
    ASSERT_TRUE(Launched(session, Lorvan(dir), kNoFiles));  // an empty directory: a message waits
    session.Type("\x03");
    ExpectExit(255);
    ExpectTerminalRestored();
}

TEST_F(LorvanTerminal, ClosedTerminalEndsTheProgram) {
    dir.Write("VORDANE.VDN", NumberedLines(40));
    ASSERT_TRUE(Launched(session, Lorvan(dir)));
    session.HangUp();
    const auto exit = session.WaitForExit(kTimeout);
    ASSERT_TRUE(exit.has_value()) << "kept running on a closed terminal";
    EXPECT_NE(0, *exit);
}

TEST_F(LorvanTerminal, HungUpTerminalEndsItEvenWithoutTheSignal) {
    dir.Write("VORDANE.VDN", NumberedLines(40));
    LaunchOptions options = Lorvan(dir);
    options.ignoredSignals = {SIGHUP};  // as under nohup: only the terminal itself tells
    ASSERT_TRUE(Launched(session, options));
    session.HangUp();
    const auto exit = session.WaitForExit(kTimeout);
    ASSERT_TRUE(exit.has_value()) << "kept running on a closed terminal";
    EXPECT_EQ(128 + SIGHUP, *exit);
}

TEST_F(LorvanTerminal, KeysArriveAsTheirPcKeys) {
    // Each row: keys pressed after start, then the line at the bottom of the page.
    const struct {
        const char* what;
        std::vector<Key> keys;
        const char* bottomLine;
    } cases[] = {
        {"Down", {Key::kDown}, "24"},
        {"PgDn", {Key::kPageDown}, "46"},
        {"PgDn PgUp", {Key::kPageDown, Key::kPageUp}, "23"},
        {"End", {Key::kEnd}, "100"},
        {"End Home", {Key::kEnd, Key::kHome}, "23"},
        {"End Up", {Key::kEnd, Key::kUp}, "99"},
    };
    dir.Write("VORDANE.VDN", NumberedLines(100));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TerminalSession s;
        ASSERT_TRUE(Launched(s, Lorvan(dir)));
        for (Key k : c.keys) {
            const std::string before = s.ScreenText();
            s.Press(k);
            s.WaitUntil([&] { return s.ScreenText() != before; }, kTimeout);
        }
        EXPECT_TRUE(s.WaitUntil([&] { return TitleNumber(s) == c.bottomLine; }, kTimeout))
            << "title number " << TitleNumber(s) << "\n"
            << s.ScreenText();
    }
}

TEST_F(LorvanTerminal, CtrlSDoesNotFreezeTheScreen) {
    dir.Write("VORDANE.VDN", NumberedLines(100));
    ASSERT_TRUE(Launched(session, Lorvan(dir)));
    session.Type("\x13");  // XOFF, were flow control on
    session.Press(Key::kPageDown);
    EXPECT_TRUE(session.WaitUntil([&] { return TitleNumber(session) == "46"; }, kTimeout))
        << session.ScreenText();
}

TEST_F(LorvanTerminal, ResizeRedrawsAndIsNoKey) {
    // The start-up message waits for a key; a resize must not dismiss it.
    dir.Write("eerste.txt", NumberedLines(40));
    ASSERT_TRUE(Launched(session, Lorvan(dir), kNoFiles));
    session.Resize(30, 100);
    ASSERT_TRUE(session.WaitUntil(
        [&] {
            return session.RowText(25).find(kNoFiles) != std::string::npos &&
                   session.RowText(2).starts_with("Regel 1 ");
        },
        kTimeout))
        << session.ScreenText();
    // Blank around the 80x25 screen.
    for (int row = 26; row <= 30; ++row) EXPECT_EQ(std::string(100, ' '), session.RowText(row)) << row;
    EXPECT_EQ(std::string(20, ' '), session.RowText(2).substr(80));

    // One row fewer: rows 2-24 move up a line, row 25 with its message takes the last.
    session.Resize(24, 80);
    ASSERT_TRUE(session.WaitUntil(
        [&] {
            return session.RowText(24).find(kNoFiles) != std::string::npos &&
                   session.RowText(1).starts_with("Regel 1 ") && session.RowText(23).starts_with("Regel 23 ");
        },
        kTimeout))
        << session.ScreenText();
    EXPECT_TRUE(session.Running());

    session.Press(Key::kPageDown);  // dismisses the message and pages; the title takes the last row
    EXPECT_TRUE(session.WaitUntil([&] { return session.RowText(24).substr(71, 2) == "40"; }, kTimeout))
        << session.ScreenText();
    EXPECT_NE(std::string::npos, session.RowText(24).find("eerste.txt")) << session.ScreenText();
}

TEST_F(LorvanTerminal, ShortTerminalShowsTheQuestionsOnItsLastRow) {
    dir.Write("VORDANE.VDN", NumberedLines(40));
    ASSERT_TRUE(Launched(session, Lorvan(dir, "xterm-256color", 24, 80)));
    EXPECT_EQ(kKeyBar, session.RowText(24).substr(0, 78));
    session.Press(Key::kEscape);
    ASSERT_TRUE(session.WaitForText(24, kQuitQuestion, kTimeout)) << session.ScreenText();
    session.Type("J");
    ExpectExit(0);
}

TEST_F(LorvanTerminal, ArgumentsAreRefusedBeforeAnythingIsDrawn) {
    LaunchOptions options = Lorvan(dir);
    options.arguments = {"VORDANE.VDN"};
    std::string error;
    ASSERT_TRUE(session.Start(options, &error)) << error;
    ExpectExit(2);
    EXPECT_FALSE(session.EverUsedAlternateScreen());
    // The one line on standard error is all there is (wrapped at 80 columns).
    std::string shown;
    for (int row = 1; row <= 25; ++row) shown += session.RowText(row);
    shown = shown.substr(0, shown.find_last_not_of(' ') + 1);
    EXPECT_TRUE(shown.starts_with("lorvan: geen argumenten")) << session.ScreenText();
    EXPECT_NE(std::string::npos, shown.find("VORDANE.VDN")) << session.ScreenText();
    EXPECT_EQ(std::string::npos, shown.find("F1=informatie"));
}

TEST_F(LorvanTerminal, UnusableTerminalTypeOneLineAndCodeOne) {
    dir.Write("VORDANE.VDN", NumberedLines(40));
    for (const char* term : {"dumb", "no-such-terminal"}) {
        SCOPED_TRACE(term);
        TerminalSession s;
        std::string error;
        ASSERT_TRUE(s.Start(Lorvan(dir, term), &error)) << error;
        const auto exit = s.WaitForExit(kTimeout);
        ASSERT_TRUE(exit.has_value());
        EXPECT_EQ(1, *exit);
        EXPECT_FALSE(s.EverUsedAlternateScreen());
        EXPECT_NE(std::string::npos, s.ScreenText().find("lorvan: ")) << s.ScreenText();
        EXPECT_EQ(std::string::npos, s.ScreenText().find("Regel")) << s.ScreenText();
    }
}

TEST_F(LorvanTerminal, WithoutATerminalOneLineAndCodeOne) {
    dir.Write("VORDANE.VDN", NumberedLines(40));
    const PipedRun run = RunWithoutTerminal(Lorvan(dir), kTimeout);
    EXPECT_EQ(1, run.exitCode);
    EXPECT_EQ("", run.standardOutput);
    ASSERT_FALSE(run.standardError.empty());
    EXPECT_EQ(run.standardError.size() - 1, run.standardError.find('\n'))
        << "one line: " << run.standardError;
}

TEST_F(LorvanTerminal, CtrlZSuspendsAndFgRedraws) {
    dir.Write("VORDANE.VDN", NumberedLines(40));
    ASSERT_NO_FATAL_FAILURE(LaunchUnderTheShell());

    ASSERT_NO_FATAL_FAILURE(SuspendAndResume(
        [&] { return session.RowText(25).starts_with(kKeyBar) && session.RowText(2).starts_with("Regel 1 "); }));
    session.Press(Key::kPageDown);  // it reads keys again
    ASSERT_TRUE(session.WaitUntil([&] { return TitleNumber(session) == "40"; }, kTimeout))
        << session.ScreenText();

    QuitUnderTheShell();
}

TEST_F(LorvanTerminal, APasteIsTypedTextWhoseLineEndsEndNothing) {
    dir.Write("VORDANE.VDN", NumberedLines(3000));
    ASSERT_TRUE(Launched(session, Lorvan(dir)));
    EXPECT_NE(std::string::npos, session.Output().find("\x1b[?2004h")) << "bracketed paste on";
    session.Type("g");
    ASSERT_TRUE(session.WaitForText(25, "Naar Regel?", kTimeout)) << session.ScreenText();
    session.Type("\x1b[200~12\r\n\t34\x1b[201~");
    ASSERT_TRUE(session.WaitForText(25, "Naar Regel? 1234", kTimeout)) << session.ScreenText();
    session.Type("\r");
    ASSERT_TRUE(session.WaitUntil([&] { return TitleNumber(session) == "1234"; }, kTimeout))
        << session.ScreenText();
    session.Press(Key::kEscape);
    ASSERT_TRUE(session.WaitForText(25, kQuitQuestion, kTimeout));
    session.Type("j");
    ExpectExit(0);
    const std::string& out = session.Output();
    EXPECT_GT(out.rfind("\x1b[?2004l"), out.rfind("\x1b[?2004h")) << "bracketed paste off at the end";
}

// A paste whose end never comes (a terminal that lost it) ends when the
// terminal falls silent: the keys typed after it act again.
TEST_F(LorvanTerminal, APasteWithoutItsEndEndsWhenTheTerminalFallsSilent) {
    dir.Write("VORDANE.VDN", NumberedLines(3000));
    ASSERT_TRUE(Launched(session, Lorvan(dir)));
    session.Type("g");
    ASSERT_TRUE(session.WaitForText(25, "Naar Regel?", kTimeout)) << session.ScreenText();
    session.Type("\x1b[200~77");
    ASSERT_TRUE(session.WaitForText(25, "Naar Regel? 77", kTimeout)) << session.ScreenText();
    usleep(1'300'000);
    session.Type("\r");
    ASSERT_TRUE(session.WaitUntil([&] { return TitleNumber(session) == "77"; }, kTimeout)) << session.ScreenText();
    session.Press(Key::kEscape);
    ASSERT_TRUE(session.WaitForText(25, kQuitQuestion, kTimeout));
    session.Type("j");
    ExpectExit(0);
}

TEST_F(LorvanTerminal, ACrashTurnsBracketedPasteOff) {
    dir.Write("VORDANE.VDN", NumberedLines(40));
    ASSERT_TRUE(Launched(session, Lorvan(dir)));
    session.SendSignal(SIGSEGV);
    ASSERT_TRUE(session.WaitForExit(kTimeout).has_value());
    const std::string& out = session.Output();
    ASSERT_NE(std::string::npos, out.rfind("\x1b[?2004l"));
    EXPECT_GT(out.rfind("\x1b[?2004l"), out.rfind("\x1b[?2004h"));
}


// Hostile terminals, directories and signals.

constexpr char kSetpriv[] = "/usr/bin/setpriv";
constexpr uid_t kNobody = 65534;
constexpr char kScrollQuestion[] = "Naar Boven of Naar Onder rollen?";
constexpr char kScrolling[] = "Stop Scrollen: ESC";

// Ends a running program with ESC j and checks it went as always.
void QuitNormally(TerminalSession& s) {
    // Row 25, or the last row of a shorter terminal; as much as its width shows.
    const int row = std::min(s.Rows(), 25);
    const std::string question = std::string(kQuitQuestion).substr(0, static_cast<size_t>(s.Columns()));
    s.Press(Key::kEscape);
    ASSERT_TRUE(s.WaitForText(row, question, kTimeout)) << s.ScreenText();
    s.Type("j");
    const auto exit = s.WaitForExit(kTimeout);
    ASSERT_TRUE(exit.has_value()) << s.ScreenText();
    EXPECT_EQ(0, *exit);
    EXPECT_FALSE(s.AlternateScreen());
    EXPECT_TRUE(s.CursorVisible());
    EXPECT_TRUE(s.ModesRestored());
}

// A user who may not search or read the start directory: its file system
// still answers, so the drive is ready, and the search finds nothing.
TEST_F(LorvanTerminal, UnprivilegedUserInADirectoryWithoutPermission) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to start the program as another user";
    if (access(kSetpriv, X_OK) != 0) GTEST_SKIP() << kSetpriv << " (util-linux) is not installed";
    ASSERT_EQ(0, chmod(dir.path().c_str(), 0755));
    for (mode_t mode : {0300, 0600}) {
        SCOPED_TRACE(mode);
        const std::string locked = dir.Path("locked" + std::to_string(mode));
        ASSERT_EQ(0, mkdir(locked.c_str(), 0755));
        const std::string catalog = locked + "/VORDANE.VDN";
        { std::ofstream(catalog, std::ios::binary) << NumberedLines(40); }
        ASSERT_EQ(0, chown(catalog.c_str(), kNobody, kNobody));
        ASSERT_EQ(0, chown(locked.c_str(), kNobody, kNobody));
        ASSERT_EQ(0, chmod(locked.c_str(), mode));

        TerminalSession s;
        LaunchOptions options = Lorvan(dir);
        options.directory = locked;
        options.program = kSetpriv;
        options.arguments = {"--reuid=65534", "--regid=65534", "--clear-groups", LORVAN_BINARY};
        ASSERT_TRUE(Launched(s, options, kNoFiles));
        EXPECT_EQ(std::string::npos, s.RowText(25).find("niet gereed")) << s.ScreenText();
        EXPECT_TRUE(s.RowText(1).starts_with(" " + locked + "/geen ")) << s.RowText(1);
        QuitNormally(s);
        ASSERT_EQ(0, chmod(locked.c_str(), 0755));
    }
}

// The same user before a file of 1970 it may not read, the first file of a
// directory without the catalog: the title shows its name and "??-??-????",
// the date the open gives for such a time, never " 0-00-1980".
TEST_F(LorvanTerminal, UnprivilegedUserBeforeAnUnreadableFileOfBefore1980) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to start the program as another user";
    if (access(kSetpriv, X_OK) != 0) GTEST_SKIP() << kSetpriv << " (util-linux) is not installed";
    ASSERT_EQ(0, chmod(dir.path().c_str(), 0755));
    const std::string old = dir.Path("a.txt");
    { std::ofstream(old, std::ios::binary) << NumberedLines(40); }
    ASSERT_EQ(0, chmod(old.c_str(), 0600));  // root's, unreadable for the user
    const struct timespec times[2] = {{86400, 0}, {86400, 0}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, old.c_str(), times, 0));

    LaunchOptions options = Lorvan(dir);
    options.program = kSetpriv;
    options.arguments = {"--reuid=65534", "--regid=65534", "--clear-groups", LORVAN_BINARY};
    ASSERT_TRUE(Launched(session, options, kNoFiles));
    EXPECT_TRUE(session.RowText(1).starts_with(" " + dir.path() + "a.txt ??-??-???? ")) << session.RowText(1);
    EXPECT_EQ(std::string::npos, session.RowText(1).find("0-00-1980")) << session.RowText(1);
    QuitNormally(session);
}

TEST_F(LorvanTerminal, WithoutTermOneLineAndCodeOne) {
    dir.Write("VORDANE.VDN", NumberedLines(40));
    std::string error;
    ASSERT_TRUE(session.Start(Lorvan(dir, ""), &error)) << error;
    ExpectExit(1);
    EXPECT_FALSE(session.EverUsedAlternateScreen());
    EXPECT_NE(std::string::npos, session.ScreenText().find("lorvan: ")) << session.ScreenText();
    EXPECT_TRUE(session.ModesRestored());
}

// Without descriptors to spare (ulimit -n 4 to 6 in a shell; here one more,
// for the program inherits one descriptor of the harness) the program says so
// in one line and ends with exit code 1 before drawing: it neither blames the
// terminal nor reports the catalog as missing.
TEST_F(LorvanTerminal, OutOfDescriptorsOneLineAndCodeOne) {
    dir.Write("VORDANE.VDN", NumberedLines(40));
    for (const unsigned long limit : {5ul, 6ul, 7ul}) {
        SCOPED_TRACE(limit);
        LaunchOptions options = Lorvan(dir);
        options.limits = {{RLIMIT_NOFILE, limit}};
        TerminalSession run;
        std::string error;
        ASSERT_TRUE(run.Start(options, &error)) << error;
        const auto exit = run.WaitForExit(kTimeout);
        ASSERT_TRUE(exit.has_value()) << "still running:\n" << run.ScreenText();
        EXPECT_EQ(1, *exit);
        EXPECT_FALSE(run.EverUsedAlternateScreen());
        EXPECT_NE(std::string::npos, run.ScreenText().find("lorvan: te veel open bestanden")) << run.ScreenText();
        EXPECT_TRUE(run.ModesRestored());
    }
    // With them the catalog shows as always.
    LaunchOptions options = Lorvan(dir);
    options.limits = {{RLIMIT_NOFILE, 8ul}};
    ASSERT_TRUE(Launched(session, options));
    EXPECT_TRUE(session.RowText(2).starts_with("Regel 1 ")) << session.ScreenText();
    QuitNormally(session);
}

// A vt100 has no colours: monochrome, with the title in bold, and it pages.
TEST_F(LorvanTerminal, Vt100IsDrawnInMonochrome) {
    dir.Write("VORDANE.VDN", NumberedLines(100));
    ASSERT_TRUE(Launched(session, Lorvan(dir, "vt100")));
    EXPECT_TRUE(session.RowText(2).starts_with("Regel 1 ")) << session.ScreenText();
    for (int col = 1; col <= 80; ++col) {
        EXPECT_EQ(-1, session.CellAt(col, 2).foreground) << col;
        EXPECT_EQ(-1, session.CellAt(col, 1).background) << col;
    }
    EXPECT_TRUE(session.CellAt(2, 1).bold);
    session.Press(Key::kPageDown);
    EXPECT_TRUE(session.WaitUntil([&] { return TitleNumber(session) == "46"; }, kTimeout)) << session.ScreenText();
    QuitNormally(session);
}

// From 20x5 to 200x60: below 80x24 the one line that says so, from 80x24
// up the top left of the screen, the page's first line, the key bar on the
// last row; the quit question on the last row at every size.
TEST_F(LorvanTerminal, EveryTerminalSizeShowsTheScreenAndTheQuestion) {
    dir.Write("VORDANE.VDN", NumberedLines(100));
    const struct {
        int rows, columns;
    } sizes[] = {{5, 20}, {10, 40}, {24, 79}, {23, 80}, {24, 80}, {25, 80}, {43, 132}, {60, 200}};
    SnapshotDirectory(dir.path());
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
        TerminalSession s;
        std::string error;
        ASSERT_TRUE(s.Start(Lorvan(dir, "xterm-256color", size.rows, size.columns), &error)) << error;
        if (size.rows < 24 || size.columns < 80) {
            const std::string message = std::string("Venster te klein: minstens 80 x 24 nodig, nu ") +
                                        std::to_string(size.columns) + " x " + std::to_string(size.rows);
            ASSERT_TRUE(s.WaitForText(1, message.substr(0, size.columns), kTimeout)) << s.ScreenText();
            for (int row = 2; row <= size.rows; ++row) EXPECT_EQ(std::string(size.columns, ' '), s.RowText(row));
            s.Press(Key::kEscape);  // the keys act as ever, unseen
            s.Pump(0.1);
            s.Type("j");
            EXPECT_EQ(0, s.WaitForExit(kTimeout).value_or(-1));
            continue;
        }
        const int last = std::min(size.rows, 25);
        ASSERT_TRUE(s.WaitForText(last, "F1=", kTimeout)) << s.ScreenText();
        const int firstTextRow = size.rows == 24 ? 1 : 2;
        EXPECT_TRUE(s.RowText(firstTextRow).starts_with("Regel 1")) << s.ScreenText();
        EXPECT_EQ(size.columns, static_cast<int>(Utf8Length(s.RowText(firstTextRow))));
        for (int row = 26; row <= size.rows; ++row) EXPECT_EQ(std::string(size.columns, ' '), s.RowText(row));
        QuitNormally(s);
    }
}

// Resizes one after another while End counts a large file: the count ends,
// the last page is drawn at the final size, no resize was taken for a key.
TEST_F(LorvanTerminal, ResizeStormDuringEnd) {
    const int lines = 1500000;
    dir.Write("VORDANE.VDN", NumberedLines(lines));
    ASSERT_TRUE(Launched(session, Lorvan(dir)));
    session.Press(Key::kEnd);
    for (int k = 0; k < 60; ++k) {
        session.Resize(5 + (k * 7) % 56, 20 + (k * 13) % 181);
        session.Pump(0.005);
    }
    session.Resize(25, 80);
    ASSERT_TRUE(session.WaitUntil([&] { return TitleNumber(session) == std::to_string(lines); }, 60.0))
        << session.ScreenText();
    EXPECT_TRUE(session.WaitUntil(
        [&] { return session.RowText(24).starts_with("Regel " + std::to_string(lines) + " "); }, kTimeout))
        << session.ScreenText();
    EXPECT_TRUE(session.WaitUntil([&] { return session.RowText(25).starts_with(kKeyBar); }, kTimeout))
        << session.ScreenText();
    QuitNormally(session);
}

// The terminal closed while End counts: the program ends at once, as by SIGHUP.
TEST_F(LorvanTerminal, TerminalClosedDuringEnd) {
    dir.Write("VORDANE.VDN", NumberedLines(1500000));
    ASSERT_TRUE(Launched(session, Lorvan(dir)));
    session.Press(Key::kEnd);
    session.Pump(0.05);
    session.HangUp();
    const auto exit = session.WaitForExit(kTimeout);
    ASSERT_TRUE(exit.has_value()) << "kept running on a closed terminal";
    EXPECT_EQ(128 + SIGHUP, *exit);
}

// Only one of standard input and output a terminal: one line, code 1, nothing drawn.
TEST_F(LorvanTerminal, InputOrOutputNotATerminal) {
    dir.Write("VORDANE.VDN", NumberedLines(40));
    for (const char* redirect : {"< /dev/null", "> /dev/null"}) {
        SCOPED_TRACE(redirect);
        TerminalSession s;
        LaunchOptions options = Lorvan(dir);
        options.program = "/bin/sh";
        options.arguments = {"-c", std::string("exec \"$0\" ") + redirect, LORVAN_BINARY};
        std::string error;
        ASSERT_TRUE(s.Start(options, &error)) << error;
        const auto exit = s.WaitForExit(kTimeout);
        ASSERT_TRUE(exit.has_value());
        EXPECT_EQ(1, *exit);
        EXPECT_FALSE(s.EverUsedAlternateScreen());
        EXPECT_NE(std::string::npos, s.ScreenText().find("lorvan: ")) << s.ScreenText();
        EXPECT_TRUE(s.ModesRestored());
    }
}

// The ways to end the program from outside while it works, with the exit code each gives.
struct EndingWay {
    const char* what;
    void (*end)(TerminalSession&);
    int code;
};
const EndingWay kEndingWays[] = {
    {"Ctrl-C", [](TerminalSession& s) { s.Type("\x03"); }, 255},
    {"SIGINT", [](TerminalSession& s) { s.SendSignal(SIGINT); }, 255},
    {"SIGTERM", [](TerminalSession& s) { s.SendSignal(SIGTERM); }, 128 + SIGTERM},
    {"SIGHUP", [](TerminalSession& s) { s.SendSignal(SIGHUP); }, 128 + SIGHUP},
    {"SIGPIPE", [](TerminalSession& s) { s.SendSignal(SIGPIPE); }, 128 + SIGPIPE},
};

// Starts R downwards and waits until the page moves.
::testing::AssertionResult Scrolling(TerminalSession& s) {
    s.Type("r");
    if (!s.WaitForText(25, kScrollQuestion, kTimeout)) return ::testing::AssertionFailure() << s.ScreenText();
    s.Press(Key::kDown);
    if (!s.WaitForText(25, kScrolling, kTimeout)) return ::testing::AssertionFailure() << s.ScreenText();
    if (!s.WaitUntil([&] { return TitleNumber(s) != "23" && !TitleNumber(s).empty(); }, kTimeout)) {
        return ::testing::AssertionFailure() << "no scrolling:\n" << s.ScreenText();
    }
    return ::testing::AssertionSuccess();
}

// Every ending signal while R scrolls gives the terminal back first.
TEST_F(LorvanTerminal, SignalsDuringAutoScrollRestoreTheTerminal) {
    const auto& cases = kEndingWays;
    dir.Write("VORDANE.VDN", NumberedLines(100000));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TerminalSession s;
        ASSERT_TRUE(Launched(s, Lorvan(dir)));
        ASSERT_TRUE(Scrolling(s));
        c.end(s);
        const auto exit = s.WaitForExit(kTimeout);
        ASSERT_TRUE(exit.has_value()) << s.ScreenText();
        EXPECT_EQ(c.code, *exit);
        EXPECT_FALSE(s.AlternateScreen());
        EXPECT_TRUE(s.CursorVisible());
        EXPECT_TRUE(s.ModesRestored());
    }
}

// Resizes and the window-change signal while R scrolls are no key: it scrolls on.
TEST_F(LorvanTerminal, ResizesDuringAutoScrollAreNoKey) {
    dir.Write("VORDANE.VDN", NumberedLines(100000));
    ASSERT_TRUE(Launched(session, Lorvan(dir)));
    ASSERT_TRUE(Scrolling(session));
    for (int k = 0; k < 20; ++k) {
        session.Resize(24 + k % 3, 80 + k);
        session.SendSignal(SIGWINCH);
        session.Pump(0.01);
    }
    session.Resize(25, 80);
    const std::string before = TitleNumber(session);
    EXPECT_TRUE(session.WaitUntil([&] { return TitleNumber(session) != before; }, kTimeout)) << "stopped scrolling";
    EXPECT_TRUE(session.WaitForText(25, kScrolling, kTimeout)) << session.ScreenText();
    session.Press(Key::kEscape);  // stops the scrolling
    ASSERT_TRUE(session.WaitForText(25, "F1=informatie", kTimeout)) << session.ScreenText();
    QuitNormally(session);
}

// Ctrl-Z while R scrolls gives the shell its terminal; fg draws the screen again.
TEST_F(LorvanTerminal, CtrlZDuringAutoScrollAndFgRedraws) {
    dir.Write("VORDANE.VDN", NumberedLines(100000));
    ASSERT_NO_FATAL_FAILURE(LaunchUnderTheShell());
    ASSERT_TRUE(Scrolling(session));

    ASSERT_NO_FATAL_FAILURE(SuspendAndResume([&] { return session.RowText(2).starts_with("Regel "); }));
    session.Press(Key::kEscape);
    ASSERT_TRUE(session.WaitForText(25, "F1=informatie", kTimeout)) << session.ScreenText();
    QuitUnderTheShell();
}

// Typed UTF-8 at a prompt: a character code page 437 has becomes its byte
// (é is 82h, shown again as é); one it lacks (€) is dropped, and so are those
// whose code page 437 byte is a control key (← would be ESC, ♪ Enter).
TEST_F(LorvanTerminal, TypedCharactersAtAPromptAreTheirCodePage437BytesOrNothing) {
    dir.Write("VORDANE.VDN", NumberedLines(100));
    ASSERT_TRUE(Launched(session, Lorvan(dir)));
    session.Type("g");
    ASSERT_TRUE(session.WaitForText(25, "Naar Regel?", kTimeout)) << session.ScreenText();
    session.Type("caf€é←♪z");  // the z shows that the prompt took what came after
    const std::string shown = " Naar Regel? caféz";
    ASSERT_TRUE(session.WaitForText(25, shown, kTimeout)) << session.ScreenText();
    EXPECT_TRUE(session.RowText(25).starts_with(shown)) << session.RowText(25);
    const int field = static_cast<int>(std::string(" Naar Regel? ").size()) + 1;
    EXPECT_EQ(U"é", session.CellAt(field + 3, 25).text);
    EXPECT_EQ(field + 5, session.CursorColumn()) << "the cursor after the five characters";
    EXPECT_EQ("23", TitleNumber(session));
    session.Press(Key::kEscape);
    ASSERT_TRUE(session.WaitForText(25, "F1=informatie", kTimeout)) << session.ScreenText();
    EXPECT_EQ("23", TitleNumber(session));
    EXPECT_TRUE(session.Running());
}


// The search text typed in UTF-8: é is its code page 437 byte 82h, € has none
// and is dropped. The hit cells are light green on black, or on a terminal
// without colours bold underline (the monochrome hit attribute).
struct SearchHitCase {
    const char* term;
    bool colours;
};

void PrintTo(const SearchHitCase& c, std::ostream* os) { *os << c.term; }

class LorvanSearchHit : public LorvanTerminal, public ::testing::WithParamInterface<SearchHitCase> {};

TEST_P(LorvanSearchHit, TypedUtf8FindsTheLineAndShowsTheHitCells) {
    const SearchHitCase& c = GetParam();
    std::string catalog;
    for (int i = 1; i <= 60; ++i) {
        catalog += i == 20   ? std::string("Regel 20 CAF\x90")   // CAFÉ: not the text
                   : i == 30 ? std::string("Regel 30 CAF\x82 au lait")
                             : "Regel " + std::to_string(i);
        catalog += "\r\n";
    }
    dir.Write("VORDANE.VDN", catalog);
    ASSERT_TRUE(Launched(session, Lorvan(dir, c.term)));
    session.Type("z");
    ASSERT_TRUE(session.WaitForText(25, "Zoeken naar:", kTimeout)) << session.ScreenText();
    session.Type("caf€é");
    ASSERT_TRUE(session.WaitForText(25, "Zoeken naar: caf\u00e9", kTimeout)) << session.ScreenText();
    session.Type("\r");
    ASSERT_TRUE(session.WaitForText(25, "Return voor volgende zoek", kTimeout)) << session.ScreenText();
    // Line 30 on row 11: "Regel 30 " bright, "CAFé" the hit, " au lait" bright.
    EXPECT_EQ("43", TitleNumber(session));
    EXPECT_TRUE(session.RowText(11).starts_with("Regel 30 CAF\u00e9 au lait")) << session.RowText(11);
    for (int col = 1; col <= 21; ++col) {
        SCOPED_TRACE(col);
        const Cell cell = session.CellAt(col, 11);
        const bool hit = col >= 10 && col <= 13;
        if (c.colours) {
            EXPECT_EQ(hit ? 83 : 231, cell.foreground);  // light green; bright white
            EXPECT_EQ(hit ? 16 : 19, cell.background);   // black; blue
        } else {
            EXPECT_TRUE(cell.bold);
            EXPECT_EQ(hit, cell.underline);
        }
    }
    // A plain row of the page.
    const Cell plain = session.CellAt(1, 12);
    if (c.colours) {
        EXPECT_EQ(248, plain.foreground);
        EXPECT_EQ(19, plain.background);
    } else {
        EXPECT_FALSE(plain.bold);
        EXPECT_FALSE(plain.underline);
    }
    session.Press(Key::kEscape);
    ASSERT_TRUE(session.WaitForText(25, "F1=informatie", kTimeout)) << session.ScreenText();
    session.Press(Key::kEscape);
    ASSERT_TRUE(session.WaitForText(25, kQuitQuestion, kTimeout));
    session.Type("j");
    ExpectExit(0);
}

INSTANTIATE_TEST_SUITE_P(Terminals, LorvanSearchHit,
                         ::testing::Values(SearchHitCase{"xterm-256color", true}, SearchHitCase{"xterm-mono", false},
                                           SearchHitCase{"vt100", false}),
                         [](const auto& info) { return TestName(info.param.term); });

// The search through a large catalog: signals, resizes and a closed terminal
// while it runs.

constexpr char kSearchingText[] = "Zoeken....";
constexpr char kNextHitQuestion[] = "Return voor volgende zoek, ESC voor stoppen met zoeken.";
constexpr char kLastLineText[] = "EINDE CATALOGUS";
constexpr char kAbsentText[] = "XYZZY";

// About 512 MB of article lines, written a block at a time, and one last line
// with kLastLineText: a search for it, or for kAbsentText, reads the whole
// file (well under a second in an optimised build, and long enough for a
// signal to land after the search showed it runs). Returns the line count.
int64_t WriteLargeCatalog(const TempDir& dir) {
    std::string block;
    constexpr int kBlockLines = 16000;
    for (int i = 1; i <= kBlockLines; ++i) {
        char line[80];
        std::snprintf(line, sizeof line, "Artikel %07d  Schroef M6 verzinkt, doos van 100 stuks   f 12,50\r\n", i);
        block += line;
    }
    const std::string chunk = [&] {
        std::string c;
        for (int k = 0; k < 8; ++k) c += block;
        return c;
    }();
    constexpr int kChunks = 60;  // 60 x 8 x 1,088,000 bytes
    std::ofstream out(dir.Path("VORDANE.VDN"), std::ios::binary);
    for (int k = 0; k < kChunks; ++k) out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    out << "Laatste regel: " << kLastLineText << "\r\n";
    out.close();
    EXPECT_TRUE(out.good()) << "cannot write the large catalog";
    return int64_t{kChunks} * 8 * kBlockLines + 1;
}

// Z, the text, Return, and row 25 showing that the search runs.
::testing::AssertionResult Searching(TerminalSession& s, const std::string& text) {
    s.Type("z");
    if (!s.WaitForText(25, "Zoeken naar:", kTimeout)) return ::testing::AssertionFailure() << s.ScreenText();
    s.Type(text);
    if (!s.WaitForText(25, "Zoeken naar: " + text, kTimeout)) return ::testing::AssertionFailure() << s.ScreenText();
    s.Type("\r");
    if (!s.WaitForText(25, kSearchingText, kTimeout)) {
        return ::testing::AssertionFailure() << "the search never showed it runs:\n" << s.ScreenText();
    }
    return ::testing::AssertionSuccess();
}

// The program held where it stands in the search (stopped, so that a signal
// sent now is sure to land in it), and row 25 showing that it still searches.
::testing::AssertionResult HeldInTheSearch(TerminalSession& s) {
    s.SendSignal(SIGSTOP);
    s.Pump(0.05);  // whatever it wrote before it stopped
    if (s.RowText(25).find(kSearchingText) == std::string::npos) {
        return ::testing::AssertionFailure() << "the search ended before it could be held:\n" << s.ScreenText();
    }
    return ::testing::AssertionSuccess();
}

// Each ending signal while a search reads through the file: the program ends
// at once with its code (the search never reaches the end of the file) and
// gives the terminal back first.
TEST_F(LorvanTerminal, EndingSignalsDuringASearchRestoreTheTerminal) {
    const auto& cases = kEndingWays;
    WriteLargeCatalog(dir);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TerminalSession s;
        ASSERT_TRUE(Launched(s, Lorvan(dir)));
        ASSERT_TRUE(Searching(s, kAbsentText));
        ASSERT_TRUE(HeldInTheSearch(s));
        c.end(s);
        s.SendSignal(SIGCONT);
        const auto exit = s.WaitForExit(kTimeout);
        ASSERT_TRUE(exit.has_value()) << s.ScreenText();
        EXPECT_EQ(c.code, *exit);
        EXPECT_EQ(std::string::npos, s.Output().find("niet (meer) gevonden")) << "the search ran to its end";
        EXPECT_FALSE(s.AlternateScreen());
        EXPECT_TRUE(s.CursorVisible());
        EXPECT_TRUE(s.ModesRestored());
    }
}

// The terminal closed while a search runs: the program ends with 128 + SIGHUP
// at once; with SIGHUP ignored (as under nohup) it ends so as soon as the
// search has finished and it would wait for a key, instead of spinning.
TEST_F(LorvanTerminal, TerminalClosedDuringASearch) {
    WriteLargeCatalog(dir);
    for (bool hangUpIgnored : {false, true}) {
        SCOPED_TRACE(hangUpIgnored ? "SIGHUP ignored" : "SIGHUP taken");
        TerminalSession s;
        LaunchOptions options = Lorvan(dir);
        if (hangUpIgnored) options.ignoredSignals = {SIGHUP};
        ASSERT_TRUE(Launched(s, options));
        ASSERT_TRUE(Searching(s, kAbsentText));
        ASSERT_TRUE(HeldInTheSearch(s));
        s.HangUp();
        s.SendSignal(SIGCONT);
        const auto exit = s.WaitForExit(kTimeout);
        ASSERT_TRUE(exit.has_value()) << "kept running on a closed terminal";
        EXPECT_EQ(128 + SIGHUP, *exit);
    }
}

// Resizes one after another while the search reads the file: it goes on,
// finds the text on the last line, and its hit page and question are drawn
// at the final size; no resize was taken for a key.
TEST_F(LorvanTerminal, ResizeStormDuringASearch) {
    const int64_t lines = WriteLargeCatalog(dir);
    ASSERT_TRUE(Launched(session, Lorvan(dir)));
    ASSERT_TRUE(Searching(session, kLastLineText));
    for (int k = 0; k < 30; ++k) {
        session.Resize(5 + (k * 7) % 56, 20 + (k * 13) % 181);
        session.Pump(0.002);
    }
    session.Resize(25, 80);
    ASSERT_TRUE(session.WaitUntil([&] { return TitleNumber(session) == std::to_string(lines); }, 60.0))
        << session.ScreenText();
    ASSERT_TRUE(session.WaitForText(25, kNextHitQuestion, kTimeout)) << session.ScreenText();
    // The last line of the file at the bottom of the page, the text in the hit's colours.
    const std::string hitLine = std::string("Laatste regel: ") + kLastLineText;
    EXPECT_TRUE(session.RowText(24).starts_with(hitLine)) << session.ScreenText();
    const int hitColumn = static_cast<int>(std::string("Laatste regel: ").size()) + 1;
    for (int col = hitColumn; col < hitColumn + static_cast<int>(std::strlen(kLastLineText)); ++col) {
        EXPECT_EQ(83, session.CellAt(col, 24).foreground) << col;  // light green on black
        EXPECT_EQ(16, session.CellAt(col, 24).background) << col;
    }
    EXPECT_TRUE(session.RowText(23).starts_with("Artikel 0016000 ")) << session.ScreenText();
    // Return searches on: nothing more.
    session.Type("\r");
    ASSERT_TRUE(session.WaitForText(25, "Te zoeken tekst niet (meer) gevonden.", kTimeout)) << session.ScreenText();
    QuitNormally(session);
}

// Ctrl-Z while a search runs gives the shell its terminal; fg draws the
// screen again and the search goes on to its hit on the last line.
TEST_F(LorvanTerminal, CtrlZDuringASearchAndFgGoesOn) {
    const int64_t lines = WriteLargeCatalog(dir);
    ASSERT_NO_FATAL_FAILURE(LaunchUnderTheShell());
    ASSERT_TRUE(Searching(session, kLastLineText));
    const size_t searchStart = session.Output().size();

    ASSERT_NO_FATAL_FAILURE(SuspendAndResume([] { return true; }, [&] {
        // Suspended before the hit page was drawn: the search had not ended.
        const std::string& out = session.Output();
        const size_t suspended = out.find("\x1b[?1049l", searchStart);
        ASSERT_NE(std::string::npos, suspended);
        EXPECT_EQ(std::string::npos, out.substr(searchStart, suspended - searchStart).find("Laatste regel"))
            << "the search ended before Ctrl-Z";
    }));
    ASSERT_TRUE(session.WaitUntil([&] { return TitleNumber(session) == std::to_string(lines); }, 60.0))
        << session.ScreenText();
    ASSERT_TRUE(session.WaitForText(25, kNextHitQuestion, kTimeout)) << session.ScreenText();
    EXPECT_TRUE(session.RowText(24).starts_with(std::string("Laatste regel: ") + kLastLineText))
        << session.ScreenText();
    EXPECT_TRUE(session.RowText(1).starts_with(" " + dir.path() + "VORDANE.VDN")) << session.ScreenText();
    session.Press(Key::kEscape);  // stops the search
    ASSERT_TRUE(session.WaitForText(25, "F1=informatie", kTimeout)) << session.ScreenText();
    QuitUnderTheShell();
}

// With no room for a thread's stack (the address space limited, as ulimit -v
// does; a limit on processes would not bind root), End and a search count
// the large catalog without the threads that would count ahead, and show
// its end as they do with them; the program quits as always.
TEST_F(LorvanTerminal, WithoutRoomForThreadsTheCountGoesOnAlone) {
    const int64_t lines = WriteLargeCatalog(dir);
    LaunchOptions options = Lorvan(dir);
    options.limits = {{RLIMIT_AS, 24ul << 20}};
    ASSERT_TRUE(Launched(session, options));
    session.Press(Key::kEnd);
    // The title counts up to the last line before the last page is drawn.
    ASSERT_TRUE(session.WaitUntil(
        [&] {
            return TitleNumber(session) == std::to_string(lines) &&
                   session.RowText(24).starts_with(std::string("Laatste regel: ") + kLastLineText);
        },
        60.0))
        << session.ScreenText();
    session.Press(Key::kHome);
    ASSERT_TRUE(session.WaitUntil([&] { return TitleNumber(session) == "23"; }, kTimeout)) << session.ScreenText();
    ASSERT_TRUE(Searching(session, kLastLineText));
    ASSERT_TRUE(session.WaitForText(25, kNextHitQuestion, 60.0)) << session.ScreenText();
    EXPECT_EQ(std::to_string(lines), TitleNumber(session));
    session.Press(Key::kEscape);
    ASSERT_TRUE(session.WaitForText(25, "F1=informatie", kTimeout)) << session.ScreenText();
    QuitNormally(session);
}

}  // namespace
}  // namespace lorvan::termtest

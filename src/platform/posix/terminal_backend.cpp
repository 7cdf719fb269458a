#include "platform/posix/terminal_backend.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "platform/codeset_glyphs.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/posix/locale_codeset.h"
#include "platform/posix/terminal_signals.h"
#include "platform/program_end.h"
#include "platform/terminal_layout.h"

namespace lorvan {

namespace {

constexpr int64_t kNsPerMs = 1'000'000;
constexpr int64_t kEscDelayNs = 25 * kNsPerMs;  // a lone ESC is the ESC key after this
constexpr int64_t kPasteSilenceNs = 1000 * kNsPerMs;  // a paste without its end ends after this

int64_t Now() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

SCREEN* AsScreen(void* p) { return static_cast<SCREEN*>(p); }

TerminalBackend* activeBackend = nullptr;

void RestoreAtExit() {
    if (activeBackend) activeBackend->Shutdown();
}

// A terminfo string, or empty when the terminal has none.
std::string Capability(const char* name) {
    const char* s = tigetstr(name);
    if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
    return s;
}

// The string without its padding ("$<5>"), for writing it out raw.
std::string WithoutPadding(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '$' && i + 1 < s.size() && s[i + 1] == '<') {
            const size_t end = s.find('>', i);
            if (end != std::string::npos) {
                i = end;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// Bracketed paste: the terminal marks pasted text, so that the line ends in
// it cannot end a question or a paste start a command.
constexpr char kPasteModeOn[] = "\x1b[?2004h";
constexpr char kPasteModeOff[] = "\x1b[?2004l";

// Straight to the terminal, past the screen library's buffer (which is
// empty whenever this is called: before the first draw, after endwin).
void WriteRaw(const char* bytes) {
    size_t left = std::strlen(bytes);
    while (left > 0) {
        const ssize_t n = write(STDOUT_FILENO, bytes, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes += n;
        left -= static_cast<size_t>(n);
    }
}

}  // namespace

TerminalBackend::~TerminalBackend() { Shutdown(); }

bool TerminalBackend::Start() {
    if (started_) return true;
    const bool localeCodeset = UseTerminalCodeset();
    // Our handlers go in first: ncurses leaves a signal alone once it is caught.
    if (!InstallTerminalSignals()) return false;
    termios shellModes{};
    const bool haveShellModes = tcgetattr(STDIN_FILENO, &shellModes) == 0;
    SCREEN* screen = newterm(nullptr, stdout, stdin);
    if (screen == nullptr) {
        RemoveTerminalSignals();
        return false;
    }
    set_term(screen);
    if (Capability("cup").empty()) {
        // A terminal that cannot place the cursor (TERM=dumb) cannot show a screen.
        endwin();
        delscreen(screen);
        RemoveTerminalSignals();
        return false;
    }
    screen_ = screen;
    cbreak();  // keeps the interrupt signal on: Ctrl-C and Ctrl-Z stay signals
    noecho();
    nonl();  // Enter reads as 13
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);  // the terminal sends the key strings its description gives
    typeahead(-1);         // keys never cut a screen update short
    set_escdelay(25);
    scrollok(stdscr, FALSE);
    termios modes{};
    if (tcgetattr(STDIN_FILENO, &modes) == 0) {
        modes.c_iflag &= ~(IXON | IXOFF | IXANY);  // Ctrl-S must not freeze the screen
        tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    }
    def_prog_mode();
    StartColours();
    LoadKeySequences();
    LoadGlyphs(localeCodeset);
    if (haveShellModes) SaveCrashRestore(shellModes);
    WriteRaw(kPasteModeOn);
    started_ = true;
    activeBackend = this;
    static bool exitHookSet = false;
    if (!exitHookSet) exitHookSet = std::atexit(RestoreAtExit) == 0;
    shownValid_ = false;
    cursorState_ = -1;
    pacer_ = PollPacer{};
    return true;
}

void TerminalBackend::Shutdown() {
    if (!started_) return;
    started_ = false;
    if (activeBackend == this) activeBackend = nullptr;
    curs_set(1);
    endwin();  // shell modes, keypad and normal screen back
    WriteRaw(kPasteModeOff);
    delscreen(AsScreen(screen_));
    screen_ = nullptr;
    RemoveTerminalSignals();
}

void TerminalBackend::StartColours() {
    depth_ = ColourDepth::kMonochrome;
    pairCount_ = 0;
    if (!has_colors() || start_color() != OK) return;
    if (COLORS >= 256) {
        depth_ = ColourDepth::kTwoFiftySix;
    } else if (COLORS >= 16) {
        depth_ = ColourDepth::kSixteen;
    } else if (COLORS >= 8) {
        depth_ = ColourDepth::kEight;
    }
}

void TerminalBackend::LoadGlyphs(bool localeCodeset) {
    if (localeCodeset) {
        // Each glyph as the codeset has it, else through the line-drawing set,
        // and typed bytes taken in the same codeset.
        const CodesetGlyphs shown = DeriveCodesetGlyphs(EncodeInLocale);
        for (int b = 0; b < 256; ++b) {
            glyphs_[b] = static_cast<wchar_t>(shown.forByte[b].character);
            glyphAttrs_[b] = shown.forByte[b].lineDrawing ? A_ALTCHARSET : A_NORMAL;
        }
        decoder_.UseSingleByteCodeset(DeriveCodesetUpperHalf(DecodeInLocale));
        return;
    }
    for (int b = 0; b < 256; ++b) {
        const auto glyph = static_cast<wchar_t>(GlyphForByte(static_cast<uint8_t>(b)));
        // A glyph the terminal cannot show in one column would shift the row.
        glyphs_[b] = wcwidth(glyph) == 1 ? glyph : L'?';
        glyphAttrs_[b] = A_NORMAL;
    }
}

void TerminalBackend::LoadKeySequences() {
    static const struct {
        const char* name;
        KeyEvent key;
    } kKeys[] = {
        {"kf1", {0, scan::kF1}},      {"kf2", {0, scan::kF1 + 1}},    {"kf3", {0, scan::kF1 + 2}},
        {"kf4", {0, scan::kF1 + 3}},  {"kf5", {0, scan::kF1 + 4}},    {"kf6", {0, scan::kF1 + 5}},
        {"kf7", {0, scan::kF1 + 6}},  {"kf8", {0, scan::kF1 + 7}},    {"kf9", {0, scan::kF1 + 8}},
        {"kf10", {0, scan::kF10}},    {"kf11", {0, scan::kF11}},      {"kf12", {0, scan::kF12}},
        {"kcuu1", {0, scan::kUp}},    {"kcud1", {0, scan::kDown}},    {"kcub1", {0, scan::kLeft}},
        {"kcuf1", {0, scan::kRight}}, {"kpp", {0, scan::kPgUp}},      {"knp", {0, scan::kPgDn}},
        {"khome", {0, scan::kHome}},  {"kend", {0, scan::kEnd}},      {"kich1", {0, scan::kIns}},
        {"kdch1", {0, scan::kDel}},   {"kcbt", {0, scan::kShiftTab}},
    };
    for (const auto& k : kKeys) decoder_.AddSequence(Capability(k.name), k.key);
}

void TerminalBackend::SaveCrashRestore(const termios& shellModes) {
    std::string bytes;
    for (const char* name : {"sgr0", "cnorm", "rmkx", "rmcup"}) bytes += WithoutPadding(Capability(name));
    bytes += kPasteModeOff;
    SetCrashRestore(bytes, shellModes);
}

short TerminalBackend::PairFor(const CellStyle& style) {
    if (depth_ == ColourDepth::kMonochrome) return 0;
    // A screen uses a handful of attributes: they are found near the front.
    for (int i = 0; i < pairCount_; ++i) {
        const MadePair& made = pairs_[i];
        if (made.foreground == style.foreground && made.background == style.background) return made.pair;
    }
    // Pairs are few on some terminals (64 with 8 colours, pair 0 fixed), so
    // they are made as attributes first appear.
    const int pair = pairCount_ + 1;
    if (pairCount_ < kMaxPairs && pair < COLOR_PAIRS &&
        init_pair(static_cast<short>(pair), static_cast<short>(style.foreground),
                  static_cast<short>(style.background)) == OK) {
        pairs_[pairCount_++] = {style.foreground, style.background, static_cast<short>(pair)};
        return static_cast<short>(pair);
    }
    // Out of pairs: a made pair with the same background, else any made
    // pair; never the terminal's own colours while one exists.
    for (int i = 0; i < pairCount_; ++i) {
        if (pairs_[i].background == style.background) return pairs_[i].pair;
    }
    return pairCount_ > 0 ? pairs_[0].pair : 0;
}

void TerminalBackend::DrawRow(const ScreenCells& cells, int row, int line) {
    const int columns = std::min(kScreenColumns, COLS);
    for (int c = 1; c <= columns; ++c) {
        const int o = CellOffset(c, row);
        const CellStyle style = StyleForAttribute(cells[o + 1], depth_);
        attr_t attrs = style.invisible ? A_NORMAL : glyphAttrs_[cells[o]];
        if (style.bold) attrs |= A_BOLD;
        if (style.underline) attrs |= A_UNDERLINE;
        if (style.reverse) attrs |= A_REVERSE;
        const wchar_t text[2] = {style.invisible ? L' ' : glyphs_[cells[o]], L'\0'};
        cchar_t cell;
        setcchar(&cell, text, attrs, PairFor(style), nullptr);
        // The last cell of the terminal reports an error (the cursor cannot
        // move on) but is drawn.
        mvwadd_wch(stdscr, line, c - 1, &cell);
    }
}

TerminalLayout TerminalBackend::Layout(const ConsoleView& view) const { return PlanLayout(view, LINES, COLS); }

bool TerminalBackend::CursorShown(const ConsoleView& view, const TerminalLayout& layout) const {
    const int column = view.cursorColumn - 1;
    return view.cursorVisible && CursorLine(view, layout) > 0 && column >= 0 && column < COLS;
}

void TerminalBackend::PlaceCursor(const ConsoleView& view, const TerminalLayout& layout) {
    const bool visible = CursorShown(view, layout);
    const int state = visible ? 1 : 0;
    if (state != cursorState_) {
        curs_set(state);
        cursorState_ = state;
    }
    if (visible) wmove(stdscr, CursorLine(view, layout) - 1, view.cursorColumn - 1);
}

bool TerminalBackend::Differs(const ConsoleView& view) const {
    if (!shownValid_ || view.cells == nullptr) return true;
    const TerminalLayout layout = Layout(view);
    if (layout.tooSmall != shownTooSmall_) return true;
    if (layout.tooSmall) return false;  // the message changes only with the size, which redraws
    ScreenCells composed;
    ComposeScreen(view, layout, composed);
    if (std::memcmp(composed.data(), shown_.data(), shown_.size()) != 0) return true;
    if ((CursorShown(view, layout) ? 1 : 0) != cursorState_) return true;
    return view.cursorVisible && (view.cursorRow != shownCursorRow_ || view.cursorColumn != shownCursorColumn_);
}

bool TerminalBackend::DrawTooSmall() {
    if (shownValid_ && shownTooSmall_) return false;
    werase(stdscr);
    const std::string text = TooSmallText(LINES, COLS);
    const CellStyle style = StyleForAttribute(0x0E, depth_);
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t glyph[2] = {static_cast<wchar_t>(static_cast<unsigned char>(text[i])), L'\0'};
        cchar_t cell;
        setcchar(&cell, glyph, style.bold ? A_BOLD : A_NORMAL, PairFor(style), nullptr);
        mvwadd_wch(stdscr, 0, static_cast<int>(i), &cell);
    }
    if (cursorState_ != 0) {
        curs_set(0);
        cursorState_ = 0;
    }
    shownValid_ = true;
    shownTooSmall_ = true;
    wrefresh(stdscr);
    return true;
}

bool TerminalBackend::Draw(const ConsoleView& view) {
    if (!started_ || view.cells == nullptr) return false;
    lastView_ = view;
    const TerminalLayout layout = Layout(view);
    if (layout.tooSmall) return DrawTooSmall();
    ScreenCells composed;
    ComposeScreen(view, layout, composed);
    const bool redrawAll = !shownValid_ || shownTooSmall_;
    bool changed = redrawAll;
    if (redrawAll) werase(stdscr);  // blank around the screen
    for (int line = 1; line <= layout.lines; ++line) {
        const int o = CellOffset(1, line);
        if (!redrawAll && std::memcmp(&composed[o], &shown_[o], kBytesPerRow) == 0) continue;
        DrawRow(composed, line, line - 1);
        changed = true;
    }
    shown_ = composed;
    shownValid_ = true;
    shownTooSmall_ = false;
    const int cursorState = cursorState_;
    PlaceCursor(view, layout);
    if (view.cursorVisible &&
        (view.cursorRow != shownCursorRow_ || view.cursorColumn != shownCursorColumn_)) {
        changed = true;
    }
    shownCursorRow_ = view.cursorRow;
    shownCursorColumn_ = view.cursorColumn;
    changed = changed || cursorState != cursorState_;
    if (changed) wrefresh(stdscr);
    return changed;
}

void TerminalBackend::PresentNow(const ConsoleView& view) {
    if (Draw(view)) pacer_.Presented(Now());
}

void TerminalBackend::Present(const ConsoleView& view) {
    HandleSignals(view);
    PresentNow(view);
}

void TerminalBackend::BusyTick(const ConsoleView& view) {
    HandleSignals(view);
    if (pacer_.BusyPresentDue(Now())) PresentNow(view);
}

bool TerminalBackend::PollKey(const ConsoleView& view) {
    HandleSignals(view);
    if (decoder_.HasKey()) return true;
    // A poll costs no system call. The polls owed are slept off against a
    // deadline that oversleeping does not move: at the first poll after the
    // program drew something, when a present is allowed (so each line of the
    // auto-scroll shows as it is drawn), else once 5 ms are owed.
    if (!pacer_.CountPoll(view.operations)) return false;
    const int64_t now = Now();
    if (!pacer_.SettleDue(now)) return false;
    const PollPacer::Settlement settlement = pacer_.SettleDebt(now, Differs(view));
    if (settlement.present) Draw(view);
    while (!decoder_.HasKey() && Now() < settlement.sleepUntil) {
        WaitForInput(settlement.sleepUntil);
        HandleSignals(view);
    }
    return decoder_.HasKey();
}

void TerminalBackend::WaitForKey(const ConsoleView& view) {
    for (;;) {
        HandleSignals(view);
        if (decoder_.HasKey()) return;
        PresentNow(view);
        WaitForInput(-1);
    }
}

KeyEvent TerminalBackend::TakeKey(const ConsoleView& view) {
    WaitForKey(view);
    return decoder_.TakeKey();
}

void TerminalBackend::Bell() {
    if (!started_) return;
    PresentNow(lastView_);  // the message that comes with the bell is seen with it
    beep();
}

// The speaker's tone is the terminal's bell; its pause is the caller's.
void TerminalBackend::ToneOn(int hz) { Bell(); }

void TerminalBackend::PauseMs(int ms, const ConsoleView& view) {
    PresentNow(view);
    const int64_t deadline = Now() + ms * kNsPerMs;
    while (Now() < deadline) {
        HandleSignals(view);
        WaitForInput(deadline);  // keys typed meanwhile are kept
    }
}

void TerminalBackend::Break(int exitCode) {
    RunProgramEndHooks();
    Shutdown();
    _exit(exitCode);
}

void TerminalBackend::HangUp() {
    RequestBreak(kHangUpExitCode);
    Break(breakExitCode);
}

void TerminalBackend::HandleSignals(const ConsoleView& view) {
    if (!started_) return;
    if (resizePending) {
        resizePending = 0;
        Resize();
        Draw(view);
    }
    if (suspendPending) {
        Suspend();
        Draw(view);
    }
    if (resumePending) {
        // Continued after a stop that was not ours: whatever ran meanwhile
        // may have drawn over the screen.
        resumePending = 0;
        clearok(curscr, TRUE);
        shownValid_ = false;
        cursorState_ = -1;
        Draw(view);
    }
}

void TerminalBackend::Resize() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        resize_term(size.ws_row, size.ws_col);
    }
    clearok(curscr, TRUE);
    shownValid_ = false;
}

void TerminalBackend::Suspend() {
    endwin();  // the shell gets its modes and its screen while we are stopped
    WriteRaw(kPasteModeOff);
    StopSelf();
    WriteRaw(kPasteModeOn);
    // The next refresh takes the terminal back (modes, keypad, screen).
    resumePending = 0;
    cursorState_ = -1;
    Resize();
}

void TerminalBackend::WaitForInput(int64_t deadline) {
    int64_t until = deadline;
    if (decoder_.Pending()) {
        const int64_t escDeadline = lastByteAt_ + kEscDelayNs;
        until = until < 0 ? escDeadline : std::min(until, escDeadline);
    }
    if (decoder_.Pasting()) {
        const int64_t pasteDeadline = lastByteAt_ + kPasteSilenceNs;
        until = until < 0 ? pasteDeadline : std::min(until, pasteDeadline);
    }
    timespec timeout{};
    timespec* timeoutPointer = nullptr;
    if (until >= 0) {
        const int64_t left = std::max<int64_t>(0, until - Now());
        timeout.tv_sec = left / 1'000'000'000;
        timeout.tv_nsec = left % 1'000'000'000;
        timeoutPointer = &timeout;
    }
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {WakeUpDescriptor(), POLLIN, 0}};
    if (ppoll(fds, 2, timeoutPointer, nullptr) > 0) {
        if (fds[1].revents != 0) DrainWakeUp();
        if (fds[0].revents & POLLIN) {
            ReadInput();
        } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
            HangUp();  // the terminal is gone: end instead of spinning
        }
    }
    if (decoder_.Pending() && Now() - lastByteAt_ >= kEscDelayNs) decoder_.FlushPending();
    // A paste whose end never came (a terminal that lost it) must not swallow
    // the keys typed after it.
    if (decoder_.Pasting() && Now() - lastByteAt_ >= kPasteSilenceNs) decoder_.EndPaste();
    if (breakRequested) Break(breakExitCode);
}

void TerminalBackend::ReadInput() {
    uint8_t bytes[256];
    const ssize_t n = read(STDIN_FILENO, bytes, sizeof bytes);
    if (n > 0) {
        decoder_.Feed(bytes, static_cast<size_t>(n));
        lastByteAt_ = Now();
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
        HangUp();
    }
}

}  // namespace lorvan

/*
 * Runs a program under a pseudo-terminal and lets a test act as its user and screen. Start forks
 * the child, and bytes read from the master side go both to a raw log and to a libvterm emulator,
 * whose cells, cursor and property flags the query methods inspect. Typed bytes, encoded keys and
 * the emulator's own replies go back through WriteMaster. No thread reads in the background, so
 * the screen advances only while a waiting, draining or blocked writing call runs ReadOutput.
 * RunWithoutTerminal is the counterpart on plain pipes, sharing the environment and exec steps.
 */
#include "terminal/vterm_harness.h"

#include <sys/resource.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <cerrno>
#include <chrono>
#include <cstring>

extern char** environ;

namespace lorvan::termtest {

namespace {

using Clock = std::chrono::steady_clock;

// Folds a wait status into one number as shells do: a normal exit keeps its code, while death by
// SIGKILL (9) gives 128 + 9 = 137. Any other status gives -1.
int ExitCodeOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// The environment of the child: ours without the size and terminal
// variables and without those the extra entries set, then TERM (none when
// empty) and the extra entries.
std::vector<std::string> ChildEnvironment(const LaunchOptions& options) {
    std::vector<std::string> env;
    auto setByExtra = [&](std::string_view entry) {
        for (const auto& extra : options.environment) {
            const size_t equals = extra.find('=');
            // The comparison includes the equals sign, so an extra "HOME=/x" removes "HOME=..."
            // but leaves "HOMEDIR=..." alone. An extra without an equals sign removes nothing, yet
            // is still appended below.
            if (equals != std::string::npos && entry.starts_with(std::string_view(extra).substr(0, equals + 1))) {
                return true;
            }
        }
        return false;
    };
    for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        if (entry.starts_with("TERM=") || entry.starts_with("LINES=") || entry.starts_with("COLUMNS=") ||
            entry.starts_with("TMUX=") || setByExtra(entry)) {
            continue;
        }
        env.emplace_back(entry);
    }
    if (!options.term.empty()) env.push_back("TERM=" + options.term);
    for (const auto& extra : options.environment) env.push_back(extra);
    return env;
}

// Builds the null-terminated array execve expects. The pointers refer into the given strings, so
// that vector must outlive the result and stay unmodified.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (auto& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// In the child after fork: directory, then the program. Only calls that are
// safe after fork.
[[noreturn]] void ExecChild(const LaunchOptions& options, char* const* argv, char* const* envp) {
    // Setup failures show up as exit codes: 126 for the directory, 125 for a resource limit, 127
    // when the program can't be executed. A program that exits with one of these itself looks the
    // same.
    if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(126);
    // Ignored signals stay ignored across execve, so a SIGPIPE ignored by the test process would
    // otherwise carry over. The requested ignores come afterwards and can therefore include
    // SIGPIPE again.
    signal(SIGPIPE, SIG_DFL);
    for (int sig : options.ignoredSignals) signal(sig, SIG_IGN);
    for (const auto& [resource, value] : options.limits) {
        // Soft and hard limit get the same value, so an unprivileged program can't raise it again.
        const rlimit limit{value, value};
        if (setrlimit(resource, &limit) != 0) _exit(125);
    }
    execve(options.program.c_str(), argv, envp);
    _exit(127);
}

}  // namespace

// Adapters from libvterm's C callbacks to the session, which arrives as the user pointer
// registered in Start. Because that raw address is kept, the session must stay at the same place
// in memory from then on.
struct SessionCallbacks {
    static int SetTermProp(VTermProp prop, VTermValue* value, void* user) {
        auto* self = static_cast<TerminalSession*>(user);
        if (prop == VTERM_PROP_ALTSCREEN) {
            self->alternateScreen_ = value->boolean;
            // Stays set after the program leaves the alternate screen, so a test can still tell
            // afterwards that it was used.
            if (value->boolean) self->everAlternate_ = true;
        } else if (prop == VTERM_PROP_CURSORVISIBLE) {
            self->cursorVisible_ = value->boolean;
        }
        return 1;
    }
    static int Bell(void* user) {
        ++static_cast<TerminalSession*>(user)->bells_;
        return 1;
    }
    // Receives what the emulator wants to send to the program: key sequences from Press and
    // answers to terminal queries found in the output.
    static void Output(const char* bytes, size_t length, void* user) {
        static_cast<TerminalSession*>(user)->WriteMaster(std::string_view(bytes, length));
    }
};

namespace {

// libvterm keeps the pointer to this table instead of copying it, so it needs static lifetime. The
// entries are positional and must follow the order of the library's struct.
const VTermScreenCallbacks kScreenCallbacks = {
    nullptr,                        // damage
    nullptr,                        // moverect
    nullptr,                        // movecursor
    SessionCallbacks::SetTermProp,  // settermprop
    SessionCallbacks::Bell,         // bell
    nullptr,                        // resize
    nullptr,                        // sb_pushline
    nullptr,                        // sb_popline
};

}  // namespace

TerminalSession::TerminalSession() = default;

// A child still running is killed and then waited for, so no zombie outlives the session.
// vterm_free also releases the screen, which belongs to the emulator.
TerminalSession::~TerminalSession() {
    if (pid_ > 0 && !exitCode_) {
        kill(pid_, SIGKILL);
        Reap(true);
    }
    if (master_ >= 0) close(master_);
    if (vterm_) vterm_free(vterm_);
}

bool TerminalSession::Start(const LaunchOptions& options, std::string* error) {
    rows_ = options.rows;
    columns_ = options.columns;
    latin1_ = options.latin1;
    vterm_ = vterm_new(rows_, columns_);
    vterm_set_utf8(vterm_, 1);
    vterm_output_set_callback(vterm_, SessionCallbacks::Output, this);
    screen_ = vterm_obtain_screen(vterm_);
    // Without this the screen layer refuses to switch to the alternate buffer, and the session's
    // flags would never see the change.
    vterm_screen_enable_altscreen(screen_, 1);
    vterm_screen_set_callbacks(screen_, &kScreenCallbacks, this);
    // Comes after the callbacks are registered, so the initial properties set by the reset, such
    // as a visible cursor, reach the session.
    vterm_screen_reset(screen_, 1);

    // Arguments and environment are built before the fork because the child should not allocate
    // memory between fork and execve.
    std::vector<std::string> args{options.program};
    args.insert(args.end(), options.arguments.begin(), options.arguments.end());
    std::vector<std::string> env = ChildEnvironment(options);
    std::vector<char*> argv = Pointers(args);
    std::vector<char*> envp = Pointers(env);

    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows_);
    size.ws_col = static_cast<unsigned short>(columns_);
    int slave = -1;
    if (openpty(&master_, &slave, nullptr, nullptr, &size) != 0) {
        if (error) *error = std::string("openpty: ") + std::strerror(errno);
        master_ = -1;
        return false;
    }
    // The modes the program starts with, read before it can change them
    // (after a fork the child may set its own before the parent runs again).
    haveStartModes_ = tcgetattr(master_, &startModes_) == 0;
    pid_ = fork();
    if (pid_ < 0) {
        if (error) *error = std::string("fork: ") + std::strerror(errno);
        close(slave);
        close(master_);
        master_ = -1;
        return false;
    }
    if (pid_ == 0) {
        close(master_);
        // Starts a new session, makes the slave its controlling terminal and puts it on
        // descriptors 0 to 2. Job-control signals, SIGWINCH and the hangup depend on this.
        if (login_tty(slave) != 0) _exit(126);
        ExecChild(options, argv.data(), envp.data());
    }
    // If the parent kept its slave descriptor, the master would never report that the program's
    // side has closed.
    close(slave);
    // With a blocking master, a write to a program that isn't reading would stall here;
    // non-blocking mode gives EAGAIN, which WriteMaster answers by draining output.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    return true;
}

// Sends everything, continuing after partial writes. The remainder is dropped without notice on
// any error other than EAGAIN or EINTR, and nothing is sent once the master is closed.
void TerminalSession::WriteMaster(std::string_view bytes) {
    while (!bytes.empty() && master_ >= 0) {
        const ssize_t n = write(master_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<size_t>(n));
        } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            ReadOutput(10);  // the program is not reading: let its output through meanwhile
        } else {
            return;
        }
    }
}

void TerminalSession::Type(std::string_view bytes) { WriteMaster(bytes); }

// Keys go through the emulator instead of being fixed byte strings, because their encoding depends
// on modes the program has set: Up is ESC [ A normally and ESC O A with application cursor keys.
// The bytes leave through the Output callback.
void TerminalSession::Press(Key key) {
    VTermKey k = VTERM_KEY_NONE;
    switch (key) {
        case Key::kUp: k = VTERM_KEY_UP; break;
        case Key::kDown: k = VTERM_KEY_DOWN; break;
        case Key::kLeft: k = VTERM_KEY_LEFT; break;
        case Key::kRight: k = VTERM_KEY_RIGHT; break;
        case Key::kPageUp: k = VTERM_KEY_PAGEUP; break;
        case Key::kPageDown: k = VTERM_KEY_PAGEDOWN; break;
        case Key::kHome: k = VTERM_KEY_HOME; break;
        case Key::kEnd: k = VTERM_KEY_END; break;
        case Key::kInsert: k = VTERM_KEY_INS; break;
        case Key::kDelete: k = VTERM_KEY_DEL; break;
        case Key::kEnter: k = VTERM_KEY_ENTER; break;
        case Key::kTab: k = VTERM_KEY_TAB; break;
        case Key::kBackspace: k = VTERM_KEY_BACKSPACE; break;
        case Key::kEscape: k = VTERM_KEY_ESCAPE; break;
        case Key::kF1: k = static_cast<VTermKey>(VTERM_KEY_FUNCTION(1)); break;
        case Key::kF2: k = static_cast<VTermKey>(VTERM_KEY_FUNCTION(2)); break;
        case Key::kF10: k = static_cast<VTermKey>(VTERM_KEY_FUNCTION(10)); break;
        case Key::kF12: k = static_cast<VTermKey>(VTERM_KEY_FUNCTION(12)); break;
    }
    vterm_keyboard_key(vterm_, k, VTERM_MOD_NONE);
}

void TerminalSession::Resize(int rows, int columns) {
    rows_ = rows;
    columns_ = columns;
    // The emulator is resized before the kernel is told, so what the program redraws in response
    // is interpreted at the new size.
    vterm_set_size(vterm_, rows, columns);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ioctl(master_, TIOCSWINSZ, &size);  // the kernel sends SIGWINCH
}

void TerminalSession::SendSignal(int signal) {
    // After the child has been reaped its process id may be reused, so nothing is sent once an
    // exit code is known.
    if (pid_ > 0 && !exitCode_) kill(pid_, signal);
}

// Closing the master is how the terminal disappears for the program: the kernel sends SIGHUP to
// the session leader. Later reads only sleep and later writes do nothing, but the emulated screen
// can still be queried.
void TerminalSession::HangUp() {
    if (master_ >= 0) close(master_);
    master_ = -1;
}

// Takes in at most one chunk, waiting up to the timeout for it, and returns true only if bytes
// arrived. Callers loop until false to drain.
bool TerminalSession::ReadOutput(int timeoutMs) {
    if (master_ < 0) {
        // Keeps the waiting loops from spinning when there is no descriptor left to poll.
        if (timeoutMs > 0) usleep(static_cast<useconds_t>(timeoutMs) * 1000);
        return false;
    }
    pollfd fd{master_, POLLIN, 0};
    if (poll(&fd, 1, timeoutMs) <= 0) return false;
    char buffer[16384];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    // On a hung-up terminal poll returns at once, so the brief sleep below stops WaitUntil from
    // using a full core while it waits for the exit.
    if (n <= 0) {
        // EIO: every slave descriptor is closed, the program has ended.
        if (n < 0 && errno != EAGAIN && errno != EINTR && timeoutMs > 0) usleep(1000);
        return false;
    }
    // The log keeps the bytes as the program wrote them, before any Latin-1 conversion.
    output_.append(buffer, static_cast<size_t>(n));
    if (!latin1_) {
        vterm_input_write(vterm_, buffer, static_cast<size_t>(n));
        return true;
    }
    // The emulator stays in UTF-8 mode, so Latin-1 output is converted bytewise: 0xE9 becomes C3
    // A9. Each byte stands alone, so chunk boundaries don't matter.
    std::string widened;
    for (ssize_t i = 0; i < n; ++i) {
        const auto byte = static_cast<unsigned char>(buffer[i]);
        if (byte < 0x80) {
            widened += static_cast<char>(byte);
        } else {
            widened += Utf8(byte);
        }
    }
    vterm_input_write(vterm_, widened.data(), widened.size());
    return true;
}

// Records the exit code once; later calls return early, since a child can be waited for only once.
// Without blocking, a child still running leaves the code unset.
void TerminalSession::Reap(bool block) {
    if (pid_ <= 0 || exitCode_) return;
    int status = 0;
    const pid_t r = waitpid(pid_, &status, block ? 0 : WNOHANG);
    if (r == pid_ && (WIFEXITED(status) || WIFSIGNALED(status))) exitCode_ = ExitCodeOf(status);
}

// Drains pending output before each test of the condition, and tests before looking at the clock,
// so even a limit of zero seconds checks the condition once against current output.
bool TerminalSession::WaitUntil(const std::function<bool()>& condition, double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (true) {
        while (ReadOutput(0)) {
        }
        if (condition()) return true;
        if (Clock::now() >= end) return false;
        ReadOutput(20);
    }
}

// Rows count from 1, and the text must lie within that single row.
bool TerminalSession::WaitForText(int row, std::string_view utf8, double seconds) {
    return WaitUntil([&] { return RowText(row).find(utf8) != std::string::npos; }, seconds);
}

void TerminalSession::Pump(double seconds) {
    WaitUntil([] { return false; }, seconds);
}

// Returns no value if the program is still running at the limit. Output is read throughout, since
// a program blocked on a full terminal could not finish. The final drain ends after 50 ms of
// silence.
std::optional<int> TerminalSession::WaitForExit(double seconds) {
    WaitUntil(
        [&] {
            Reap(false);
            return exitCode_.has_value();
        },
        seconds);
    // What the program wrote last (restoring the terminal) may still be in
    // the pseudo-terminal.
    while (ReadOutput(50)) {
    }
    return exitCode_;
}

bool TerminalSession::Running() {
    Reap(false);
    return pid_ > 0 && !exitCode_;
}

// Takes positions counted from 1, while libvterm counts from 0. A position outside the screen
// yields a default Cell. The text can hold several code points, a base character followed by
// combining marks.
Cell TerminalSession::CellAt(int column, int row) const {
    Cell out;
    VTermScreenCell cell{};
    if (!vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell)) return out;
    for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) out.text += cell.chars[i];
    // Colours become one int: -1 for the default, the palette index if indexed, -2 for a direct
    // RGB colour, whose components are not kept.
    auto colour = [](const VTermColor& c, bool isDefault) {
        if (isDefault) return -1;
        if (VTERM_COLOR_IS_INDEXED(&c)) return static_cast<int>(c.indexed.idx);
        return -2;
    };
    out.foreground = colour(cell.fg, VTERM_COLOR_IS_DEFAULT_FG(&cell.fg));
    out.background = colour(cell.bg, VTERM_COLOR_IS_DEFAULT_BG(&cell.bg));
    out.bold = cell.attrs.bold;
    out.underline = cell.attrs.underline != 0;
    out.reverse = cell.attrs.reverse;
    return out;
}

std::string TerminalSession::RowText(int row) const {
    std::string text;
    for (int c = 1; c <= columns_; ++c) {
        const Cell cell = CellAt(c, row);
        // Cells never written hold no characters; a space in their place keeps later text in
        // position, and trailing blanks are not trimmed.
        if (cell.text.empty()) {
            text += ' ';
        } else {
            for (char32_t cp : cell.text) text += Utf8(cp);
        }
    }
    return text;
}

std::string TerminalSession::ScreenText() const {
    std::string text;
    for (int r = 1; r <= rows_; ++r) {
        text += RowText(r);
        text += '\n';
    }
    return text;
}

// Compares the input, output and local flags plus VMIN and VTIME with those read before the fork.
// Control flags and other control characters may differ unnoticed. False also when the master is
// closed or the modes couldn't be read.
bool TerminalSession::ModesRestored() const {
    termios now{};
    if (!haveStartModes_ || master_ < 0 || tcgetattr(master_, &now) != 0) return false;
    return now.c_iflag == startModes_.c_iflag && now.c_oflag == startModes_.c_oflag &&
           now.c_lflag == startModes_.c_lflag && now.c_cc[VMIN] == startModes_.c_cc[VMIN] &&
           now.c_cc[VTIME] == startModes_.c_cc[VTIME];
}

int TerminalSession::CursorRow() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
    return pos.row + 1;
}

int TerminalSession::CursorColumn() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
    return pos.col + 1;
}

// Captures both output streams through pipes while standard input is at end of file from the
// start. The exit code is set only if the program ended by itself.
PipedRun RunWithoutTerminal(const LaunchOptions& options, double seconds) {
    PipedRun result;
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return result;
    std::vector<std::string> args{options.program};
    args.insert(args.end(), options.arguments.begin(), options.arguments.end());
    std::vector<std::string> env = ChildEnvironment(options);
    std::vector<char*> argv = Pointers(args);
    std::vector<char*> envp = Pointers(env);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDONLY);
        dup2(null, STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        dup2(err[1], STDERR_FILENO);
        close(out[0]);
        close(err[0]);
        setsid();  // no controlling terminal either
        ExecChild(options, argv.data(), envp.data());
    }
    // The parent's write ends must go, or the reads below would never see end of file.
    close(out[1]);
    close(err[1]);
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    // Both pipes are polled together: reading one to its end first could block a program that has
    // filled the other.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int openPipes = 2;
    while (openPipes > 0 && Clock::now() < end) {
        if (poll(fds, 2, 50) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                (i == 0 ? result.standardOutput : result.standardError)
                    .append(buffer, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                // poll skips negative descriptors, so the finished pipe no longer wakes the loop
                // while the other is still open.
                fds[i].fd = -1;
                --openPipes;
            }
        }
    }
    for (auto& fd : fds) {
        if (fd.fd >= 0) close(fd.fd);
    }
    int status = 0;
    // Pipes still open mean time ran out, so this only checks for an exit; a program that has
    // ended while a descendant holds its pipes still gets its code. One still running is killed
    // and reaped, leaving the exit code untouched.
    if (waitpid(pid, &status, openPipes > 0 ? WNOHANG : 0) == pid) {
        result.exitCode = ExitCodeOf(status);
    } else {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    return result;
}

// Encodes one code point in one to four bytes, six payload bits per continuation byte. For U+20AC
// the three-byte branch gives E2 82 AC.
std::string Utf8(char32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (cp >> 18));
        s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

// Joins the digits found in columns 72 to 79 of the top row and skips everything else, so "1,024"
// there gives "1024". Digits of two separate numbers would run together, and no digits give an
// empty string.
std::string TitleNumber(const TerminalSession& s) {
    std::string number;
    for (int col = 72; col <= 79; ++col) {
        const std::u32string text = s.CellAt(col, 1).text;
        if (text.size() == 1 && text[0] >= U'0' && text[0] <= U'9') number += static_cast<char>(text[0]);
    }
    return number;
}

}  // namespace lorvan::termtest

// Runs a program in a pseudo-terminal and keeps what a person would see on it
// through libvterm: text, colours, bold and underline, the cursor, the
// alternate screen, bells. Keys are sent as the emulated terminal sends them
// (so in the cursor-key mode the program asked for). No test framework here:
// the terminal tests and the benchmark driver both use it.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace lorvan::termtest {

struct LaunchOptions {
    std::string program;
    std::vector<std::string> arguments;
    std::string directory;  // working directory of the program; empty: ours
    std::string term = "xterm-256color";  // empty: no TERM at all
    int rows = 25;
    int columns = 80;
    std::vector<std::string> environment;  // extra NAME=value entries, in place of ours
    std::vector<int> ignoredSignals;       // ignored when the program starts (as nohup does)
    // Resource limits set when the program starts (as ulimit does): resource, value.
    std::vector<std::pair<int, unsigned long>> limits;
    // The emulated terminal shows ISO-8859-1: each byte from 0x80 stands for
    // its Latin-1 character (libvterm only knows UTF-8, so the bytes are
    // widened before it sees them; Output() keeps them as they came).
    bool latin1 = false;
};

struct Cell {
    std::u32string text;  // the code points of the cell; empty when nothing was drawn
    int foreground = -1;  // palette index; -1 the terminal's default, -2 a direct RGB colour
    int background = -1;
    bool bold = false;
    bool underline = false;
    bool reverse = false;
};

enum class Key {
    kUp,
    kDown,
    kLeft,
    kRight,
    kPageUp,
    kPageDown,
    kHome,
    kEnd,
    kInsert,
    kDelete,
    kEnter,
    kTab,
    kBackspace,
    kEscape,
    kF1,
    kF2,
    kF10,
    kF12
};

class TerminalSession {
public:
    TerminalSession();
    ~TerminalSession();  // kills a program still running
    TerminalSession(const TerminalSession&) = delete;
    TerminalSession& operator=(const TerminalSession&) = delete;

    // Starts the program on a new pseudo-terminal; false (and why) on failure.
    bool Start(const LaunchOptions& options, std::string* error = nullptr);

    // Bytes as typed: text (UTF-8) and control characters such as "\x03".
    void Type(std::string_view bytes);
    // A named key, encoded by the emulated terminal in its current mode.
    void Press(Key key);
    // New window size: the program gets SIGWINCH.
    void Resize(int rows, int columns);
    void SendSignal(int signal);
    // Closes our side of the terminal, as closing a terminal window does.
    void HangUp();

    // Reads the program's output into the emulator until the condition holds
    // or the time is up; true when it held.
    bool WaitUntil(const std::function<bool()>& condition, double seconds);
    // Waits until row (1-based) contains the text.
    bool WaitForText(int row, std::string_view utf8, double seconds);
    // Reads output for the given time.
    void Pump(double seconds);

    // Waits for the program to end: its exit code, 128 + n when killed by
    // signal n, nothing when it did not end in time.
    std::optional<int> WaitForExit(double seconds);
    bool Running();
    pid_t Pid() const { return pid_; }

    int Rows() const { return rows_; }
    int Columns() const { return columns_; }
    // Row (1-based) as UTF-8, blanks for empty cells, trailing blanks kept.
    std::string RowText(int row) const;
    // The whole screen, rows separated by newlines (for failure messages).
    std::string ScreenText() const;
    Cell CellAt(int column, int row) const;

    bool AlternateScreen() const { return alternateScreen_; }
    bool EverUsedAlternateScreen() const { return everAlternate_; }
    bool CursorVisible() const { return cursorVisible_; }
    // Cursor position, 1-based.
    int CursorRow() const;
    int CursorColumn() const;
    int Bells() const { return bells_; }
    // The terminal's modes (echo, line editing, signals, flow control, ...)
    // are again those it had before the program started.
    bool ModesRestored() const;
    // Our side of the terminal is still open (not hung up).
    bool TerminalOpen() const { return master_ >= 0; }
    // Every byte the program wrote to the terminal.
    const std::string& Output() const { return output_; }

private:
    friend struct SessionCallbacks;
    bool ReadOutput(int timeoutMs);
    void Reap(bool block);
    void WriteMaster(std::string_view bytes);

    VTerm* vterm_ = nullptr;
    VTermScreen* screen_ = nullptr;
    int master_ = -1;
    pid_t pid_ = -1;
    std::optional<int> exitCode_;
    int rows_ = 25;
    int columns_ = 80;
    bool alternateScreen_ = false;
    bool everAlternate_ = false;
    bool cursorVisible_ = true;
    int bells_ = 0;
    bool latin1_ = false;
    std::string output_;
    termios startModes_{};
    bool haveStartModes_ = false;
};

// A program run with standard input from /dev/null and its output into pipes.
struct PipedRun {
    int exitCode = -1;
    std::string standardOutput;
    std::string standardError;
};
PipedRun RunWithoutTerminal(const LaunchOptions& options, double seconds);

// UTF-8 of a code point.
std::string Utf8(char32_t codePoint);

// The digits in columns 72-79 of the title line, the number of the line at
// the bottom of the viewer's page ("" while there is none).
std::string TitleNumber(const TerminalSession& s);

}  // namespace lorvan::termtest

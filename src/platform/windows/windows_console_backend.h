// The console shown in a Windows console (conhost or Windows Terminal): a
// screen buffer of its own, active while the viewer runs, that takes each
// flush of ScreenCells in one write (code page 437 glyphs, the attribute byte
// as it is), the console's key events read as PC key bytes, waits on the
// input handle, Ctrl-C and Ctrl-Break through a control handler, and the
// user's screen buffer and input modes given back on every way out.
#pragma once

#include <cstdint>

#include "platform/console_backend.h"
#include "platform/screen_cells.h"

namespace lorvan {

// The PC key a console key event stands for, from its virtual key code, its
// character and its control key state; none (0, 0) for a key that gives no
// key byte (Shift, Ctrl or Alt alone, Alt with a letter, a character that code
// page 437 lacks).
KeyEvent KeyForConsoleKey(uint16_t virtualKey, char16_t character, uint32_t controlState);

// The console cursor's height in percent of the cell for the PC's scan lines.
int CursorSizeForScanLines(uint8_t start, uint8_t end);

class WindowsConsoleBackend final : public ConsoleBackend {
public:
    WindowsConsoleBackend() = default;
    ~WindowsConsoleBackend() override;
    WindowsConsoleBackend(const WindowsConsoleBackend&) = delete;
    WindowsConsoleBackend& operator=(const WindowsConsoleBackend&) = delete;

    // Takes over the console of standard input and output. False when there
    // is none (redirected) or it refuses a screen buffer; nothing is drawn then.
    bool Start();
    // Gives the console back as it was; safe to call more than once, and
    // from the control handler's thread.
    void Shutdown();
    void Restore() override { Shutdown(); }

    void Present(const ConsoleView& view) override;
    void BusyTick(const ConsoleView& view) override;
    bool PollKey(const ConsoleView& view) override;
    void WaitForKey(const ConsoleView& view) override;
    KeyEvent TakeKey(const ConsoleView& view) override;
    void Bell() override;
    void ToneOn(int hz) override;
    void ToneOff() override;
    void PauseMs(int ms, const ConsoleView& view) override;
    uint8_t VideoMode() const override { return 3; }
    [[noreturn]] void Break(int exitCode) override;

private:
    void Draw(const ConsoleView& view);
    void PlaceCursor(const ConsoleView& view, int lines, int columns);
    // Waits until input, a break or the deadline (QPC ticks; < 0: none),
    // reading what the console has.
    void WaitForInput(int64_t deadline);
    void ReadInput();
    void AddKey(KeyEvent key);
    bool HasKey() const { return keyCount_ > 0; }

    bool started_ = false;
    void* input_ = nullptr;       // the console's input handle
    void* userBuffer_ = nullptr;  // the screen buffer active before us
    void* buffer_ = nullptr;      // ours
    unsigned long userInputMode_ = 0;

    // What the console shows, to write only when something changed.
    ScreenCells shown_{};
    bool shownValid_ = false;
    int shownLines_ = 0, shownColumns_ = 0;
    int shownCursorRow_ = -1, shownCursorColumn_ = -1;
    int shownCursorState_ = -1;  // 0 hidden, else the size in percent
    ConsoleView lastView_{};
    int64_t lastPresentAt_ = 0;

    KeyEvent keys_[32] = {};
    int keyHead_ = 0, keyCount_ = 0;

    int toneHz_ = 0;

    // Polls stand for wall time: their debt is slept off against a deadline.
    int pollsOwed_ = 0;
    int64_t pollDeadline_ = 0;
};

}  // namespace lorvan

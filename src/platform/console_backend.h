// The seam between the console model and whatever shows it: a real terminal
// (terminal_backend) or a script of keys for tests (scripted_backend).
// The console calls these; nothing above the platform layer sees them.
#pragma once

#include <cstdint>

#include "platform/screen_cells.h"

namespace lorvan {

// One key as the PC keyboard gives it: a character, or 0 and a scan code.
struct KeyEvent {
    uint8_t character = 0;
    uint8_t scanCode = 0;
};

// Scan codes of the PC keyboard: the one table the key decoder, the command
// loop, the line editor and the tests use.
namespace scan {
constexpr uint8_t kShiftTab = 0x0F;
constexpr uint8_t kF1 = 0x3B, kF10 = 0x44, kF11 = 0x85, kF12 = 0x86;
constexpr uint8_t kHome = 0x47, kUp = 0x48, kPgUp = 0x49, kLeft = 0x4B, kRight = 0x4D;
constexpr uint8_t kEnd = 0x4F, kDown = 0x50, kPgDn = 0x51, kIns = 0x52, kDel = 0x53;
}  // namespace scan

// Key characters with a meaning of their own.
constexpr uint8_t kKeyBackspace = 8;
constexpr uint8_t kKeyTab = 9;
constexpr uint8_t kKeyEnter = 13;
constexpr uint8_t kKeyEsc = 27;

// What the backend needs to draw the screen.
struct ConsoleView {
    const ScreenCells* cells = nullptr;
    int cursorColumn = 1;  // 1-based screen column
    int cursorRow = 1;     // 1-based screen row
    bool cursorVisible = true;
    uint8_t cursorStart = 6, cursorEnd = 7;  // the cursor's scan lines in the character cell
    // The console's operations so far (drawing and busy ticks); it moves
    // whenever the program drew through the console. Writes straight into
    // the screen cells do not count.
    uint64_t operations = 0;
    // Row 25 as the key bar was last drawn (null before it ever was), the
    // program has read a key, and the text window is the page (columns 1-80,
    // rows 2-24): a terminal a row short shows the title in the key bar's place.
    const uint8_t* keyBarRow = nullptr;
    bool keyRead = false;
    bool pageWindow = false;
};

class ConsoleBackend {
public:
    virtual ~ConsoleBackend() = default;

    // Brings the shown screen up to date with the console now.
    virtual void Present(const ConsoleView& view) = 0;
    // Called every few hundred console operations while the program is busy;
    // presents when enough time has passed (about 60 times a second).
    virtual void BusyTick(const ConsoleView& view) = 0;

    // One poll: true when a key is waiting. Stands for a little wall time
    // (the auto-scroll counts its pause in polls); the view's operations say
    // whether the program drew anything since the poll before.
    virtual bool PollKey(const ConsoleView& view) = 0;
    // Blocks, using no CPU, until a key is waiting; the key is not taken.
    virtual void WaitForKey(const ConsoleView& view) = 0;
    // Takes the waiting key (blocks first when there is none).
    virtual KeyEvent TakeKey(const ConsoleView& view) = 0;

    virtual void Bell() = 0;
    virtual void ToneOn(int hz) = 0;
    virtual void ToneOff() = 0;
    // Waits the given time (the speaker's pause).
    virtual void PauseMs(int ms, const ConsoleView& view) = 0;

    // 3 on a colour terminal, 7 on a monochrome one.
    virtual uint8_t VideoMode() const = 0;

    // Gives the terminal back before the program ends with a message of its own.
    virtual void Restore() {}

    // Ctrl-C (or SIGTERM, SIGHUP, a closed terminal) was seen: restore and end.
    [[noreturn]] virtual void Break(int exitCode) = 0;
};

}  // namespace lorvan

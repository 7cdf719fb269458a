#include "platform/windows/windows_console_backend.h"

#include <windows.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/program_end.h"

namespace lorvan {

namespace {

constexpr int64_t kNsPerMs = 1'000'000;
constexpr int64_t kBusyPresentNs = 16'666'667;  // about 60 presents a second while busy
constexpr int64_t kPollNs = 20'000;             // the wall time one poll stands for
constexpr int kPollsPerSleep = 50;              // sleep once a millisecond is owed
constexpr int64_t kStaleDeadlineNs = 5 * kNsPerMs;

constexpr int kInterruptExitCode = 255;  // Ctrl-C and Ctrl-Break, as on the PC
constexpr int kClosedExitCode = 129;     // the console window closed, as a hang-up on POSIX

int64_t Now() {
    static const int64_t frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return static_cast<int64_t>(f.QuadPart);
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    const int64_t ticks = counter.QuadPart;
    return ticks / frequency * 1'000'000'000 + ticks % frequency * 1'000'000'000 / frequency;
}

WindowsConsoleBackend* activeBackend = nullptr;
HANDLE breakEvent = nullptr;  // set by the control handler's thread
wchar_t glyphs[256];

// Asks the console to end with the code (the first request wins).
void RequestBreak(int exitCode) {
    if (!breakRequested) {
        breakExitCode = exitCode;
        breakRequested = 1;
    }
    if (breakEvent) SetEvent(breakEvent);
}

// Runs on a thread of its own that the system starts.
BOOL WINAPI OnControl(DWORD type) {
    switch (type) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        RequestBreak(kInterruptExitCode);
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        // The process ends when this returns: the main thread is given the
        // time to end it itself.
        RequestBreak(kClosedExitCode);
        Sleep(4000);
        return TRUE;
    default:
        return FALSE;
    }
}

void RestoreAtExit() {
    if (activeBackend) activeBackend->Shutdown();
}

// A crash gives the console back before the system reports it.
LONG WINAPI OnCrash(EXCEPTION_POINTERS*) {
    RestoreAtExit();
    return EXCEPTION_CONTINUE_SEARCH;
}

void OnAbort(int) {
    RestoreAtExit();
    std::signal(SIGABRT, SIG_DFL);
    std::raise(SIGABRT);
}

// Console line of a screen row, or -1 when it does not fit. On fewer than
// 25 lines row 25 (questions, messages, prompts) takes the last line.
int ConsoleLine(int row, int lines) {
    if (lines >= kScreenRows) return row - 1;
    if (row == kScreenRows) return lines - 1;
    return row < lines ? row - 1 : -1;
}

// The cursor's height in percent of the cell, from the PC's scan lines: a
// cell has 8 of them on a colour screen, 14 on a monochrome one (a cursor
// below line 7 can only be the latter). A start below the end shows the
// PC's two-part cursor, here a whole block.
}  // namespace

int CursorSizeForScanLines(uint8_t start, uint8_t end) {
    const int first = start & 0x1F, last = end & 0x1F;
    const int height = (first > 7 || last > 7) ? 14 : 8;
    const int scanLines = first <= last ? std::min(last, height - 1) - first + 1 : height;
    return std::clamp(scanLines * 100 / height, 1, 100);
}

KeyEvent KeyForConsoleKey(uint16_t virtualKey, char16_t character, uint32_t controlState) {
    const DWORD state = controlState;
    const bool shift = (state & SHIFT_PRESSED) != 0;
    const bool ctrl = (state & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
    const bool alt = (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
    const WORD vk = virtualKey;
    if (vk >= VK_F1 && vk <= VK_F10) return {0, static_cast<uint8_t>(scan::kF1 + (vk - VK_F1))};
    switch (vk) {
    case VK_F11: return {0, scan::kF11};
    case VK_F12: return {0, scan::kF12};
    case VK_HOME: return {0, scan::kHome};
    case VK_UP: return {0, scan::kUp};
    case VK_PRIOR: return {0, scan::kPgUp};
    case VK_LEFT: return {0, scan::kLeft};
    case VK_RIGHT: return {0, scan::kRight};
    case VK_END: return {0, scan::kEnd};
    case VK_DOWN: return {0, scan::kDown};
    case VK_NEXT: return {0, scan::kPgDn};
    case VK_INSERT: return {0, scan::kIns};
    case VK_DELETE: return {0, scan::kDel};
    case VK_TAB:
        if (shift) return {0, scan::kShiftTab};
        return {kKeyTab, 0};
    // These four are characters on the PC whatever the console puts in the
    // event (wine's, for one, leaves ESC without its character).
    case VK_ESCAPE: return {kKeyEsc, 0};
    case VK_RETURN: return {kKeyEnter, 0};
    case VK_BACK: return {kKeyBackspace, 0};
    default:
        break;
    }
    const char16_t c = character;
    if (c == 0) return {};  // Shift, Ctrl, Alt, Caps Lock and the like alone
    // Alt with a letter is a PC key combination this program has no use for;
    // AltGr (Ctrl and Alt together) types characters.
    if (alt && !ctrl) return {};
    if (c == 0x7F) return {kKeyBackspace, 0};  // Ctrl-Backspace
    if (c < 32) return {static_cast<uint8_t>(c), 0};
    // Only the bytes the editor takes as characters, as on the terminal.
    const auto byte = ByteForGlyph(c);
    if (byte && *byte >= 32 && *byte <= 254) return {*byte, 0};
    return {};
}

WindowsConsoleBackend::~WindowsConsoleBackend() { Shutdown(); }

bool WindowsConsoleBackend::Start() {
    if (started_) return true;
    input_ = GetStdHandle(STD_INPUT_HANDLE);
    userBuffer_ = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD outputMode = 0;
    if (!GetConsoleMode(input_, &userInputMode_) || !GetConsoleMode(userBuffer_, &outputMode)) return false;
    CONSOLE_SCREEN_BUFFER_INFO user{};
    if (!GetConsoleScreenBufferInfo(userBuffer_, &user)) return false;
    HANDLE buffer = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                              nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (buffer == INVALID_HANDLE_VALUE) return false;
    // As large as the user's window, so that no scroll bar shows; the screen
    // sits at its top left.
    const SHORT columns = static_cast<SHORT>(user.srWindow.Right - user.srWindow.Left + 1);
    const SHORT lines = static_cast<SHORT>(user.srWindow.Bottom - user.srWindow.Top + 1);
    SetConsoleScreenBufferSize(buffer, COORD{columns, lines});
    if (!breakEvent) breakEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!breakEvent || !SetConsoleCtrlHandler(OnControl, TRUE)) {
        CloseHandle(buffer);
        return false;
    }
    // Keys one by one, Ctrl-C as a signal, window sizes reported; quick edit
    // off, so that a click does not freeze the screen.
    SetConsoleMode(input_, ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS);
    if (!SetConsoleActiveScreenBuffer(buffer)) {
        SetConsoleMode(input_, userInputMode_);
        SetConsoleCtrlHandler(OnControl, FALSE);
        CloseHandle(buffer);
        return false;
    }
    buffer_ = buffer;
    // Waits of a millisecond need the system's timer at that resolution.
    timeBeginPeriod(1);
    for (int b = 0; b < 256; ++b) glyphs[b] = static_cast<wchar_t>(GlyphForByte(static_cast<uint8_t>(b)));
    started_ = true;
    activeBackend = this;
    static bool hooksSet = false;
    if (!hooksSet) {
        hooksSet = std::atexit(RestoreAtExit) == 0;
        SetUnhandledExceptionFilter(OnCrash);
        std::signal(SIGABRT, OnAbort);
    }
    shownValid_ = false;
    shownCursorState_ = -1;
    lastPresentAt_ = Now();
    return true;
}

void WindowsConsoleBackend::Shutdown() {
    if (!started_) return;
    started_ = false;
    if (activeBackend == this) activeBackend = nullptr;
    // The user's buffer was never written: its text, colours and cursor are as they were.
    SetConsoleActiveScreenBuffer(userBuffer_);
    SetConsoleMode(input_, userInputMode_);
    CloseHandle(buffer_);
    buffer_ = nullptr;
    timeEndPeriod(1);
    SetConsoleCtrlHandler(OnControl, FALSE);
}

void WindowsConsoleBackend::PlaceCursor(const ConsoleView& view, int lines, int columns) {
    const int line = ConsoleLine(view.cursorRow, lines);
    const int column = view.cursorColumn - 1;
    const bool visible = view.cursorVisible && line >= 0 && column >= 0 && column < columns;
    const int state = visible ? CursorSizeForScanLines(view.cursorStart, view.cursorEnd) : 0;
    if (state != shownCursorState_) {
        CONSOLE_CURSOR_INFO info{};
        info.dwSize = visible ? static_cast<DWORD>(state) : 25;
        info.bVisible = visible ? TRUE : FALSE;
        SetConsoleCursorInfo(buffer_, &info);
        shownCursorState_ = state;
    }
    if (visible && (line != shownCursorRow_ || column != shownCursorColumn_)) {
        SetConsoleCursorPosition(buffer_, COORD{static_cast<SHORT>(column), static_cast<SHORT>(line)});
        shownCursorRow_ = line;
        shownCursorColumn_ = column;
    }
}

void WindowsConsoleBackend::Draw(const ConsoleView& view) {
    if (!started_ || view.cells == nullptr) return;
    lastView_ = view;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(buffer_, &info)) return;
    // The buffer's own top lines are what shows: a taller buffer (a window
    // made larger) scrolls back to its top.
    if (info.srWindow.Top != 0 || info.srWindow.Left != 0) {
        SMALL_RECT window = info.srWindow;
        window.Bottom = static_cast<SHORT>(window.Bottom - window.Top);
        window.Right = static_cast<SHORT>(window.Right - window.Left);
        window.Top = window.Left = 0;
        SetConsoleWindowInfo(buffer_, TRUE, &window);
        info.srWindow = window;
    }
    const int lines = info.srWindow.Bottom + 1;
    const int columns = info.srWindow.Right + 1;
    const ScreenCells& cells = *view.cells;
    if (lines != shownLines_ || columns != shownColumns_) {
        // Blank around the 80x25 screen, once for each size.
        const DWORD all = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
        DWORD written = 0;
        FillConsoleOutputCharacterW(buffer_, L' ', all, COORD{0, 0}, &written);
        FillConsoleOutputAttribute(buffer_, 0x07, all, COORD{0, 0}, &written);
        shownValid_ = false;
        shownLines_ = lines;
        shownColumns_ = columns;
        shownCursorRow_ = shownCursorColumn_ = -1;
    }
    if (!shownValid_ || std::memcmp(cells.data(), shown_.data(), cells.size()) != 0) {
        const int width = std::min(kScreenColumns, columns);
        const int height = std::min(kScreenRows, lines);
        CHAR_INFO out[kScreenRows * kScreenColumns];
        for (int row = 1; row <= kScreenRows; ++row) {
            const int line = ConsoleLine(row, lines);
            if (line < 0) continue;
            for (int c = 1; c <= width; ++c) {
                const int o = CellOffset(c, row);
                CHAR_INFO& cell = out[line * width + c - 1];
                cell.Char.UnicodeChar = glyphs[cells[o]];
                // The console's attribute has the PC's bits: the blink bit is the bright background.
                cell.Attributes = cells[o + 1];
            }
        }
        SMALL_RECT region{0, 0, static_cast<SHORT>(width - 1), static_cast<SHORT>(height - 1)};
        WriteConsoleOutputW(buffer_, out, COORD{static_cast<SHORT>(width), static_cast<SHORT>(height)}, COORD{0, 0},
                            &region);
        shown_ = cells;
        shownValid_ = true;
    }
    PlaceCursor(view, lines, columns);
    lastPresentAt_ = Now();
}

void WindowsConsoleBackend::Present(const ConsoleView& view) { Draw(view); }

void WindowsConsoleBackend::BusyTick(const ConsoleView& view) {
    if (Now() - lastPresentAt_ >= kBusyPresentNs) Draw(view);
}

bool WindowsConsoleBackend::PollKey(const ConsoleView& view) {
    if (HasKey()) return true;
    // A poll costs no system call; every millisecond of polls is slept off
    // at once against a deadline that oversleeping does not move.
    if (++pollsOwed_ < kPollsPerSleep) return false;
    pollsOwed_ = 0;
    Draw(view);
    const int64_t now = Now();
    if (pollDeadline_ < now - kStaleDeadlineNs) pollDeadline_ = now;  // a new run of polls
    pollDeadline_ += kPollsPerSleep * kPollNs;
    while (!HasKey() && Now() < pollDeadline_) WaitForInput(pollDeadline_);
    return HasKey();
}

void WindowsConsoleBackend::WaitForKey(const ConsoleView& view) {
    while (!HasKey()) {
        Draw(view);
        WaitForInput(-1);
    }
}

KeyEvent WindowsConsoleBackend::TakeKey(const ConsoleView& view) {
    WaitForKey(view);
    const KeyEvent key = keys_[keyHead_];
    keyHead_ = (keyHead_ + 1) % static_cast<int>(std::size(keys_));
    --keyCount_;
    return key;
}

void WindowsConsoleBackend::Bell() {
    if (!started_) return;
    Draw(lastView_);  // the message that comes with the bell is seen with it
    // The console sounds its bell (Windows Terminal as its settings say).
    DWORD written = 0;
    WriteConsoleW(buffer_, L"\a", 1, &written, nullptr);
}

void WindowsConsoleBackend::ToneOn(int hz) { toneHz_ = std::clamp(hz, 37, 32767); }

void WindowsConsoleBackend::ToneOff() { toneHz_ = 0; }

void WindowsConsoleBackend::PauseMs(int ms, const ConsoleView& view) {
    Draw(view);
    const int64_t deadline = Now() + ms * kNsPerMs;
    // The tone sounds for the pause; Beep returns when it is over (or at
    // once where the system has no speaker), and the rest is waited.
    if (toneHz_ > 0 && ms > 0) Beep(static_cast<DWORD>(toneHz_), static_cast<DWORD>(ms));
    while (Now() < deadline) WaitForInput(deadline);  // keys typed meanwhile are kept
}

void WindowsConsoleBackend::Break(int exitCode) {
    RunProgramEndHooks();
    Shutdown();
    ExitProcess(static_cast<UINT>(exitCode));
}

void WindowsConsoleBackend::WaitForInput(int64_t deadline) {
    DWORD timeout = INFINITE;
    if (deadline >= 0) {
        const int64_t left = std::max<int64_t>(0, deadline - Now());
        timeout = static_cast<DWORD>((left + kNsPerMs - 1) / kNsPerMs);
    }
    HANDLE handles[2] = {input_, breakEvent};
    const DWORD woke = WaitForMultipleObjects(2, handles, FALSE, timeout);
    if (woke == WAIT_OBJECT_0) ReadInput();
    if (woke == WAIT_FAILED) RequestBreak(kClosedExitCode);  // the console is gone: end instead of spinning
    if (breakRequested) Break(breakExitCode);
}

void WindowsConsoleBackend::ReadInput() {
    DWORD available = 0;
    if (!GetNumberOfConsoleInputEvents(input_, &available)) {
        RequestBreak(kClosedExitCode);
        return;
    }
    if (available == 0) return;
    INPUT_RECORD records[64];
    DWORD count = 0;
    if (!ReadConsoleInputW(input_, records, std::min<DWORD>(available, std::size(records)), &count)) {
        RequestBreak(kClosedExitCode);
        return;
    }
    for (DWORD i = 0; i < count; ++i) {
        const INPUT_RECORD& record = records[i];
        if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
            shownLines_ = 0;  // the next draw blanks and redraws at the new size
            continue;
        }
        if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
        const KEY_EVENT_RECORD& event = record.Event.KeyEvent;
        const KeyEvent key = KeyForConsoleKey(event.wVirtualKeyCode, static_cast<char16_t>(event.uChar.UnicodeChar),
                                              event.dwControlKeyState);
        if (key.character == 0 && key.scanCode == 0) continue;
        for (WORD n = std::max<WORD>(1, record.Event.KeyEvent.wRepeatCount); n > 0; --n) AddKey(key);
    }
}

void WindowsConsoleBackend::AddKey(KeyEvent key) {
    if (keyCount_ == static_cast<int>(std::size(keys_))) return;  // typed too far ahead: dropped, as a full keyboard buffer does
    keys_[(keyHead_ + keyCount_) % static_cast<int>(std::size(keys_))] = key;
    ++keyCount_;
}

}  // namespace lorvan

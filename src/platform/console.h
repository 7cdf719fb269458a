// The PC text console: ScreenCells, the text window, TextAttribute, the cursor,
// teletype output with its wrapping and scrolling, keyboard, speaker and the
// video services. Pure model code; a ConsoleBackend shows it and feeds keys.
#pragma once

#include <array>
#include <csignal>
#include <cstdint>
#include <string_view>

#include "platform/console_backend.h"
#include "platform/screen_cells.h"

namespace lorvan {

struct ConsoleState {
    ScreenCells cells{};
    uint8_t textAttribute = 0x07;
    int windowLeft = 1, windowTop = 1, windowRight = kScreenColumns, windowBottom = kScreenRows;
    int cursorColumn = 1, cursorRow = 1;  // absolute screen coordinates, 1-based
    uint8_t cursorStart = 6, cursorEnd = 7;
    bool pendingScan = false;  // ReadKey gave 0; the scan code comes next
    uint8_t scanCode = 0;
    uint8_t videoMode = 3;
    bool toneOn = false;
    unsigned opsSinceTick = 0;
    std::array<uint8_t, kBytesPerRow> keyBarRow{};  // row 25 as MarkKeyBar found it
    bool keyBarMarked = false;
    bool keyRead = false;  // ReadKey has taken a key from the backend
};

extern ConsoleState console;

// Starts the console as a PC starts: every cell a blank in 07h, TextAttribute
// 07h, the cursor at the top left, the whole screen as text window.
void StartConsole(ConsoleBackend* backend);
ConsoleBackend* CurrentBackend();

// Set from signal handlers; checked at every key read and console output.
extern volatile std::sig_atomic_t breakRequested;
extern volatile std::sig_atomic_t breakExitCode;
void CheckBreak();

void SetTextWindow(int left, int top, int right, int bottom);
void MoveCursor(int column, int row);  // relative to the text window
int CursorColumn();                     // relative to the text window
int CursorRow();
void ClearWindow();
void ClearToLineEnd();
void SetForeground(int colour);
void SetBackground(int colour);
void SetIntensity();
void ClearIntensity();

// Teletype output: 7 rings, 8 steps left, 13 to column 1, 10 a row down.
void WriteChar(uint8_t c);
void WriteText(std::string_view text);
void NewLine();
// Shows every byte as its glyph, control bytes included (for names that come
// from the file system, which may hold a bell or a line feed).
void WriteGlyphs(std::string_view text);

// Keyboard: a character, or 0 and at the next call the scan code.
uint8_t ReadKey();
bool KeyWaiting();
// Blocks, without CPU, until a key is waiting; does not read it.
void WaitUntilKeyWaiting();

// Speaker.
void StartTone(int hz);
void Pause(int ms);
void StopTone();

// Video BIOS services (0-based screen coordinates where they take any).
void SetCursorShape(uint8_t start, uint8_t end);  // start bit 5 hides the cursor
bool CursorHidden();
uint8_t BiosVideoMode();
void BiosScrollDown(int lines, uint8_t attribute, int left, int top, int right, int bottom);

// Row 25 now holds the key bar, as drawn, until anything else is drawn there:
// a terminal a row short may show the title line in its place.
void MarkKeyBar();

// Direct access to the screen cells, as the PC's video memory.
uint8_t* ScreenMemory();
// Hands the current screen to the backend (before every wait it happens anyway).
void FlushScreen();
// Lets the backend present at its busy rate; cheap enough for inner loops.
void BusyTick();

}  // namespace lorvan

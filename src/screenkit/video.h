// Cursor shapes, the two colour pairs, the video mode, the two text windows
// the viewer works in, and the one-row scroll of a screen region. The screen
// cells themselves are reached through the console's ScreenMemory.
#pragma once

#include <cstdint>

namespace lorvan {

constexpr uint8_t kNormalAttribute = 0x17;     // light grey on blue
constexpr uint8_t kHighlightAttribute = 0x0E;  // yellow on black

void HideCursor();
void ShowCursor();
void SetHighlightColours();
void SetNormalColours();
void ReadVideoMode(uint8_t& mode);
// 0-based screen coordinates; the rows coming in are blank in TextAttribute.
void ScrollRegionDown(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, uint8_t lines);

// The text window of the page, rows 2-24, where the viewer keeps it between commands.
void SetPageWindow();
// The whole screen as text window.
void SetScreenWindow();

}  // namespace lorvan

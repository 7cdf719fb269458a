// Cursor shapes, the two colour pairs, the video mode and where the screen
// cells lie, and the one-row scroll of a screen region.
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

// B000h in mode 7, B800h otherwise.
uint16_t VideoSegmentFor(uint8_t mode);
// The screen cells found at a segment (both segments are our one screen).
uint8_t* CellsAtSegment(uint16_t segment);

}  // namespace lorvan

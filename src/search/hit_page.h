// The page of a search hit: 23 lines drawn afresh around the hit's line, that
// line bright and the matched characters in the hit colours, on both rows when
// the match runs on from a line cut at 80 bytes. The page left behind is an
// ordinary page: bottomLine and bottomLineNumber describe its last line.
#pragma once

#include <cstdint>

namespace lorvan {

// On entry bottomLine is the hit's LineTable line and bottomLineNumber its
// number; `length` is the length of the match, `column` the 1-based offset of
// its first byte in that line. The hit goes on screen row 11 when 10 lines lie
// before it and 11 after it in the window, else the page is the window's first
// or last lines. Entered and left with the text window the whole screen.
void ShowHitPage(uint8_t length, uint16_t column);

}  // namespace lorvan

// Double-line box frames drawn through the console's teletype output, with
// optional junction characters so that frames can join one another.
// A frame is drawn in the current TextAttribute; afterwards the text window
// is the whole screen.
#pragma once

#include <cstdint>

namespace lorvan {

// Code page 437 box characters.
constexpr uint8_t kFrameTopLeft = 201;      // ╔
constexpr uint8_t kFrameHorizontal = 205;   // ═
constexpr uint8_t kFrameTopRight = 187;     // ╗
constexpr uint8_t kFrameVertical = 186;     // ║
constexpr uint8_t kFrameBottomLeft = 200;   // ╚
constexpr uint8_t kFrameBottomRight = 188;  // ╝
constexpr uint8_t kFrameTeeRight = 204;     // ╠ line leaves to the right
constexpr uint8_t kFrameTeeLeft = 185;      // ╣ line leaves to the left
constexpr uint8_t kFrameTeeDown = 203;      // ╦ line leaves downwards
constexpr uint8_t kFrameTeeUp = 202;        // ╩ line leaves upwards

// Draws the frame with corners (left, top) and (right, bottom), screen
// coordinates. Style 0 (and any style above 7) is the plain frame; 1-7 add
// junctions or blanks: 1 top corners as junctions, 3 bottom corners, 2 both,
// 4 a junction on each side at the middle row and the inside cleared, 5 the
// right corners as junctions, 6 the left ones, 7 the left side blanked with
// the top and bottom lines running on to the left column.
// A frame must not reach cell (80, 25): writing there scrolls the screen.
void DrawFrame(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, uint8_t style);

}  // namespace lorvan

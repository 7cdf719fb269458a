// Every character goes out as teletype output at a MoveCursor position, so a
// frame that ends in column 80 only moves the cursor on to the next row.
#include "screenkit/frames.h"

#include "platform/console.h"
#include "screenkit/video.h"

namespace lorvan {

namespace {

void PutAt(int column, int row, uint8_t c) {
    MoveCursor(column, row);
    WriteChar(c);
}

// One run of output: the corner, the line between, the other corner.
void DrawHorizontal(int left, int right, int row, uint8_t first, uint8_t last) {
    MoveCursor(left, row);
    WriteChar(first);
    for (int column = left + 1; column <= right - 1; ++column) WriteChar(kFrameHorizontal);
    WriteChar(last);
}

void AddTopJunctions(int left, int top, int right) {
    PutAt(left, top, kFrameTeeRight);
    PutAt(right, top, kFrameTeeLeft);
}

void AddBottomJunctions(int left, int bottom, int right) {
    PutAt(left, bottom, kFrameTeeRight);
    PutAt(right, bottom, kFrameTeeLeft);
}

// Junctions at the middle row and a blank inside; a frame without an inside
// keeps its plain form (the inner window would not exist, and clearing an
// ignored window would blank the whole screen).
void AddMiddleJunctions(int left, int top, int right, int bottom) {
    if (right - left < 2 || bottom - top < 2) return;
    const int middle = (top + bottom) / 2;
    PutAt(left, middle, kFrameTeeLeft);
    PutAt(right, middle, kFrameTeeRight);
    SetTextWindow(left + 1, top + 1, right - 1, bottom - 1);
    ClearWindow();
    SetScreenWindow();
}

void BlankLeftSide(int left, int top, int bottom) {
    for (int row = top; row <= bottom; ++row) PutAt(left, row, ' ');
    PutAt(left, top, kFrameHorizontal);
    PutAt(left, bottom, kFrameHorizontal);
}

}  // namespace

void DrawFrame(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, uint8_t style) {
    SetScreenWindow();
    DrawHorizontal(left, right, top, kFrameTopLeft, kFrameTopRight);
    for (int row = top + 1; row <= bottom - 1; ++row) {
        PutAt(left, row, kFrameVertical);
        PutAt(right, row, kFrameVertical);
    }
    DrawHorizontal(left, right, bottom, kFrameBottomLeft, kFrameBottomRight);

    switch (style) {
        case 1:
            AddTopJunctions(left, top, right);
            break;
        case 2:
            AddTopJunctions(left, top, right);
            AddBottomJunctions(left, bottom, right);
            break;
        case 3:
            AddBottomJunctions(left, bottom, right);
            break;
        case 4:
            AddMiddleJunctions(left, top, right, bottom);
            break;
        case 5:
            PutAt(right, top, kFrameTeeDown);
            PutAt(right, bottom, kFrameTeeUp);
            break;
        case 6:
            PutAt(left, top, kFrameTeeDown);
            PutAt(left, bottom, kFrameTeeUp);
            break;
        case 7:
            BlankLeftSide(left, top, bottom);
            break;
        default:  // 0 and every style above 7: the plain frame
            break;
    }
}

}  // namespace lorvan

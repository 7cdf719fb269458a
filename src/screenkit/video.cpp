// The colour pairs and cursor shapes are fixed values given to the console's
// attribute setters and its video services.
#include "screenkit/video.h"

#include "platform/console.h"

namespace lorvan {

void HideCursor() { SetCursorShape(0x20, 0); }

void ShowCursor() {
    if (BiosVideoMode() == 7) {
        SetCursorShape(11, 12);
    } else {
        SetCursorShape(6, 7);
    }
}

void SetHighlightColours() {
    SetBackground(0);
    SetForeground(14);
}

void SetNormalColours() {
    SetBackground(1);
    SetForeground(7);
}

void ReadVideoMode(uint8_t& mode) { mode = BiosVideoMode(); }

void ScrollRegionDown(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, uint8_t lines) {
    BiosScrollDown(lines, console.textAttribute, left, top, right, bottom);
}

void SetPageWindow() { SetTextWindow(1, 2, kScreenColumns, kScreenRows - 1); }

void SetScreenWindow() { SetTextWindow(1, 1, kScreenColumns, kScreenRows); }

}  // namespace lorvan

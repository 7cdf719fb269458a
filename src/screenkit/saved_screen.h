// Copies screen cells away and back for pop-ups: the whole screen, or the
// 50 x 6 cells of columns 1-50, rows 4-9 under the drive box. The copies go
// straight to the screen memory: text window, cursor and TextAttribute are
// left alone, and a restore puts the saved area back exactly.
#pragma once

#include <cstdint>

#include "platform/screen_cells.h"

namespace lorvan {

// 80 x 25 saved cells of 16 bits (character byte low, attribute byte high, as
// the word lies in the screen cells), indexed by column 1-80, then row 1-25.
// The whole-screen pair uses all of it, the box pair the entries of columns
// 1-50, rows 1-6: the two pairs must not be nested.
struct ScreenSaveArea {
    uint16_t cells[kScreenColumns][kScreenRows]{};

    uint16_t& At(int column, int row) { return cells[column - 1][row - 1]; }
    uint16_t At(int column, int row) const { return cells[column - 1][row - 1]; }
};

extern ScreenSaveArea screenSaveArea;

// Columns and rows of the area under the drive box.
constexpr int kBoxColumns = 50;
constexpr int kBoxRows = 6;
constexpr int kBoxTopRow = 4;

// An empty save area, as a fresh program has it.
void ResetSavedScreen();

// All 2000 cells into the save area, and back.
void SaveScreen();
void RestoreScreen();
// Columns 1-50 of rows 4-9 into the area's columns 1-50, rows 1-6, and back.
void SaveBoxArea();
void RestoreBoxArea();

}  // namespace lorvan

// Cell (column, row) is the 16-bit word at byte (row-1)*160 + (column-1)*2 of
// the screen cells.
#include "screenkit/saved_screen.h"

#include "platform/console.h"

namespace lorvan {

ScreenSaveArea screenSaveArea;

namespace {

uint8_t* CellAt(int column, int row) { return ScreenMemory() + CellOffset(column, row); }

uint16_t ReadCell(int column, int row) {
    const uint8_t* cell = CellAt(column, row);
    // The shifts make the character byte the low half whatever the host's byte order: character
    // 41h in attribute 17h gives 1741h.
    return static_cast<uint16_t>(cell[0] | (cell[1] << 8));
}

void WriteCell(int column, int row, uint16_t word) {
    uint8_t* cell = CellAt(column, row);
    cell[0] = static_cast<uint8_t>(word & 0xFF);
    cell[1] = static_cast<uint8_t>(word >> 8);
}

}  // namespace

// Zeroes every saved word, so a restore before the next save writes character 0 in attribute 0
// over its cells.
void ResetSavedScreen() { screenSaveArea = ScreenSaveArea{}; }

void SaveScreen() {
    for (int column = 1; column <= kScreenColumns; ++column) {
        for (int row = 1; row <= kScreenRows; ++row) screenSaveArea.At(column, row) = ReadCell(column, row);
    }
}

void RestoreScreen() {
    for (int column = 1; column <= kScreenColumns; ++column) {
        for (int row = 1; row <= kScreenRows; ++row) WriteCell(column, row, screenSaveArea.At(column, row));
    }
}

void SaveBoxArea() {
    for (int column = 1; column <= kBoxColumns; ++column) {
        // Entry row k holds screen row k + 3: row 4 goes to 1, row 9 to 6.
        for (int k = 1; k <= kBoxRows; ++k) screenSaveArea.At(column, k) = ReadCell(column, k + kBoxTopRow - 1);
    }
}

void RestoreBoxArea() {
    for (int column = 1; column <= kBoxColumns; ++column) {
        // Needs SaveBoxArea as the last save: after SaveScreen these entries hold screen rows 1-6,
        // which would land on rows 4-9.
        for (int k = 1; k <= kBoxRows; ++k) WriteCell(column, k + kBoxTopRow - 1, screenSaveArea.At(column, k));
    }
}

}  // namespace lorvan

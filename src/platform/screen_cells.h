// The 80x25 PC text screen as pairs of character byte and attribute byte,
// row-major, 160 bytes a row (cell (c, r) at byte (r-1)*160 + (c-1)*2).
#pragma once

#include <array>
#include <cstdint>

namespace lorvan {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;
constexpr int kBytesPerRow = kScreenColumns * 2;

using ScreenCells = std::array<uint8_t, kScreenRows * kBytesPerRow>;

constexpr int CellOffset(int column, int row) { return (row - 1) * kBytesPerRow + (column - 1) * 2; }

}  // namespace lorvan

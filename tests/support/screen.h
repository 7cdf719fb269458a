// Reading the 80x25 screen cells in tests, and a screen of distinct cells to
// show that code leaves alone what it must not touch.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "platform/screen_cells.h"

namespace lorvan::test {

inline uint8_t ScreenChar(const ScreenCells& cells, int column, int row) { return cells[CellOffset(column, row)]; }
inline uint8_t ScreenAttr(const ScreenCells& cells, int column, int row) { return cells[CellOffset(column, row) + 1]; }

// Columns first..last of row (1-25) as characters (CP437 bytes), blanks and all.
inline std::string ScreenRow(const ScreenCells& cells, int row, int first = 1, int last = kScreenColumns) {
    std::string text;
    for (int c = first; c <= last; ++c) text += static_cast<char>(ScreenChar(cells, c, row));
    return text;
}

inline std::string WithoutTrailingBlanks(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// Columns first..last of row without the blanks at its end.
inline std::string ScreenText(const ScreenCells& cells, int row, int first = 1, int last = kScreenColumns) {
    return WithoutTrailingBlanks(ScreenRow(cells, row, first, last));
}

// The number on the title line (its digits from column 72 on, blanks after
// them), or -1 when columns 72-80 hold anything else.
inline int64_t TitleNumber(const ScreenCells& cells) {
    const std::string field = WithoutTrailingBlanks(ScreenRow(cells, 1, 72, kScreenColumns));
    if (field.empty() || field.find_first_not_of("0123456789") != std::string::npos) return -1;
    return std::stoll(field);
}

// A character and an attribute for every cell.
struct ScreenPattern {
    uint8_t (*ch)(int column, int row);
    uint8_t (*attr)(int column, int row);

    // The cell as a character word: character low, attribute high.
    uint16_t Word(int column, int row) const {
        return static_cast<uint16_t>(ch(column, row) | (attr(column, row) << 8));
    }
};

// Neighbouring cells differ in character and attribute, so a stray or shifted
// write shows; the characters are letters and the attributes 20h-6Fh, never a
// box character, a blank or the common colour pairs (07h, 0Eh, 17h, 1Fh, 70h).
inline constexpr ScreenPattern kLetterPattern{
    [](int c, int r) { return static_cast<uint8_t>('a' + (c * 7 + r * 3) % 26); },
    [](int c, int r) { return static_cast<uint8_t>(0x20 + (c + r * 11) % 0x50); },
};

// Neighbouring cells differ, and between them the cells hold every character
// byte from 1 to 254 and every attribute byte, so a copy must be byte-exact.
inline constexpr ScreenPattern kEveryBytePattern{
    [](int c, int r) { return static_cast<uint8_t>(1 + (c * 13 + r * 7) % 254); },
    [](int c, int r) { return static_cast<uint8_t>((c * 3 + r * 29) % 256); },
};

inline void FillPattern(ScreenCells& cells, const ScreenPattern& pattern) {
    for (int r = 1; r <= kScreenRows; ++r) {
        for (int c = 1; c <= kScreenColumns; ++c) {
            cells[CellOffset(c, r)] = pattern.ch(c, r);
            cells[CellOffset(c, r) + 1] = pattern.attr(c, r);
        }
    }
}

// Cell (column, row) still holds the pattern's character and attribute.
inline ::testing::AssertionResult CellKept(const ScreenCells& cells, const ScreenPattern& pattern, int column,
                                           int row) {
    const uint8_t ch = ScreenChar(cells, column, row), attr = ScreenAttr(cells, column, row);
    if (ch == pattern.ch(column, row) && attr == pattern.attr(column, row)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "cell (" << column << ", " << row << ") holds " << int{ch} << "/"
                                         << int{attr} << " instead of " << int{pattern.ch(column, row)} << "/"
                                         << int{pattern.attr(column, row)};
}

// Every cell of the screen still holds the pattern, except those for which
// `except` (when given) is true; the failure names the first cell that does not.
inline ::testing::AssertionResult PatternKept(const ScreenCells& cells, const ScreenPattern& pattern,
                                              const std::function<bool(int column, int row)>& except = nullptr) {
    for (int r = 1; r <= kScreenRows; ++r) {
        for (int c = 1; c <= kScreenColumns; ++c) {
            if (except && except(c, r)) continue;
            ::testing::AssertionResult kept = CellKept(cells, pattern, c, r);
            if (!kept) return kept;
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace lorvan::test

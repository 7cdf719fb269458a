// How the viewer's text splits into lines, as every splitter of it counts:
// a line is at most 80 characters and its line end (LF, CR, or one of the
// pairs CR LF and LF CR); a longer run of text is cut into pieces of 80.
#pragma once

#include <cstdint>

namespace lorvan {

constexpr int kLineChars = 80;
// A line spans at most this many bytes: 80 characters and a two-byte line end.
constexpr int kMaxLineBytes = kLineChars + 2;
constexpr uint8_t kLf = 10;
constexpr uint8_t kCr = 13;

constexpr bool IsLineEnd(uint8_t b) { return b == kLf || b == kCr; }
// The byte that pairs with a line-end byte: CR for LF, LF for CR.
constexpr uint8_t OtherLineEnd(uint8_t b) { return b == kLf ? kCr : kLf; }

// The pieces of 80 characters a run of `length` characters is cut into
// before its last piece: a piece ends after 80 characters only when another
// character follows.
constexpr int64_t PiecesBefore(int64_t length) { return length > kLineChars ? (length - 1) / kLineChars : 0; }

}  // namespace lorvan

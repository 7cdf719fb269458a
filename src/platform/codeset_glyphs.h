// How the code page 437 glyphs are shown on a terminal whose character set is
// neither UTF-8 nor ASCII, derived from the glyph table and an encoder for
// that set: a glyph the set has as itself, lines, shades and blocks through
// the terminal's line-drawing set, "?" for the rest. Every byte takes one
// cell. Also the way back, for typed bytes. Pure: the caller asks the locale.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace lorvan {

// True where the glyphs go out in UTF-8: a UTF-8 codeset, or plain ASCII (the
// C and POSIX locales, often a UTF-8 terminal reached without a locale) or an
// empty name. Names as the C library gives them ("UTF-8", "utf8",
// "ANSI_X3.4-1968", "US-ASCII", ...), in any case.
bool CodesetSendsUtf8(std::string_view codeset);

// The codeset's single byte for a code point, or nothing where the codeset
// has no character for it that one byte gives.
using CodesetEncoder = std::function<std::optional<uint8_t>(char32_t)>;
// The code point a single byte stands for in the codeset, or nothing where
// the byte alone is no character.
using CodesetDecoder = std::function<std::optional<char32_t>(uint8_t)>;

// How one byte is shown.
struct CodesetGlyph {
    // Through the terminal's line-drawing set (the VT100 alternate set).
    bool lineDrawing = false;
    // The character to hand to the terminal as it is (a blank, the glyph's
    // own code point, or '?'), or for line drawing the VT100 letter: 'q' 'x'
    // lines, 'l' 'k' 'm' 'j' corners, 't' 'u' 'v' 'w' tees, 'n' cross,
    // 'a' shade, '0' block, and a few symbols ('f' degree, '~' dot, ...).
    char32_t character = U'?';
};

struct CodesetGlyphs {
    std::array<CodesetGlyph, 256> forByte{};

    const CodesetGlyph& operator[](uint8_t byte) const { return forByte[byte]; }
};

// Each byte's glyph as the codeset shows it. A glyph the codeset has comes
// out as itself; only glyphs it lacks go through the line-drawing set (double
// lines as single ones). Bytes 0 and 32 are a blank. Bytes the encoder gives
// below 32 or as 127 are control codes, not characters, and are not used.
CodesetGlyphs DeriveCodesetGlyphs(const CodesetEncoder& encode);

// The code points of the bytes 0x80-0xFF (index byte - 0x80), 0 where a byte
// is no character: what typed bytes in a single-byte codeset stand for.
using CodesetUpperHalf = std::array<char32_t, 128>;

CodesetUpperHalf DeriveCodesetUpperHalf(const CodesetDecoder& decode);

}  // namespace lorvan

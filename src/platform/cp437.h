// Code page 437: the glyph every byte shows on the PC screen, as a Unicode code
// point, and back. Bytes 0x01-0x1F and 0x7F have their picture glyphs (smiley,
// arrows, house), never control meanings; byte 0 shows the same blank as 32.
#pragma once

#include <cstdint>
#include <optional>

namespace lorvan {

// The code point of the glyph that byte shows.
char32_t GlyphForByte(uint8_t byte);

// The byte whose glyph is the code point (ASCII maps to itself), or nothing
// when code page 437 has no such character.
std::optional<uint8_t> ByteForGlyph(char32_t codePoint);

}  // namespace lorvan

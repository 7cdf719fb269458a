// File names between a system that spells them in UTF-16 (Windows) and the
// DOS layer, which keeps them as code page 437 bytes so that the screen shows
// their own glyphs. A character code page 437 lacks becomes '?', which is
// also the one-character wildcard: such a name is found again by a search.
#pragma once

#include <string>
#include <string_view>

namespace lorvan {

// The code page 437 bytes of a UTF-16 name; '?' for each character (or
// broken surrogate) without a byte of its own.
std::string Cp437FromUtf16(std::u16string_view name);

// The UTF-16 name of code page 437 bytes, each byte its glyph's character.
std::u16string Utf16FromCp437(std::string_view name);

}  // namespace lorvan

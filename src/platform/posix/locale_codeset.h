// The terminal's character set as the locale gives it: the character type
// taken from the environment, and single bytes of its codeset to and from
// code points, for a terminal that is neither UTF-8 nor ASCII.
#pragma once

#include <cstdint>
#include <optional>

namespace lorvan {

// Takes the character type from the environment. Its codeset is kept unless
// it is UTF-8 or plain ASCII (the C locale, often a UTF-8 terminal reached
// without a locale); then, and where the locale is not installed, a UTF-8
// one is set. True when the locale's own codeset is kept.
bool UseTerminalCodeset();

// The codeset's one byte for a code point that takes one cell, if it has one.
std::optional<uint8_t> EncodeInLocale(char32_t codePoint);

// What one byte typed in the codeset stands for, if alone it is a character.
std::optional<char32_t> DecodeInLocale(uint8_t byte);

}  // namespace lorvan

#include "platform/wide_names.h"

#include "platform/cp437.h"

namespace lorvan {

namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

std::string Cp437FromUtf16(std::u16string_view name) {
    std::string bytes;
    bytes.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        const char16_t c = name[i];
        if (IsHighSurrogate(c) && i + 1 < name.size() && IsLowSurrogate(name[i + 1])) {
            ++i;  // outside the BMP: code page 437 has none of these
            bytes += '?';
            continue;
        }
        if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
            bytes += '?';
            continue;
        }
        const auto byte = ByteForGlyph(c);
        bytes += byte && *byte != 0 ? static_cast<char>(*byte) : '?';
    }
    return bytes;
}

std::u16string Utf16FromCp437(std::string_view name) {
    std::u16string wide;
    wide.reserve(name.size());
    for (const char c : name) {
        const auto byte = static_cast<uint8_t>(c);
        // ASCII (the separators and the drive's colon among it) stays as it
        // is; control characters are no part of a Windows name, so bytes
        // 1-31 and 127 stand for their picture glyphs (a smiley, the house).
        const bool plain = byte >= 0x20 && byte < 0x7F;
        wide += plain ? static_cast<char16_t>(byte) : static_cast<char16_t>(GlyphForByte(byte));
    }
    return wide;
}

}  // namespace lorvan

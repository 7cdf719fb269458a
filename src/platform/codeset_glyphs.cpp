/*
 * Decides from a codeset's name whether glyphs go out as UTF-8, and builds the tables for
 * terminals where they do not. For output, each byte's glyph is offered to the caller's encoder
 * first, then looked up in the line-drawing table, and ends as a question mark if both fail. For
 * input, the caller's decoder is run once over the upper 128 bytes. Both tables are returned by
 * value and no state is kept, but the encoder and decoder passed in must be callable.
 */
#include "platform/codeset_glyphs.h"

#include <cctype>
#include <string>

#include "platform/cp437.h"

namespace lorvan {

namespace {

// Sixteen bits are enough for the glyph because each one in the table lies below U+10000.
struct LineDrawing {
    char16_t glyph;
    char letter;  // in the VT100 alternate character set
};

// The glyphs the line-drawing set shows, or shows as the nearest it has: it
// has only single lines, one shade and a full block. Its few symbols are used
// only where they are the same glyph.
constexpr LineDrawing kLineDrawing[] = {
    {0x2500, 'q'}, {0x2502, 'x'}, {0x250C, 'l'}, {0x2510, 'k'},  // ─ │ ┌ ┐
    {0x2514, 'm'}, {0x2518, 'j'}, {0x251C, 't'}, {0x2524, 'u'},  // └ ┘ ├ ┤
    {0x252C, 'w'}, {0x2534, 'v'}, {0x253C, 'n'},                 // ┬ ┴ ┼
    {0x2550, 'q'}, {0x2551, 'x'},                                // ═ ║
    {0x2552, 'l'}, {0x2553, 'l'}, {0x2554, 'l'},                 // ╒ ╓ ╔
    {0x2555, 'k'}, {0x2556, 'k'}, {0x2557, 'k'},                 // ╕ ╖ ╗
    {0x2558, 'm'}, {0x2559, 'm'}, {0x255A, 'm'},                 // ╘ ╙ ╚
    {0x255B, 'j'}, {0x255C, 'j'}, {0x255D, 'j'},                 // ╛ ╜ ╝
    {0x255E, 't'}, {0x255F, 't'}, {0x2560, 't'},                 // ╞ ╟ ╠
    {0x2561, 'u'}, {0x2562, 'u'}, {0x2563, 'u'},                 // ╡ ╢ ╣
    {0x2564, 'w'}, {0x2565, 'w'}, {0x2566, 'w'},                 // ╤ ╥ ╦
    {0x2567, 'v'}, {0x2568, 'v'}, {0x2569, 'v'},                 // ╧ ╨ ╩
    {0x256A, 'n'}, {0x256B, 'n'}, {0x256C, 'n'},                 // ╪ ╫ ╬
    {0x2591, 'a'}, {0x2592, 'a'}, {0x2593, 'a'},                 // ░ ▒ ▓
    {0x2588, '0'},                                               // █
    {0x2580, '0'}, {0x2584, '0'}, {0x258C, '0'}, {0x2590, '0'},  // ▀ ▄ ▌ ▐ as the block
    {0x2666, '`'},                                               // ♦
    {0x00B0, 'f'}, {0x00B1, 'g'}, {0x2264, 'y'}, {0x2265, 'z'},  // ° ± ≤ ≥
    {0x03C0, '{'}, {0x00A3, '}'},                                // π £
    {0x00B7, '~'}, {0x2219, '~'},                                // · ∙
    {0x2192, '+'}, {0x2190, ','}, {0x2191, '-'}, {0x2193, '.'},  // → ← ↑ ↓
};

// Finding nothing is a normal outcome: the caller then falls back to the question mark.
std::optional<char> LineDrawingLetter(char32_t glyph) {
    for (const LineDrawing& l : kLineDrawing) {
        if (l.glyph == glyph) return l.letter;
    }
    return std::nullopt;
}

}  // namespace

bool CodesetSendsUtf8(std::string_view codeset) {
    // Compared without case and punctuation: "UTF-8", "utf8" and "UTF_8" are one.
    std::string key;
    // "ANSI_X3.4-1968" comes out as "ansix341968". The casts to unsigned char matter because the
    // character functions are undefined for negative values other than EOF.
    for (const char c : codeset) {
        if (std::isalnum(static_cast<unsigned char>(c))) {
            key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    // These must be written in the reduced form, lower case without punctuation, or they could
    // never match. The whole key has to be equal: "ISO-8859-1" becomes "iso88591" and is refused.
    for (const char* name : {"", "utf8", "ansix341968", "ansix341986", "ascii", "usascii", "iso646us",
                             "646", "ibm367", "cp367"}) {
        if (key == name) return true;
    }
    return false;
}

CodesetGlyphs DeriveCodesetGlyphs(const CodesetEncoder& encode) {
    CodesetGlyphs out;
    for (int b = 0; b < 256; ++b) {
        CodesetGlyph& shown = out.forByte[b];
        if (b == 0 || b == ' ') {
            shown.character = U' ';
            continue;
        }
        const char32_t glyph = GlyphForByte(static_cast<uint8_t>(b));
        const std::optional<uint8_t> encoded = encode(glyph);
        // The encoded byte is only tested, not stored; what is kept is the code point. A result
        // such as 7 or 127 counts as no character, and the glyph goes on to the line-drawing
        // lookup.
        if (encoded && *encoded >= 32 && *encoded != 127) {
            shown.character = glyph;
        } else if (const std::optional<char> letter = LineDrawingLetter(glyph)) {
            // The flag and the letter belong together: U+2500 is stored as 'q', which without the
            // flag would mean a plain q.
            shown.lineDrawing = true;
            shown.character = static_cast<unsigned char>(*letter);
        } else {
            shown.character = U'?';
        }
    }
    return out;
}

CodesetUpperHalf DeriveCodesetUpperHalf(const CodesetDecoder& decode) {
    CodesetUpperHalf out{};
    for (int b = 0x80; b < 0x100; ++b) {
        // Byte 0xE9 lands at index 0x69. The counter is an int because a uint8_t could never reach
        // the end value 0x100.
        out[b - 0x80] = decode(static_cast<uint8_t>(b)).value_or(0);
    }
    return out;
}

}  // namespace lorvan

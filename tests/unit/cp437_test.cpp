/*
 * Checks the two directions of the byte and glyph mapping against outside evidence and against
 * each other. GlyphForByte is compared with iconv for the upper half and with a table of chosen
 * glyphs for both halves. ByteForGlyph is then fed its results to prove the round trip, and
 * finally takes characters as a user types them. The tests share no state, so their order does not
 * matter.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>

namespace lorvan {
namespace {

// The C library's own code page 437 decoder, as an independent reference for
// the upper half (it gives control codes, not glyphs, below 0x80).
char32_t ReferenceGlyph(uint8_t byte) {
    // Naming the byte order keeps iconv from writing a byte order mark, so one character fills
    // exactly four bytes.
    iconv_t cd = iconv_open("UTF-32LE", "CP437");
    if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
    char in[1] = {static_cast<char>(byte)};
    unsigned char out[8] = {};
    char* inp = in;
    char* outp = reinterpret_cast<char*>(out);
    size_t inLeft = 1, outLeft = sizeof out;
    const size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    iconv_close(cd);
    // Of the 8 bytes of room, 4 left means exactly one code point was written. The 0 returned
    // otherwise marks failure.
    if (r == static_cast<size_t>(-1) || outLeft != 4) return 0;
    // The last byte is widened before its shift, because a value of 0x80 or more would not fit a
    // signed int there.
    return out[0] | out[1] << 8 | out[2] << 16 | static_cast<char32_t>(out[3]) << 24;
}

TEST(Cp437, UpperHalfMatchesTheLibraryDecoder) {
    if (ReferenceGlyph(0x82) == 0) GTEST_SKIP() << "no CP437 converter in this C library";
    // The counter is an int: a uint8_t would wrap from 0xFF to 0 and the loop would not end.
    for (int b = 0x80; b <= 0xFF; ++b) {
        EXPECT_EQ(ReferenceGlyph(static_cast<uint8_t>(b)), GlyphForByte(static_cast<uint8_t>(b)))
            << "byte " << std::hex << b;
    }
}

TEST(Cp437, KnownGlyphs) {
    const struct {
        uint8_t byte;
        char32_t glyph;
    } cases[] = {
        {0x00, U' '}, {0x20, U' '}, {0x41, U'A'}, {0x7E, U'~'}, {0x01, U'☺'},      {0x07, U'•'},
        {0x0A, U'◙'}, {0x0D, U'♪'}, {0x18, U'↑'}, {0x19, U'↓'}, {0x1A, U'→'},      {0x1B, U'←'},
        {0x1F, U'▼'}, {0x7F, U'⌂'}, {0x82, U'é'}, {0x9E, U'₧'}, {0xB0, U'░'},      {0xC9, U'╔'},
        {0xCD, U'═'}, {0xDB, U'█'}, {0xE1, U'ß'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.glyph, GlyphForByte(c.byte)) << "byte " << std::hex << int(c.byte);
    }
}

TEST(Cp437, EveryByteButZeroHasItsOwnGlyph) {
    for (int b = 1; b <= 0xFF; ++b) {
        const auto back = ByteForGlyph(GlyphForByte(static_cast<uint8_t>(b)));
        ASSERT_TRUE(back.has_value()) << "byte " << std::hex << b;
        EXPECT_EQ(b, *back) << "byte " << std::hex << b;
    }
    // Byte 0 shows the blank of 32, so its glyph leads back to 32.
    EXPECT_EQ(uint8_t{0x20}, ByteForGlyph(GlyphForByte(0)));
}

TEST(Cp437, NoGlyphIsAControlCharacter) {
    for (int b = 0; b <= 0xFF; ++b) {
        const char32_t g = GlyphForByte(static_cast<uint8_t>(b));
        // Both control ranges and DEL are excluded, but 0xA0 is allowed because byte 0xFF shows
        // it.
        EXPECT_FALSE(g < 0x20 || (g >= 0x7F && g < 0xA0)) << "byte " << std::hex << b;
    }
}

TEST(Cp437, TypedCharacters) {
    const struct {
        char32_t typed;
        std::optional<uint8_t> byte;
    } cases[] = {
        {U'a', 0x61},         {U'\r', 0x0D},        {U'\x7F', 0x7F},       {U'é', 0x82},
        {U'Ç', 0x80},         {U'ü', 0x81},         {U'ÿ', 0x98},          {U'½', 0xAB},
        {U'═', 0xCD},         {U'↑', 0x18},         {U'⌂', 0x7F},          {U'β', 0xE1},
        {U'μ', 0xE6},         {U'µ', 0xE6},  // look-alikes typed for ß and µ
        {U'€', std::nullopt}, {U'õ', std::nullopt}, {U'中', std::nullopt}, {U'\U0001F600', std::nullopt},
        {U'¤', std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.byte, ByteForGlyph(c.typed)) << "code point " << std::hex << uint32_t(c.typed);
    }
}

}  // namespace
}  // namespace lorvan

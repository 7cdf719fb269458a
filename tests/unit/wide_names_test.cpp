#include "platform/wide_names.h"

#include <gtest/gtest.h>

#include "platform/cp437.h"

namespace lorvan {
namespace {

TEST(WideNames, NamesToCodePage437AndBack) {
    const struct {
        std::u16string wide;
        std::string bytes;
        bool roundTrip;  // the bytes give the same name back
    } kCases[] = {
        {u"VORDANE.VDN", "VORDANE.VDN", true},
        {u"C:\\Catalogi\\Zo\u00EB.txt", "C:\\Catalogi\\Zo\x89.txt", true},  // ë is 0x89
        {u"\u00C7a \u03A9 \u2591", "\x80" "a \xEA \xB0", true},            // Ç, Ω, a shade
        {u"\u263A.txt", "\x01.txt", true},                                   // a picture glyph's byte
        {u"prijs \u20AC", "prijs ?", false},                                // no euro sign in 437
        {u"\U0001F600x", "?x", false},                                       // a surrogate pair is one '?'
        {std::u16string(u"a") + char16_t(0xD800) + u"b", "a?b", false},     // a broken surrogate
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(c.bytes, Cp437FromUtf16(c.wide)) << c.bytes;
        if (c.roundTrip) {
            EXPECT_EQ(c.wide, Utf16FromCp437(c.bytes)) << c.bytes;
        }
    }
}

TEST(WideNames, EveryByteOfAWindowsNameComesBackAsItsGlyph) {
    // Bytes 1-31 stand for their picture glyphs (no Windows name holds control
    // characters); every byte above the blank is its glyph, ASCII itself.
    for (int b = 1; b <= 255; ++b) {
        const std::string one(1, static_cast<char>(b));
        const std::u16string wide = Utf16FromCp437(one);
        ASSERT_EQ(1u, wide.size());
        const char32_t expected = b >= 0x20 && b < 0x7F ? char32_t(b) : GlyphForByte(static_cast<uint8_t>(b));
        EXPECT_EQ(expected, char32_t(wide[0])) << b;
        EXPECT_EQ(one, Cp437FromUtf16(wide)) << b;
    }
}

}  // namespace
}  // namespace lorvan

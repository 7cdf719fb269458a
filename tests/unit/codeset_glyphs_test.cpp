/*
 * Checks the table that tells how each byte of the PC code page is shown on a terminal whose
 * codeset isn't sent UTF-8. A test gives DeriveCodesetGlyphs an encoder, finds a glyph's entry in
 * the table through its code page byte, and compares the entry, written as a short string, with
 * the expected one. The same derivation is run with Latin-1, CP1252, ASCII and code page encoders,
 * so differences between the tables come from the encoder alone. The names of codesets that do get
 * UTF-8, and the table made from a decoder for the bytes from 0x80 up, are checked separately.
 */
#include "platform/codeset_glyphs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/cp437.h"
#include "support/codesets.h"

namespace lorvan {
namespace {

// The letters of the VT100 line-drawing set, and the few ncurses adds for
// the PC's block and arrows (drawn as '#' '>' '<' '^' 'v' where a terminal
// lacks them).
constexpr std::string_view kLineDrawingLetters = "`afgjklmnqtuvwxyz{|}~0+,-.";

// A glyph as "c:" and its code point in hex, or "ld:" and the letter.
std::string Describe(const CodesetGlyph& g) {
    char buffer[32];
    if (g.lineDrawing) {
        // The letter is held as a char32_t, which %c does not take, hence the cast.
        std::snprintf(buffer, sizeof buffer, "ld:%c", static_cast<char>(g.character));
    } else {
        std::snprintf(buffer, sizeof buffer, "c:%X", static_cast<unsigned>(g.character));
    }
    return buffer;
}

// Lets the cases name glyphs instead of code page bytes. A glyph the code page lacks is recorded
// as a failure and gives 0, so the test goes on with byte 0's entry instead of reading an empty
// optional.
uint8_t Byte(char32_t glyph) {
    const auto b = ByteForGlyph(glyph);
    EXPECT_TRUE(b.has_value()) << std::hex << static_cast<unsigned>(glyph);
    return b.value_or(0);
}

// Letter case does not matter, nor the hyphen in UTF-8, but the whole name has to match: "UTF-8x"
// and "ASCII-ish" are refused. ASCII's names and the empty name count as UTF-8 too.
TEST(CodesetGlyphs, CodesetsThatAreSentUtf8) {
    const struct {
        const char* name;
        bool utf8;
    } cases[] = {
        {"UTF-8", true},       {"utf8", true},       {"utf-8", true},      {"UTF8", true},
        {"ANSI_X3.4-1968", true}, {"ansi_x3.4-1968", true}, {"ANSI_X3.4-1986", true},
        {"ASCII", true},       {"US-ASCII", true},   {"646", true},        {"", true},
        {"ISO-8859-1", false}, {"ISO8859-1", false}, {"ISO-8859-15", false}, {"CP1252", false},
        {"KOI8-R", false},     {"EUC-JP", false},    {"GB18030", false},   {"UTF-16", false},
        {"UTF-8x", false},     {"ASCII-ish", false}, {"IBM437", false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.utf8, CodesetSendsUtf8(c.name)) << c.name;
}

// The cases fix an order of choice: the codeset's own character first, then a line-drawing letter,
// then '?' (3F). So '·' stays B7 although the line-drawing set has '~' for it, '∙' becomes that
// '~', and '☺', which neither has, becomes '?'.
TEST(CodesetGlyphs, Latin1ShowsItsOwnGlyphsAndLinesThroughTheLineDrawingSet) {
    const CodesetGlyphs glyphs = DeriveCodesetGlyphs(test::EncodeLatin1);
    const struct {
        char32_t glyph;
        const char* shown;
    } cases[] = {
        {U'A', "c:41"},  {U'~', "c:7E"},  {U'é', "c:E9"},  {U'Ç', "c:C7"},  {U'ß', "c:DF"},
        {U'½', "c:BD"},  {U'¼', "c:BC"},  {U'£', "c:A3"},  {U'°', "c:B0"},  {U'±', "c:B1"},
        {U'·', "c:B7"},  {U'²', "c:B2"},  {U'¬', "c:AC"},  {U'¶', "c:B6"},  {U'§', "c:A7"},
        {U'\u00A0', "c:A0"}, {U'╔', "ld:l"}, {U'═', "ld:q"}, {U'║', "ld:x"}, {U'─', "ld:q"},
        {U'│', "ld:x"},  {U'┼', "ld:n"},  {U'█', "ld:0"},  {U'▀', "ld:0"},  {U'░', "ld:a"},
        {U'▒', "ld:a"},  {U'▓', "ld:a"},  {U'π', "ld:{"},  {U'≥', "ld:z"},  {U'≤', "ld:y"},
        {U'∙', "ld:~"},  {U'♦', "ld:`"},  {U'↑', "ld:-"},  {U'→', "ld:+"},  {U'☺', "c:3F"},
        {U'α', "c:3F"},  {U'ε', "c:3F"},  {U'⌂', "c:3F"},  {U'•', "c:3F"},  {U'ƒ', "c:3F"},
        {U'■', "c:3F"},  {U'≡', "c:3F"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.shown, Describe(glyphs[Byte(c.glyph)])) << std::hex << static_cast<unsigned>(c.glyph);
    }
    // Byte 0 is shown as a space, not as '?'.
    EXPECT_EQ("c:20", Describe(glyphs[0]));
    EXPECT_EQ("c:20", Describe(glyphs[' ']));
}

TEST(CodesetGlyphs, DoubleAndMixedLinesAreDrawnSingle) {
    const CodesetGlyphs glyphs = DeriveCodesetGlyphs(test::EncodeLatin1);
    const struct {
        char letter;
        std::u32string_view glyphs;
    } cases[] = {
        {'q', U"─═"},    {'x', U"│║"},    {'l', U"┌╒╓╔"}, {'k', U"┐╕╖╗"}, {'m', U"└╘╙╚"}, {'j', U"┘╛╜╝"},
        {'t', U"├╞╟╠"}, {'u', U"┤╡╢╣"}, {'w', U"┬╤╥╦"}, {'v', U"┴╧╨╩"}, {'n', U"┼╪╫╬"},
    };
    // Counts the glyphs tried, 40 in all: two each for 'q' and 'x', four for each of the other
    // nine letters. It equals the code page's own count below only if the table leaves none out.
    size_t covered = 0;
    for (const auto& c : cases) {
        for (const char32_t g : c.glyphs) {
            const CodesetGlyph& shown = glyphs[Byte(g)];
            EXPECT_TRUE(shown.lineDrawing) << std::hex << static_cast<unsigned>(g);
            EXPECT_EQ(static_cast<char32_t>(c.letter), shown.character) << std::hex << static_cast<unsigned>(g);
            ++covered;
        }
    }
    // Every box-drawing glyph of the code page is one of them.
    size_t boxGlyphs = 0;
    // An int, since a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int b = 0; b < 256; ++b) {
        const char32_t g = GlyphForByte(static_cast<uint8_t>(b));
        // The Unicode box-drawing block. Shades and solid blocks such as U+2591 and U+2588 lie
        // beyond it and are not counted.
        if (g >= 0x2500 && g <= 0x257F) ++boxGlyphs;
    }
    EXPECT_EQ(boxGlyphs, covered);
}

// Every byte's glyph takes one cell: a blank, '?', a character the codeset
// gives as one printable byte, or a letter of the line-drawing set.
void ExpectOneCellEach(const CodesetGlyphs& glyphs, const CodesetEncoder& encode, const char* codeset) {
    for (int b = 0; b < 256; ++b) {
        const CodesetGlyph& g = glyphs[static_cast<uint8_t>(b)];
        if (g.lineDrawing) {
            EXPECT_NE(std::string_view::npos,
                      kLineDrawingLetters.find(static_cast<char>(g.character)))
                << codeset << ", byte " << std::hex << b << ": " << Describe(g);
            // The cast to char above drops the high bits, so 0x171 would pass there as 'q'; this
            // catches it.
            EXPECT_LT(g.character, 0x80u);
        } else {
            const auto encoded = encode(g.character);
            // A fatal check, because the lines below read the optional. It leaves only this
            // function, so the caller still goes on to its next codeset.
            ASSERT_TRUE(encoded.has_value()) << codeset << ", byte " << std::hex << b << ": " << Describe(g);
            EXPECT_GE(*encoded, 32) << codeset << ", byte " << std::hex << b;
            EXPECT_NE(*encoded, 127) << codeset << ", byte " << std::hex << b;
            // Either the byte's own glyph, or a stand-in for it.
            const bool own = g.character == GlyphForByte(static_cast<uint8_t>(b));
            EXPECT_TRUE(own || g.character == U'?' || g.character == U' ')
                << codeset << ", byte " << std::hex << b << ": " << Describe(g);
        }
    }
}

// Each call needs the same encoder twice: once to derive the table, once to judge it.
TEST(CodesetGlyphs, EveryByteTakesOneCell) {
    ExpectOneCellEach(DeriveCodesetGlyphs(test::EncodeLatin1), test::EncodeLatin1, "Latin-1");
    ExpectOneCellEach(DeriveCodesetGlyphs(test::EncodeCp1252), test::EncodeCp1252, "CP1252");
    ExpectOneCellEach(DeriveCodesetGlyphs(test::EncodeAscii), test::EncodeAscii, "ASCII");
}

TEST(CodesetGlyphs, AsciiAloneLeavesTheLineDrawingSetOrAQuestionMark) {
    const CodesetGlyphs glyphs = DeriveCodesetGlyphs(test::EncodeAscii);
    for (int b = 0; b < 256; ++b) {
        const CodesetGlyph& g = glyphs[static_cast<uint8_t>(b)];
        if (b >= 0x21 && b <= 0x7E) {
            EXPECT_FALSE(g.lineDrawing) << "byte " << std::hex << b;
            EXPECT_EQ(static_cast<char32_t>(b), g.character) << "byte " << std::hex << b;
        } else if (b != 0 && b != ' ') {
            // Bytes 0 and 32 are left out because they are shown as blanks, which are neither of
            // these two.
            EXPECT_TRUE(g.lineDrawing || g.character == U'?') << "byte " << std::hex << b << ": " << Describe(g);
        }
    }
    // The symbols Latin-1 has come through the line-drawing set here.
    EXPECT_EQ("ld:}", Describe(glyphs[Byte(U'£')]));
    EXPECT_EQ("ld:f", Describe(glyphs[Byte(U'°')]));
    EXPECT_EQ("ld:g", Describe(glyphs[Byte(U'±')]));
    EXPECT_EQ("ld:~", Describe(glyphs[Byte(U'·')]));
    EXPECT_EQ("c:3F", Describe(glyphs[Byte(U'é')]));
    EXPECT_EQ("c:3F", Describe(glyphs[Byte(U'½')]));
}

TEST(CodesetGlyphs, TheDerivationFollowsTheEncoder) {
    const CodesetGlyphs latin1 = DeriveCodesetGlyphs(test::EncodeLatin1);
    const CodesetGlyphs cp1252 = DeriveCodesetGlyphs(test::EncodeCp1252);
    // CP1252 has these in 0x80-0x9F, where Latin-1 has control codes.
    for (const char32_t g : {U'ƒ', U'•'}) {
        EXPECT_EQ("c:3F", Describe(latin1[Byte(g)]));
        // The entry holds the Unicode code point, not the codeset's byte: 'ƒ' is U+0192 here,
        // though CP1252 sends it as 0x83.
        EXPECT_EQ(std::string("c:") + (g == U'ƒ' ? "192" : "2022"), Describe(cp1252[Byte(g)]));
    }
    EXPECT_EQ("c:E9", Describe(cp1252[Byte(U'é')]));
    EXPECT_EQ("ld:l", Describe(cp1252[Byte(U'╔')]));

    // A codeset that has the box glyphs themselves (as KOI8-R and code page
    // 437 do) shows them as they are; bytes it gives below 32 or as 127 are
    // control codes there, not glyphs.
    const CodesetGlyphs pc = DeriveCodesetGlyphs([](char32_t cp) { return ByteForGlyph(cp); });
    EXPECT_EQ("c:2554", Describe(pc[Byte(U'╔')]));
    EXPECT_EQ("c:2591", Describe(pc[Byte(U'░')]));
    EXPECT_EQ("c:3B1", Describe(pc[Byte(U'α')]));
    EXPECT_EQ("c:3F", Describe(pc[0x01]));   // ☺
    // The encoder gives 0x18 here, which is 24 and so refused like 0x01, but the line-drawing set
    // has an up arrow to fall back on.
    EXPECT_EQ("ld:-", Describe(pc[0x18]));   // ↑
    EXPECT_EQ("c:3F", Describe(pc[0x7F]));   // ⌂
}

// The table starts at byte 0x80, so a byte's index is the byte less 0x80: 0xE9 is at 0x69. A byte
// the decoder has no character for, such as 0x81, holds 0.
TEST(CodesetGlyphs, UpperHalfFollowsTheDecoder) {
    const CodesetUpperHalf cp1252 = DeriveCodesetUpperHalf(test::DecodeCp1252);
    EXPECT_EQ(U'€', cp1252[0x80 - 0x80]);
    EXPECT_EQ(char32_t{0}, cp1252[0x81 - 0x80]);
    EXPECT_EQ(U'ƒ', cp1252[0x83 - 0x80]);
    EXPECT_EQ(U'é', cp1252[0xE9 - 0x80]);
    EXPECT_EQ(U'ÿ', cp1252[0xFF - 0x80]);
    const CodesetUpperHalf none = DeriveCodesetUpperHalf([](uint8_t) { return std::optional<char32_t>{}; });
    for (const char32_t cp : none) EXPECT_EQ(char32_t{0}, cp);
}

}  // namespace
}  // namespace lorvan

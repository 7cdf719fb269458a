#include "platform/cell_style.h"

#include <gtest/gtest.h>

namespace lorvan {
namespace {

TEST(CellStyle, CgaColoursHaveTheirAnsiNumbers) {
    // CGA order: black, blue, green, cyan, red, magenta, brown, light grey, then bright.
    // ANSI order: black, red, green, yellow, blue, magenta, cyan, white.
    const int ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (int cga = 0; cga < 16; ++cga) EXPECT_EQ(ansi[cga], AnsiColour(cga)) << cga;
}

CellStyle Colours(int fg, int bg, bool bold = false) {
    CellStyle s;
    s.foreground = fg;
    s.background = bg;
    s.bold = bold;
    return s;
}

CellStyle Mono(bool bold, bool underline = false, bool reverse = false, bool invisible = false) {
    CellStyle s;
    s.bold = bold;
    s.underline = underline;
    s.reverse = reverse;
    s.invisible = invisible;
    return s;
}

TEST(CellStyle, AttributesOnEachKindOfTerminal) {
    const struct {
        uint8_t attribute;
        ColourDepth depth;
        CellStyle style;
    } cases[] = {
        {0x17, ColourDepth::kSixteen, Colours(7, 4)},   // normal pair: light grey on blue
        {0x0E, ColourDepth::kSixteen, Colours(11, 0)},  // highlight pair: yellow on black
        {0x0A, ColourDepth::kSixteen, Colours(10, 0)},  // search hit: light green on black
        {0x07, ColourDepth::kSixteen, Colours(7, 0)},
        {0x00, ColourDepth::kSixteen, Colours(0, 0)},   // black on black is still explicit
        {0xCE, ColourDepth::kSixteen, Colours(11, 1)},  // blink bit: red background, no blink
        {0x17, ColourDepth::kTwoFiftySix, Colours(248, 19)},  // #A8A8A8 on #0000AF
        {0x0E, ColourDepth::kTwoFiftySix, Colours(227, 16)},  // #FFFF5F on #000000
        {0x1F, ColourDepth::kTwoFiftySix, Colours(231, 19)},  // the bright line: #FFFFFF on #0000AF
        {0x0A, ColourDepth::kTwoFiftySix, Colours(83, 16)},   // #5FFF5F on #000000
        {0xC6, ColourDepth::kTwoFiftySix, Colours(130, 124)}, // brown #AF5F00 on #AF0000, no blink
        {0x17, ColourDepth::kEight, Colours(7, 4)},
        {0x0E, ColourDepth::kEight, Colours(3, 0, true)},  // bright as bold
        {0x0A, ColourDepth::kEight, Colours(2, 0, true)},
        {0x17, ColourDepth::kMonochrome, Mono(false)},
        {0x07, ColourDepth::kMonochrome, Mono(false)},
        {0x0E, ColourDepth::kMonochrome, Mono(true)},        // intensity as bold
        {0x09, ColourDepth::kMonochrome, Mono(true, true)},  // search hit in mode 7: bold underline
        {0x01, ColourDepth::kMonochrome, Mono(false, true)},
        {0x70, ColourDepth::kMonochrome, Mono(false, false, true)},
        {0x00, ColourDepth::kMonochrome, Mono(false, false, false, true)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.style, StyleForAttribute(c.attribute, c.depth))
            << "attribute " << std::hex << int(c.attribute) << " depth " << int(c.depth);
    }
}

TEST(CellStyle, EachPcColourIsItsNearestEntryOutsideTheThemedSixteen) {
    // Worked out by hand from the cube's levels (0, 5F, 87, AF, D7, FF) and
    // the grey ramp (8 + 10k): dark grey #555555 is nearer grey #585858 than
    // the cube's #5F5F5F, light grey #AAAAAA nearer #A8A8A8 than #AFAFAF.
    const int expected[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};
    for (int cga = 0; cga < 16; ++cga) {
        EXPECT_EQ(expected[cga], PaletteColour(cga)) << "CGA colour " << cga;
        EXPECT_GE(PaletteColour(cga), 16) << "a themeable colour for CGA colour " << cga;
    }
}

}  // namespace
}  // namespace lorvan

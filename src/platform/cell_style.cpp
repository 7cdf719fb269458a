/*
 * Splits a PC attribute byte into a foreground and a background and, by colour depth, turns them
 * into the nearest entries of the 256-colour palette, into ANSI numbers with two bits swapped, or
 * into text properties alone. The palette search measures nearness as squared distance in RGB.
 * Nothing is kept between calls, so their order is free.
 */
#include "platform/cell_style.h"

namespace lorvan {

namespace {

// The PC's 16 colours in CGA order.
constexpr uint32_t kPcColours[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The six levels of each channel in the 256-colour cube (entries 16-231).
constexpr int kCubeLevels[6] = {0x00, 0x5F, 0x87, 0xAF, 0xD7, 0xFF};

int Channel(uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); }

int Distance(uint32_t a, int r, int g, int b) {
    const int dr = Channel(a, 16) - r, dg = Channel(a, 8) - g, db = Channel(a, 0) - b;
    return dr * dr + dg * dg + db * db;
}

int NearestCubeLevel(int value) {
    int best = 0;
    for (int i = 1; i < 6; ++i) {
        const int d = kCubeLevels[i] - value, bestD = kCubeLevels[best] - value;
        // Squaring drops the sign of the difference; on a tie the lower level stays.
        if (d * d < bestD * bestD) best = i;
    }
    return best;
}

}  // namespace

// Bits 0 and 2 change places while bits 1 and 3 stay: brown, 6, becomes 3.
int AnsiColour(int cgaColour) { return (cgaColour & 0x0A) | ((cgaColour & 1) << 2) | ((cgaColour >> 2) & 1); }

uint32_t PcColourValue(int cgaColour) { return kPcColours[cgaColour & 0x0F]; }

int PaletteColour(int cgaColour) {
    const uint32_t rgb = PcColourValue(cgaColour);
    // The nearest cube entry is the nearest level of each channel.
    const int r = NearestCubeLevel(Channel(rgb, 16)), g = NearestCubeLevel(Channel(rgb, 8)),
              b = NearestCubeLevel(Channel(rgb, 0));
    int best = 16 + 36 * r + 6 * g + b;
    int bestDistance = Distance(rgb, kCubeLevels[r], kCubeLevels[g], kCubeLevels[b]);
    // The grey ramp: 24 greys from 8 in steps of 10.
    for (int k = 0; k < 24; ++k) {
        const int grey = 8 + 10 * k;
        const int d = Distance(rgb, grey, grey, grey);
        // Light grey, 0xAAAAAA, starts at cube entry 145 with distance 75; grey 168 is only 12
        // away, so entry 248 wins. A tie keeps the cube entry.
        if (d < bestDistance) {
            bestDistance = d;
            best = 232 + k;
        }
    }
    return best;
}

CellStyle StyleForAttribute(uint8_t attribute, ColourDepth depth) {
    const int foreground = attribute & 0x0F;
    // Bit 7 is dropped, so a background is 0 to 7 at every depth.
    const int background = (attribute >> 4) & 0x07;
    CellStyle style;
    switch (depth) {
        case ColourDepth::kTwoFiftySix:
            style.foreground = PaletteColour(foreground);
            style.background = PaletteColour(background);
            break;
        case ColourDepth::kSixteen:
            style.foreground = AnsiColour(foreground);
            style.background = AnsiColour(background);
            break;
        case ColourDepth::kEight:
            // The intensity bit moves from the number into bold: yellow, 14, becomes colour 3 in
            // bold.
            style.foreground = AnsiColour(foreground & 7);
            style.background = AnsiColour(background);
            style.bold = (foreground & 8) != 0;
            break;
        case ColourDepth::kMonochrome: {
            // Intensity and bit 7 are masked out, so 08h still counts as invisible and 78h as
            // reverse, each with bold set as well.
            const int colours = attribute & 0x77;
            style.bold = (foreground & 8) != 0;
            if (colours == 0x00) {
                style.invisible = true;
            } else if (colours == 0x70) {
                style.reverse = true;
            } else if ((foreground & 7) == 1) {
                style.underline = true;
            }
            break;
        }
    }
    return style;
}

}  // namespace lorvan

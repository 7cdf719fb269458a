/*
 * Turns one attribute byte into drawing choices for the terminal's colour depth: colour terminals
 * get both numbers through AnsiColour, monochrome ones only the four flags.
 */
#include "platform/cell_style.h"

namespace lorvan {

// Bits 1 and 3 stay while bits 0 and 2 change places: 6 becomes 3, 12 becomes 9.
int AnsiColour(int cgaColour) { return (cgaColour & 0x0A) | ((cgaColour & 1) << 2) | ((cgaColour >> 2) & 1); }

CellStyle StyleForAttribute(uint8_t attribute, ColourDepth depth) {
    const int foreground = attribute & 0x0F;
    const int background = (attribute >> 4) & 0x07;
    CellStyle style;
    switch (depth) {
        case ColourDepth::kSixteen:
            style.foreground = AnsiColour(foreground);
            style.background = AnsiColour(background);
            break;
        case ColourDepth::kEight:
            style.foreground = AnsiColour(foreground & 7);
            style.background = AnsiColour(background);
            style.bold = (foreground & 8) != 0;
            break;
        case ColourDepth::kMonochrome: {
            // The mask leaves out intensity and bit 7, so 78h is bold and reverse, and 08h is
            // still invisible.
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

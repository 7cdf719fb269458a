// How one PC attribute byte (bits 0-3 foreground, 4-6 background, CGA colour
// order) is drawn on a terminal with 256, 16, 8 or no colours: terminal colour
// numbers, and bold, underline and reverse where colours run short. Blink is
// not shown.
#pragma once

#include <cstdint>

namespace lorvan {

enum class ColourDepth { kMonochrome, kEight, kSixteen, kTwoFiftySix };

struct CellStyle {
    int foreground = -1;  // terminal colour number; -1 on a monochrome terminal
    int background = -1;  // terminal colour number; -1 on a monochrome terminal
    bool bold = false;
    bool underline = false;
    bool reverse = false;
    bool invisible = false;  // shown as a blank
    bool operator==(const CellStyle&) const = default;
};

// The ANSI number of a CGA colour 0-15 (CGA counts blue as bit 0 and red as
// bit 2, ANSI the other way round; bit 3, intensity, stays).
int AnsiColour(int cgaColour);

// The PC's own value of a CGA colour 0-15 as 0xRRGGBB (blue 0x0000AA, brown
// 0xAA5500, light grey 0xAAAAAA, yellow 0xFFFF55, ...).
uint32_t PcColourValue(int cgaColour);

// The entry of the 256-colour palette's cube (16-231) or grey ramp (232-255)
// nearest the PC's value of a CGA colour: never one of the 16 entries that
// terminal themes redefine.
int PaletteColour(int cgaColour);

// Colour terminals get both colours explicitly, never the terminal's own; with
// 256 colours they are the PC's values as near as the palette has them; with
// 8 colours a bright foreground is its dark colour in bold. Monochrome follows
// the monochrome PC display: intensity is bold, foreground 1 underlines (so
// the search hit, 09h, is bold underline), 70h is reverse, 00h invisible.
CellStyle StyleForAttribute(uint8_t attribute, ColourDepth depth);

}  // namespace lorvan

// How one PC attribute byte (bits 0-3 foreground, 4-6 background, CGA colour
// order) is drawn on a terminal with 16, 8 or no colours: ANSI colour numbers,
// and bold, underline and reverse where colours run short. Blink is not shown.
#pragma once

#include <cstdint>

namespace lorvan {

enum class ColourDepth { kMonochrome, kEight, kSixteen };

struct CellStyle {
    int foreground = -1;  // ANSI colour 0-15; -1 on a monochrome terminal
    int background = -1;  // ANSI colour 0-7; -1 on a monochrome terminal
    bool bold = false;
    bool underline = false;
    bool reverse = false;
    bool invisible = false;  // shown as a blank
    bool operator==(const CellStyle&) const = default;
};

// The ANSI number of a CGA colour 0-15 (CGA counts blue as bit 0 and red as
// bit 2, ANSI the other way round; bit 3, intensity, stays).
int AnsiColour(int cgaColour);

// Colour terminals get both colours explicitly, never the terminal's own; with
// 8 colours a bright foreground is its dark colour in bold. Monochrome follows
// the monochrome PC display: intensity is bold, foreground 1 underlines (so
// the search hit, 09h, is bold underline), 70h is reverse, 00h invisible.
CellStyle StyleForAttribute(uint8_t attribute, ColourDepth depth);

}  // namespace lorvan

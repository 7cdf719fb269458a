// The caseless scan of the current window: the first match of the search
// text between two TextBuffer positions (folded with UpperCaseChar, the one
// case folding of the search), and the line that holds a position. None of
// them draws, reads the file or changes the window or its line table.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "lines/caseless_finder.h"  // UpperCaseChar, the one case folding

namespace lorvan {

// The text with UpperCaseChar applied to every character.
std::string UpperCaseText(std::string_view text);

// The lowest position p from startPos on at which the upper-cased `text`
// (length L) matches the TextBuffer caselessly, candidates running up to
// endPos - L, so a match ends at endPos - 1 at the latest; -1 when there is none.
// scanPos is left at the match + 1; after a scan that found nothing at
// endPos - L + 2; when startPos is past the last candidate (or the text is
// empty or longer than endPos) nothing is read and it stays at startPos.
int16_t ScanCaseless(std::string_view text, uint16_t startPos, uint16_t endPos, uint16_t& scanPos);

// The first LineTable line whose last position is at or after pos: the line
// holding pos, lineCount when no line reaches it, 1 when lineCount is 0 or 1.
uint16_t LineOfPosition(uint16_t pos);

}  // namespace lorvan

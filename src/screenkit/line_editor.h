// The line editor: one text typed and corrected in a rectangular field of the
// screen, handed back on Enter (or as the one character ESC on ESC), and the
// prompt line that asks a question on row 25 and edits the answer after it.
// Works only through the console; colours and cursor shape are the caller's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lorvan {

// What EditLine and PromptForText give back when ESC ends the edit.
inline const std::string kEscapeAnswer(1, '\x1b');

// Edits a text of at most maxLength characters in the field with corners
// (left, top) and (right, bottom), screen coordinates; free positions up to
// maxLength show fillChar. The field's bottom-right cell is never written
// (maxLength is held below the field's size). Returns with the text window
// the whole screen; the field keeps showing the last state of the text.
std::string EditLine(uint8_t left, uint8_t top, uint8_t right, uint8_t bottom, uint8_t maxLength,
                     std::string_view initialText, uint8_t fillChar, bool startAtHome);

// Writes prompt (at most 77 characters) on row 25 and edits the answer in the
// rest of the row. Then putRowBack puts row 25 back (the caller's key bar: it
// runs with the whole screen as the text window, the normal colours and the
// cursor hidden). Returns with the text window at rows 2-24.
std::string PromptForText(std::string_view prompt, void (*putRowBack)());

}  // namespace lorvan

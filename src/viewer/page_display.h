// Puts the viewer on the screen: text rows by direct cell writes, the title
// line with the bottom line's number, the key bar, messages and signals.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lorvan {

inline constexpr std::string_view kKeyBarText =
    " F1=informatie  Z=zoeken  V=verderzoeken  PgUp/PgDn/Home/End=blader  ESC=DOS  ";

// Forgets the title cells kept for the line number, as a fresh program has it.
void ResetPageDisplay();

void PutCell();
void PutBrightCell();
void PutHitCell();
// Draws LineTable entry bottomLine on row drawRow from column 1 (characters only).
void DrawBufferLine();
void DrawBrightSpan(uint16_t pos, uint16_t count, uint16_t limit);
void DrawHitSpan(uint16_t pos, uint16_t count, uint16_t limit);
// Clears rows 2-24 and draws the up to 23 lines after bottomLine.
void DrawPage();
void ShowLineNumber();
void DrawTitleLine(const std::string& dir);
void DrawKeyBar();
void RefuseBeep();
void AlertTone();
// Shows text on row 25 with the alert tone until a key is waiting (not read).
void ShowMessage(std::string_view text);

}  // namespace lorvan

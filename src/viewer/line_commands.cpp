#include "viewer/line_commands.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/console.h"
#include "screenkit/line_editor.h"
#include "screenkit/video.h"
#include "viewer/number_syntax.h"
#include "viewer/file_change.h"
#include "viewer/page_display.h"
#include "viewer/go_to_line.h"
#include "viewer/paging.h"
#include "viewer/viewer_state.h"

namespace lorvan {

namespace {

constexpr uint8_t kArrowUpGlyph = 24;
constexpr uint8_t kArrowDownGlyph = 25;
constexpr int32_t kSlowestSpeed = 1;
constexpr int32_t kFastestSpeed = 100;
constexpr int32_t kPollsPerSpeedStep = 50;

// Writes text on row 25 in the highlight colours, over the whole row.
void WriteStatusRow(std::string_view before, std::string_view after) {
    MoveCursor(1, kScreenRows);
    SetHighlightColours();
    ClearToLineEnd();
    WriteText(before);
    WriteChar(kArrowUpGlyph);
    WriteText(" of ");
    WriteChar(kArrowDownGlyph);
    WriteText(after);
    SetNormalColours();
}

// The direction question: ESC, or an arrow key up or down; the rest is read
// and ignored.
uint8_t ReadDirection() {
    for (;;) {
        const uint8_t key = ReadKey();
        if (key == kKeyEsc) return key;
        if (key == 0) {
            const uint8_t code = ReadKey();
            if (code == scan::kUp || code == scan::kDown) return code;
        }
    }
}

bool CanScroll(uint8_t command) {
    if (command == scan::kUp) return viewer.bottomLine > kPageLines;
    if (command == scan::kDown) return viewer.bottomLine < viewer.lineCount;
    return false;
}

// The pause between two lines, counted in keyboard polls. A key read here
// is tested by its value alone, so the plain H and P turn the direction as
// the arrows do; ESC ends the pause at once.
void PauseBetweenLines(uint8_t& command) {
    for (int32_t i = 1; i <= viewer.scrollDelay && command != kKeyEsc; ++i) {
        if (!KeyWaiting()) continue;
        uint8_t key = ReadKey();
        if (key == 0) key = ReadKey();
        if (key == kKeyEsc || key == scan::kUp || key == scan::kDown) command = key;
    }
}

}  // namespace

void GoToLineCommand() {
    std::string answer = PromptForText(" Naar Regel? ", DrawKeyBar);
    answer.erase(0, std::min(answer.find_first_not_of(' '), answer.size()));
    if (answer.empty() || answer == kEscapeAnswer) return;
    const bool relative = answer[0] == '+' || answer[0] == '-';
    const auto n = ConvertLineNumber(answer);
    if (!n) {
        ShowMessage(" Opgegeven getal niet correct.");
        return;
    }
    // The file may have changed: a relative target counts from the page as it
    // is now; a look that fails fails G as its read would.
    if (LookAtFile() == FileChange::Failed) {
        ShowMessage(" File kon niet ingelezen worden.");
        return;
    }
    // Line numbers are 64-bit: a relative target is held at the limits.
    const int64_t target = relative ? RelativeLine(viewer.bottomLineNumber, *n) : *n;
    GoToLine(target, viewer.opOk);
    if (!viewer.opOk) ShowMessage(" File kon niet ingelezen worden.");
}

void AutoScrollCommand() {
    SetScreenWindow();
    WriteStatusRow(" Naar Boven of Naar Onder rollen? (type ", ") ");
    ShowCursor();
    uint8_t command = ReadDirection();
    HideCursor();
    WriteStatusRow(" Stop Scrollen: ESC, Richting wijzigen: ", "  ");
    SetPageWindow();
    while (CanScroll(command)) {
        if (command == scan::kUp) {
            LineUp();
        } else {
            LineDown();
        }
        PauseBetweenLines(command);
    }
    SetScreenWindow();
    DrawKeyBar();
    SetPageWindow();
}

void ScrollSpeedCommand() {
    const int32_t speed = kFastestSpeed - (viewer.scrollDelay - 1) / kPollsPerSpeedStep;
    const std::string answer = PromptForText(" Scrol-Snelheid? (1..100, nu: " + std::to_string(speed) + ") ", DrawKeyBar);
    if (answer.empty() || answer == kEscapeAnswer) return;
    const auto n = ConvertNumber(answer);
    if (!n || *n < kSlowestSpeed) {
        ShowMessage(" Opgegeven Scrol-Snelheid niet correct.");
        return;
    }
    viewer.scrollDelay = (kFastestSpeed - std::min(*n, kFastestSpeed)) * kPollsPerSpeedStep + 1;
}

}  // namespace lorvan

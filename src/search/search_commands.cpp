// A run shares one SearchState between its steps: where the next scan
// begins, the line number of the window's first line, and the window the
// page on screen belongs to, which is loaded again when the run has moved on
// past it and ends without a further hit.
#include "search/search_commands.h"

#include <string>

#include "platform/console.h"
#include "screenkit/line_editor.h"
#include "screenkit/video.h"
#include "search/match_scan.h"
#include "search/search_forward.h"
#include "viewer/page_display.h"
#include "viewer/paging.h"
#include "viewer/text_window.h"
#include "viewer/viewer_state.h"

namespace lorvan {

namespace {

// The page runs from bottomLine - 22 to bottomLine; a run starts at its top line.
constexpr int kPageAbove = kPageLines - 1;
// The V question of a long text shortens the text to fit columns 1-78: the
// key bar that follows the answer writes columns 1-78 and 80 and leaves 79
// as it stands.
constexpr size_t kQuestionWidth = kScreenColumns - 2;

// No further hit: the text stays until a key is waiting (left for the command
// loop), and the window of the page on screen comes back if the run moved on.
void EndWithoutHit(SearchState& state) {
    ShowStatusText(" Te zoeken tekst niet (meer) gevonden.");
    WaitUntilKeyWaiting();
    if (state.savedOffset != viewer.windowOffset) {
        bool ok = false;
        // bottomLine and bottomLineNumber still describe the page on screen,
        // which was drawn from that window.
        LoadWindow(state.savedOffset, ok, viewer.bottomLineNumber - viewer.bottomLine + 1, viewer.bottomLine);
        if (!ok) {
            ShowMessage(" Bladzijde op scherm niet in te lezen.");
            MarkPageWindowLost(state.savedOffset, viewer.bottomLineNumber - viewer.bottomLine + 1);
        }
    }
    SetScreenWindow();
}

}  // namespace

void ShowStatusText(std::string_view text) {
    MoveCursor(1, kScreenRows);
    SetHighlightColours();
    ClearToLineEnd();
    WriteText(text);
    SetNormalColours();
}

uint8_t WaitForKeyChoice(uint8_t key1, uint8_t key2) {
    ShowCursor();
    uint8_t key = ' ';
    while (key != key1 && key != key2 && key != kKeyEsc) {
        key = ReadKey();
        if (key == 0) {
            ReadKey();  // the scan code of an extended key, dropped
        } else {
            key = UpperCaseChar(key);
        }
    }
    HideCursor();
    DrawKeyBar();
    return key;
}

void RunSearch() {
    SearchState state;
    state.matchLength = static_cast<uint8_t>(viewer.searchText.size());
    state.savedOffset = viewer.windowOffset;
    // An empty window, or no text to look for (V before any Z): nothing to find.
    if (viewer.lineCount == 0 || state.matchLength == 0) {
        ShowStatusText(" Zoeken.... ");
        EndWithoutHit(state);
        return;
    }
    const int top = viewer.bottomLine > kPageAbove ? viewer.bottomLine - kPageAbove : 1;
    state.lineBase = viewer.bottomLineNumber - viewer.bottomLine + 1;
    // The first scan also looks at the last byte of the line above the page.
    ScanWindowFrom(state, viewer.lineTable[top].first - 1);
    state.found = true;
    while (state.found && !state.stopRequested) {
        ShowStatusText(" Zoeken.... ");
        SearchForward(state);
        if (state.found) {
            ShowStatusText(" Return voor volgende zoek, ESC voor stoppen met zoeken.");
            if (WaitForKeyChoice(kKeyEnter, kKeyEnter) == kKeyEsc) state.stopRequested = true;
            state.savedOffset = viewer.windowOffset;
            DrawKeyBar();
        } else {
            EndWithoutHit(state);
        }
    }
}

void SearchCommand() {
    SetScreenWindow();
    const std::string answer = PromptForText(" Zoeken naar: ", DrawKeyBar);
    SetScreenWindow();
    if (!answer.empty() && answer != kEscapeAnswer) {
        DrawKeyBar();
        viewer.searchText = UpperCaseText(answer);
        RunSearch();
    }
    DrawKeyBar();
    SetPageWindow();
}

void SearchAgainCommand() {
    SetScreenWindow();
    const std::string head = " Zoeken: \"";
    const std::string tail = "\" ?(j/n)";
    std::string text = viewer.searchText;
    if (head.size() + text.size() + tail.size() > kQuestionWidth) text.resize(kQuestionWidth - head.size() - tail.size());
    ShowStatusText(head + text + tail);
    if (WaitForKeyChoice('J', 'N') == 'J') RunSearch();
    DrawKeyBar();
    SetPageWindow();
}

}  // namespace lorvan

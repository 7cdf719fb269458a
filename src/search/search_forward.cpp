// A move on makes LineTable line kSearchCarryFirst the new window's line 1:
// the old lines kSearchCarryFirst to kMaxLines are lines 1 to
// kSearchCarriedLines again, and the scan resumes L + 1 positions before the
// new line kSearchResumeLine, so a match that ran into the old window's last
// bytes is found now and none that was found is found twice.
#include "search/search_forward.h"

#include <algorithm>
#include <cassert>

#include "platform/console.h"
#include "screenkit/video.h"
#include "search/hit_page.h"
#include "search/match_scan.h"
#include "viewer/file_change.h"
#include "viewer/page_display.h"
#include "viewer/paging.h"
#include "viewer/text_window.h"
#include "viewer/viewer_state.h"
#include "viewer/window_numbers.h"

namespace lorvan {

namespace {

SearchMove currentMove = MoveInBlocks;

}  // namespace

void UseSearchMove(SearchMove move) { currentMove = move ? move : MoveInBlocks; }

void ScanWindowFrom(SearchState& state, int startPos) {
    state.startPos = static_cast<uint16_t>(std::max(startPos, 1));
    state.scanPos = state.startPos;
    // A match ends two bytes before the end of the window's last line at the
    // latest (a CR LF may stand there; the next window finds what ends in
    // them); in the window that holds the end of the file it may end on the
    // file's last byte, and no byte after that one is read.
    const uint16_t last = viewer.lineTable[viewer.lineCount].last;
    state.endPos = static_cast<uint16_t>(WindowHoldsFileEnd() ? last + 1 : last - 1);
}

void MoveOneWindow(SearchState& state) {
    // A window that does not hold the end of the file has all kMaxLines lines.
    assert(viewer.lineCount == kMaxLines);
    const LineEntry& from = viewer.lineTable[kSearchCarryFirst];
    // The new window must hold again what the old one carries over.
    LoadWindow(viewer.windowOffset + from.first - 1, state.loadOk, state.lineBase + kSearchStride,
               kSearchCarriedLines);
    if (!state.loadOk) {
        ShowMessage(" File kon verderop niet gelezen worden.");
        SetScreenWindow();
        state.stopRequested = true;
        return;
    }
    state.lineBase += kSearchStride;
    ScanWindowFrom(state, viewer.lineTable[kSearchResumeLine].first - state.matchLength - 1);
}

void SearchForward(SearchState& state) {
    const int length = state.matchLength;
    state.scanPos = state.startPos;
    state.found = false;
    state.loadOk = true;
    for (;;) {
        if (state.found || !state.loadOk || state.stopRequested) return;
        // No candidate is left whose match would end on or before the file's last byte.
        if (viewer.windowOffset + state.scanPos + length > viewer.fileSize + 1) return;
        const std::string& text = viewer.searchText;
        state.hitPos = ScanCaseless(text, state.startPos, state.endPos, state.scanPos);
        if (state.hitPos >= 0) {
            state.found = true;
            const auto hitPos = static_cast<uint16_t>(state.hitPos);
            viewer.bottomLine = LineOfPosition(hitPos);
            viewer.bottomLineNumber = state.lineBase + viewer.bottomLine - 1;
            state.hitColumn = static_cast<uint16_t>(hitPos + 1 - viewer.lineTable[viewer.bottomLine].first);
            RefillForward();  // may make the hit line entry kReloadBottom of a window further on
            state.lineBase = viewer.bottomLineNumber - viewer.bottomLine + 1;
            ScanWindowFrom(state, viewer.lineTable[viewer.bottomLine].first + state.hitColumn);
            ShowHitPage(state.matchLength, state.hitColumn);
        } else {
            // Before it moves on past the window it holds, the run looks at the
            // file (once a command): a window renewed by a change is scanned
            // again from where this step began, or from the page's top.
            int64_t from = viewer.windowOffset + state.startPos - 1;
            const SearchLook look = LookBeforeSearchMoves(from);
            if (look == SearchLook::Failed) {
                state.stopRequested = true;  // as a move that could not be read
            } else if (look == SearchLook::Renewed) {
                if (viewer.lineCount == 0) return;
                state.lineBase = viewer.windowFirstLine;
                state.savedOffset = viewer.windowOffset;
                ScanWindowFrom(state, static_cast<int>(from - viewer.windowOffset + 1));
            } else if (!WindowHoldsFileEnd()) {
                currentMove(state);
            } else {
                return;  // the window holds the end of the file: nothing further
            }
        }
    }
}

}  // namespace lorvan

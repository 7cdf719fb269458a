// One step of a search run: from the scan position on to the next hit, which
// is shown on a page of its own, or to the end of the file. The window moves
// on only forward, each move carrying over the last kSearchCarriedLines lines
// of the window before, so no occurrence near a window's end is lost or found
// twice.
#pragma once

#include <cstdint>

namespace lorvan {

struct SearchState {
    uint8_t matchLength = 0;  // L, the length of the search text
    uint16_t startPos = 1;    // where the next scan begins
    uint16_t endPos = 0;      // the scan's upper limit: LineTable[lineCount].last - 1, + 1 at the file's end
    uint16_t scanPos = 1;     // where the last scan stopped
    int16_t hitPos = -1;      // first byte of the last hit
    uint16_t hitColumn = 0;   // 1-based offset of the hit in its line
    int64_t lineBase = 1;     // absolute number of LineTable entry 1 of the window
    bool found = false;
    bool stopRequested = false;
    bool loadOk = true;
    int64_t savedOffset = 0;  // windowOffset of the window the page on screen was drawn from
};

// How a run moves on from a window that holds no further hit and is not the
// end of the file. Both leave the run in the same state; only the cost differs.
using SearchMove = void (*)(SearchState& state);
// One window at a time, as the run's rules describe it: the reference.
void MoveOneWindow(SearchState& state);
// Straight to the window in which the one-window moves would next find a hit
// (or the last window), found by counting lines and looking for the text in
// large blocks: what the program runs.
void MoveInBlocks(SearchState& state);

// The way the program moves; a fresh program moves in blocks.
void UseSearchMove(SearchMove move);

// Scans on from state.startPos; on a hit draws its page (found set), else
// moves on until the end of the file or a failed read (stopRequested set).
void SearchForward(SearchState& state);

// Sets endPos for the window now loaded (a match ends two bytes before its
// last line's end at the latest, or on the file's last byte in the window
// that holds the end of the file); startPos and scanPos at `startPos`.
void ScanWindowFrom(SearchState& state, int startPos);

}  // namespace lorvan

// The run's moves one window at a time form a chain: window j starts at line
// s + kSearchStride j and scans from L + 1 bytes before its line
// kSearchResumeLine up to the end of its line kMaxLines (less the last two
// bytes and the text's length; the window that holds the end of the file
// scans to the file's last byte). The ranges follow each other without a
// gap, so the window that finds the next match M is the first of the chain
// whose line kMaxLines + 1 starts at or after M + L + 2, or
// the first that holds the end of the file. One count finds it: it counts
// the lines on in large blocks, keeping the checkpoints and far lines of
// every line the windows before it index, while the vector finder looks for
// the text in the same blocks, and it stops at the line that holds byte
// M + L + 1. Only that window is loaded; the run then goes on from there by
// its own steps, exactly as after moves of one window.
#include <algorithm>

#include "lines/caseless_finder.h"
#include "platform/console.h"
#include "screenkit/video.h"
#include "search/search_forward.h"
#include "viewer/far_lines.h"
#include "viewer/file_survey.h"
#include "viewer/page_display.h"
#include "viewer/stepping.h"
#include "viewer/text_window.h"
#include "viewer/viewer_state.h"
#include "viewer/window_numbers.h"

namespace lorvan {

namespace {

// The lines of a window whose last line is not the end of the file.
constexpr int kWindowLines = kMaxLines;

// The first window of the chain from `first` none of whose lines
// kMaxLines + 1 starts before line `beyond`: the window the chain stops in,
// when line `beyond` is the first line the chain's windows must reach.
int64_t StopWindow(int64_t first, int64_t beyond) {
    const int64_t past = beyond - kWindowLines - first;  // the stride times the windows left behind
    return past <= 0 ? first : first + (past + kSearchStride - 1) / kSearchStride * kSearchStride;
}

// The windows the chain left behind, from `first` to the one before
// `stopWindow`, ended at their lines kMaxLines: the highest of those lines the
// checkpoints reach is the highest line seen, as their loads would leave it.
void NoteWindowsLeft(int64_t first, int64_t stopWindow) {
    const int64_t reach = kCheckpointedLines + kPageLines - 1;  // the last line SetHighestLineSeen takes
    const int64_t left = (stopWindow - first) / kSearchStride;
    if (left <= 0 || first + kWindowLines - 1 > reach) return;
    const int64_t last = std::min(left - 1, (reach - (kWindowLines - 1) - first) / kSearchStride);
    SetHighestLineSeen(first + kSearchStride * last + kWindowLines - 1);
}

}  // namespace

void MoveInBlocks(SearchState& state) {
    const int length = state.matchLength;
    // The next window of the chain: this one's line kSearchCarryFirst is its line 1.
    const int64_t first = state.lineBase + kSearchStride;
    const int64_t offset = viewer.windowOffset + viewer.lineTable[kSearchCarryFirst].first - 1;
    // Its scan begins L + 1 bytes before its line kSearchResumeLine, this
    // window's line kSearchStride + kSearchResumeLine.
    const int64_t resume = viewer.windowOffset + viewer.lineTable[kSearchStride + kSearchResumeLine].first - 1;
    const CaselessFinder finder(viewer.searchText);
    RecordingCount count;
    bool counted = true;
    int64_t beyond = 0;  // the first line the chain's windows must reach
    {
        StartFileSurvey(offset, first);
        // A window finds a match M when its line kMaxLines + 1 starts after byte M + L + 1.
        const CountAheadScope ahead(fileSurvey, &finder, std::max(offset, resume - length - 1), length + 1);
        count.IndexesAtLeastTo(0);
        count.CountTo(INT64_MAX);
        counted = !fileSurvey.readFailed();
        // At the line that holds byte M + L + 1, or one past the file's last line.
        beyond = fileSurvey.stoppedAtMatch() ? fileSurvey.line() + 1 : fileSurvey.line();
    }
    int64_t window = StopWindow(first, beyond);
    NoteWindowsLeft(first, window);
    int64_t windowOffset = offset;
    // A failed block read is a failed move: the run ends without a hit.
    if (counted && window != first) counted = LocateLine(window, windowOffset);
    if (counted) LoadWindow(windowOffset, state.loadOk, window, kSearchCarriedLines);
    if (!counted || !state.loadOk) {
        state.loadOk = false;
        ShowMessage(" File kon verderop niet gelezen worden.");
        SetScreenWindow();
        state.stopRequested = true;
        return;
    }
    state.lineBase = window;
    ScanWindowFrom(state, viewer.lineTable[kSearchResumeLine].first - length - 1);
}

}  // namespace lorvan

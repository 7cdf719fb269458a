// The run's moves one window at a time form a chain: window j starts at line
// s + 183 j and scans from 46 lines into it up to the end of its line 230
// (less the last two bytes and the text's length); the ranges overlap, so the
// window that finds the next match is the first whose range ends at or after
// it. One pass counts the lines of that chain in large blocks, recording the
// checkpoints and far lines the windows would have, while a vector search
// looks for the text in the same blocks; only the window the chain would
// find the match in (or its last window) is loaded. The run then goes on
// from there by its own steps, exactly as after one-window moves.
#include <algorithm>

#include "platform/console.h"
#include "screenkit/video.h"
#include "search/caseless_finder.h"
#include "search/search_forward.h"
#include "viewer/far_lines.h"
#include "viewer/line_counter.h"
#include "viewer/line_survey.h"
#include "viewer/page_display.h"
#include "viewer/stepping.h"
#include "viewer/text_window.h"
#include "viewer/viewer_state.h"

namespace lorvan {

namespace {

// The lines of a window whose last line is not the end of the file.
constexpr int kWindowLines = kMaxLines;
// The most bytes the lines from a window's line 184 to its line 230 span: 47
// lines of 80 characters and a two-byte line end each.
constexpr int64_t kCarriedLinesBytes = (kWindowLines - kSearchStride) * (kLineChars + 2);

// Looks for the text in every block the counter reads, from a file offset on.
class BlockSearch final : public FirstMatchWatcher, public RecordingCount {
public:
    BlockSearch(const CaselessFinder& finder, int64_t from) : FirstMatchWatcher(finder, from) {}

    void OnBlock(const uint8_t* data, int64_t offset, int length) override {
        BusyTick();  // Ctrl-C, resizes and signals act during a long search
        FirstMatchWatcher::OnBlock(data, offset, length);
    }

    int64_t hit() const { return match(); }
    int64_t scannedTo() const { return from(); }
};

// The bytes a window's stride of lines spans at most.
constexpr int64_t kStrideBytes = int64_t{kSearchStride} * (kLineChars + 2);

// How many windows of the chain from `first` (starting at `offset`) the run
// passes over with certainty that none finds a match: every one's scan ends
// before the first match the survey knows of, and the file goes on beyond.
// Only beyond the checkpoints' reach, where a window leaves no checkpoint.
int64_t WindowsClearOfMatches(const BlockSearch& search, int64_t first, int64_t offset, int length) {
    if (!lineCounter.surveying() || search.hit() >= 0 || first <= kCheckpointedLines) return 0;
    const int64_t bound = lineCounter.SurveyedMatchBound() - 2 - length;
    return std::max<int64_t>(0, (bound - offset - kCarriedLinesBytes - 1) / kStrideBytes);
}

}  // namespace

void MoveInBlocks(SearchState& state) {
    const int length = state.matchLength;
    // The next window of the chain: this one's line 184 is its line 1.
    int64_t first = state.lineBase + kSearchStride;
    int64_t offset = viewer.windowOffset + viewer.lineTable[kSearchCarryFirst].first - 1;
    // Its scan begins L + 1 bytes before its line 46, this window's line 229.
    const int64_t resume = viewer.windowOffset + viewer.lineTable[kSearchStride + kSearchResumeLine].first - 1;
    const CaselessFinder finder(viewer.searchText);
    BlockSearch search(finder, std::max(offset, resume - length - 1));
    bool counted = true;
    {
        lineCounter.Start(offset, first);
        lineCounter.Watch(&search);
        const SurveyScope survey(lineCounter, &finder, search.scannedTo());
        for (;;) {
            // Far from the next match the survey knows of, a run of windows is
            // passed over with one count: none of them would find anything.
            if (const int64_t windows = WindowsClearOfMatches(search, first, offset, length); windows >= 2) {
                search.SkipFarLinesBefore(first + kSearchStride * windows + kWindowLines - kSearchStride);
                const bool passed = search.CountTo(first + kSearchStride * windows);
                search.SkipFarLinesBefore(0);
                if (!passed) break;
                // The run's last window was indexed to its line 230, the line after it its successor's line 47.
                NoteLinesIndexed(first + kSearchStride * windows + kWindowLines - kSearchStride);
                first += kSearchStride * windows;
                offset = lineCounter.offset();
                continue;
            }
            // The chain's next window starts at this one's line 184; this one's
            // scan ends with its line 230, where the line after it begins.
            if (!search.CountTo(first + kSearchStride)) break;
            const int64_t nextOffset = lineCounter.offset();
            // When the bytes read reach beyond this window's line 230 and none
            // of its candidates is a match, the chain goes on: the count need
            // not stop at that line to learn where the window's scan ends.
            const int64_t reach = nextOffset + kCarriedLinesBytes;
            if (search.hit() < 0 && lineCounter.blockOffset() + lineCounter.blockLength() > reach &&
                search.scannedTo() > reach - 2 - length && RecordingCount::PassLine(first + kWindowLines)) {
                SetHighestLineSeen(first + kWindowLines - 1);
                first += kSearchStride;
                offset = nextOffset;
                continue;
            }
            // The line after this window's last is the next window's line 47:
            // kept only when the chain goes on to that window.
            if (!search.CountTo(first + kWindowLines, false)) break;
            const int64_t scanEnd = lineCounter.offset() - 2 - length;  // the last candidate
            if (search.hit() >= 0 && search.hit() <= scanEnd) break;
            search.RecordCurrentLine();
            SetHighestLineSeen(first + kWindowLines - 1);  // the chain loaded it and moved on
            first += kSearchStride;
            offset = nextOffset;
        }
        counted = !lineCounter.readFailed();
        lineCounter.Watch(nullptr);
    }
    ResolveFarLines();
    // A failed block read is a failed move: the run ends without a hit.
    if (counted) LoadWindow(offset, state.loadOk, first, kMaxLines - kSearchCarryFirst + 1);
    if (!counted || !state.loadOk) {
        state.loadOk = false;
        ShowMessage(" File kon verderop niet gelezen worden.");
        SetScreenWindow();
        state.stopRequested = true;
        return;
    }
    state.lineBase = first;
    ScanWindowFrom(state, viewer.lineTable[kSearchResumeLine].first - length - 1);
}

}  // namespace lorvan

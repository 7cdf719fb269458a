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
#include "viewer/line_counter.h"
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
class BlockSearch final : public BlockWatcher, public RecordingCount {
public:
    BlockSearch(const std::string& text, int64_t from) : finder_(text), scanFrom_(from) {}

    void OnBlock(const uint8_t* data, int64_t offset, int length) override {
        BusyTick();  // Ctrl-C, resizes and signals act during a long search
        if (hit_ >= 0) return;
        const int64_t end = offset + length;
        const int64_t from = std::max(scanFrom_, offset);
        if (end - from < static_cast<int64_t>(finder_.length())) return;
        const int64_t at = finder_.Find(data + (from - offset), static_cast<size_t>(end - from));
        if (at >= 0) {
            hit_ = from + at;
        } else {
            // A match may still begin in the last length - 1 bytes.
            scanFrom_ = end - static_cast<int64_t>(finder_.length()) + 1;
        }
    }

    int64_t hit() const { return hit_; }
    // Every match that begins before this offset has been looked for.
    int64_t scannedTo() const { return scanFrom_; }

private:
    CaselessFinder finder_;
    int64_t scanFrom_;
    int64_t hit_ = -1;
};

}  // namespace

void MoveInBlocks(SearchState& state) {
    const int length = state.matchLength;
    // The next window of the chain: this one's line 184 is its line 1.
    int64_t first = state.lineBase + kSearchStride;
    int64_t offset = viewer.windowOffset + viewer.lineTable[kSearchCarryFirst].first - 1;
    // Its scan begins L + 1 bytes before its line 46, this window's line 229.
    const int64_t resume = viewer.windowOffset + viewer.lineTable[kSearchStride + kSearchResumeLine].first - 1;
    BlockSearch search(viewer.searchText, std::max(offset, resume - length - 1));
    bool counted = true;
    {
        lineCounter.Start(offset, first);
        lineCounter.Watch(&search);
        for (;;) {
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

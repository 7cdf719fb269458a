// The walk reloads as the page would while moving down line by line: the
// first reload when fewer than 24 lines remain below the bottom line, and from
// then on a window every kWindowStride lines, each starting kTwoPages lines
// above the bottom.
// So the window the walk ends in is the first of that row of windows that
// holds the end of the file or from which the target needs no more reload;
// counting the lines in blocks finds it, records the checkpoints and far lines
// the skipped windows would have recorded, and loads only that one window.
#include "viewer/stepping.h"

#include <algorithm>
#include <optional>

#include "platform/console.h"
#include "viewer/far_lines.h"
#include "viewer/file_survey.h"
#include "viewer/page_display.h"
#include "viewer/paging.h"
#include "viewer/text_window.h"
#include "viewer/viewer_state.h"
#include "viewer/window_numbers.h"

namespace lorvan {

namespace {

// The next line at or after `line` whose start the tables keep (at a far-line
// spacing of `farSpacing` when that is wider than the present one).
int64_t NextRecordedLine(int64_t line, int64_t farSpacing = 0) {
    if (line <= kCheckpointedLines) return (line + kPageLines - 1) / kPageLines * kPageLines;
    return NextFarLine(line, farSpacing);
}

void RecordLineStart(int64_t line, int64_t offset) {
    NoteLinesIndexed(line);
    if (line <= kCheckpointedLines) {
        if (line % kPageLines == 0 && viewer.checkpointTable[line / kPageLines] == 0) {
            viewer.checkpointTable[line / kPageLines] = offset;
        }
    } else {
        RecordFarLine(line, offset);
    }
}

// The title counts up while the lines are counted, once a block.
class BlockWalk : public RecordingCount {
public:
    explicit BlockWalk(int64_t target) : target_(target), bottomLineNumber_(viewer.bottomLineNumber) {}
    ~BlockWalk() override { viewer.bottomLineNumber = bottomLineNumber_; }

private:
    void OnBlocksRead() override {
        viewer.bottomLineNumber = std::min(fileSurvey.line(), target_);
        ShowLineNumber();
        viewer.bottomLineNumber = bottomLineNumber_;
        BusyTick();
    }

    int64_t target_;
    int64_t bottomLineNumber_;
};

bool FailWalk() {
    viewer.opOk = false;
    ShowMessage(" File kon verderop niet gelezen worden.");
    return false;
}

// How many windows from `first` (the count standing at its successor's start,
// `nextOffset`) the walk to `target` leaves one after the other, each for the
// next, with no doubt that every one's count reaches its successor's
// successor: 0 when fewer than two. Only where a window's end no longer
// touches the highest line seen.
int64_t WindowsToPassOver(int64_t first, int64_t nextOffset, int64_t target) {
    if (first <= kCheckpointedLines) return 0;
    const int64_t byBytes = (viewer.fileSize - nextOffset - 1) / kWalkStrideBytes;
    const int64_t byTarget = (target - first - (kReloadEntry - 1)) / kWindowStride;
    const int64_t windows = std::min(byBytes, byTarget);
    return windows >= 2 ? windows : 0;
}

// How a run of windows passed over ended.
struct WindowRun {
    enum Outcome { Passed, ReadFailed, FileEnded } outcome;
    int64_t lastOffset;  // Passed: where the window after the run starts
};

// Passes over `windows` windows from `first`, as one window at a time would:
// window j's count goes on to line first + kWindowStride (j + 2), keeping
// that line's start, and then the window counts as indexed up to its line
// kMaxLines. The run's count ends where the last window's did; the far lines
// on the way are kept. A failed read leaves what the windows' own counts
// would have left.
WindowRun PassOverWindows(RecordingCount& walk, int64_t first, int64_t windows) {
    const int64_t last = first + kWindowStride * windows;
    int64_t lastOffset = -1;
    bool counted = walk.CountTo(last);
    if (counted) {
        lastOffset = fileSurvey.offset();
        counted = walk.CountTo(last + kWindowStride);
    }
    // The last window's count kept the start of line last + kWindowStride,
    // beyond the lines of them all.
    if (counted) return {WindowRun::Passed, lastOffset};
    if (!fileSurvey.readFailed()) return {WindowRun::FileEnded, -1};
    // The windows whose counts got to their end: a count ends at a line with
    // at least one byte read.
    const int64_t at = fileSurvey.line();
    const bool held = fileSurvey.offset() < fileSurvey.blockOffset() + fileSurvey.blockLength();
    int64_t done = std::clamp((at - first) / kWindowStride - 2, int64_t{-1}, windows - 1);
    if (done >= 0 && first + kWindowStride * (done + 2) == at && !held) --done;
    // The next window's count failed; it was indexed to its line kMaxLines if the
    // count got past that line.
    const int64_t failed = first + kWindowStride * (done + 1);
    if (at > failed + kMaxLines) {
        NoteLinesIndexed(failed + kMaxLines);
    } else if (done >= 0) {
        NoteLinesIndexed(failed + kWindowStride);
    }
    return {WindowRun::ReadFailed, -1};
}

// A window of the walk in blocks: its first line, the offset it starts at,
// and the lines its load must hold.
struct WalkWindow {
    int64_t first;
    int64_t offset;
    int minLines;
};

// The window the page's first reload ahead on the way to `target` loads:
// none when the walk needs no reload (the page is on the window's last line
// or the target, the target comes before the step that reloads, or the
// window holds the end of the file).
std::optional<WalkWindow> FirstReloadAhead(int64_t target) {
    const int bottom = viewer.bottomLine;
    const int count = viewer.lineCount;
    const int64_t number = viewer.bottomLineNumber;
    if (bottom >= count || number >= target) return std::nullopt;
    // The entry whose step brings the first reload, and the number of that line.
    const int reloadAt = std::max({bottom + 1, count - kPageLines, kReloadBottom});
    const int64_t reloadLine = number + (reloadAt - bottom);
    if (WindowHoldsFileEnd() || reloadAt > count || reloadLine > target) return std::nullopt;
    return WalkWindow{reloadLine - kTwoPages, viewer.windowOffset + viewer.lineTable[reloadAt - kTwoPages].first - 1,
                      kReloadBottom};
}

// Moves the page on towards `target` within the window, to its last line at most.
void StepWithinWindow(int64_t target) {
    const int64_t steps = std::min<int64_t>(target - viewer.bottomLineNumber, viewer.lineCount - viewer.bottomLine);
    if (steps <= 0) return;
    viewer.bottomLine = static_cast<uint16_t>(viewer.bottomLine + steps);
    viewer.bottomLineNumber += steps;
}

// How a step of the count from window to window ended: the count goes on
// from the window it stands in, ends in it, or a read failed.
enum class WalkStep { GoesOn, Ends, ReadFailed };

// Counts on to the start of the window after the one from line `first`.
WalkStep CountToNextWindow(RecordingCount& walk, int64_t first) {
    if (walk.CountTo(first + kWindowStride)) return WalkStep::GoesOn;
    return fileSurvey.readFailed() ? WalkStep::ReadFailed : WalkStep::Ends;
}

// Passes over a run of `windows` windows from `at` with two stops; `at`
// becomes the window after the run. Where the file proves shorter than it
// was, the count starts again from `at` (in `ahead`) and goes on window by
// window from then on (`runs` false).
WalkStep PassOverRun(RecordingCount& walk, std::optional<CountAheadScope>& ahead, WalkWindow& at, int64_t windows,
                     bool& runs) {
    const WindowRun run = PassOverWindows(walk, at.first, windows);
    switch (run.outcome) {
        case WindowRun::Passed:
            at.first += kWindowStride * windows;
            at.offset = run.lastOffset;
            return WalkStep::GoesOn;
        case WindowRun::ReadFailed:
            return WalkStep::ReadFailed;
        case WindowRun::FileEnded:
            break;
    }
    StartFileSurvey(at.offset, at.first);
    ahead.emplace(fileSurvey);
    runs = false;
    return CountToNextWindow(walk, at.first);
}

// Leaves window `at` for the next one, which starts at `nextOffset` where
// the count stands, as its reload ahead would: the count goes on to the
// start of the window after next when the walk leaves the next one too,
// else to the next one's end. `at` becomes the next window unless the file
// ends first.
WalkStep LeaveWindow(RecordingCount& walk, int64_t target, WalkWindow& at, int64_t nextOffset) {
    const bool leavesNext = at.first + kWindowStride + kReloadEntry - 1 <= target;
    const int64_t lastLine = at.first + kMaxLines;
    const bool counted = walk.CountTo(leavesNext ? at.first + 2 * kWindowStride : lastLine);
    // A count that ran into the end of the file stands one past its
    // last line: line first + kMaxLines exists when it got beyond it.
    if (!counted && fileSurvey.line() <= lastLine) {
        return fileSurvey.readFailed() ? WalkStep::ReadFailed : WalkStep::Ends;
    }
    if (leavesNext) NoteLinesIndexed(lastLine);
    SetHighestLineSeen(lastLine - 1);
    at = {at.first + kWindowStride, nextOffset, kReloadBottom};
    if (!leavesNext) return WalkStep::Ends;
    if (!counted) return fileSurvey.readFailed() ? WalkStep::ReadFailed : WalkStep::Ends;
    return WalkStep::GoesOn;
}

// Counts the lines from window `at` on to the window the walk to `target`
// ends in, keeping the checkpoints and far lines the windows passed over
// would keep, and leaves `at` on that window. False when a read failed (its
// message shown).
bool CountToLastWindow(int64_t target, WalkWindow& at, bool windowRuns) {
    BlockWalk walk(target);
    StartFileSurvey(at.offset, at.first);
    std::optional<CountAheadScope> ahead(std::in_place, fileSurvey);
    // The walk indexes at least up to its target or the end of the file.
    walk.IndexesAtLeastTo(target);
    // Window `first` is left for the next one when the walk reaches its
    // entry kReloadEntry before the target and the window does not hold
    // the end of the file, that is when line first + kMaxLines exists.
    // The count stops at line first + kWindowStride of each window (the
    // next one's start) and goes on from there to the next window's,
    // passing line first + kMaxLines on the way; only for the window it
    // may end in does it stop at first + kMaxLines.
    if (at.first + kReloadEntry - 1 > target) return true;
    WalkStep step = CountToNextWindow(walk, at.first);
    bool runs = windowRuns;
    while (step == WalkStep::GoesOn) {
        const int64_t nextOffset = fileSurvey.offset();
        // Far from the end of the file and of the walk, a run of windows is
        // passed over with two stops instead of one a window.
        const int64_t windows = runs ? WindowsToPassOver(at.first, nextOffset, target) : 0;
        step = windows > 0 ? PassOverRun(walk, ahead, at, windows, runs) : LeaveWindow(walk, target, at, nextOffset);
    }
    return step == WalkStep::ReadFailed ? FailWalk() : true;
}

}  // namespace

bool RecordingCount::CountTo(int64_t line, bool recordLast) {
    for (int64_t passed = fileSurvey.line(); passed < line;) {
        const int64_t stop = std::min(line, NextRecordedLine(passed + 1, SpacingAtTheEnd()));
        if (!fileSurvey.AdvanceTo(stop)) return false;
        passed = fileSurvey.line();
        if (recordLast || stop != line) RecordLineStart(fileSurvey.line(), fileSurvey.offset());
        if (fileSurvey.progress() != progressSeen_) {
            progressSeen_ = fileSurvey.progress();
            OnBlocksRead();
        }
        if (fileSurvey.stoppedAtMatch()) break;
    }
    return true;
}

bool RecordingCount::CountToOffset(int64_t offset) {
    for (;;) {
        // Where the count will end is not known, so no stop is left out for
        // a spacing the table may yet have: a far line it drops later is dropped then.
        const int64_t stop = NextRecordedLine(fileSurvey.line() + 1);
        if (!fileSurvey.AdvanceToEither(stop, offset)) return false;
        const bool atStop = fileSurvey.line() == stop;
        if (atStop) RecordLineStart(fileSurvey.line(), fileSurvey.offset());
        if (fileSurvey.progress() != progressSeen_) {
            progressSeen_ = fileSurvey.progress();
            OnBlocksRead();
        }
        // Short of the stop, or on the line that starts at the offset: the line that holds it.
        if (!atStop || fileSurvey.offset() == offset) return true;
    }
}

int64_t RecordingCount::SpacingAtTheEnd() const {
    // The lines of a finer spacing go when the table doubles its spacing.
    const int64_t sure = target_ > 0 ? std::min(target_, fileSurvey.LinesAtLeast()) : fileSurvey.LineKnown();
    return SpacingAfterIndexing(sure);
}

void RecordingCount::RecordCurrentLine() { RecordLineStart(fileSurvey.line(), fileSurvey.offset()); }

void SetHighestLineSeen(int64_t lastLine) {
    if (lastLine > viewer.highestLineSeen && lastLine / kPageLines <= kCheckpoints) viewer.highestLineSeen = lastLine;
}

bool StepLineByLine(int64_t target) {
    viewer.opOk = true;
    while (viewer.bottomLineNumber < target && viewer.bottomLine < viewer.lineCount && viewer.opOk) {
        ++viewer.bottomLine;
        ++viewer.bottomLineNumber;
        ShowLineNumber();
        RefillForward();
    }
    return viewer.opOk;
}

bool WalkInBlocks(int64_t target, JumpWindow* jump) {
    if (jump && !LocateLine(jump->firstLine, jump->offset)) return false;
    return StepInBlocks(target, jump);
}

bool WalkInBlocksByWindow(int64_t target, JumpWindow* jump) {
    if (jump && !LocateLine(jump->firstLine, jump->offset)) return false;
    return StepInBlocks(target, jump, false);
}

bool WalkLineByLine(int64_t target, JumpWindow* jump) {
    if (jump) {
        if (!LoadWindowFromLine(jump->firstLine, kJumpBottom)) return false;
        viewer.bottomLine = kJumpBottom;
        viewer.bottomLineNumber = jump->firstLine + kJumpBottom - 1;
    }
    return StepLineByLine(target);
}

bool StepInBlocks(int64_t target, const JumpWindow* jump, bool windowRuns) {
    viewer.opOk = true;
    WalkWindow at;
    if (jump) {
        at = {jump->firstLine, jump->offset, kJumpBottom};
    } else if (const std::optional<WalkWindow> reload = FirstReloadAhead(target)) {
        at = *reload;
    } else {
        StepWithinWindow(target);
        return true;
    }
    if (!CountToLastWindow(target, at, windowRuns)) return false;
    if (!LoadWindow(at.offset, viewer.opOk, at.first, at.minLines)) return FailWalk();
    const int64_t end = std::min(target, at.first + viewer.lineCount - 1);
    viewer.bottomLine = static_cast<uint16_t>(end - at.first + 1);
    viewer.bottomLineNumber = end;
    return true;
}

}  // namespace lorvan

// The walk reloads as the page would while moving down line by line: the
// first reload when fewer than 24 lines remain below the bottom line, and from
// then on a window every 160 lines, each starting 46 lines above the bottom.
// So the window the walk ends in is the first of that row of windows that
// holds the end of the file or from which the target needs no more reload;
// counting the lines in blocks finds it, records the checkpoints and far lines
// the skipped windows would have recorded, and loads only that one window.
#include "viewer/stepping.h"

#include <algorithm>

#include "platform/console.h"
#include "viewer/far_lines.h"
#include "viewer/line_counter.h"
#include "viewer/page_display.h"
#include "viewer/paging.h"
#include "viewer/text_window.h"
#include "viewer/viewer_state.h"

namespace lorvan {

namespace {

// The next line at or after `line` whose start the tables keep.
int64_t NextRecordedLine(int64_t line) {
    if (line <= kCheckpointedLines) return (line + kPageLines - 1) / kPageLines * kPageLines;
    return NextFarLine(line);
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
        viewer.bottomLineNumber = std::min(lineCounter.line(), target_);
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

}  // namespace

bool RecordingCount::CountTo(int64_t line, bool recordLast) {
    while (lineCounter.line() < line) {
        const int64_t stop = std::min(line, NextRecordedLine(lineCounter.line() + 1));
        if (!lineCounter.AdvanceTo(stop)) return false;
        if (recordLast || stop != line) RecordLineStart(lineCounter.line(), lineCounter.offset());
        if (lineCounter.blocksRead() != blocksSeen_) {
            blocksSeen_ = lineCounter.blocksRead();
            OnBlocksRead();
        }
    }
    return true;
}

void RecordingCount::RecordCurrentLine() { RecordLineStart(lineCounter.line(), lineCounter.offset()); }

bool RecordingCount::PassLine(int64_t line) {
    if (NextRecordedLine(line) == line) return false;
    NoteLinesIndexed(line);  // all RecordLineStart does with a line the tables do not keep
    return true;
}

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

bool WalkLineByLine(int64_t target, JumpWindow* jump) {
    if (jump) {
        if (!LoadWindowFromLine(jump->firstLine, kJumpBottom)) return false;
        viewer.bottomLine = kJumpBottom;
        viewer.bottomLineNumber = jump->firstLine + kJumpBottom - 1;
    }
    return StepLineByLine(target);
}

bool StepInBlocks(int64_t target, const JumpWindow* jump) {
    viewer.opOk = true;
    int64_t first = 0;
    int64_t offset = 0;
    int minLines = kReloadBottom;
    if (jump) {
        first = jump->firstLine;
        offset = jump->offset;
        minLines = kJumpBottom;
    } else {
        const int bottom = viewer.bottomLine;
        const int count = viewer.lineCount;
        const int64_t number = viewer.bottomLineNumber;
        if (bottom >= count || number >= target) return true;
        // The entry whose step brings the first reload, and the number of that line.
        const int reloadAt = std::max({bottom + 1, count - kPageLines, kReloadBottom});
        const int64_t reloadLine = number + (reloadAt - bottom);
        if (WindowHoldsFileEnd() || reloadAt > count || reloadLine > target) {
            const int64_t steps = std::min<int64_t>(target - number, count - bottom);
            viewer.bottomLine = static_cast<uint16_t>(bottom + steps);
            viewer.bottomLineNumber = number + steps;
            return true;
        }
        first = reloadLine - kTwoPages;
        offset = viewer.windowOffset + viewer.lineTable[reloadAt - kTwoPages].first - 1;
    }
    {
        BlockWalk walk(target);
        lineCounter.Start(offset, first);
        // Window `first` is left for the next one when the walk reaches its
        // entry 207 before the target and the window does not hold the end of
        // the file, that is when line first + 230 exists. The count stops at
        // line first + 160 of each window (the next one's start) and goes on
        // from there to the next window's, passing line first + 230 on the
        // way; only for the window it may end in does it stop at first + 230.
        if (first + kReloadEntry - 1 <= target) {
            bool counted = walk.CountTo(first + kWindowStride);
            if (!counted && lineCounter.readFailed()) return FailWalk();
            int64_t nextOffset = lineCounter.offset();
            while (counted) {
                const bool leavesNext = first + kWindowStride + kReloadEntry - 1 <= target;
                const int64_t lastLine = first + kMaxLines;
                counted = walk.CountTo(leavesNext ? first + 2 * kWindowStride : lastLine);
                // A count that ran into the end of the file stands one past its
                // last line: line first + 230 exists when it got beyond it.
                if (!counted && lineCounter.line() <= lastLine) {
                    if (lineCounter.readFailed()) return FailWalk();
                    break;
                }
                if (leavesNext) NoteLinesIndexed(lastLine);
                SetHighestLineSeen(lastLine - 1);
                first += kWindowStride;
                offset = nextOffset;
                minLines = kReloadBottom;
                if (!leavesNext) break;
                if (!counted && lineCounter.readFailed()) return FailWalk();
                nextOffset = lineCounter.offset();
            }
        }
    }
    if (!LoadWindow(offset, viewer.opOk, first, minLines)) return FailWalk();
    const int64_t end = std::min(target, first + viewer.lineCount - 1);
    viewer.bottomLine = static_cast<uint16_t>(end - first + 1);
    viewer.bottomLineNumber = end;
    return true;
}

}  // namespace lorvan

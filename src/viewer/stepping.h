// GoToLine's walk past every line indexed so far, from the page in the current
// window towards a target line, reloading ahead as the page would. Two ways,
// same outcome: line by line with the title counting each line, and counting
// the lines in blocks to load only the window the walk ends in.
#pragma once

#include <cstdint>

namespace lorvan {

// Both leave bottomLine and bottomLineNumber on the target line, or on the
// file's last line when the file ends first; nothing is drawn but the title's
// number. False when a read failed (its message has been shown); the window
// is then the one the walk had reached, bottomLine and bottomLineNumber
// describe the walk's last position in it.
bool StepLineByLine(int64_t target);

// The window a walk jumps to first, with its bottom line on entry 68.
struct JumpWindow {
    int64_t firstLine;
    int64_t offset;
};
constexpr int kJumpBottom = 68;

// Without a jump the walk starts at the page in the current window; with one
// it starts at entry 68 of that window, which is loaded only when the walk
// ends in it. Either way the window changes only when the walk succeeds.
// With `windowRuns` the count passes over runs of windows far from the end
// with two stops a run; without, it stops once a window; same outcome.
bool StepInBlocks(int64_t target, const JumpWindow* jump, bool windowRuns = true);

// Counts the lines on from where the line counter stands, keeping the starts
// of the lines the checkpoint and far-line tables hold, as the windows passed
// over would have; a subclass hears when blocks have been read.
class RecordingCount {
public:
    virtual ~RecordingCount() = default;
    // On to the start of line `line`; false at the end of the file or when a
    // read failed. With recordLast false the start of `line` itself is not
    // kept: no window holds that line yet.
    bool CountTo(int64_t line, bool recordLast = true);
    // Keeps the start of the line the count stands at now.
    void RecordCurrentLine();
    // What RecordCurrentLine does at line `line`, for a count that passes it
    // by: possible only where the tables keep no start (false, nothing done,
    // where they keep one).
    static bool PassLine(int64_t line);
    // The count will go on at least until lines up to `lastLine` have been
    // indexed: it passes the far lines the table drops by then without a stop
    // (0: stops at every far line of the present spacing).
    void SkipFarLinesBefore(int64_t lastLine);

protected:
    virtual void OnBlocksRead() {}

private:
    uint64_t blocksSeen_ = 0;
    int64_t farSpacing_ = 0;  // stops only at far lines of this spacing, when wider
};

// A window ending at `lastLine` has been indexed (or passed over as if it had):
// the highest line seen grows, up to the checkpoints' reach.
void SetHighestLineSeen(int64_t lastLine);

// A way to walk to `target`, first jumping to entry 68 of the window that
// starts at jump->firstLine when jump is given (its offset is filled in by the
// walk). Both ways end in the same state; only the cost differs. False when a
// read failed; the caller puts back the window and page it began with.
using LineWalk = bool (*)(int64_t target, JumpWindow* jump);
// Counting in blocks: what the program runs.
bool WalkInBlocks(int64_t target, JumpWindow* jump);
// Counting in blocks with a stop at every window: the reference for the runs.
bool WalkInBlocksByWindow(int64_t target, JumpWindow* jump);
// Window by window, line by line: the reference the block walk is held to.
bool WalkLineByLine(int64_t target, JumpWindow* jump);

}  // namespace lorvan

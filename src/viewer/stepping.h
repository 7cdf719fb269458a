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

// The window a walk jumps to first, with its bottom line on entry 68
// (kJumpBottom).
struct JumpWindow {
    int64_t firstLine;
    int64_t offset;
};

// Without a jump the walk starts at the page in the current window; with one
// it starts at entry 68 of that window, which is loaded only when the walk
// ends in it. Either way the window changes only when the walk succeeds.
// With `windowRuns` the count passes over runs of windows far from the end
// with two stops a run; without, it stops once a window; same outcome.
bool StepInBlocks(int64_t target, const JumpWindow* jump, bool windowRuns = true);

// Counts the lines on from where the file survey stands, keeping the starts
// of the lines the checkpoint and far-line tables hold, as the windows passed
// over would have; a subclass hears when blocks have been read.
class RecordingCount {
public:
    virtual ~RecordingCount() = default;
    // On to the start of line `line`; false at the end of the file or when a
    // read failed. With recordLast false the start of `line` itself is not
    // kept: no window holds that line yet. A count that looks for a text
    // stops earlier at the line its first match lies in (the survey's
    // stoppedAtMatch() says so).
    bool CountTo(int64_t line, bool recordLast = true);
    // On to the line that holds the byte at `offset`, stopping at every line
    // the tables hold at their present spacing; false at the end of the file
    // or when a read failed.
    bool CountToOffset(int64_t offset);
    // Keeps the start of the line the count stands at now.
    void RecordCurrentLine();
    // The count goes on until it has indexed lines up to `target` or to the
    // end of the file, whichever comes first: it passes without a stop the
    // far lines the table drops by then. Without a target (0) it is sure only
    // of the lines it knows of before the first match of a text it looks for.
    void IndexesAtLeastTo(int64_t target) { target_ = target; }

protected:
    virtual void OnBlocksRead() {}

private:
    // The spacing the far-line table will at least have when the count ends.
    int64_t SpacingAtTheEnd() const;

    uint64_t progressSeen_ = 0;
    int64_t target_ = 0;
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

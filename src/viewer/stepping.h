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
bool StepInBlocks(int64_t target, const JumpWindow* jump);

// A way to walk to `target`, first jumping to entry 68 of the window that
// starts at jump->firstLine when jump is given (its offset is filled in by the
// walk). Both ways end in the same state; only the cost differs. False when a
// read failed; the caller puts back the window and page it began with.
using LineWalk = bool (*)(int64_t target, JumpWindow* jump);
// Counting in blocks: what the program runs.
bool WalkInBlocks(int64_t target, JumpWindow* jump);
// Window by window, line by line: the reference the block walk is held to.
bool WalkLineByLine(int64_t target, JumpWindow* jump);

}  // namespace lorvan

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

}  // namespace lorvan

// GoToLine: the page that ends at a given line, the engine of G and of End.
// Inside the window when it can be, else from the window a checkpoint or a
// far line starts some 92 to 114 lines before the target, else by walking
// past every line seen so far (in blocks, or line by line: stepping.h).
#pragma once

#include <cstdint>

namespace lorvan {

// Shows the page ending at target, clamped to the lines the file has (when
// known) and to at least 23; a target that is the bottom line already gives
// the bell. ok is false only when a load failed (the page is then put back).
void GoToLine(int64_t target, bool& ok);

}  // namespace lorvan

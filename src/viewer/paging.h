// The paging commands: a line or a page down or up, the first and the last
// page, and the page ending at a given line. The page moves inside the window
// and the window is reloaded ahead or behind it without redrawing.
#pragma once

#include <cstdint>

namespace lorvan {

void LineDown();
void LineUp();
// Also draws the first page at start-up.
void PageDown();
void PageUp();
void GoHome();
void GoEnd();
// The page shows the file's last line, reached by counting from the start:
// End keeps its number and the window it is in.
void KeepFileEnd();
// Reloads the window further on when fewer than 24 lines remain below the
// page. (The paging commands look at the file before their own reload ahead;
// this one, as the search and the walk use it, does not.)
void RefillForward();
// The page stands on the last line of a window that is no end of the file:
// a reload ahead failed earlier and is due again.
bool PageAtWindowEndBeforeFileEnd();
// Loads the window that starts kTwoPages lines above the bottom line, which
// becomes entry kReloadBottom; no message. False (nothing changed) when the read failed.
bool ReloadAhead();
// Reloads the window further back when the bottom line is within its first
// kTwoPages, looking at the file first (file_change.h).
void RefillBackward();

// The window the page on screen belongs to could not be loaded again: the
// page now belongs to the window at `offset` whose first line is `firstLine`.
void MarkPageWindowLost(int64_t offset, int64_t firstLine);
// Before the page moves: the page's window is loaded again when it was lost.
// False (the message shown again, nothing changed) when that still fails.
bool PageWindowReady();

}  // namespace lorvan

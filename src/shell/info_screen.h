// The F1 information screen: a framed page of fixed text over rows 2-24 about
// the bulletin-board service and how to page and search the catalog. It waits
// for one key, which it consumes whole, and puts every screen cell back.
#pragma once

namespace lorvan {

// Entered with any text window and the normal colour pair; returns with the
// text window at columns 1-80, rows 2-24, TextAttribute and all cells as before.
// The key that closes the screen is not passed on.
void ShowInfoScreen();

}  // namespace lorvan

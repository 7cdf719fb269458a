// The commands that take a line number or a speed from the user: G shows the
// page ending at a line (absolute, or relative with a sign), R scrolls the
// text line by line up or down until an end or ESC, S sets the speed of R.
// Each returns with the text window at rows 2-24 and the key bar on row 25.
#pragma once

namespace lorvan {

void GoToLineCommand();
void AutoScrollCommand();
void ScrollSpeedCommand();

}  // namespace lorvan

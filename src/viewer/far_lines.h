// The far-line table: where lines beyond the checkpoints' reach start, at a
// spacing that doubles when the fixed table fills, so any line a window has
// indexed can be found again by counting at most one spacing of lines. Where
// a checkpoint exists it is used and the far lines play no part.
#pragma once

#include <cstdint>

namespace lorvan {

// Forgets every far line, the farthest line seen and the end window (a new file).
void ResetFarLines();
// Lines up to lastLine have been indexed: the farthest line seen grows and the
// spacing doubles until lastLine lies within the table's reach.
void NoteLinesIndexed(int64_t lastLine);
// Keeps the start of line `line` when the line is one the table holds and not known yet.
void RecordFarLine(int64_t line, int64_t offset);
// The first line at or after `line` that the table holds, at the present
// spacing or at `spacing` when that is wider.
int64_t NextFarLine(int64_t line, int64_t spacing = 0);
// The spacing the table will have once lines up to `lastLine` have been indexed.
int64_t SpacingAfterIndexing(int64_t lastLine);
// Notes the lines of the window just indexed and keeps its far lines.
void RecordWindowFarLines();
// The file ends at `end` now: far lines from the first one that starts there
// on are forgotten, as are the lines seen beyond the last one kept and the
// end window when it lay beyond.
void ForgetFarLinesFrom(int64_t end);

// Where line `line` (a line some window has indexed) starts: from the window,
// a checkpoint or a far line, counting forward from the nearest known start.
// False when a read fails or the file ends before the line.
bool LocateLine(int64_t line, int64_t& offset);
// Loads the window that starts with line `line` (1, a checkpointed line or any
// line seen); fails like LoadWindow's minLines form. Sets `opOk`.
bool LoadWindowFromLine(int64_t line, int minLines);

}  // namespace lorvan

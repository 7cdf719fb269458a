// The viewer's survey of the viewed file: the line engine's survey
// (lines/line_survey.h) over the file, reading no further than fileSize.
// Where a read comes up short the file ends there, as it does for the
// window: fileSize drops to match. Nothing else of the viewer is read or
// changed here.
#pragma once

#include <cstdint>

#include "lines/line_survey.h"
#include "lines/vector_kind.h"

namespace lorvan {

// The one survey of the viewer (its buffer is allocated once).
extern LineSurvey fileSurvey;

// Starts `survey` at the start of line `line`, at file offset `offset` of
// the viewed file.
void StartFileSurvey(int64_t offset, int64_t line, LineSurvey& survey = fileSurvey);
// The survey as a fresh program has it: at line 1, nothing read, counting
// with `kind` in blocks of `blockBytes`.
void ResetFileSurvey(VectorKind kind = VectorKind::Best, int blockBytes = LineSurvey::kBlockBytes);

}  // namespace lorvan

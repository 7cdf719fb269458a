// Entry j of the far-line table holds line 23,000 + spacing x (j + 1). Since
// every window starts at a line indexed before, the lines indexed so far are
// always lines 1 to `farthestLineSeen`, and the table holds every line of its
// spacing up to there, whatever order the windows came in.
#include "viewer/far_lines.h"

#include <algorithm>

#include "viewer/file_survey.h"
#include "viewer/text_window.h"
#include "viewer/viewer_state.h"

namespace lorvan {

namespace {

// The line of the table's last entry at this spacing; a line beyond it has no slot until the
// spacing doubles.
int64_t ReachOf(int64_t spacing) { return kCheckpointedLines + spacing * kFarLineEntries; }

// The entry of line `line`, or -1 when the table holds no such line.
int64_t EntryOf(int64_t line) {
    const FarLineTable& table = viewer.farLines;
    const int64_t beyond = line - kCheckpointedLines;
    if (beyond <= 0 || beyond % table.spacing != 0) return -1;
    const int64_t j = beyond / table.spacing - 1;
    return j < kFarLineEntries ? j : -1;
}

// The defaults are the start of the file, the fallback when nothing nearer is known.
struct KnownStart {
    int64_t line = 1;
    int64_t offset = 0;
};

// The nearest line at or before `line` whose start is known without reading.
KnownStart NearestKnownStart(int64_t line) {
    KnownStart best;
    for (int64_t k = std::min<int64_t>(line / kPageLines, kCheckpoints); k >= 1; --k) {
        if (viewer.checkpointTable[k] != 0) {
            best = {k * kPageLines, viewer.checkpointTable[k]};
            break;
        }
    }
    const FarLineTable& table = viewer.farLines;
    if (line > kCheckpointedLines + table.spacing) {
        int64_t j = std::min<int64_t>((line - kCheckpointedLines) / table.spacing - 1, kFarLineEntries - 1);
        while (j >= 0 && table.offsets[j] == 0) --j;
        if (j >= 0) best = {kCheckpointedLines + table.spacing * (j + 1), table.offsets[j]};
    }
    // The window's last line wins only when it is nearer than the table's find; `first` counts
    // from 1, hence the - 1.
    if (viewer.lineCount > 0) {
        const int64_t last = viewer.windowFirstLine + viewer.lineCount - 1;
        if (last <= line && last > best.line) {
            best = {last, viewer.windowOffset + viewer.lineTable[viewer.lineCount].first - 1};
        }
    }
    return best;
}

}  // namespace

void ResetFarLines() {
    viewer.farLines = FarLineTable{};
    viewer.farthestLineSeen = 0;
    viewer.endWindowOffset = -1;
    viewer.endWindowFirstLine = 0;
}

// Must run before RecordFarLine for the same lines, because a line's slot depends on the spacing
// set here.
void NoteLinesIndexed(int64_t lastLine) {
    if (lastLine > viewer.farthestLineSeen) viewer.farthestLineSeen = lastLine;
    FarLineTable& table = viewer.farLines;
    while (lastLine > ReachOf(table.spacing)) {
        // Line 23,000 + 2s(j + 1) was entry 2j + 1 at spacing s.
        for (int j = 0; j < kFarLineEntries / 2; ++j) table.offsets[j] = table.offsets[2 * j + 1];
        // The upper slots now stand for lines past the old reach, none of them recorded yet; stale
        // offsets there would pass for known starts.
        std::fill(table.offsets + kFarLineEntries / 2, table.offsets + kFarLineEntries, 0);
        table.spacing *= 2;
    }
}

void RecordFarLine(int64_t line, int64_t offset) {
    const int64_t j = EntryOf(line);
    if (j >= 0 && viewer.farLines.offsets[j] == 0) viewer.farLines.offsets[j] = offset;
}

// Runs NoteLinesIndexed's doubling on a copy of the spacing, leaving the table as it is.
int64_t SpacingAfterIndexing(int64_t lastLine) {
    int64_t spacing = viewer.farLines.spacing;
    while (lastLine > ReachOf(spacing)) spacing *= 2;
    return spacing;
}

int64_t NextFarLine(int64_t line, int64_t wider) {
    const int64_t spacing = std::max(viewer.farLines.spacing, wider);
    const int64_t beyond = std::max<int64_t>(line - kCheckpointedLines, spacing);
    return kCheckpointedLines + (beyond + spacing - 1) / spacing * spacing;
}

void RecordWindowFarLines() {
    if (viewer.lineCount == 0) return;
    const int64_t first = viewer.windowFirstLine;
    const int64_t last = first + viewer.lineCount - 1;
    // Comes first so that the loop below steps and records at the final spacing.
    NoteLinesIndexed(last);
    if (last <= kCheckpointedLines) return;
    for (int64_t n = NextFarLine(first); n <= last; n += viewer.farLines.spacing) {
        RecordFarLine(n, viewer.windowOffset + viewer.lineTable[n - first + 1].first - 1);
    }
}

// Offsets rise with j, so the first one at or past `end` condemns all after it; zero entries are
// gaps and are skipped. Each entry kept proves its line still exists and can raise `known`, but
// the last step never raises `farthestLineSeen`.
void ForgetFarLinesFrom(int64_t end) {
    FarLineTable& table = viewer.farLines;
    // The highest line still known to start in the file.
    int64_t known = std::min<int64_t>(viewer.farthestLineSeen, std::max<int64_t>(viewer.highestLineSeen, 0));
    for (int j = 0; j < kFarLineEntries; ++j) {
        if (table.offsets[j] == 0) continue;
        if (table.offsets[j] >= end) {
            std::fill(table.offsets + j, table.offsets + kFarLineEntries, 0);
            break;
        }
        known = std::max(known, kCheckpointedLines + table.spacing * (j + 1));
    }
    viewer.farthestLineSeen = std::min(viewer.farthestLineSeen, known);
    if (viewer.endWindowOffset >= end) {
        viewer.endWindowOffset = -1;
        viewer.endWindowFirstLine = 0;
    }
}

// Tries the sources that need no read first. Counting restarts the shared `fileSurvey`, so a count
// in progress there loses its place; on failure `offset` is left untouched.
bool LocateLine(int64_t line, int64_t& offset) {
    if (line <= 1) {
        offset = 0;
        return true;
    }
    const int64_t first = viewer.windowFirstLine;
    if (viewer.lineCount > 0 && line >= first && line < first + viewer.lineCount) {
        offset = viewer.windowOffset + viewer.lineTable[line - first + 1].first - 1;
        return true;
    }
    const KnownStart from = NearestKnownStart(line);
    if (from.line == line) {
        offset = from.offset;
        return true;
    }
    StartFileSurvey(from.offset, from.line);
    if (!fileSurvey.AdvanceTo(line)) return false;
    offset = fileSurvey.offset();
    return true;
}

bool LoadWindowFromLine(int64_t line, int minLines) {
    int64_t offset = 0;
    const int64_t k = line / kPageLines;
    if (line <= 1) {
        offset = 0;
    } else if (line % kPageLines == 0 && k <= kCheckpoints && viewer.checkpointTable[k] != 0) {
        offset = viewer.checkpointTable[k];
    } else if (!LocateLine(line, offset)) {
        // LoadWindow is not reached on this path, so the failure is put in `opOk` here.
        viewer.opOk = false;
        return false;
    }
    return LoadWindow(offset, viewer.opOk, line, minLines);
}

}  // namespace lorvan

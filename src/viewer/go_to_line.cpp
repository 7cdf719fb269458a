// GoToLine: the page that ends at a line, reached inside the window when it
// can be, else from the window a checkpoint or a far line starts some 92 to
// 114 lines before the target, else by walking past every line seen so far.
// A walk that fails halfway puts back the window and the page it began with.
#include "viewer/go_to_line.h"

#include <algorithm>

#include "viewer/far_lines.h"
#include "viewer/page_display.h"
#include "viewer/paging.h"
#include "viewer/stepping.h"
#include "viewer/text_window.h"
#include "viewer/viewer_state.h"

namespace lorvan {

namespace {

// Loads reach the target's page from the fourth checkpoint before it.
constexpr int64_t kLeadCheckpoints = 4;

// Loads the window starting at line `first` and shows the page ending at `line`.
void ShowPageFromWindowAt(int64_t first, int64_t line, bool& ok) {
    if (!LoadWindowFromLine(first, static_cast<int>(line - first + 1))) {
        ok = false;
        return;
    }
    viewer.bottomLineNumber = line - kPageLines;
    viewer.bottomLine = static_cast<uint16_t>(viewer.bottomLineNumber - first + 1);
    PageDown();
}

void GoBackTo(int64_t line, bool& ok) {
    const int64_t back = viewer.bottomLineNumber - line;
    if (viewer.bottomLine >= back + kPageLines) {
        viewer.bottomLine = static_cast<uint16_t>(viewer.bottomLine - back - kPageLines);
        viewer.bottomLineNumber = line - kPageLines;
        PageDown();
        RefillBackward();
        return;
    }
    int64_t g = line / kPageLines;
    if (g <= kLeadCheckpoints) {
        g = 0;
    } else if (g <= kCheckpoints + kLeadCheckpoints || line > kLastCheckpointedBottom) {
        g -= kLeadCheckpoints;  // past line kLastCheckpointedBottom the start is a far line
    } else {
        g = kCheckpoints;
    }
    ShowPageFromWindowAt(g == 0 ? 1 : kPageLines * g, line, ok);
}

struct WalkStart {
    uint16_t bottomLine;
    int64_t bottomLineNumber;
    int64_t windowOffset;
    int64_t windowFirstLine;
};

// After a failed walk: the window the walk began in, and its page, come back.
void PutBackAfterFailedWalk(const WalkStart& start) {
    if (viewer.windowOffset != start.windowOffset || viewer.windowFirstLine != start.windowFirstLine) {
        bool back = false;
        LoadWindow(start.windowOffset, back, start.windowFirstLine, start.bottomLine);
        if (!back) {
            // That window is gone too: show the page where the walk stopped.
            if (viewer.bottomLine >= kPageLines) {
                viewer.bottomLine -= kPageLines;
                viewer.bottomLineNumber -= kPageLines;
            } else {
                viewer.bottomLine = 0;
                viewer.bottomLineNumber = viewer.windowFirstLine - 1;
            }
            DrawPage();
            ShowLineNumber();
            return;
        }
    }
    viewer.bottomLine = start.bottomLine;
    viewer.bottomLineNumber = start.bottomLineNumber;
    ShowLineNumber();
}

void WalkTo(int64_t line, bool& ok) {
    const WalkStart start{viewer.bottomLine, viewer.bottomLineNumber, viewer.windowOffset, viewer.windowFirstLine};
    viewer.opOk = true;
    // A reload that failed earlier left the page at the end of a window that
    // is no end of the file: read ahead first, or the walk could not start.
    if (PageAtWindowEndBeforeFileEnd() && !ReloadAhead()) {
        ok = false;
        return;
    }
    // Jump first to entry 68 of the window that starts at or before 67 lines
    // below the farthest line seen, when that is ahead of the page.
    const int64_t seen = std::max(viewer.highestLineSeen, viewer.farthestLineSeen);
    const bool jump = !WindowHoldsFileEnd() && seen - kJumpBottom > viewer.bottomLineNumber;
    JumpWindow to{(seen - (kJumpBottom - 1)) / kPageLines * kPageLines, 0};
    const bool walked = viewer.lineWalk(line, jump ? &to : nullptr);
    if (!walked) {
        PutBackAfterFailedWalk(start);
        viewer.opOk = false;
        ok = false;
        return;
    }
    if (viewer.bottomLine >= kPageLines) {
        viewer.bottomLine -= kPageLines;
        viewer.bottomLineNumber -= kPageLines;
        PageDown();
    } else if (viewer.bottomLine != start.bottomLine) {
        // A window of fewer than 23 lines: the page shows all of them.
        viewer.bottomLine = 0;
        viewer.bottomLineNumber = viewer.windowFirstLine - 1;
        PageDown();
    } else {
        RefuseBeep();  // nothing follows the page
    }
}

void GoOnTo(int64_t line, bool& ok) {
    const int64_t ahead = line - viewer.bottomLineNumber;
    if (viewer.bottomLine + ahead <= viewer.lineCount) {
        viewer.bottomLine = static_cast<uint16_t>(viewer.bottomLine + ahead - kPageLines);
        viewer.bottomLineNumber = line - kPageLines;
        PageDown();
        return;
    }
    if (line <= viewer.highestLineSeen || line <= viewer.farthestLineSeen) {
        // A window has indexed the line: its checkpoint, or a far line, exists.
        const int64_t g = std::max<int64_t>(line / kPageLines - kLeadCheckpoints, 1);
        ShowPageFromWindowAt(kPageLines * g, line, ok);
        return;
    }
    WalkTo(line, ok);
}

}  // namespace

void GoToLine(int64_t target, bool& ok) {
    ok = true;
    int64_t line = target;
    if (viewer.totalLines >= 0 && line > viewer.totalLines) line = viewer.totalLines;
    if (line < kPageLines) line = kPageLines;
    if (line == viewer.bottomLineNumber) {
        RefuseBeep();
        return;
    }
    if (line < viewer.bottomLineNumber) {
        GoBackTo(line, ok);
    } else {
        GoOnTo(line, ok);
    }
}

}  // namespace lorvan

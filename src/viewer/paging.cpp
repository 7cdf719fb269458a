#include "viewer/paging.h"

#include "platform/console.h"
#include "viewer/page_display.h"
#include "viewer/text_window.h"
#include "viewer/viewer_state.h"

namespace lorvan {

void PageDown() {
    if (viewer.bottomLine >= viewer.lineCount) {
        RefuseBeep();
        return;
    }
    if (viewer.lineCount - viewer.bottomLine < kPageLines && viewer.bottomLine >= kPageLines) {
        viewer.bottomLineNumber += viewer.lineCount - viewer.bottomLine - kPageLines;
        viewer.bottomLine = viewer.lineCount - kPageLines;
    }
    DrawPage();
    ShowLineNumber();
    RefillForward();
}

void RefillForward() {
    if (viewer.lineCount - viewer.bottomLine > kPageLines) return;
    if (WindowHoldsFileEnd()) return;
    if (viewer.bottomLine <= 46) return;  // no line 46 above the bottom to start from
    const LineEntry& from = viewer.lineTable[viewer.bottomLine - 46];
    // The new window must hold the page again: up to the bottom line, entry 47.
    LoadWindow(viewer.windowOffset + from.first - 1, viewer.opOk, viewer.bottomLineNumber - 46, 47);
    if (viewer.opOk) {
        viewer.bottomLine = 47;
    } else {
        ShowMessage(" File kon verderop niet gelezen worden.");
    }
}

}  // namespace lorvan

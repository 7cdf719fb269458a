#include "viewer/viewer_state.h"

#include <cassert>
#include <new>

namespace lorvan {

ViewerState viewer;

void ResetViewerState() {
    // Rebuilt in place: a temporary of the whole record would cost its size in stack.
    viewer.~ViewerState();
    new (&viewer) ViewerState();
}

void AssertPageInvariant() {
    // A page whose window could not be loaded again belongs to that window.
    if (viewer.pageWindowLost) {
        assert(viewer.bottomLineNumber == viewer.lostWindowFirstLine + viewer.bottomLine - 1 &&
               "the page's line numbers do not belong to the window");
        return;
    }
    assert(viewer.bottomLine <= viewer.lineCount && "the page ends past the window's lines");
    assert(viewer.bottomLineNumber == viewer.windowFirstLine + viewer.bottomLine - 1 &&
           "the page's line numbers do not belong to the window");
}

void AssertLineTableInvariants() {
#ifndef NDEBUG
    int expectedFirst = 1;
    for (int i = 1; i <= viewer.lineCount; ++i) {
        const LineEntry& entry = viewer.lineTable[i];
        assert(entry.first == expectedFirst && "a line does not start right after the one before");
        assert(entry.first <= entry.last && entry.last <= viewer.windowEnd && "a line outside the window");
        assert(entry.last - entry.first + 1 <= kLineChars + 2 && "a line of more than 82 bytes");
        expectedFirst = entry.last + 1;
    }
    assert(viewer.lineCount <= kMaxLines);
#endif
}

}  // namespace lorvan

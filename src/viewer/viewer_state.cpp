#include "viewer/viewer_state.h"

#include <new>

namespace lorvan {

ViewerState viewer;

void ResetViewerState() {
    // Rebuilt in place: a temporary of the whole record would cost its size in stack.
    viewer.~ViewerState();
    new (&viewer) ViewerState();
}

}  // namespace lorvan

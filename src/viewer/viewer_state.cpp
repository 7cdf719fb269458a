#include "viewer/viewer_state.h"

namespace lorvan {

ViewerState viewer;

void ResetViewerState() {
    viewer = ViewerState{};
    viewer.textBuffer = viewer.windowBuffers[0];
}

}  // namespace lorvan

/*
 * Ties the line engine's count to the viewed file: starting hands it the current descriptor and
 * size, and each advance reports a shorter end back.
 */
#include "viewer/line_counter.h"

#include "platform/file_services.h"
#include "viewer/text_window.h"
#include "viewer/viewer_state.h"

namespace lorvan {

LineCounter lineCounter;

void ResetLineCounter(VectorKind kind, int blockBytes) {
    lineCounter.Configure(kind, blockBytes);
    lineCounter.Start(0, 1);
}

void LineCounter::Start(int64_t offset, int64_t line) {
    FileView view;
    view.services = &Files();
    view.fd = viewer.viewedFile.fd;
    // Without an open file there is no concurrent reader to ask for.
    view.concurrent = view.fd >= 0 ? Files().ConcurrentReads() : nullptr;
    view.size = viewer.fileSize;
    count_.Start(view, offset, line);
}

bool LineCounter::Kept(bool result) {
    // Checked whatever the result, so a failed advance also shortens the file.
    if (count_.fileEnd() < viewer.fileSize) FileFoundShorter(count_.fileEnd());
    return result;
}

}  // namespace lorvan

/*
 * Points a line survey at the viewed file, building a new view from the viewer's present file
 * state at each start.
 */
#include "viewer/file_survey.h"

#include "platform/file_services.h"
#include "viewer/text_window.h"
#include "viewer/viewer_state.h"

namespace lorvan {

LineSurvey fileSurvey;

void ResetFileSurvey(VectorKind kind, int blockBytes) {
    fileSurvey.Configure(kind, blockBytes);
    StartFileSurvey(0, 1);
}

void StartFileSurvey(int64_t offset, int64_t line, LineSurvey& survey) {
    FileView view;
    view.services = &Files();
    view.fd = viewer.viewedFile.fd;
    // Without an open descriptor no concurrent reads are offered.
    view.concurrent = view.fd >= 0 ? Files().ConcurrentReads() : nullptr;
    view.size = viewer.fileSize;
    view.endedShort = FileFoundShorter;
    survey.Start(view, offset, line);
}

}  // namespace lorvan

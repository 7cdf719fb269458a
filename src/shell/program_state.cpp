#include "shell/program_state.h"

#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/file_services.h"
#include "screenkit/saved_screen.h"
#include "search/search_forward.h"
#include "shell/catalog_location.h"
#include "viewer/file_survey.h"
#include "viewer/page_display.h"
#include "viewer/viewer_state.h"

namespace lorvan {

void ResetProgram(ConsoleBackend* backend, const ProgramOptions& options) {
    UseFileServices(nullptr);
    // What an earlier run left open is given back, not lost.
    if (viewer.fileOpen && viewer.viewedFile.fd >= 0) Files().Close(viewer.viewedFile.fd);
    ResetDosState();
    UseFileServices(options.fileServices);
    StartConsole(backend);
    ResetViewerState();
    viewer.lineWalk = options.lineWalk;
    UseSearchMove(options.searchMove);
    // The survey reads through the viewer's file: reset after the record.
    ResetFileSurvey(options.countKernel, options.countBlockBytes);
    ResetCatalogLocation();
    ResetSavedScreen();
    ResetPageDisplay();
}

}  // namespace lorvan

/*
 * Takes the viewer through one whole session: every state is reset, the catalog is looked for, and
 * when it is missing the first file of the start directory is opened in its place. The first page
 * is drawn before any start-up message, so a failure is reported on a screen that is already
 * complete. After that the command loop holds control until the user quits; then the file is
 * closed and the screen cleared.
 */
#include "shell/main_program.h"

#include "platform/console.h"
#include "platform/dos_files.h"
#include "screenkit/saved_screen.h"
#include "screenkit/video.h"
#include "shell/catalog_location.h"
#include "shell/command_loop.h"
#include "shell/program_state.h"
#include "viewer/page_display.h"
#include "viewer/paging.h"
#include "viewer/text_window.h"
#include "viewer/viewer_state.h"

namespace lorvan {

namespace {

void SetStartValues() {
    ReadVideoMode(viewer.videoMode);
    viewer.beepEnabled = 1;
    viewer.breakAtLineEnds = 1;
    viewer.blankControls = 1;
    viewer.searchText.clear();
    viewer.scrollDelay = 2501;
    viewer.noFilesMessage.clear();
    viewer.driveMessage.clear();
    viewer.opOk = false;
}

// A missing catalog is reported even when the substitute file opened and loaded well, because that
// test comes first.
void ShowStartupMessage(bool catalogFound, bool openFailed) {
    const std::string file = viewer.fileDir + viewer.fileName;
    if (!catalogFound) {
        if (!viewer.noFilesMessage.empty()) {
            ShowMessage(viewer.noFilesMessage);
        } else if (!viewer.driveMessage.empty()) {
            ShowMessage(viewer.driveMessage);
        } else {
            ShowMessage("Onbekende fout.");
        }
    } else if (openFailed) {
        ShowMessage(" File " + file + " kon niet geopend worden.");
    } else if (!viewer.opOk) {
        ShowMessage(" File " + file + " kon niet gelezen worden.");
    } else {
        HideCursor();
        SetPageWindow();
    }
}

}  // namespace

int RunLorvan(ConsoleBackend* backend, const ProgramOptions& options) {
    ResetProgram(backend, options);

    SetStartValues();
    const bool catalogFound = LocateCatalog();
    if (catalogFound) {
        viewer.fileDir = viewer.searchDir;
    } else {
        // Show the first file of the start directory instead.
        viewer.fileMask = "*.*";
        viewer.fileDir = viewer.startDir;
        viewer.searchDir = viewer.startDir;
        FindNthFile(1, viewer.opOk);
    }
    OpenViewedFile(viewer.searchDir, viewer.fileName, viewer.opOk);
    // viewer.opOk serves both the open and the load, so the open's result is kept here before the
    // flag goes back to true; a skipped load then leaves it true.
    const bool openFailed = !viewer.opOk;
    viewer.opOk = true;

    ClearWindow();
    DrawTitleLine(viewer.fileDir);
    DrawKeyBar();
    SetPageWindow();
    if (!openFailed) LoadWindow(0, viewer.opOk, 1);
    HideCursor();
    PageDown();
    ShowStartupMessage(catalogFound, openFailed);

    RunCommandLoop();

    CloseViewedFile();
    ShowCursor();
    SetScreenWindow();
    ClearWindow();
    FlushScreen();
    return 0;
}

}  // namespace lorvan

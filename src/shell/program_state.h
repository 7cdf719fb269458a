// A fresh program in one call: every record and service state the viewer keeps
// between its routines, as the program has it before start-up. The program's
// start and every test begin here, so no state of an earlier run leaks in.
#pragma once

#include "platform/console_backend.h"
#include "platform/file_services.h"
#include "search/search_forward.h"
#include "viewer/file_survey.h"
#include "viewer/stepping.h"

namespace lorvan {

// The ways of the long moves through the file: what the program runs by
// default, or the window-by-window reference a test compares it with.
struct ProgramOptions {
    LineWalk lineWalk = WalkInBlocks;
    SearchMove searchMove = MoveInBlocks;
    // The file survey's instructions and block size.
    VectorKind countKernel = VectorKind::Best;
    int countBlockBytes = LineSurvey::kBlockBytes;
    // The file services to run on; nullptr for the system's own.
    FileServices* fileServices = nullptr;
};

// The console on `backend` as a PC starts, the viewer's record, the line
// counter, the DOS layer (pending I/O error, DosError, start directory), the
// file services (the options' or the system's own), the catalog location's
// directory search and the screen save area.
void ResetProgram(ConsoleBackend* backend, const ProgramOptions& options = {});

}  // namespace lorvan

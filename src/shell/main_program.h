// The viewer's entry point: start-up, the command loop and shutdown.
#pragma once

#include "platform/console_backend.h"
#include "shell/program_state.h"

namespace lorvan {

// Runs the viewer in the current directory on the given backend; returns the
// exit code (0 when the user quits). Every state starts fresh at each call.
int RunLorvan(ConsoleBackend* backend, const ProgramOptions& options = {});

}  // namespace lorvan

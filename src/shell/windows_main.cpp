// The program's entry on Windows: answers --help and --version on standard
// output, even when that is a pipe or a file; refuses any other argument and a
// standard input or output that is not a console (one line on standard error,
// nothing drawn); otherwise runs the viewer in the console and gives it back
// before it returns.
#include <windows.h>

#include <cstdio>

#include "platform/program_end.h"
#include "platform/windows/windows_console_backend.h"
#include "shell/main_program.h"
#include "shell/program_arguments.h"

namespace {

bool IsConsole(DWORD which) {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

}  // namespace

int main(int argc, char** argv) {
    const lorvan::ProgramRequest request = lorvan::ReadProgramArguments(argc, argv);
    if (request != lorvan::ProgramRequest::kRun) return lorvan::PrintAnswer(lorvan::AnswerRequest(request));
    if (!IsConsole(STD_INPUT_HANDLE) || !IsConsole(STD_OUTPUT_HANDLE)) {
        std::fputs("lorvan: invoer en uitvoer moeten een terminal zijn.\n", stderr);
        return 1;
    }
    lorvan::WindowsConsoleBackend backend;
    if (!backend.Start()) {
        std::fputs("lorvan: deze console kan niet gebruikt worden.\n", stderr);
        return 1;
    }
    const int code = lorvan::RunLorvan(&backend);
    lorvan::RunProgramEndHooks();
    backend.Shutdown();
    return code;
}

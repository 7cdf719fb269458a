// The program's entry: refuses arguments and a standard input or output that
// is not a terminal (one line on standard error, nothing drawn), otherwise runs
// the viewer on the terminal and gives the terminal back before it returns.
#include <unistd.h>

#include <cstdio>

#include "platform/program_end.h"
#include "platform/terminal_backend.h"
#include "shell/main_program.h"

int main(int argc, char** argv) {
    if (argc > 1) {
        std::fputs("lorvan: geen argumenten nodig; start het programma in de directory van VORDANE.VDN.\n",
                   stderr);
        return 2;
    }
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fputs("lorvan: invoer en uitvoer moeten een terminal zijn.\n", stderr);
        return 1;
    }
    lorvan::TerminalBackend backend;
    if (!backend.Start()) {
        std::fputs("lorvan: deze terminal kan niet gebruikt worden (controleer TERM).\n", stderr);
        return 1;
    }
    const int code = lorvan::RunLorvan(&backend);
    lorvan::RunProgramEndHooks();
    backend.Shutdown();
    return code;
}

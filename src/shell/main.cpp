// The program's entry: answers --help and --version on standard output, even
// when that is a pipe or a file; refuses any other argument and a standard
// input or output that is not a terminal (one line on standard error, nothing
// drawn); otherwise runs the viewer on the terminal and gives the terminal back
// before it returns.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/program_end.h"
#include "platform/posix/terminal_backend.h"
#include "shell/main_program.h"
#include "shell/program_arguments.h"

namespace {

// The program has at most four files open at once (the terminal's
// description, the directory listing, the catalog, a system file). Without
// that many descriptors free each of them would fail as something else: a
// terminal that cannot be used, a catalog not found.
bool DescriptorsToSpare() {
    constexpr int kNeeded = 4;
    int fds[kNeeded];
    int opened = 0;
    while (opened < kNeeded && (fds[opened] = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0) ++opened;
    const int error = errno;
    for (int i = 0; i < opened; ++i) close(fds[i]);
    return opened == kNeeded || (error != EMFILE && error != ENFILE);
}

}  // namespace

int main(int argc, char** argv) {
    const lorvan::ProgramRequest request = lorvan::ReadProgramArguments(argc, argv);
    if (request != lorvan::ProgramRequest::kRun) return lorvan::PrintAnswer(lorvan::AnswerRequest(request));
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        std::fputs("lorvan: invoer en uitvoer moeten een terminal zijn.\n", stderr);
        return 1;
    }
    if (!DescriptorsToSpare()) {
        std::fputs("lorvan: te veel open bestanden; er is geen bestand meer te openen.\n", stderr);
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

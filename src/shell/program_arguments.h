// What the command line asks of the program, and the texts it answers with.
// Both mains (POSIX and Windows) ask here before they look at the terminal,
// then print the answer here and return its exit code.
#pragma once

#include <string_view>

namespace lorvan {

// --help and --version are answered on standard output; every other argument,
// or more than one, is refused; no argument at all runs the viewer.
enum class ProgramRequest { kRun, kHelp, kVersion, kRefuse };

// argv[0] is the program's name and is not looked at; argc may be 0.
ProgramRequest ReadProgramArguments(int argc, const char* const* argv);

// What the program prints for a request it answers without running, and
// where, and the exit code it ends with.
struct RequestAnswer {
    std::string_view text;  // whole lines, each ending in '\n'
    bool toStandardError;
    int exitCode;
};

// The answer to kHelp, kVersion or kRefuse. kRun has no answer: asking for it is a bug.
RequestAnswer AnswerRequest(ProgramRequest request);

// On standard error, with exit code 1, when the answer on standard output
// cannot be written (a full disk, a closed pipe that does not end the program).
inline constexpr std::string_view kAnswerNotWrittenText =
    "lorvan: de tekst kon niet naar standaarduitvoer geschreven worden.\n";

// Prints the answer on its stream (the C library's, on every host) and gives
// its exit code, or 1 with kAnswerNotWrittenText when standard output failed.
int PrintAnswer(const RequestAnswer& answer);

}  // namespace lorvan

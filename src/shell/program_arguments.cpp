// The version comes from the build (LORVAN_VERSION, set from the project's
// version in CMakeLists.txt), the one place it is written.
#include "shell/program_arguments.h"

#include <cassert>
#include <cstdio>
#include <cstring>

#ifndef LORVAN_VERSION
#error "LORVAN_VERSION is not defined: the build gives it the project's version"
#endif

namespace lorvan {

namespace {

// The views point at string literals, which live as long as the program, so an answer may be kept
// after AnswerRequest returns.
constexpr std::string_view kHelpText =
    "Gebruik: lorvan [--help | --version]\n"
    "\n"
    "lorvan toont de catalogus VORDANE.VDN op een volledig scherm van 80 bij 25\n"
    "tekens. Start het programma in de directory waarin VORDANE.VDN staat; het\n"
    "leest het bestand alleen en schrijft er nooit in.\n"
    "\n"
    "Toetsen:\n"
    "  PgUp/PgDn           een bladzijde terug/verder\n"
    "  Home/End            de eerste/laatste bladzijde\n"
    "  pijl omhoog/omlaag  een regel terug/verder\n"
    "  G, Z, V             naar een regel, zoeken, verder zoeken\n"
    "  R, S                rollen, de snelheid van het rollen\n"
    "  F1, ESC             informatie, stoppen\n"
    "\n"
    "  --help              toont deze tekst\n"
    "  --version           toont de versie van het programma\n";

// The pieces are joined as adjacent literals, so LORVAN_VERSION has to be a quoted string, not
// bare digits.
constexpr std::string_view kVersionText = "lorvan " LORVAN_VERSION "\n";

constexpr std::string_view kRefusedText =
    "lorvan: geen argumenten nodig; start het programma in de directory van VORDANE.VDN.\n";

}  // namespace

// The count is judged before the words, so --help and --version together are refused. Matching is
// exact: --HELP or --help=x is refused as well.
ProgramRequest ReadProgramArguments(int argc, const char* const* argv) {
    if (argc <= 1) return ProgramRequest::kRun;
    if (argc > 2) return ProgramRequest::kRefuse;
    if (std::strcmp(argv[1], "--help") == 0) return ProgramRequest::kHelp;
    if (std::strcmp(argv[1], "--version") == 0) return ProgramRequest::kVersion;
    return ProgramRequest::kRefuse;
}

RequestAnswer AnswerRequest(ProgramRequest request) {
    switch (request) {
        case ProgramRequest::kHelp: return {kHelpText, false, 0};
        case ProgramRequest::kVersion: return {kVersionText, false, 0};
        case ProgramRequest::kRefuse: return {kRefusedText, true, 2};
        // kRun leaves the switch for the assert below; where NDEBUG removes that, the refusal with
        // code 2 is returned.
        case ProgramRequest::kRun: break;
    }
    assert(false && "the viewer's run has no answer to print");
    return {kRefusedText, true, 2};
}

int PrintAnswer(const RequestAnswer& answer) {
    std::FILE* stream = answer.toStandardError ? stderr : stdout;
    const bool written = std::fwrite(answer.text.data(), 1, answer.text.size(), stream) == answer.text.size();
    // fwrite may only fill the stream's buffer, so a full disk can show first at fflush; both must
    // succeed before the answer counts as printed. A failed write to standard error keeps the
    // answer's own exit code, since the failure text would go to that same stream.
    if ((!written || std::fflush(stream) != 0) && !answer.toStandardError) {
        std::fwrite(kAnswerNotWrittenText.data(), 1, kAnswerNotWrittenText.size(), stderr);
        return 1;
    }
    return answer.exitCode;
}

}  // namespace lorvan

// The file survey and the window's line table are two splitters of the same
// rules: for any bytes, the survey must find every line start the tables
// have, with each kind of chunk instructions, in small blocks so that the
// input runs over several blocks. Windows are loaded one after
// another from the line start the previous one's last entry gave.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <iterator>
#include <string>

#include "platform/console.h"
#include "viewer/file_survey.h"
#include "viewer/text_window.h"
#include "viewer/viewer_state.h"
#include "shell/program_state.h"

using namespace lorvan;

namespace {

constexpr size_t kMaxInput = 4 * kWindowBytes;
constexpr VectorKind kKernels[] = {VectorKind::Scalar, VectorKind::Sse2, VectorKind::Avx2, VectorKind::Neon};

// Random bytes seldom make the text the counter's short ways are for: an
// input whose first byte is odd is read as lines instead, each further byte a
// line of 0 to 127 letters (its low seven bits) ending mostly in the input's
// one line end, now and then (high bit set, every fifth byte) in another one
// or in none, which joins it to the next line.
std::string LinesOf(const uint8_t* data, size_t size) {
    static const char* const kEnds[] = {"\r\n", "\n", "\r", "\n\r", "", "\r\r\n"};
    const char* usual = kEnds[data[0] >> 1 & 1];
    std::string text;
    for (size_t i = 1; i < size && text.size() < kMaxInput; ++i) {
        text.append(data[i] & 127u, static_cast<char>('a' + i % 26));
        text += data[i] & 128 && i % 5 == 0 ? kEnds[i / 5 % std::size(kEnds)] : usual;
    }
    if (text.size() > kMaxInput) text.resize(kMaxInput);
    return text;
}

// The line starts of the whole file, window by window.
struct LineStarts {
    int64_t offsets[kMaxInput + 1];
    int64_t count = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/lorvan-fuzz-" + std::to_string(getpid());
    static auto starts = std::make_unique<LineStarts>();
    // The smallest blocks cross the most block edges; blocks of 1 KB leave
    // room for the groups of chunks the short ways count.
    static std::unique_ptr<LineSurvey> counters[2 * std::size(kKernels)];
    static bool made = false;
    if (!made) {
        made = true;
        for (size_t k = 0; k < std::size(kKernels); ++k) {
            if (!VectorKindRuns(kKernels[k])) continue;  // the kinds of the other processors
            counters[2 * k] = std::make_unique<LineSurvey>(kKernels[k], LineSurvey::kMinBlockBytes);
            counters[2 * k + 1] = std::make_unique<LineSurvey>(kKernels[k], 1024);
        }
    }
    static std::string text;
    if (size > 0 && data[0] % 2 == 1) {
        text = LinesOf(data, size);
        data = reinterpret_cast<const uint8_t*>(text.data());
        size = text.size();
    }
    if (size > kMaxInput) size = kMaxInput;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || write(fd, data, size) != static_cast<ssize_t>(size)) std::abort();
    close(fd);

    ResetProgram(nullptr);
    bool ok = false;
    OpenViewedFile("", path, ok);
    if (!ok) std::abort();
    // Each window from the start of the last line of the one before, until
    // one indexes the rest of the file: its entries but the last are lines of
    // the file.
    starts->count = 0;
    int64_t offset = 0, first = 1;
    for (;;) {
        LoadWindow(offset, ok, first);
        if (!ok) std::abort();
        const bool last = viewer.lineCount < kMaxLines ||
                          viewer.windowOffset + viewer.lineTable[viewer.lineCount].last >= static_cast<int64_t>(size);
        const int take = last ? viewer.lineCount : viewer.lineCount - 1;
        for (int i = 1; i <= take; ++i) starts->offsets[starts->count++] = viewer.windowOffset + viewer.lineTable[i].first - 1;
        if (last || take <= 0) break;
        offset = viewer.windowOffset + viewer.lineTable[viewer.lineCount].first - 1;
        first += take;
    }
    const int64_t lines = starts->count;

    for (const auto& counter : counters) {
        if (!counter) continue;
        // Line by line, then in one stride to the last line.
        StartFileSurvey(0, 1, *counter);
        for (int64_t i = 2; i <= lines; ++i) {
            if (!counter->AdvanceTo(i) || counter->offset() != starts->offsets[i - 1]) std::abort();
        }
        if (counter->AdvanceTo(lines + 1) || counter->offset() != static_cast<int64_t>(size)) std::abort();
        StartFileSurvey(0, 1, *counter);
        if (lines > 0 && (!counter->AdvanceTo(lines) || counter->offset() != starts->offsets[lines - 1])) std::abort();
        // The line holding each byte, every seventh one.
        StartFileSurvey(0, 1, *counter);
        int64_t line = 1;
        for (size_t at = 0; at < size; at += 7) {
            while (line < lines && starts->offsets[line] <= static_cast<int64_t>(at)) ++line;
            if (!counter->AdvanceToOffset(static_cast<int64_t>(at)) || counter->line() != line ||
                counter->offset() != starts->offsets[line - 1]) {
                std::abort();
            }
        }
        if (counter->AdvanceToOffset(static_cast<int64_t>(size)) || counter->line() != lines + 1) std::abort();
    }
    CloseViewedFile();
    unlink(path.c_str());
    return 0;
}

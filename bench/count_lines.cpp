// Times the block line counter alone on a file: the lines counted from the
// start to the end, with each kind of chunk instructions the processor has,
// as End's first walk counts them but with a stop every 160 lines; beside it
// the bare reads of the same blocks, which every count pays.
// Usage: count_lines <file> [runs] [block-bytes]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/dos_files.h"
#include "viewer/line_counter.h"
#include "viewer/line_survey.h"
#include "viewer/viewer_state.h"

namespace {

using lorvan::LineCounter;

double Milliseconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

// The file read block by block into one buffer, as the counter reads it.
double TimeBareReads(int blockBytes, int runs) {
    using namespace lorvan;
    static uint8_t block[LineCounter::kBlockBytes];
    double best = 1e30;
    for (int r = 0; r < runs; ++r) {
        const auto start = std::chrono::steady_clock::now();
        size_t got = 0;
        for (int64_t at = 0; at < viewer.fileSize; at += static_cast<int64_t>(got)) {
            ReadBlockAt(viewer.viewedFile, at, block, static_cast<size_t>(blockBytes), got);
            if (TakeIoError() != 0 || got == 0) break;
        }
        best = std::min(best, Milliseconds(start));
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace lorvan;
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: count_lines <file> [runs] [block-bytes]\n");
        return 2;
    }
    const int runs = argc >= 3 ? std::atoi(argv[2]) : 5;
    const int blockBytes = argc >= 4 ? std::atoi(argv[3]) : LineCounter::kBlockBytes;
    OpenForReading(viewer.viewedFile, argv[1]);
    if (TakeIoError() != 0) {
        std::fprintf(stderr, "count_lines: cannot open %s\n", argv[1]);
        return 1;
    }
    viewer.fileSize = FileSizeOf(viewer.viewedFile);
    const struct {
        CountKernel kernel;
        const char* name;
    } kernels[] = {{CountKernel::Scalar, "scalar"}, {CountKernel::Sse2, "sse2"}, {CountKernel::Avx2, "avx2"}};
    for (const auto& k : kernels) {
        if (!LineCounter::Supports(k.kernel)) continue;
        auto counter = std::make_unique<LineCounter>(k.kernel, blockBytes);
        double best = 1e30;
        int64_t lines = 0;
        for (int r = 0; r < runs; ++r) {
            const auto start = std::chrono::steady_clock::now();
            counter->Start(0, 1);
            while (counter->AdvanceTo(counter->line() + 160)) {
            }
            best = std::min(best, Milliseconds(start));
            lines = counter->line() - 1;
        }
        std::printf("%-7s %lld screen lines, best of %d: %.1f ms, %.2f GB/s\n", k.name, static_cast<long long>(lines),
                    runs, best, static_cast<double>(viewer.fileSize) / best / 1e6);
    }
    // The best kernel again with the survey's threads counting ahead, stopping
    // every 160 lines as above and every 5,120 (End's runs of windows).
    SurveySettings settings = CurrentSurveySettings();
    if (const char* threads = std::getenv("SURVEY_THREADS")) settings.threads = std::atoi(threads);
    if (const char* bytes = std::getenv("SURVEY_SEGMENT")) settings.segmentBytes = std::atoi(bytes);
    UseSurveySettings(settings);
    for (const int64_t stride : {int64_t{160}, int64_t{5120}}) {
        auto counter = std::make_unique<LineCounter>(CountKernel::Best, blockBytes);
        double best = 1e30;
        int64_t lines = 0;
        for (int r = 0; r < runs; ++r) {
            const auto start = std::chrono::steady_clock::now();
            counter->Start(0, 1);
            counter->AllowSurvey(nullptr, 0);
            while (counter->AdvanceTo(counter->line() + stride)) {
            }
            counter->EndSurvey();
            best = std::min(best, Milliseconds(start));
            lines = counter->line() - 1;
        }
        std::printf("survey  %lld screen lines, stops every %lld, best of %d: %.1f ms, %.2f GB/s\n",
                    static_cast<long long>(lines), static_cast<long long>(stride), runs, best,
                    static_cast<double>(viewer.fileSize) / best / 1e6);
    }
    const int bareBlock = std::make_unique<LineCounter>(CountKernel::Best, blockBytes)->blockBytes();
    const double read = TimeBareReads(bareBlock, runs);
    std::printf("reads   blocks of %d bytes alone, best of %d: %.1f ms, %.2f GB/s\n", bareBlock, runs, read,
                static_cast<double>(viewer.fileSize) / read / 1e6);
    CloseFile(viewer.viewedFile);
    return 0;
}

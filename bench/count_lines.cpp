// Times the block line counter alone on a file: the lines counted from the
// start to the end, with each kind of chunk instructions the processor has,
// as End's first walk counts them but with a stop every 160 lines.
// Usage: count_lines <file> [runs]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/dos_files.h"
#include "viewer/line_counter.h"
#include "viewer/viewer_state.h"

int main(int argc, char** argv) {
    using namespace lorvan;
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: count_lines <file> [runs]\n");
        return 2;
    }
    const int runs = argc == 3 ? std::atoi(argv[2]) : 5;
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
        auto counter = std::make_unique<LineCounter>(k.kernel);
        double best = 1e30;
        int64_t lines = 0;
        for (int r = 0; r < runs; ++r) {
            const auto start = std::chrono::steady_clock::now();
            counter->Start(0, 1);
            while (counter->AdvanceTo(counter->line() + 160)) {
            }
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            best = std::min(best, ms);
            lines = counter->line() - 1;
        }
        std::printf("%-7s %lld screen lines, best of %d: %.1f ms, %.2f GB/s\n", k.name, static_cast<long long>(lines),
                    runs, best, static_cast<double>(viewer.fileSize) / best / 1e6);
    }
    CloseFile(viewer.viewedFile);
    return 0;
}

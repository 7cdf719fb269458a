// Times the line engine alone on a file, from its start to its end: the
// kernel of each kind of vector instructions the processor has, counting
// without a stop and with a stop every 160 lines (a walk's windows), and
// each kernel alone over 8 MB of the file held in memory (no reads; 128 MB
// in all, COUNT_HELD in the environment sets the bytes held); then
// the best kind with threads counting ahead (COUNT_THREADS, COUNT_SEGMENT
// and COUNT_MARK in the environment set their number, the segment's and the
// marks' bytes), without a stop, at the far lines of a 1 GB catalog and
// every 5,120 lines; the lookups that find a line from a start some lines
// before it; and the bare reads of the same blocks, which every count pays,
// by one reader and by as many at once as count ahead, in blocks and in the
// threads' shares of the room. CPU seconds of all threads beside each.
// Usage: count_lines <file> [runs] [block-bytes]
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "lines/chunk_kernel.h"
#include "lines/count_pool.h"
#include "lines/line_survey.h"
#include "lines/vector_kind.h"
#include "platform/dos_files.h"
#include "platform/file_services.h"

namespace {

using namespace lorvan;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

// User and system time of the whole process, all threads.
double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Timing {
    double wall = 1e30, cpu = 1e30;
    int64_t lines = 0;
};

// The best of `runs` of `count`, wall and CPU each.
template <class Count>
Timing Best(int runs, Count count) {
    Timing t;
    for (int r = 0; r < runs; ++r) {
        const double cpu = CpuSeconds();
        const auto start = Clock::now();
        t.lines = count();
        t.wall = std::min(t.wall, Seconds(start) * 1e3);
        t.cpu = std::min(t.cpu, (CpuSeconds() - cpu) * 1e3);
    }
    return t;
}

// Reads the whole file in reads of `bytes`, by `readers` threads at once (the
// caller one of them), reader r taking segments r, r + readers, ... of
// `segmentBytes`. The lines are 0: nothing is counted.
int64_t BareReads(const FileView& view, int fd, int bytes, int readers, int segmentBytes) {
    auto read = [&](int reader) {
        FileServices& services = reader == 0 ? *view.services : *view.concurrent;
        const auto block = std::make_unique<uint8_t[]>(static_cast<size_t>(bytes));
        for (int64_t segment = int64_t{reader} * segmentBytes; segment < view.size;
             segment += int64_t{readers} * segmentBytes) {
            const int64_t end = std::min(view.size, segment + segmentBytes);
            size_t got = 0;
            for (int64_t at = segment; at < end; at += static_cast<int64_t>(got)) {
                const auto want = static_cast<size_t>(std::min<int64_t>(bytes, end - at));
                if (!ReadFileAt(services, fd, at, block.get(), want, got) || got == 0) return;
            }
        }
    };
    std::vector<std::thread> others;
    for (int r = 1; r < readers; ++r) others.emplace_back(read, r);
    read(0);
    for (std::thread& t : others) t.join();
    return 0;
}

// The kernel alone: whole chunks of `bytes` counted again and again from
// memory, so the reads' cost and noise are left out. Lines per pass.
int64_t KernelPasses(ChunkKernel kernel, const std::vector<uint8_t>& bytes, int passes) {
    LineCarry carry;
    for (int pass = 0; pass < passes; ++pass) {
        carry = LineCarry{};
        kernel(bytes.data(), bytes.size() / 64, 0, INT64_MAX, carry);
    }
    return carry.line - 1;
}

void Print(const char* what, const Timing& t, int64_t bytes) {
    std::printf("%-34s %12lld lines  %8.1f ms  %6.2f GB/s  CPU %8.1f ms\n", what, static_cast<long long>(t.lines), t.wall,
                static_cast<double>(bytes) / t.wall / 1e6, t.cpu);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: count_lines <file> [runs] [block-bytes]\n");
        return 2;
    }
    const int runs = argc >= 3 ? std::atoi(argv[2]) : 5;
    const int blockBytes = argc >= 4 ? std::atoi(argv[3]) : LineSurvey::kBlockBytes;
    DosFile file;
    OpenForReading(file, argv[1]);
    if (TakeIoError() != 0) {
        std::fprintf(stderr, "count_lines: cannot open %s\n", argv[1]);
        return 1;
    }
    FileView view;
    view.services = &Files();
    view.concurrent = Files().ConcurrentReads();
    view.fd = file.fd;
    view.size = FileSizeOf(file);

    // 8 MB from the middle of the file (or all of a smaller one), whole chunks,
    // counted over and over up to 128 MB. Branches the kernel takes by the
    // bytes are learnt over the passes: held bytes of several times 8 MB are
    // met as if once, as a count of the file meets them.
    const char* const heldBytes = std::getenv("COUNT_HELD");
    const int64_t heldWanted = std::max<int64_t>(64, heldBytes ? std::atoll(heldBytes) : int64_t{8} << 20);
    std::vector<uint8_t> held(static_cast<size_t>(std::min<int64_t>(view.size, heldWanted) / 64 * 64));
    {
        size_t got = 0;
        const int64_t from = (view.size - static_cast<int64_t>(held.size())) / 2;
        if (held.empty() || !ReadFileAt(*view.services, file.fd, from, held.data(), held.size(), got)) got = 0;
        held.resize(got / 64 * 64);
    }
    const int passes = static_cast<int>(std::max<int64_t>(1, (int64_t{128} << 20) / std::max<size_t>(64, held.size())));

    CountAheadSettings settings = CurrentCountAheadSettings();
    const CountAheadSettings automatic = settings;
    settings.threads = 0;
    UseCountAheadSettings(settings);
    for (const VectorKind kind : {VectorKind::Scalar, VectorKind::Sse2, VectorKind::Avx2, VectorKind::Neon}) {
        if (!VectorKindRuns(kind)) continue;
        const char* const name = VectorKindName(kind);
        auto count = std::make_unique<LineSurvey>(kind, blockBytes);
        const Timing whole = Best(runs, [&] {
            count->Start(view, 0, 1);
            count->AdvanceTo(INT64_MAX);
            return count->line() - 1;
        });
        Print((std::string(name) + ", no stop").c_str(), whole, view.size);
        const Timing windows = Best(runs, [&] {
            count->Start(view, 0, 1);
            while (count->AdvanceTo(count->line() + 160)) {
            }
            return count->line() - 1;
        });
        Print((std::string(name) + ", a stop every 160 lines").c_str(), windows, view.size);
        if (!held.empty()) {
            const Timing alone = Best(runs, [&] { return KernelPasses(ChunkKernelOf(kind), held, passes); });
            const std::string what = ", the kernel alone, " + std::to_string(held.size() >> 20) + " MB held";
            Print((std::string(name) + what).c_str(), alone, static_cast<int64_t>(held.size()) * passes);
        }
    }

    // The best kind with threads counting ahead, without a stop, at the far
    // lines of the file (4,096 stops) and every 5,120 lines.
    settings = automatic;
    if (const char* threads = std::getenv("COUNT_THREADS")) settings.threads = std::atoi(threads);
    if (const char* bytes = std::getenv("COUNT_SEGMENT")) settings.segmentBytes = std::atoi(bytes);
    if (const char* bytes = std::getenv("COUNT_MARK")) settings.markBytes = std::atoi(bytes);
    UseCountAheadSettings(settings);
    auto count = std::make_unique<LineSurvey>(VectorKind::Best, blockBytes);
    int64_t total = 0;
    {
        count->Start(view, 0, 1);
        count->AdvanceTo(INT64_MAX);
        total = count->line() - 1;
    }
    const std::string ahead = "ahead, " + std::to_string(settings.threads) + " threads";
    for (const int64_t stride : {int64_t{0}, total / 4096 + 1, int64_t{5120}}) {
        const Timing t = Best(runs, [&] {
            count->Start(view, 0, 1);
            count->CountAhead();
            if (stride == 0) {
                count->AdvanceTo(INT64_MAX);
            } else {
                while (count->AdvanceTo(count->line() + stride)) {
                }
            }
            count->EndCountAhead();
            return count->line() - 1;
        });
        const std::string what = ahead + (stride == 0 ? ", no stop" : ", a stop every " + std::to_string(stride));
        Print(what.c_str(), t, view.size);
    }

    // Lookups: a line found from the start of a line some lines before it,
    // as the far lines and checkpoints lead to them.
    for (const int before : {0, 32, 4096}) {
        std::mt19937_64 rng(7);
        std::vector<int64_t> starts;
        constexpr int kLookups = 4096;
        for (int k = 0; k < kLookups; ++k) starts.push_back(1 + static_cast<int64_t>(rng() % static_cast<uint64_t>(total - before)));
        // Each lookup's start, found once beforehand.
        std::vector<std::pair<int64_t, int64_t>> known;
        {
            std::vector<int64_t> sorted = starts;
            std::sort(sorted.begin(), sorted.end());
            count->Start(view, 0, 1);
            for (const int64_t line : sorted) {
                count->AdvanceTo(line);
                known.emplace_back(line, count->offset());
            }
        }
        const Timing t = Best(runs, [&] {
            for (const auto& [line, offset] : known) {
                count->Start(view, offset, line);
                count->AdvanceTo(line + before);
            }
            return static_cast<int64_t>(known.size());
        });
        std::printf("%-34s %12d lookups %8.1f ms, %.2f us each, CPU %.1f ms\n",
                    ("lookups, " + std::to_string(before) + " lines on").c_str(), kLookups, t.wall,
                    t.wall * 1e3 / kLookups, t.cpu);
    }

    // The bare reads, in the counter's blocks and in the threads' shares of
    // the same room, by one reader and by as many as count ahead (each
    // reading every n-th segment): what the reads alone cost, and what more
    // readers at once and smaller reads add to it.
    const int bare = count->blockBytes();
    int parties = 1;
    if (view.concurrent != nullptr) parties += settings.threads >= 0 ? settings.threads : CountPool::ThreadsToCountWith();
    const int share = std::max(64, bare / parties / 64 * 64);
    std::vector<std::pair<int, int>> rows = {{bare, 1}};  // bytes a read, readers
    if (parties > 1) rows.insert(rows.end(), {{share, 1}, {bare, parties}, {share, parties}});
    for (const auto& [bytes, readers] : rows) {
        const Timing reads = Best(runs, [&] { return BareReads(view, file.fd, bytes, readers, settings.segmentBytes); });
        const std::string what =
            "reads of " + std::to_string(bytes) + " bytes, " + std::to_string(readers) + (readers == 1 ? " reader" : " readers");
        Print(what.c_str(), reads, view.size);
    }
    CloseFile(file);
    return 0;
}

// Times the block text finder alone on a file: every block of the file read
// into one buffer and searched for the text on its own (no bytes carried over
// from the block before), once with each kind of vector instructions the
// processor has; beside it the bare reads of the same blocks, which every
// search pays, and the finder alone on one block searched as often.
// Usage: find_text <file> <text> [runs] [block-bytes]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/dos_files.h"
#include "lines/caseless_finder.h"
#include "search/match_scan.h"

namespace {

using lorvan::CaselessFinder;

constexpr int kDefaultBlockBytes = 64 * 1024;

double Milliseconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

struct Walk {
    double best = 1e30;
    int64_t hits = 0;       // blocks holding the text
    int64_t firstHit = -1;  // file offset of the first one found
};

// The file read block by block into one buffer; each block searched with
// `finder` when there is one.
Walk TimeBlocks(lorvan::DosFile& file, int64_t fileSize, uint8_t* block, int blockBytes, const CaselessFinder* finder,
                int runs) {
    using namespace lorvan;
    Walk walk;
    for (int r = 0; r < runs; ++r) {
        int64_t hits = 0, firstHit = -1;
        const auto start = std::chrono::steady_clock::now();
        size_t got = 0;
        for (int64_t at = 0; at < fileSize; at += static_cast<int64_t>(got)) {
            ReadBlockAt(file, at, block, static_cast<size_t>(blockBytes), got);
            if (TakeIoError() != 0 || got == 0) break;
            if (finder == nullptr) continue;
            const int64_t hit = finder->Find(block, got);
            if (hit >= 0) {
                ++hits;
                if (firstHit < 0) firstHit = at + hit;
            }
        }
        walk.best = std::min(walk.best, Milliseconds(start));
        walk.hits = hits;
        walk.firstHit = firstHit;
    }
    return walk;
}

// The finder alone: the file's first block searched as many times as the file
// has blocks, from the cache, with no reads between.
double TimeOneBlock(lorvan::DosFile& file, int64_t fileSize, uint8_t* block, int blockBytes,
                    const CaselessFinder& finder, int runs) {
    using namespace lorvan;
    size_t got = 0;
    ReadBlockAt(file, 0, block, static_cast<size_t>(blockBytes), got);
    if (TakeIoError() != 0 || got == 0) return 0;
    const int64_t times = (fileSize + blockBytes - 1) / blockBytes;
    double best = 1e30;
    int64_t found = 0;
    for (int r = 0; r < runs; ++r) {
        const auto start = std::chrono::steady_clock::now();
        for (int64_t i = 0; i < times; ++i) found += finder.Find(block, got) >= 0;
        best = std::min(best, Milliseconds(start));
    }
    if (found < 0) std::printf("\n");  // keeps the searches from being left out
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace lorvan;
    if (argc < 3 || argc > 5) {
        std::fprintf(stderr, "usage: find_text <file> <text> [runs] [block-bytes]\n");
        return 2;
    }
    const std::string text = UpperCaseText(argv[2]);
    const int runs = argc >= 4 ? std::atoi(argv[3]) : 5;
    const int blockBytes = argc >= 5 ? std::atoi(argv[4]) : kDefaultBlockBytes;
    if (text.empty() || text.size() > CaselessFinder::kMaxText || runs < 1 || blockBytes < 1) {
        std::fprintf(stderr, "find_text: a text of 1 to %zu bytes, runs and a block size of 1 or more\n",
                     CaselessFinder::kMaxText);
        return 2;
    }
    DosFile file;
    OpenForReading(file, argv[1]);
    if (TakeIoError() != 0) {
        std::fprintf(stderr, "find_text: cannot open %s\n", argv[1]);
        return 1;
    }
    const int64_t fileSize = FileSizeOf(file);
    const auto block = std::make_unique<uint8_t[]>(static_cast<size_t>(blockBytes));
    const double gigabytes = static_cast<double>(fileSize) / 1e9;

    const Walk reads = TimeBlocks(file, fileSize, block.get(), blockBytes, nullptr, runs);
    for (const VectorKind kind : {VectorKind::Scalar, VectorKind::Sse2, VectorKind::Avx2, VectorKind::Neon}) {
        if (!VectorKindRuns(kind)) continue;
        const char* const name = VectorKindName(kind);
        const CaselessFinder finder(text, kind);
        const Walk walk = TimeBlocks(file, fileSize, block.get(), blockBytes, &finder, runs);
        const double finding = walk.best - reads.best;
        const double alone = TimeOneBlock(file, fileSize, block.get(), blockBytes, finder, runs);
        std::printf("%-7s %lld blocks hit (first at %lld), best of %d: %.1f ms, %.2f GB/s; less the reads %.1f ms, "
                    "%.1f ms per GB; one block from the cache %.1f ms per GB\n",
                    name, static_cast<long long>(walk.hits), static_cast<long long>(walk.firstHit), runs, walk.best,
                    gigabytes / walk.best * 1e3, finding, finding / gigabytes, alone / gigabytes);
    }
    std::printf("reads   blocks of %d bytes alone, best of %d: %.1f ms, %.2f GB/s\n", blockBytes, runs, reads.best,
                gigabytes / reads.best * 1e3);
    CloseFile(file);
    return 0;
}

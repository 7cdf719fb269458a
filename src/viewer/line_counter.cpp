// The counter's blocks: what a refill keeps and reads, the stops of a walk,
// the watcher; the chunks themselves are counted by the kernels of line_chunks.
#include "viewer/line_counter.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "platform/dos_files.h"
#include "viewer/line_chunks.h"
#include "viewer/viewer_state.h"

namespace lorvan {

LineCounter lineCounter;

void ResetLineCounter(CountKernel kernel, int blockBytes) {
    lineCounter.Watch(nullptr);
    lineCounter.Configure(kernel, blockBytes);
    lineCounter.Start(0, 1);
}

namespace {

// A line and its line end span at most 82 bytes.
constexpr int kLookahead = kLineChars + 2;

#if defined(__x86_64__) || defined(__i386__)
// LZCNT (the ABM bit of the extended features); not every compiler's
// __builtin_cpu_supports knows its name.
bool CpuHasLzcnt() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(0x80000001u, &eax, &ebx, &ecx, &edx) != 0 && (ecx & (1u << 5)) != 0;
}
#endif

CountKernel ResolveKernel(CountKernel kernel) {
    if (kernel != CountKernel::Best && LineCounter::Supports(kernel)) return kernel;
    if (LineCounter::Supports(CountKernel::Avx2)) return CountKernel::Avx2;
    if (LineCounter::Supports(CountKernel::Sse2)) return CountKernel::Sse2;
    return CountKernel::Scalar;
}

}  // namespace

bool LineCounter::Supports(CountKernel kernel) {
    switch (kernel) {
    case CountKernel::Best:
    case CountKernel::Scalar:
        return true;
#if defined(__x86_64__) || defined(__i386__)
    case CountKernel::Sse2:
        __builtin_cpu_init();
        return __builtin_cpu_supports("sse2");
    case CountKernel::Avx2:
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi") &&
               CpuHasLzcnt();
#else
    case CountKernel::Sse2:
    case CountKernel::Avx2:
        return false;
#endif
    }
    return false;
}

LineCounter::LineCounter(CountKernel kernel, int blockBytes) { Configure(kernel, blockBytes); }

void LineCounter::Configure(CountKernel kernel, int blockBytes) {
    kernel_ = ResolveKernel(kernel);
    scan_ = ChunkScanOf(kernel_);
    blockBytes_ = std::clamp(blockBytes / 64 * 64, kMinBlockBytes, kBlockBytes);
}

void LineCounter::Start(int64_t offset, int64_t line) {
    base_ = offset;
    pos_ = 0;
    valid_ = 0;
    line_ = line;
    readFailed_ = false;
    advised_ = false;
    blocksRead_ = 0;
    atEnd_ = offset >= viewer.fileSize;
}

bool LineCounter::Refill() {
    // Only called with less than a line left from pos_, so what is kept fits kKeepRoom.
    const int keepFrom = std::min(pos_, std::max(0, valid_ - kKeptBytes));
    const int keep = valid_ - keepFrom;
    if (keep > 0 && keepFrom > 0) std::memmove(buffer_, buffer_ + keepFrom, static_cast<size_t>(keep));
    base_ += keepFrom;
    pos_ -= keepFrom;
    valid_ = keep;
    const int64_t readAt = base_ + valid_;
    const int64_t left = viewer.fileSize - readAt;
    const size_t want = static_cast<size_t>(std::min<int64_t>(blockBytes_, std::max<int64_t>(left, 0)));
    size_t got = 0;
    if (want > 0) {
        if (!advised_) {
            AdviseSequential(viewer.viewedFile);
            advised_ = true;
        }
        ReadBlockAt(viewer.viewedFile, readAt, buffer_ + valid_, want, got);
        if (TakeIoError() != 0) {
            readFailed_ = true;
            return false;
        }
        ++blocksRead_;
    }
    // A short read ends the file there, as it does for the window.
    if (got < want) viewer.fileSize = readAt + static_cast<int64_t>(got);
    valid_ += static_cast<int>(got);
    atEnd_ = base_ + valid_ >= viewer.fileSize;
    if (watcher_ && got > 0) watcher_->OnBlock(buffer_, base_, valid_);
    return true;
}

bool LineCounter::Advance(int64_t targetLine, int64_t targetOffset) {
    while (line_ < targetLine) {
        if (valid_ - pos_ < kLookahead && !atEnd_ && !Refill()) return false;
        if (pos_ >= valid_) return false;  // line line_ does not exist
        Walk walk{pos_, line_, targetLine, targetOffset - base_};
        const bool stopped = scan_(buffer_, atEnd_ ? valid_ : valid_ - 1, valid_, walk);
        pos_ = walk.pos;
        line_ = walk.line;
        if (stopped) break;
    }
    // Line line_ exists when at least one byte of it does.
    if (pos_ >= valid_ && !atEnd_ && !Refill()) return false;
    return pos_ < valid_;
}

bool LineCounter::AdvanceTo(int64_t target) { return Advance(target, INT64_MAX); }

bool LineCounter::AdvanceToOffset(int64_t fileOffset) {
    return Advance(INT64_MAX, std::max(fileOffset, offset()));
}

}  // namespace lorvan

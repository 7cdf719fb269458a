// The viewer's line count: the line engine's count (lines/line_count.h) over
// the viewed file, reading no further than fileSize. Where a read comes up
// short the file ends there, as it does for the window: fileSize drops to
// match. Nothing else of the viewer is read or changed here.
#pragma once

#include <cstdint>

#include "lines/line_count.h"
#include "lines/vector_kind.h"

namespace lorvan {

class CaselessFinder;

class LineCounter {
public:
    static constexpr int kBlockBytes = LineCount::kBlockBytes;
    static constexpr int kMinBlockBytes = LineCount::kMinBlockBytes;

    // `kind` falls back to the best the processor has when it lacks it;
    // `blockBytes` is rounded down to a multiple of 64 within
    // kMinBlockBytes..kBlockBytes.
    explicit LineCounter(VectorKind kind = VectorKind::Best, int blockBytes = kBlockBytes) : count_(kind, blockBytes) {}
    void Configure(VectorKind kind, int blockBytes) { count_.Configure(kind, blockBytes); }
    VectorKind kind() const { return count_.kind(); }
    int blockBytes() const { return count_.blockBytes(); }

    // Begins at the start of line `line`, at file offset `offset` of the viewed file.
    void Start(int64_t offset, int64_t line);
    // The count from here on is a long one (see LineCount::CountAhead).
    void CountAhead(const CaselessFinder* finder = nullptr, int64_t matchFrom = 0, int64_t matchSlack = 0) {
        count_.CountAhead(finder, matchFrom, matchSlack);
    }
    void EndCountAhead() { count_.EndCountAhead(); }
    bool countingAhead() const { return count_.countingAhead(); }

    // As LineCount's: false when the file has no such line (or holds no
    // byte at the offset), or a read failed.
    bool AdvanceTo(int64_t target) { return Kept(count_.AdvanceTo(target)); }
    bool AdvanceToOffset(int64_t offset) { return Kept(count_.AdvanceToOffset(offset)); }
    bool AdvanceToEither(int64_t target, int64_t offset) { return Kept(count_.AdvanceToEither(target, offset)); }

    int64_t line() const { return count_.line(); }
    int64_t offset() const { return count_.offset(); }
    bool readFailed() const { return count_.readFailed(); }
    int64_t match() const { return count_.match(); }
    bool stoppedAtMatch() const { return count_.stoppedAtMatch(); }
    uint64_t progress() const { return count_.progress(); }
    int64_t LinesAtLeast() const { return count_.LinesAtLeast(); }
    int64_t LineKnown() const { return count_.LineKnown(); }
    const uint8_t* blockData() const { return count_.blockData(); }
    int64_t blockOffset() const { return count_.blockOffset(); }
    int blockLength() const { return count_.blockLength(); }

private:
    // A short read ends the viewed file where it found the end.
    bool Kept(bool result);

    LineCount count_;
};

// Lets `counter` count ahead for as long as it lives, and ends that, also
// when an exception leaves the count.
class CountAheadScope {
public:
    explicit CountAheadScope(LineCounter& counter, const CaselessFinder* finder = nullptr, int64_t matchFrom = 0,
                             int64_t matchSlack = 0)
        : counter_(counter) {
        counter.CountAhead(finder, matchFrom, matchSlack);
    }
    ~CountAheadScope() { counter_.EndCountAhead(); }
    CountAheadScope(const CountAheadScope&) = delete;
    CountAheadScope& operator=(const CountAheadScope&) = delete;

private:
    LineCounter& counter_;
};

// The one counter of the viewer (its buffer is allocated once).
extern LineCounter lineCounter;
// The counter as a fresh program has it: at line 1, nothing read, counting
// with `kind` in blocks of `blockBytes`.
void ResetLineCounter(VectorKind kind = VectorKind::Best, int blockBytes = LineCounter::kBlockBytes);

}  // namespace lorvan

// Counts the viewed file's lines forward from a line start, reading blocks of
// 128 KB: lines are cut after 80 characters and CR LF or LF CR is one line end,
// exactly as the line table splits a window, also across block edges.
// Whole 64-byte chunks are counted at once with vector instructions; reads go
// only up to `fileSize` and never touch the window.
#pragma once

#include <cstdint>

namespace lorvan {

// The instructions that count a chunk: the best the processor has by default,
// or a chosen one so that tests can hold each against the others.
enum class CountKernel : uint8_t { Best, Scalar, Sse2, Avx2 };

// Hears of every block the counter reads, as soon as it has read it.
class BlockWatcher {
public:
    virtual ~BlockWatcher() = default;
    // data[0, length) are the file's bytes from `offset`: the block just read
    // and, before it, the bytes the counter kept.
    virtual void OnBlock(const uint8_t* data, int64_t offset, int length) = 0;
};

class LineCounter {
public:
    // The built-in block size, and the smallest a counter can be given.
    static constexpr int kBlockBytes = 131072;
    static constexpr int kMinBlockBytes = 128;
    // A refill keeps at least this many bytes before the first byte it reads
    // (fewer only at the start of the walk), besides the current line.
    static constexpr int kKeptBytes = 256;

    // `kernel` falls back to the best one the processor has when it lacks the
    // one asked for; `blockBytes` is rounded down to a multiple of 64 and
    // limited to kMinBlockBytes..kBlockBytes.
    explicit LineCounter(CountKernel kernel = CountKernel::Best, int blockBytes = kBlockBytes);
    // Whether this processor (and build) can run `kernel`.
    static bool Supports(CountKernel kernel);
    // The same choice again, for a counter that exists already.
    void Configure(CountKernel kernel, int blockBytes);
    CountKernel kernel() const { return kernel_; }
    int blockBytes() const { return blockBytes_; }

    // Begins at the start of line `line`, which lies at file offset `offset`.
    void Start(int64_t offset, int64_t line);
    // Moves on to the start of line `target` (not before the current line).
    // False when the file has no line `target` (line() is then at most one
    // past the last line, offset() the end of the file) or a read failed
    // (readFailed()).
    bool AdvanceTo(int64_t target);
    // Moves on to the line that holds the byte at file offset `fileOffset`:
    // line() is its number, offset() its start. An offset before offset()
    // leaves the count where it is. False when the file ends at or before
    // `fileOffset` (the count then stands one past the last line, at the end
    // of the file) or a read failed.
    bool AdvanceToOffset(int64_t fileOffset);

    // The watcher that sees every block read from now on (nullptr: none).
    void Watch(BlockWatcher* watcher) { watcher_ = watcher; }

    int64_t line() const { return line_; }
    int64_t offset() const { return base_ + pos_; }
    bool readFailed() const { return readFailed_; }
    // Blocks read since Start: lets a caller show progress now and then.
    uint64_t blocksRead() const { return blocksRead_; }

    // The bytes read so far that the counter still holds, raw as in the file:
    // blockData()[0, blockLength()) are the file's bytes from blockOffset().
    // They always include offset() and, after a refill, at least kKeptBytes
    // before the bytes it read. Valid until the next Start or Advance call.
    const uint8_t* blockData() const { return buffer_; }
    int64_t blockOffset() const { return base_; }
    int blockLength() const { return valid_; }

    // Where a chunk scan stopped and what it stops at; shared with the scanners.
    struct Walk {
        int pos;             // buffer index of the start of line `line`
        int64_t line;
        int64_t targetLine;  // stop at the start of this line
        int64_t targetPos;   // or at the line holding this buffer index
    };
    using ScanFunction = bool (*)(const uint8_t* buffer, int scanEnd, int valid, Walk& walk);

private:
    bool Advance(int64_t targetLine, int64_t targetOffset);
    // Keeps the current line and kKeptBytes ahead of the bytes it reads next.
    bool Refill();

    // Room in front of a block for the bytes a refill keeps (the current line
    // is shorter than this when a refill happens), and after it for the
    // 64-byte loads that look past the last valid byte.
    static constexpr int kKeepRoom = 512;
    static constexpr int kSlack = 128;

    CountKernel kernel_;
    ScanFunction scan_;
    int blockBytes_;
    int64_t base_ = 0;  // file offset of buffer_[0]
    int pos_ = 0;       // buffer_[pos_] starts line line_
    int valid_ = 0;     // bytes of buffer_ that hold file data
    bool atEnd_ = false;
    bool readFailed_ = false;
    bool advised_ = false;
    int64_t line_ = 1;
    uint64_t blocksRead_ = 0;
    BlockWatcher* watcher_ = nullptr;
    alignas(64) uint8_t buffer_[kKeepRoom + kBlockBytes + kSlack]{};
};

// The one counter of the viewer (its buffer is allocated once).
extern LineCounter lineCounter;
// The counter as a fresh program has it: at line 1, nothing read, counting
// with `kernel` in blocks of `blockBytes`.
void ResetLineCounter(CountKernel kernel = CountKernel::Best, int blockBytes = LineCounter::kBlockBytes);

}  // namespace lorvan

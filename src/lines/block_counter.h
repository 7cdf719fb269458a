// Counts the lines of a file view forward from a line start: reads blocks
// into one buffer, counts whole chunks of them with the vector kernel, and
// finds a stop inside a chunk by walking it. The lines are exactly those the
// line table's splitting gives, across block edges too. A read that comes up
// short ends the view there (fileEnd() tells where); a read that fails stops
// the count (readFailed()). Nothing here is shared with other threads.
#pragma once

#include <cstdint>
#include <memory>

#include "lines/chunk_kernel.h"
#include "lines/file_view.h"
#include "lines/vector_kind.h"

namespace lorvan {

class BlockCounter {
public:
    // The built-in block size, and the smallest one a counter takes.
    static constexpr int kBlockBytes = 131072;
    static constexpr int kMinBlockBytes = 128;
    // A read keeps at least this many bytes before the first byte it reads
    // (fewer only at the start of a count), for finders that look across.
    static constexpr int kKeptBytes = 256;
    // Room in front of a block for the bytes a read keeps, and after it.
    static constexpr int StorageBytes(int blockBytes) { return kKeepRoom + blockBytes + kSlack; }
    // The first read after Resume, unless the caller says, doubled on each read after it.
    static constexpr int kFirstReadBytes = 1024;

    // `kind` falls back to the best the processor has when it lacks it;
    // `blockBytes` is rounded down to a multiple of 64 within
    // kMinBlockBytes..kBlockBytes.
    explicit BlockCounter(VectorKind kind = VectorKind::Best, int blockBytes = kBlockBytes);
    // A counter that reads into storage[0, StorageBytes(blockBytes)) of the
    // caller's, 64-byte aligned.
    BlockCounter(VectorKind kind, int blockBytes, uint8_t* storage);
    ~BlockCounter();
    BlockCounter(const BlockCounter&) = delete;
    BlockCounter& operator=(const BlockCounter&) = delete;
    void Configure(VectorKind kind, int blockBytes);
    // Reads no more than `blockBytes` at a time from now on (at most the
    // block size it was configured with), holding fewer bytes: the rest of
    // its storage may be lent meanwhile. Keeps what it holds.
    void LimitBlockBytes(int blockBytes);
    VectorKind kind() const { return kind_; }
    int blockBytes() const { return blockBytes_; }

    // Begins at the start of line `line`, at file offset `offset` of `view`.
    void Start(const FileView& view, int64_t offset, int64_t line);
    // Goes on, in the same view, from a count that stood at file offset `at`
    // with `carry` (another counter's): nothing before `at` is read, and its
    // first read is `firstReadBytes` (where the caller expects its stop),
    // the reads after it doubling as the count goes on.
    void Resume(int64_t at, const LineCarry& carry, int firstReadBytes = kFirstReadBytes);

    // On to the start of line `target` (not before the open line): false
    // when the file has no line `target` (line() is then at most one past
    // the last line, offset() the end) or a read failed.
    bool AdvanceTo(int64_t target) { return Advance(target, INT64_MAX); }
    // On to the line that holds the byte at `offset`: false when the file
    // ends at or before it (or a read failed). An offset before the open
    // line's start leaves the count where it is.
    bool AdvanceToOffset(int64_t offset) { return Advance(INT64_MAX, offset); }
    // Whichever of the two comes first.
    bool AdvanceToEither(int64_t target, int64_t offset) { return Advance(target, offset); }
    bool Advance(int64_t targetLine, int64_t targetOffset);

    // The steps of an advance, for a caller that may jump instead of reading:
    // Step counts what the counter holds towards the target (NeedsBytes when
    // it needs more), Read reads the next block (false when it failed), and
    // Exists says whether the line the count reached has a byte.
    WalkEnd Step(int64_t targetLine, int64_t targetOffset);
    bool Read();
    bool Exists();
    // Moves what a read would keep to the front of the buffer, without reading.
    void Compact();
    // After Compact, until the next Read: where the room of its storage
    // begins that holds nothing the counter needs (64-byte aligned), which
    // it may lend meanwhile.
    uint8_t* idleRoom() const { return buffer_ + kKeepRoom; }

    int64_t line() const { return carry_.line; }
    int64_t offset() const { return carry_.start; }
    const LineCarry& carry() const { return carry_; }
    // The file offset up to which the counter has counted (the carry's place).
    int64_t position() const { return base_ + pos_; }
    bool readFailed() const { return readFailed_; }
    // Where the view ends: its size, or where a short read found the file's end.
    int64_t fileEnd() const { return end_; }
    const FileView& view() const { return view_; }
    // Blocks read since Start, for a caller that shows progress now and then.
    uint64_t blocksRead() const { return blocksRead_; }

    // The bytes the counter holds, raw as in the file: blockData()[0,
    // blockLength()) are the file's bytes from blockOffset(). After a read
    // they include at least kKeptBytes before the bytes it read, unless the
    // count began after them. Valid until the next Start, Resume or Read.
    const uint8_t* blockData() const { return buffer_; }
    int64_t blockOffset() const { return base_; }
    int blockLength() const { return valid_; }
    // The offset after the last byte read.
    int64_t readEnd() const { return base_ + valid_; }

private:
    static constexpr int kKeepRoom = 512;
    static constexpr int kSlack = 128;

    struct Storage;
    std::unique_ptr<Storage> own_;
    uint8_t* buffer_;
    VectorKind kind_ = VectorKind::Scalar;
    ChunkKernel kernel_ = nullptr;
    int blockBytes_ = kBlockBytes;
    int readLimit_ = kBlockBytes;  // reads are at most this, at most blockBytes_
    int readBytes_ = kFirstReadBytes;
    FileView view_;
    int64_t end_ = 0;
    int64_t base_ = 0;  // file offset of buffer_[0]
    int pos_ = 0;       // the next byte to count
    int valid_ = 0;     // bytes of buffer_ that hold file data
    LineCarry carry_;
    bool readFailed_ = false;
    bool advised_ = false;
    uint64_t blocksRead_ = 0;
};

}  // namespace lorvan

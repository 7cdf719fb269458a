// Counts the viewed file's lines forward from a line start, reading blocks of
// 64 KB: lines are cut after 80 characters and CR LF or LF CR is one line end,
// exactly as the line table splits a window, also across block edges.
// Reads only up to `fileSize` and never touches the window.
#pragma once

#include <cstdint>

namespace lorvan {

class LineCounter {
public:
    static constexpr int kBlockBytes = 65536;

    // Begins at the start of line `line`, which lies at file offset `offset`.
    void Start(int64_t offset, int64_t line);
    // Moves on to the start of line `target` (not before the current line).
    // False when the file has no line `target` (line() is then at most one
    // past the last line, offset() the end of the file) or a read failed
    // (readFailed()).
    bool AdvanceTo(int64_t target);

    int64_t line() const { return line_; }
    int64_t offset() const { return base_ + pos_; }
    bool readFailed() const { return readFailed_; }
    // Blocks read since Start: lets a caller show progress now and then.
    uint64_t blocksRead() const { return blocksRead_; }

private:
    // Keeps at least a line and its line end ahead of pos_, unless the file ends.
    bool Refill();
    // Counts on towards line `target` as far as the bytes in the buffer tell.
    void ScanLines(int64_t target);

    // Room for the 64-byte masks that look past the last valid byte.
    static constexpr int kSlack = 128;

    int64_t base_ = 0;  // file offset of buffer_[0]
    int pos_ = 0;       // buffer_[pos_] starts line line_
    int valid_ = 0;     // bytes of buffer_ that hold file data
    bool atEnd_ = false;
    bool readFailed_ = false;
    int64_t line_ = 1;
    uint64_t blocksRead_ = 0;
    alignas(64) uint8_t buffer_[kBlockBytes + kSlack]{};
};

// The one counter of the viewer (its buffer is allocated once).
extern LineCounter lineCounter;
// The counter as a fresh program has it: at line 1, nothing read.
void ResetLineCounter();

}  // namespace lorvan

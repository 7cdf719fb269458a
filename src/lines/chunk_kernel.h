// The kernels that count lines in whole 64-byte chunks, and the short walk
// that finds a stop inside one. A count carries only a LineCarry from one
// chunk to the next, so it can go on at any chunk boundary, in any buffer, in
// any thread; what it gives is exactly what the line table's splitting gives.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lines/vector_kind.h"

namespace lorvan {

// A count between two bytes of the file: everything before `position` is
// counted. The open line is the one the next character belongs to.
struct LineCarry {
    int64_t line = 1;     // the open line's number
    int64_t start = 0;    // where its run of characters began; bytes [start, position) are characters
    uint8_t pending = 0;  // kCr or kLf: the byte before position is the first of a line end, start is position,
                          // and the open line starts after the pair's second byte if that comes next
    bool operator==(const LineCarry&) const = default;
};

// Counts whole chunks from bytes[0] (file offset `at`) on while the open line
// after the chunk is still before `targetLine`: returns the chunks counted,
// at most `chunks`, and leaves the carry after them.
using ChunkKernel = size_t (*)(const uint8_t* bytes, size_t chunks, int64_t at, int64_t targetLine, LineCarry& carry);

// The kernel of `kind` (one the processor runs: see VectorKindRuns).
ChunkKernel ChunkKernelOf(VectorKind kind);

enum class WalkEnd : uint8_t {
    Reached,     // the carry's open line is the one asked for, starting at carry.start
    FileEnded,   // the file ended first: the open line (no byte of it) starts at the end
    NeedsBytes,  // the walk used every byte it was given
};

// Walks bytes[0, length) (file offsets at, at + 1, ...) one at a time from
// `carry` until line `targetLine` starts or the line holding `targetOffset`
// (never before the open line's start) is known. `fileEnds`: the file ends
// after these bytes. Reached and FileEnded leave the carry at that line with
// no pending byte; `walked` is the bytes taken (the stop may lie before them,
// in characters the carry knows).
WalkEnd WalkBytes(const uint8_t* bytes, int length, int64_t at, bool fileEnds, int64_t targetLine,
                  int64_t targetOffset, LineCarry& carry, int& walked);

}  // namespace lorvan

// A chunk becomes two bit masks, its LF bytes and its CR bytes. Bit
// operations on them find the bytes that are the second of a CR LF or LF CR
// pair, so the line ends of a chunk are counted with one popcount; the pieces
// of 80 characters are counted only where two line ends lie more than 80
// bytes apart, at the first line end of a chunk (the runs of characters
// between the line ends inside a chunk are shorter).
#include "lines/chunk_kernel.h"

#include <algorithm>
#include <cassert>

#include "lines/line_rules.h"
#include "lines/vector_ops.h"

namespace lorvan {

namespace {

constexpr uint64_t kEvenBits = 0x5555555555555555ull;
constexpr uint64_t kOddBits = ~kEvenBits;

// PiecesBefore without a test: the high half of the product with a factor
// just under 2^64 / 80, so that each multiple of 80 falls short of the next
// piece. Exact for every run shorter than 2^57 bytes, and 0 for a run of 0.
constexpr uint64_t kPieceFactor = ~uint64_t{0} / kLineChars;
constexpr int64_t PiecesOfRun(int64_t length) {
    return static_cast<int64_t>((static_cast<unsigned __int128>(length) * kPieceFactor) >> 64);
}
constexpr bool PiecesOfRunFit() {
    for (int64_t l = 0; l < 20000; ++l) {
        if (PiecesOfRun(l) != PiecesBefore(l)) return false;
    }
    for (int64_t j = int64_t{1} << 10; j < int64_t{1} << 50; j = j * 3 + 7) {
        const int64_t l = kLineChars * j;
        if (PiecesOfRun(l) != PiecesBefore(l) || PiecesOfRun(l + 1) != PiecesBefore(l + 1)) return false;
    }
    return true;
}
static_assert(PiecesOfRunFit());

// The run of characters a chunk ends: `length` becomes 0 and `start` stays
// when the chunk has no line end, else `start` becomes `next`. Chunks without
// a line end are common, and end no run.
template <bool branchless>
inline void EndRun(uint64_t ends, int64_t next, int64_t& length, int64_t& start) {
#if defined(__x86_64__)
    if constexpr (branchless) {
        const int64_t zero = 0;
        asm("test %[ends], %[ends]\n\t"
            "cmovz %[zero], %[length]\n\t"
            "cmovnz %[next], %[start]"
            : [length] "+r"(length), [start] "+r"(start)
            : [ends] "r"(ends), [next] "r"(next), [zero] "r"(zero)
            : "cc");
        return;
    }
#endif
    if (ends == 0) {
        length = 0;
    } else {
        start = next;
    }
}

// The kinds whose kernel ends runs in conditional moves rather than with
// the branch the compiler makes of the plain code: AVX2 only. Its kernel
// alone over 16 MB of a 64 MB catalog (count_lines, COUNT_HELD=16777216,
// pinned, medians of 7 alternating runs) takes with the branch 1.20x the
// time on CR LF lines, 1.26x on LF, 1.11x on long lines, the same on x lines
// and bare LF bytes; the whole count of the CR LF and LF files 1.10x. The
// SSE2 and the plain kernels take 0.88x to 0.97x with the branch, every form.
// (Over the 8 MB held by default, passed over 16 times, the predictor learns
// the branch, and the two ways of AVX2 take the same time.)
template <class Ops>
constexpr bool kBranchlessRunEnd = false;
#if defined(__x86_64__)
template <>
constexpr bool kBranchlessRunEnd<vec::Avx2Ops> = true;
#endif

// What a count carries from one chunk to the next.
struct ChunkCarry {
    int64_t line;
    int64_t start;
    uint64_t pendCr;  // 1 when the chunk before ended in a CR that began a line end
    uint64_t pendLf;  // the same for an LF
};

// Counts the 64 bytes at `bytes` (file offset `at`) into `c`.
template <class Ops>
[[gnu::always_inline]] inline void CountChunk(const uint8_t* bytes, int64_t at, ChunkCarry& c) {
    const vec::PairMasks m = Ops::ChunkMasks(bytes, kLf, kCr);
    const uint64_t lfs = m.a, crs = m.b, ends = lfs | crs;
    uint64_t firsts, nextCr, nextLf;
    if ((crs & ((lfs << 1) | c.pendLf)) == 0) [[likely]] {
        // No CR follows a first LF: every CR begins a line end, and an LF
        // right after a CR is its second byte. Text with CR LF, LF or CR
        // line ends goes this way.
        const uint64_t lfFirsts = lfs & ~((crs << 1) | c.pendCr);
        firsts = crs | lfFirsts;
        nextCr = crs >> 63;
        nextLf = lfFirsts >> 63;
    } else {
        // A pair byte is a line end whose previous byte is the other kind
        // and began a line end. In a run of pair bytes the second bytes
        // are the 1st, 3rd, ... of the run (the byte before the run began
        // a line end; a pending one stands for that byte at bit -1).
        const uint64_t pairBytes = ends & (ends << 1 | c.pendCr | c.pendLf) & (crs ^ (crs << 1 | c.pendCr));
        const uint64_t runStarts = pairBytes & ~(pairBytes << 1);
        const uint64_t evenRuns = pairBytes & ~(pairBytes + (runStarts & kEvenBits));
        const uint64_t seconds = (evenRuns & kEvenBits) | (pairBytes & ~evenRuns & kOddBits);
        firsts = ends & ~seconds;
        nextCr = (firsts & crs) >> 63;
        nextLf = (firsts & ~crs) >> 63;
    }
    // Only the run of characters that ends at the chunk's first line end
    // can be longer than 80: it began in an earlier chunk. Its pieces are
    // counted without a branch, for runs of 81 to 160 are common.
    int64_t length = at + Ops::TrailingZeros(ends) - c.start;
    int64_t next = c.start;
    EndRun<kBranchlessRunEnd<Ops>>(ends, at + 64 - Ops::LeadingZeros(ends), length, next);
    c.line += Ops::PopCount(firsts) + PiecesOfRun(length);
    c.start = next;
    c.pendCr = nextCr;
    c.pendLf = nextLf;
    // A pending line end means the open line begins at the next chunk.
    assert(!(c.pendCr | c.pendLf) || c.start == at + 64);
}

// Chunks are counted `group` at a time and the target is looked at once a
// group: a group that reaches it is counted again chunk by chunk, to stop
// before the chunk that does. (The vector kinds count groups of 8 about a
// tenth faster than single chunks; the plain kind gains nothing by it.)
template <class Ops, size_t group>
inline size_t CountChunksWith(const uint8_t* bytes, size_t chunks, int64_t at, int64_t targetLine,
                              LineCarry& carry) {
    ChunkCarry c{carry.line, carry.start, carry.pending == kCr, carry.pending == kLf};
    size_t i = 0;
    for (; group > 1 && i + group <= chunks; i += group, at += 64 * group) {
        ChunkCarry after = c;
#pragma GCC unroll 8
        for (size_t j = 0; j < group; ++j) CountChunk<Ops>(bytes + 64 * (i + j), at + 64 * j, after);
        if (after.line >= targetLine) break;
        c = after;
    }
    for (; i < chunks; ++i, at += 64) {
        ChunkCarry after = c;
        CountChunk<Ops>(bytes + 64 * i, at, after);
        if (after.line >= targetLine) break;
        c = after;
    }
    carry.line = c.line;
    carry.start = c.start;
    carry.pending = c.pendCr ? kCr : c.pendLf ? kLf : 0;
    return i;
}

// One compiled loop for each kind of instructions; `flatten` brings the
// chunk masks into the loop.
__attribute__((flatten)) size_t CountScalar(const uint8_t* bytes, size_t chunks, int64_t at, int64_t targetLine,
                                            LineCarry& carry) {
    return CountChunksWith<vec::ScalarOps, 1>(bytes, chunks, at, targetLine, carry);
}

#if defined(LORVAN_X86)
__attribute__((target("sse2"), flatten)) size_t CountSse2(const uint8_t* bytes, size_t chunks, int64_t at,
                                                          int64_t targetLine, LineCarry& carry) {
    return CountChunksWith<vec::Sse2Ops, 8>(bytes, chunks, at, targetLine, carry);
}

__attribute__((target(LORVAN_AVX2_TARGET), flatten)) size_t CountAvx2(const uint8_t* bytes, size_t chunks,
                                                                      int64_t at, int64_t targetLine,
                                                                      LineCarry& carry) {
    return CountChunksWith<vec::Avx2Ops, 8>(bytes, chunks, at, targetLine, carry);
}
#endif

#if defined(LORVAN_NEON)
__attribute__((flatten)) size_t CountNeon(const uint8_t* bytes, size_t chunks, int64_t at, int64_t targetLine,
                                          LineCarry& carry) {
    return CountChunksWith<vec::NeonOps, 8>(bytes, chunks, at, targetLine, carry);
}
#endif

}  // namespace

ChunkKernel ChunkKernelOf(VectorKind kind) {
    switch (ResolveVectorKind(kind)) {
#if defined(LORVAN_X86)
    case VectorKind::Avx2: return CountAvx2;
    case VectorKind::Sse2: return CountSse2;
#endif
#if defined(LORVAN_NEON)
    case VectorKind::Neon: return CountNeon;
#endif
    default: return CountScalar;
    }
}

WalkEnd WalkBytes(const uint8_t* bytes, int length, int64_t at, bool fileEnds, int64_t targetLine,
                  int64_t targetOffset, LineCarry& carry, int& walked) {
    int64_t line = carry.line, start = carry.start;
    uint8_t pending = carry.pending;
    const auto stop = [&](WalkEnd end, int taken) {
        carry = {line, start, 0};
        walked = taken;
        return end;
    };
    if (pending == 0) {
        if (line >= targetLine) return stop(WalkEnd::Reached, 0);
        // The characters before `at` that the carry knows hold pieces of 80:
        // the stop may lie among them, at the piece line `targetLine` is, or
        // at the one that holds `targetOffset`, whichever comes first.
        const int64_t pieces = at - start > kLineChars ? (at - start - 1) / kLineChars : 0;
        const int64_t toLine = targetLine - line;
        const int64_t toOffset = targetOffset < at ? std::min(pieces, (targetOffset - start) / kLineChars) : INT64_MAX;
        const int64_t piece = std::min(toLine, toOffset);
        if (piece <= pieces) {
            start += kLineChars * piece;
            line += piece;
            return stop(WalkEnd::Reached, 0);
        }
        start += kLineChars * pieces;
        line += pieces;
    }
    for (int i = 0; i < length; ++i) {
        const int64_t p = at + i;
        const uint8_t b = bytes[i];
        if (pending != 0) {
            const bool second = b == OtherLineEnd(pending);
            pending = 0;
            if (second) {
                // The byte belongs to the line before the open one: an offset
                // there lies before the open line and leaves the count on it.
                start = p + 1;
                if (line >= targetLine || p >= targetOffset) return stop(WalkEnd::Reached, i + 1);
                continue;
            }
            if (line >= targetLine) return stop(WalkEnd::Reached, i);
        }
        if (IsLineEnd(b)) {
            // The line end, and a second byte after it, belong to the open
            // line; the next line begins after them.
            if (p == targetOffset) return stop(WalkEnd::Reached, i);
            if (p + 1 == targetOffset) {
                if (i + 1 == length && !fileEnds) {
                    carry = {line, start, pending};
                    walked = i;
                    return WalkEnd::NeedsBytes;
                }
                if (i + 1 < length && bytes[i + 1] == OtherLineEnd(b)) return stop(WalkEnd::Reached, i);
            }
            ++line;
            start = p + 1;
            pending = b;
        } else if (p - start == kLineChars) {
            // 80 characters and another: it begins the next piece.
            ++line;
            start = p;
            if (line >= targetLine || p == targetOffset) return stop(WalkEnd::Reached, i);
        } else if (p == targetOffset) {
            return stop(WalkEnd::Reached, i);
        }
    }
    if (!fileEnds) {
        // The open line starts here or, after a pair's first byte, one byte on.
        carry = {line, start, pending};
        walked = length;
        return WalkEnd::NeedsBytes;
    }
    // The file ends: the open line is its last one when a byte of it exists.
    const int64_t end = at + length;
    if (pending == 0 && start < end) ++line;
    start = end;
    return stop(WalkEnd::FileEnded, length);
}

}  // namespace lorvan

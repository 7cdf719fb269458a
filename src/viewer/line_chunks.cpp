// A chunk of 64 bytes becomes two bit masks, its line-end bytes and its CR
// bytes. Bit operations on them find the bytes that are the second of a CR LF
// or LF CR pair, so the line ends of a chunk are counted with one popcount and
// the line lengths are only needed at the first line end of a chunk: a line
// longer than 80 characters always runs in from an earlier chunk. Only the
// chunk in which the walk stops is taken line end by line end.
#include "viewer/line_chunks.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "viewer/viewer_state.h"

namespace lorvan {

namespace {


constexpr uint64_t kEvenBits = 0x5555555555555555ull;
constexpr uint64_t kOddBits = ~kEvenBits;
// CR xor LF: a line-end byte xor this is the other line-end byte.
constexpr uint8_t kOtherEnd = kCr ^ kLf;

struct ChunkMasks {
    uint64_t lfs;  // bit i: byte i is LF
    uint64_t crs;  // bit i: byte i is CR
};

// 0x80 in each byte of `word` that equals the byte of `pattern`, exactly.
inline uint64_t EqualBytes(uint64_t word, uint64_t pattern) {
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    const uint64_t t = word ^ pattern;
    return ~(((t & kLow7) + kLow7) | t | kLow7);
}

// The high bits of the eight bytes gathered into bits 0 to 7.
inline uint64_t GatherHighBits(uint64_t highs) { return ((highs >> 7) * 0x0102040810204080ull) >> 56; }

// The short way's test for kernels that test bit masks: a chunk holds only
// CR LF pairs (PairFirsts: the CRs; a CR at its end is followed by the next
// chunk's first byte) or LFs alone (LoneFirsts: no CR). A chunk that does not
// fit leaves a flag up until ClearFlags.
template <class Masks>
struct WithBitFlags : Masks {
    void ClearFlags() { bad_ = 0; }
    bool AnyFlags() const { return bad_ != 0; }
    uint64_t PairFirsts(const uint8_t* bytes) {
        const ChunkMasks m = (*this)(bytes);
        bad_ |= (m.lfs >> 1 | uint64_t{bytes[64] == kLf} << 63) ^ m.crs;
        return m.crs;
    }
    uint64_t LoneFirsts(const uint8_t* bytes) {
        const ChunkMasks m = (*this)(bytes);
        bad_ |= m.crs;
        return m.lfs;
    }
    // Counting zeros has to test for an empty mask here.
    static constexpr bool kZerosOfEmpty = false;
    uint64_t bad_ = 0;
};

struct ScalarMasks {
    ChunkMasks operator()(const uint8_t* bytes) const {
        ChunkMasks m{0, 0};
        if constexpr (std::endian::native == std::endian::little) {
            for (int i = 0; i < 8; ++i) {
                uint64_t word;
                std::memcpy(&word, bytes + 8 * i, sizeof word);
                const uint64_t cr = GatherHighBits(EqualBytes(word, 0x0D0D0D0D0D0D0D0Dull));
                const uint64_t lf = GatherHighBits(EqualBytes(word, 0x0A0A0A0A0A0A0A0Aull));
                m.lfs |= lf << (8 * i);
                m.crs |= cr << (8 * i);
            }
        } else {
            for (int i = 0; i < 64; ++i) {
                if (bytes[i] == kLf) m.lfs |= uint64_t{1} << i;
                if (bytes[i] == kCr) m.crs |= uint64_t{1} << i;
            }
        }
        return m;
    }
};

#if defined(LORVAN_X86)
struct Sse2Masks {
    __attribute__((target("sse2"))) ChunkMasks operator()(const uint8_t* bytes) const {
        const __m128i lf = _mm_set1_epi8(static_cast<char>(kLf));
        const __m128i cr = _mm_set1_epi8(static_cast<char>(kCr));
        ChunkMasks m{0, 0};
        for (int at = 0; at < 64; at += 16) {
            const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(bytes + at));
            const __m128i isCr = _mm_cmpeq_epi8(v, cr);
            const __m128i isLf = _mm_cmpeq_epi8(v, lf);
            m.lfs |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(isLf))) << at;
            m.crs |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(isCr))) << at;
        }
        return m;
    }
};

struct Avx2Masks {
    __attribute__((target(LORVAN_AVX2_TARGET))) ChunkMasks operator()(const uint8_t* bytes) const {
        const __m256i lf = _mm256_set1_epi8(static_cast<char>(kLf));
        const __m256i cr = _mm256_set1_epi8(static_cast<char>(kCr));
        const __m256i low = _mm256_load_si256(reinterpret_cast<const __m256i*>(bytes));
        const __m256i high = _mm256_load_si256(reinterpret_cast<const __m256i*>(bytes + 32));
        return {Bits(low, lf) | Bits(high, lf) << 32, Bits(low, cr) | Bits(high, cr) << 32};
    }
    // Bit i: byte i of `v` equals the byte of `pattern`.
    __attribute__((target(LORVAN_AVX2_TARGET))) static uint64_t Bits(__m256i v, __m256i pattern) {
        return static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, pattern))));
    }

    // The short way's test (as WithBitFlags) on vectors: each byte's "is CR"
    // against the next byte's "is LF", so that only the CRs become a mask.
    // The flags stay in the object: no vector crosses a call into code built
    // without AVX.
    __attribute__((target(LORVAN_AVX2_TARGET))) void ClearFlags() { bad_ = _mm256_setzero_si256(); }
    __attribute__((target(LORVAN_AVX2_TARGET))) bool AnyFlags() const { return !_mm256_testz_si256(bad_, bad_); }
    __attribute__((target(LORVAN_AVX2_TARGET))) uint64_t PairFirsts(const uint8_t* bytes) {
        const __m256i lf = _mm256_set1_epi8(static_cast<char>(kLf));
        const __m256i cr = _mm256_set1_epi8(static_cast<char>(kCr));
        const __m256i low = _mm256_load_si256(reinterpret_cast<const __m256i*>(bytes));
        const __m256i high = _mm256_load_si256(reinterpret_cast<const __m256i*>(bytes + 32));
        const __m256i nextLow = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 1));
        const __m256i nextHigh = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 33));
        const __m256i lowCr = _mm256_cmpeq_epi8(low, cr);
        const __m256i highCr = _mm256_cmpeq_epi8(high, cr);
        bad_ = _mm256_or_si256(bad_, _mm256_xor_si256(lowCr, _mm256_cmpeq_epi8(nextLow, lf)));
        bad_ = _mm256_or_si256(bad_, _mm256_xor_si256(highCr, _mm256_cmpeq_epi8(nextHigh, lf)));
        return static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(lowCr))) |
               static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(highCr))) << 32;
    }
    __attribute__((target(LORVAN_AVX2_TARGET))) uint64_t LoneFirsts(const uint8_t* bytes) {
        const __m256i lf = _mm256_set1_epi8(static_cast<char>(kLf));
        const __m256i cr = _mm256_set1_epi8(static_cast<char>(kCr));
        const __m256i low = _mm256_load_si256(reinterpret_cast<const __m256i*>(bytes));
        const __m256i high = _mm256_load_si256(reinterpret_cast<const __m256i*>(bytes + 32));
        bad_ = _mm256_or_si256(bad_, _mm256_or_si256(_mm256_cmpeq_epi8(low, cr), _mm256_cmpeq_epi8(high, cr)));
        return Bits(low, lf) | Bits(high, lf) << 32;
    }
    // 64 for an empty mask by the instruction itself: no test for it.
    static constexpr bool kZerosOfEmpty = true;
    __attribute__((target(LORVAN_AVX2_TARGET))) static int LeadingZeros(uint64_t mask) {
        return static_cast<int>(_lzcnt_u64(mask));
    }
    __attribute__((target(LORVAN_AVX2_TARGET))) static int TrailingZeros(uint64_t mask) {
        return static_cast<int>(_tzcnt_u64(mask));
    }
    __m256i bad_;
};
#endif

// The pieces of 80 characters that a stretch of `length` characters without a
// line end is cut into before its last piece: a piece ends after 80
// characters only when another character follows.
constexpr int64_t PiecesBefore(int64_t length) { return length > kLineChars ? (length - 1) / kLineChars : 0; }

// PiecesBefore for a line's length without a test: a multiplier just under
// 2^37 / 80 makes each multiple of 80 fall short of the next piece, so this is
// (length - 1) / 80 from length 1 on and 0 for an empty line.
constexpr uint64_t kPieceFactor = (uint64_t{1} << 37) / kLineChars;
constexpr uint64_t PiecesOfLine(uint32_t length) { return length * kPieceFactor >> 37; }
constexpr bool PiecesOfLineFits() {
    // The lengths where PiecesBefore steps, far beyond any block.
    for (int64_t n = 0; n <= 4 * LineCounter::kBlockBytes / kLineChars; ++n) {
        const int64_t l = n * kLineChars;
        const auto length = static_cast<uint32_t>(l);
        if (PiecesOfLine(length) != static_cast<uint64_t>(PiecesBefore(l)) ||
            PiecesOfLine(length + 1) != static_cast<uint64_t>(PiecesBefore(l + 1))) {
            return false;
        }
    }
    return true;
}
static_assert(PiecesOfLine(0) == 0 && PiecesOfLineFits());

// The stop inside a stretch starting at walk.pos of which `pieces` more piece
// starts are known: the target line, or the piece holding targetPos when that
// lies before `end`, whichever comes first.
inline void StopInStretch(LineCounter::Walk& w, int& pos, int64_t& line, int64_t pieces, int64_t end) {
    int64_t k = std::min(pieces, w.targetLine - line);
    if (w.targetPos < end) k = std::min<int64_t>(k, (w.targetPos - pos) / kLineChars);
    pos += static_cast<int>(kLineChars * k);
    line += k;
}

// The line ends `firsts` of the chunk at `chunk`, taken one by one from pos
// until the walk's stop: true when it stopped in the chunk.
inline bool WalkLineEnds(LineCounter::Walk& w, const uint8_t* buffer, int valid, int chunk, uint64_t firsts, int& pos,
                         int64_t& line) {
    for (uint64_t rest = firsts; rest != 0; rest &= rest - 1) {
        const int at = chunk + std::countr_zero(rest);
        const int64_t before = PiecesBefore(at - pos);
        const int end = at + 1 + (at + 1 < valid && buffer[at + 1] == (buffer[at] ^ kOtherEnd));
        if (line + before >= w.targetLine || w.targetPos < end) {
            StopInStretch(w, pos, line, before, end);
            return true;
        }
        line += before + 1;
        pos = end;
        if (line >= w.targetLine) return true;
    }
    return false;
}

// Chunks the short way takes at a time; the byte after them is read too.
constexpr int kGroupChunks = 4;
constexpr int kGroupBytes = 64 * kGroupChunks;

// Counts the chunks from `chunk` on the short way: CR LF pairs only (kPairs;
// pos may then stand one past the group, after a pair it ends with) or LFs
// alone. False, with nothing changed, when a chunk does not fit. When the
// walk's stop lies in the group it is found there: `stopped`.
template <bool kPairs, class Masks>
inline bool CountGroup(Masks& masks, const uint8_t* buffer, int valid, int chunk, LineCounter::Walk& w, int& pos,
                       int64_t& line, bool& stopped) {
    masks.ClearFlags();
    uint64_t firsts[kGroupChunks];
    for (int k = 0; k < kGroupChunks; ++k) {
        const uint8_t* bytes = buffer + chunk + 64 * k;
        firsts[k] = kPairs ? masks.PairFirsts(bytes) : masks.LoneFirsts(bytes);
    }
    if (masks.AnyFlags()) return false;
    // Only a chunk's first line can be longer than 80 characters.
    int p = pos;
    int64_t count = 0;
    for (int k = 0; k < kGroupChunks; ++k) {
        const int at = chunk + 64 * k;
        const uint64_t f = firsts[k];
        if constexpr (Masks::kZerosOfEmpty) {
            // Without a branch: a chunk without line ends (lz 64) gives its
            // "first line" length 0 and leaves the stretch start where it is.
            const int lz = Masks::LeadingZeros(f);
            const int any = (lz >> 6) - 1;
            const int length = (at + Masks::TrailingZeros(f) - p) & any;
            count += std::popcount(f) + static_cast<int64_t>(PiecesOfLine(static_cast<uint32_t>(length)));
            p += (at + 64 + kPairs - lz - p) & any;
        } else if (f != 0) {
            // Counting zeros tests for an empty mask anyway.
            const int length = at + std::countr_zero(f) - p;
            count += std::popcount(f) + static_cast<int64_t>(PiecesOfLine(static_cast<uint32_t>(length)));
            p = at + 64 + kPairs - std::countl_zero(f);
        }
    }
    const int end = chunk + kGroupBytes;
    if (line + count + PiecesBefore(end - p) < w.targetLine) [[likely]] {
        line += count;
        pos = p;
        return true;
    }
    // The stop lies in the group: chunk by chunk from its start, the masks made again.
    stopped = true;
    p = pos;
    for (int k = 0; k < kGroupChunks; ++k) {
        const int at = chunk + 64 * k;
        const uint64_t f = kPairs ? masks.PairFirsts(buffer + at) : masks.LoneFirsts(buffer + at);
        const int64_t pieces = PiecesBefore(at + std::countr_zero(f) - p);
        if (line + pieces + std::popcount(f) >= w.targetLine) {
            if (f == 0) {
                StopInStretch(w, p, line, pieces, at + 64);
            } else {
                WalkLineEnds(w, buffer, valid, at, f, p, line);
            }
            pos = p;
            return true;
        }
        if (f != 0) {
            line += pieces + std::popcount(f);
            p = at + 64 + kPairs - std::countl_zero(f);
        }
    }
    StopInStretch(w, p, line, PiecesBefore(end - p), end);
    pos = p;
    return true;
}

// Counts from walk.pos through buffer[0, scanEnd) until the walk's stop; true
// when it stopped there. scanEnd equals `valid` only when the buffer holds the
// end of the file; otherwise the byte at scanEnd is known but not yet taken
// (a line end there may pair with the next byte).
//
// Between chunks only this is carried: pos (the start of the stretch the walk
// is in, so that a line's length is known where it ends), line, and whether
// the chunk's last byte began a line end (pendCr, pendLf: 0 or 1) whose
// second byte may open the next chunk. Most chunks go by the short way, in
// groups: all CR LF pairs or all LFs alone. The others, the walk's first and
// last chunks and those after a group that did not fit, take the exact way.
template <class Masks>
inline bool ScanChunks(Masks masks, const uint8_t* buffer, int scanEnd, int valid, LineCounter::Walk& w) {
    int pos = w.pos;
    int64_t line = w.line;
    int chunk = pos & ~63;
    uint64_t live = ~uint64_t{0} << (pos - chunk);
    uint64_t pendCr = 0, pendLf = 0;
    // The short way that fits the text met last, and where it may be tried again.
    bool pairs = true;
    int exactUntil = live != ~uint64_t{0} ? chunk + 64 : chunk;
    // The last group start of the short way: the byte after the group known,
    // and targetPos beyond the reach of the group's last chunk.
    const int groupLast = static_cast<int>(std::min<int64_t>(scanEnd - kGroupBytes - 1, w.targetPos - kGroupBytes - 2));
    bool stopped = false;
    for (;;) {
        if (chunk >= exactUntil && chunk <= groupLast) {
            // A pending line end fits the short way only as a CR whose LF opens the group.
            const uint8_t first = buffer[chunk];
            const bool fits = pairs ? (first != kLf || pendCr) && (first != kCr || !pendLf) : !(pendCr && first == kLf);
            int p = pos + static_cast<int>(pairs & (pendCr != 0) & (first == kLf));
            const int from = chunk;
            while (fits && chunk <= groupLast &&
                   (pairs ? CountGroup<true>(masks, buffer, valid, chunk, w, p, line, stopped)
                          : CountGroup<false>(masks, buffer, valid, chunk, w, p, line, stopped))) {
                if (stopped) break;
                chunk += kGroupBytes;
            }
            if (stopped) {
                pos = p;
                break;
            }
            if (chunk != from) {
                pos = p;
                pendCr = pos > chunk;
                pendLf = !pairs && buffer[chunk - 1] == kLf;
                pos -= static_cast<int>(pendCr);
            }
            if (chunk <= groupLast) {
                // The group at chunk did not fit: its chunks go the exact way.
                exactUntil = chunk + kGroupBytes;
            }
        }
        if (chunk >= scanEnd) break;

        // The exact way: the bytes that are the second of a pair, found by
        // bit operations on runs of line-end bytes that alternate CR and LF.
        const int known = scanEnd - chunk;
        if (known < 64) live &= (uint64_t{1} << known) - 1;
        const ChunkMasks m = masks(buffer + chunk);
        const uint64_t crs = m.crs & live;
        const uint64_t ends = (m.lfs & live) | crs;
        // A pair byte: a line end whose previous byte is the other line end
        // and began a line end. In a run of pair bytes the second bytes are
        // the 1st, 3rd, ... of the run, the byte before the run having begun
        // a line end (a pending one counts as that byte at bit -1).
        const uint64_t pairBytes = ends & (ends << 1 | pendCr | pendLf) & (crs ^ (crs << 1 | pendCr));
        const uint64_t runStarts = pairBytes & ~(pairBytes << 1);
        const uint64_t evenStarts = runStarts & kEvenBits;
        const uint64_t evenRuns = pairBytes & ~(pairBytes + evenStarts);
        const uint64_t seconds = (evenRuns & kEvenBits) | (pairBytes & ~evenRuns & kOddBits);
        const uint64_t firsts = ends & ~seconds;
        const int lastBit = std::min(known, 64) - 1;
        pendCr = (firsts & crs) >> lastBit & 1;
        pendLf = (firsts & ~crs) >> lastBit & 1;
        if (firsts != 0) pairs = crs != 0;
        const int limit = chunk + lastBit + 1;
        // A line end that closed the previous chunk took this chunk's first byte.
        pos += (pos == chunk) & static_cast<int>(seconds & 1);

        const int count = std::popcount(firsts);
        const int64_t pieces = PiecesBefore(std::min(chunk + std::countr_zero(firsts), limit) - pos);
        if (line + pieces + count < w.targetLine && w.targetPos >= chunk + 66) {
            if (firsts != 0) {
                line += pieces + count;
                pos = chunk + 64 - std::countl_zero(ends);
            }
        } else if (firsts == 0) {
            // The stretch from pos goes on through the chunk.
            if (line + pieces >= w.targetLine || w.targetPos < limit) {
                StopInStretch(w, pos, line, pieces, limit);
                stopped = true;
                break;
            }
        } else if (WalkLineEnds(w, buffer, valid, chunk, firsts, pos, line) || w.targetPos < limit) {
            // Past the chunk's last line end the stretch is shorter than a piece.
            stopped = true;
            break;
        }
        chunk += 64;
        live = ~uint64_t{0};
    }
    if (!stopped) {
        // The scan's last byte began a line end: the byte after it may be its second.
        if ((pendCr | pendLf) != 0 && pos < valid && buffer[pos] == (buffer[pos - 1] ^ kOtherEnd)) ++pos;
        // No line end from pos to scanEnd: 80 characters with more behind them are a piece.
        const int64_t pieces = std::min(PiecesBefore(scanEnd - pos), w.targetLine - line);
        pos += static_cast<int>(kLineChars * pieces);
        line += pieces;
        // What is left at the end of the file is its last line.
        if (scanEnd == valid && pos < valid) {
            if (w.targetPos < valid) {
                stopped = true;
            } else {
                pos = valid;
                ++line;
                stopped = line >= w.targetLine;
            }
        }
    }
    w.pos = pos;
    w.line = line;
    return stopped;
}

// One compiled loop for each kind of instructions; `flatten` brings the
// chunk masks into the loop, also where they need instructions the loop's
// own code does not.
__attribute__((flatten)) bool ScanScalar(const uint8_t* buffer, int scanEnd, int valid, LineCounter::Walk& w) {
    return ScanChunks(WithBitFlags<ScalarMasks>{}, buffer, scanEnd, valid, w);
}

#if defined(LORVAN_X86)
__attribute__((target("sse2"), flatten)) bool ScanSse2(const uint8_t* buffer, int scanEnd, int valid,
                                                       LineCounter::Walk& w) {
    return ScanChunks(WithBitFlags<Sse2Masks>{}, buffer, scanEnd, valid, w);
}

__attribute__((target(LORVAN_AVX2_TARGET), flatten)) bool ScanAvx2(const uint8_t* buffer, int scanEnd, int valid,
                                                       LineCounter::Walk& w) {
    return ScanChunks(Avx2Masks{}, buffer, scanEnd, valid, w);
}
#endif

}  // namespace

LineCounter::ScanFunction ChunkScanOf(CountKernel kernel) {
#if defined(LORVAN_X86)
    if (kernel == CountKernel::Avx2) return ScanAvx2;
    if (kernel == CountKernel::Sse2) return ScanSse2;
#endif
    return ScanScalar;
}


}  // namespace lorvan

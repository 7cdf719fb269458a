// The byte vectors of each kind behind one set of operations, so that each
// kernel is written once as a template and compiled for every kind: plain
// 64-bit words, SSE2 (16 bytes), AVX2 (32 bytes) and NEON (16 bytes, 64-bit
// ARM). Internal to the line engine and the finder; every function is
// inlined into a kernel compiled for its instructions.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "lines/vector_kind.h"

#if defined(LORVAN_X86)
#include <immintrin.h>
#endif
#if defined(LORVAN_NEON)
#include <arm_neon.h>
#endif

namespace lorvan::vec {

// The bytes of a 64-byte chunk that equal `a` and those that equal `b`, as
// bit masks (bit i for byte i).
struct PairMasks {
    uint64_t a;
    uint64_t b;
};

// Plain words: 0x80 in each byte of `word` that equals the byte of `pattern`.
inline uint64_t EqualBytes(uint64_t word, uint64_t pattern) {
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    const uint64_t t = word ^ pattern;
    return ~(((t & kLow7) + kLow7) | t | kLow7);
}

// The high bits of the eight bytes gathered into bits 0 to 7.
inline uint64_t GatherHighBits(uint64_t highs) { return ((highs >> 7) * 0x0102040810204080ull) >> 56; }

inline uint64_t WordAt(const uint8_t* at) {
    uint64_t w;
    std::memcpy(&w, at, sizeof w);
    return w;
}

struct ScalarOps {
    static PairMasks ChunkMasks(const uint8_t* bytes, uint8_t a, uint8_t b) {
        PairMasks m{0, 0};
        if constexpr (std::endian::native == std::endian::little) {
            const uint64_t pa = a * 0x0101010101010101ull, pb = b * 0x0101010101010101ull;
            for (int i = 0; i < 8; ++i) {
                const uint64_t word = WordAt(bytes + 8 * i);
                m.a |= GatherHighBits(EqualBytes(word, pa)) << (8 * i);
                m.b |= GatherHighBits(EqualBytes(word, pb)) << (8 * i);
            }
        } else {
            for (int i = 0; i < 64; ++i) {
                m.a |= uint64_t{bytes[i] == a} << i;
                m.b |= uint64_t{bytes[i] == b} << i;
            }
        }
        return m;
    }
    static int64_t TrailingZeros(uint64_t mask) { return std::countr_zero(mask); }
    static int64_t LeadingZeros(uint64_t mask) { return std::countl_zero(mask); }
    static int64_t PopCount(uint64_t mask) { return std::popcount(mask); }
};

#if defined(LORVAN_X86)

#define LORVAN_SSE2 __attribute__((target("sse2")))
#define LORVAN_AVX2 __attribute__((target(LORVAN_AVX2_TARGET)))

struct Sse2Ops {
    using V = __m128i;
    static constexpr int kBytes = 16;
    LORVAN_SSE2 static V Load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const V*>(p)); }
    LORVAN_SSE2 static V Set1(uint8_t b) { return _mm_set1_epi8(static_cast<char>(b)); }
    LORVAN_SSE2 static V Equal(V a, V b) { return _mm_cmpeq_epi8(a, b); }
    LORVAN_SSE2 static V Or(V a, V b) { return _mm_or_si128(a, b); }
    LORVAN_SSE2 static V And(V a, V b) { return _mm_and_si128(a, b); }
    LORVAN_SSE2 static V Add(V a, V b) { return _mm_add_epi8(a, b); }
    LORVAN_SSE2 static V Sub(V a, V b) { return _mm_sub_epi8(a, b); }
    // FFh where the signed byte of a is below that of b.
    LORVAN_SSE2 static V LessSigned(V a, V b) { return _mm_cmplt_epi8(a, b); }
    LORVAN_SSE2 static uint64_t Mask(V v) { return static_cast<uint32_t>(_mm_movemask_epi8(v)); }
    LORVAN_SSE2 static bool None(V v) { return _mm_movemask_epi8(v) == 0; }
    LORVAN_SSE2 static bool AllSet(V v) { return _mm_movemask_epi8(v) == 0xFFFF; }
    // Bit i where byte i at `a`, with the bits of aOr set, is aIs and byte i
    // at `b`, with those of bOr, is bIs.
    LORVAN_SSE2 static uint64_t BothShow(const uint8_t* a, uint8_t aOr, uint8_t aIs, const uint8_t* b, uint8_t bOr,
                                         uint8_t bIs) {
        return Mask(And(Equal(Or(Load(a), Set1(aOr)), Set1(aIs)), Equal(Or(Load(b), Set1(bOr)), Set1(bIs))));
    }
    // The bytes at `at`, a to z turned into A to Z, are those at `text`: 'a' +
    // 1Fh is 80h, the lowest signed byte, so a to z are the 26 lowest after it.
    LORVAN_SSE2 static bool FoldsTo(const uint8_t* at, const uint8_t* text) {
        const V v = Load(at);
        const V isLower = LessSigned(Add(v, Set1(0x1F)), Set1(0x80 + 26));
        return AllSet(Equal(Sub(v, And(isLower, Set1(0x20))), Load(text)));
    }
    LORVAN_SSE2 static PairMasks ChunkMasks(const uint8_t* bytes, uint8_t a, uint8_t b) {
        const V va = Set1(a), vb = Set1(b);
        PairMasks m{0, 0};
        for (int at = 0; at < 64; at += kBytes) {
            const V v = Load(bytes + at);
            m.a |= Mask(Equal(v, va)) << at;
            m.b |= Mask(Equal(v, vb)) << at;
        }
        return m;
    }
    static int64_t TrailingZeros(uint64_t mask) { return std::countr_zero(mask); }
    static int64_t LeadingZeros(uint64_t mask) { return std::countl_zero(mask); }
    static int64_t PopCount(uint64_t mask) { return std::popcount(mask); }
};

struct Avx2Ops {
    using V = __m256i;
    static constexpr int kBytes = 32;
    LORVAN_AVX2 static V Load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const V*>(p)); }
    LORVAN_AVX2 static V Set1(uint8_t b) { return _mm256_set1_epi8(static_cast<char>(b)); }
    LORVAN_AVX2 static V Equal(V a, V b) { return _mm256_cmpeq_epi8(a, b); }
    LORVAN_AVX2 static V Or(V a, V b) { return _mm256_or_si256(a, b); }
    LORVAN_AVX2 static V And(V a, V b) { return _mm256_and_si256(a, b); }
    LORVAN_AVX2 static V Add(V a, V b) { return _mm256_add_epi8(a, b); }
    LORVAN_AVX2 static V Sub(V a, V b) { return _mm256_sub_epi8(a, b); }
    LORVAN_AVX2 static V LessSigned(V a, V b) { return _mm256_cmpgt_epi8(b, a); }
    LORVAN_AVX2 static uint64_t Mask(V v) { return static_cast<uint32_t>(_mm256_movemask_epi8(v)); }
    LORVAN_AVX2 static bool None(V v) { return _mm256_testz_si256(v, v) != 0; }
    LORVAN_AVX2 static bool AllSet(V v) { return static_cast<uint32_t>(_mm256_movemask_epi8(v)) == 0xFFFFFFFFu; }
    // Bit i where byte i at `a`, with the bits of aOr set, is aIs and byte i
    // at `b`, with those of bOr, is bIs.
    LORVAN_AVX2 static uint64_t BothShow(const uint8_t* a, uint8_t aOr, uint8_t aIs, const uint8_t* b, uint8_t bOr,
                                         uint8_t bIs) {
        return Mask(And(Equal(Or(Load(a), Set1(aOr)), Set1(aIs)), Equal(Or(Load(b), Set1(bOr)), Set1(bIs))));
    }
    // The bytes at `at`, a to z turned into A to Z, are those at `text`: 'a' +
    // 1Fh is 80h, the lowest signed byte, so a to z are the 26 lowest after it.
    LORVAN_AVX2 static bool FoldsTo(const uint8_t* at, const uint8_t* text) {
        const V v = Load(at);
        const V isLower = LessSigned(Add(v, Set1(0x1F)), Set1(0x80 + 26));
        return AllSet(Equal(Sub(v, And(isLower, Set1(0x20))), Load(text)));
    }
    LORVAN_AVX2 static PairMasks ChunkMasks(const uint8_t* bytes, uint8_t a, uint8_t b) {
        const V low = Load(bytes), high = Load(bytes + 32);
        const V va = Set1(a), vb = Set1(b);
        return {Mask(Equal(low, va)) | Mask(Equal(high, va)) << 32, Mask(Equal(low, vb)) | Mask(Equal(high, vb)) << 32};
    }
    // 64 for an empty mask by the instructions themselves.
    LORVAN_AVX2 static int64_t TrailingZeros(uint64_t mask) { return static_cast<int64_t>(_tzcnt_u64(mask)); }
    LORVAN_AVX2 static int64_t LeadingZeros(uint64_t mask) { return static_cast<int64_t>(_lzcnt_u64(mask)); }
    LORVAN_AVX2 static int64_t PopCount(uint64_t mask) { return static_cast<int64_t>(_mm_popcnt_u64(mask)); }
};

#endif  // LORVAN_X86

#if defined(LORVAN_NEON)

// NEON has no instruction that gathers the top bit of each byte. A compare
// gives FFh or 0 per byte; ANDed with the weights 1, 2, 4 ... 80h of its
// place in each group of eight, three pairwise adds (vpaddq_u8) sum every
// group into one byte: the bits of eight bytes, in order.
struct NeonOps {
    using V = uint8x16_t;
    static constexpr int kBytes = 16;
    static V Load(const uint8_t* p) { return vld1q_u8(p); }
    static V Set1(uint8_t b) { return vdupq_n_u8(b); }
    // 1, 2, 4 ... 80h, twice.
    static V Weights() { return vreinterpretq_u8_u64(vdupq_n_u64(0x8040201008040201ull)); }
    // Bit i for each byte i of the 16 that is FFh (each byte FFh or 0).
    static uint64_t Mask(V v) {
        const V bits = vandq_u8(v, Weights());
        const V pairs = vpaddq_u8(bits, bits);
        const V quads = vpaddq_u8(pairs, pairs);
        const V octets = vpaddq_u8(quads, quads);
        return vgetq_lane_u16(vreinterpretq_u16_u8(octets), 0);
    }
    // Bit i for each byte i of the 64 of v0 to v3 that is FFh; the sums of
    // two such masks come out of the last add side by side.
    static V WideSums(V v0, V v1, V v2, V v3) {
        const V w = Weights();
        return vpaddq_u8(vpaddq_u8(vandq_u8(v0, w), vandq_u8(v1, w)), vpaddq_u8(vandq_u8(v2, w), vandq_u8(v3, w)));
    }
    static uint64_t WideMask(V v0, V v1, V v2, V v3) {
        const V quads = WideSums(v0, v1, v2, v3);
        return vgetq_lane_u64(vreinterpretq_u64_u8(vpaddq_u8(quads, quads)), 0);
    }
    // Bytes FFh where byte i at `p`, with the bits of orMask set, is `is`.
    static V Shows(const uint8_t* p, V orMask, V is) { return vceqq_u8(vorrq_u8(Load(p), orMask), is); }
    // Bit i where byte i at `a`, with the bits of aOr set, is aIs and byte i
    // at `b`, with those of bOr, is bIs.
    static uint64_t BothShow(const uint8_t* a, uint8_t aOr, uint8_t aIs, const uint8_t* b, uint8_t bOr, uint8_t bIs) {
        return Mask(vandq_u8(Shows(a, Set1(aOr), Set1(aIs)), Shows(b, Set1(bOr), Set1(bIs))));
    }
    // The same for the 64 bytes from `a` and from `b`, reduced together.
    static uint64_t BothShow64(const uint8_t* a, uint8_t aOr, uint8_t aIs, const uint8_t* b, uint8_t bOr,
                               uint8_t bIs) {
        const V ao = Set1(aOr), ai = Set1(aIs), bo = Set1(bOr), bi = Set1(bIs);
        V both[4];
        for (int k = 0; k < 4; ++k) {
            both[k] = vandq_u8(Shows(a + 16 * k, ao, ai), Shows(b + 16 * k, bo, bi));
        }
        return WideMask(both[0], both[1], both[2], both[3]);
    }
    // The bytes at `at`, a to z turned into A to Z, are those at `text`: a
    // byte less 'a' is below 26 (unsigned) only for a to z.
    static bool FoldsTo(const uint8_t* at, const uint8_t* text) {
        const V v = Load(at);
        const V isLower = vcltq_u8(vsubq_u8(v, Set1('a')), Set1(26));
        return vminvq_u8(vceqq_u8(vsubq_u8(v, vandq_u8(isLower, Set1(0x20))), Load(text))) == 0xFF;
    }
    static PairMasks ChunkMasks(const uint8_t* bytes, uint8_t a, uint8_t b) {
        const V v0 = Load(bytes), v1 = Load(bytes + 16), v2 = Load(bytes + 32), v3 = Load(bytes + 48);
        const V va = Set1(a), vb = Set1(b);
        const V sumsA = WideSums(vceqq_u8(v0, va), vceqq_u8(v1, va), vceqq_u8(v2, va), vceqq_u8(v3, va));
        const V sumsB = WideSums(vceqq_u8(v0, vb), vceqq_u8(v1, vb), vceqq_u8(v2, vb), vceqq_u8(v3, vb));
        // Lane 0 the mask of a, lane 1 that of b.
        const uint64x2_t masks = vreinterpretq_u64_u8(vpaddq_u8(sumsA, sumsB));
        return {vgetq_lane_u64(masks, 0), vgetq_lane_u64(masks, 1)};
    }
    static int64_t TrailingZeros(uint64_t mask) { return std::countr_zero(mask); }
    static int64_t LeadingZeros(uint64_t mask) { return std::countl_zero(mask); }
    static int64_t PopCount(uint64_t mask) { return std::popcount(mask); }
};

#endif  // LORVAN_NEON

}  // namespace lorvan::vec

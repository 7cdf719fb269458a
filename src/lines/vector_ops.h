// The byte vectors of each kind behind one set of operations, so that each
// kernel is written once as a template and compiled for every kind: plain
// 64-bit words, SSE2 (16 bytes) and AVX2 (32 bytes). Internal to the line
// engine and the finder; every function is inlined into a kernel compiled
// for its instructions.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "lines/vector_kind.h"

#if defined(LORVAN_X86)
#include <immintrin.h>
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

}  // namespace lorvan::vec

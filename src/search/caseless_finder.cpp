// Candidates come from a pair of bytes: a position is looked at only when its
// byte folds to the text's first byte and the byte length - 1 further on folds
// to its last, tested 16 or 32 positions at a time; only those are verified.
// The vector loops load only whole stretches inside the range: the stretch of
// the last positions is taken once more from its end, overlapping, with the
// positions already tried masked off.
#include "search/caseless_finder.h"

#include <cassert>

#include "search/match_scan.h"

#if defined(__x86_64__) || defined(__i386__)
#define LORVAN_X86 1
#include <immintrin.h>
#endif

namespace lorvan {

namespace {

constexpr uint8_t LowerOf(uint8_t upper) {
    return upper >= 'A' && upper <= 'Z' ? static_cast<uint8_t>(upper + 0x20) : upper;
}

#if LORVAN_X86

bool CpuHasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// Every byte of v with a to z turned into A to Z: 'a' + 1Fh is 80h, the lowest
// signed byte, so a to z are the 26 lowest after the shift.
inline __m128i FoldSse2(__m128i v) {
    const __m128i shifted = _mm_add_epi8(v, _mm_set1_epi8(0x1F));
    const __m128i isLower = _mm_cmplt_epi8(shifted, _mm_set1_epi8(static_cast<char>(0x80 + 26)));
    return _mm_sub_epi8(v, _mm_and_si128(isLower, _mm_set1_epi8(0x20)));
}

// Bit i set when bytes[i] is a or b.
inline unsigned EitherSse2(const uint8_t* bytes, __m128i a, __m128i b) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, a), _mm_cmpeq_epi8(v, b))));
}

// The folded bytes at[0..length) equal text[0..length), length >= 16.
inline bool EqualFoldedSse2(const uint8_t* at, const uint8_t* text, size_t length) {
    for (size_t i = 0;; i += 16) {
        if (i + 16 > length) i = length - 16;
        const __m128i v = FoldSse2(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + i)));
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(v, t)) != 0xFFFF) return false;
        if (i + 16 == length) return true;
    }
}

__attribute__((target("avx2"))) inline __m256i FoldAvx2(__m256i v) {
    const __m256i shifted = _mm256_add_epi8(v, _mm256_set1_epi8(0x1F));
    const __m256i isLower = _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(0x80 + 26)), shifted);
    return _mm256_sub_epi8(v, _mm256_and_si256(isLower, _mm256_set1_epi8(0x20)));
}

__attribute__((target("avx2"))) inline uint32_t EitherAvx2(const uint8_t* bytes, __m256i a, __m256i b) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
    return static_cast<uint32_t>(
        _mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(v, a), _mm256_cmpeq_epi8(v, b))));
}

// The folded bytes at[0..length) equal text[0..length), length >= 32.
__attribute__((target("avx2"))) inline bool EqualFoldedAvx2(const uint8_t* at, const uint8_t* text,
                                                             size_t length) {
    for (size_t i = 0;; i += 32) {
        if (i + 32 > length) i = length - 32;
        const __m256i v = FoldAvx2(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + i)));
        const __m256i t = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + i));
        if (static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, t))) != 0xFFFFFFFFu) return false;
        if (i + 32 == length) return true;
    }
}

#endif  // LORVAN_X86

}  // namespace

bool FinderKindAvailable(FinderKind kind) {
    switch (kind) {
        case FinderKind::kScalar:
        case FinderKind::kBest:
            return true;
#if LORVAN_X86
        case FinderKind::kSse2:
            return true;
        case FinderKind::kAvx2:
            return CpuHasAvx2();
#else
        case FinderKind::kSse2:
        case FinderKind::kAvx2:
            return false;
#endif
    }
    return false;
}

CaselessFinder::CaselessFinder(std::string_view text, FinderKind kind) {
    assert(text.size() <= kMaxText);
    length_ = text.size() <= kMaxText ? text.size() : 0;
    neverFound_ = length_ == 0;
    for (size_t i = 0; i < length_; ++i) {
        text_[i] = static_cast<uint8_t>(text[i]);
        if (text_[i] >= 'a' && text_[i] <= 'z') neverFound_ = true;
    }
    if (length_ > 0) {
        first_ = text_[0];
        last_ = text_[length_ - 1];
        firstLower_ = LowerOf(first_);
        lastLower_ = LowerOf(last_);
    }
    if (kind == FinderKind::kBest || !FinderKindAvailable(kind)) {
        kind = FinderKindAvailable(FinderKind::kAvx2)   ? FinderKind::kAvx2
               : FinderKindAvailable(FinderKind::kSse2) ? FinderKind::kSse2
                                                        : FinderKind::kScalar;
    }
    kind_ = kind;
}

int64_t CaselessFinder::Find(const uint8_t* bytes, size_t size) const {
    if (neverFound_ || size < length_) return -1;
    switch (kind_) {
        case FinderKind::kSse2:
            return FindSse2(bytes, size);
        case FinderKind::kAvx2:
            return FindAvx2(bytes, size);
        default:
            return FindScalar(bytes, size);
    }
}

bool CaselessFinder::MiddleMatches(const uint8_t* at) const {
    for (size_t i = 1; i + 1 < length_; ++i) {
        if (UpperCaseChar(at[i]) != text_[i]) return false;
    }
    return true;
}

int64_t CaselessFinder::FindScalar(const uint8_t* bytes, size_t size) const {
    const size_t candidates = size - length_ + 1;
    const size_t lastOffset = length_ - 1;
    for (size_t p = 0; p < candidates; ++p) {
        if (UpperCaseChar(bytes[p]) == first_ && UpperCaseChar(bytes[p + lastOffset]) == last_ &&
            MiddleMatches(bytes + p)) {
            return static_cast<int64_t>(p);
        }
    }
    return -1;
}

#if LORVAN_X86

int64_t CaselessFinder::FindSse2(const uint8_t* bytes, size_t size) const {
    const size_t candidates = size - length_ + 1;
    if (candidates < 16) return FindScalar(bytes, size);
    const size_t lastOffset = length_ - 1;
    const __m128i first = _mm_set1_epi8(static_cast<char>(first_));
    const __m128i firstLower = _mm_set1_epi8(static_cast<char>(firstLower_));
    const __m128i last = _mm_set1_epi8(static_cast<char>(last_));
    const __m128i lastLower = _mm_set1_epi8(static_cast<char>(lastLower_));
    // Positions p..p+15 are candidates while p + 16 <= candidates; both loads
    // then lie inside the range.
    size_t p = 0;
    unsigned skip = 0;  // positions at the front of the final, overlapping stretch already tried
    for (;;) {
        unsigned mask = EitherSse2(bytes + p, first, firstLower) & EitherSse2(bytes + p + lastOffset, last, lastLower);
        mask &= ~0u << skip;
        while (mask != 0) {
            const size_t at = p + static_cast<size_t>(__builtin_ctz(mask));
            const bool match = length_ >= 16 ? EqualFoldedSse2(bytes + at, text_, length_) : MiddleMatches(bytes + at);
            if (match) return static_cast<int64_t>(at);
            mask &= mask - 1;
        }
        if (p + 16 == candidates) return -1;
        const size_t next = p + 16;
        if (next + 16 <= candidates) {
            p = next;
        } else {
            p = candidates - 16;
            skip = static_cast<unsigned>(next - p);
        }
    }
}

__attribute__((target("avx2"))) int64_t CaselessFinder::FindAvx2(const uint8_t* bytes, size_t size) const {
    const size_t candidates = size - length_ + 1;
    if (candidates < 32) return FindSse2(bytes, size);
    const size_t lastOffset = length_ - 1;
    const __m256i first = _mm256_set1_epi8(static_cast<char>(first_));
    const __m256i firstLower = _mm256_set1_epi8(static_cast<char>(firstLower_));
    const __m256i last = _mm256_set1_epi8(static_cast<char>(last_));
    const __m256i lastLower = _mm256_set1_epi8(static_cast<char>(lastLower_));
    size_t p = 0;
    uint32_t skip = 0;
    for (;;) {
        uint32_t mask =
            EitherAvx2(bytes + p, first, firstLower) & EitherAvx2(bytes + p + lastOffset, last, lastLower);
        mask &= ~uint32_t{0} << skip;
        while (mask != 0) {
            const size_t at = p + static_cast<size_t>(__builtin_ctz(mask));
            const bool match = length_ >= 32   ? EqualFoldedAvx2(bytes + at, text_, length_)
                               : length_ >= 16 ? EqualFoldedSse2(bytes + at, text_, length_)
                                               : MiddleMatches(bytes + at);
            if (match) return static_cast<int64_t>(at);
            mask &= mask - 1;
        }
        if (p + 32 == candidates) return -1;
        const size_t next = p + 32;
        if (next + 32 <= candidates) {
            p = next;
        } else {
            p = candidates - 32;
            skip = static_cast<uint32_t>(next - p);
        }
    }
}

#else

int64_t CaselessFinder::FindSse2(const uint8_t* bytes, size_t size) const { return FindScalar(bytes, size); }
int64_t CaselessFinder::FindAvx2(const uint8_t* bytes, size_t size) const { return FindScalar(bytes, size); }

#endif  // LORVAN_X86

}  // namespace lorvan

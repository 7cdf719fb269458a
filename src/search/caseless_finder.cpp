// Candidates come from a pair of text bytes, the two likeliest to be rare in
// catalog text: a position is looked at only when both show at their offsets
// from it, tested 8 positions at a time in plain words and 64 in vectors, with
// one branch; only those are verified, on every byte. Whole stretches lie
// inside the range; the positions left after them are taken in narrower
// stretches, the last of them once more from its end, overlapping, with the
// positions already tried masked off.
#include "search/caseless_finder.h"

#include <cassert>
#include <cstring>

#include "search/match_scan.h"

#if defined(__x86_64__) || defined(__i386__)
#define LORVAN_X86 1
#include <immintrin.h>
#endif

namespace lorvan {

namespace {

// How common a text byte's matches are in a Dutch catalog, the commonest
// first: the blank, the letters (each in either case) and digits of the words,
// article numbers and prices, the line ends. Bytes not listed are rarer: other
// punctuation, then the bytes above 7Fh, then control bytes.
constexpr char kCommonFirst[] = " ENATIROD0S1L.GKV2345,6789\r\nHMUBP-WJZCF=XYQ";

constexpr uint8_t RarityOf(uint8_t textByte) {
    for (uint8_t i = 0; kCommonFirst[i] != 0; ++i) {
        if (static_cast<uint8_t>(kCommonFirst[i]) == textByte) return i;
    }
    if (textByte >= 0x20 && textByte < 0x7F) return 100;
    return textByte >= 0x80 ? 110 : 120;
}

// A byte b folds to `text` when (b | OrMaskOf(text)) == TargetOf(text).
constexpr uint8_t OrMaskOf(uint8_t text) { return text >= 'A' && text <= 'Z' ? 0x20 : 0; }
constexpr uint8_t TargetOf(uint8_t text) { return static_cast<uint8_t>(text | OrMaskOf(text)); }

bool TextFoldsFrom(const uint8_t* at, const uint8_t* text, size_t length) {
    for (size_t i = 0; i < length; ++i) {
        if (UpperCaseChar(at[i]) != text[i]) return false;
    }
    return true;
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

inline bool TextFoldsFromSse2(const uint8_t* at, const uint8_t* text, size_t length) {
    return length >= 16 ? EqualFoldedSse2(at, text, length) : TextFoldsFrom(at, text, length);
}

__attribute__((target("avx2"))) inline bool TextFoldsFromAvx2(const uint8_t* at, const uint8_t* text,
                                                               size_t length) {
    return length >= 32 ? EqualFoldedAvx2(at, text, length) : TextFoldsFromSse2(at, text, length);
}

// The pair test of the 16 candidates from p on: FFh where both bytes show.
struct PairSse2 {
    const uint8_t *rare, *other;  // the range moved on by each byte's offset
    __m128i rareOr, rareTarget, otherOr, otherTarget;
    __m128i At(size_t p) const {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rare + p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(other + p));
        return _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(a, rareOr), rareTarget),
                             _mm_cmpeq_epi8(_mm_or_si128(b, otherOr), otherTarget));
    }
};

struct PairAvx2 {
    const uint8_t *rare, *other;
    __m256i rareOr, rareTarget, otherOr, otherTarget;
    __attribute__((target("avx2"))) __m256i At(size_t p) const {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(rare + p));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(other + p));
        return _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(a, rareOr), rareTarget),
                                _mm256_cmpeq_epi8(_mm256_or_si256(b, otherOr), otherTarget));
    }
};

inline uint64_t MaskSse2(__m128i v) { return static_cast<uint32_t>(_mm_movemask_epi8(v)); }

__attribute__((target("avx2"))) inline uint64_t MaskAvx2(__m256i v) {
    return static_cast<uint32_t>(_mm256_movemask_epi8(v));
}

#endif  // LORVAN_X86

// Eight candidates at a time in plain words: a byte of (w | orMask) ^ target is
// 0 where the byte shows. HasZero sets the top bit of every 0 byte, and may set
// it of a byte above one, never of the word without one: a filter only.
inline uint64_t HasZeroByte(uint64_t w) {
    return (w - 0x0101010101010101u) & ~w & 0x8080808080808080u;
}

inline uint64_t WordAt(const uint8_t* at) {
    uint64_t w;
    std::memcpy(&w, at, sizeof w);
    return w;
}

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
    // The rarest byte (the first of equals), then the rarest of the others (of
    // equals the one farthest from it, whose match is the least tied to it).
    for (size_t i = 1; i < length_; ++i) {
        if (RarityOf(text_[i]) > RarityOf(text_[rareAt_])) rareAt_ = i;
    }
    const auto distance = [this](size_t i) { return i > rareAt_ ? i - rareAt_ : rareAt_ - i; };
    bool otherChosen = false;
    for (size_t i = 0; i < length_; ++i) {
        if (i == rareAt_) continue;
        const uint8_t rarity = RarityOf(text_[i]), chosen = RarityOf(text_[otherAt_]);
        if (!otherChosen || rarity > chosen || (rarity == chosen && distance(i) > distance(otherAt_))) {
            otherAt_ = i;
            otherChosen = true;
        }
    }
    if (!otherChosen) otherAt_ = rareAt_;
    rareOr_ = OrMaskOf(text_[rareAt_]);
    rareTarget_ = TargetOf(text_[rareAt_]);
    otherOr_ = OrMaskOf(text_[otherAt_]);
    otherTarget_ = TargetOf(text_[otherAt_]);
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

bool CaselessFinder::TextMatches(const uint8_t* at) const { return TextFoldsFrom(at, text_, length_); }

int64_t CaselessFinder::FindScalar(const uint8_t* bytes, size_t size) const {
    const size_t candidates = size - length_ + 1;
    const uint8_t* rare = bytes + rareAt_;
    const uint8_t* other = bytes + otherAt_;
    size_t p = 0;
    const uint64_t ones = 0x0101010101010101u;
    const uint64_t rareOr = rareOr_ * ones, rareTarget = rareTarget_ * ones;
    const uint64_t otherOr = otherOr_ * ones, otherTarget = otherTarget_ * ones;
    for (; p + 8 <= candidates; p += 8) {
        const uint64_t shows = HasZeroByte((WordAt(rare + p) | rareOr) ^ rareTarget) &
                               HasZeroByte((WordAt(other + p) | otherOr) ^ otherTarget);
        if (shows == 0) continue;
        for (size_t at = p; at < p + 8; ++at) {
            if (TextMatches(bytes + at)) return static_cast<int64_t>(at);
        }
    }
    for (; p < candidates; ++p) {
        if ((rare[p] | rareOr_) == rareTarget_ && (other[p] | otherOr_) == otherTarget_ && TextMatches(bytes + p)) {
            return static_cast<int64_t>(p);
        }
    }
    return -1;
}

#if LORVAN_X86

int64_t CaselessFinder::FindSse2(const uint8_t* bytes, size_t size) const {
    const size_t candidates = size - length_ + 1;
    if (candidates < 16) return FindScalar(bytes, size);
    const PairSse2 pair{bytes + rareAt_,
                        bytes + otherAt_,
                        _mm_set1_epi8(static_cast<char>(rareOr_)),
                        _mm_set1_epi8(static_cast<char>(rareTarget_)),
                        _mm_set1_epi8(static_cast<char>(otherOr_)),
                        _mm_set1_epi8(static_cast<char>(otherTarget_))};
    const auto verified = [&](size_t from, uint64_t mask) -> int64_t {
        for (; mask != 0; mask &= mask - 1) {
            const size_t at = from + static_cast<size_t>(__builtin_ctzll(mask));
            if (TextFoldsFromSse2(bytes + at, text_, length_)) return static_cast<int64_t>(at);
        }
        return -1;
    };
    size_t p = 0;
    for (; p + 64 <= candidates; p += 64) {
        const __m128i c0 = pair.At(p), c1 = pair.At(p + 16), c2 = pair.At(p + 32), c3 = pair.At(p + 48);
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(c0, c1), _mm_or_si128(c2, c3))) == 0) continue;
        const uint64_t mask = MaskSse2(c0) | MaskSse2(c1) << 16 | MaskSse2(c2) << 32 | MaskSse2(c3) << 48;
        const int64_t hit = verified(p, mask);
        if (hit >= 0) return hit;
    }
    // Fewer than 64 left: stretches of 16, the last from the end.
    while (p < candidates) {
        const size_t from = p + 16 <= candidates ? p : candidates - 16;
        const int64_t hit = verified(from, MaskSse2(pair.At(from)) & (~uint64_t{0} << (p - from)));
        if (hit >= 0) return hit;
        p = from + 16;
    }
    return -1;
}

__attribute__((target("avx2"))) int64_t CaselessFinder::FindAvx2(const uint8_t* bytes, size_t size) const {
    const size_t candidates = size - length_ + 1;
    if (candidates < 32) return FindSse2(bytes, size);
    const PairAvx2 pair{bytes + rareAt_,
                        bytes + otherAt_,
                        _mm256_set1_epi8(static_cast<char>(rareOr_)),
                        _mm256_set1_epi8(static_cast<char>(rareTarget_)),
                        _mm256_set1_epi8(static_cast<char>(otherOr_)),
                        _mm256_set1_epi8(static_cast<char>(otherTarget_))};
    const auto verified = [&](size_t from, uint64_t mask) __attribute__((target("avx2"))) -> int64_t {
        for (; mask != 0; mask &= mask - 1) {
            const size_t at = from + static_cast<size_t>(__builtin_ctzll(mask));
            if (TextFoldsFromAvx2(bytes + at, text_, length_)) return static_cast<int64_t>(at);
        }
        return -1;
    };
    size_t p = 0;
    for (; p + 64 <= candidates; p += 64) {
        const __m256i c0 = pair.At(p), c1 = pair.At(p + 32);
        const __m256i either = _mm256_or_si256(c0, c1);
        if (_mm256_testz_si256(either, either)) continue;
        const int64_t hit = verified(p, MaskAvx2(c0) | MaskAvx2(c1) << 32);
        if (hit >= 0) return hit;
    }
    // Fewer than 64 left: stretches of 32, the last from the end.
    while (p < candidates) {
        const size_t from = p + 32 <= candidates ? p : candidates - 32;
        const int64_t hit = verified(from, MaskAvx2(pair.At(from)) & (~uint64_t{0} << (p - from)));
        if (hit >= 0) return hit;
        p = from + 32;
    }
    return -1;
}

#else

int64_t CaselessFinder::FindSse2(const uint8_t* bytes, size_t size) const { return FindScalar(bytes, size); }
int64_t CaselessFinder::FindAvx2(const uint8_t* bytes, size_t size) const { return FindScalar(bytes, size); }

#endif  // LORVAN_X86

}  // namespace lorvan

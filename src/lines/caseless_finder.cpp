// Candidates come from a pair of text bytes, the two likeliest to be rare in
// catalog text: a position is looked at only when both show at their offsets
// from it, tested 8 positions at a time in plain words and 64 at a time in
// vectors, with one branch; only those are verified, on every byte. Whole
// stretches lie inside the range; the positions left after them are taken in
// narrower stretches, the last of them once more from its end, overlapping,
// with the positions already tried masked off.
#include "lines/caseless_finder.h"

#include <cassert>
#include <cstring>

#include "lines/vector_ops.h"

namespace lorvan {

namespace {

using Text = CaselessFinder::Text;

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

// Eight candidates at a time in plain words: a byte of (w | orMask) ^ target is
// 0 where the byte shows. HasZero sets the top bit of every 0 byte, and may set
// it of a byte above one, never of the word without one: a filter only.
inline uint64_t HasZeroByte(uint64_t w) { return (w - 0x0101010101010101u) & ~w & 0x8080808080808080u; }

int64_t FindScalar(const Text& t, const uint8_t* bytes, size_t size) {
    const size_t candidates = size - t.length + 1;
    const uint8_t* rare = bytes + t.rareAt;
    const uint8_t* other = bytes + t.otherAt;
    size_t p = 0;
    const uint64_t ones = 0x0101010101010101u;
    const uint64_t rareOr = t.rareOr * ones, rareTarget = t.rareTarget * ones;
    const uint64_t otherOr = t.otherOr * ones, otherTarget = t.otherTarget * ones;
    for (; p + 8 <= candidates; p += 8) {
        const uint64_t shows = HasZeroByte((vec::WordAt(rare + p) | rareOr) ^ rareTarget) &
                               HasZeroByte((vec::WordAt(other + p) | otherOr) ^ otherTarget);
        if (shows == 0) continue;
        for (size_t at = p; at < p + 8; ++at) {
            if (TextFoldsFrom(bytes + at, t.bytes, t.length)) return static_cast<int64_t>(at);
        }
    }
    for (; p < candidates; ++p) {
        if ((rare[p] | t.rareOr) == t.rareTarget && (other[p] | t.otherOr) == t.otherTarget &&
            TextFoldsFrom(bytes + p, t.bytes, t.length)) {
            return static_cast<int64_t>(p);
        }
    }
    return -1;
}

#if defined(LORVAN_X86) || defined(LORVAN_NEON)

// The vector work lies in the kinds' own operations, built for their
// instructions; these templates pass only pointers and masks.

// The folded bytes at[0..length) equal text[0..length): a vector at a time,
// the last one from the end; the plain way for a text shorter than a vector.
template <class Ops>
inline bool TextFoldsFromWith(const uint8_t* at, const uint8_t* text, size_t length) {
    constexpr size_t kWidth = Ops::kBytes;
    if (length < kWidth) return TextFoldsFrom(at, text, length);
    for (size_t i = 0;; i += kWidth) {
        if (i + kWidth > length) i = length - kWidth;
        if (!Ops::FoldsTo(at + i, text + i)) return false;
        if (i + kWidth == length) return true;
    }
}

// The candidates among 64 positions from p whose pair of bytes shows, as a
// mask (bit i: position p + i); 64 / kBytes vectors of each byte.
template <class Ops>
inline uint64_t PairShows(const Text& t, const uint8_t* bytes, size_t p, int vectors) {
    uint64_t mask = 0;
    for (int k = 0; k < vectors; ++k) {
        const size_t at = p + static_cast<size_t>(k * Ops::kBytes);
        mask |= Ops::BothShow(bytes + t.rareAt + at, t.rareOr, t.rareTarget, bytes + t.otherAt + at, t.otherOr,
                              t.otherTarget)
                << (k * Ops::kBytes);
    }
    return mask;
}

// The first candidate of the mask (bit i: position from + i) whose text folds
// to the one sought, or -1.
template <class Ops>
inline int64_t FirstVerified(const Text& t, const uint8_t* bytes, size_t from, uint64_t mask) {
    for (; mask != 0; mask &= mask - 1) {
        const size_t at = from + static_cast<size_t>(std::countr_zero(mask));
        if (TextFoldsFromWith<Ops>(bytes + at, t.bytes, t.length)) return static_cast<int64_t>(at);
    }
    return -1;
}

// A kind without a gather of the vector's top bits (NEON) builds the mask of
// 64 positions in one reduction of its own.
template <class Ops>
constexpr bool kShowsSixtyFourAtOnce = requires { &Ops::BothShow64; };

template <class Ops>
inline uint64_t PairShows64(const Text& t, const uint8_t* bytes, size_t p) {
    if constexpr (kShowsSixtyFourAtOnce<Ops>) {
        return Ops::BothShow64(bytes + t.rareAt + p, t.rareOr, t.rareTarget, bytes + t.otherAt + p, t.otherOr,
                               t.otherTarget);
    } else {
        return PairShows<Ops>(t, bytes, p, 64 / Ops::kBytes);
    }
}

template <class Ops>
inline int64_t FindWith(const Text& t, const uint8_t* bytes, size_t size) {
    constexpr size_t kWidth = Ops::kBytes;
    const size_t candidates = size - t.length + 1;
    if (candidates < kWidth) return FindScalar(t, bytes, size);
    size_t p = 0;
    for (; p + 64 <= candidates; p += 64) {
        const uint64_t mask = PairShows64<Ops>(t, bytes, p);
        if (mask == 0) continue;
        if (const int64_t hit = FirstVerified<Ops>(t, bytes, p, mask); hit >= 0) return hit;
    }
    // Fewer than 64 left: one vector at a time, the last one from the end.
    while (p < candidates) {
        const size_t from = p + kWidth <= candidates ? p : candidates - kWidth;
        const uint64_t mask = PairShows<Ops>(t, bytes, from, 1) & (~uint64_t{0} << (p - from));
        if (const int64_t hit = FirstVerified<Ops>(t, bytes, from, mask); hit >= 0) return hit;
        p = from + kWidth;
    }
    return -1;
}

#if defined(LORVAN_X86)
__attribute__((target("sse2"), flatten)) int64_t FindSse2(const Text& t, const uint8_t* bytes, size_t size) {
    return FindWith<vec::Sse2Ops>(t, bytes, size);
}

__attribute__((target(LORVAN_AVX2_TARGET), flatten)) int64_t FindAvx2(const Text& t, const uint8_t* bytes,
                                                                      size_t size) {
    return FindWith<vec::Avx2Ops>(t, bytes, size);
}
#endif  // LORVAN_X86

#if defined(LORVAN_NEON)
__attribute__((flatten)) int64_t FindNeon(const Text& t, const uint8_t* bytes, size_t size) {
    return FindWith<vec::NeonOps>(t, bytes, size);
}
#endif

#endif  // LORVAN_X86 || LORVAN_NEON

CaselessFinder::FindFunction FindFunctionOf(VectorKind kind) {
    switch (kind) {
#if defined(LORVAN_X86)
    case VectorKind::Avx2: return FindAvx2;
    case VectorKind::Sse2: return FindSse2;
#endif
#if defined(LORVAN_NEON)
    case VectorKind::Neon: return FindNeon;
#endif
    default: return FindScalar;
    }
}

}  // namespace

CaselessFinder::CaselessFinder(std::string_view text, VectorKind kind) {
    assert(text.size() <= kMaxText);
    Text& t = text_;
    t.length = text.size() <= kMaxText ? text.size() : 0;
    neverFound_ = t.length == 0;
    for (size_t i = 0; i < t.length; ++i) {
        t.bytes[i] = static_cast<uint8_t>(text[i]);
        // No byte folds to a to z: a caller that did not upper-case the text.
        const bool lowerCase = t.bytes[i] >= 'a' && t.bytes[i] <= 'z';
        assert(!lowerCase && "the finder's text is upper-cased");
        if (lowerCase) neverFound_ = true;
    }
    // The rarest byte (the first of equals), then the rarest of the others (of
    // equals the one farthest from it, whose match is the least tied to it).
    for (size_t i = 1; i < t.length; ++i) {
        if (RarityOf(t.bytes[i]) > RarityOf(t.bytes[t.rareAt])) t.rareAt = i;
    }
    const auto distance = [&t](size_t i) { return i > t.rareAt ? i - t.rareAt : t.rareAt - i; };
    bool otherChosen = false;
    for (size_t i = 0; i < t.length; ++i) {
        if (i == t.rareAt) continue;
        const uint8_t rarity = RarityOf(t.bytes[i]), chosen = RarityOf(t.bytes[t.otherAt]);
        if (!otherChosen || rarity > chosen || (rarity == chosen && distance(i) > distance(t.otherAt))) {
            t.otherAt = i;
            otherChosen = true;
        }
    }
    if (!otherChosen) t.otherAt = t.rareAt;
    t.rareOr = OrMaskOf(t.bytes[t.rareAt]);
    t.rareTarget = TargetOf(t.bytes[t.rareAt]);
    t.otherOr = OrMaskOf(t.bytes[t.otherAt]);
    t.otherTarget = TargetOf(t.bytes[t.otherAt]);
    kind_ = ResolveVectorKind(kind);
    find_ = FindFunctionOf(kind_);
}

int64_t CaselessFinder::Find(const uint8_t* bytes, size_t size) const {
    if (neverFound_ || size < text_.length) return -1;
    return find_(text_, bytes, size);
}

}  // namespace lorvan

// Finds an upper-cased text in raw bytes without regard to the case of a to z:
// a byte matches a text byte when UpperCaseChar of it equals that byte. Scalar,
// SSE2 and AVX2 ways give the same answer; each reads only the bytes of the
// range it is given and allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "viewer/line_survey.h"

namespace lorvan {

enum class FinderKind : uint8_t {
    kScalar,
    kSse2,
    kAvx2,
    kBest,  // the fastest this machine runs
};

// Whether this build and this processor can run `kind` (kBest and kScalar always).
bool FinderKindAvailable(FinderKind kind);

// It is the survey's finder too: several threads may call Find at once.
class CaselessFinder final : public SurveyFinder {
public:
    static constexpr size_t kMaxText = 255;

    // `text` is the upper-cased text, 1 to 255 bytes; it is copied. A kind the
    // machine cannot run is replaced by the best it can. An empty text, or one
    // holding a byte from a to z (which no byte folds to), is never found.
    explicit CaselessFinder(std::string_view text, FinderKind kind = FinderKind::kBest);

    // The lowest offset p with p + length() <= size at which the text matches
    // bytes[p..], or -1. Reads bytes[0..size) and nothing outside it.
    int64_t Find(const uint8_t* bytes, size_t size) const override;

    size_t length() const override { return length_; }
    FinderKind kind() const { return kind_; }

private:
    int64_t FindScalar(const uint8_t* bytes, size_t size) const;
    int64_t FindSse2(const uint8_t* bytes, size_t size) const;
    int64_t FindAvx2(const uint8_t* bytes, size_t size) const;

    // Every byte of the candidate at `at` folds to the text's byte.
    bool TextMatches(const uint8_t* at) const;

    uint8_t text_[kMaxText]{};
    size_t length_ = 0;
    bool neverFound_ = false;
    FinderKind kind_ = FinderKind::kScalar;
    // The pair of text bytes a candidate must show before it is verified: the
    // two likeliest to be rare in catalog text, at offsets rareAt_ and otherAt_
    // (the same offset for a text of one byte). A byte b shows text byte i when
    // (b | orMask) == target: the mask 20h and the lower-case letter for A to Z,
    // which take in both cases; 0 and the byte itself for any other byte.
    size_t rareAt_ = 0, otherAt_ = 0;
    uint8_t rareOr_ = 0, rareTarget_ = 0, otherOr_ = 0, otherTarget_ = 0;
};

}  // namespace lorvan

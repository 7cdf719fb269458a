// Finds an upper-cased text in raw bytes without regard to the case of a to z:
// a byte matches a text byte when UpperCaseChar of it equals that byte. Scalar,
// SSE2 and AVX2 ways give the same answer; each reads only the bytes of the
// range it is given and allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace lorvan {

enum class FinderKind : uint8_t {
    kScalar,
    kSse2,
    kAvx2,
    kBest,  // the fastest this machine runs
};

// Whether this build and this processor can run `kind` (kBest and kScalar always).
bool FinderKindAvailable(FinderKind kind);

class CaselessFinder {
public:
    static constexpr size_t kMaxText = 255;

    // `text` is the upper-cased text, 1 to 255 bytes; it is copied. A kind the
    // machine cannot run is replaced by the best it can. An empty text, or one
    // holding a byte from a to z (which no byte folds to), is never found.
    explicit CaselessFinder(std::string_view text, FinderKind kind = FinderKind::kBest);

    // The lowest offset p with p + length() <= size at which the text matches
    // bytes[p..], or -1. Reads bytes[0..size) and nothing outside it.
    int64_t Find(const uint8_t* bytes, size_t size) const;

    size_t length() const { return length_; }
    FinderKind kind() const { return kind_; }

private:
    int64_t FindScalar(const uint8_t* bytes, size_t size) const;
    int64_t FindSse2(const uint8_t* bytes, size_t size) const;
    int64_t FindAvx2(const uint8_t* bytes, size_t size) const;

    // Bytes 1 to length - 2 of a candidate whose first and last bytes match.
    bool MiddleMatches(const uint8_t* at) const;

    uint8_t text_[kMaxText]{};
    size_t length_ = 0;
    bool neverFound_ = false;
    FinderKind kind_ = FinderKind::kScalar;
    // The first and the last text byte, and the byte that folds to each (itself
    // unless it is a letter A to Z).
    uint8_t first_ = 0, firstLower_ = 0, last_ = 0, lastLower_ = 0;
};

}  // namespace lorvan

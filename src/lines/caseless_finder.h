// Finds an upper-cased text in raw bytes without regard to the case of a to z:
// a byte matches a text byte when UpperCaseChar of it equals that byte. Every
// kind of vector instructions gives the same answer as the plain one; each
// reads only the bytes of the range it is given and allocates nothing, and
// several threads may use one finder at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "lines/vector_kind.h"

namespace lorvan {

// a to z become A to Z; every other byte, the letters above 7Fh included, stays.
constexpr uint8_t UpperCaseChar(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 0x20) : c; }

class CaselessFinder {
public:
    static constexpr size_t kMaxText = 255;

    // `text` is the upper-cased text, 1 to 255 bytes; it is copied. A kind the
    // processor cannot run is replaced by the best it can. An empty text is
    // never found; nor is one holding a byte from a to z (which no byte folds
    // to), a caller's mistake that a debug build stops at.
    explicit CaselessFinder(std::string_view text, VectorKind kind = VectorKind::Best);

    // The lowest offset p with p + length() <= size at which the text matches
    // bytes[p..], or -1. Reads bytes[0..size) and nothing outside it.
    int64_t Find(const uint8_t* bytes, size_t size) const;

    size_t length() const { return text_.length; }
    VectorKind kind() const { return kind_; }

    // The text and the pair of its bytes that candidates are picked by: the
    // two likeliest to be rare in catalog text, at offsets rareAt and otherAt
    // (the same offset for a text of one byte). A byte b shows text byte i
    // when (b | orMask) == target: the mask 20h and the lower-case letter for
    // A to Z, which take in both cases; 0 and the byte itself for any other.
    struct Text {
        uint8_t bytes[kMaxText]{};
        size_t length = 0;
        size_t rareAt = 0, otherAt = 0;
        uint8_t rareOr = 0, rareTarget = 0, otherOr = 0, otherTarget = 0;
    };
    using FindFunction = int64_t (*)(const Text& text, const uint8_t* bytes, size_t size);

private:
    Text text_;
    bool neverFound_ = false;
    VectorKind kind_ = VectorKind::Scalar;
    FindFunction find_ = nullptr;
};

}  // namespace lorvan

// Plain references for the caseless scan, written straight from its rules and
// independent of the program's sources: the byte-by-byte walk over a 1-based
// buffer, and the first match in a range of raw bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace lorvan::test {

inline uint8_t ReferenceUpper(uint8_t c) { return c >= 0x61 && c <= 0x7A ? static_cast<uint8_t>(c - 0x20) : c; }

// The walk as the rules give it: a first-character search, then the rest of
// the candidate, then on at the next position. `buffer` is 1-based; `text`
// has at least one character and endPos >= its length.
inline int ReferenceScan(const uint8_t* buffer, std::string_view text, uint16_t startPos, uint16_t endPos,
                         uint16_t& scanPos) {
    const auto t = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const auto lastCandidate = static_cast<uint16_t>(endPos - text.size());
    scanPos = startPos;
    int result = -1;
    while (scanPos <= lastCandidate && result == -1) {
        while (scanPos <= lastCandidate && ReferenceUpper(buffer[scanPos]) != t(0)) ++scanPos;
        if (scanPos <= lastCandidate) {
            result = scanPos;
            for (size_t i = 1; i < text.size() && result != -1; ++i) {
                if (ReferenceUpper(buffer[scanPos + i]) != t(i)) result = -1;
            }
        }
        ++scanPos;
    }
    return result;
}

// The first offset p with p + length <= size at which every byte folds to the
// text's byte; -1 when there is none (an empty text is never found).
inline int64_t ReferenceFind(const uint8_t* bytes, size_t size, std::string_view text) {
    if (text.empty() || text.size() > size) return -1;
    for (size_t p = 0; p + text.size() <= size; ++p) {
        size_t i = 0;
        while (i < text.size() && ReferenceUpper(bytes[p + i]) == static_cast<uint8_t>(text[i])) ++i;
        if (i == text.size()) return static_cast<int64_t>(p);
    }
    return -1;
}

}  // namespace lorvan::test

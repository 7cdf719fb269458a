// Single-byte character sets written out by hand, for tests of what a
// terminal in such a set is sent and types: ASCII, ISO-8859-1 (every code
// point below 256 is its own byte) and Windows-1252 (Latin-1 with printable
// characters in 0x80-0x9F, five of them unused).
#pragma once

#include <cstdint>
#include <optional>

namespace lorvan::test {

inline std::optional<uint8_t> EncodeAscii(char32_t cp) {
    if (cp < 0x80) return static_cast<uint8_t>(cp);
    return std::nullopt;
}

inline std::optional<uint8_t> EncodeLatin1(char32_t cp) {
    if (cp < 0x100) return static_cast<uint8_t>(cp);
    return std::nullopt;
}

inline std::optional<char32_t> DecodeLatin1(uint8_t b) { return b; }

// Windows-1252's 0x80-0x9F; 0 where the byte is unused.
constexpr char32_t kCp1252Low[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,       // 88
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,  // 98
};

inline std::optional<char32_t> DecodeCp1252(uint8_t b) {
    if (b < 0x80 || b >= 0xA0) return b;
    if (kCp1252Low[b - 0x80] == 0) return std::nullopt;
    return kCp1252Low[b - 0x80];
}

inline std::optional<uint8_t> EncodeCp1252(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp < 0x100)) return static_cast<uint8_t>(cp);
    for (int i = 0; i < 32; ++i) {
        if (kCp1252Low[i] != 0 && kCp1252Low[i] == cp) return static_cast<uint8_t>(0x80 + i);
    }
    return std::nullopt;
}

}  // namespace lorvan::test

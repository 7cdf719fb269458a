// Catalog texts for tests and a plain reference splitter of a whole file into
// the lines the viewer shows. Header only and independent of the program's
// sources, so that every test executable can use it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace lorvan::test {

// prefix + "1" + suffix to prefix + "count" + suffix, each ended by CR LF
// ("Regel 1" to "Regel n" by default).
inline std::string NumberedLines(int count, std::string_view prefix = "Regel ", std::string_view suffix = "") {
    std::string text;
    for (int i = 1; i <= count; ++i) {
        text += prefix;
        text += std::to_string(i);
        text += suffix;
        text += "\r\n";
    }
    return text;
}

// Bytes built to trip a line counter: text of every length around the cuts
// at 80 and 160 characters and of several hundred, control and high bytes
// (0x8A and 0x8D look like line ends to a careless compare), runs of up to
// six line-end bytes in every mix, and files that end in text or in a line end.
inline std::string TrickyBytes(uint64_t seed, size_t approxBytes) {
    std::mt19937_64 rng(seed);
    const char others[] = {'\0', '\t', '\x1a', '\x0b', '\x0c', '\x8a', '\x8d', '\xff', '\x0e'};
    std::string s;
    while (s.size() < approxBytes) {
        const int roll = static_cast<int>(rng() % 10);
        const int text = roll < 4   ? static_cast<int>(rng() % 20)
                         : roll < 7 ? 78 + static_cast<int>(rng() % 5)
                         : roll < 9 ? 158 + static_cast<int>(rng() % 5)
                                    : static_cast<int>(rng() % 700);
        for (int i = 0; i < text; ++i) {
            s += rng() % 16 == 0 ? others[rng() % std::size(others)] : static_cast<char>(32 + rng() % 95);
        }
        const int run = static_cast<int>(rng() % 7);
        for (int i = 0; i < run; ++i) s += rng() % 2 ? '\r' : '\n';
    }
    if (rng() % 2) s.resize(s.size() - rng() % std::min<size_t>(s.size(), 50));
    return s;
}

// One screen line of a file.
struct SplitLine {
    int64_t start = 0;  // file offset of its first byte
    int64_t end = 0;    // offset just past its line end (or past the piece, for a piece of a long line)
    std::string shown;  // the bytes a row shows, without the blanks after them
};

// The whole file at once: text lines first (ended by CR, LF, CR LF or LF CR),
// then each cut into pieces of 80 characters. A piece shows its bytes from 32
// up, nothing else.
inline std::vector<SplitLine> SplitWhole(const std::string& bytes) {
    std::vector<SplitLine> lines;
    const int64_t size = static_cast<int64_t>(bytes.size());
    auto isEnd = [&](int64_t p) { return bytes[p] == '\n' || bytes[p] == '\r'; };
    int64_t p = 0;
    while (p < size) {
        int64_t textEnd = p;
        while (textEnd < size && !isEnd(textEnd)) ++textEnd;
        int64_t endLength = 0;
        if (textEnd < size) {
            endLength = 1;
            if (textEnd + 1 < size && isEnd(textEnd + 1) && bytes[textEnd + 1] != bytes[textEnd]) endLength = 2;
        }
        int64_t piece = p;
        do {
            const int64_t pieceEnd = std::min(piece + 80, textEnd);
            SplitLine line{piece, pieceEnd == textEnd ? textEnd + endLength : pieceEnd, {}};
            for (int64_t q = piece; q < pieceEnd; ++q) {
                if (static_cast<uint8_t>(bytes[q]) >= 32) line.shown += bytes[q];
            }
            lines.push_back(std::move(line));
            piece = pieceEnd;
        } while (piece < textEnd);
        p = textEnd + endLength;
    }
    return lines;
}

}  // namespace lorvan::test

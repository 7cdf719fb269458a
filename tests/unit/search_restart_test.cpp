// The search's restart after each hit, as a property: on texts that overlap
// themselves over and over (a two-letter alphabet), a run from the top of the
// file reports every occurrence once, in file order, overlapping ones and
// those that end the file included, whether the run moves on one window at a
// time or in blocks, and with threads counting ahead or without.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "search/match_scan.h"
#include "search/search_forward.h"
#include "support/small_survey.h"
#include "support/viewer_driver.h"

namespace lorvan::test {
namespace {

using SearchRestartTest = ViewerDriver;

// Every occurrence of the upper-cased `text`, folded.
std::vector<int64_t> Occurrences(const std::string& bytes, const std::string& text) {
    std::vector<int64_t> found;
    for (size_t p = 0; p + text.size() <= bytes.size(); ++p) {
        bool match = true;
        for (size_t i = 0; i < text.size() && match; ++i) match = UpperCaseChar(static_cast<uint8_t>(bytes[p + i])) == text[i];
        if (match) found.push_back(static_cast<int64_t>(p));
    }
    return found;
}

// The file offsets of the hits a run from the first page reports, in order.
std::vector<int64_t> Reported(const std::string& text) {
    viewer.searchText = text;
    SearchState state;
    state.matchLength = static_cast<uint8_t>(text.size());
    state.lineBase = viewer.bottomLineNumber - viewer.bottomLine + 1;
    ScanWindowFrom(state, 1);
    std::vector<int64_t> hits;
    for (;;) {
        SearchForward(state);
        if (!state.found) return hits;
        // The next scan begins right after the hit's first byte.
        hits.push_back(viewer.windowOffset + state.startPos - 2);
    }
}

TEST_F(SearchRestartTest, EveryOverlappingOccurrenceIsReportedOnceInOrder) {
    std::mt19937_64 rng(3);
    const std::string texts[] = {"ABA", "AAA", "ABAB", "AA", "BAAB", "AAAAAAA"};
    const int rounds = std::max(6, static_cast<int>(12 * ModelScale()));
    for (int round = 0; round < rounds; ++round) {
        // Runs of a and b (either case) in lines of every length, some cut at
        // 80; now and then a catalog past the checkpoints' reach.
        std::string bytes;
        const int64_t size = round % 6 == 5 ? 300000 : 4000 + static_cast<int64_t>(rng() % 8000);
        while (static_cast<int64_t>(bytes.size()) < size) {
            const int length = rng() % 10 == 0 ? 81 + static_cast<int>(rng() % 200) : static_cast<int>(rng() % 40);
            for (int i = 0; i < length; ++i) bytes += "aAbB"[rng() % (rng() % 3 == 0 ? 4 : 2)];
            bytes += rng() % 3 ? "\r\n" : "\n";
        }
        const std::string& text = texts[round % std::size(texts)];
        // The file ends in any of the line ends or in none, every other time
        // with the text (its first letter in lower case) right before that.
        const char* const ends[] = {"", "\n", "\r", "\r\n", "\n\r"};
        bytes.erase(bytes.find_last_not_of("\r\n") + 1);
        if (round % 2) bytes += static_cast<char>(text[0] + 0x20) + text.substr(1);
        bytes += ends[round % std::size(ends)];
        const std::vector<int64_t> expected = Occurrences(bytes, text);
        for (const SearchMove move : {MoveOneWindow, MoveInBlocks}) {
            for (const int threads : {0, 3}) {
                SCOPED_TRACE("round " + std::to_string(round) + ", text " + text +
                             (move == MoveOneWindow ? ", one window at a time" : ", in blocks") + ", " +
                             std::to_string(threads) + " threads");
                const SmallSurvey survey(4096, 2, threads);
                Start(bytes);
                UseSearchMove(move);
                const std::vector<int64_t> reported = Reported(text);
                UseSearchMove(nullptr);
                ASSERT_EQ(expected.size(), reported.size());
                for (size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(expected[i], reported[i]) << "occurrence " << i;
            }
        }
    }
}

}  // namespace
}  // namespace lorvan::test

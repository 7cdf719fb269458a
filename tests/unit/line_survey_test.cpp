// The line counter with the survey's threads counting ahead against the
// counter alone: the same line starts for every mix of targets (lines,
// offsets, both), in files built to trip the segment starts, and the same
// first match of a text as reading every byte finds, with the matches planted
// across the segments' edges. Without concurrent reads there is no survey.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "search/caseless_finder.h"
#include "support/small_survey.h"
#include "support/viewer_driver.h"
#include "viewer/line_counter.h"
#include "viewer/line_survey.h"

namespace lorvan::test {
namespace {

using LineSurveyTest = ViewerDriver;

// Files where a segment may find no run of line ends, or only line ends.
std::string SegmentTrap(uint64_t seed) {
    // The generator is seeded, so a seed names one file and a failure can be repeated. The last
    // piece is added whole, so the file may run past 200000 bytes.
    std::mt19937_64 rng(seed);
    std::string s;
    while (s.size() < 200000) {
        // Three draws in five give ordinary catalog text. Case 1 mixes CR and LF at random, so
        // single ends and pairs in either order occur, and a segment edge may fall between the two
        // bytes of a pair.
        switch (rng() % 5) {
        case 0: s += std::string(rng() % 9000, 'x'); break;                   // a stretch without line ends
        case 1: for (int i = rng() % 3000; i > 0; --i) s += rng() % 2 ? '\r' : '\n'; break;
        default: s += RandomCatalog(rng(), 1 + static_cast<int64_t>(rng() % 6000), 20); break;
        }
    }
    return s;
}

// A goal for one step; the step's kind decides whether the line, the offset or both are used.
struct Target {
    int64_t line, offset;
};

// Two counters get identical calls, one with the survey allowed and one without. After each step
// their return value, line and offset must agree, so the plain counter serves as the reference.
TEST_F(LineSurveyTest, CountsTheLineStartsTheCounterAloneCounts) {
    struct Settings {
        int segmentBytes, recordEvery, threads;
        int64_t countedFirst;
        int blockBytes;
    };
    // Segments range from 64 to 4096 bytes, all shorter than the longest stretches of x, so some
    // lie wholly inside text without a line end.
    const Settings settings[] = {
        {64, 1, 2, 0, 128},
        {300, 3, 3, 0, 4096},
        {4096, 32, 4, 10000, 4096},
        {1000, 7, 1, 0, LineCounter::kBlockBytes},
    };
    const std::string files[] = {RandomCatalog(3, 400000), SegmentTrap(5), std::string(150000, '\n') + "a",
                                 RandomCatalog(4, 300000, 60)};
    for (const Settings& s : settings) {
        const SmallSurvey survey(s.segmentBytes, s.recordEvery, s.threads, s.countedFirst);
        for (const std::string& file : files) {
            SCOPED_TRACE("segments of " + std::to_string(s.segmentBytes) + ", R " + std::to_string(s.recordEvery) +
                         ", file of " + std::to_string(file.size()));
            Start(file);
            LineCounter alone(CountKernel::Best, s.blockBytes);
            LineCounter ahead(CountKernel::Best, s.blockBytes);
            // Seeded by the setting, so a failing combination draws the same steps each time.
            std::mt19937_64 rng(s.segmentBytes);
            // Without this flag the test would also pass if no survey ever ran and both counters
            // worked alone.
            bool surveyed = false;
            for (int round = 0; round < 6; ++round) {
                // Starts in the first half of the lines, leaving room to count ahead.
                const int64_t from = 1 + static_cast<int64_t>(rng() % (Total() / 2 + 1));
                alone.Start(Offset(from), from);
                ahead.Start(Offset(from), from);
                ahead.AllowSurvey(nullptr, 0);
                for (int step = 0; step < 60; ++step) {
                    // One step in four may jump up to 39999 lines, the others up to 299. Offsets
                    // reach 40 times as far, so long steps can aim past the end of the file; a
                    // distance of 0 is possible too.
                    const int64_t far = static_cast<int64_t>(rng() % 4 == 0 ? 40000 : 300);
                    const Target t{alone.line() + static_cast<int64_t>(rng() % far),
                                   alone.offset() + static_cast<int64_t>(rng() % (far * 40))};
                    const int kind = static_cast<int>(rng() % 3);
                    const bool a = kind == 0   ? alone.AdvanceTo(t.line)
                                   : kind == 1 ? alone.AdvanceToOffset(t.offset)
                                               : alone.AdvanceToEither(t.line, t.offset);
                    const bool b = kind == 0   ? ahead.AdvanceTo(t.line)
                                   : kind == 1 ? ahead.AdvanceToOffset(t.offset)
                                               : ahead.AdvanceToEither(t.line, t.offset);
                    surveyed = surveyed || ahead.surveying();
                    ASSERT_EQ(a, b) << "step " << step;
                    ASSERT_EQ(alone.line(), ahead.line()) << "step " << step << ", kind " << kind << ", from " << from;
                    ASSERT_EQ(alone.offset(), ahead.offset()) << "step " << step;
                    // Leaves the round only after the positions where both counters stopped have
                    // been compared.
                    if (!a) break;
                }
                ahead.EndSurvey();
            }
            EXPECT_TRUE(surveyed);
        }
    }
}

// The planted text is taken to be the only match in the file, so its position is known without a
// search.
TEST_F(LineSurveyTest, TheFirstMatchIsTheOneReadingEveryByteFinds) {
    const std::string text = "ZOEKTEKST";
    const SmallSurvey survey(512, 4, 3);
    std::mt19937_64 rng(11);
    for (int round = 0; round < 40; ++round) {
        std::string file = RandomCatalog(rng(), 60000);
        // A match somewhere, often across a nominal segment start, now and then none.
        size_t at = std::string::npos;
        if (round % 8 != 7) {
            // One planted match in three starts 0 to 8 bytes before a multiple of 512. At 1024 - 3
            // = 1021, three of its nine bytes lie before the edge and six after.
            at = rng() % 3 == 0 ? 512 * (1 + rng() % 100) - rng() % text.size() : rng() % (file.size() - text.size());
            at = std::min(at, file.size() - text.size());
            file.replace(at, text.size(), round % 2 ? "zoekTekst" : text);
        }
        // The count begins at offset 0 but matches count only from here on, so a text planted
        // earlier must not be reported.
        const int64_t from = static_cast<int64_t>(rng() % 3000);
        SCOPED_TRACE("round " + std::to_string(round) + ", text at " + std::to_string(at));
        Start(file);
        LineCounter counter(CountKernel::Best, 4096);
        const CaselessFinder finder(text);
        FirstMatchWatcher watcher(finder, from);
        counter.Start(0, 1);
        counter.Watch(&watcher);
        counter.AllowSurvey(&finder, from);
        // A long count with a stop now and then, as the search makes.
        while (counter.AdvanceTo(counter.line() + 700) && watcher.match() < 0) {
        }
        // Ended while the finder, whose address the survey was given, still exists.
        counter.EndSurvey();
        const auto planted = static_cast<int64_t>(at);
        // With the text at 1021, a start of 500 expects 1021 and a start of 2000 expects -1; a
        // round without a text expects -1 as well.
        const int64_t expected = at != std::string::npos && planted >= from ? planted : -1;
        EXPECT_EQ(expected, watcher.match());
    }
}

TEST_F(LineSurveyTest, NoSurveyRunsWhileReadsAreMadeToFail) {
    const SmallSurvey survey;
    Start(RandomCatalog(2, 200000));
    LineCounter counter(CountKernel::Best, 4096);
    // This hook never fails a read. Its mere presence must keep the survey off, while the count
    // still reaches the last line.
    Faults().fails = [](FileOp, uint64_t) { return false; };
    counter.Start(0, 1);
    counter.AllowSurvey(nullptr, 0);
    EXPECT_TRUE(counter.AdvanceTo(Total()));
    EXPECT_FALSE(counter.surveying());
    // With the hook gone, the same counter repeats the same count from the start, and now the
    // survey must run and end on the right offset.
    Faults().fails = nullptr;
    counter.Start(0, 1);
    counter.AllowSurvey(nullptr, 0);
    EXPECT_TRUE(counter.AdvanceTo(Total()));
    EXPECT_TRUE(counter.surveying());
    EXPECT_EQ(Offset(Total()), counter.offset());
}

}  // namespace
}  // namespace lorvan::test

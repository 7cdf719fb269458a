// Counting ahead in threads against counting alone. A segment's tally,
// joined to the count at its start, gives the count at its end and its marks
// that counting every byte gives, or says it cannot; the first match a tally
// finds is the one reading every byte finds. A count with threads stops at
// the same line starts as one without, for every mix of targets, in files
// built to trip the segments, and stops at the first match of a text. The
// queue's run-ahead bound is asserted; a thread the system refuses, reads made
// to fail and one processor each leave the count to go on alone.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "lines/caseless_finder.h"
#include "lines/count_pool.h"
#include "lines/line_survey.h"
#include "lines/line_rules.h"
#include "lines/segment_tally.h"
#include "support/line_carries.h"
#include "support/small_survey.h"
#include "support/viewer_driver.h"

namespace lorvan::test {
namespace {

// The same for places that only go forward: each walk goes on from the last.
class ForwardCount {
public:
    explicit ForwardCount(const std::string& bytes) : bytes_(bytes) {}
    // Gives the count at `at`, which may not lie before the last place asked for. Both targets are
    // INT64_MAX, so the walk does not stop early and takes in the bytes from at_ up to `at`. The
    // same place asked twice walks zero bytes. The answer is settled; the next walk goes on from
    // carry_.
    LineCarry Before(int64_t at) {
        int walked = 0;
        WalkBytes(reinterpret_cast<const uint8_t*>(bytes_.data()) + at_, static_cast<int>(at - at_), at_, false,
                  INT64_MAX, INT64_MAX, carry_, walked);
        at_ = at;
        return Settled(carry_, at);
    }

private:
    // Held by reference: the string must outlive the counter.
    const std::string& bytes_;
    int64_t at_ = 0;
    // The default must be the count at offset 0, since the first walk goes on from it.
    LineCarry carry_;
};

// Files where a segment may find no line end, or only line ends, or runs of
// empty CR LF lines whose pairs depend on the byte before the segment.
std::string SegmentTrap(uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::string s;
    while (s.size() < 200000) {
        switch (rng() % 6) {
        case 0: s += std::string(rng() % 9000, 'x'); break;  // a stretch without line ends
        case 1:
            for (int i = static_cast<int>(rng() % 3000); i > 0; --i) s += rng() % 2 ? '\r' : '\n';
            break;
        case 2:
            for (int i = static_cast<int>(rng() % 2000); i > 0; --i) s += "\r\n";
            break;
        default: s += RandomCatalog(rng(), 1 + static_cast<int64_t>(rng() % 6000), 20); break;
        }
    }
    return s;
}

class CountAheadTest : public ViewerDriver {
protected:
    // Reads the descriptor and size at the time of the call, so Start must have opened the file
    // first.
    FileView View() const {
        return FileView{&Faults(), Faults().ConcurrentReads(), viewer.viewedFile.fd, viewer.fileSize};
    }
};

TEST_F(CountAheadTest, JoinedTalliesGiveTheCountOfEveryByte) {
    alignas(64) static uint8_t storage[1 << 17];
    std::mt19937_64 rng(21);
    int joined = 0, refused = 0;
    for (uint64_t round = 0; round < 40; ++round) {
        const std::string bytes = round % 3 == 0 ? SegmentTrap(round) : TrickyBytes(round, 20000 + rng() % 40000);
        Start(bytes);
        TallyOrder order;
        order.view = View();
        order.reads = &Faults();
        order.markBytes = 64 * static_cast<int>(1 + rng() % 8);
        order.kind = round % 2 ? VectorKind::Scalar : VectorKind::Best;
        const int64_t segmentBytes = order.markBytes * static_cast<int64_t>(1 + rng() % 6);
        const int64_t origin = static_cast<int64_t>(rng() % 300);
        // From exactly the bytes TallyStorageBytes gives to two marks more, so the least room is
        // tried too.
        const int room = TallyStorageBytes(order.markBytes) + order.markBytes * static_cast<int>(rng() % 3);
        SCOPED_TRACE("round " + std::to_string(round) + ", marks every " + std::to_string(order.markBytes));
        ForwardCount count(bytes);
        LineCarry in = count.Before(origin);
        for (int64_t start = origin; start < static_cast<int64_t>(bytes.size()); start += segmentBytes) {
            const int64_t end = std::min<int64_t>(start + segmentBytes, bytes.size());
            SegmentTally tally;
            CountSegment(order, start, end, storage, room, tally);
            ASSERT_TRUE(tally.counted);
            LineCarry out;
            const bool joins = JoinTally(tally, in, out);
            for (int k = 0; k < tally.marks; ++k) {
                LineCarry mark;
                // The count only goes forward, so the marks have to come in rising order, and the
                // segment's end after them.
                const int64_t at = MarkOffset(tally, k);
                const LineCarry expected = count.Before(at);
                if (!MarkCarry(tally, k, in, mark)) {
                    ASSERT_FALSE(joins) << "a tally that joins knows its marks";
                    continue;
                }
                ASSERT_EQ(expected, Settled(mark, at)) << "mark " << k << " of the segment from " << start;
            }
            // The next segment starts from this count whether the tally joined or not, so one
            // refusal does not spoil the segments after it.
            const LineCarry expected = count.Before(end);
            if (joins) {
                ++joined;
                ASSERT_EQ(expected, Settled(out, end)) << "segment from " << start;
            } else {
                ++refused;
            }
            in = expected;
        }
    }
    // Without this floor a JoinTally that refused everything would pass.
    EXPECT_GT(joined, 1000);
    // Runs of empty CR LF lines across a segment's start, after the first byte
    // of a pair: the tally cannot tell how they pair, and says so.
    EXPECT_GT(refused, 0);
}

// The first line end of a segment wherever it lies: in its first chunk, on
// the last byte of a mark's stretch or of a block, in a later block, in the
// bytes after the last whole chunk, on its last byte, or nowhere (a segment
// of characters only, as a sparse file is). The tally says where, and joins
// to the count of every byte.
TEST_F(CountAheadTest, ATallyFindsItsFirstLineEndWhereverItLies) {
    alignas(64) static uint8_t storage[1 << 14];
    constexpr int kMark = 256, kSegment = 4096 + 37;  // 37 bytes after the last whole chunk
    const int room = TallyStorageBytes(kMark) + 3 * kMark;  // blocks of four marks
    const int64_t origin = 1000;
    const int64_t places[] = {-1, 0, 1, 63, kMark - 1, kMark, 3 * kMark + 5, 4 * kMark - 1, 4 * kMark,
                              2500, 4096, 4100, kSegment - 1};
    for (const char* end : {"\n", "\r", "\r\n", "\n\r"}) {
        for (const int64_t place : places) {
            SCOPED_TRACE("line end " + std::to_string(end[0]) + " at " + std::to_string(place));
            // Characters before the segment too: its first run of them began earlier.
            std::string bytes = "kop\n" + std::string(origin + kSegment + 200 - 4, '\0');
            if (place >= 0) bytes.replace(origin + place, std::strlen(end), end);
            bytes.replace(origin + kSegment + 100, 1, "\n");
            Start(bytes);
            TallyOrder order;
            order.view = View();
            order.reads = &Faults();
            order.markBytes = kMark;
            SegmentTally tally;
            CountSegment(order, origin, origin + kSegment, storage, room, tally);
            ASSERT_TRUE(tally.counted);
            EXPECT_EQ(place >= 0 ? origin + place : -1, tally.firstEnd);
            ForwardCount count(bytes);
            const LineCarry in = count.Before(origin);
            LineCarry out;
            ASSERT_TRUE(JoinTally(tally, in, out));
            for (int k = 0; k < tally.marks; ++k) {
                LineCarry mark;
                ASSERT_TRUE(MarkCarry(tally, k, in, mark));
                ASSERT_EQ(count.Before(MarkOffset(tally, k)), Settled(mark, MarkOffset(tally, k))) << "mark " << k;
            }
            EXPECT_EQ(count.Before(origin + kSegment), Settled(out, origin + kSegment));
        }
    }
}

// Segments are tallied in file order until one reports a match, so the first reported has to be
// the earliest in the file, given as an offset in the file and not in the segment.
TEST_F(CountAheadTest, ATalliesMatchIsTheFirstReadingEveryByteFinds) {
    alignas(64) static uint8_t storage[1 << 16];
    const std::string text = "ZOEKTEKST";
    const CaselessFinder finder(text);
    std::mt19937_64 rng(11);
    for (int round = 0; round < 60; ++round) {
        std::string bytes = RandomCatalog(rng(), 30000);
        // A match somewhere, often across a segment's edge, now and then none.
        const int64_t segmentBytes = 512 * static_cast<int64_t>(1 + rng() % 4);
        size_t at = std::string::npos;
        if (round % 8 != 7) {
            // One time in three the text starts 0 to 8 bytes before a segment's edge. With
            // segments of 1024, the third edge and 4 bytes back, it starts at 3068 and runs to
            // 3076, across the edge at 3072.
            at = rng() % 3 == 0 ? segmentBytes * (1 + rng() % 40) - rng() % text.size() : rng() % (bytes.size() - text.size());
            at = std::min(at, bytes.size() - text.size());
            bytes.replace(at, text.size(), round % 2 ? "zoekTekst" : text);
        }
        const int64_t from = static_cast<int64_t>(rng() % 3000);
        SCOPED_TRACE("round " + std::to_string(round) + ", text at " + std::to_string(at));
        Start(bytes);
        TallyOrder order;
        order.view = View();
        order.reads = &Faults();
        order.markBytes = 256;
        order.finder = &finder;
        order.matchFrom = from;
        int64_t first = -1;
        for (int64_t start = 0; start < static_cast<int64_t>(bytes.size()) && first < 0; start += segmentBytes) {
            SegmentTally tally;
            CountSegment(order, start, std::min<int64_t>(start + segmentBytes, bytes.size()), storage, sizeof storage,
                         tally);
            ASSERT_TRUE(tally.counted);
            first = tally.match;
        }
        // A text planted before `from` counts as no match. The expectation also rests on
        // RandomCatalog not writing the text by itself.
        const auto planted = static_cast<int64_t>(at);
        EXPECT_EQ(at != std::string::npos && planted >= from ? planted : -1, first);
    }
}

struct Target {
    int64_t line, offset;
};

TEST_F(CountAheadTest, CountsTheLineStartsTheCounterAloneCounts) {
    struct Settings {
        int segmentBytes, markChunks, threads;
        int64_t countedFirst;
        int blockBytes;
    };
    const Settings settings[] = {
        {64, 1, 2, 0, 128},
        {320, 3, 3, 0, 4096},
        {4096, 32, 4, 10000, 4096},
        {1000, 7, 1, 0, LineSurvey::kBlockBytes},
    };
    const std::string files[] = {RandomCatalog(3, 400000), SegmentTrap(5), std::string(150000, '\n') + "a",
                                 RandomCatalog(4, 300000, 60)};
    for (const Settings& s : settings) {
        const SmallSurvey survey(s.segmentBytes, s.markChunks, s.threads, s.countedFirst);
        for (const std::string& file : files) {
            SCOPED_TRACE("segments of " + std::to_string(s.segmentBytes) + ", file of " + std::to_string(file.size()));
            Start(file);
            LineSurvey alone(VectorKind::Best, s.blockBytes);
            LineSurvey ahead(VectorKind::Best, s.blockBytes);
            std::mt19937_64 rng(s.segmentBytes);
            bool counted = false;
            for (int round = 0; round < 6; ++round) {
                const int64_t from = 1 + static_cast<int64_t>(rng() % (Total() / 2 + 1));
                alone.Start(View(), Offset(from), from);
                ahead.Start(View(), Offset(from), from);
                ahead.CountAhead();
                for (int step = 0; step < 60; ++step) {
                    const int64_t far = rng() % 4 == 0 ? 40000 : 300;
                    const Target t{alone.line() + static_cast<int64_t>(rng() % far),
                                   alone.offset() + static_cast<int64_t>(rng() % (far * 40))};
                    const int kind = static_cast<int>(rng() % 3);
                    const bool a = kind == 0   ? alone.AdvanceTo(t.line)
                                   : kind == 1 ? alone.AdvanceToOffset(t.offset)
                                               : alone.AdvanceToEither(t.line, t.offset);
                    const bool b = kind == 0   ? ahead.AdvanceTo(t.line)
                                   : kind == 1 ? ahead.AdvanceToOffset(t.offset)
                                               : ahead.AdvanceToEither(t.line, t.offset);
                    counted = counted || ahead.countingAhead();
                    ASSERT_EQ(a, b) << "step " << step;
                    ASSERT_EQ(alone.line(), ahead.line()) << "step " << step << ", kind " << kind << ", from " << from;
                    ASSERT_EQ(alone.offset(), ahead.offset()) << "step " << step;
                    if (!a) break;
                }
                ahead.EndCountAhead();
            }
            EXPECT_TRUE(counted) << "the threads counted ahead";
        }
    }
}

TEST_F(CountAheadTest, WithATextTheCountStopsAtTheLineOfItsFirstMatch) {
    const std::string text = "ZOEKTEKST";
    const CaselessFinder finder(text);
    const SmallSurvey survey(2048, 4, 3);
    std::mt19937_64 rng(5);
    for (int round = 0; round < 30; ++round) {
        std::string bytes = RandomCatalog(rng(), 200000);
        const size_t at = rng() % (bytes.size() - text.size());
        if (round % 6 != 5) bytes.replace(at, text.size(), text);
        const auto planted = static_cast<int64_t>(at);
        const int64_t from = static_cast<int64_t>(rng() % 10000);
        const int slack = static_cast<int>(text.size()) + 1;
        SCOPED_TRACE("round " + std::to_string(round) + ", text at " + std::to_string(at));
        Start(bytes);
        for (const bool threads : {false, true}) {
            // Alone the count itself looks for the text as it reads.
            std::optional<SmallSurvey> alone;
            if (!threads) alone.emplace(2048, 4, 0);
            LineSurvey count(VectorKind::Best, 4096);
            count.Start(View(), 0, 1);
            count.CountAhead(&finder, from, slack);
            // On line by line, as a search counts between its stops.
            bool stopped = false;
            while (count.AdvanceTo(count.line() + 1 + static_cast<int64_t>(rng() % 500))) {
                if ((stopped = count.stoppedAtMatch())) break;
            }
            const bool found = round % 6 != 5 && planted >= from;
            EXPECT_EQ(found ? planted : -1, count.match()) << (threads ? "with threads" : "alone");
            EXPECT_EQ(found, stopped);
            if (found && planted + slack < static_cast<int64_t>(bytes.size())) {
                const auto after = std::upper_bound(lines.begin(), lines.end(), planted + slack,
                                                    [](int64_t o, const SplitLine& l) { return o < l.start; });
                EXPECT_EQ(after - lines.begin(), count.line()) << "the line that holds the match plus the slack";
            }
        }
    }
}

// The threads' work is never thrown away: on a long count with threads the
// count itself reads (through the view's services; the segments go through
// its concurrent reads) only a small part of the file, about a mark's bytes
// at each stop, whether it counts to the end at once or stops on the way as
// End and G do at the far lines they record. The count is right either way.
TEST_F(CountAheadTest, TheCallerReadsOnlyASmallPartOfTheFileItself) {
    const SmallSurvey survey(256 << 10, 16, 3);
    Start(RandomCatalog(13, 4 << 20));
    const auto size = static_cast<uint64_t>(viewer.fileSize);
    for (const int64_t stride : {int64_t{0}, int64_t{5000}, int64_t{1000}}) {
        SCOPED_TRACE(stride == 0 ? "to the end at once" : "stops every " + std::to_string(stride) + " lines");
        LineSurvey count(VectorKind::Best, LineSurvey::kBlockBytes);
        count.Start(View(), 0, 1);
        count.CountAhead();
        const uint64_t before = Faults().bytesRead;
        if (stride == 0) {
            EXPECT_FALSE(count.AdvanceTo(Total() + 1));
        } else {
            while (count.AdvanceTo(count.line() + stride)) {
            }
        }
        EXPECT_TRUE(count.countingAhead());
        EXPECT_EQ(Total() + 1, count.line());
        const uint64_t read = Faults().bytesRead - before;
        EXPECT_LT(read, size / 10) << "the caller read " << read << " of the file's " << size << " bytes";
    }
}

TEST_F(CountAheadTest, NoThreadCountsWhileReadsAreMadeToFail) {
    const SmallSurvey survey;
    Start(RandomCatalog(2, 200000));
    Faults().fails = [](FileOp, uint64_t) { return false; };
    LineSurvey count(VectorKind::Best, 4096);
    count.Start(View(), 0, 1);
    count.CountAhead();
    EXPECT_TRUE(count.AdvanceTo(Total()));
    EXPECT_FALSE(count.countingAhead());
    Faults().fails = nullptr;
    count.Start(View(), 0, 1);
    count.CountAhead();
    EXPECT_TRUE(count.AdvanceTo(Total()));
    EXPECT_TRUE(count.countingAhead());
    EXPECT_EQ(Offset(Total()), count.offset());
}

// A pool of its own, so that its threads are made during the test.
TEST_F(CountAheadTest, AThreadTheSystemRefusesLeavesTheCountToTheOthers) {
    const std::string file = RandomCatalog(9, 400000);
    Start(file);
    const int64_t last = Offset(Total());
    for (const int refusedFrom : {0, 1, 2}) {
        SCOPED_TRACE("threads from " + std::to_string(refusedFrom) + " on refused");
        static int refuseFrom = 0;
        refuseFrom = refusedFrom;
        UseThreadRefusal([](int index) { return index >= refuseFrom; });
        const SmallSurvey survey(4096, 4, 3);
        {
            CountPool pool;
            LineSurvey count(VectorKind::Best, 4096, pool);
            count.Start(View(), 0, 1);
            count.CountAhead();
            EXPECT_TRUE(count.AdvanceTo(Total()));
            EXPECT_EQ(last, count.offset());
            EXPECT_EQ(refusedFrom, pool.threads());
            EXPECT_EQ(refusedFrom > 0, count.countingAhead());
        }
        UseThreadRefusal(nullptr);
    }
}

TEST_F(CountAheadTest, ThePoolsThreadsEndWhenItStops) {
    const SmallSurvey survey(4096, 4, 3);
    Start(RandomCatalog(10, 300000));
    CountPool pool;
    {
        LineSurvey count(VectorKind::Best, 4096, pool);
        count.Start(View(), 0, 1);
        count.CountAhead();
        ASSERT_TRUE(count.AdvanceTo(Total()));
        EXPECT_EQ(3, pool.threadsRunning());
    }
    pool.Stop();
    EXPECT_EQ(0, pool.threadsRunning());
}

#ifndef NDEBUG
TEST_F(CountAheadTest, BreakingTheRunAheadBoundTripsAnAssertion) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const SmallSurvey survey(1024, 4, 1);
    Start(RandomCatalog(12, 100000));
    EXPECT_DEATH(
        {
            alignas(64) static uint8_t storage[1 << 16];
            CountPool pool;
            TallyOrder order;
            order.view = View();
            order.markBytes = 256;
            CountStorage room;
            room.caller = storage;
            room.callerBytes = 1 << 14;
            room.threads = storage + room.callerBytes;
            room.threadsBytes = static_cast<int>(sizeof storage) - room.callerBytes;
            if (!pool.Begin(order, 0, 1024, room)) std::abort();
            // A caller that takes a ring's worth of tallies and one more
            // without releasing any would have its slot counted over.
            for (int k = 0; k <= pool.depth(); ++k) pool.Take(k);
        },
        "run-ahead bound");
}
#endif

}  // namespace
}  // namespace lorvan::test

// The block counter against a plain splitter of the whole file: the same line
// starts from any line start, with each kind of chunk instructions and at
// several block sizes, across block edges, at the end of the file, within the
// size the file had when opened, on a failed read, and by file offset.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <tuple>

#include "viewer/line_counter.h"
#include "support/viewer_driver.h"

namespace lorvan::test {
namespace {

class LineCounterTest : public ViewerDriver {
protected:
    void Open(const std::string& bytes, CountKernel kernel = CountKernel::Best,
              int blockBytes = LineCounter::kBlockBytes) {
        Start(bytes);
        counter = std::make_unique<LineCounter>(kernel, blockBytes);
    }
    // The number of the line that holds the byte at `offset`.
    int64_t LineHolding(int64_t offset) const {
        const auto after = std::upper_bound(lines.begin(), lines.end(), offset,
                                            [](int64_t o, const SplitLine& l) { return o < l.start; });
        return after - lines.begin();
    }
    // The bytes the counter shows are the file's bytes at that offset.
    void ExpectBlockIsFile(const std::string& bytes) const {
        ASSERT_LE(counter->blockOffset() + counter->blockLength(), static_cast<int64_t>(bytes.size()));
        ASSERT_EQ(0, std::memcmp(counter->blockData(), bytes.data() + counter->blockOffset(),
                                 static_cast<size_t>(counter->blockLength())))
            << "block at " << counter->blockOffset();
    }
    std::unique_ptr<LineCounter> counter;
};

// Bytes built to trip the counter: text of every length around the cuts at 80
// and 160 characters and of several hundred, control and high bytes (0x8A and
// 0x8D look like line ends to a careless compare), runs of up to six line-end
// bytes in every mix, and files that end in text or in a line end.
std::string TrickyBytes(uint64_t seed, size_t approxBytes) {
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

TEST_F(LineCounterTest, FindsTheLineStartsThePlainSplitterFinds) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Lines whose ends fall on every byte around the block edges, and pairs of
    // line-end bytes straddling them.
    std::string straddling;
    for (int i = 0; straddling.size() < 3 * 65536; ++i) straddling += std::string(i % 83, 'a') + (i % 2 ? "\r\n" : "\n\r");
    std::string cutLines;
    for (int i = 0; cutLines.size() < 2 * 65536; ++i) cutLines += std::string(79 + i % 5, 'b') + "\r";
    // Runs that go the short way, all CR LF and then all LF: empty lines and
    // lengths at the cuts, so that a chunk's first line has each of them.
    const int lengths[] = {0, 1, 0, 79, 80, 81, 0, 0, 159, 160, 161, 63, 64, 65, 240, 241, 5};
    std::string cutPairs;
    for (int i = 0; cutPairs.size() < 2 * 65536; ++i) cutPairs += std::string(lengths[i % 17] + i % 3, 'd') + "\r\n";
    for (int i = 0; cutPairs.size() < 4 * 65536; ++i) cutPairs += std::string(lengths[i % 17] + i % 3, 'e') + "\n";
    const Case cases[] = {
        {"random", RandomCatalog(7, 300000)},
        {"CR LF and LF lines of 0 to 241 characters", cutPairs},
        {"many long lines", RandomCatalog(8, 200000, 60)},
        {"pairs near block edges", straddling},
        {"lines of 79 to 83 characters", cutLines},
        {"only line ends", std::string(70000, '\r') + std::string(70000, '\n') + "\n\r\n\r\r\n"},
        {"one line without end", std::string(150000, 'c')},
        {"a final lone CR", "a\nb\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.bytes);
        std::mt19937_64 rng(42);
        for (int round = 0; round < 20; ++round) {
            const int64_t from = 1 + static_cast<int64_t>(rng() % Total());
            counter->Start(Offset(from), from);
            for (int64_t line = from; line <= Total(); line += 1 + static_cast<int64_t>(rng() % 3000)) {
                ASSERT_TRUE(counter->AdvanceTo(line)) << "from line " << from << " to " << line;
                ASSERT_EQ(Offset(line), counter->offset()) << "from line " << from << " to " << line;
            }
            ASSERT_TRUE(counter->AdvanceTo(Total()));
            EXPECT_EQ(Offset(Total()), counter->offset());
            // There is no line after the last one.
            EXPECT_FALSE(counter->AdvanceTo(Total() + 1));
            EXPECT_FALSE(counter->readFailed());
            EXPECT_EQ(static_cast<int64_t>(c.bytes.size()), counter->offset());
        }
    }
}

TEST_F(LineCounterTest, CountsOnlyWhatTheFileHeldWhenOpened) {
    Open(NumberedLines(100));
    // As if the file had grown by the last 50 lines after it was opened.
    viewer.fileSize = Offset(51);
    counter->Start(0, 1);
    EXPECT_TRUE(counter->AdvanceTo(50));
    EXPECT_FALSE(counter->AdvanceTo(51));
    EXPECT_EQ(51, counter->line());
    EXPECT_EQ(Offset(51), counter->offset());
}

TEST_F(LineCounterTest, AShortReadEndsTheFileThere) {
    const std::string bytes = RandomCatalog(5, 300000);
    Open(bytes, CountKernel::Best, 4096);
    // As if the file had shrunk after it was opened.
    viewer.fileSize += 10000;
    counter->Start(0, 1);
    EXPECT_TRUE(counter->AdvanceTo(Total()));
    EXPECT_EQ(Offset(Total()), counter->offset());
    EXPECT_FALSE(counter->AdvanceTo(Total() + 1));
    EXPECT_FALSE(counter->readFailed());
    EXPECT_EQ(static_cast<int64_t>(bytes.size()), viewer.fileSize);
}

TEST_F(LineCounterTest, AFailedReadStopsTheCount) {
    Open(RandomCatalog(3, 300000));
    const uint64_t before = Faults().reads;
    Faults().fails = [&](FileOp op, uint64_t n) { return op == FileOp::Read && n == before + 2; };
    counter->Start(0, 1);
    EXPECT_FALSE(counter->AdvanceTo(Total()));
    EXPECT_TRUE(counter->readFailed());
    EXPECT_EQ(1u, counter->blocksRead());
    // It stopped after the lines of the first block.
    EXPECT_GT(counter->line(), 1);
    EXPECT_LT(counter->line(), Total());
}

TEST(LineCounterSetup, TakesTheBestKernelAndABlockSizeItCanUse) {
    const CountKernel best = LineCounter::Supports(CountKernel::Avx2)   ? CountKernel::Avx2
                             : LineCounter::Supports(CountKernel::Sse2) ? CountKernel::Sse2
                                                                        : CountKernel::Scalar;
    EXPECT_EQ(best, lineCounter.kernel());
    EXPECT_EQ(LineCounter::kBlockBytes, lineCounter.blockBytes());
    const struct {
        int asked, used;
    } sizes[] = {{0, 128}, {100, 128}, {128, 128}, {200, 192}, {4096, 4096}, {1 << 20, LineCounter::kBlockBytes}};
    for (const auto& s : sizes) EXPECT_EQ(s.used, LineCounter(CountKernel::Scalar, s.asked).blockBytes()) << s.asked;
}

// Each kind of chunk instructions at each block size, down to the smallest.
class CounterVariantTest : public LineCounterTest,
                           public ::testing::WithParamInterface<std::tuple<CountKernel, int>> {
protected:
    void SetUp() override {
        LineCounterTest::SetUp();
        if (!LineCounter::Supports(kernel())) GTEST_SKIP() << "the processor lacks these instructions";
    }
    CountKernel kernel() const { return std::get<0>(GetParam()); }
    int block() const { return std::get<1>(GetParam()); }
    void Open(const std::string& bytes) {
        LineCounterTest::Open(bytes, kernel(), block());
        ASSERT_EQ(kernel(), counter->kernel());
    }
    // Files of a few blocks, and always some long enough for a full block.
    size_t FileBytes(std::mt19937_64& rng) const {
        return static_cast<size_t>(std::min(block(), 32768)) * (1 + rng() % 5) + rng() % 3000;
    }
};

TEST_P(CounterVariantTest, FindsEveryLineStartOfTrickyFiles) {
    std::mt19937_64 rng(1000 + block());
    for (uint64_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        const std::string bytes = TrickyBytes(seed, seed == 12 ? 3 * LineCounter::kBlockBytes : FileBytes(rng));
        Open(bytes);
        // Line by line: every stop in the chunk it falls in.
        counter->Start(0, 1);
        for (int64_t line = 2; line <= Total(); ++line) {
            ASSERT_TRUE(counter->AdvanceTo(line)) << line;
            ASSERT_EQ(Offset(line), counter->offset()) << line;
        }
        EXPECT_FALSE(counter->AdvanceTo(Total() + 1));
        EXPECT_EQ(static_cast<int64_t>(bytes.size()), counter->offset());
        EXPECT_LE(counter->line(), Total() + 1);
        // Long strides from any line start: whole chunks counted at once.
        for (int round = 0; round < 6; ++round) {
            const int64_t from = 1 + static_cast<int64_t>(rng() % Total());
            counter->Start(Offset(from), from);
            for (int64_t line = from; line <= Total(); line += 1 + static_cast<int64_t>(rng() % 2000)) {
                ASSERT_TRUE(counter->AdvanceTo(line)) << "from line " << from << " to " << line;
                ASSERT_EQ(Offset(line), counter->offset()) << "from line " << from << " to " << line;
            }
            ASSERT_TRUE(counter->AdvanceTo(Total()));
            ASSERT_EQ(Offset(Total()), counter->offset());
            ASSERT_FALSE(counter->AdvanceTo(Total() + 1));
        }
        EXPECT_FALSE(counter->readFailed());
    }
}

TEST_P(CounterVariantTest, PairsAndRunsOfLineEndsAcrossEveryEdge) {
    // The same runs of line-end bytes shifted byte by byte over the first block
    // edges and over the edges of the 64-byte chunks.
    const std::string runs = "\r\n\r\n\n\r\r\r\n\n\r\nx\n\r\n\r\r\n\n\r\r\r";
    for (int shift = 0; shift < 300; ++shift) {
        SCOPED_TRACE(shift);
        std::string bytes;
        while (static_cast<int>(bytes.size()) < shift) bytes += "ab\n";
        bytes.resize(static_cast<size_t>(shift));
        bytes += runs + std::string(170, 'y') + runs + std::string(80, 'z') + "\n\r";
        Open(bytes);
        counter->Start(0, 1);
        for (int64_t line = 2; line <= Total(); ++line) {
            ASSERT_TRUE(counter->AdvanceTo(line)) << line;
            ASSERT_EQ(Offset(line), counter->offset()) << line;
        }
        counter->Start(0, 1);
        ASSERT_TRUE(counter->AdvanceTo(Total()));
        ASSERT_EQ(Offset(Total()), counter->offset());
        ASSERT_FALSE(counter->AdvanceTo(Total() + 1));
    }
}

TEST_P(CounterVariantTest, FindsTheLineHoldingAnOffset) {
    std::mt19937_64 rng(77 + block());
    for (uint64_t seed = 20; seed < 26; ++seed) {
        SCOPED_TRACE(seed);
        const std::string bytes = TrickyBytes(seed, FileBytes(rng));
        const int64_t size = static_cast<int64_t>(bytes.size());
        Open(bytes);
        counter->Start(0, 1);
        int64_t at = 0;
        while (at < size) {
            // Offset moves mixed with line moves, as a search would mix them.
            if (rng() % 4 == 0) {
                const int64_t line = std::min(counter->line() + 1 + static_cast<int64_t>(rng() % 40), Total());
                ASSERT_TRUE(counter->AdvanceTo(line));
                ASSERT_EQ(Offset(line), counter->offset());
                at = std::max(at, counter->offset());
            }
            ASSERT_TRUE(counter->AdvanceToOffset(at)) << at;
            const int64_t line = LineHolding(at);
            ASSERT_EQ(line, counter->line()) << at;
            ASSERT_EQ(Offset(line), counter->offset()) << at;
            ASSERT_LE(counter->blockOffset(), counter->offset());
            ASSERT_LT(at, counter->blockOffset() + counter->blockLength());
            ExpectBlockIsFile(bytes);
            // An offset behind the count leaves it where it is.
            if (at > 0) {
                ASSERT_TRUE(counter->AdvanceToOffset(at - 1));
                ASSERT_EQ(line, counter->line());
            }
            at += rng() % 3 == 0 ? static_cast<int64_t>(rng() % 3) : static_cast<int64_t>(rng() % 700);
        }
        EXPECT_FALSE(counter->AdvanceToOffset(size + static_cast<int64_t>(rng() % 3)));
        EXPECT_EQ(size, counter->offset());
        EXPECT_EQ(Total() + 1, counter->line());
        EXPECT_FALSE(counter->readFailed());
    }
}

TEST_P(CounterVariantTest, ReadsOnBlockByBlockKeepingTheBytesBeforeTheEdge) {
    const std::string bytes = TrickyBytes(31, 5 * static_cast<size_t>(block()) + 1234);
    const int64_t size = static_cast<int64_t>(bytes.size());
    Open(bytes);
    // A walk from a line in the middle reads from there on.
    const int64_t from = Total() / 3;
    counter->Start(Offset(from), from);
    int64_t edge = Offset(from);
    uint64_t blocks = 0;
    while (counter->AdvanceToOffset(edge)) {
        ++blocks;
        ASSERT_EQ(blocks, counter->blocksRead());
        // What was read before the edge stays (for a text that runs over it).
        ASSERT_LE(counter->blockOffset(), std::max(Offset(from), edge - LineCounter::kKeptBytes));
        ASSERT_GT(counter->blockOffset() + counter->blockLength(), edge);
        ASSERT_EQ(LineHolding(edge), counter->line());
        ExpectBlockIsFile(bytes);
        edge = counter->blockOffset() + counter->blockLength();
    }
    EXPECT_FALSE(counter->readFailed());
    EXPECT_EQ(size, edge);
    EXPECT_EQ(size, counter->offset());
    EXPECT_EQ(static_cast<uint64_t>((size - Offset(from) + block() - 1) / block()), blocks);
}

std::string VariantName(const ::testing::TestParamInfo<std::tuple<CountKernel, int>>& info) {
    const char* const names[] = {"Best", "Scalar", "Sse2", "Avx2"};
    return std::string(names[static_cast<int>(std::get<0>(info.param))]) + "_" + std::to_string(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Kernels, CounterVariantTest,
                         ::testing::Combine(::testing::Values(CountKernel::Scalar, CountKernel::Sse2, CountKernel::Avx2),
                                            ::testing::Values(128, 192, 4096, LineCounter::kBlockBytes)),
                         VariantName);

}  // namespace
}  // namespace lorvan::test

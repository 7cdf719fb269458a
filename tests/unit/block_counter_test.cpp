// The block counter against a plain splitter of the whole file: the same line
// starts from any line start, with each kind of vector instructions and at
// several block sizes, across block edges, at the end of the file, within the
// size of the view, on a short and on a failed read, by file offset, and on
// from a count another counter made. And the viewer's count, which makes a
// short read the end of the viewed file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <tuple>

#include "lines/block_counter.h"
#include "lines/chunk_kernel.h"
#include "support/vector_kinds.h"
#include "support/viewer_driver.h"
#include "viewer/file_survey.h"

namespace lorvan::test {
namespace {

class BlockCounterTest : public ViewerDriver {
protected:
    void Open(const std::string& bytes, VectorKind kind = VectorKind::Best, int blockBytes = BlockCounter::kBlockBytes) {
        Start(bytes);
        counter = std::make_unique<BlockCounter>(kind, blockBytes);
    }
    // The viewed file as the engine reads it.
    FileView View() const {
        return FileView{&Faults(), Faults().ConcurrentReads(), viewer.viewedFile.fd, viewer.fileSize};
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
    // Every line start from line `from` on, `stride` lines at a time (1 to
    // maxStride), then the end: none after the last line.
    void ExpectEveryStart(int64_t from, std::mt19937_64& rng, int64_t maxStride, const std::string& bytes) {
        counter->Start(View(), Offset(from), from);
        for (int64_t line = from; line <= Total(); line += 1 + static_cast<int64_t>(rng() % maxStride)) {
            ASSERT_TRUE(counter->AdvanceTo(line)) << "from line " << from << " to " << line;
            ASSERT_EQ(Offset(line), counter->offset()) << "from line " << from << " to " << line;
        }
        ASSERT_TRUE(counter->AdvanceTo(Total()));
        ASSERT_EQ(Offset(Total()), counter->offset());
        ASSERT_FALSE(counter->AdvanceTo(Total() + 1));
        ASSERT_EQ(Total() + 1, counter->line());
        ASSERT_EQ(static_cast<int64_t>(bytes.size()), counter->offset());
        ASSERT_FALSE(counter->readFailed());
    }
    std::unique_ptr<BlockCounter> counter;
};

TEST_F(BlockCounterTest, FindsTheLineStartsThePlainSplitterFinds) {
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
    // CR LF and then LF lines: empty lines and lengths at the cuts, so that a
    // chunk's first line has each of them.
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
        {"empty CR LF lines", [] {
             std::string s;
             for (int i = 0; i < 40000; ++i) s += "\r\n";
             return s;
         }()},
        {"one line without end", std::string(150000, 'c')},
        {"a final lone CR", "a\nb\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.bytes);
        std::mt19937_64 rng(42);
        for (int round = 0; round < 20; ++round) {
            ExpectEveryStart(1 + static_cast<int64_t>(rng() % Total()), rng, 3000, c.bytes);
        }
    }
}

TEST_F(BlockCounterTest, ReadsNoFurtherThanTheView) {
    Open(NumberedLines(100));
    // As if the file had grown by the last 50 lines after it was opened.
    FileView view = View();
    view.size = Offset(51);
    counter->Start(view, 0, 1);
    EXPECT_TRUE(counter->AdvanceTo(50));
    EXPECT_FALSE(counter->AdvanceTo(51));
    EXPECT_EQ(51, counter->line());
    EXPECT_EQ(Offset(51), counter->offset());
    EXPECT_EQ(Offset(51), counter->fileEnd());
}

TEST_F(BlockCounterTest, AShortReadEndsTheViewThereAndChangesNothingElse) {
    const std::string bytes = RandomCatalog(5, 300000);
    Open(bytes, VectorKind::Best, 4096);
    // As if the file had shrunk after it was opened.
    FileView view = View();
    view.size += 10000;
    const int64_t fileSize = viewer.fileSize;
    counter->Start(view, 0, 1);
    EXPECT_TRUE(counter->AdvanceTo(Total()));
    EXPECT_EQ(Offset(Total()), counter->offset());
    EXPECT_FALSE(counter->AdvanceTo(Total() + 1));
    EXPECT_FALSE(counter->readFailed());
    EXPECT_EQ(static_cast<int64_t>(bytes.size()), counter->fileEnd());
    EXPECT_EQ(fileSize, viewer.fileSize);
}

TEST_F(BlockCounterTest, TheFileSurveyEndsTheViewedFileWhereAReadCameUpShort) {
    const std::string bytes = RandomCatalog(5, 300000);
    Open(bytes);
    viewer.fileSize += 10000;
    LineSurvey count(VectorKind::Best, 4096);
    StartFileSurvey(0, 1, count);
    EXPECT_TRUE(count.AdvanceTo(Total()));
    EXPECT_FALSE(count.AdvanceTo(Total() + 1));
    EXPECT_EQ(static_cast<int64_t>(bytes.size()), viewer.fileSize);
}

TEST_F(BlockCounterTest, AFailedReadStopsTheCount) {
    Open(RandomCatalog(3, 300000));
    const uint64_t before = Faults().reads;
    Faults().fails = [&](FileOp op, uint64_t n) { return op == FileOp::Read && n == before + 2; };
    counter->Start(View(), 0, 1);
    EXPECT_FALSE(counter->AdvanceTo(Total()));
    EXPECT_TRUE(counter->readFailed());
    EXPECT_EQ(1u, counter->blocksRead());
    // It stopped after the lines of the first block.
    EXPECT_GT(counter->line(), 1);
    EXPECT_LT(counter->line(), Total());
}

TEST(BlockCounterSetup, TakesTheBestKindAndABlockSizeItCanUse) {
    EXPECT_EQ(BestVectorKind(), BlockCounter().kind());
    EXPECT_EQ(VectorKind::Scalar, BlockCounter(VectorKind::Scalar).kind());
    EXPECT_EQ(BlockCounter::kBlockBytes, BlockCounter().blockBytes());
    const struct {
        int asked, used;
    } sizes[] = {{0, 128}, {100, 128}, {128, 128}, {200, 192}, {4096, 4096}, {1 << 20, BlockCounter::kBlockBytes}};
    for (const auto& s : sizes) EXPECT_EQ(s.used, BlockCounter(VectorKind::Scalar, s.asked).blockBytes()) << s.asked;
}

// Each kind of vector instructions at each block size, down to the smallest.
class CounterVariantTest : public BlockCounterTest,
                           public ::testing::WithParamInterface<std::tuple<VectorKind, int>> {
protected:
    void SetUp() override {
        BlockCounterTest::SetUp();
        if (!VectorKindRuns(kind())) GTEST_SKIP() << ProcessorLacks(kind());
    }
    VectorKind kind() const { return std::get<0>(GetParam()); }
    int block() const { return std::get<1>(GetParam()); }
    void Open(const std::string& bytes) {
        BlockCounterTest::Open(bytes, kind(), block());
        ASSERT_EQ(kind(), counter->kind());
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
        const std::string bytes = TrickyBytes(seed, seed == 12 ? 3 * BlockCounter::kBlockBytes : FileBytes(rng));
        Open(bytes);
        // Line by line: every stop in the chunk it falls in.
        ExpectEveryStart(1, rng, 1, bytes);
        // Long strides from any line start: whole chunks counted at once.
        for (int round = 0; round < 6; ++round) ExpectEveryStart(1 + static_cast<int64_t>(rng() % Total()), rng, 2000, bytes);
    }
}

TEST_P(CounterVariantTest, PairsAndRunsOfLineEndsAcrossEveryEdge) {
    // The same runs of line-end bytes shifted byte by byte over the first
    // block edges and over the edges of the 64-byte chunks.
    const std::string runs = "\r\n\r\n\n\r\r\r\n\n\r\nx\n\r\n\r\r\n\n\r\r\r";
    std::mt19937_64 rng(3);
    for (int shift = 0; shift < 300; ++shift) {
        SCOPED_TRACE(shift);
        std::string bytes;
        while (static_cast<int>(bytes.size()) < shift) bytes += "ab\n";
        bytes.resize(static_cast<size_t>(shift));
        bytes += runs + std::string(170, 'y') + runs + std::string(80, 'z') + "\n\r";
        Open(bytes);
        ExpectEveryStart(1, rng, 1, bytes);
        ExpectEveryStart(1, rng, 1000, bytes);
    }
}

TEST_P(CounterVariantTest, FindsTheLineHoldingAnOffset) {
    std::mt19937_64 rng(77 + block());
    for (uint64_t seed = 20; seed < 26; ++seed) {
        SCOPED_TRACE(seed);
        const std::string bytes = TrickyBytes(seed, FileBytes(rng));
        const int64_t size = static_cast<int64_t>(bytes.size());
        Open(bytes);
        counter->Start(View(), 0, 1);
        int64_t at = 0;
        while (at < size) {
            // Offset moves mixed with line moves, as a search mixes them.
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
            ASSERT_LE(counter->blockOffset(), std::max(counter->offset(), counter->blockOffset()));
            ASSERT_LT(at, counter->blockOffset() + counter->blockLength());
            ExpectBlockIsFile(bytes);
            // An offset behind the count leaves it where it is.
            if (at > 0) {
                ASSERT_TRUE(counter->AdvanceToOffset(at - 1));
                ASSERT_EQ(line, counter->line());
            }
            // Either target: whichever comes first.
            const int64_t target = counter->line() + 1 + static_cast<int64_t>(rng() % 30);
            const int64_t offset = at + static_cast<int64_t>(rng() % 1500);
            if (target <= Total() && offset < size) {
                const int64_t expected = std::min(target, LineHolding(offset));
                const int64_t line0 = counter->line();
                ASSERT_TRUE(counter->AdvanceToEither(target, offset));
                ASSERT_EQ(expected, counter->line()) << "from line " << line0 << " to line " << target << " or offset " << offset;
                ASSERT_EQ(Offset(expected), counter->offset());
                at = std::max(at, counter->offset());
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
    // A walk from a line in the middle reads from there on, a block at a time.
    const int64_t from = Total() / 3;
    counter->Start(View(), Offset(from), from);
    int64_t edge = Offset(from);
    uint64_t blocks = 0;
    while (counter->AdvanceToOffset(edge)) {
        ++blocks;
        ASSERT_EQ(blocks, counter->blocksRead());
        // What was read before the edge stays (for a text that runs over it).
        ASSERT_LE(counter->blockOffset(), std::max(Offset(from), edge - BlockCounter::kKeptBytes));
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

// Another counter's count at any byte, taken on by this one: the same line
// starts from there as from the start of the file.
TEST_P(CounterVariantTest, GoesOnFromACountMadeElsewhere) {
    std::mt19937_64 rng(5 + block());
    for (uint64_t seed = 40; seed < 46; ++seed) {
        SCOPED_TRACE(seed);
        const std::string bytes = TrickyBytes(seed, FileBytes(rng));
        Open(bytes);
        for (int round = 0; round < 20; ++round) {
            const int at = static_cast<int>(rng() % bytes.size());
            // The count of the bytes before `at`, made byte by byte.
            LineCarry carry;
            int walked = 0;
            ASSERT_EQ(WalkEnd::NeedsBytes, WalkBytes(reinterpret_cast<const uint8_t*>(bytes.data()), at, 0, false,
                                                     INT64_MAX, INT64_MAX, carry, walked));
            counter->Start(View(), 0, 1);
            counter->Resume(at, carry);
            // Its open line starts at or before `at`, or right after a pair it
            // ends; every line after it starts where the splitter says.
            const int64_t line = std::max<int64_t>(carry.line, 1);
            if (line > Total()) continue;
            ASSERT_TRUE(counter->AdvanceTo(line + 1 <= Total() ? line + 1 : line)) << at;
            for (int64_t next = counter->line(); next <= Total(); next += 1 + static_cast<int64_t>(rng() % 50)) {
                ASSERT_TRUE(counter->AdvanceTo(next)) << "from " << at << " to line " << next;
                ASSERT_EQ(Offset(next), counter->offset()) << "from " << at << " to line " << next;
            }
            ASSERT_FALSE(counter->AdvanceTo(Total() + 1));
        }
    }
}

std::string VariantName(const ::testing::TestParamInfo<std::tuple<VectorKind, int>>& info) {
    return std::string(VectorKindName(std::get<0>(info.param))) + "_" + std::to_string(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Kinds, CounterVariantTest,
                         ::testing::Combine(::testing::ValuesIn(KernelKindsOfThisBuild()),
                                            ::testing::Values(128, 192, 4096, BlockCounter::kBlockBytes)),
                         VariantName);

}  // namespace
}  // namespace lorvan::test

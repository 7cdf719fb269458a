// The chunk kernels of every kind against the walk of one byte at a time:
// after any number of whole chunks, from any count, the same count, and a
// stop before the first chunk after which the count reaches its target. And the walk's stops inside a run of
// characters that the count knows only by its start.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "lines/chunk_kernel.h"
#include "lines/line_rules.h"
#include "lines/vector_ops.h"
#include "support/line_carries.h"
#include "support/text_files.h"
#include "support/vector_kinds.h"

namespace lorvan::test {
namespace {

// The count of bytes[from, to) a byte at a time, from `carry`.
LineCarry Walked(const std::string& bytes, int64_t from, int64_t to, LineCarry carry) {
    int walked = 0;
    WalkBytes(reinterpret_cast<const uint8_t*>(bytes.data()) + from, static_cast<int>(to - from), from, false, INT64_MAX,
              INT64_MAX, carry, walked);
    return Settled(carry, to);
}

class ChunkKernelTest : public ::testing::TestWithParam<VectorKind> {
protected:
    void SetUp() override {
        if (!VectorKindRuns(GetParam())) GTEST_SKIP() << ProcessorLacks(GetParam());
    }
};

TEST_P(ChunkKernelTest, CountsWholeChunksAsTheWalkCountsBytes) {
    const ChunkKernel kernel = ChunkKernelOf(GetParam());
    std::mt19937_64 rng(9);
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        std::string bytes = TrickyBytes(seed, 20000 + rng() % 20000);
        // Now and then long runs of CR LF pairs and of lone line ends, which
        // take the kernel's other way.
        if (seed % 4 == 0) bytes.insert(rng() % bytes.size(), std::string(300, '\n') + "\n\r\n\r\r\r\n\n");
        if (seed % 4 == 1) {
            std::string pairs;
            for (int i = 0; i < 200; ++i) pairs += i % 3 ? "\r\n" : "\n\r";
            bytes.insert(rng() % bytes.size(), pairs);
        }
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
        for (int round = 0; round < 30; ++round) {
            // From the count at any byte, any number of chunks at once.
            const int64_t from = static_cast<int64_t>(rng() % (bytes.size() - 64));
            const int64_t chunks = 1 + static_cast<int64_t>(rng() % ((bytes.size() - from) / 64));
            const LineCarry start = Walked(bytes, 0, from, LineCarry{1, 0, 0});
            LineCarry counted = start;
            ASSERT_EQ(static_cast<size_t>(chunks),
                      kernel(data + from, static_cast<size_t>(chunks), from, INT64_MAX, counted));
            const int64_t to = from + 64 * chunks;
            ASSERT_EQ(Walked(bytes, 0, to, LineCarry{1, 0, 0}), Settled(counted, to)) << "from " << from << ", chunks " << chunks;
            // With a target line: it stops before the chunk after which the
            // open line would reach the target, and only there.
            const int64_t target = start.line + 1 + static_cast<int64_t>(rng() % (counted.line - start.line + 2));
            LineCarry bounded = start;
            const auto taken = static_cast<int64_t>(kernel(data + from, static_cast<size_t>(chunks), from, target, bounded));
            ASSERT_LE(taken, chunks);
            const LineCarry after = Walked(bytes, 0, from + 64 * taken, LineCarry{1, 0, 0});
            ASSERT_EQ(after, Settled(bounded, from + 64 * taken));
            // (The pieces of a run of characters that goes on past the chunk
            // are not counted yet: the walk finds a stop among them.)
            if (taken < chunks) {
                ASSERT_LT(bounded.line, target);
                LineCarry next = bounded;
                kernel(data + from + 64 * taken, 1, from + 64 * taken, INT64_MAX, next);
                ASSERT_GE(next.line, target);
            }
        }
    }
}

// The two masks of one chunk, made with the operations of `kind`.
vec::PairMasks ChunkMasksOf(VectorKind kind, const uint8_t* bytes, uint8_t a, uint8_t b) {
    switch (kind) {
#if defined(LORVAN_X86)
    case VectorKind::Sse2: return vec::Sse2Ops::ChunkMasks(bytes, a, b);
    case VectorKind::Avx2: return vec::Avx2Ops::ChunkMasks(bytes, a, b);
#endif
#if defined(LORVAN_NEON)
    case VectorKind::Neon: return vec::NeonOps::ChunkMasks(bytes, a, b);
#endif
    default: return vec::ScalarOps::ChunkMasks(bytes, a, b);
    }
}

// Each byte's bit lands in its own place in either mask, whatever the other
// bytes hold, the high bytes and the two sought ones next to each other among them.
TEST_P(ChunkKernelTest, MasksMarkEachByteInItsPlace) {
    for (const uint8_t fill : {uint8_t{'x'}, uint8_t{0x8A}, uint8_t{0xFF}, uint8_t{0x00}}) {
        for (int i = 0; i < 64; ++i) {
            uint8_t chunk[64];
            std::memset(chunk, fill, sizeof chunk);
            const int j = (i * 7 + 3) % 64;
            chunk[i] = kLf;
            if (j != i) chunk[j] = kCr;
            const vec::PairMasks m = ChunkMasksOf(GetParam(), chunk, kLf, kCr);
            ASSERT_EQ(uint64_t{1} << i, m.a) << "LF at " << i << " among " << int{fill};
            ASSERT_EQ(j != i ? uint64_t{1} << j : 0, m.b) << "CR at " << j << " among " << int{fill};
        }
    }
    uint8_t all[64];
    std::memset(all, kLf, sizeof all);
    EXPECT_EQ(~uint64_t{0}, ChunkMasksOf(GetParam(), all, kLf, kCr).a);
    EXPECT_EQ(0u, ChunkMasksOf(GetParam(), all, kLf, kCr).b);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ChunkKernelTest,
                         ::testing::ValuesIn(KernelKindsOfThisBuild()),
                         [](const ::testing::TestParamInfo<VectorKind>& info) { return VectorKindName(info.param); });

TEST(WalkBytes, StopsAmongThePiecesOfARunItKnowsOnlyByItsStart) {
    // The count stands 500 characters into a run that began at 1000, line 7:
    // its pieces start every 80 bytes from 1000.
    const std::string more(100, 'x');
    const auto* bytes = reinterpret_cast<const uint8_t*>(more.data());
    struct Case {
        int64_t targetLine, targetOffset;
        int64_t line, start;
    };
    const Case cases[] = {
        {9, INT64_MAX, 9, 1160},  // a line among the pieces
        {INT64_MAX, 1200, 9, 1160},  // the piece that holds an offset
        {9, 1100, 8, 1080},       // the offset comes first
        {8, 1400, 8, 1080},       // the line comes first
        {13, INT64_MAX, 13, 1480},   // the last whole piece before the count's place
        {14, INT64_MAX, 14, 1560},  // beyond the place: found among the next bytes
        {INT64_MAX, 1499, 13, 1480},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.targetLine) + ", " + std::to_string(c.targetOffset));
        LineCarry carry{7, 1000, 0};
        int walked = 0;
        ASSERT_EQ(WalkEnd::Reached, WalkBytes(bytes, 100, 1500, false, c.targetLine, c.targetOffset, carry, walked));
        EXPECT_EQ(c.line, carry.line);
        EXPECT_EQ(c.start, carry.start);
    }
}

}  // namespace
}  // namespace lorvan::test

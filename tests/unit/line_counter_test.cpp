// The block counter against a plain splitter of the whole file: the same line
// starts from any line start, across the edges of its 64 KB blocks, at the end
// of the file, within the size the file had when opened, and on a failed read.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "viewer/line_counter.h"
#include "support/viewer_driver.h"

namespace lorvan::test {
namespace {

class LineCounterTest : public ViewerDriver {
protected:
    void Open(const std::string& bytes) {
        Start(bytes);
        counter = std::make_unique<LineCounter>();
    }
    std::unique_ptr<LineCounter> counter;
};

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
    const Case cases[] = {
        {"random", RandomCatalog(7, 300000)},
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

TEST_F(LineCounterTest, AFailedReadStopsTheCount) {
    Open(RandomCatalog(3, 200000));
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

}  // namespace
}  // namespace lorvan::test

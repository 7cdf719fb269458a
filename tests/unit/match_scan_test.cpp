// The caseless scan of the window and the block finder, each checked against
// a plain byte-by-byte reference on random buffers, with ranges that end right
// before a page no read is allowed on.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/scripted_backend.h"
#include "scan_reference.h"
#include "lines/caseless_finder.h"
#include "search/match_scan.h"
#include "search/search_forward.h"
#include "support/scenario.h"
#include "viewer/text_window.h"
#include "viewer/viewer_state.h"
#include "support/fresh_program.h"
#include "support/loaded_file.h"
#include "support/vector_kinds.h"
#include "support/viewer_driver.h"

namespace lorvan::test {
namespace {

// Bytes that end where an inaccessible page begins: a read past the end of a
// range placed against End() faults in every build.
class GuardedBytes {
public:
    explicit GuardedBytes(size_t capacity) {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        usable_ = (capacity + page - 1) / page * page;
        mapped_ = usable_ + page;
        void* base = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED) std::abort();
        base_ = static_cast<uint8_t*>(base);
        if (mprotect(base_ + usable_, page, PROT_NONE) != 0) std::abort();
    }
    ~GuardedBytes() { munmap(base_, mapped_); }
    GuardedBytes(const GuardedBytes&) = delete;
    GuardedBytes& operator=(const GuardedBytes&) = delete;

    uint8_t* End() const { return base_ + usable_; }

private:
    uint8_t* base_ = nullptr;
    size_t usable_ = 0, mapped_ = 0;
};

// Bytes around the case boundaries: the letters a, b, z in both cases, their
// neighbours @ [ ` {, the 0 of a blanked control byte, e-acute and E-acute.
constexpr uint8_t kAlphabet[] = {'a', 'A', 'b', 'B', 'z', 'Z', '@', '[', '`', '{', ' ', 0, 0x82, 0x90, 0x7F, 0xFE};

class RandomBytes {
public:
    explicit RandomBytes(uint64_t seed) : rng_(seed) {}
    int Between(int low, int high) { return low + static_cast<int>(rng_() % static_cast<uint64_t>(high - low + 1)); }
    bool Chance(int percent) { return Between(1, 100) <= percent; }
    uint8_t Byte() { return kAlphabet[rng_() % sizeof kAlphabet]; }
    // A text length, mostly short so that random bytes match now and then.
    int Length(int most) { return Chance(70) ? Between(1, std::min(3, most)) : Between(1, most); }
    // An upper-cased text of the alphabet's bytes, without the 0.
    std::string Text(int length) {
        std::string text;
        while (static_cast<int>(text.size()) < length) {
            const uint8_t b = ReferenceUpper(Byte());
            if (b != 0) text += static_cast<char>(b);
        }
        return text;
    }
    // The text in `bytes` at `at`, each letter in a random case.
    void Plant(uint8_t* at, const std::string& text) {
        for (size_t i = 0; i < text.size(); ++i) {
            const auto c = static_cast<uint8_t>(text[i]);
            at[i] = c >= 'A' && c <= 'Z' && Chance(50) ? static_cast<uint8_t>(c + 0x20) : c;
        }
    }

private:
    std::mt19937_64 rng_;
};

TEST(UpperCaseTest, OnlyAToZFold) {
    struct Case {
        std::string text, upper;
    };
    const Case cases[] = {
        {"zoek abc 123", "ZOEK ABC 123"},
        {"", ""},
        {"\x82\x84\x90\x8E", "\x82\x84\x90\x8E"},  // e-acute, a-umlaut stay as they are
        {"@[`{az", "@[`{AZ"},                       // the neighbours of A-Z and a-z stay
        {std::string("a\0b", 3), std::string("A\0B", 3)},
    };
    for (const Case& c : cases) EXPECT_EQ(c.upper, UpperCaseText(c.text)) << c.text;
    EXPECT_EQ(0x41, UpperCaseChar(0x61));
    EXPECT_EQ(0x5A, UpperCaseChar(0x7A));
    EXPECT_EQ(0x60, UpperCaseChar(0x60));
    EXPECT_EQ(0x7B, UpperCaseChar(0x7B));
    EXPECT_EQ(0xE1, UpperCaseChar(0xE1));
}

class ScanTest : public test::FreshProgramTest {
protected:
    void SetUp() override { test::StartFreshProgram(nullptr); }
    void TearDown() override {
        CloseViewedFile();
        test::StartFreshProgram(nullptr);  // the text buffer points into the guard no more
    }
    // `bytes` at positions 1 on, and '#' up to endPos - 1; endPos, or the
    // position after the bytes when they reach further, lies on the guard page.
    void Place(const std::string& bytes, uint16_t endPos) {
        const size_t guardPos = std::max<size_t>(endPos, bytes.size() + 1);
        viewer.textBuffer = guard.End() - guardPos;
        std::memset(viewer.textBuffer + 1, '#', guardPos - 1);
        std::memcpy(viewer.textBuffer + 1, bytes.data(), bytes.size());
    }
    GuardedBytes guard{3 * 4096};
};

TEST_F(ScanTest, CasesOfTheScan) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string text;
        uint16_t startPos, endPos;
        int result;
        uint16_t scanPos;
    };
    const Case cases[] = {
        {"mixed case", "xxaBcxx", "ABC", 1, 8, 3, 4},
        {"a failed candidate goes on at the next position", "AABx", "AB", 1, 5, 2, 3},
        {"the last candidate is endPos - L", "xxxABCx", "ABC", 1, 7, 4, 5},
        {"a match ending on endPos is not found", "xxxxABC", "ABC", 1, 7, -1, 6},
        {"the last candidate fails after its first byte matched", "xxAx", "AB", 1, 5, -1, 5},
        {"a first byte past the last candidate", "xxxAB", "AB", 1, 5, -1, 5},
        {"overlapping: the first", "AAA", "AA", 1, 4, 1, 2},
        {"overlapping: the second", "AAA", "AA", 2, 4, 2, 3},
        {"one character, upper", "xyzQ", "Q", 1, 5, 4, 5},
        {"one character, lower", "xyzq", "Q", 1, 5, 4, 5},
        {"e-acute is not E-acute", "\x90", "\x82", 1, 2, -1, 3},
        {"a blank does not match a blanked control byte", std::string("ZOEK\0MEER", 9), "ZOEK MEER", 1, 10, -1, 3},
        {"the neighbours of the letters do not fold", "`@{[", "@", 1, 5, 2, 3},
        {"the match at startPos itself", "abab", "AB", 3, 5, 3, 4},
    };
    for (const Case& c : cases) {
        Place(c.bytes, c.endPos);
        uint16_t scanPos = 999;
        EXPECT_EQ(c.result, ScanCaseless(c.text, c.startPos, c.endPos, scanPos)) << c.what;
        EXPECT_EQ(c.scanPos, scanPos) << c.what;
    }
}

TEST_F(ScanTest, NoByteIsReadWhenNoCandidateIsLeft) {
    // Position endPos - 3 and everything after it lie on the guard page.
    struct Case {
        std::string text;
        uint16_t startPos, endPos;
    };
    const Case cases[] = {
        {"ABC", 8, 10},      // startPos one past the last candidate, 7
        {"ABC", 400, 10},    // far past it
        {"ABCDEFGH", 5, 3},  // a text longer than endPos: no candidate at all
        {"", 5, 10},         // the empty text
    };
    for (const Case& c : cases) {
        viewer.textBuffer = guard.End() - (c.endPos - 3);
        uint16_t scanPos = 0;
        EXPECT_EQ(-1, ScanCaseless(c.text, c.startPos, c.endPos, scanPos)) << c.text << " " << c.startPos;
        EXPECT_EQ(c.startPos, scanPos);
    }
}

TEST_F(ScanTest, AgreesWithTheByteWalkOnRandomBuffers) {
    RandomBytes random(20240611);
    for (int round = 0; round < 30000; ++round) {
        const int length = random.Length(random.Chance(90) ? 8 : 64);
        const int endPos = random.Between(length, random.Chance(95) ? 300 : 4000);
        std::string bytes(static_cast<size_t>(endPos - 1), '\0');
        for (char& b : bytes) b = static_cast<char>(random.Byte());
        std::string text = random.Text(length);
        if (random.Chance(50) && endPos - 1 >= length) {
            const int at = random.Between(0, endPos - 1 - length);
            random.Plant(reinterpret_cast<uint8_t*>(bytes.data()) + at, text);
        }
        Place(bytes, static_cast<uint16_t>(endPos));
        const auto startPos = static_cast<uint16_t>(random.Between(1, endPos + 2));
        const auto lastCandidate = static_cast<uint16_t>(endPos - length);

        uint16_t walked = 0;
        const int expected = ReferenceScan(viewer.textBuffer, text, startPos, static_cast<uint16_t>(endPos), walked);
        // Where the walk stops after a fruitless scan depends on whether the last
        // candidate's first byte matched; the scan always stops at endPos - L + 2.
        if (expected < 0 && startPos <= lastCandidate) walked = static_cast<uint16_t>(lastCandidate + 2);

        uint16_t scanPos = 0;
        ASSERT_EQ(expected, ScanCaseless(text, startPos, static_cast<uint16_t>(endPos), scanPos))
            << "round " << round << ": text of " << length << " from " << startPos << " to " << endPos;
        ASSERT_EQ(walked, scanPos) << "round " << round;
        ASSERT_EQ(0, std::memcmp(bytes.data(), viewer.textBuffer + 1, bytes.size())) << "the buffer changed";
    }
}

// On a loaded window, whose control bytes and line ends are 0 bytes.
class ScanWindowTest : public LoadedFileTest {
protected:
    void SetUp() override { StartFreshProgram(nullptr); }
    void TearDown() override {
        LoadedFileTest::TearDown();
        StartFreshProgram(nullptr);  // the text buffer points into the guard no more
    }
    void Load(const std::string& bytes) {
        backend = std::make_unique<ScriptedBackend>(std::vector<ScriptStep>{});
        StartFreshProgram(backend.get());
        OpenAndLoad(bytes);
    }
    // Every match from position 1 on up to the search's limit for the window,
    // each scan starting one after the last hit.
    std::vector<int> AllHits(const std::string& text) {
        SearchState state;
        state.matchLength = static_cast<uint8_t>(text.size());
        ScanWindowFrom(state, 1);
        std::vector<int> hits;
        for (int hit; (hit = ScanCaseless(text, state.startPos, state.endPos, state.scanPos)) >= 0;
             state.startPos = state.scanPos) {
            hits.push_back(hit);
        }
        return hits;
    }
    // The window's bytes moved so that its last line's last byte is the last
    // one before the guard page: a read past it faults.
    void PutWindowAgainstTheGuard() {
        const int last = viewer.lineTable[viewer.lineCount].last;
        uint8_t* moved = guard.End() - last - 1;
        std::memmove(moved + 1, viewer.textBuffer + 1, static_cast<size_t>(last));
        viewer.textBuffer = moved;
    }
    std::unique_ptr<ScriptedBackend> backend;
    GuardedBytes guard{64 * 1024};
};

TEST_F(ScanWindowTest, FindsEveryOccurrenceInTheWindowButNoneAcrossAControlByte) {
    Load("Zoek de tekst\r\nZOEK\tmeer zoek zoekzoek\r\nslot");  // slot at 41-44
    EXPECT_EQ((std::vector<int>{1, 16, 26, 31, 35}), AllHits("ZOEK"));
    EXPECT_EQ((std::vector<int>{}), AllHits("ZOEK MEER"));  // a tab, now a 0 byte
    EXPECT_EQ((std::vector<int>{}), AllHits("TEKST ZOEK"));
    EXPECT_EQ((std::vector<int>{34}), AllHits("KZ"));
    // The window holds the end of the file: a match may end on its last byte.
    EXPECT_EQ((std::vector<int>{42}), AllHits("LOT"));
    EXPECT_EQ((std::vector<int>{42}), AllHits("LO"));
    EXPECT_EQ((std::vector<int>{41}), AllHits("SLO"));
    EXPECT_EQ((std::vector<int>{41}), AllHits("SL"));
    EXPECT_EQ((std::vector<int>{9, 13, 44}), AllHits("T"));
}

// The window that holds the end of the file is scanned up to the file's last
// text byte, whatever the file ends in, and no byte after it is read.
TEST_F(ScanWindowTest, TheWindowHoldingTheFileEndIsScannedToItsLastTextByte) {
    // Positions: abc 1-3, its LF 4; the middle line 5-30, its LF 31; volgende 32-39.
    const std::string threeLines = "abc\nLAATSTE REGEL zonder einde\nvolgende";
    const std::string twoLines = "abc\nLAATSTE REGEL zonder einde";
    struct Case {
        const std::string& bytes;
        std::string text;
        std::vector<int> hits;
    };
    const Case cases[] = {
        {threeLines, "VOLGENDE", {32}},
        {threeLines, "NDE", {21, 28, 37}},
        {threeLines, "E", {11, 14, 16, 23, 26, 30, 36, 39}},  // the last on the last text byte
        {threeLines, "EINDE", {26}},
        {twoLines, "EINDE", {26}},
        {twoLines, "EIND", {26}},
        {twoLines, "E", {11, 14, 16, 23, 26, 30}},
    };
    const struct {
        const char* name;
        std::string bytes;
    } ends[] = {{"nothing", ""}, {"LF", "\n"}, {"CR", "\r"}, {"CR LF", "\r\n"}, {"LF CR", "\n\r"}};
    for (const auto& end : ends) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text + " in " + (&c.bytes == &threeLines ? "three" : "two") + " lines ending in " + end.name);
            Load(c.bytes + end.bytes);
            ASSERT_TRUE(WindowHoldsFileEnd());
            PutWindowAgainstTheGuard();
            EXPECT_EQ(c.hits, AllHits(c.text));
            CloseViewedFile();
        }
    }
}

// Any other window keeps a match two bytes clear of its last line's end: the
// next window finds what ends there.
TEST_F(ScanWindowTest, AWindowBeforeTheFileEndKeepsItsLastTwoBytesOutOfEveryMatch) {
    std::string bytes;
    for (int line = 1; line <= 300; ++line) bytes += line == 230 ? "Regel 230 ZOEK\n" : "Regel " + std::to_string(line) + "\n";
    Load(bytes);
    ASSERT_EQ(kMaxLines, viewer.lineCount);
    ASSERT_FALSE(WindowHoldsFileEnd());
    SearchState state;
    state.matchLength = 4;
    ScanWindowFrom(state, 1);
    EXPECT_EQ(viewer.lineTable[kMaxLines].last - 1, state.endPos);
    EXPECT_EQ((std::vector<int>{}), AllHits("ZOEK"));
    EXPECT_EQ((std::vector<int>{}), AllHits("OEK"));
    EXPECT_EQ(1, AllHits("ZOE").size());
}

TEST_F(ScanWindowTest, LineOfPositionGivesTheLineHoldingIt) {
    EXPECT_EQ(1, LineOfPosition(1));  // no lines at all
    Load("een\r\ntwee\r\n\r\ndrie");  // lines 1-5, 6-11, 12-13, 14-17
    struct Case {
        uint16_t pos, line;
    };
    const Case cases[] = {{0, 1}, {1, 1}, {5, 1}, {6, 2}, {11, 2}, {12, 3}, {13, 3}, {14, 4}, {17, 4}, {18, 4},
                          {60000, 4}};
    for (const Case& c : cases) EXPECT_EQ(c.line, LineOfPosition(c.pos)) << c.pos;
    Load("een regel");
    EXPECT_EQ(1, LineOfPosition(200));
}

TEST_F(ScanWindowTest, LineOfPositionAgreesWithAWalkOverTheTable) {
    for (uint64_t seed = 1; seed <= 6; ++seed) {
        Load(RandomCatalog(seed, 30000, 20));
        for (int pos = 0; pos <= viewer.windowEnd + 3; ++pos) {
            uint16_t i = 1;
            while (viewer.lineTable[i].last < pos && i < viewer.lineCount) ++i;
            ASSERT_EQ(i, LineOfPosition(static_cast<uint16_t>(pos))) << "seed " << seed << " position " << pos;
        }
        CloseViewedFile();
    }
}

// The block finder, each way of it.
class FinderTest : public ::testing::TestWithParam<VectorKind> {
protected:
    void SetUp() override {
        if (!VectorKindRuns(GetParam())) GTEST_SKIP() << ProcessorLacks(GetParam());
    }
    // `bytes` placed against the guard page, searched with the kind under test.
    int64_t Find(const std::string& text, const uint8_t* bytes, size_t size) {
        uint8_t* range = guard.End() - size;
        if (range != bytes) std::memmove(range, bytes, size);
        const CaselessFinder finder(text, GetParam());
        if (GetParam() != VectorKind::Best) {
            EXPECT_EQ(GetParam(), finder.kind());
        }
        return finder.Find(range, size);
    }
    int64_t Find(const std::string& text, const std::string& bytes) {
        return Find(text, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    GuardedBytes guard{64 * 1024};
};

TEST_P(FinderTest, FoldsOnlyAToZ) {
    struct Case {
        std::string text, bytes;
        int64_t offset;
    };
    const Case cases[] = {
        {"ABC", "xxaBcxx", 2},
        {"AB", "AAB", 1},
        {"\x82", "\x90\x90\x82", 2},
        {"@", "`{[@", 3},
        {"Z", "{[`@z", 4},
        {"ZOEK MEER", std::string("ZOEK\0MEER zoek meer", 19), 10},
        {"ABC", "ab", -1},       // shorter than the text
        {"ABC", "abc", 0},       // the whole range
        {"", "abc", -1},         // the empty text
        {"XYZ", "", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(c.offset, Find(c.text, c.bytes)) << c.text << " in " << c.bytes;
}

// No byte folds to a lower-case text byte: a text that is not upper-cased is
// its caller's mistake, which stops a build with assertions and is never
// found in one without.
TEST(FinderDeathTest, ATextThatIsNotUpperCasedIsNeverFound) {
    const std::string bytes = "abcABC";
    const auto find = [&](std::string_view text) {
        return CaselessFinder(text).Find(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    };
#ifdef NDEBUG
    EXPECT_EQ(-1, find("abc"));
    EXPECT_EQ(-1, find("ABc"));
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(find("abc"), "upper-cased");
    EXPECT_DEATH(find("ABc"), "upper-cased");
#endif
}

TEST_P(FinderTest, FindsOneOccurrenceAtEveryOffsetAcrossTheVectorEdges) {
    // A background of near misses for texts of three bytes or more: the text's
    // first and last bytes, so that candidates come up everywhere and fail on
    // verification. For shorter texts such a pair would be a match.
    for (const int length : {1, 2, 3, 15, 16, 17, 31, 32, 33, 63, 64}) {
        std::string text;
        for (int i = 0; i < length; ++i) text += static_cast<char>(i == 0 ? 'Q' : i == length - 1 ? 'Z' : 'A' + i % 20);
        for (const int size : {length, length + 15, length + 16, 31 + length, 64 + length, 140}) {
            if (size < length) continue;
            std::string background(static_cast<size_t>(size), length < 3 ? '.' : 'q');
            for (int i = 0; i < size && length >= 3; i += 3) background[static_cast<size_t>(i)] = 'z';
            ASSERT_EQ(-1, Find(text, background)) << "length " << length;
            for (int at = 0; at + length <= size; ++at) {
                std::string bytes = background;
                bytes.replace(static_cast<size_t>(at), static_cast<size_t>(length), UpperCaseText(text));
                if (at % 2 == 1) {
                    for (int i = 0; i < length; ++i) bytes[static_cast<size_t>(at + i)] |= 0x20;  // lower case
                }
                ASSERT_EQ(at, Find(text, bytes)) << "length " << length << ", size " << size;
            }
        }
    }
}

TEST_P(FinderTest, NeighboursThatDifferOnlyInBit5AreNoMatchOutsideAToZ) {
    // A letter is taken in both cases, its bytes 20h apart; any other text
    // byte only by itself, never by the byte 20h above or below it. Copies of
    // the near miss fill the range before the text, so that the wide loops
    // and the stretches after them meet it as well as the plain loop.
    struct Case {
        std::string text, miss;
    };
    const Case cases[] = {
        {"X@Y", "x`y"},                    // '@' and '`'
        {"`Q{", "@q["},                    // and the other way round
        {"[Q]", "{q}"},                    // the brackets and the braces
        {"_^\\", "\x7F~|"},
        {"\xC1\xC9\xDA", "\xE1\xE9\xFA"},  // above 7Fh nothing folds
        {"\xE1N", "\xC1n"},
        {"-4711", "\r4711"},               // CR is '-' less 20h
        {"\x7F", "_"},
    };
    for (const Case& c : cases) {
        for (const int copies : {0, 1, 3, 5, 11, 21, 43}) {
            std::string bytes;
            for (int i = 0; i < copies; ++i) bytes += c.miss;
            const auto at = static_cast<int64_t>(bytes.size());
            ASSERT_EQ(-1, Find(c.text, bytes)) << c.text << ", " << copies << " misses";
            bytes += c.text;
            bytes += c.miss;
            ASSERT_EQ(at, Find(c.text, bytes)) << c.text << ", " << copies << " misses";
        }
    }
}

TEST_P(FinderTest, FindsTextsWhoseRareBytesLieInside) {
    // Common letters around two rare bytes, so that candidates come from the
    // middle of the text; the background repeats the text with one letter
    // wrong, so that every candidate there fails on verification alone.
    for (const int length : {2, 3, 4, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100, 255}) {
        std::string text;
        for (int i = 0; i < length; ++i) text += i % 2 == 0 ? 'E' : 'N';
        const auto first = static_cast<size_t>(length / 3), second = static_cast<size_t>(length * 2 / 3);
        text[first] = '#';
        text[second] = '\x90';
        std::string lower = text;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string miss = text;
        if (length == 2) {
            miss = "ee";
        } else {
            miss[second == static_cast<size_t>(length - 1) ? 0 : static_cast<size_t>(length - 1)] = 'X';
        }
        for (const int extra : {0, 1, 7, 8, 15, 16, 17, 31, 32, 33, 63, 64, 65, 127, 128, 300}) {
            const int size = length + extra;
            std::string background;
            while (static_cast<int>(background.size()) < size) background += miss + "e";
            background.resize(static_cast<size_t>(size));
            ASSERT_EQ(-1, Find(text, background)) << "length " << length << ", size " << size;
            for (int at = 0; at + length <= size; ++at) {
                std::string bytes = background;
                bytes.replace(static_cast<size_t>(at), static_cast<size_t>(length), at % 2 == 0 ? text : lower);
                const auto* raw = reinterpret_cast<const uint8_t*>(bytes.data());
                const int64_t expected = ReferenceFind(raw, bytes.size(), text);
                ASSERT_TRUE(expected >= 0 && expected <= at);
                ASSERT_EQ(expected, Find(text, bytes)) << "length " << length << ", size " << size << ", at " << at;
            }
        }
    }
}

TEST_P(FinderTest, AgreesWithTheReferenceOnRandomRanges) {
    RandomBytes random(77 + static_cast<uint64_t>(GetParam()));
    std::vector<uint8_t> bytes(20480);
    for (int round = 0; round < 20000; ++round) {
        const int length = random.Length(random.Chance(95) ? 64 : 255);
        const auto size = static_cast<size_t>(random.Chance(97) ? random.Between(0, 300) : random.Between(0, 20480));
        for (size_t i = 0; i < size; ++i) bytes[i] = random.Byte();
        const std::string text = random.Text(length);
        if (random.Chance(60) && size >= static_cast<size_t>(length)) {
            // Across a 16-, 32- or 64-byte edge, at the very end, or anywhere.
            const int edge = 16 << random.Between(0, 2);
            const int lastStart = static_cast<int>(size) - length;
            int at = random.Between(0, lastStart);
            const int kind = random.Between(0, 2);
            if (kind == 0 && length > 1) at = std::max(0, at / edge * edge + edge - random.Between(1, length - 1));
            if (kind == 1) at = lastStart;
            random.Plant(bytes.data() + std::min(at, lastStart), text);
        }
        const int64_t expected = ReferenceFind(bytes.data(), size, text);
        ASSERT_EQ(expected, Find(text, bytes.data(), size))
            << "round " << round << ": text of " << length << " in " << size << " bytes";
    }
}

// Each kind of this build, and the one the program takes.
std::vector<VectorKind> FinderKinds() {
    std::vector<VectorKind> kinds = KernelKindsOfThisBuild();
    kinds.push_back(VectorKind::Best);
    return kinds;
}

INSTANTIATE_TEST_SUITE_P(Ways, FinderTest, ::testing::ValuesIn(FinderKinds()),
                         [](const ::testing::TestParamInfo<VectorKind>& info) {
                             switch (info.param) {
                                 case VectorKind::Scalar:
                                     return std::string("Scalar");
                                 case VectorKind::Sse2:
                                     return std::string("Sse2");
                                 case VectorKind::Avx2:
                                     return std::string("Avx2");
                                 case VectorKind::Neon:
                                     return std::string("Neon");
                                 default:
                                     return std::string("Best");
                             }
                         });

}  // namespace
}  // namespace lorvan::test

// Frames drawn on a screen full of distinct cells, compared cell for cell with
// small pictures: what the frame draws, and that nothing else changes.
#include "screenkit/frames.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/scripted_backend.h"
#include "support/fresh_program.h"
#include "support/screen.h"

namespace lorvan {
namespace {

constexpr uint8_t kFrameAttribute = 0x1F;

// Neighbouring cells differ in character and attribute, so a stray write
// shows; no cell holds a box character or the frame's attribute.
const test::ScreenPattern& kPattern = test::kLetterPattern;

// Picture letters: the box characters, ' ' a blank in the frame's attribute,
// '.' a cell the frame must leave as it was.
const std::map<char, uint8_t> kGlyphs = {
    {'A', 201}, {'=', 205}, {'B', 187}, {'|', 186}, {'C', 200}, {'D', 188},
    {'>', 204}, {'<', 185}, {'v', 203}, {'^', 202}, {' ', 32},
};

class FrameTest : public test::FreshProgramTest {
protected:
    void SetUp() override {
        test::StartFreshProgram(&backend);
        test::FillPattern(console.cells, kPattern);
        console.textAttribute = kFrameAttribute;
    }

    // Checks the picture at (left, top) and that every other cell is untouched.
    void ExpectScreen(int left, int top, const std::vector<std::string>& picture) {
        for (int r = 1; r <= kScreenRows; ++r) {
            for (int c = 1; c <= kScreenColumns; ++c) {
                const int pr = r - top, pc = c - left;
                char want = '.';
                if (pr >= 0 && pr < static_cast<int>(picture.size()) && pc >= 0 &&
                    pc < static_cast<int>(picture[pr].size())) {
                    want = picture[pr][pc];
                }
                const uint8_t ch = console.cells[CellOffset(c, r)];
                const uint8_t attr = console.cells[CellOffset(c, r) + 1];
                if (want == '.') {
                    ASSERT_TRUE(test::CellKept(console.cells, kPattern, c, r)) << "was changed";
                } else {
                    ASSERT_EQ(kGlyphs.at(want), ch) << "cell (" << c << ", " << r << ")";
                    ASSERT_EQ(kFrameAttribute, attr) << "cell (" << c << ", " << r << ")";
                }
            }
        }
    }

    void ExpectWholeScreenWindow() {
        EXPECT_EQ(1, console.windowLeft);
        EXPECT_EQ(1, console.windowTop);
        EXPECT_EQ(80, console.windowRight);
        EXPECT_EQ(25, console.windowBottom);
    }

    ScriptedBackend backend{{}};
};

struct StyleCase {
    int style;
    std::vector<std::string> picture;  // of the frame (3, 2)-(7, 6)
};

const StyleCase kStyleCases[] = {
    {0, {"A===B", "|...|", "|...|", "|...|", "C===D"}},
    {1, {">===<", "|...|", "|...|", "|...|", "C===D"}},
    {2, {">===<", "|...|", "|...|", "|...|", ">===<"}},
    {3, {"A===B", "|...|", "|...|", "|...|", ">===<"}},
    {4, {"A===B", "|   |", "<   >", "|   |", "C===D"}},
    {5, {"A===v", "|...|", "|...|", "|...|", "C===^"}},
    {6, {"v===B", "|...|", "|...|", "|...|", "^===D"}},
    {7, {"====B", " ...|", " ...|", " ...|", "====D"}},
    {8, {"A===B", "|...|", "|...|", "|...|", "C===D"}},
    {200, {"A===B", "|...|", "|...|", "|...|", "C===D"}},
    {255, {"A===B", "|...|", "|...|", "|...|", "C===D"}},
};

TEST_F(FrameTest, EveryStyleDrawsItsCharactersAndLeavesTheRest) {
    for (const StyleCase& sc : kStyleCases) {
        SCOPED_TRACE("style " + std::to_string(sc.style));
        SetUp();
        SetTextWindow(10, 10, 40, 20);  // the frame takes screen coordinates whatever the window
        DrawFrame(3, 2, 7, 6, static_cast<uint8_t>(sc.style));
        ExpectScreen(3, 2, sc.picture);
        ExpectWholeScreenWindow();
    }
}

struct ShapeCase {
    const char* what;
    int left, top, right, bottom, style;
    std::vector<std::string> picture;
};

const ShapeCase kShapeCases[] = {
    {"two columns wide: no horizontal lines", 10, 10, 11, 12, 0, {"AB", "||", "CD"}},
    {"two rows high: no side rows", 10, 10, 14, 11, 0, {"A===B", "C===D"}},
    {"style 4 on 3x3: middle row is top+1, one cell blanked", 5, 5, 7, 7, 4, {"A=B", "< >", "C=D"}},
    {"style 4 on 5x4: middle row rounds down", 5, 5, 9, 8, 4, {"A===B", "<   >", "|   |", "C===D"}},
    {"style 4 without an inside stays plain", 5, 5, 6, 8, 4, {"AB", "||", "||", "CD"}},
    {"style 7 on two rows", 20, 3, 23, 4, 7, {"===B", "===D"}},
    {"the drive box", 1, 4, 50, 9, 0,
     {"A" + std::string(48, '=') + "B", "|" + std::string(48, '.') + "|", "|" + std::string(48, '.') + "|",
      "|" + std::string(48, '.') + "|", "|" + std::string(48, '.') + "|", "C" + std::string(48, '=') + "D"}},
};

TEST_F(FrameTest, ShapesAtTheEdgesOfWhatAFrameCanBe) {
    for (const ShapeCase& sc : kShapeCases) {
        SCOPED_TRACE(sc.what);
        SetUp();
        DrawFrame(sc.left, sc.top, sc.right, sc.bottom, sc.style);
        ExpectScreen(sc.left, sc.top, sc.picture);
        ExpectWholeScreenWindow();
    }
}

// Column 80 wraps the cursor to the next row without scrolling; rows 1 and 25
// (title and key bar) stay as they were.
TEST_F(FrameTest, FullWidthFrameToRow24DoesNotScroll) {
    DrawFrame(1, 2, 80, 24, 0);
    std::vector<std::string> picture;
    picture.push_back("A" + std::string(78, '=') + "B");
    for (int r = 3; r <= 23; ++r) picture.push_back("|" + std::string(78, '.') + "|");
    picture.push_back("C" + std::string(78, '=') + "D");
    ExpectScreen(1, 2, picture);
    ExpectWholeScreenWindow();
}

}  // namespace
}  // namespace lorvan

// The line editor over tables of key sequences: the text it returns, what the
// field shows and where the cursor stands when the edit ends.
#include "screenkit/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/scripted_backend.h"
#include "screenkit/video.h"
#include "support/fresh_program.h"
#include "support/scenario.h"
#include "support/screen.h"
#include "viewer/page_display.h"
#include "viewer/viewer_state.h"

namespace lorvan::test {
namespace {

// Differs from the fill '.' and from a blank, so whatever the editor draws in the corner shows up
// as a lost mark. One case does type this same byte, but there it lands in the field's first cell,
// not in the corner.
constexpr uint8_t kCornerMark = 0xFE;

// Screen coordinates count from 1 and both corners belong to the field, so columns 11 to 20 are
// ten cells. The last cell is kept for the cursor after a full text, which leaves room for one
// character less than there are cells.
struct Field {
    uint8_t left, top, right, bottom, maxLength;
    std::string initial = "";
    // True puts the cursor on the first character, where typing overwrites; false puts it after
    // the initial text, so that "hello" and a typed "!" give "hello!". With an empty initial text
    // both mean column 1.
    bool startAtHome = true;
};

struct Edited {
    std::string result;
    std::vector<std::string> rows;  // the field's rows, blanks and all
    // Counts from 1 and is taken before the last key acts, so it shows the effect of the keys
    // before the closing Enter or ESC.
    int cursorColumn = 0;           // relative to the field, at the last key
    int cursorRow = 0;
    bool cornerKept = false;        // the bottom-right cell untouched after the start
    // Read after the edit. Check expects 1 and 1, the corner of the whole screen; a window left on
    // kRow would give 11 and 3.
    uint8_t windowLeft = 0, windowTop = 0;
};

// Runs EditLine on the field with the keys; Enter is added unless the keys
// end with ESC. Fill character '.'.
Edited Edit(const Field& f, std::vector<KeyEvent> keys) {
    // The edit ends only on Enter or ESC, so the script must close with one of them. An extended
    // key whose scan code equals kKeyEsc is not ESC, hence the test of scanCode as well. The
    // vector is a copy, so the Enter added here does not reach the caller's table.
    if (keys.empty() || keys.back().character != kKeyEsc || keys.back().scanCode != 0) keys.push_back(kEnter);
    std::vector<ScriptStep> script;
    for (const KeyEvent& k : keys) script.push_back(ScriptStep{k, 0});
    ScriptedBackend backend(script);
    test::StartFreshProgram(&backend);
    Edited out;
    // Must be set before EditLine runs, as it is called from inside the edit. It captures `out`
    // and `f` by reference, which is fine because the edit ends before this function does.
    backend.onKeyTaken = [&](const ConsoleView& view, size_t taken) {
        // The start has drawn the field: from now on the corner must keep a mark.
        if (taken == 0) console.cells[CellOffset(f.right, f.bottom)] = kCornerMark;
        // Each key overwrites the values of the one before, so those of the last key remain. After
        // "abc" in kRow the cursor stands on screen column 14, and 14 - 11 + 1 gives 4.
        out.cursorColumn = view.cursorColumn - f.left + 1;
        out.cursorRow = view.cursorRow - f.top + 1;
    };
    out.result = EditLine(f.left, f.top, f.right, f.bottom, f.maxLength, f.initial, '.', f.startAtHome);
    // Has to be read before the next line wipes the mark.
    out.cornerKept = ScreenChar(console.cells, f.right, f.bottom) == kCornerMark;
    // With the mark gone the tables can give the corner as a plain blank, as in "abc...... ". The
    // rows therefore say nothing about the corner; cornerKept does.
    console.cells[CellOffset(f.right, f.bottom)] = ' ';
    for (int r = f.top; r <= f.bottom; ++r) out.rows.push_back(ScreenRow(console.cells, r, f.left, f.right));
    out.windowLeft = static_cast<uint8_t>(console.windowLeft);
    out.windowTop = static_cast<uint8_t>(console.windowTop);
    // An edit that ended too early would leave keys in the script. EXPECT is needed here, since a
    // fatal ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(backend.scriptDone());
    return out;
}

// Joins the parts in order, so typed text and single keys can be mixed: Typed("abc"), {kHome} and
// Typed("X") become five keys, to which Edit adds Enter.
std::vector<KeyEvent> Keys(std::initializer_list<std::vector<KeyEvent>> parts) {
    std::vector<KeyEvent> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// One key for each character and no closing Enter; an empty text gives no keys.
std::vector<KeyEvent> Typed(std::string_view text) {
    std::vector<KeyEvent> keys;
    for (char c : text) keys.push_back(Ch(c));
    return keys;
}


// The expected values mean the same as in Edited: one string for each row of the field, corner
// included, and the cursor as it stands when the closing key is taken.
struct Case {
    const char* what;
    Field field;
    std::vector<KeyEvent> keys;
    std::string result;
    std::vector<std::string> rows;
    int cursorColumn, cursorRow;
};

// One row of ten cells on row 3, nine characters at most.
const Field kRow{11, 3, 20, 3, 9};

// Every check is an EXPECT, so one failing case reports all its differences and the cases after it
// still run. Edit starts a fresh program each time, so no case depends on the one before.
void Check(const Case& c) {
    const Edited e = Edit(c.field, c.keys);
    EXPECT_EQ(c.result, e.result) << c.what;
    EXPECT_EQ(c.rows, e.rows) << c.what;
    EXPECT_EQ(c.cursorColumn, e.cursorColumn) << c.what;
    EXPECT_EQ(c.cursorRow, e.cursorRow) << c.what;
    EXPECT_TRUE(e.cornerKept) << c.what << ": the field's bottom-right cell was written";
    EXPECT_EQ(1, e.windowLeft) << c.what;
    EXPECT_EQ(1, e.windowTop) << c.what;
}

TEST(LineEditor, OneRowField) {
    // Cursor columns run from 1 to 10, where 10 is the position after nine characters. In
    // "Backspace inside", "abcd" leaves the cursor on 5, two Lefts bring it to 3 on the c, and
    // Backspace removes the b and steps to 2. A full text refuses typing even where it would only
    // overwrite, so the space opened by an Ins that makes nine characters stays a space.
    const Case cases[] = {
        {"typing appends", kRow, Typed("abc"), "abc", {"abc...... "}, 4, 1},
        {"typing inside overwrites", kRow, Keys({Typed("abc"), {kHome}, Typed("X")}), "Xbc", {"Xbc...... "}, 2, 1},
        {"a full text refuses at the end", kRow, Typed("abcdefghijk"), "abcdefghi", {"abcdefghi "}, 10, 1},
        {"a full text refuses inside too", kRow, Keys({Typed("abcdefghi"), {kHome}, Typed("X")}), "abcdefghi",
         {"abcdefghi "}, 1, 1},
        {"Backspace at the end", kRow, Keys({Typed("abc"), {kBackspace}}), "ab", {"ab....... "}, 3, 1},
        {"Backspace on an empty text", kRow, {kBackspace}, "", {"......... "}, 1, 1},
        {"Backspace after a text of one", kRow, Keys({Typed("a"), {kBackspace}}), "", {"......... "}, 1, 1},
        {"Backspace inside", kRow, Keys({Typed("abcd"), {kLeft, kLeft, kBackspace}}), "acd", {"acd...... "}, 2, 1},
        {"Backspace on position 1", kRow, Keys({Typed("ab"), {kHome, kBackspace}}), "ab", {"ab....... "}, 1, 1},
        {"Backspace inside a full text", kRow, Keys({Typed("abcdefghi"), {kLeft, kBackspace}}), "abcdefgi",
         {"abcdefgi. "}, 8, 1},
        {"Del", kRow, Keys({Typed("abcd"), {kHome, kDel}}), "bcd", {"bcd...... "}, 1, 1},
        {"Del after the text", kRow, Keys({Typed("ab"), {kDel}}), "ab", {"ab....... "}, 3, 1},
        {"Ins opens a space that typing fills", kRow, Keys({Typed("abc"), {kHome, kRight, kIns}, Typed("X")}),
         "aXbc", {"aXbc..... "}, 3, 1},
        {"Ins leaves the cursor on the space", kRow, Keys({Typed("abc"), {kHome, kRight, kIns}}), "a bc",
         {"a bc..... "}, 2, 1},
        {"Ins after the text", kRow, Keys({Typed("ab"), {kIns}}), "ab", {"ab....... "}, 3, 1},
        {"Ins on a full text", kRow, Keys({Typed("abcdefghi"), {kHome, kIns}}), "abcdefghi", {"abcdefghi "}, 1, 1},
        {"Ins that fills the text refuses the next character", kRow,
         Keys({Typed("abcdefgh"), {kHome, kIns}, Typed("X")}), " abcdefgh", {" abcdefgh "}, 1, 1},
        {"Left stops at the start, Right after the text", kRow,
         Keys({Typed("ab"), {kRight, kHome, kLeft}}), "ab", {"ab....... "}, 1, 1},
        {"Right walks to the position after the text", kRow, Keys({Typed("ab"), {kHome, kRight, kRight, kRight}}),
         "ab", {"ab....... "}, 3, 1},
        {"Right and End reach the position after a full text", kRow,
         Keys({Typed("abcdefghi"), {kHome, kEnd}}), "abcdefghi", {"abcdefghi "}, 10, 1},
        {"Up and Down do nothing in one row", kRow, Keys({Typed("abc"), {kHome, kDown, kUp}}), "abc",
         {"abc...... "}, 1, 1},
        {"ESC gives the ESC character, the field keeps the text", kRow, Keys({Typed("abc"), {kEsc}}), "\x1b",
         {"abc...... "}, 4, 1},
        {"ignored characters and scan codes", kRow,
         {Ch('\x01'), kTab, Ch('\x1a'), Ch('\x1c'), Ch('\xff'), Ext(kKeyEnter), Ext(kKeyEsc), Ext(0x3B),
          Ch('\xfe'), Ch(' ')},
         "\xfe ", {"\xfe ....... "}, 3, 1},
        {"maxLength 0 takes nothing", Field{11, 3, 20, 3, 0}, Keys({Typed("ab"), {kIns, kBackspace, kDel}}), "",
         {"          "}, 1, 1},
        {"a maxLength the field cannot hold is cut to fit", Field{11, 3, 20, 3, 30}, Typed("abcdefghijkl"),
         "abcdefghi", {"abcdefghi "}, 10, 1},
        {"Enter on an untouched field gives the initial text", Field{11, 3, 20, 3, 9, "  a b "}, {}, "  a b ",
         {"  a b ... "}, 1, 1},
        {"the cursor after the initial text", Field{11, 3, 20, 3, 9, "hello", false}, Typed("!"), "hello!",
         {"hello!... "}, 7, 1},
        {"an initial text longer than maxLength is cut", Field{11, 3, 20, 3, 4, "abcdefg", false}, {}, "abcd",
         {"abcd      "}, 5, 1},
    };
    for (const Case& c : cases) Check(c);
}

TEST(LineEditor, FieldOfSeveralRows) {
    // Five columns, three rows, fourteen characters: the last cell is the
    // position after a full text.
    const Field box{31, 10, 35, 12, 14};
    // Position p lies in column (p - 1) % 5 + 1 of row (p - 1) / 5 + 1: after "abcdefg" the cursor
    // is on position 8, column 3 of row 2. Up and Down move by five positions. With fourteen
    // characters, Down from 10 would reach 15, the position after the full text, and is refused,
    // although End does go there.
    const Case cases[] = {
        {"the text runs on to the next row", box, Typed("abcdefg"), "abcdefg", {"abcde", "fg...", ".... "}, 3, 2},
        {"typing in the last column goes to the next row", box, Typed("abcde"), "abcde",
         {"abcde", ".....", ".... "}, 1, 2},
        {"Left from column 1 goes to the row above", box, Keys({Typed("abcdef"), {kLeft, kLeft}}), "abcdef",
         {"abcde", "f....", ".... "}, 5, 1},
        {"Up and Down by one row", box, Keys({Typed("abcdefg"), {kUp}}), "abcdefg", {"abcde", "fg...", ".... "},
         3, 1},
        {"Down only onto the text or the position after it", box, Keys({Typed("abcdefg"), {kUp, kDown, kDown}}),
         "abcdefg", {"abcde", "fg...", ".... "}, 3, 2},
        {"Up on the first row does nothing", box, Keys({Typed("abc"), {kUp}}), "abc", {"abc..", ".....", ".... "},
         4, 1},
        {"Down never onto the position after a full text", box,
         Keys({Typed("abcdefghijklmn"), {kHome, kRight, kRight, kRight, kRight, kDown, kDown}}), "abcdefghijklmn",
         {"abcde", "fghij", "klmn "}, 5, 2},
        {"End reaches the position after a full text", box, Keys({Typed("abcdefghijklmn"), {kHome, kEnd}}),
         "abcdefghijklmn", {"abcde", "fghij", "klmn "}, 5, 3},
        {"Backspace from column 1 fills the last column above", box, Keys({Typed("abcde"), {kBackspace}}), "abcd",
         {"abcd.", ".....", ".... "}, 5, 1},
        {"Del across rows", box, Keys({Typed("abcdefgh"), {kHome, kRight, kDel}}), "acdefgh",
         {"acdef", "gh...", ".... "}, 2, 1},
        {"Ins across rows", box, Keys({Typed("abcdefgh"), {kHome, kRight, kRight, kRight, kRight, kIns}}),
         "abcd efgh", {"abcd ", "efgh.", ".... "}, 5, 1},
        {"typing refused on a full text in the last row", box, Typed("abcdefghijklmnop"), "abcdefghijklmn",
         {"abcde", "fghij", "klmn "}, 5, 3},
    };
    for (const Case& c : cases) Check(c);
}

// Run plays one whole prompt. The members keep what was seen when the last key was taken, while
// the tests read `console` itself for what the prompt leaves behind.
class PromptLine : public ::testing::Test {
protected:
    // Unlike Edit, this adds no Enter: the keys must bring their own Enter or ESC.
    void Run(std::string_view prompt, const std::vector<KeyEvent>& keys) {
        std::vector<ScriptStep> script;
        for (const KeyEvent& k : keys) script.push_back(ScriptStep{k, 0});
        backend = std::make_unique<ScriptedBackend>(script);
        test::StartFreshProgram(backend.get());
        // Colours and window are set as the page display has them, so that a test can tell whether
        // the prompt leaves them that way.
        SetNormalColours();
        SetPageWindow();
        backend->onKeyTaken = [&](const ConsoleView& view, size_t) {
            // The screen is kept at every key because the prompt's row holds the key bar again by
            // the time PromptForText returns.
            during = console.cells;
            cursorColumn = view.cursorColumn;
            cursorRow = view.cursorRow;
            cursorVisible = view.cursorVisible;
        };
        answer = PromptForText(prompt, DrawKeyBar);
    }

    // A member rather than a local of Run, so that the backend is still there while the test looks
    // at the console afterwards.
    std::unique_ptr<ScriptedBackend> backend;
    std::string answer;
    ScreenCells during{};
    // Columns and rows of the whole screen, not relative to a field as in Edited.
    int cursorColumn = 0, cursorRow = 0;
    bool cursorVisible = false;
};

TEST_F(PromptLine, AsksOnRow25AndGivesTheKeyBarBack) {
    Run(" Naar Regel? ", Keys({Typed("-12"), {kEnter}}));
    EXPECT_EQ("-12", answer);
    EXPECT_EQ(" Naar Regel? -12", ScreenText(during, 25));
    // The highlight covers the full 80 columns, beyond the part an answer can fill. ASSERT stops
    // at the first wrong column instead of reporting up to 80.
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(kHighlightAttribute, ScreenAttr(during, c, 25)) << "column " << c;
    EXPECT_TRUE(cursorVisible);
    // The prompt takes 13 columns, the answer 14 to 16, and the cursor stands right after it.
    EXPECT_EQ(17, cursorColumn);
    EXPECT_EQ(25, cursorRow);

    EXPECT_EQ(std::string(kKeyBarText), ScreenRow(console.cells, 25, 1, 78));
    EXPECT_TRUE(CursorHidden());
    EXPECT_EQ(kNormalAttribute, console.textAttribute);
    // The page window spans rows 2 to 24, so row 25, where the question was asked, lies outside
    // it.
    EXPECT_EQ(2, console.windowTop);
    EXPECT_EQ(24, console.windowBottom);
    EXPECT_EQ(1, console.windowLeft);
    EXPECT_EQ(80, console.windowRight);
}

TEST_F(PromptLine, AFullAnswerEndsAtColumn78) {
    Run(" Naar Regel? ", Keys({Typed(std::string(70, '7')), {kEnter}}));
    // The answer starts in column 14 and may run to column 78, which makes 65 characters; the last
    // five of the 70 typed are refused.
    EXPECT_EQ(std::string(65, '7'), answer);
    EXPECT_EQ(" Naar Regel? " + std::string(65, '7'), ScreenText(during, 25));
    EXPECT_EQ(' ', ScreenChar(during, 79, 25));
    EXPECT_EQ(' ', ScreenChar(during, 80, 25));
    // Column 79 is the position after the full answer, so it has to stay free of text.
    EXPECT_EQ(79, cursorColumn);
}

TEST_F(PromptLine, EscAndEmptyAnswers) {
    Run(" Scrol-Snelheid? (1..100, nu: 50) ", Keys({Typed("12"), {kEsc}}));
    // The "12" typed before ESC is dropped from the answer.
    EXPECT_EQ(kEscapeAnswer, answer);
    EXPECT_EQ(std::string(kKeyBarText), ScreenRow(console.cells, 25, 1, 78));
    // A second Run in the same test starts over with a new backend and a fresh program. Enter
    // alone gives an empty answer, not kEscapeAnswer.
    Run(" Naar Regel? ", {kEnter});
    EXPECT_EQ("", answer);
}

}  // namespace
}  // namespace lorvan::test

// The real lorvan on the terminals people have: 24 rows (xterm's default,
// a tmux pane of a 25-row window), a window too small for the screen, and a
// resize between them while a question is up.
#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"
#include "support/text_files.h"
#include "terminal/vterm_harness.h"

namespace lorvan::termtest {
namespace {

constexpr double kTimeout = 10.0;  // generous: these check behaviour, not speed
constexpr char kKeyBarStart[] = " F1=informatie";
constexpr char kQuitQuestion[] = "Stoppen met LORVAN. Zeker weten? (j/n)";
constexpr char kNextHit[] = "Return voor volgende zoek, ESC voor stoppen met zoeken.";

class TerminalKinds : public ::testing::Test {
protected:
    // Starts lorvan in the catalog's directory at the size given and waits
    // for the key bar on the last line.
    ::testing::AssertionResult Start(int rows, int columns = 80) {
        LaunchOptions options;
        options.program = LORVAN_BINARY;
        options.directory = dir.path();
        options.term = "xterm-256color";
        options.rows = rows;
        options.columns = columns;
        std::string error;
        if (!session.Start(options, &error)) return ::testing::AssertionFailure() << error;
        if (!session.WaitForText(rows, kKeyBarStart, kTimeout)) {
            return ::testing::AssertionFailure() << "no key bar on the last line:\n" << session.ScreenText();
        }
        return ::testing::AssertionSuccess();
    }

    // Line `line` shows the title row: the directory and catalog, and the
    // number of the page's bottom line from column 72.
    ::testing::AssertionResult TitleOn(int line, const std::string& number) {
        const auto shown = [&] {
            const std::string text = session.RowText(line);
            return text.find("VORDANE.VDN") != std::string::npos && NumberAt72(line) == number;
        };
        if (session.WaitUntil(shown, kTimeout)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no title with " << number << " on line " << line << ":\n"
                                             << session.ScreenText();
    }

    // The digits from column 72 of a line ("" where there are none).
    std::string NumberAt72(int line) const {
        const std::string text = session.RowText(line);
        if (text.size() < 72) return "";
        const std::string field = text.substr(71);
        return field.substr(0, field.find_first_not_of("0123456789"));
    }

    ::testing::AssertionResult LinesFrom(int firstLine, int firstNumber, int count) {
        for (int k = 0; k < count; ++k) {
            const std::string expected = "Regel " + std::to_string(firstNumber + k);
            const std::string shown = session.RowText(firstLine + k);
            if (shown.substr(0, expected.size() + 1) != expected + " ") {
                return ::testing::AssertionFailure() << "line " << firstLine + k << " is not \"" << expected
                                                     << "\":\n" << session.ScreenText();
            }
        }
        return ::testing::AssertionSuccess();
    }

    void Quit(int lastLine) {
        session.Press(Key::kEscape);
        ASSERT_TRUE(session.WaitForText(lastLine, kQuitQuestion, kTimeout)) << session.ScreenText();
        session.Type("j");
        EXPECT_EQ(0, session.WaitForExit(kTimeout).value_or(-1)) << session.ScreenText();
    }

    test::TempDir dir;
    TerminalSession session;
};

// Every page has all 23 text rows in view; the key bar is seen until the
// first key, then the title line takes the last line, in its own colours.
TEST_F(TerminalKinds, TwentyFourRowsShowEveryTextRowAndThenTheTitle) {
    dir.Write("VORDANE.VDN", test::NumberedLines(100));
    ASSERT_TRUE(Start(24));
    EXPECT_TRUE(LinesFrom(1, 1, 23));
    session.Press(Key::kDown);
    ASSERT_TRUE(TitleOn(24, "24"));
    EXPECT_TRUE(LinesFrom(1, 2, 23));
    for (int col : {1, 40, 72}) {
        const Cell cell = session.CellAt(col, 24);
        EXPECT_EQ(227, cell.foreground) << col;  // yellow on black, as row 1 is drawn
        EXPECT_EQ(16, cell.background) << col;
    }
    // End: the file's last line on the bottom text line, its number beside it.
    session.Press(Key::kEnd);
    ASSERT_TRUE(TitleOn(24, "100"));
    EXPECT_TRUE(LinesFrom(1, 78, 23));
    session.Press(Key::kHome);
    ASSERT_TRUE(TitleOn(24, "23"));
    EXPECT_TRUE(LinesFrom(1, 1, 23));
    Quit(24);
}

// Questions, prompts and messages take the last line, with the title's
// number where they leave its columns blank and the cursor is not there.
TEST_F(TerminalKinds, TwentyFourRowsShowQuestionsAndPromptsWithTheNumber) {
    dir.Write("VORDANE.VDN", test::NumberedLines(100));
    ASSERT_TRUE(Start(24));
    session.Press(Key::kPageDown);
    ASSERT_TRUE(TitleOn(24, "46"));

    session.Press(Key::kEscape);
    ASSERT_TRUE(session.WaitForText(24, kQuitQuestion, kTimeout)) << session.ScreenText();
    EXPECT_EQ("46", NumberAt72(24));
    EXPECT_TRUE(LinesFrom(1, 24, 23));
    session.Type("n");
    ASSERT_TRUE(TitleOn(24, "46"));

    // A prompt being edited: the text typed and the cursor after it.
    session.Type("z");
    ASSERT_TRUE(session.WaitForText(24, "Zoeken naar:", kTimeout)) << session.ScreenText();
    session.Type("regel 9");
    ASSERT_TRUE(session.WaitForText(24, "Zoeken naar: regel 9", kTimeout)) << session.ScreenText();
    EXPECT_EQ(24, session.CursorRow());
    EXPECT_TRUE(session.CursorVisible());
    EXPECT_EQ(static_cast<int>(session.RowText(24).find("regel 9")) + 8, session.CursorColumn());
    EXPECT_EQ("46", NumberAt72(24));
    EXPECT_TRUE(LinesFrom(1, 24, 23));
    session.Press(Key::kEscape);  // gives up the prompt
    ASSERT_TRUE(TitleOn(24, "46"));
    Quit(24);
}

// A hit among the file's last lines lands on the bottom text line, in view
// with its question and the number.
TEST_F(TerminalKinds, TwentyFourRowsShowAHitOnTheFilesLastLine) {
    std::string catalog = test::NumberedLines(99);
    catalog += "Regel 100 SLOTREGEL\r\n";
    dir.Write("VORDANE.VDN", catalog);
    ASSERT_TRUE(Start(24));
    session.Type("z");
    ASSERT_TRUE(session.WaitForText(24, "Zoeken naar:", kTimeout)) << session.ScreenText();
    session.Type("slotregel\r");
    ASSERT_TRUE(session.WaitForText(24, kNextHit, kTimeout)) << session.ScreenText();
    EXPECT_EQ("100", NumberAt72(24));
    EXPECT_TRUE(session.RowText(23).starts_with("Regel 100 SLOTREGEL")) << session.ScreenText();
    for (int col = 11; col <= 19; ++col) {
        EXPECT_EQ(83, session.CellAt(col, 23).foreground) << col;  // light green on black
        EXPECT_EQ(16, session.CellAt(col, 23).background) << col;
    }
    EXPECT_EQ(231, session.CellAt(1, 23).foreground);  // the rest of the hit's line bright
    session.Press(Key::kEscape);
    ASSERT_TRUE(TitleOn(24, "100"));
    Quit(24);
}

// The information screen's frame fills lines 1-23; the key bar stays in view
// under it, and the title comes back with the page.
TEST_F(TerminalKinds, TwentyFourRowsShowTheInformationScreenOverTheKeyBar) {
    dir.Write("VORDANE.VDN", test::NumberedLines(100));
    ASSERT_TRUE(Start(24));
    session.Press(Key::kDown);
    ASSERT_TRUE(TitleOn(24, "24"));
    session.Press(Key::kF1);
    ASSERT_TRUE(session.WaitForText(1, "╔", kTimeout)) << session.ScreenText();
    EXPECT_TRUE(session.RowText(23).starts_with("╚")) << session.ScreenText();
    EXPECT_NE(std::string::npos, session.ScreenText().find("(druk een toets ...)"));
    EXPECT_TRUE(session.RowText(24).starts_with(kKeyBarStart)) << session.ScreenText();
    session.Type("x");
    ASSERT_TRUE(TitleOn(24, "24"));
    EXPECT_TRUE(LinesFrom(1, 2, 23));
    Quit(24);
}

// From 80x25 to 80x24 to 60x20 and back while the quit question is up: the
// question stays in view, a window too small says so in one line, the keys
// act meanwhile, and the screen comes back at once.
TEST_F(TerminalKinds, ResizesWhileAQuestionIsUp) {
    dir.Write("VORDANE.VDN", test::NumberedLines(100));
    ASSERT_TRUE(Start(25));
    session.Press(Key::kEscape);
    ASSERT_TRUE(session.WaitForText(25, kQuitQuestion, kTimeout)) << session.ScreenText();

    session.Resize(24, 80);
    ASSERT_TRUE(session.WaitUntil(
        [&] { return session.RowText(24).find(kQuitQuestion) != std::string::npos && LinesFrom(1, 1, 23); },
        kTimeout))
        << session.ScreenText();

    session.Resize(20, 60);
    const std::string tooSmall = "Venster te klein: minstens 80 x 24 nodig, nu 60 x 20";
    ASSERT_TRUE(session.WaitForText(1, tooSmall, kTimeout)) << session.ScreenText();
    for (int line = 2; line <= 20; ++line) EXPECT_EQ(std::string(60, ' '), session.RowText(line)) << line;
    EXPECT_FALSE(session.CursorVisible());
    // Unseen, the keys still act: no to the question, then End.
    session.Type("n");
    session.Press(Key::kEnd);
    session.Pump(0.2);
    EXPECT_TRUE(session.RowText(1).starts_with(tooSmall)) << session.ScreenText();

    session.Resize(25, 80);
    ASSERT_TRUE(session.WaitUntil([&] { return TitleNumber(session) == "100"; }, kTimeout)) << session.ScreenText();
    EXPECT_TRUE(LinesFrom(2, 78, 23));
    EXPECT_TRUE(session.WaitForText(25, kKeyBarStart, kTimeout)) << session.ScreenText();
    Quit(25);
}

}  // namespace
}  // namespace lorvan::termtest

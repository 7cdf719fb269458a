// The real lorvan on the terminals people have: 24 rows (xterm's default,
// a tmux pane of a 25-row window), a window too small for the screen, a
// resize between them while a question is up, and a Latin-1 terminal.
#include <gtest/gtest.h>

#include <cstdlib>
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
    ASSERT_TRUE(session.WaitUntil(
        [&] {
            return session.RowText(1).starts_with("╔") && session.RowText(23).starts_with("╚") &&
                   session.RowText(22).find("(druk een toets ...)") != std::string::npos &&
                   session.RowText(24).starts_with(kKeyBarStart);
        },
        kTimeout))
        << session.ScreenText();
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
    ASSERT_TRUE(session.WaitUntil(
        [&] {
            return TitleNumber(session) == "100" && LinesFrom(2, 78, 23) &&
                   session.RowText(25).starts_with(kKeyBarStart);
        },
        kTimeout))
        << session.ScreenText();
    Quit(25);
}

// A Latin-1 locale made for these tests (the machine need not have one
// installed), or "" where localedef cannot make it.
const std::string& Latin1LocaleDirectory() {
    static test::TempDir dir;
    static const std::string made = [] {
        const std::string command = "localedef -i nl_NL -f ISO-8859-1 " + dir.path() +
                                    "nl_NL.iso88591 > /dev/null 2>&1";
        return std::system(command.c_str()) == 0 ? dir.path() : std::string();
    }();
    return made;
}

// Some UTF-8 sequence of two or more bytes among the bytes.
bool HoldsUtf8Sequence(const std::string& bytes) {
    for (size_t i = 0; i + 1 < bytes.size(); ++i) {
        const auto lead = static_cast<unsigned char>(bytes[i]), next = static_cast<unsigned char>(bytes[i + 1]);
        if (lead >= 0xC2 && lead <= 0xF4 && next >= 0x80 && next <= 0xBF) return true;
    }
    return false;
}

// In a Latin-1 locale each glyph goes out as Latin-1 has it (é as E9, ½ as
// BD), lines and shades through the line-drawing set, "?" for the rest, and
// a typed Latin-1 é is its code page 437 byte; in the C locale, and where the
// locale named is not installed, UTF-8 as ever.
TEST_F(TerminalKinds, TheLocalesCodesetDecidesTheBytesSent) {
    const std::string locales = Latin1LocaleDirectory();
    if (locales.empty()) GTEST_SKIP() << "localedef cannot make nl_NL.ISO-8859-1 here (no locales package)";
    // CP437: caf, 82 (é); C9 CD BB (╔═╗); B0 B2 DB (░▓█); AB (½); EC (∞); E0 (α).
    dir.Write("VORDANE.VDN", "caf\x82 \xC9\xCD\xBB \xB0\xB2\xDB \xAB \xEC \xE0\r\nRegel 2\r\n");
    const struct {
        const char* what;
        std::vector<std::string> environment;
        bool latin1;
    } cases[] = {
        {"ISO-8859-1", {"LOCPATH=" + locales, "LANG=nl_NL.ISO-8859-1"}, true},
        {"the C locale", {"LOCPATH=" + locales, "LC_ALL=C"}, false},
        {"a locale not installed", {"LANG=nl_NL.ISO-8859-1"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TerminalSession s;
        LaunchOptions options;
        options.program = LORVAN_BINARY;
        options.directory = dir.path();
        options.environment = c.environment;
        options.latin1 = c.latin1;
        std::string error;
        ASSERT_TRUE(s.Start(options, &error)) << error;
        ASSERT_TRUE(s.WaitForText(25, kKeyBarStart, kTimeout)) << s.ScreenText();
        if (c.latin1) {
            // xterm's line-drawing set has no block: the screen library shows '#'.
            EXPECT_TRUE(s.RowText(2).starts_with("café ┌─┐ ▒▒# ½ ? ? ")) << s.ScreenText();
            EXPECT_NE(std::string::npos, s.Output().find("caf\xE9 ")) << "é is not E9";
            EXPECT_FALSE(HoldsUtf8Sequence(s.Output())) << "a UTF-8 sequence went to a Latin-1 terminal";
            // The box through the line-drawing set: designated and then "lqk".
            EXPECT_NE(std::string::npos, s.Output().find("\x1b(0")) << "no line-drawing set";
            s.Type("z");
            ASSERT_TRUE(s.WaitForText(25, "Zoeken naar:", kTimeout)) << s.ScreenText();
            s.Type("CAF\xE9");  // typed in Latin-1
            ASSERT_TRUE(s.WaitForText(25, "Zoeken naar: CAFé", kTimeout)) << s.ScreenText();
            s.Type("\r");
            ASSERT_TRUE(s.WaitForText(25, kNextHit, kTimeout)) << s.ScreenText();
            EXPECT_EQ(83, s.CellAt(4, 2).foreground) << "the hit's é is not light green";
            s.Press(Key::kEscape);
            ASSERT_TRUE(s.WaitForText(25, kKeyBarStart, kTimeout)) << s.ScreenText();
        } else {
            EXPECT_TRUE(s.RowText(2).starts_with("café ╔═╗ ░▓█ ½ ∞ α ")) << s.ScreenText();
            EXPECT_NE(std::string::npos, s.Output().find("caf\xC3\xA9 ")) << "é is not UTF-8";
        }
        s.Press(Key::kEscape);
        ASSERT_TRUE(s.WaitForText(25, kQuitQuestion, kTimeout)) << s.ScreenText();
        s.Type("j");
        EXPECT_EQ(0, s.WaitForExit(kTimeout).value_or(-1));
    }
}

}  // namespace
}  // namespace lorvan::termtest

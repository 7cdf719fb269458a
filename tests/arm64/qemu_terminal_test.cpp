// The AArch64 build's lorvan end to end: run by qemu-user in a pseudo-terminal
// under libvterm, with the keys a person types. Every instruction of the
// program is emulated, so the waits are long; nothing here measures time.
#include <gtest/gtest.h>

#include <string>

#include "support/text_files.h"
#include "terminal/emulated_lorvan.h"
#include "terminal/vterm_harness.h"

namespace lorvan::termtest {
namespace {

using test::NumberedLines;

constexpr double kTimeout = 60.0;  // emulated: these check behaviour, not speed

class EmulatedLorvan : public EmulatedLorvanTest {
protected:
    EmulatedLorvan() : EmulatedLorvanTest(kTimeout) {}

    ::testing::AssertionResult Launch() {
        LaunchOptions options;
        options.program = LORVAN_QEMU;
        options.arguments = {LORVAN_ARM64_BINARY};
        options.directory = dir.path();
        options.term = "xterm-256color";
        return LaunchWith(options);
    }
};

TEST_F(EmulatedLorvan, FirstPageInformationEndGoToLineAndQuit) {
    dir.Write("VORDANE.VDN", NumberedLines(100));
    ASSERT_TRUE(Launch());
    EXPECT_NE(std::string::npos, session.RowText(1).find("VORDANE.VDN")) << session.ScreenText();
    FirstPageAndTheInformationScreen();

    session.Press(Key::kEnd);
    ASSERT_TRUE(ShowsUntil("100", 24, "Regel 100"));
    session.Press(Key::kHome);
    ASSERT_TRUE(ShowsUntil("23", 24, "Regel 23 "));

    // G asks for a line and goes there.
    session.Type("g");
    ASSERT_TRUE(session.WaitForText(25, "Naar Regel?", kTimeout)) << session.ScreenText();
    session.Type("57");
    ASSERT_TRUE(session.WaitForText(25, "Naar Regel? 57", kTimeout)) << session.ScreenText();
    session.Press(Key::kEnter);
    ASSERT_TRUE(ShowsUntil("57", 24, "Regel 57 "));
    Quit();
}

// A catalog far past the line table, with every kind of line end: End counts
// it with the program's own line kernel, G goes back into it.
TEST_F(EmulatedLorvan, EndAndGoToLineCountALargeCatalog) {
    std::string catalog;
    const char* const ends[] = {"\r\n", "\n", "\r", "\n\r"};
    for (int i = 1; i <= 60000; ++i) {
        catalog += "Artikel " + std::to_string(i);
        if (i % 97 == 0) catalog += std::string(200, '-');  // a line of three pieces of 80 and one of 48
        catalog += ends[i / 1000 % 4];
    }
    dir.Write("VORDANE.VDN", catalog);
    ASSERT_TRUE(Launch());
    // 60000 lines, 618 of them (every 97th, of 209 to 213 characters) shown
    // as three lines of at most 80 each.
    const int lines = 60000 + 2 * (60000 / 97);
    session.Press(Key::kEnd);
    ASSERT_TRUE(ShowsUntil(std::to_string(lines), 24, "Artikel 60000"));
    session.Type("g");
    ASSERT_TRUE(session.WaitForText(25, "Naar Regel?", kTimeout)) << session.ScreenText();
    // Line 5000 is article 4900: the 50 long ones before it take 100 more.
    session.Type("5000");
    session.Press(Key::kEnter);
    ASSERT_TRUE(ShowsUntil("5000", 24, "Artikel 4900 "));
    Quit();
}

// Z searches: the hit's line on row 11 of its page, Return goes on to the
// next hit, and after the last one the not-found text waits for a key.
TEST_F(EmulatedLorvan, SearchShowsEachHitOnAPageOfItsOwn) {
    WriteCatalogOfTwoHits();
    ASSERT_TRUE(Launch());
    SearchEachHitOnAPageOfItsOwn();
}

// --help and --version answer on pipes, with exit code 0, before any
// terminal is looked at.
TEST(EmulatedLorvanArguments, HelpAndVersion) {
    LaunchOptions options;
    options.program = LORVAN_QEMU;
    options.arguments = {LORVAN_ARM64_BINARY, "--version"};
    PipedRun run = RunWithoutTerminal(options, kTimeout);
    EXPECT_EQ(0, run.exitCode);
    EXPECT_TRUE(run.standardOutput.starts_with("lorvan ")) << run.standardOutput;
    options.arguments = {LORVAN_ARM64_BINARY, "--help"};
    run = RunWithoutTerminal(options, kTimeout);
    EXPECT_EQ(0, run.exitCode);
    EXPECT_NE(std::string::npos, run.standardOutput.find("VORDANE.VDN")) << run.standardOutput;
}

}  // namespace
}  // namespace lorvan::termtest

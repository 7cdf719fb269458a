// The Windows build's lorvan.exe end to end: run by wine in a pseudo-terminal
// under libvterm (wine's console draws the Win32 screen buffer on the
// terminal), with the keys a person types. Colours are read back from the
// console buffer itself through console_probe.exe, since wine's console shows
// some colour changes wrongly on the terminal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"
#include "support/text_files.h"
#include "terminal/emulated_lorvan.h"
#include "terminal/vterm_harness.h"

namespace lorvan::termtest {
namespace {

using test::NumberedLines;
using test::TempDir;

constexpr double kTimeout = 30.0;  // wine starts slowly; these check behaviour, not speed
LaunchOptions UnderWine(const TempDir& dir, const std::vector<std::string>& command) {
    LaunchOptions options;
    options.program = LORVAN_WINE;
    options.arguments = command;
    options.directory = dir.path();
    options.term = "xterm";
    options.environment = {"WINEDEBUG=-all"};
    return options;
}

class WineLorvan : public EmulatedLorvanTest {
protected:
    WineLorvan() : EmulatedLorvanTest(kTimeout) {}

    ::testing::AssertionResult Launch(const std::vector<std::string>& command = {LORVAN_EXE}) {
        return LaunchWith(UnderWine(dir, command));
    }
};

TEST_F(WineLorvan, FirstScreenInformationPagingAndQuit) {
    dir.Write("VORDANE.VDN", NumberedLines(100));
    ASSERT_TRUE(Launch());
    // The title names the file by its Windows path (wine's Z: drive is /).
    EXPECT_NE(std::string::npos, session.RowText(1).find("VORDANE.VDN")) << session.ScreenText();
    EXPECT_NE(std::string::npos, session.RowText(1).find("Z:\\")) << session.ScreenText();
    FirstPageAndTheInformationScreen();

    ASSERT_TRUE(PressUntilBottomLine(Key::kPageDown, "46"));
    EXPECT_EQ("Regel 24", session.RowText(2).substr(0, 8));
    ASSERT_TRUE(PressUntilBottomLine(Key::kEnd, "100"));
    EXPECT_EQ("Regel 100", session.RowText(24).substr(0, 9));
    ASSERT_TRUE(PressUntilBottomLine(Key::kHome, "23"));

    // G asks for a line and goes there.
    session.Type("g");
    ASSERT_TRUE(session.WaitForText(25, "Naar Regel?", kTimeout)) << session.ScreenText();
    session.Type("57");
    ASSERT_TRUE(session.WaitForText(25, "Naar Regel? 57", kTimeout)) << session.ScreenText();
    session.Press(Key::kEnter);
    ASSERT_TRUE(session.WaitUntil([&] { return TitleNumber(session) == "57"; }, kTimeout)) << session.ScreenText();
    EXPECT_EQ("Regel 57", session.RowText(24).substr(0, 8));

    // A "no" leaves it running; "j" ends it with 0.
    session.Press(Key::kEscape);
    ASSERT_TRUE(session.WaitForText(25, kQuitQuestion, kTimeout)) << session.ScreenText();
    session.Type("n");
    ASSERT_TRUE(session.WaitForText(25, kKeyBarStart, kTimeout)) << session.ScreenText();
    Quit();
}

// Z searches: the hit's line on row 11 of its page, Return goes on to the
// next hit, and after the last one the not-found text waits for a key.
TEST_F(WineLorvan, SearchShowsEachHitOnAPageOfItsOwn) {
    WriteCatalogOfTwoHits();
    ASSERT_TRUE(Launch());
    SearchEachHitOnAPageOfItsOwn();
}

TEST_F(WineLorvan, CtrlCEndsWith255) {
    dir.Write("VORDANE.VDN", NumberedLines(100));
    ASSERT_TRUE(Launch());
    session.Type("\x03");
    const auto exit = session.WaitForExit(kTimeout);
    ASSERT_TRUE(exit.has_value()) << "still running:\n" << session.ScreenText();
    EXPECT_EQ(255, *exit);
}

TEST_F(WineLorvan, TheConsoleBufferHoldsTheAttributesAndGlyphs) {
    // Bytes above 127 show as their code page 437 glyphs.
    dir.Write("VORDANE.VDN", NumberedLines(60) + "\x82\xB0\xDB\r\n");
    std::filesystem::copy_file(LORVAN_EXE, dir.Path("lorvan.exe"));
    // The probe runs the program in its console and dumps the buffer on request.
    ASSERT_TRUE(Launch({LORVAN_PROBE, "lorvan.exe", "probe.request", "probe.dump"}));
    auto dump = [&]() -> std::vector<std::string> {
        std::filesystem::remove(dir.Path("probe.dump"));
        dir.Write("probe.request", "");
        for (int i = 0; i < 300 && !std::filesystem::exists(dir.Path("probe.dump")); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::ifstream in(dir.Path("probe.dump"), std::ios::binary);
        std::vector<std::string> rows;
        for (std::string line; std::getline(in, line);) rows.push_back(line);
        return rows;
    };
    auto attributes = [](const std::string& row) { return row.substr(0, 160); };
    auto text = [](const std::string& row) { return row.substr(161); };
    const std::string yellowOnBlack = [] {
        std::string s;
        for (int i = 0; i < 80; ++i) s += "0E";
        return s;
    }();
    const std::string greyOnBlue = [] {
        std::string s;
        for (int i = 0; i < 80; ++i) s += "17";
        return s;
    }();

    std::vector<std::string> rows = dump();
    ASSERT_EQ(25u, rows.size());
    EXPECT_EQ(yellowOnBlack, attributes(rows[0]));
    for (int row = 1; row <= 23; ++row) EXPECT_EQ(greyOnBlue, attributes(rows[row])) << "row " << row + 1;
    EXPECT_EQ(yellowOnBlack.substr(0, 2 * 78), attributes(rows[24]).substr(0, 2 * 78));
    // Columns 79 and 80 keep the light grey on black the screen was cleared in.
    EXPECT_EQ("0707", attributes(rows[24]).substr(2 * 78));
    EXPECT_EQ("Regel 1 ", text(rows[1]).substr(0, 8));
    EXPECT_EQ(session.RowText(25), text(rows[24]));

    // After End the last line shows its glyphs, in the same colours.
    ASSERT_TRUE(PressUntilBottomLine(Key::kEnd, "61"));
    rows = dump();
    ASSERT_EQ(25u, rows.size());
    EXPECT_EQ("é░█ ", text(rows[23]).substr(0, std::string("é░█ ").size()));
    EXPECT_EQ(session.RowText(24).substr(0, 8), text(rows[23]).substr(0, 8));
    EXPECT_EQ(greyOnBlue, attributes(rows[23]));
    EXPECT_EQ(yellowOnBlack, attributes(rows[0]));
    Quit();
}

}  // namespace
}  // namespace lorvan::termtest

// What the end-to-end tests of a lorvan run by an emulator share (wine for
// lorvan.exe, qemu-user for the AArch64 build): a catalog directory, the
// session in a pseudo-terminal, and waits as long as the emulator needs.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"
#include "support/text_files.h"
#include "terminal/vterm_harness.h"

namespace lorvan::termtest {

inline constexpr char kKeyBarStart[] = " F1=informatie";
inline constexpr char kQuitQuestion[] = "Stoppen met LORVAN. Zeker weten? (j/n)";

class EmulatedLorvanTest : public ::testing::Test {
protected:
    explicit EmulatedLorvanTest(double timeout) : timeout_(timeout) {}

    // Starts the program and waits for its key bar on row 25.
    ::testing::AssertionResult LaunchWith(const LaunchOptions& options) {
        std::string error;
        if (!session.Start(options, &error)) return ::testing::AssertionFailure() << error;
        if (!session.WaitForText(25, kKeyBarStart, timeout_)) {
            return ::testing::AssertionFailure() << "no key bar on row 25:\n" << session.ScreenText();
        }
        return ::testing::AssertionSuccess();
    }

    // Waits until the title names `line` as the one at the bottom and, when a
    // row is given, that row begins with `text` (the title is drawn first).
    ::testing::AssertionResult ShowsUntil(const std::string& line, int row = 0, const std::string& text = "") {
        const auto shown = [&] {
            return TitleNumber(session) == line && (row == 0 || session.RowText(row).starts_with(text));
        };
        if (session.WaitUntil(shown, timeout_)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "bottom line " << TitleNumber(session) << ", not " << line
                                             << (row == 0 ? "" : ", or row " + std::to_string(row) + " not \"" +
                                                                     text + "\"")
                                             << ":\n" << session.ScreenText();
    }

    ::testing::AssertionResult PressUntilBottomLine(Key key, const std::string& line) {
        session.Press(key);
        return ShowsUntil(line);
    }

    // ESC asks, j ends the program with exit code 0.
    void Quit() {
        session.Press(Key::kEscape);
        ASSERT_TRUE(session.WaitForText(25, kQuitQuestion, timeout_)) << session.ScreenText();
        session.Type("j");
        const auto exit = session.WaitForExit(timeout_);
        ASSERT_TRUE(exit.has_value()) << "still running:\n" << session.ScreenText();
        EXPECT_EQ(0, *exit);
    }

    // Over 100 numbered lines: the first page, then F1 frames the information
    // screen over it and a key puts the page back.
    void FirstPageAndTheInformationScreen() {
        EXPECT_EQ("23", TitleNumber(session));
        EXPECT_EQ("Regel 1", session.RowText(2).substr(0, 7));
        EXPECT_EQ("Regel 23", session.RowText(24).substr(0, 8));
        session.Press(Key::kF1);
        ASSERT_TRUE(session.WaitForText(2, "╔", timeout_)) << session.ScreenText();
        session.Type("x");
        ASSERT_TRUE(session.WaitForText(2, "Regel 1 ", timeout_)) << session.ScreenText();
        EXPECT_TRUE(session.WaitForText(25, kKeyBarStart, timeout_));
    }

    // 200 numbered lines, "koffiemolen" after the numbers of lines 40 and 150.
    void WriteCatalogOfTwoHits() {
        std::string catalog = test::NumberedLines(200);
        for (const std::string line : {"Regel 40\r\n", "Regel 150\r\n"}) {
            catalog.replace(catalog.find(line), line.size() - 2, line.substr(0, line.size() - 2) + " koffiemolen");
        }
        dir.Write("VORDANE.VDN", catalog);
    }

    // Over that catalog: Z KOFFIE shows line 40 on row 11 of its page,
    // Return line 150, Return again the not-found text until a key; then ESC j.
    void SearchEachHitOnAPageOfItsOwn() {
        session.Type("z");
        ASSERT_TRUE(session.WaitForText(25, "Zoeken naar:", timeout_)) << session.ScreenText();
        session.Type("KOFFIE");
        ASSERT_TRUE(session.WaitForText(25, "Zoeken naar: KOFFIE", timeout_)) << session.ScreenText();
        session.Press(Key::kEnter);
        ASSERT_TRUE(session.WaitForText(25, "Return voor volgende zoek", timeout_)) << session.ScreenText();
        ASSERT_TRUE(ShowsUntil("53", 11, "Regel 40 koffiemolen"));
        session.Press(Key::kEnter);
        ASSERT_TRUE(ShowsUntil("163", 11, "Regel 150 koffiemolen"));
        session.Press(Key::kEnter);
        ASSERT_TRUE(session.WaitForText(25, "Te zoeken tekst niet (meer) gevonden.", timeout_)) << session.ScreenText();
        session.Type("x");
        ASSERT_TRUE(session.WaitForText(25, kKeyBarStart, timeout_)) << session.ScreenText();
        Quit();
    }

    const double timeout_;
    test::TempDir dir;
    TerminalSession session;
};

}  // namespace lorvan::termtest

// What the end-to-end tests of a lorvan run by an emulator share (wine for
// lorvan.exe, qemu-user for the AArch64 build): a catalog directory, the
// session in a pseudo-terminal, and waits as long as the emulator needs.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"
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

    const double timeout_;
    test::TempDir dir;
    TerminalSession session;
};

}  // namespace lorvan::termtest

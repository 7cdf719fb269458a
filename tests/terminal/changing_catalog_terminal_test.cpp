// The real lorvan binary on a large catalog that changes after End has
// counted it: grown, rewritten in place, truncated mid-line. After each
// change Home and End show the file's real first and last lines with their
// real numbers, and G a line of the new contents. The catalog's lines are all
// 64 bytes (32 for the rewritten ones), so every number is known without
// reading the file back. Its size is LORVAN_CHANGING_CATALOG_MB megabytes
// (300 unless set).
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "terminal/vterm_harness.h"

namespace lorvan::termtest {
namespace {

constexpr double kTimeout = 10.0;
constexpr double kCountTimeout = 60.0;  // End over hundreds of MB, under sanitizers too
constexpr int64_t kLine = 64;
constexpr int64_t kNewLine = 32;

int64_t CatalogBytes() {
    const char* text = std::getenv("LORVAN_CHANGING_CATALOG_MB");
    const int64_t megabytes = text ? std::atoll(text) : 300;
    return (megabytes > 0 ? megabytes : 300) << 20;
}

// Line n of `width` bytes: "<word> n" with n in nine digits, letters, CR LF.
std::string LineOf(const char* word, int64_t n, int64_t width) {
    char head[32];
    const int length = std::snprintf(head, sizeof head, "%s %09lld ", word, static_cast<long long>(n));
    std::string line(head, static_cast<size_t>(length));
    for (int64_t i = line.size(); i < width - 2; ++i) line += static_cast<char>('a' + i % 26);
    return line + "\r\n";
}

// Writes lines first..last at the file offset, a few megabytes a write.
void WriteLines(int fd, int64_t offset, const char* word, int64_t first, int64_t last, int64_t width) {
    std::string block;
    for (int64_t n = first; n <= last; ++n) {
        block += LineOf(word, n, width);
        if (block.size() >= (4u << 20) || n == last) {
            ASSERT_EQ(static_cast<ssize_t>(block.size()), pwrite(fd, block.data(), block.size(), offset));
            offset += static_cast<int64_t>(block.size());
            block.clear();
        }
    }
}

// A day of its own after each change, so that no change falls within the
// clock's tick and the title's date tells each from the one before.
constexpr time_t kFirstTime = 1'800'000'000;  // January 2027
constexpr time_t kDay = 86'400;

void SetTime(const std::string& path, time_t seconds) {
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), times, 0));
}

// The date as the title shows it: " 5-03-2027".
std::string DateOf(time_t seconds) {
    struct tm local {};
    localtime_r(&seconds, &local);
    char text[40];
    std::snprintf(text, sizeof text, "%2d-%02d-%d", local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
    return text;
}

class LorvanChangingCatalog : public ::testing::Test {
protected:
    // The page ends at line `bottom` and row 24 begins with `text`.
    ::testing::AssertionResult Shows(int64_t bottom, const std::string& text, double seconds = kTimeout) {
        const std::string number = std::to_string(bottom);
        const bool shown = session.WaitUntil(
            [&] { return TitleNumber(session) == number && session.RowText(24).starts_with(text); }, seconds);
        if (shown) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "not line " << number << " \"" << text << "\" at the bottom:\n"
                                             << session.ScreenText();
    }

    ::testing::AssertionResult Press(Key key, int64_t bottom, const std::string& text, double seconds = kTimeout) {
        session.Press(key);
        return Shows(bottom, text, seconds);
    }

    ::testing::AssertionResult GoTo(int64_t line, const std::string& text) {
        session.Type("g");
        if (!session.WaitForText(25, "Naar Regel?", kTimeout)) {
            return ::testing::AssertionFailure() << "no G question:\n" << session.ScreenText();
        }
        session.Type(std::to_string(line));
        session.Press(Key::kEnter);
        return Shows(line, text, kCountTimeout);
    }

    // Home shows the first page, whose first row is `first`.
    ::testing::AssertionResult Home(const std::string& first) {
        session.Press(Key::kHome);
        const bool shown = session.WaitUntil(
            [&] { return TitleNumber(session) == "23" && session.RowText(2).starts_with(first); }, kCountTimeout);
        if (shown) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no first page of \"" << first << "\":\n" << session.ScreenText();
    }

    test::TempDir dir;
    TerminalSession session;
};

TEST_F(LorvanChangingCatalog, GrownRewrittenAndTruncatedAfterEndCountedIt) {
    const int64_t size = CatalogBytes() / kLine * kLine;
    const int64_t lines = size / kLine;
    const std::string path = dir.Path("VORDANE.VDN");
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    WriteLines(fd, 0, "Regel", 1, lines, kLine);
    SetTime(path, kFirstTime);

    LaunchOptions options;
    options.program = LORVAN_BINARY;
    options.directory = dir.path();
    std::string error;
    ASSERT_TRUE(session.Start(options, &error)) << error;
    ASSERT_TRUE(Shows(23, LineOf("Regel", 23, kLine).substr(0, 15)));
    ASSERT_TRUE(Press(Key::kEnd, lines, LineOf("Regel", lines, kLine).substr(0, 15), kCountTimeout));

    // Grown by a tenth: End and G reach the new lines.
    const int64_t added = lines / 10;
    WriteLines(fd, size, "Regel", lines + 1, lines + added, kLine);
    SetTime(path, kFirstTime + kDay);
    const int64_t grown = lines + added;
    ASSERT_TRUE(Press(Key::kEnd, grown, LineOf("Regel", grown, kLine).substr(0, 15), kCountTimeout));
    EXPECT_NE(std::string::npos, session.RowText(1).find(DateOf(kFirstTime + kDay))) << session.RowText(1);
    ASSERT_TRUE(GoTo(lines + 1000, LineOf("Regel", lines + 1000, kLine).substr(0, 15)));
    ASSERT_TRUE(Home("Regel 000000001"));
    ASSERT_TRUE(Press(Key::kEnd, grown, LineOf("Regel", grown, kLine).substr(0, 15)));

    // The first half rewritten in place with lines half as long: twice as many of them.
    const int64_t half = size / 2;
    WriteLines(fd, 0, "Nieuw", 1, half / kNewLine, kNewLine);
    SetTime(path, kFirstTime + 2 * kDay);
    const int64_t rewritten = half / kNewLine + (grown - half / kLine);
    ASSERT_TRUE(Home("Nieuw 000000001"));
    EXPECT_NE(std::string::npos, session.RowText(1).find(DateOf(kFirstTime + 2 * kDay))) << session.RowText(1);
    ASSERT_TRUE(Press(Key::kEnd, rewritten, LineOf("Regel", grown, kLine).substr(0, 15), kCountTimeout));
    ASSERT_TRUE(Press(Key::kPageUp, rewritten - 23, LineOf("Regel", grown - 23, kLine).substr(0, 15)));
    ASSERT_TRUE(GoTo(half / kNewLine - 5, LineOf("Nieuw", half / kNewLine - 5, kNewLine).substr(0, 15)));
    ASSERT_TRUE(GoTo(half / kNewLine + 10, LineOf("Regel", half / kLine + 10, kLine).substr(0, 15)));
    ASSERT_TRUE(Press(Key::kEnd, rewritten, LineOf("Regel", grown, kLine).substr(0, 15)));

    // Truncated at three quarters, ten bytes into a line: that piece is the last line.
    const int64_t cut = size / 4 * 3;
    ASSERT_EQ(0, ftruncate(fd, cut + 10));
    SetTime(path, kFirstTime + 3 * kDay);
    const int64_t truncated = half / kNewLine + (cut - half) / kLine + 1;
    const std::string piece = LineOf("Regel", cut / kLine + 1, kLine).substr(0, 10);
    ASSERT_TRUE(Home("Nieuw 000000001"));
    EXPECT_NE(std::string::npos, session.RowText(1).find(DateOf(kFirstTime + 3 * kDay))) << session.RowText(1);
    ASSERT_TRUE(Press(Key::kEnd, truncated, piece, kCountTimeout));
    EXPECT_EQ(piece + std::string(80 - piece.size(), ' '), session.RowText(24).substr(0, 80));
    ASSERT_TRUE(Press(Key::kUp, truncated - 1, LineOf("Regel", cut / kLine, kLine).substr(0, 15)));
    ASSERT_TRUE(GoTo(truncated - 1000, LineOf("Regel", cut / kLine + 1 - 1000, kLine).substr(0, 15)));
    close(fd);

    session.Press(Key::kEscape);
    ASSERT_TRUE(session.WaitForText(25, "Zeker weten? (j/n)", kTimeout)) << session.ScreenText();
    session.Type("j");
    const auto exit = session.WaitForExit(kTimeout);
    ASSERT_TRUE(exit.has_value());
    EXPECT_EQ(0, *exit);
}

}  // namespace
}  // namespace lorvan::termtest

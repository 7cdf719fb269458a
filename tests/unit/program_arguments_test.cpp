// The command line: which arguments run the viewer, which are answered with
// the help or the version, which are refused; and the texts of those answers.
#include "shell/program_arguments.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/page_display.h"

namespace lorvan {
namespace {

// Cuts the text at its new lines, which are not part of the results: "a\nb\n" gives "a" and "b",
// an empty text gives nothing. The results are views, valid only as long as the text's storage.
std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        // Without a last new line the rest still counts as a line, but the test fails. The break
        // is needed: npos + 1 wraps to 0, so nothing would be removed below and the loop would not
        // end.
        if (end == std::string_view::npos) {
            ADD_FAILURE() << "the text does not end in a new line: " << text;
            lines.push_back(text);
            break;
        }
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Whether word stands in line between blanks, '/' or ',' (so "S" is not the S of "ESC").
bool HasWord(std::string_view line, std::string_view word) {
    const auto apart = [&](size_t at) {
        return at >= line.size() || std::string_view(" /,").find(line[at]) != std::string_view::npos;
    };
    // Goes on after a hit inside another word: in "  ESC, S" the S at 3 follows an E and is passed
    // over, while the S at 7 stands between a blank and the line's end and counts.
    for (size_t at = line.find(word); at != std::string_view::npos; at = line.find(word, at + 1)) {
        if ((at == 0 || apart(at - 1)) && apart(at + word.size())) return true;
    }
    return false;
}

// An option is answered only when it is the sole argument and spelled in full; two options are
// refused even if each is valid alone, and so is an empty argument.
TEST(ProgramArguments, DecidesFromTheWholeCommandLine) {
    const struct {
        std::vector<const char*> argv;
        ProgramRequest request;
    } cases[] = {
        {{}, ProgramRequest::kRun},  // started with an empty argument list
        {{"lorvan"}, ProgramRequest::kRun},
        {{"--help"}, ProgramRequest::kRun},  // the program's own name is not an argument
        {{"lorvan", "--help"}, ProgramRequest::kHelp},
        {{"lorvan", "--version"}, ProgramRequest::kVersion},
        {{"lorvan", "-x"}, ProgramRequest::kRefuse},
        {{"lorvan", "--helpx"}, ProgramRequest::kRefuse},
        {{"lorvan", "--hel"}, ProgramRequest::kRefuse},
        {{"lorvan", "--HELP"}, ProgramRequest::kRefuse},
        {{"lorvan", "-h"}, ProgramRequest::kRefuse},
        {{"lorvan", "--version=1"}, ProgramRequest::kRefuse},
        {{"lorvan", "--"}, ProgramRequest::kRefuse},
        {{"lorvan", ""}, ProgramRequest::kRefuse},
        {{"lorvan", "VORDANE.VDN"}, ProgramRequest::kRefuse},
        {{"lorvan", "--help", "--version"}, ProgramRequest::kRefuse},
        {{"lorvan", "--version", "--version"}, ProgramRequest::kRefuse},
        {{"lorvan", "--help", "-x"}, ProgramRequest::kRefuse},
        {{"lorvan", "-x", "--help"}, ProgramRequest::kRefuse},
    };
    for (const auto& c : cases) {
        // A copy, because the null pointer is added to it. The count passed below comes from
        // c.argv, so it leaves the null out; for the empty list that is a count of 0 and an array
        // holding just the null.
        std::vector<const char*> argv = c.argv;
        std::string shown;
        for (const char* arg : argv) shown += std::string("'") + arg + "' ";
        SCOPED_TRACE(shown);
        argv.push_back(nullptr);  // argv[argc] is a null pointer, as the system passes it
        EXPECT_EQ(c.request, ReadProgramArguments(static_cast<int>(c.argv.size()), argv.data()));
    }
}

TEST(ProgramArguments, HelpOnStandardOutputInLinesOfAtMost80Columns) {
    const RequestAnswer help = AnswerRequest(ProgramRequest::kHelp);
    EXPECT_FALSE(help.toStandardError);
    EXPECT_EQ(0, help.exitCode);
    for (const std::string_view line : Lines(help.text)) {
        SCOPED_TRACE(std::string(line));
        // Bytes equal columns only because the next check holds every character to printable
        // ASCII.
        EXPECT_LE(line.size(), 80u);
        // A byte above 0x7F fails whether char is signed (negative, so below ' ') or unsigned
        // (above '~'). Tabs fail too. The cast prints the code instead of the raw byte.
        for (const char c : line) EXPECT_TRUE(c >= ' ' && c <= '~') << "not printable ASCII: " << int(c);
    }
    EXPECT_TRUE(help.text.starts_with("Gebruik: lorvan [--help | --version]\n")) << help.text;
    // What the program shows, and where it is started.
    EXPECT_NE(std::string_view::npos, help.text.find("catalogus VORDANE.VDN")) << help.text;
    EXPECT_NE(std::string_view::npos, help.text.find("in de directory waarin VORDANE.VDN staat")) << help.text;
}

// Gives one part more than there are separators: "G, Z, V" split at ", " gives three parts, and a
// text without the separator comes back whole as a single part.
std::vector<std::string_view> Split(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> parts;
    for (size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator)) {
        parts.push_back(text.substr(0, at));
        text.remove_prefix(at + separator.size());
    }
    parts.push_back(text);
    return parts;
}

TEST(ProgramArguments, HelpNamesEachKeyWithWhatItDoes) {
    // Rows of the key table: "  G, Z, V    naar een regel, zoeken, verder zoeken";
    // keys listed with commas take the descriptions in the same order.
    const std::regex row("  (\\S.*?\\S)  +(\\S.*)");
    const struct {
        std::string_view key;
        std::string_view does;
    } keys[] = {
        {"PgUp", "bladzijde"},
        {"PgDn", "bladzijde"},
        {"Home", "eerste"},
        {"End", "laatste"},
        {"omhoog", "regel"},
        {"omlaag", "regel"},
        {"G", "naar een regel"},
        {"Z", "zoeken"},
        {"V", "verder zoeken"},
        {"R", "rollen"},
        {"S", "de snelheid van het rollen"},
        {"F1", "informatie"},
        {"ESC", "stoppen"},
        {"--help", "deze tekst"},
        {"--version", "versie"},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(std::string(k.key));
        int found = 0;
        // The lines are used after the temporary answer is gone, so its text has to view storage
        // that outlives it.
        for (const std::string_view line : Lines(AnswerRequest(ProgramRequest::kHelp).text)) {
            // The usage line does not count for --help or --version: the brackets beside them are
            // not among the characters HasWord accepts as a boundary.
            if (!HasWord(line, k.key)) continue;
            ++found;
            std::match_results<std::string_view::const_iterator> parts;
            // At least two blanks must part keys from description; single blanks stay inside
            // either column. The key column needs two characters or more, so a row for one
            // single-letter key would not match. An ASSERT, since the parts read below exist only
            // after a match.
            ASSERT_TRUE(std::regex_match(line.begin(), line.end(), parts, row)) << line;
            const std::string_view named(parts[1].first, parts[1].second);
            const std::string_view does(parts[2].first, parts[2].second);
            const std::vector<std::string_view> listed = Split(named, ", ");
            // A lone entry, which includes names joined by '/', has free text beside it, so the
            // expected words need only occur somewhere in it.
            if (listed.size() == 1) {
                EXPECT_NE(std::string_view::npos, does.find(k.does)) << line;
                continue;
            }
            const std::vector<std::string_view> descriptions = Split(does, ", ");
            // Pairing goes by position, so a description in such a row can't contain ", " itself:
            // it would be split in two and the counts would differ.
            ASSERT_EQ(listed.size(), descriptions.size()) << line;
            for (size_t i = 0; i < listed.size(); ++i) {
                if (listed[i] == k.key) {
                    // Compared whole, not searched: "verder zoeken" contains "zoeken" and would
                    // otherwise pass as the description of Z.
                    EXPECT_EQ(k.does, descriptions[i]) << line;
                }
            }
        }
        // Exactly one line per key: 0 means the help leaves it out, 2 that it is described twice
        // or its name also turns up as a word elsewhere.
        EXPECT_EQ(1, found) << "lines naming the key";
    }
}

TEST(ProgramArguments, HelpNamesEveryKeyOfTheKeyBar) {
    // The key bar reads " F1=informatie  Z=zoeken ... PgUp/PgDn/Home/End=blader  ESC=DOS  ".
    const std::string_view help = AnswerRequest(ProgramRequest::kHelp).text;
    // Captures the run before each '=' that has no blank or '=' in it, so
    // "PgUp/PgDn/Home/End=blader" yields the four names together, to be taken apart at '/' below.
    const std::regex binding("([^ =]+)=");
    // The iterator and the key views point into this string, so it must live through the whole
    // loop.
    const std::string bar(kKeyBarText);
    int named = 0;
    for (auto it = std::sregex_iterator(bar.begin(), bar.end(), binding); it != std::sregex_iterator(); ++it) {
        std::string_view keys((*it)[1].first, (*it)[1].second);
        while (!keys.empty()) {
            const std::string_view key = keys.substr(0, keys.find('/'));
            // Removes the key and its '/'. The last key has none: for "End" the length plus one is
            // 4 but only 3 characters remain, and the limit keeps remove_prefix within the view,
            // leaving it empty to end the loop.
            keys.remove_prefix(std::min(keys.size(), key.size() + 1));
            SCOPED_TRACE(std::string(key));
            ++named;
            bool shown = false;
            for (const std::string_view line : Lines(help)) shown = shown || HasWord(line, key);
            EXPECT_TRUE(shown) << help;
        }
    }
    // Guards against an empty pass: if the pattern matched nothing in the bar, the loop would
    // check no key and still succeed. A key added to or taken from the bar changes this number.
    EXPECT_EQ(8, named) << "keys read from the key bar: " << bar;
}

TEST(ProgramArguments, VersionIsOneLineOnStandardOutput) {
    const RequestAnswer version = AnswerRequest(ProgramRequest::kVersion);
    EXPECT_FALSE(version.toStandardError);
    EXPECT_EQ(0, version.exitCode);
    const std::string text(version.text);
    // regex_match has to cover the whole text, so anything after the third number other than the
    // one new line fails.
    EXPECT_TRUE(std::regex_match(text, std::regex("lorvan [0-9]+\\.[0-9]+\\.[0-9]+\n"))) << text;
}

TEST(ProgramArguments, RefusalIsOneLineOnStandardErrorWithCodeTwo) {
    const RequestAnswer refused = AnswerRequest(ProgramRequest::kRefuse);
    EXPECT_TRUE(refused.toStandardError);
    EXPECT_EQ(2, refused.exitCode);
    EXPECT_EQ("lorvan: geen argumenten nodig; start het programma in de directory van VORDANE.VDN.\n",
              refused.text);
}

TEST(ProgramArguments, AnswerNotWrittenIsOneLine) {
    // Lines also reports a missing new line at the end, so this asks for exactly one, in last
    // place.
    EXPECT_EQ(1u, Lines(kAnswerNotWrittenText).size());
    EXPECT_TRUE(kAnswerNotWrittenText.starts_with("lorvan: ")) << kAnswerNotWrittenText;
}

}  // namespace
}  // namespace lorvan

// Start-up in directories the system makes awkward: one deeper than the
// system's path limit, one that may not be searched or read, one removed while
// the program was started in it, and entries whose time has no DOS date.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/faulty_files.h"
#include "support/fresh_program.h"
#include "support/scenario.h"
#include "support/text_files.h"
#include "viewer/page_display.h"

namespace lorvan::test {
namespace {

const std::string kNoFiles = "Geen files gevonden in de opgegeven directory van opgegeven filenaam.";
const std::string kDriveMessage = " Drive / niet gereed of bestaat niet.";
const std::string kNoDate = std::string("??-") + "??-??";
const std::string kNoFullDate = std::string("??-") + "??-????";

std::string KeyBar() {
    std::string bar(kKeyBarText);
    while (!bar.empty() && bar.back() == ' ') bar.pop_back();
    return bar;
}

// What the user saw first, and how the run ended.
struct FirstScreen {
    ScenarioResult result;
    ScenarioResult first;
};

FirstScreen RunHere(const std::string& dir) {
    WaitScreens waits;
    FirstScreen run;
    run.result = RunScenario(dir, Quit(), 3, nullptr, waits.Probe());
    run.first = waits.At(0);
    return run;
}

class DirectoriesTest : public FreshProgramTest {
protected:
    TempDir dir;
};

// A directory whose absolute path is longer than the system takes in one call
// (60 levels of 100-character names, made one level at a time): the catalog
// is found, opened and shown, and the title shows the path cut at column 80.
TEST_F(DirectoriesTest, CatalogDeeperThanThePathLimit) {
    const WorkingDirectory back(".");  // held as a handle: it comes back from anywhere
    ASSERT_EQ(0, chdir(dir.path().c_str()));
    std::string fullPath = dir.path();
    const int levels = 60;
    for (int level = 0; level < levels; ++level) {
        const std::string name = std::to_string(level) + std::string(100 - std::to_string(level).size(), 'd');
        ASSERT_EQ(0, mkdir(name.c_str(), 0755)) << level;
        ASSERT_EQ(0, chdir(name.c_str())) << level;
        fullPath += name + "/";
    }
    ASSERT_GT(fullPath.size(), 4096u);
    {
        const int fd = open("VORDANE.VDN", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        const std::string text = NumberedLines(30);
        ASSERT_EQ(static_cast<ssize_t>(text.size()), write(fd, text.data(), text.size()));
        close(fd);
    }

    const FirstScreen run = RunHere(".");

    // Taken down again level by level: no single path reaches the bottom.
    EXPECT_EQ(0, unlink("VORDANE.VDN"));
    for (int level = levels - 1; level >= 0; --level) {
        const std::string name = std::to_string(level) + std::string(100 - std::to_string(level).size(), 'd');
        ASSERT_EQ(0, chdir(".."));
        EXPECT_EQ(0, rmdir(name.c_str()));
    }

    EXPECT_EQ(0, run.result.exitCode);
    // Row 1 to column 71, before the line number at 72: the start of the path.
    EXPECT_EQ((" " + fullPath).substr(0, 71), run.first.Row(1).substr(0, 71));
    EXPECT_EQ("Regel 1", run.first.Text(2));
    EXPECT_EQ("Regel 23", run.first.Text(24));
    EXPECT_EQ(KeyBar(), run.first.Text(25)) << "no start-up message";
}

struct PermissionCase {
    const char* what;
    bool listingRefused;  // the directory may not be read
    int freeSpaceError;   // what the free-space query answers
    const char* shownName;
    std::string message;  // row 25; empty: the key bar
};

// A directory that may not be searched or read still has a file system that
// answers: its drive is ready, and what the directory search finds (nothing,
// when it may not read the names) is what is reported. Only a file system
// that does not answer makes the drive unusable.
TEST_F(DirectoriesTest, RefusedPermissionIsAnAnswer) {
    const PermissionCase cases[] = {
        {"free space refused", false, EACCES, "VORDANE.VDN", ""},
        {"free space not permitted", false, EPERM, "VORDANE.VDN", ""},
        {"free space and listing refused", true, EACCES, "geen", kNoFiles},
        {"listing refused", true, 0, "geen", kNoFiles},
        {"file system failing", false, EIO, "VORDANE.VDN", kDriveMessage},
    };
    dir.Write("VORDANE.VDN", NumberedLines(30));
    for (const PermissionCase& c : cases) {
        SCOPED_TRACE(c.what);
        const FaultScope scope;
        const PermissionCase* current = &c;
        Faults().fails = [current](FileOp op, uint64_t) {
            return (op == FileOp::FreeSpace && current->freeSpaceError != 0) ||
                   (op == FileOp::ListDirectory && current->listingRefused);
        };
        Faults().error = c.freeSpaceError != 0 ? c.freeSpaceError : EACCES;
        const FirstScreen run = RunHere(dir.path());

        EXPECT_EQ(0, run.result.exitCode);
        const std::string title = run.first.Text(1);
        EXPECT_EQ(" " + dir.path() + c.shownName + " ", title.substr(0, dir.path().size() + 2 + std::string(c.shownName).size()))
            << title;
        EXPECT_EQ(c.message.empty() ? KeyBar() : c.message, run.first.Text(25));
        EXPECT_EQ(std::string(c.shownName) == "geen" ? "" : "Regel 1", run.first.Text(2));
    }
}

// Out of descriptors (EMFILE, ENFILE) the catalog is not missing: the
// listing that cannot be made finds nothing, and the program reports the
// open it then tries, as for any file that cannot be opened.
TEST_F(DirectoriesTest, OutOfDescriptorsIsAnOpenFailureNotAMissingCatalog) {
    dir.Write("VORDANE.VDN", NumberedLines(30));
    for (const int error : {EMFILE, ENFILE}) {
        SCOPED_TRACE(error);
        const FaultScope scope;
        Faults().fails = [](FileOp op, uint64_t) { return op == FileOp::ListDirectory || op == FileOp::Open; };
        Faults().error = error;
        const FirstScreen run = RunHere(dir.path());
        EXPECT_EQ(0, run.result.exitCode);
        EXPECT_TRUE(run.first.Text(1).starts_with(" " + dir.path() + "VORDANE.VDN ")) << run.first.Text(1);
        EXPECT_EQ(" File " + dir.path() + "VORDANE.VDN kon niet geopend worden.", run.first.Text(25));
    }
    // A listing refused for want of descriptors alone: the catalog opens.
    const FaultScope scope;
    Faults().fails = [](FileOp op, uint64_t) { return op == FileOp::ListDirectory; };
    Faults().error = EMFILE;
    const FirstScreen run = RunHere(dir.path());
    EXPECT_EQ("Regel 1", run.first.Text(2));
}

// A file whose time lies outside 1980-2107 has no DOS date. Found by the
// fallback search and then not openable, its title shows the unknown date the
// open shows for it, never a made-up " 0-00-1980".
TEST_F(DirectoriesTest, TimeWithoutADosDateIsUnknownOnTheTitle) {
    const struct {
        const char* what;
        time_t seconds;
    } times[] = {
        {"1970", 15552000},      // mid-1970
        {"2110", 4418064000},    // mid-2110
    };
    for (const auto& t : times) {
        SCOPED_TRACE(t.what);
        TempDir here;
        here.Write("old.txt", NumberedLines(5));
        const struct timespec stamps[2] = {{t.seconds, 0}, {t.seconds, 0}};
        ASSERT_EQ(0, utimensat(AT_FDCWD, here.Path("old.txt").c_str(), stamps, 0));
        const std::string expected = " " + here.path() + "old.txt " + kNoFullDate;

        FirstScreen opened, refused;
        {
            const FaultScope scope;
            opened = RunHere(here.path());
        }
        {
            const FaultScope scope;
            Faults().fails = [](FileOp op, uint64_t) { return op == FileOp::Open; };
            Faults().error = EACCES;
            refused = RunHere(here.path());
        }
        EXPECT_EQ(expected, opened.first.Text(1).substr(0, expected.size()));
        EXPECT_EQ("Regel 1", opened.first.Text(2));
        EXPECT_EQ(expected, refused.first.Text(1).substr(0, expected.size()));
        EXPECT_EQ("", refused.first.Text(2));
        EXPECT_EQ(kNoFiles, refused.first.Text(25));
    }
}

// Started in a directory that was removed: the program looks in it (empty),
// names it "./", and opens nothing of the directory around it.
TEST_F(DirectoriesTest, RemovedStartDirectoryIsTheOneSearched) {
    dir.Write("geen", "the parent's file named like the missing one\n");
    dir.Write("VORDANE.VDN", NumberedLines(30));
    dir.MakeDir("gone");
    const WorkingDirectory back(".");  // held as a handle: it comes back from anywhere
    ASSERT_EQ(0, chdir(dir.Path("gone").c_str()));
    ASSERT_EQ(0, rmdir(dir.Path("gone").c_str()));

    const FirstScreen run = RunHere(".");

    EXPECT_EQ(0, run.result.exitCode);
    EXPECT_EQ(" ./geen " + kNoDate, run.first.Text(1).substr(0, 8 + kNoDate.size()));
    for (int row = 2; row <= 24; ++row) EXPECT_EQ("", run.first.Text(row)) << "row " << row;
    EXPECT_EQ(kNoFiles, run.first.Text(25));
}

}  // namespace
}  // namespace lorvan::test

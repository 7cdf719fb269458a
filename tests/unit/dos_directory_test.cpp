// The directory services on a real directory: the order of the entries,
// wildcards and case, the attribute of every kind of entry and which entries a
// request lets through, the current directory and the free space of a drive.
#include "platform/dos_directory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/fresh_program.h"
#include "support/special_files.h"
#include "support/scenario.h"

namespace lorvan {
namespace {

using Found = std::vector<std::pair<std::string, int>>;  // name and attribute

// Gives each test its own temporary directory in dir, without a trailing separator, and puts the
// current directory back afterwards, since some tests change it.
class DosDirectoryTest : public test::FreshProgramTest {
protected:
    void SetUp() override {
        test::StartFreshProgram(nullptr);
        dir = tempDir.path();
        dir.pop_back();  // the tests add the separator themselves
        // With a null buffer getcwd allocates the result itself, so it is copied into savedCwd and
        // freed here.
        char* cwd = getcwd(nullptr, 0);
        ASSERT_NE(cwd, nullptr);
        savedCwd = cwd;
        std::free(cwd);
    }
    void TearDown() override {
        // The current directory belongs to the whole process. Without this step, relative paths in
        // later tests would start from this test's directory.
        ASSERT_EQ(chdir(savedCwd.c_str()), 0);
    }

    // Creates or overwrites a file and returns its full path. The stream is a temporary that
    // closes at the end of its statement, so the bytes are in the file before the path is used.
    // The name may hold a subdirectory, which must already exist.
    std::string Write(const std::string& name, const std::string& bytes = "x") {
        const std::string path = dir + "/" + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // The standard directory: one entry of every kind.
    void MakeMixedDirectory() {
        Write("b.txt", "12345");
        Write("A.TXT");
        Write("c");
        Write(".hidden");
        // Mode 0444 takes away write permission, which is what the search is expected to show as
        // the read-only bit.
        chmod(Write("ro.dat").c_str(), 0444);
        ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);
        ASSERT_EQ(mkdir((dir + "/.git").c_str(), 0755), 0);
        test::MakeFifo(dir + "/pipe");
        // This link has no target. It appears in none of the expected lists, whatever the request.
        test::MakeLink("nowhere", dir + "/dangling");
        test::MakeLink("sub", dir + "/tosub");
        test::MakeLink("b.txt", dir + "/tofile");
    }

    // Every entry one search returns, in the order it returns them.
    static Found Search(const std::string& path, uint8_t attributes) {
        // Any non-zero DosError ends the loop, so a search that fails at once and one that finds
        // nothing both give an empty list.
        Found found;
        SearchRecord record;
        for (FindFirst(path, attributes, record); DosError == 0; FindNext(record)) {
            found.emplace_back(record.name, record.attribute);
            // Stops a search that never reports its end from hanging the test run.
            if (found.size() > 100) break;
        }
        return found;
    }

    test::TempDir tempDir;
    std::string dir;
    std::string savedCwd;
};

TEST_F(DosDirectoryTest, RequestDecidesWhichEntriesQualify) {
    MakeMixedDirectory();
    // These are ints because Found stores attributes as int. Links carry the attribute of their
    // target: tofile counts as a plain file and tosub as a directory.
    const int archive = kAttrArchive, ro = kAttrReadOnly | kAttrArchive, hiddenFile = kAttrHidden | kAttrArchive;
    const int directory = kAttrDirectory, hiddenDir = kAttrHidden | kAttrDirectory, system = kAttrSystem;
    struct Case {
        uint8_t request;
        Found expected;
    };
    const std::vector<Case> cases = {
        // Plain files only, whatever the read-only and archive bits ask.
        {0x00, {{"A.TXT", archive}, {"b.txt", archive}, {"c", archive}, {"ro.dat", ro}, {"tofile", archive}}},
        {0x21, {{"A.TXT", archive}, {"b.txt", archive}, {"c", archive}, {"ro.dat", ro}, {"tofile", archive}}},
        {kAttrVolumeLabel,
         {{"A.TXT", archive}, {"b.txt", archive}, {"c", archive}, {"ro.dat", ro}, {"tofile", archive}}},
        {kAttrHidden,
         {{".hidden", hiddenFile}, {"A.TXT", archive}, {"b.txt", archive}, {"c", archive}, {"ro.dat", ro},
          {"tofile", archive}}},
        {kAttrSystem,
         {{"A.TXT", archive}, {"b.txt", archive}, {"c", archive}, {"pipe", system}, {"ro.dat", ro},
          {"tofile", archive}}},
        {kAttrDirectory,
         {{"A.TXT", archive}, {"b.txt", archive}, {"c", archive}, {"ro.dat", ro}, {"sub", directory},
          {"tofile", archive}, {"tosub", directory}}},
        // A hidden directory needs both bits.
        {kAttrHidden | kAttrSystem | kAttrDirectory,
         {{".git", hiddenDir}, {".hidden", hiddenFile}, {"A.TXT", archive}, {"b.txt", archive}, {"c", archive},
          {"pipe", system}, {"ro.dat", ro}, {"sub", directory}, {"tofile", archive}, {"tosub", directory}}},
    };
    // All requests search the same directory, so the lists differ only by the requested bits. The
    // trace names the failing request.
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.request));
        EXPECT_EQ(Search(dir + "/*.*", c.request), c.expected);
    }
}

TEST_F(DosDirectoryTest, RecordCarriesSizeAndDateOfTheEntry) {
    const std::string path = Write("data.bin", std::string(1234, 'z'));
    // The odd second is deliberate: the packed date counts in steps of two seconds, so 31 is
    // stored as 15 and comes back as 30.
    test::SetModified(path, test::LocalTime(1994, 6, 17, 9, 41, 31));
    ASSERT_EQ(mkdir((dir + "/old").c_str(), 0755), 0);
    // Time 0 falls in 1969 or 1970 depending on the time zone, and both lie before 1980, where the
    // packed date begins.
    test::SetModified(dir + "/old", 0);

    SearchRecord record;
    FindFirst(dir + "/DATA.BIN", 0, record);
    ASSERT_EQ(DosError, 0);
    EXPECT_EQ(record.name, "data.bin");  // as on disk, not as asked
    EXPECT_EQ(record.size, 1234);
    DateTime d;
    UnpackDateTime(record.time, d);
    EXPECT_EQ(std::vector<int>({d.year, d.month, d.day, d.hour, d.minute, d.second}),
              std::vector<int>({1994, 6, 17, 9, 41, 30}));

    FindFirst(dir + "/old", kAttrDirectory, record);
    ASSERT_EQ(DosError, 0);
    EXPECT_EQ(record.time, 0u);  // 1970 has no DOS date
    EXPECT_EQ(record.size, 0);
}

TEST_F(DosDirectoryTest, EntriesComeInByteOrderOfTheirNames) {
    // The names are created out of order, so the order of creation cannot pass for sorting. Bytes
    // compare as unsigned: B is 0x42, _ is 0x5F, a is 0x61, ~ is 0x7E and the accented name starts
    // with 0xC3. A signed comparison would put that last name first.
    for (const char* name : {"b", "a", "Z", "_", "\xC3\xA9t\xC3\xA9", "a0", "B", "~"}) Write(name);
    const Found expected = {{"B", kAttrArchive}, {"Z", kAttrArchive}, {"_", kAttrArchive},
                            {"a", kAttrArchive}, {"a0", kAttrArchive}, {"b", kAttrArchive},
                            {"~", kAttrArchive}, {"\xC3\xA9t\xC3\xA9", kAttrArchive}};
    EXPECT_EQ(Search(dir + "/*", 0), expected);
}

TEST_F(DosDirectoryTest, MaskSelectsByWildcardsWithoutRegardToCase) {
    for (const char* name : {"VORDANE.VDN", "vordane.vdn.bak", "Vordane", "notes.txt", "a.b.c"}) Write(name);
    struct Case {
        std::string mask;
        std::vector<std::string> names;
    };
    // Case is ignored for matching but not for sorting, so upper-case names still come first. A
    // star also runs across dots, which lets v* find vordane.vdn.bak, while *.vdn rejects it
    // because the name must end there. Four question marks cannot cover the five letters of notes,
    // but five can.
    const std::vector<Case> cases = {
        {"vordane.VDN", {"VORDANE.VDN"}},
        {"*.vdn", {"VORDANE.VDN"}},
        {"VORDANE.*", {"VORDANE.VDN", "Vordane", "vordane.vdn.bak"}},
        {"v*", {"VORDANE.VDN", "Vordane", "vordane.vdn.bak"}},
        {"*.*", {"VORDANE.VDN", "Vordane", "a.b.c", "notes.txt", "vordane.vdn.bak"}},
        {"????.TXT", {}},
        {"?????.TXT", {"notes.txt"}},
        {"nothing*", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        std::vector<std::string> names;
        for (const auto& [name, attribute] : Search(dir + "/" + c.mask, 0)) names.push_back(name);
        EXPECT_EQ(names, c.names);
    }
}

TEST_F(DosDirectoryTest, SearchWithoutDirectoryLooksInTheCurrentOne) {
    Write("here.txt");
    ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);
    Write("sub/there.txt");
    ASSERT_EQ(chdir(dir.c_str()), 0);
    // The mask applies to one directory only: there.txt in sub also fits it but is not returned.
    EXPECT_EQ(Search("*.txt", 0), Found({{"here.txt", kAttrArchive}}));
    EXPECT_EQ(Search("sub/*.txt", 0), Found({{"there.txt", kAttrArchive}}));
}

TEST_F(DosDirectoryTest, ReportsNoMoreFilesAndUnreadableDirectories) {
    Write("only.txt");
    SearchRecord record;
    // A first search without a match reports the same code as the end of a running search, so
    // callers need only one test for both.
    FindFirst(dir + "/none.*", 0, record);
    EXPECT_EQ(DosError, kDosNoMoreFiles);

    FindFirst(dir + "/*", 0, record);
    ASSERT_EQ(DosError, 0);
    FindNext(record);
    EXPECT_EQ(DosError, kDosNoMoreFiles);
    // Asking again after the end is allowed and gives the same answer.
    FindNext(record);
    EXPECT_EQ(DosError, kDosNoMoreFiles);
    EXPECT_EQ(record.name, "only.txt");  // the last entry found stays in the record

    FindFirst(dir + "/missing/*.*", 0, record);
    EXPECT_EQ(DosError, kDosPathNotFound);
    // A regular file used as a directory is reported like a directory that does not exist.
    FindFirst(dir + "/only.txt/*.*", 0, record);
    EXPECT_EQ(DosError, kDosPathNotFound);
    // The failed FindFirst left no search to continue. Only failure is required here, not a
    // particular code.
    FindNext(record);
    EXPECT_NE(DosError, 0);
}

TEST_F(DosDirectoryTest, EntryRemovedDuringTheSearchIsPassedOver) {
    for (const char* name : {"1", "2", "3"}) Write(name);
    SearchRecord record;
    FindFirst(dir + "/*", 0, record);
    ASSERT_EQ(DosError, 0);
    EXPECT_EQ(record.name, "1");
    // By name order 2 is the next entry due, so removing it now makes the search meet a name that
    // no longer exists. It must go on to 3 instead of ending or reporting an error.
    ASSERT_EQ(unlink((dir + "/2").c_str()), 0);
    FindNext(record);
    ASSERT_EQ(DosError, 0);
    EXPECT_EQ(record.name, "3");
}

TEST(MatchesMaskTest, DosWildcards) {
    struct Case {
        const char* name;
        const char* mask;
        bool matches;
    };
    const Case cases[] = {
        {"VORDANE.VDN", "VORDANE.VDN", true},
        {"vordane.vdn", "VORDANE.VDN", true},
        {"VORDANE.VDN", "vordane.vdn", true},
        {"VORDANE.VD", "VORDANE.VDN", false},
        {"VORDANE.VDNX", "VORDANE.VDN", false},
        {"anything", "*", true},
        {"a.b", "*", true},
        {"a.b", "*.*", true},
        {"README", "*.*", true},  // no dot: an empty extension
        {"README", "README.*", true},
        {"README", "*.", true},
        {"a.txt", "*.", false},
        {".profile", "*.*", true},
        {"a.txt", "*.TXT", true},
        {"a.txt.gz", "*.TXT", false},
        {"a.txt.gz", "*.GZ", true},
        {"ab.txt", "?b.txt", true},
        {"b.txt", "?b.txt", false},  // '?' takes nothing only where the name part ends
        {"a.txt", "a?.txt", true},
        {"a.txt", "a??.txt", true},
        {"abc.txt", "a?.txt", false},
        {"a.txt", "a.t?t", true},
        {"a.tt", "a.t?t", false},
        {"a.tx", "a.tx?", true},
        {"A1B2", "a?b?", true},
        {"x", "", false},
        {"ab", "a*b*", true},
        {"aXbY", "a*b*", true},
        {"Xab", "a*b*", false},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*c", false},
        {"caf\xC3\xA9", "CAF\xC3\xA9", true},
        {"caf\xC3\xA9", "CAF\xC3\x89", false},  // only a to z change case
        {"[x]", "[x]", true},
        {"a", "[a]", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchesMask(c.name, c.mask), c.matches) << '"' << c.name << "\" against \"" << c.mask << '"';
    }
}

TEST_F(DosDirectoryTest, CurrentDirectoryEndsInSlashOnlyAtTheRoot) {
    std::string current;
    ASSERT_EQ(chdir(dir.c_str()), 0);
    char real[PATH_MAX];
    // The temporary path may contain symbolic links, while the system reports the current
    // directory with links resolved, so the expected path is resolved too.
    ASSERT_NE(realpath(dir.c_str(), real), nullptr);
    CurrentDirectory(0, current);
    EXPECT_EQ(current, real);
    // A drive number is its letter minus 64, so A is 1 and the slash is 47 - 64 = -17. It must
    // name the same directory as 0, the current drive.
    CurrentDirectory('/' - 64, current);
    EXPECT_EQ(current, real);

    ASSERT_EQ(chdir("/"), 0);
    CurrentDirectory(0, current);
    EXPECT_EQ(current, "/");
}

// A directory removed while the program is in it has no path, but it is still
// the one to search: "./", through the handle, empty; never the root.
TEST_F(DosDirectoryTest, CurrentDirectoryThatIsGoneIsStillTheOneSearched) {
    // This file lies in the parent, so a search that fell back to the parent would find it and not
    // report an empty directory.
    Write("elsewhere.txt");
    const std::string gone = dir + "/gone";
    ASSERT_EQ(mkdir(gone.c_str(), 0755), 0);
    ASSERT_EQ(chdir(gone.c_str()), 0);
    ASSERT_EQ(rmdir(gone.c_str()), 0);
    // The starting text shows that CurrentDirectory really stores a result when there is no path.
    std::string current = "unchanged";
    CurrentDirectory(0, current);
    EXPECT_EQ(current, "./");
    SearchRecord record;
    FindFirst(current + "*.*", kAttrReadOnly | kAttrArchive, record);
    EXPECT_EQ(DosError, kDosNoMoreFiles);
    // The first character is now a dot, giving 46 - 64 = -18. This drive number must give a free
    // space too, not the -1 of an unknown drive.
    EXPECT_GE(DriveFreeSpace(current[0] - 64), 0);
}

TEST_F(DosDirectoryTest, FreeSpaceOnlyForTheSlashDrive) {
    ASSERT_EQ(chdir(dir.c_str()), 0);
    struct statvfs fs;
    ASSERT_EQ(statvfs(".", &fs), 0);
    const int64_t free = DriveFreeSpace('/' - 64);
    EXPECT_GE(free, 0);
    // Free space can change between two calls, so only the bounds are tested: not negative and not
    // above the size of the file system. The factors are widened first so the product is computed
    // in 64 bits.
    EXPECT_LE(free, static_cast<int64_t>(fs.f_blocks) * static_cast<int64_t>(fs.f_frsize));
    // These become drives 1, 3, 26 and 33. The result is -1 and not 0, which would mean a full
    // disk.
    for (char letter : {'A', 'C', 'Z', 'a'}) EXPECT_EQ(DriveFreeSpace(letter - 64), -1) << letter;
}

}  // namespace
}  // namespace lorvan

// Path splitting for DOS-style and POSIX paths, the drive box, and finding the
// catalog (or the first plain file) in real temporary directories.
#include "shell/catalog_location.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>

#include "platform/console.h"
#include "platform/scripted_backend.h"
#include "screenkit/saved_screen.h"
#include "support/fresh_program.h"
#include "support/special_files.h"
#include "support/scenario.h"
#include "support/screen.h"
#include "viewer/viewer_state.h"

namespace lorvan {
namespace {

struct QualifyCase {
    const char* name;
    const char* base;
    const char* dir;
    const char* mask;
};

const QualifyCase kDosCases[] = {
    // No drive, no directory: the base, with its backslash added once.
    {"VORDANE.VDN", "C:\\WORK\\", "C:\\WORK\\", "VORDANE.VDN"},
    {"VORDANE.VDN", "C:\\WORK", "C:\\WORK\\", "VORDANE.VDN"},
    {"VORDANE.VDN", "C:\\", "C:\\", "VORDANE.VDN"},
    // A leading backslash: the base's drive in front.
    {"\\DATA\\CAT.TXT", "C:\\WORK", "C:\\DATA\\", "CAT.TXT"},
    {"\\", "E:\\WORK", "E:\\", ""},
    // A drive without a directory: that drive's root.
    {"D:CAT.TXT", "C:\\WORK", "D:\\", "CAT.TXT"},
    {"D:", "C:\\WORK", "D:\\", ""},
    // A directory after the colon without a backslash: from that drive's root.
    {"D:DATA\\CAT.TXT", "C:\\WORK", "D:\\DATA\\", "CAT.TXT"},
    {"d:data\\sub\\*.*", "C:\\WORK", "d:\\data\\sub\\", "*.*"},
    // Drive, colon and backslash: unchanged.
    {"D:\\DATA\\CAT.TXT", "C:\\WORK", "D:\\DATA\\", "CAT.TXT"},
    {"D:\\", "C:\\WORK", "D:\\", ""},
    // A relative directory: after the base; no case change, no "." or ".." resolved.
    {"SUB\\CAT.TXT", "C:\\WORK", "C:\\WORK\\SUB\\", "CAT.TXT"},
    {"..\\cat.txt", "C:\\WORK\\", "C:\\WORK\\..\\", "cat.txt"},
    {".\\a\\b\\", "C:\\WORK", "C:\\WORK\\.\\a\\b\\", ""},
    // A colon elsewhere than the second character is part of the name.
    {"AB:C", "C:\\WORK", "C:\\WORK\\", "AB:C"},
    {"SUB\\D:X", "C:\\WORK", "C:\\WORK\\SUB\\", "D:X"},
    // Forward slashes are ordinary characters there.
    {"a/b.txt", "C:\\WORK", "C:\\WORK\\", "a/b.txt"},
};

const QualifyCase kPosixCases[] = {
    {"VORDANE.VDN", "/home/anna/", "/home/anna/", "VORDANE.VDN"},
    {"VORDANE.VDN", "/home/anna", "/home/anna/", "VORDANE.VDN"},
    {"VORDANE.VDN", "/", "/", "VORDANE.VDN"},
    // A leading separator: absolute, nothing put in front.
    {"/data/cat.txt", "/home/anna", "/data/", "cat.txt"},
    {"/", "/home/anna", "/", ""},
    {"//x", "/home/anna", "//", "x"},
    // Relative directories follow the base, unresolved and in their own case.
    {"Sub/Cat.txt", "/home/anna", "/home/anna/Sub/", "Cat.txt"},
    {"../cat.txt", "/home/anna/", "/home/anna/../", "cat.txt"},
    {"a/b/", "/home/anna", "/home/anna/a/b/", ""},
    // No drive letters: a colon is an ordinary character.
    {"C:cat.txt", "/home/anna", "/home/anna/", "C:cat.txt"},
    {"C:", "/home/anna", "/home/anna/", "C:"},
    {"C:dir/cat", "/home/anna", "/home/anna/C:dir/", "cat"},
    // A backslash is part of the name.
    {"dir\\cat", "/home/anna", "/home/anna/", "dir\\cat"},
};

void ExpectQualified(const QualifyCase& c, const std::function<void(std::string&, std::string&)>& qualify) {
    SCOPED_TRACE(std::string("name \"") + c.name + "\" against \"" + c.base + "\"");
    std::string dir = "stale", mask = "stale";
    qualify(dir, mask);
    EXPECT_EQ(c.dir, dir);
    EXPECT_EQ(c.mask, mask);
}

TEST(QualifyPath, DosFormWithDriveLetters) {
    for (const QualifyCase& c : kDosCases) {
        ExpectQualified(c, [&](std::string& dir, std::string& mask) {
            QualifyPathWith(c.name, dir, mask, c.base, '\\', true);
        });
    }
}

TEST(QualifyPath, PosixForm) {
    for (const QualifyCase& c : kPosixCases) {
        ExpectQualified(c, [&](std::string& dir, std::string& mask) { QualifyPath(c.name, dir, mask, c.base); });
    }
}

// ---------------------------------------------------------------------------

// Every character and attribute byte somewhere on the screen: the box must put back exactly what it covered.
const test::ScreenPattern& kPattern = test::kEveryBytePattern;

class ScreenFixture : public test::FreshProgramTest {
protected:
    void SetUp() override {
        test::StartFreshProgram(&backend);
        test::FillPattern(console.cells, kPattern);
        SetTextWindow(1, 2, 80, 24);
        MoveCursor(7, 3);
        console.textAttribute = 0x17;
    }

    void ExpectScreenUnchanged() { ASSERT_TRUE(test::PatternKept(console.cells, kPattern)); }

    void ExpectWindowUntouched() {
        EXPECT_EQ(2, console.windowTop);
        EXPECT_EQ(24, console.windowBottom);
        EXPECT_EQ(7, CursorColumn());
        EXPECT_EQ(3, CursorRow());
    }

    ScriptedBackend backend{{}};
};

using DriveReadyTest = ScreenFixture;

// The same drive in either case: no box, so window and cursor stay put.
TEST_F(DriveReadyTest, SameDriveShowsNoBox) {
    EXPECT_TRUE(DriveReady('/', '/'));
    ExpectScreenUnchanged();
    ExpectWindowUntouched();

    EXPECT_FALSE(DriveReady('x', 'X'));
    ExpectScreenUnchanged();
    ExpectWindowUntouched();
}

// Another drive: the box is drawn over columns 1-50, rows 4-9 while the drive
// is asked, then the cells under it come back exactly. What the box leaves
// behind shows it ran: the whole screen as window, the cursor at (2, 5), the
// covered cells in the save area.
TEST_F(DriveReadyTest, OtherDriveShowsTheBoxAndPutsTheCellsBack) {
    EXPECT_FALSE(DriveReady('X', '/'));
    ExpectScreenUnchanged();
    EXPECT_EQ(1, console.windowLeft);
    EXPECT_EQ(1, console.windowTop);
    EXPECT_EQ(80, console.windowRight);
    EXPECT_EQ(25, console.windowBottom);
    EXPECT_EQ(2, CursorColumn());
    EXPECT_EQ(5, CursorRow());
    EXPECT_EQ(0x17, console.textAttribute);
    for (int c = 1; c <= 50; ++c) {
        for (int k = 1; k <= 6; ++k) {
            ASSERT_EQ(kPattern.Word(c, k + 3), screenSaveArea.At(c, k));
        }
    }
}

// ---------------------------------------------------------------------------

// Things to put in a directory, by path.
void WriteDated(const std::string& path, int year, int month, int day) {
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(nullptr, f);
    std::fputs("text\n", f);
    std::fclose(f);
    test::SetModified(path, test::LocalTime(year, month, day));
}

using test::MakeFifo;
using test::MakeLink;
using test::MakeSocket;

// Runs each test in a fresh temporary directory as the current directory.
class DirectoryFixture : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        char* cwd = getcwd(nullptr, 0);
        before = cwd;
        std::free(cwd);
        ASSERT_EQ(0, chdir(dir.path().c_str()));
    }
    void TearDown() override { ASSERT_EQ(0, chdir(before.c_str())); }

    std::string Path(const std::string& name) const { return dir.path() + name; }

    test::TempDir dir;
    std::string before;
};

using LocateCatalogTest = DirectoryFixture;

TEST_F(LocateCatalogTest, FindsTheCatalogWithItsDirectoryDate) {
    WriteDated(Path("AAA.TXT"), 2001, 1, 1);
    WriteDated(Path("VORDANE.VDN"), 1995, 3, 5);
    ASSERT_TRUE(LocateCatalog());
    EXPECT_EQ(dir.path(), viewer.startDir);  // the current directory, one '/' at the end
    EXPECT_EQ(dir.path(), viewer.searchDir);
    EXPECT_EQ("VORDANE.VDN", viewer.fileMask);
    EXPECT_EQ("VORDANE.VDN", viewer.fileName);
    EXPECT_EQ(" 5-03-1995", viewer.fileDateText);
    EXPECT_EQ("", viewer.noFilesMessage);
    EXPECT_EQ("", viewer.driveMessage);
    // The drive of a POSIX path is '/', the same for both: no box.
    ExpectScreenUnchanged();
    ExpectWindowUntouched();
}

TEST_F(LocateCatalogTest, MatchesTheNameInAnyCase) {
    WriteDated(Path("Vordane.Vdn"), 2010, 12, 31);
    ASSERT_TRUE(LocateCatalog());
    EXPECT_EQ("Vordane.Vdn", viewer.fileName);  // as the directory holds it
    EXPECT_EQ("31-12-2010", viewer.fileDateText);
}

TEST_F(LocateCatalogTest, LinkToAPlainFileCounts) {
    WriteDated(Path("real.txt"), 1999, 7, 9);
    MakeLink("real.txt", Path("VORDANE.VDN"));
    ASSERT_TRUE(LocateCatalog());
    EXPECT_EQ("VORDANE.VDN", viewer.fileName);
    EXPECT_EQ(" 9-07-1999", viewer.fileDateText);
}

TEST_F(LocateCatalogTest, RootDirectoryGetsNoSecondSeparator) {
    ASSERT_EQ(0, chdir("/"));
    LocateCatalog();
    EXPECT_EQ("/", viewer.startDir);
    EXPECT_EQ("/", viewer.searchDir);
    EXPECT_EQ("VORDANE.VDN", viewer.fileMask);
}

// Things named like the catalog that are not plain files, each next to a plain file.
struct Impostor {
    const char* what;
    void (*make)(const std::string& dir);
};

const Impostor kImpostors[] = {
    {"nothing", [](const std::string&) {}},
    {"directory", [](const std::string& d) { ASSERT_EQ(0, mkdir((d + "VORDANE.VDN").c_str(), 0755)); }},
    {"FIFO", [](const std::string& d) { MakeFifo(d + "VORDANE.VDN"); }},
    {"socket", [](const std::string& d) { MakeSocket(d + "vordane.vdn"); }},
    {"dangling link", [](const std::string& d) { MakeLink("missing", d + "VORDANE.VDN"); }},
    {"link to a directory",
     [](const std::string& d) {
         ASSERT_EQ(0, mkdir((d + "sub").c_str(), 0755));
         MakeLink("sub", d + "VORDANE.VDN");
     }},
    {"link to a device", [](const std::string& d) { MakeLink("/dev/null", d + "VORDANE.VDN"); }},
    {"hidden name", [](const std::string& d) { WriteDated(d + ".VORDANE.VDN", 2000, 1, 1); }},
    {"longer name", [](const std::string& d) { WriteDated(d + "VORDANE.VDNX", 2000, 1, 1); }},
    {"shorter name", [](const std::string& d) { WriteDated(d + "VORDANE.VD", 2000, 1, 1); }},
};

class CatalogImpostorTest : public DirectoryFixture, public ::testing::WithParamInterface<Impostor> {};

TEST_P(CatalogImpostorTest, IsNotTheCatalog) {
    WriteDated(Path("other.txt"), 2000, 2, 2);
    GetParam().make(dir.path());
    EXPECT_FALSE(LocateCatalog());
    EXPECT_EQ("Geen files gevonden in de opgegeven directory van opgegeven filenaam.", viewer.noFilesMessage);
    EXPECT_EQ("", viewer.driveMessage);
    EXPECT_EQ("geen", viewer.fileName);
    EXPECT_EQ(std::string("??-") + "??-??", viewer.fileDateText);
    EXPECT_EQ(dir.path(), viewer.searchDir);
}

INSTANTIATE_TEST_SUITE_P(NamedLikeTheCatalog, CatalogImpostorTest, ::testing::ValuesIn(kImpostors),
                         [](const ::testing::TestParamInfo<Impostor>& info) {
                             std::string name;
                             for (const char* p = info.param.what; *p; ++p) {
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             }
                             return name;
                         });

using FindNthFileTest = DirectoryFixture;

// Hidden names, directories, FIFOs and dangling links sort first here but are
// passed over; the plain files count in byte order of their names.
TEST_F(FindNthFileTest, CountsPlainFilesInNameOrder) {
    WriteDated(Path(".hidden"), 2000, 1, 1);
    ASSERT_EQ(0, mkdir(Path("0dir").c_str(), 0755));
    MakeFifo(Path("0fifo"));
    MakeLink("nowhere", Path("0link"));
    WriteDated(Path("b.txt"), 2002, 2, 2);
    WriteDated(Path("a.txt"), 2001, 11, 1);
    WriteDated(Path("README"), 2003, 3, 3);
    viewer.searchDir = dir.path();
    viewer.fileMask = "*.*";

    struct Case {
        uint16_t n;
        const char* name;
        const char* date;
    };
    const Case cases[] = {{1, "README", " 3-03-2003"}, {2, "a.txt", " 1-11-2001"}, {3, "b.txt", " 2-02-2002"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        viewer.fileName = "before";
        viewer.fileDateText = "before";
        bool ok = false;
        FindNthFile(c.n, ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(c.name, viewer.fileName);
        EXPECT_EQ(c.date, viewer.fileDateText);
    }
}

TEST_F(FindNthFileTest, FewerFilesThanAskedChangesNothing) {
    WriteDated(Path("a.txt"), 2001, 1, 1);
    WriteDated(Path(".b.txt"), 2001, 1, 1);
    viewer.searchDir = dir.path();
    for (const char* mask : {"*.*", "*.md"}) {
        SCOPED_TRACE(mask);
        viewer.fileMask = mask;
        const uint16_t n = std::string(mask) == "*.*" ? 2 : 1;
        viewer.fileName = "keep";
        viewer.fileDateText = "keep too";
        bool ok = true;
        FindNthFile(n, ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ("keep", viewer.fileName);
        EXPECT_EQ("keep too", viewer.fileDateText);
    }
}

TEST_F(FindNthFileTest, MissingDirectoryFindsNothing) {
    viewer.searchDir = dir.path() + "absent/";
    viewer.fileMask = "*.*";
    viewer.fileName = "keep";
    bool ok = true;
    FindNthFile(1, ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ("keep", viewer.fileName);
}

}  // namespace
}  // namespace lorvan

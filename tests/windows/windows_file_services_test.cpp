// The Windows file services on the system itself, and the DOS layer over
// them: reads at offsets, sharing with writers, sizes and dates, listings
// with their attributes, names outside code page 437, drives and their errors.
#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos_directory.h"
#include "platform/dos_files.h"
#include "platform/file_services.h"
#include "support/temp_dir.h"

namespace lorvan::test {
namespace {

// Widens one char at a time, which is right only for ASCII; a byte above 127 would not turn into
// its code page 437 character. Names beyond ASCII are added as wide literals instead.
std::wstring Wide(const std::string& ascii) { return std::wstring(ascii.begin(), ascii.end()); }

// A failed ASSERT leaves only this helper, and the calling test runs on. The share mode is 0, so
// nothing else can open the file until the handle is closed.
void WriteWide(const std::wstring& path, const std::string& bytes) {
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    CloseHandle(h);
}

// The string is cut to the count really read, so one comparison checks both the bytes and the
// length. It uses EXPECT because ASSERT needs a function that returns void.
std::string ReadAll(FileServices& files, int fd, int64_t offset, size_t count) {
    std::string out(count, '\0');
    size_t got = 0;
    EXPECT_EQ(0, files.ReadAt(fd, offset, reinterpret_cast<uint8_t*>(out.data()), count, got));
    out.resize(got);
    return out;
}

TEST(WindowsFileServices, ReadsAtOffsetsWhileOthersWrite) {
    TempDir dir;
    dir.Write("data.txt", "0123456789");
    FileServices& files = SystemFileServices();
    int fd = -1;
    ASSERT_EQ(0, files.Open(kWorkingDirectory, dir.Path("data.txt"), fd));
    EXPECT_EQ("3456", ReadAll(files, fd, 3, 4));
    EXPECT_EQ("", ReadAll(files, fd, 50, 4));  // past the end: nothing, no error

    // The positional read leaves the position where Seek put it.
    ASSERT_EQ(0, files.Seek(fd, 8));
    // Position 8 of ten bytes leaves two, so asking for four succeeds with a count of 2.
    uint8_t two[4] = {};
    size_t got = 0;
    EXPECT_EQ(0, files.Read(fd, two, 4, got));
    EXPECT_EQ(2u, got);
    EXPECT_EQ('8', two[0]);

    // Another program may write the file while it is open here.
    {
        // This open works only if the descriptor above shares the file for writing. The inner
        // scope closes the stream, so "abc" has reached the file before its size is asked: 10 + 3
        // = 13.
        std::ofstream more(dir.Path("data.txt"), std::ios::binary | std::ios::app);
        more << "abc";
        ASSERT_TRUE(more.good());
    }
    FileFacts facts;
    ASSERT_EQ(0, files.Facts(fd, facts));
    EXPECT_TRUE(facts.regular);
    EXPECT_FALSE(facts.directory);
    EXPECT_EQ(13, facts.size);
    EXPECT_EQ("9abc", ReadAll(files, fd, 9, 10));
    EXPECT_EQ(0, files.Close(fd));
    EXPECT_EQ(EBADF, files.Close(fd));
}

TEST(WindowsFileServices, SizesBeyond4GiBAndTheLastWriteTime) {
    TempDir dir;
    const std::wstring path = Wide(dir.Path("big.bin"));
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    LARGE_INTEGER end;
    end.QuadPart = (int64_t{5} << 30) + 7;  // 5 GiB and 7 bytes, sparse where the system can
    DWORD ignored = 0;
    // The result goes unchecked because the test also holds on a file system without sparse files.
    // It comes before the file is extended, so that the gap need not take up disk space.
    DeviceIoControl(h, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &ignored, nullptr);
    ASSERT_TRUE(SetFilePointerEx(h, end, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(h));
    // 2001-09-09 01:46:40.1234567 UTC is 1'000'000'000 seconds after the epoch,
    // and 1,234,567 ticks of 100 ns.
    const uint64_t ticks = (1'000'000'000ull + 11'644'473'600ull) * 10'000'000ull + 1'234'567;
    // FILETIME keeps the count in two 32-bit halves, low half first. It counts from 1601, hence
    // the 11,644,473,600 seconds added to the Unix time.
    FILETIME written{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &written));
    CloseHandle(h);

    FileServices& files = SystemFileServices();
    int fd = -1;
    ASSERT_EQ(0, files.Open(kWorkingDirectory, dir.Path("big.bin"), fd));
    FileFacts facts;
    ASSERT_EQ(0, files.Facts(fd, facts));
    EXPECT_EQ(end.QuadPart, facts.size);
    EXPECT_EQ(1'000'000'000, facts.modified);
    // 1,234,567 ticks of 100 ns are 123,456,700 ns; the field in whole seconds drops them.
    EXPECT_EQ(1'000'000'000'123'456'700, facts.modifiedNanoseconds);
    // Starts at 1 so that a 0 afterwards must come from the read. An offset cut to 32 bits would
    // land at 1 GiB + 6 and return 16 bytes, not 1.
    uint8_t last[16] = {1};
    size_t got = 0;
    EXPECT_EQ(0, files.ReadAt(fd, end.QuadPart - 1, last, sizeof last, got));
    EXPECT_EQ(1u, got);
    EXPECT_EQ(0, last[0]);
    files.Close(fd);
}

TEST(WindowsFileServices, DirectoryHandlesListingsAndAttributes) {
    TempDir dir;
    dir.Write("b.txt", "b");
    dir.Write("A.TXT", "a");
    dir.Write("verborgen.txt", "h");
    dir.MakeDir("sub");
    dir.Write("sub\\in.txt", "in sub");
    ASSERT_TRUE(SetFileAttributesW(Wide(dir.Path("verborgen.txt")).c_str(), FILE_ATTRIBUTE_HIDDEN));
    ASSERT_TRUE(SetFileAttributesW(Wide(dir.Path("b.txt")).c_str(), FILE_ATTRIBUTE_READONLY));

    FileServices& files = SystemFileServices();
    int handle = -1;
    ASSERT_EQ(0, files.OpenDirectory(kWorkingDirectory, dir.path(), handle));
    std::vector<std::string> names;
    ASSERT_EQ(0, files.ListDirectory(handle, "", names));
    // The order of ListDirectory is not relied on. Sorting by byte value puts capitals before
    // small letters.
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"A.TXT", "b.txt", "sub", "verborgen.txt"}), names);
    // The vector still holds the four names from before, so this also checks that a listing
    // replaces its contents.
    ASSERT_EQ(0, files.ListDirectory(handle, "sub", names));
    EXPECT_EQ(std::vector<std::string>{"in.txt"}, names);

    int fd = -1;
    ASSERT_EQ(0, files.Open(handle, "sub\\in.txt", fd));  // relative to the handle
    EXPECT_EQ("in sub", ReadAll(files, fd, 0, 20));
    files.Close(fd);
    EXPECT_EQ(EACCES, files.Open(handle, "sub", fd));  // a directory does not open as a file

    FileFacts facts;
    ASSERT_EQ(0, files.FactsAt(handle, "sub", facts));
    EXPECT_TRUE(facts.directory);
    EXPECT_FALSE(facts.regular);
    ASSERT_EQ(0, files.FactsAt(handle, "b.txt", facts));
    EXPECT_FALSE(facts.writable);
    EXPECT_EQ(ENOENT, files.FactsAt(handle, "nergens.txt", facts));
    EXPECT_EQ(0, files.CloseDirectory(handle));

    // The DOS search: name order, hidden and directory entries only when asked.
    auto found = [&](uint8_t attributes) {
        std::vector<std::string> seen;
        SearchRecord record;
        // DosError alone ends the loop: zero means the record holds a match. Nothing is sorted
        // here, so the expected lists check the search's own order too.
        for (FindFirst(dir.path() + "*.*", attributes, record); DosError == 0; FindNext(record)) {
            seen.push_back(record.name);
        }
        return seen;
    };
    EXPECT_EQ((std::vector<std::string>{"A.TXT", "b.txt"}), found(kAttrReadOnly | kAttrArchive));
    // b.txt is read-only and still found without kAttrReadOnly; only hidden and directory entries
    // need asking for.
    EXPECT_EQ((std::vector<std::string>{"A.TXT", "b.txt", "sub", "verborgen.txt"}),
              found(kAttrHidden | kAttrDirectory));
    SearchRecord record;
    FindFirst(dir.path() + "B.*", kAttrArchive, record);
    ASSERT_EQ(0, DosError);
    // Only the read-only attribute was set on b.txt above, yet the search is expected to report
    // the archive bit with it.
    EXPECT_EQ(kAttrArchive | kAttrReadOnly, record.attribute);
    EXPECT_EQ(1, record.size);
    // Windows refuses to delete a read-only file, which would stand in the way of removing the
    // directory.
    SetFileAttributesW(Wide(dir.Path("b.txt")).c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(WindowsFileServices, NamesOutsideCodePage437AreFoundByTheirQuestionMarks) {
    TempDir dir;
    WriteWide(Wide(dir.path()) + L"Zo\u00EB \u20AC.txt", "euro");  // ë is in code page 437, € is not
    FileServices& files = SystemFileServices();
    std::vector<std::string> names;
    ASSERT_EQ(0, files.ListDirectory(kWorkingDirectory, dir.path(), names));
    ASSERT_EQ(std::vector<std::string>{"Zo\x89 ?.txt"}, names);
    int fd = -1;
    // Windows allows no question mark in a file name, so this name cannot exist as it stands; Open
    // has to match it to the real entry.
    ASSERT_EQ(0, files.Open(kWorkingDirectory, dir.path() + names[0], fd));
    EXPECT_EQ("euro", ReadAll(files, fd, 0, 10));
    files.Close(fd);
    FileFacts facts;
    EXPECT_EQ(0, files.FactsAt(kWorkingDirectory, dir.path() + names[0], facts));
    EXPECT_EQ(4, facts.size);
}

TEST(WindowsFileServices, OpenErrorsAsDosErrors) {
    TempDir dir;
    dir.MakeDir("leeg");
    ResetDosState();
    // The first two cases differ in their directory: leeg exists, so the file is missing; nergens
    // does not, so the path is.
    const struct {
        std::string path;
        int error;
    } kCases[] = {
        {dir.Path("leeg\\VORDANE.VDN"), kDosFileNotFound},
        {dir.Path("nergens\\VORDANE.VDN"), kDosPathNotFound},
        {dir.Path("leeg"), kDosAccessDenied},
        {"NUL", kDosAccessDenied},  // a device is no file to show
    };
    for (const auto& c : kCases) {
        DosFile file;
        OpenForReading(file, c.path);
        EXPECT_EQ(-1, file.fd) << c.path;
        EXPECT_EQ(c.error, TakeIoError()) << c.path;
    }
}

TEST(WindowsFileServices, TheCurrentDirectoryAndTheDrives) {
    TempDir dir;
    // Declared after dir and so destroyed before it; Windows does not remove a directory that is
    // still current.
    WorkingDirectory here(dir.path());
    ResetDosState();
    std::string current;
    CurrentDirectory(0, current);
    // With its drive; a backslash at the end only for a root.
    EXPECT_EQ(dir.path().substr(0, dir.path().size() - 1), current);
    ASSERT_GE(current.size(), 3u);
    ASSERT_EQ(':', current[1]);

    // Clearing bit 0x20 makes the letter a capital, and 64 less gives the DOS drive number: 'c' is
    // 0x63, then 0x43 = 67, then 3. Drive 0 stands for the current one.
    const int drive = (current[0] & ~0x20) - 64;
    EXPECT_GE(DriveFreeSpace(0), 0);
    EXPECT_GE(DriveFreeSpace(drive), 0);
    // A drive letter no drive answers to.
    int missing = 0;
    const DWORD drives = GetLogicalDrives();
    // Bit 0 of the mask is A:, so drive d is bit d - 1. The search runs from Z: down to C: and
    // stops at the first free letter.
    for (int d = 26; d >= 3 && missing == 0; --d) {
        if ((drives & (1u << (d - 1))) == 0) missing = d;
    }
    ASSERT_NE(0, missing);
    EXPECT_EQ(-1, DriveFreeSpace(missing));
    std::string other;
    CurrentDirectory(missing, other);
    // A missing drive still gives its root as the directory: 26 + 64 = 90 is 'Z', so "Z:\".
    EXPECT_EQ(std::string(1, static_cast<char>(missing + 64)) + ":\\", other);
    ResetDosState();
}

}  // namespace
}  // namespace lorvan::test

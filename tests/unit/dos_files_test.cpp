// The file services on real files in a temporary directory: which files open,
// the pending I/O error, reads that end early, offsets past 2 GiB, injected
// faults, the packed file date and the run-time error.
#include "platform/dos_files.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/console.h"
#include "platform/file_services.h"
#include "platform/scripted_backend.h"
#include "support/fresh_program.h"
#include "support/special_files.h"
#include "support/scenario.h"

namespace lorvan {
namespace {

namespace fs = std::filesystem;

using test::LocalTime;
using test::OpenDescriptors;
using test::Faults;
using test::FileOp;

// Each test gets a freshly started program, an empty directory of its own and one DosFile to work
// on. Open, seek and read failures do not come back from the call. They wait until TakeIoError
// hands them out and clears them, so a test takes the error after the step it checks. FileTimeOf
// reports through DosError instead, and a failed size or close ends the program. Faults() counts
// operations and can make chosen ones fail.
class DosFilesTest : public test::FreshProgramTest {
protected:
    void SetUp() override {
        test::StartFreshProgram(nullptr);
        dir = tempDir.path();
        dir.pop_back();  // the tests add the separator themselves
    }
    void TearDown() override {
        // A plain close(2) does here, because CloseFile ends the program when it fails. Both
        // CloseFile and a refused open leave -1 in fd, so no descriptor is closed twice.
        if (file.fd >= 0) close(file.fd);
    }

    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = dir + "/" + name;
        // The stream is a temporary that is destroyed at the end of this statement, so the bytes
        // are in the file before the path is returned. An existing file of that name is replaced.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    void SetModified(const std::string& path, time_t when) { test::SetModified(path, when); }

    // Gives the bytes that really arrived: a read that ends early yields a shorter string. A
    // failure is not visible in the result, so callers that care must ask TakeIoError.
    std::string Read(size_t count) {
        std::string bytes(count, '\0');
        size_t got = 0;
        ReadBlock(file, reinterpret_cast<uint8_t*>(bytes.data()), count, got);
        bytes.resize(got);
        return bytes;
    }

    test::TempDir tempDir;
    std::string dir;
    DosFile file;
};

TEST_F(DosFilesTest, OpensRegularFileReadOnlyAndBlocking) {
    OpenForReading(file, Write("a.txt", "abc"));
    ASSERT_EQ(TakeIoError(), 0);
    ASSERT_GE(file.fd, 0);
    const int status = fcntl(file.fd, F_GETFL);
    // O_RDONLY is no bit of its own, so the access mode has to be masked out and compared as a
    // whole.
    EXPECT_EQ(status & O_ACCMODE, O_RDONLY);
    EXPECT_EQ(status & O_APPEND, 0);
    // The descriptor that remains reads normally: no longer non-blocking.
    EXPECT_EQ(fcntl(file.fd, F_GETFL) & O_NONBLOCK, 0);
    // Close-on-exec belongs to the descriptor and not to the open file, hence F_GETFD here and
    // F_GETFL above.
    EXPECT_NE(fcntl(file.fd, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_EQ(Faults().opens, 1u);
    EXPECT_EQ(Read(10), "abc");
}

TEST_F(DosFilesTest, RefusesWhatIsNotAnExistingRegularFile) {
    Write("plain", "x");
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0644), 0);
    ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);
    const std::string socketPath = dir + "/sock";
    test::MakeSocket(socketPath);

    struct Case {
        std::string path;
        int error;
    };
    // For the first two paths open(2) gives the same ENOENT, yet the expected errors differ: a
    // missing name in an existing directory is "file not found", a missing directory is "path not
    // found".
    const std::vector<Case> cases = {
        {dir + "/missing", kDosFileNotFound},
        {dir + "/nodir/missing", kDosPathNotFound},
        {dir + "/plain/inside", kDosPathNotFound},  // a file used as a directory
        {dir + "/sub", kDosAccessDenied},
        {dir + "/fifo", kDosAccessDenied},  // would block without O_NONBLOCK
        {socketPath, kDosAccessDenied},
        {"/dev/null", kDosAccessDenied},
        {"", kDosFileNotFound},
    };
    const int before = OpenDescriptors();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Starts from a number that looks open, so that the -1 below can only come from the
        // refused call. A leftover 42 would also be closed in TearDown.
        file.fd = 42;
        OpenForReading(file, c.path);
        EXPECT_EQ(file.fd, -1);
        EXPECT_EQ(TakeIoError(), c.error);
        // Taking the error cleared it, so the next case starts with none pending.
        EXPECT_EQ(TakeIoError(), 0);
    }
    EXPECT_EQ(OpenDescriptors(), before);  // every refused descriptor was closed
}

// A file the user may not read (EACCES, which root never sees, is injected).
TEST_F(DosFilesTest, RefusesAFileWithoutReadPermission) {
    const std::string path = Write("secret", "x");
    test::Faults().error = EACCES;
    // Only opens fail, and each of them with the errno set above; the file itself stays readable.
    test::Faults().fails = [](test::FileOp op, uint64_t) { return op == test::FileOp::Open; };
    file.fd = 42;
    OpenForReading(file, path);
    EXPECT_EQ(file.fd, -1);
    EXPECT_EQ(TakeIoError(), kDosAccessDenied);
}

TEST_F(DosFilesTest, PendingErrorWaitsUntilTakenAndKeepsTheFirstFailure) {
    const std::string path = Write("a.txt", "abcdef");
    OpenForReading(file, dir + "/missing");
    OpenForReading(file, path);  // succeeds, clears nothing
    ASSERT_GE(file.fd, 0);
    // A pending error does not block later operations: the read still delivers its bytes.
    EXPECT_EQ(Read(3), "abc");
    SeekTo(file, -1);  // fails too, but the first error is the one reported
    EXPECT_EQ(TakeIoError(), kDosFileNotFound);
    EXPECT_EQ(TakeIoError(), 0);
    SeekTo(file, -1);
    EXPECT_EQ(TakeIoError(), kDosReadFault);
}

TEST_F(DosFilesTest, FailedSeekKeepsThePosition) {
    OpenForReading(file, Write("a.txt", "0123456789"));
    SeekTo(file, 4);
    SeekTo(file, -5);
    EXPECT_NE(TakeIoError(), 0);
    // The read goes on at 4, the last position that was set successfully.
    EXPECT_EQ(Read(3), "456");
}

TEST_F(DosFilesTest, ReadsEndAtTheEndOfTheFileWithoutError) {
    OpenForReading(file, Write("a.txt", std::string(100, 'x') + "END"));
    SeekTo(file, 90);
    // The file has 103 bytes, so of the 64 asked for from 90 on only 13 exist: ten x and END.
    EXPECT_EQ(Read(64), "xxxxxxxxxxEND");
    EXPECT_EQ(Read(64), "");
    SeekTo(file, 5000);  // beyond the end: a read of nothing, no error
    EXPECT_EQ(Read(64), "");
    EXPECT_EQ(Read(0), "");
    EXPECT_EQ(TakeIoError(), 0);
}

TEST_F(DosFilesTest, ReadAfterTheFileShrankDeliversWhatIsLeft) {
    const std::string path = Write("a.txt", std::string(1000, 'y'));
    OpenForReading(file, path);
    ASSERT_EQ(truncate(path.c_str(), 10), 0);
    // The file shrank after it was opened, so the size has to come from the file as it is now, not
    // from a value kept since the open.
    EXPECT_EQ(FileSizeOf(file), 10);
    SeekTo(file, 0);
    EXPECT_EQ(Read(500), std::string(10, 'y'));
    SeekTo(file, 500);
    EXPECT_EQ(Read(500), "");
    EXPECT_EQ(TakeIoError(), 0);
}

TEST_F(DosFilesTest, ReadLoopsOverPartialReads) {
    // A proc file is regular but delivers at most a page per read(2).
    std::string whole;
    {
        std::ifstream proc("/proc/self/smaps", std::ios::binary);
        whole.assign(std::istreambuf_iterator<char>(proc), {});
    }
    // The 6000 bytes wanted below exceed a page of 4096, so a single read(2) cannot deliver them.
    // The map may change between this reading and the next, and 8000 leaves room for that.
    if (whole.size() < 8000) GTEST_SKIP() << "the memory map is too small to need several reads";
    OpenForReading(file, "/proc/self/smaps");
    ASSERT_EQ(TakeIoError(), 0);
    EXPECT_EQ(Read(6000).size(), 6000u);
}

TEST_F(DosFilesTest, SeeksAndReadsPastTwoGibibytes) {
    const std::string path = dir + "/big";
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    const int64_t size = int64_t{3} << 30;
    // 2.5 GiB, or 2,684,354,560, which is beyond the 2,147,483,647 that a signed 32-bit offset can
    // hold.
    const int64_t where = (int64_t{5} << 30) / 2;
    // Extending the file this way leaves a hole that reads as zero bytes, which is where the zeros
    // expected below come from.
    ASSERT_EQ(ftruncate(fd, size), 0);
    ASSERT_EQ(pwrite(fd, "LORVAN", 6, where), 6);
    close(fd);

    OpenForReading(file, path);
    ASSERT_EQ(TakeIoError(), 0);
    EXPECT_EQ(FileSizeOf(file), size);
    SeekTo(file, where - 2);
    // The length is given because the text starts with a zero byte; without it the string would be
    // empty.
    EXPECT_EQ(Read(8), std::string("\0\0LORVAN", 8));
    SeekTo(file, size - 3);
    EXPECT_EQ(Read(100), std::string(3, '\0'));
    EXPECT_EQ(TakeIoError(), 0);
}

TEST_F(DosFilesTest, InjectedFaultsFailOnlyTheChosenOperationAndChangeNothing) {
    const std::string path = Write("a.txt", "0123456789");
    std::vector<std::pair<FileOp, uint64_t>> asked;
    Faults().fails = [&](FileOp op, uint64_t count) {
        // Other kinds of operation must be let through first, or their second call would fail too
        // and be listed in asked.
        if (op != FileOp::Open && op != FileOp::Seek && op != FileOp::Read) return false;
        asked.emplace_back(op, count);
        return count == 2;  // the second open, seek and read
    };

    OpenForReading(file, path);
    ASSERT_EQ(TakeIoError(), 0);
    const int firstFd = file.fd;
    const int descriptorsBefore = test::OpenDescriptors();
    DosFile second;
    second.fd = 99;
    OpenForReading(second, path);
    EXPECT_EQ(TakeIoError(), kDosAccessDenied);
    EXPECT_EQ(second.fd, -1);
    EXPECT_EQ(descriptorsBefore, test::OpenDescriptors());  // nothing was opened

    SeekTo(file, 3);
    SeekTo(file, 7);  // injected: the position stays at 3
    EXPECT_EQ(TakeIoError(), kDosReadFault);

    EXPECT_EQ(Read(2), "34");
    std::string buffer = "untouched";
    // Neither the count nor the buffer starts at a value a failed read could leave by chance: got
    // must become 0 and the text must stay.
    size_t got = 77;
    ReadBlock(file, reinterpret_cast<uint8_t*>(buffer.data()), 4, got);  // injected
    EXPECT_EQ(TakeIoError(), kDosReadFault);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(buffer, "untouched");
    EXPECT_EQ(Read(2), "56");  // the failed read did not move the position

    EXPECT_EQ(file.fd, firstFd);
    // The counters include the operation that was made to fail: three reads are "34", the failed
    // one and "56". Each satisfied read took one call, with no extra one to look for the end.
    EXPECT_EQ(Faults().opens, 2u);
    EXPECT_EQ(Faults().seeks, 2u);
    EXPECT_EQ(Faults().reads, 3u);
    const std::vector<std::pair<FileOp, uint64_t>> expected = {
        {FileOp::Open, 1}, {FileOp::Open, 2}, {FileOp::Seek, 1}, {FileOp::Seek, 2},
        {FileOp::Read, 1}, {FileOp::Read, 2}, {FileOp::Read, 3},
    };
    EXPECT_EQ(asked, expected);
}

TEST_F(DosFilesTest, FileTimeIsTheLocalModificationTimeWithinTheDosRange) {
    struct Case {
        DateTime when;
        bool ok;
        PackedDateTime packed;
    };
    // The year counts from 1980 and the seconds are halved: 12:34:57 stores 28, and 2024 stores
    // 44. Seven bits for the year end at 1980 + 127 = 2107, so the years on either side of the
    // range are refused with a packed value of 0.
    const std::vector<Case> cases = {
        {{1980, 1, 1, 0, 0, 0}, true, (0u << 25) | (1u << 21) | (1u << 16)},
        {{1980, 3, 5, 12, 34, 57}, true, (0u << 25) | (3u << 21) | (5u << 16) | (12u << 11) | (34u << 5) | 28u},
        {{2024, 2, 29, 23, 59, 58}, true, (44u << 25) | (2u << 21) | (29u << 16) | (23u << 11) | (59u << 5) | 29u},
        {{2107, 12, 31, 23, 59, 59}, true, (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u},
        {{1979, 12, 31, 23, 59, 59}, false, 0},
        {{1970, 1, 2, 0, 0, 0}, false, 0},
        {{2108, 1, 1, 0, 0, 0}, false, 0},
    };
    const std::string path = Write("dated", "x");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when.year);
        // LocalTime turns the fields into a time in the local zone, so the expected values hold in
        // whatever zone the test runs.
        SetModified(path, LocalTime(c.when.year, c.when.month, c.when.day, c.when.hour, c.when.minute, c.when.second));
        OpenForReading(file, path);
        ASSERT_EQ(TakeIoError(), 0);
        // A value that no case expects shows that FileTimeOf writes the 0 for dates out of range
        // itself.
        PackedDateTime time = 12345;
        FileTimeOf(file, time);
        EXPECT_EQ(DosError == 0, c.ok);
        EXPECT_EQ(time, c.packed);
        // The same DosFile is opened again in the next pass, and TearDown closes only the
        // descriptor it holds last.
        CloseFile(file);
    }
}

// The facts of an open file tell two times within one second apart.
TEST_F(DosFilesTest, FactsGiveTheModificationTimeToTheNanosecond) {
    const std::string path = Write("timed", "x");
    OpenForReading(file, path);
    ASSERT_EQ(TakeIoError(), 0);
    for (const long nanoseconds : {0L, 1L, 123'456'789L, 999'999'999L}) {
        SCOPED_TRACE(nanoseconds);
        // The time changes while the file is open, so each call must fetch the facts anew. Setting
        // the time by path works because the descriptor refers to the same file.
        test::SetModified(path, 1'000'000'000, nanoseconds);
        FileFacts facts;
        ASSERT_EQ(0, Files().Facts(file.fd, facts));
        EXPECT_EQ(1'000'000'000, facts.modified);
        // Seconds times 10^9 plus the remainder; at about 10^18 this still fits in a signed 64-bit
        // number.
        EXPECT_EQ(1'000'000'000'000'000'000 + nanoseconds, facts.modifiedNanoseconds);
    }
}

TEST_F(DosFilesTest, FileTimeOfAClosedFileFails) {
    PackedDateTime time = 12345;
    // Cleared first, so that an error seen below comes from this call. The fixture's file was
    // never opened in this test.
    DosError = 0;
    FileTimeOf(file, time);
    EXPECT_NE(DosError, 0);
    EXPECT_EQ(time, 0u);
}

TEST(DosDateTest, UnpackTakesEachFieldAndDoublesTheSeconds) {
    struct Case {
        PackedDateTime packed;
        DateTime expected;
    };
    // 0x0065 in the upper half is month 3 shifted by 5 plus day 5, with year 0 for 1980; the 7 in
    // the lowest bits becomes 14 seconds. Unpacking checks no ranges, so the last case yields
    // month 15 and second 62.
    const std::vector<Case> cases = {
        {0x00210000, {1980, 1, 1, 0, 0, 0}},
        {0x00650000 | (13u << 11) | (5u << 5) | 7u, {1980, 3, 5, 13, 5, 14}},
        {0xFF9F0000 | (23u << 11) | (59u << 5) | 29u, {2107, 12, 31, 23, 59, 58}},
        {0xFFFFFFFF, {2107, 15, 31, 31, 63, 62}},  // every field at its widest
    };
    for (const Case& c : cases) {
        DateTime d;
        UnpackDateTime(c.packed, d);
        const std::vector<int> got = {d.year, d.month, d.day, d.hour, d.minute, d.second};
        const std::vector<int> want = {c.expected.year,  c.expected.month,  c.expected.day,
                                       c.expected.hour, c.expected.minute, c.expected.second};
        EXPECT_EQ(got, want) << std::hex << c.packed;
    }
}

TEST(DosDateTest, PackIsTheInverseOfUnpackForEvenSecondsInRange) {
    // Only even seconds survive the round trip, since packing halves them: 57 would come back as
    // 56.
    for (const DateTime& d : {DateTime{1980, 1, 1, 0, 0, 0}, DateTime{1999, 12, 31, 23, 59, 58},
                              DateTime{2107, 6, 15, 7, 8, 10}}) {
        PackedDateTime packed = 0;
        ASSERT_TRUE(PackDateTime(d, packed));
        DateTime back;
        UnpackDateTime(packed, back);
        EXPECT_EQ(back.year, d.year);
        EXPECT_EQ(back.month, d.month);
        EXPECT_EQ(back.day, d.day);
        EXPECT_EQ(back.hour, d.hour);
        EXPECT_EQ(back.minute, d.minute);
        EXPECT_EQ(back.second, d.second);
    }
    // A refused PackDateTime leaves its result alone, unlike FileTimeOf, which sets it to 0.
    PackedDateTime untouched = 777;
    EXPECT_FALSE(PackDateTime(DateTime{1979, 12, 31, 23, 59, 58}, untouched));
    EXPECT_FALSE(PackDateTime(DateTime{2108, 1, 1, 0, 0, 0}, untouched));
    EXPECT_EQ(untouched, 777u);
}

// Size and close failures cannot be handled: they end the program through the
// console backend, which restores the terminal.
TEST_F(DosFilesTest, SizeAndCloseFailuresEndTheProgramThroughTheBackend) {
    ScriptedBackend backend({});
    StartConsole(&backend);
    DosFile closed;
    // No exit is expected to give -1, so this value still standing after the try block means that
    // nothing was thrown. It is set again before the second call.
    int exitCode = -1;
    try {
        FileSizeOf(closed);
    } catch (const ProgramBreak& b) {
        exitCode = b.exitCode;
    }
    EXPECT_EQ(exitCode, kRunTimeErrorExit);
    exitCode = -1;
    try {
        CloseFile(closed);
    } catch (const ProgramBreak& b) {
        exitCode = b.exitCode;
    }
    EXPECT_EQ(exitCode, kRunTimeErrorExit);
    // The backend is local to this test, so the console must let go of it before it is destroyed.
    StartConsole(nullptr);
}

TEST_F(DosFilesTest, RunTimeErrorWithoutConsoleSaysSoAndExits) {
    StartConsole(nullptr);
    DosFile closed;
    // The call runs in a child process, so its exit does not end the test run. Both the exit code
    // and the text on standard error are checked.
    EXPECT_EXIT(CloseFile(closed), ::testing::ExitedWithCode(kRunTimeErrorExit), "^Fout bij uitvoering: .+\\.\n$");
}

TEST_F(DosFilesTest, CloseReleasesTheDescriptor) {
    OpenForReading(file, Write("a.txt", "x"));
    // Kept apart because CloseFile sets file.fd to -1, and the old number is needed to ask the
    // system whether it is really closed.
    const int fd = file.fd;
    CloseFile(file);
    EXPECT_EQ(file.fd, -1);
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);
}

}  // namespace
}  // namespace lorvan

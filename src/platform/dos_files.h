// DOS file services over POSIX: a read-only open of regular files, seek and
// block read with a pending I/O error, size, close, the packed file date.
// Tests can make a chosen open, seek or read fail through DosFaults.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace lorvan {

// MS-DOS packed date and time: high word the date (year-1980, month, day),
// low word the time (hour, minute, seconds/2).
using PackedDateTime = uint32_t;

struct DateTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

struct DosFile {
    int fd = -1;
};

// DOS error numbers the layer reports.
constexpr int kDosFileNotFound = 2;
constexpr int kDosPathNotFound = 3;
constexpr int kDosAccessDenied = 5;
constexpr int kDosInvalidHandle = 6;
constexpr int kDosNoMoreFiles = 18;
constexpr int kDosReadFault = 30;

// Last FindFirst, FindNext or FileTimeOf: 0 = success, else a DOS error number.
extern uint16_t DosError;

enum class DosOperation { Open, Seek, Read };

// Fault injection for tests: `fails` is asked before each operation with the
// operation's running count (1 for the first open, first seek, ...).
struct DosFaults {
    std::function<bool(DosOperation op, uint64_t count)> fails;
    uint64_t opens = 0, seeks = 0, reads = 0;
    int lastOpenFlags = 0;  // the flags of the last open(2), so tests can see it never asked to write
};
extern DosFaults dosFaults;
void ResetDosFaults();

// Opens an existing regular file for reading; a failure leaves a pending error.
void OpenForReading(DosFile& file, const std::string& path);
// Returns the pending I/O error (0 = none) and clears it.
int TakeIoError();
void SeekTo(DosFile& file, int64_t offset);
// Reads up to count bytes at the position, looping over partial reads; fewer at the end.
void ReadBlock(DosFile& file, uint8_t* buffer, size_t count, size_t& got);
// Reads up to count bytes at the file offset without moving the file's
// position, looping over partial reads; fewer at the end. A failure leaves a
// pending error, as ReadBlock's.
void ReadBlockAt(DosFile& file, int64_t offset, uint8_t* buffer, size_t count, size_t& got);
// Tells the system the file is about to be read straight on, so a cold disk streams.
void AdviseSequential(DosFile& file);
// Size in bytes; a failure ends the program with a run-time error.
int64_t FileSizeOf(DosFile& file);
// Closes the file; a failure ends the program with a run-time error.
void CloseFile(DosFile& file);
// The file's modification time in local time; sets DosError (time 0 on failure).
void FileTimeOf(DosFile& file, PackedDateTime& time);
void UnpackDateTime(PackedDateTime time, DateTime& dateTime);
// Packs a local time; false when it lies before 1980 or after 2107.
bool PackDateTime(const DateTime& dateTime, PackedDateTime& time);
// Packs a time in seconds since the epoch as local time; false outside 1980-2107.
bool PackLocalTime(int64_t seconds, PackedDateTime& time);

// The exit code of a run-time error.
constexpr int kRunTimeErrorExit = 3;

// Ends the program after an error nothing can handle (terminal restored first).
[[noreturn]] void RunTimeError(int code, const char* what);

}  // namespace lorvan

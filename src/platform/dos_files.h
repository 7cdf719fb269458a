// DOS file services over the system's file services: a read-only open of
// regular files, seek and block read with a pending I/O error, size, close,
// the packed file date. Paths inside the start directory are opened relative
// to a handle of it, so a deep or removed directory still works.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace lorvan {

class FileServices;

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
constexpr int kDosTooManyOpenFiles = 4;
constexpr int kDosAccessDenied = 5;
constexpr int kDosInvalidHandle = 6;
constexpr int kDosNoMoreFiles = 18;
constexpr int kDosReadFault = 30;

// Last FindFirst, FindNext or FileTimeOf: 0 = success, else a DOS error number.
extern uint16_t DosError;

// A path as the file services take it: a directory handle and a name relative to it.
struct DosPath {
    int dir;
    std::string name;
};

// The directory the program was started in, as CurrentDirectory names it, and
// a handle of it (kept open until the next reset).
void SetStartDirectory(const std::string& name, int handle);
// Paths that begin with the start directory's name are taken relative to its
// handle; any other path as it stands.
DosPath ResolvePath(const std::string& path);
// The start directory's handle, or kWorkingDirectory while there is none.
int StartDirectoryHandle();

// A fresh layer: no pending I/O error, DosError 0, no start directory.
void ResetDosState();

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

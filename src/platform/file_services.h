// The operating system's file and directory services behind one small
// interface, the only way the DOS layer reaches them. Every call answers 0 or
// an errno value, so another implementation (a test's faulting wrapper, a
// port) can stand in for any of them; the POSIX one is the default.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace lorvan {

// What the layer needs to know of a file or directory entry.
struct FileFacts {
    bool regular = false;
    bool directory = false;
    bool writable = false;  // some write bit of its mode is set
    bool hidden = false;    // marked hidden by the system (not by a leading dot)
    bool system = false;    // marked as the system's own
    int64_t size = 0;
    int64_t modified = 0;   // seconds since the epoch
    // The same time to the nanosecond (as finely as the system keeps it), so
    // that a change within a second is seen.
    int64_t modifiedNanoseconds = 0;
};

// How this system writes paths: POSIX has '/' and no drive letters, Windows
// has '\\' and drives.
#ifdef _WIN32
constexpr char kSystemPathSeparator = '\\';
constexpr bool kSystemDriveLetters = true;
#else
constexpr char kSystemPathSeparator = '/';
constexpr bool kSystemDriveLetters = false;
#endif

// The directory handle that stands for the process's current directory.
constexpr int kWorkingDirectory = -100;

class FileServices {
public:
    virtual ~FileServices() = default;

    // Opens `name`, relative to the directory handle `dir`, for reading only,
    // without blocking and without becoming the controlling terminal.
    virtual int Open(int dir, const std::string& name, int& fd) = 0;
    // One read at a file offset (the position does not move); may deliver less.
    virtual int ReadAt(int fd, int64_t offset, uint8_t* buffer, size_t count, size_t& got) = 0;
    // One read at the file's position; may deliver less.
    virtual int Read(int fd, uint8_t* buffer, size_t count, size_t& got) = 0;
    virtual int Seek(int fd, int64_t offset) = 0;
    virtual int Facts(int fd, FileFacts& facts) = 0;
    virtual int Close(int fd) = 0;
    // The file is about to be read straight on (a hint; it cannot fail).
    virtual void AdviseSequential(int fd) = 0;
    // Services whose ReadAt other threads may call while this one reads too,
    // or nullptr when there are none (then nothing is read ahead).
    virtual FileServices* ConcurrentReads() { return nullptr; }

    // A handle of the directory `name` relative to `dir`, usable as `dir` above
    // even when the directory may be searched but not read.
    virtual int OpenDirectory(int dir, const std::string& name, int& handle) = 0;
    virtual int CloseDirectory(int handle) = 0;
    // The names in the directory `name` relative to `dir` ("" for `dir`
    // itself), without "." and "..", in the order the system gives them.
    virtual int ListDirectory(int dir, const std::string& name, std::vector<std::string>& names) = 0;
    // Facts of an entry relative to `dir`; a symbolic link counts as what it points to.
    virtual int FactsAt(int dir, const std::string& name, FileFacts& facts) = 0;
    // Free bytes of the file system that holds the directory `dir`.
    virtual int FreeSpace(int dir, int64_t& bytes) = 0;
    // The absolute path of the current directory.
    virtual int CurrentDirectory(std::string& path) = 0;
};

// The services in use; the system's own unless others were installed.
FileServices& Files();
// The system's own services, whatever is installed: each host defines them.
FileServices& SystemFileServices();
// Seconds since the epoch as the host's local time (its time zone and
// daylight saving), for the dates of files; false when it has none for them.
bool LocalTimeOf(int64_t seconds, std::tm& local);
// Installs other services (nullptr: the system's own again). The caller keeps
// them alive while they are installed.
void UseFileServices(FileServices* services);

}  // namespace lorvan

// The Windows file services: handles from CreateFileW kept in a small table
// behind the interface's numbers, reads at an offset the table keeps (so the
// system's file position never matters), directory handles as absolute
// paths, names converted between UTF-16 and code page 437 at this edge.
// Failures answer the errno value that means the same to the DOS layer.
#include "platform/file_services.h"

#include <windows.h>

#include <cerrno>
#include <ctime>
#include <string_view>

#include "platform/wide_names.h"

namespace lorvan {

namespace {

// Seconds between 1601-01-01 (FILETIME) and 1970-01-01.
constexpr int64_t kEpochDifference = 11'644'473'600;

// Both kinds of missing target stay apart: a missing last name gives ENOENT, a bad path on the way
// to it ENOTDIR. A code not listed becomes EIO, so a failure never comes out as 0, which the
// methods below use for success.
int ErrnoOf(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_NO_MORE_FILES:
        return ENOENT;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return ENOTDIR;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    case ERROR_NOT_READY:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_UNIT:
    case ERROR_DEV_NOT_EXIST:
        return ENODEV;
    default:
        return EIO;
    }
}

// Call it straight after the call that failed, since any further Windows call may replace the
// thread's last error. Methods that have cleaning up to do first save the code themselves.
int LastFailure() { return ErrnoOf(GetLastError()); }

// FILETIME counts ticks of 100 ns.
uint64_t TicksOf(const FILETIME& time) {
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// The ticks are still unsigned when they are divided, so the fraction is dropped downwards even
// before 1970: half a second before the epoch gives 11,644,473,599 - 11,644,473,600 = -1, not 0.
int64_t SecondsOf(const FILETIME& time) { return static_cast<int64_t>(TicksOf(time) / 10'000'000) - kEpochDifference; }

int64_t NanosecondsOf(const FILETIME& time) {
    // The epoch has to come off before the multiplication: the ticks of 1970 alone, about 1.16e17,
    // times 100 would pass the int64_t limit of about 9.2e18.
    return (static_cast<int64_t>(TicksOf(time)) - kEpochDifference * 10'000'000) * 100;
}

FileFacts FactsOf(DWORD attributes, uint64_t size, const FILETIME& written, bool disk) {
    FileFacts facts;
    facts.directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    facts.regular = disk && !facts.directory && (attributes & FILE_ATTRIBUTE_DEVICE) == 0;
    facts.writable = (attributes & FILE_ATTRIBUTE_READONLY) == 0;
    facts.hidden = (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
    facts.system = (attributes & FILE_ATTRIBUTE_SYSTEM) != 0;
    // The size is passed on for regular files only; directories and devices report 0 whatever the
    // system gave.
    facts.size = facts.regular ? static_cast<int64_t>(size) : 0;
    facts.modified = SecondsOf(written);
    facts.modifiedNanoseconds = NanosecondsOf(written);
    return facts;
}

std::wstring Wide(std::string_view name) {
    const std::u16string wide = Utf16FromCp437(name);
    // wchar_t and char16_t are separate types but both 16 bits wide on Windows, so the name is
    // copied unit by unit and surrogate pairs stay whole.
    return std::wstring(wide.begin(), wide.end());
}

std::string Narrow(const wchar_t* name) {
    return Cp437FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(name), wcslen(name)));
}

bool IsSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// "C:\x", "\x" and "\\server\x" do not depend on the directory they are
// opened in. ("C:x" does, on the current directory of drive C, as Windows has it.)
bool IsAbsolute(const std::wstring& path) {
    if (!path.empty() && IsSeparator(path[0])) return true;
    return path.size() >= 3 && path[1] == L':' && IsSeparator(path[2]);
}

std::wstring FullPath(const std::wstring& path) {
    // With no buffer the call answers the size needed, terminating null included, or 0 on failure,
    // which skips the loop.
    DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    // A relative path depends on the current directory, which may change between the two calls, so
    // a result that no longer fits is tried again with the new size.
    for (int attempt = 0; attempt < 3 && size > 0; ++attempt) {
        std::wstring full(size, L'\0');
        const DWORD got = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
        if (got == 0) break;
        // On success the count leaves out the null: "C:\x" asks for 5 and then gives 4. A count of
        // size or more means the buffer was too small.
        if (got < size) {
            full.resize(got);
            return full;
        }
        size = got;
    }
    // When no full form can be had, the caller gets the path as it was given.
    return path;
}

// A character code page 437 lacks came as '?', which no Windows name holds:
// a search with the name as its pattern finds the real one.
bool MayStandForAName(DWORD error, const std::string& name) {
    return (error == ERROR_INVALID_NAME || error == ERROR_FILE_NOT_FOUND) && name.find('?') != std::string::npos;
}

// An open file: its handle and the position Read and Seek use.
struct OpenFile {
    HANDLE handle = INVALID_HANDLE_VALUE;
    // Advanced by Read and set by Seek; ReadAt neither uses nor changes it.
    int64_t position = 0;
};

constexpr int kMaxFiles = 64;
constexpr int kMaxDirectories = 64;

class WindowsFileServices final : public FileServices {
public:
    int Open(int dir, const std::string& name, int& fd) override {
        fd = -1;
        int slot = 0;
        while (slot < kMaxFiles && files_[slot].handle != INVALID_HANDLE_VALUE) ++slot;
        // A free slot is found before anything is opened, so a full table cannot leave a handle
        // without an owner.
        if (slot == kMaxFiles) return EMFILE;
        std::wstring path;
        if (const int error = PathOf(dir, name, path); error != 0) return error;
        // Others may go on reading and writing the file while it is shown.
        HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            // Saved first, because the search in RealName sets the last error anew. If that search
            // finds nothing, the caller still gets the reason the first open failed.
            const DWORD error = GetLastError();
            if (!MayStandForAName(error, name) || !RealName(path)) {
                return ErrnoOf(error);
            }
            handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (handle == INVALID_HANDLE_VALUE) return LastFailure();
        }
        files_[slot] = OpenFile{handle, 0};
        fd = slot;
        return 0;
    }

    int ReadAt(int fd, int64_t offset, uint8_t* buffer, size_t count, size_t& got) override {
        got = 0;
        // The table is read here without a lock, so a file must not be closed while another thread
        // is still reading from it.
        OpenFile* file = FileOf(fd);
        if (file == nullptr) return EBADF;
        OVERLAPPED at{};
        // The 64-bit offset travels in two halves: 0x1'4000'0000 (5 GiB) becomes Offset
        // 0x4000'0000 and OffsetHigh 1.
        at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset));
        at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
        // ReadFile takes a 32-bit count, so one call asks for 1 GiB at most. A larger request
        // comes back short, and the caller has to go on from got.
        const DWORD ask = count > 0x4000'0000 ? 0x4000'0000 : static_cast<DWORD>(count);
        DWORD n = 0;
        if (!ReadFile(file->handle, buffer, ask, &n, &at)) {
            const DWORD error = GetLastError();
            if (error == ERROR_HANDLE_EOF) return 0;  // at or past the end: nothing more
            return ErrnoOf(error);
        }
        got = n;
        return 0;
    }

    int Read(int fd, uint8_t* buffer, size_t count, size_t& got) override {
        OpenFile* file = FileOf(fd);
        if (file == nullptr) return EBADF;
        // ReadAt sets got to 0 before it tries, so a failed read or one at the end leaves the
        // position where it was.
        const int error = ReadAt(fd, file->position, buffer, count, got);
        file->position += static_cast<int64_t>(got);
        return error;
    }

    int Seek(int fd, int64_t offset) override {
        OpenFile* file = FileOf(fd);
        if (file == nullptr) return EBADF;
        // Only negative offsets are refused. A position past the end is accepted, and the next
        // Read there returns 0 with nothing got.
        if (offset < 0) return EINVAL;
        file->position = offset;
        return 0;
    }

    int Facts(int fd, FileFacts& facts) override {
        OpenFile* file = FileOf(fd);
        if (file == nullptr) return EBADF;
        const bool disk = GetFileType(file->handle) == FILE_TYPE_DISK;
        BY_HANDLE_FILE_INFORMATION info{};
        if (!disk) {
            facts = FileFacts{};  // a console, a pipe: no file to show
            return 0;
        }
        if (!GetFileInformationByHandle(file->handle, &info)) return LastFailure();
        const uint64_t size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
        facts = FactsOf(info.dwFileAttributes, size, info.ftLastWriteTime, true);
        return 0;
    }

    int Close(int fd) override {
        OpenFile* file = FileOf(fd);
        if (file == nullptr) return EBADF;
        // The result is kept because the slot is freed either way: after a failed close the number
        // is no longer valid, and a second Close answers EBADF.
        const BOOL closed = CloseHandle(file->handle);
        *file = OpenFile{};
        return closed ? 0 : LastFailure();
    }

    void AdviseSequential(int fd) override {}  // the cache manager sees the reads run on by itself
    // ReadAt names its offset in each call and keeps nothing of its own.
    FileServices* ConcurrentReads() override { return this; }

    int OpenDirectory(int dir, const std::string& name, int& handle) override {
        handle = -1;
        int slot = 0;
        while (slot < kMaxDirectories && !directories_[slot].empty()) ++slot;
        if (slot == kMaxDirectories) return EMFILE;
        std::wstring path;
        if (const int error = PathOf(dir, name, path); error != 0) return error;
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) return LastFailure();
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) return ENOTDIR;
        // Stored in full, so that a later change of the current directory does not move what the
        // handle stands for.
        std::wstring full = FullPath(path);
        // PathOf appends names directly, so the stored path must end in a separator; a root such
        // as "C:\" already does. It also keeps the string from being empty, which would mark the
        // slot as free.
        if (full.empty() || !IsSeparator(full.back())) full += L'\\';
        directories_[slot] = full;
        handle = slot;
        return 0;
    }

    int CloseDirectory(int handle) override {
        if (handle < 0 || handle >= kMaxDirectories || directories_[handle].empty()) return EBADF;
        directories_[handle].clear();
        return 0;
    }

    int ListDirectory(int dir, const std::string& name, std::vector<std::string>& names) override {
        names.clear();
        std::wstring path;
        if (const int error = PathOf(dir, name, path); error != 0) return error;
        // A path ending in a colon gets no separator: "C:" must become "C:*", the current
        // directory of that drive, while "C:\*" would list its root.
        if (!path.empty() && !IsSeparator(path.back()) && path.back() != L':') path += L'\\';
        path += L'*';
        WIN32_FIND_DATAW entry;
        HANDLE search = FindFirstFileExW(path.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr,
                                         FIND_FIRST_EX_LARGE_FETCH);
        if (search == INVALID_HANDLE_VALUE) {
            const DWORD error = GetLastError();
            // The root of an empty drive has not even "." in it.
            return error == ERROR_FILE_NOT_FOUND ? 0 : ErrnoOf(error);
        }
        do {
            const std::wstring_view entryName = entry.cFileName;
            if (entryName != L"." && entryName != L"..") names.push_back(Narrow(entry.cFileName));
        } while (FindNextFileW(search, &entry));
        // The loop ends the same way at the last entry and on a failure; only this code tells them
        // apart, and it must be read before FindClose. After a failure, names keeps the entries
        // found so far.
        const DWORD error = GetLastError();
        FindClose(search);
        return error == ERROR_NO_MORE_FILES ? 0 : ErrnoOf(error);
    }

    int FactsAt(int dir, const std::string& name, FileFacts& facts) override {
        std::wstring path;
        if (const int error = PathOf(dir, name, path); error != 0) return error;
        WIN32_FILE_ATTRIBUTE_DATA data{};
        if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
            // The conditions run in order: only a name with '?' is searched for, and only after
            // RealName has rewritten path are the attributes asked for again.
            if (!MayStandForAName(GetLastError(), name) || !RealName(path) ||
                !GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
                return LastFailure();
            }
        }
        const uint64_t size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
        facts = FactsOf(data.dwFileAttributes, size, data.ftLastWriteTime, true);
        return 0;
    }

    int FreeSpace(int dir, int64_t& bytes) override {
        std::wstring path;
        if (dir != kWorkingDirectory) {
            // An empty name yields the stored directory itself. For the working directory path
            // stays empty and is passed as null below, which means the disk of the current
            // directory.
            if (const int error = PathOf(dir, "", path); error != 0) return error;
        }
        ULARGE_INTEGER available{};
        // Asking keeps Windows from putting up its own "insert a disk" box.
        const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
        const BOOL ok = GetDiskFreeSpaceExW(path.empty() ? nullptr : path.c_str(), &available, nullptr, nullptr);
        // Read before the old error mode is put back, so that SetErrorMode cannot disturb it.
        const DWORD error = GetLastError();
        SetErrorMode(oldMode);
        if (!ok) return ErrnoOf(error);
        bytes = static_cast<int64_t>(available.QuadPart);
        return 0;
    }

    int CurrentDirectory(std::string& path) override {
        const DWORD size = GetCurrentDirectoryW(0, nullptr);
        if (size == 0) return LastFailure();
        std::wstring wide(size, L'\0');
        const DWORD got = GetCurrentDirectoryW(size, wide.data());
        // A count of size or more means the directory changed to a longer one between the two
        // calls; that is answered with EIO, not tried again.
        if (got == 0 || got >= size) return got == 0 ? LastFailure() : EIO;
        wide.resize(got);
        path = Narrow(wide.c_str());
        return 0;
    }

private:
    OpenFile* FileOf(int fd) {
        if (fd < 0 || fd >= kMaxFiles || files_[fd].handle == INVALID_HANDLE_VALUE) return nullptr;
        return &files_[fd];
    }

    // An absolute name wins over dir, which is then not even checked. Otherwise the name is joined
    // to the stored path: "C:\docs\" and "a.txt" give "C:\docs\a.txt". The path is only built
    // here; whether it exists shows in the caller's own call.
    int PathOf(int dir, const std::string& name, std::wstring& path) {
        path = Wide(name);
        if (dir == kWorkingDirectory || IsAbsolute(path)) {
            if (path.empty()) path = L".";
            return 0;
        }
        if (dir < 0 || dir >= kMaxDirectories || directories_[dir].empty()) return EBADF;
        path = directories_[dir] + path;
        return 0;
    }

    // Replaces the last part of a path with '?' in it by the name of the
    // first entry the part matches as a pattern.
    static bool RealName(std::wstring& path) {
        WIN32_FIND_DATAW entry;
        HANDLE search = FindFirstFileExW(path.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr, 0);
        if (search == INVALID_HANDLE_VALUE) return false;
        FindClose(search);
        // The search returns a bare name, so the part up to the last separator or colon is kept:
        // "D:\docs\a?.txt" keeps its first 8 characters, "D:\docs\", and the found name follows. A
        // '?' in an earlier part is not resolved.
        const size_t separator = path.find_last_of(L"\\/:");
        path = (separator == std::wstring::npos ? std::wstring() : path.substr(0, separator + 1)) + entry.cFileName;
        return true;
    }

    OpenFile files_[kMaxFiles];
    std::wstring directories_[kMaxDirectories];
};

}  // namespace

FileServices& SystemFileServices() {
    // Built on the first call and shared by all callers, so file and directory numbers hold across
    // the whole process.
    static WindowsFileServices services;
    return services;
}

bool LocalTimeOf(int64_t seconds, std::tm& local) {
    const time_t t = static_cast<time_t>(seconds);
    // Microsoft's localtime_s takes the result first and the time second, and returns 0 on
    // success. A time it cannot convert, such as a negative one, gives false.
    return localtime_s(&local, &t) == 0;
}

}  // namespace lorvan

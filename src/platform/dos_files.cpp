// The DOS file operations over the file seam. Every failure of an open, seek or
// read becomes a DOS error number that waits as the pending I/O error until
// TakeIoError takes it; the first failure stays, later ones do not replace it.
#include "platform/dos_files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/console.h"
#include "platform/file_services.h"

namespace lorvan {

uint16_t DosError = 0;

namespace {

constexpr int kDosInvalidData = 13;

int pendingIoError = 0;

// The start directory: its name as shown and a handle of it.
std::string startName;
int startHandle = -1;

void SetIoError(int code) {
    if (pendingIoError == 0) pendingIoError = code;
}

// ENOENT does not tell a missing file from a missing directory; DOS does.
bool DirectoryPartExists(const DosPath& where) {
    const size_t slash = where.name.rfind(kSystemPathSeparator);
    if (slash == std::string::npos) return true;
    const std::string dir = slash == 0 ? std::string(1, kSystemPathSeparator) : where.name.substr(0, slash);
    FileFacts facts;
    return Files().FactsAt(where.dir, dir, facts) == 0 && facts.directory;
}

int OpenErrorOf(int error, const DosPath& where) {
    switch (error) {
    case ENOENT:
        return DirectoryPartExists(where) ? kDosFileNotFound : kDosPathNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
        return kDosPathNotFound;
    case EMFILE:
    case ENFILE:
        return kDosTooManyOpenFiles;
    default:
        return kDosAccessDenied;
    }
}

int TransferErrorOf(int error) { return error == EBADF ? kDosInvalidHandle : kDosReadFault; }

// Calls one read until count bytes came, the file ended or a read failed: a
// regular file may still deliver less than asked (network and proc file
// systems, signals), so only a read of 0 bytes is the end of the file.
template <typename ReadOnce>
void ReadFully(size_t count, size_t& got, ReadOnce readOnce) {
    got = 0;
    while (got < count) {
        size_t n = 0;
        const int error = readOnce(got, n);
        if (error == EINTR) continue;
        if (error != 0) {
            SetIoError(TransferErrorOf(error));
            return;
        }
        if (n == 0) return;
        got += n;
    }
}

}  // namespace

void SetStartDirectory(const std::string& name, int handle) {
    if (startHandle >= 0 && startHandle != handle) Files().CloseDirectory(startHandle);
    startName = name;
    startHandle = handle;
}

DosPath ResolvePath(const std::string& path) {
    if (startHandle >= 0 && !startName.empty() && path.compare(0, startName.size(), startName) == 0) {
        return DosPath{startHandle, path.substr(startName.size())};
    }
    return DosPath{kWorkingDirectory, path};
}

int StartDirectoryHandle() { return startHandle >= 0 ? startHandle : kWorkingDirectory; }

void ResetDosState() {
    pendingIoError = 0;
    DosError = 0;
    if (startHandle >= 0) Files().CloseDirectory(startHandle);
    startHandle = -1;
    startName.clear();
}

int TakeIoError() {
    const int code = pendingIoError;
    pendingIoError = 0;
    return code;
}

void OpenForReading(DosFile& file, const std::string& path) {
    file.fd = -1;
    const DosPath where = ResolvePath(path);
    int fd = -1;
    if (const int error = Files().Open(where.dir, where.name, fd); error != 0) {
        SetIoError(OpenErrorOf(error, where));
        return;
    }
    // Only a regular file opens: a FIFO, a device or a directory is refused.
    FileFacts facts;
    if (Files().Facts(fd, facts) != 0 || !facts.regular) {
        Files().Close(fd);
        SetIoError(kDosAccessDenied);
        return;
    }
    file.fd = fd;
}

void SeekTo(DosFile& file, int64_t offset) {
    if (const int error = Files().Seek(file.fd, offset); error != 0) SetIoError(TransferErrorOf(error));
}

void ReadBlock(DosFile& file, uint8_t* buffer, size_t count, size_t& got) {
    ReadFully(count, got, [&](size_t done, size_t& n) { return Files().Read(file.fd, buffer + done, count - done, n); });
}

void ReadBlockAt(DosFile& file, int64_t offset, uint8_t* buffer, size_t count, size_t& got) {
    ReadFully(count, got, [&](size_t done, size_t& n) {
        return Files().ReadAt(file.fd, offset + static_cast<int64_t>(done), buffer + done, count - done, n);
    });
}

void AdviseSequential(DosFile& file) {
    if (file.fd >= 0) Files().AdviseSequential(file.fd);
}

int64_t FileSizeOf(DosFile& file) {
    FileFacts facts;
    if (Files().Facts(file.fd, facts) != 0) RunTimeError(kRunTimeErrorExit, "de grootte van het bestand is niet te bepalen");
    return facts.size;
}

void CloseFile(DosFile& file) {
    const int fd = file.fd;
    file.fd = -1;
    if (Files().Close(fd) != 0) RunTimeError(kRunTimeErrorExit, "het bestand kan niet gesloten worden");
}

void FileTimeOf(DosFile& file, PackedDateTime& time) {
    time = 0;
    FileFacts facts;
    if (Files().Facts(file.fd, facts) != 0) {
        DosError = kDosInvalidHandle;
        return;
    }
    PackedDateTime packed = 0;
    if (!PackLocalTime(facts.modified, packed)) {
        DosError = kDosInvalidData;
        return;
    }
    time = packed;
    DosError = 0;
}

void UnpackDateTime(PackedDateTime time, DateTime& dateTime) {
    const uint32_t date = time >> 16;
    const uint32_t clock = time & 0xFFFF;
    dateTime.year = 1980 + static_cast<int>(date >> 9);
    dateTime.month = static_cast<int>((date >> 5) & 0x0F);
    dateTime.day = static_cast<int>(date & 0x1F);
    dateTime.hour = static_cast<int>(clock >> 11);
    dateTime.minute = static_cast<int>((clock >> 5) & 0x3F);
    dateTime.second = 2 * static_cast<int>(clock & 0x1F);
}

bool PackDateTime(const DateTime& dateTime, PackedDateTime& time) {
    if (dateTime.year < 1980 || dateTime.year > 2107) return false;
    const uint32_t date = (static_cast<uint32_t>(dateTime.year - 1980) << 9) |
                          (static_cast<uint32_t>(dateTime.month & 0x0F) << 5) |
                          static_cast<uint32_t>(dateTime.day & 0x1F);
    const uint32_t clock = (static_cast<uint32_t>(dateTime.hour & 0x1F) << 11) |
                           (static_cast<uint32_t>(dateTime.minute & 0x3F) << 5) |
                           static_cast<uint32_t>((dateTime.second / 2) & 0x1F);
    time = (date << 16) | clock;
    return true;
}

bool PackLocalTime(int64_t seconds, PackedDateTime& time) {
    std::tm local{};
    if (!LocalTimeOf(seconds, local)) return false;
    DateTime dateTime;
    dateTime.year = local.tm_year + 1900;
    dateTime.month = local.tm_mon + 1;
    dateTime.day = local.tm_mday;
    dateTime.hour = local.tm_hour;
    dateTime.minute = local.tm_min;
    dateTime.second = local.tm_sec;
    return PackDateTime(dateTime, time);
}

void RunTimeError(int code, const char* what) {
    // The terminal is given back first, so that the line is not lost with the screen.
    ConsoleBackend* backend = CurrentBackend();
    if (backend) backend->Restore();
    char line[256];
    const int length = std::snprintf(line, sizeof line, "Fout bij uitvoering: %s.\n", what);
    if (length > 0) std::fputs(line, stderr);  // cut to the buffer when longer
    if (backend) backend->Break(code);
    std::_Exit(code);
}

}  // namespace lorvan

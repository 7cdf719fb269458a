// The file services on POSIX descriptors. Every failure of an open, seek or
// read becomes a DOS error number that waits as the pending I/O error until
// TakeIoError takes it; the first failure stays, later ones do not replace it.
#include "platform/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/console.h"

namespace lorvan {

uint16_t DosError = 0;
DosFaults dosFaults;

namespace {

constexpr int kDosTooManyOpenFiles = 4;
constexpr int kDosInvalidData = 13;

int pendingIoError = 0;

void SetIoError(int code) {
    if (pendingIoError == 0) pendingIoError = code;
}

bool Injected(DosOperation op, uint64_t& count) {
    ++count;
    return dosFaults.fails && dosFaults.fails(op, count);
}

// ENOENT does not tell a missing file from a missing directory; DOS does.
bool DirectoryPartExists(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return true;
    const std::string dir = slash == 0 ? std::string("/") : path.substr(0, slash);
    struct stat st;
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int OpenErrorOf(int error, const std::string& path) {
    switch (error) {
    case ENOENT:
        return DirectoryPartExists(path) ? kDosFileNotFound : kDosPathNotFound;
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

}  // namespace

void ResetDosFaults() { dosFaults = DosFaults{}; }

int TakeIoError() {
    const int code = pendingIoError;
    pendingIoError = 0;
    return code;
}

void OpenForReading(DosFile& file, const std::string& path) {
    file.fd = -1;
    if (Injected(DosOperation::Open, dosFaults.opens)) {
        SetIoError(kDosAccessDenied);
        return;
    }
    // Without O_NONBLOCK a FIFO would wait for a writer before fstat could refuse it.
    const int flags = O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
    dosFaults.lastOpenFlags = flags;
    const int fd = open(path.c_str(), flags);
    if (fd < 0) {
        SetIoError(OpenErrorOf(errno, path));
        return;
    }
    struct stat st;
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const int status = regular ? fcntl(fd, F_GETFL) : -1;
    if (!regular || status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) < 0) {
        close(fd);
        SetIoError(kDosAccessDenied);
        return;
    }
    file.fd = fd;
}

void SeekTo(DosFile& file, int64_t offset) {
    if (Injected(DosOperation::Seek, dosFaults.seeks)) {
        SetIoError(kDosReadFault);
        return;
    }
    if (lseek(file.fd, static_cast<off_t>(offset), SEEK_SET) < 0) SetIoError(TransferErrorOf(errno));
}

void ReadBlock(DosFile& file, uint8_t* buffer, size_t count, size_t& got) {
    got = 0;
    if (Injected(DosOperation::Read, dosFaults.reads)) {
        SetIoError(kDosReadFault);
        return;
    }
    // A regular file may still deliver less than asked (network and proc file
    // systems, signals): only a read of 0 bytes is the end of the file.
    while (got < count) {
        const ssize_t n = read(file.fd, buffer + got, count - got);
        if (n > 0) {
            got += static_cast<size_t>(n);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            SetIoError(TransferErrorOf(errno));
            break;
        }
    }
}

void ReadBlockAt(DosFile& file, int64_t offset, uint8_t* buffer, size_t count, size_t& got) {
    got = 0;
    if (Injected(DosOperation::Read, dosFaults.reads)) {
        SetIoError(kDosReadFault);
        return;
    }
    while (got < count) {
        const ssize_t n = pread(file.fd, buffer + got, count - got, static_cast<off_t>(offset + got));
        if (n > 0) {
            got += static_cast<size_t>(n);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            SetIoError(TransferErrorOf(errno));
            break;
        }
    }
}

void AdviseSequential(DosFile& file) {
    if (file.fd >= 0) posix_fadvise(file.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

int64_t FileSizeOf(DosFile& file) {
    struct stat st;
    if (fstat(file.fd, &st) != 0) RunTimeError(kRunTimeErrorExit, "de grootte van het bestand is niet te bepalen");
    return static_cast<int64_t>(st.st_size);
}

void CloseFile(DosFile& file) {
    const int fd = file.fd;
    file.fd = -1;
    // After EINTR Linux has closed the descriptor already; only EBADF and EIO are failures.
    if (close(fd) != 0 && errno != EINTR) RunTimeError(kRunTimeErrorExit, "het bestand kan niet gesloten worden");
}

void FileTimeOf(DosFile& file, PackedDateTime& time) {
    time = 0;
    struct stat st;
    if (fstat(file.fd, &st) != 0) {
        DosError = kDosInvalidHandle;
        return;
    }
    PackedDateTime packed = 0;
    if (!PackLocalTime(static_cast<int64_t>(st.st_mtime), packed)) {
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
    const time_t t = static_cast<time_t>(seconds);
    struct tm local;
    if (localtime_r(&t, &local) == nullptr) return false;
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
    if (length > 0) {
        const size_t size = static_cast<size_t>(length) < sizeof line ? static_cast<size_t>(length) : sizeof line - 1;
        ssize_t ignored = write(STDERR_FILENO, line, size);
        (void)ignored;
    }
    if (backend) backend->Break(code);
    _exit(code);
}

}  // namespace lorvan

// The POSIX file services: descriptors, openat/fstatat on directory handles
// (so a path too deep for the system's path limit still works), pread.
#include "platform/file_services.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace lorvan {

namespace {

int AtDescriptor(int dir) { return dir == kWorkingDirectory ? AT_FDCWD : dir; }

// The error of a call that failed; never 0, so a failure is never taken for success.
int Failure() { return errno != 0 ? errno : EIO; }

FileFacts FactsOf(const struct stat& st) {
    FileFacts facts;
    facts.regular = S_ISREG(st.st_mode);
    facts.directory = S_ISDIR(st.st_mode);
    // The mode bits, not access(2): a process running as root may write anything.
    facts.writable = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    facts.size = static_cast<int64_t>(st.st_size);
    facts.modified = static_cast<int64_t>(st.st_mtime);
    facts.modifiedNanoseconds = static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    return facts;
}

class PosixFileServices final : public FileServices {
public:
    int Open(int dir, const std::string& name, int& fd) override {
        // Without O_NONBLOCK a FIFO would wait for a writer before anyone could refuse it.
        fd = openat(AtDescriptor(dir), name.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return Failure();
        // What stays open reads normally.
        const int status = fcntl(fd, F_GETFL);
        if (status >= 0) fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
        return 0;
    }

    int ReadAt(int fd, int64_t offset, uint8_t* buffer, size_t count, size_t& got) override {
        got = 0;
        const ssize_t n = pread(fd, buffer, count, static_cast<off_t>(offset));
        if (n < 0) return Failure();
        got = static_cast<size_t>(n);
        return 0;
    }

    int Read(int fd, uint8_t* buffer, size_t count, size_t& got) override {
        got = 0;
        const ssize_t n = read(fd, buffer, count);
        if (n < 0) return Failure();
        got = static_cast<size_t>(n);
        return 0;
    }

    int Seek(int fd, int64_t offset) override {
        return lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0 ? Failure() : 0;
    }

    int Facts(int fd, FileFacts& facts) override {
        struct stat st;
        if (fstat(fd, &st) != 0) return Failure();
        facts = FactsOf(st);
        return 0;
    }

    int Close(int fd) override {
        // After EINTR Linux has closed the descriptor already.
        return close(fd) != 0 && errno != EINTR ? Failure() : 0;
    }

    void AdviseSequential(int fd) override { posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL); }
    // pread keeps no state between calls.
    FileServices* ConcurrentReads() override { return this; }

    int OpenDirectory(int dir, const std::string& name, int& handle) override {
        // O_PATH needs no permission on the directory itself: its entries can
        // still be opened where its search permission allows.
        handle = openat(AtDescriptor(dir), name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        return handle < 0 ? Failure() : 0;
    }

    int CloseDirectory(int handle) override { return close(handle) != 0 ? Failure() : 0; }

    int ListDirectory(int dir, const std::string& name, std::vector<std::string>& names) override {
        names.clear();
        const int fd = openat(AtDescriptor(dir), name.empty() ? "." : name.c_str(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return Failure();
        DIR* listing = fdopendir(fd);
        if (listing == nullptr) {
            const int error = Failure();
            close(fd);
            return error;
        }
        errno = 0;
        while (const dirent* entry = readdir(listing)) {
            const std::string entryName = entry->d_name;
            if (entryName != "." && entryName != "..") names.push_back(entryName);
            errno = 0;
        }
        const int error = errno;
        closedir(listing);
        return error;
    }

    int FactsAt(int dir, const std::string& name, FileFacts& facts) override {
        struct stat st;
        if (fstatat(AtDescriptor(dir), name.c_str(), &st, 0) != 0) return Failure();
        facts = FactsOf(st);
        return 0;
    }

    int FreeSpace(int dir, int64_t& bytes) override {
        struct statvfs fs;
        const int result = dir == kWorkingDirectory ? statvfs(".", &fs) : fstatvfs(dir, &fs);
        if (result != 0) return Failure();
        bytes = static_cast<int64_t>(fs.f_bavail) * static_cast<int64_t>(fs.f_frsize);
        return 0;
    }

    int CurrentDirectory(std::string& path) override {
        // glibc sizes the buffer itself and walks up by itself past the kernel's page limit.
        char* cwd = getcwd(nullptr, 0);
        if (cwd == nullptr) return Failure();
        const bool absolute = cwd[0] == '/';
        if (absolute) path = cwd;
        std::free(cwd);
        return absolute ? 0 : ENOENT;  // "(unreachable)/..." is no path to show
    }
};

}  // namespace

FileServices& SystemFileServices() {
    static PosixFileServices services;
    return services;
}

bool LocalTimeOf(int64_t seconds, std::tm& local) {
    const time_t t = static_cast<time_t>(seconds);
    return localtime_r(&t, &local) != nullptr;
}

}  // namespace lorvan

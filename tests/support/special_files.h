// Files of every kind for tests, and file dates: a FIFO, a socket, links, a
// modification time set to a local date, and the descriptors a process holds.
#pragma once

#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <string>

namespace lorvan::test {

// The seconds since the epoch of a local date and time.
inline time_t LocalTime(int year, int month, int day, int hour = 12, int minute = 0, int second = 0) {
    struct tm t {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return mktime(&t);
}

inline void SetModified(const std::string& path, time_t when, long nanoseconds = 0) {
    const struct timespec times[2] = {{when, nanoseconds}, {when, nanoseconds}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW)) << path;
}

inline void MakeFifo(const std::string& path) { ASSERT_EQ(0, mkfifo(path.c_str(), 0644)) << path; }

inline void MakeLink(const std::string& target, const std::string& path) {
    ASSERT_EQ(0, symlink(target.c_str(), path.c_str())) << path;
}

// A socket bound to the path (and closed again: the entry stays).
inline void MakeSocket(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    const int bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    close(fd);
    ASSERT_EQ(0, bound) << path;
}

// How many descriptors the process holds open now.
inline int OpenDescriptors() {
    int n = 0;
    if (DIR* fds = opendir("/proc/self/fd")) {
        while (readdir(fds) != nullptr) ++n;
        closedir(fds);
    }
    return n;
}

}  // namespace lorvan::test

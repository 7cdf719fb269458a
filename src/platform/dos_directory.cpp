// The directory services on POSIX. A search reads the names of one directory
// at once, keeps those that match the mask in byte order, and looks at each
// entry with stat only when FindFirst or FindNext reaches it: an entry is never
// opened, so a FIFO cannot block the search.
#include "platform/dos_directory.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace lorvan {

namespace {

// The one drive of a POSIX system is the one whose first path character is '/'.
constexpr int kRootDrive = '/' - 64;

uint8_t FoldCase(char c) {
    const uint8_t b = static_cast<uint8_t>(c);
    return b >= 'a' && b <= 'z' ? static_cast<uint8_t>(b - 32) : b;
}

// Runs the mask as a set of positions reached so far. '*' takes any run of
// characters; '?' takes one character, or none where the name part ends (at a
// dot or at the end), so that "A?.TXT" finds "A.TXT" as DOS does.
bool GlobMatches(const std::string& name, const std::string& mask) {
    const size_t m = mask.size();
    std::vector<uint8_t> reached(m + 1, 0), next(m + 1, 0);
    auto close = [&](std::vector<uint8_t>& set, bool atPartEnd) {
        for (size_t j = 0; j < m; ++j) {
            if (set[j] && (mask[j] == '*' || (mask[j] == '?' && atPartEnd))) set[j + 1] = 1;
        }
    };
    reached[0] = 1;
    for (size_t i = 0; i <= name.size(); ++i) {
        const bool atEnd = i == name.size();
        close(reached, atEnd || name[i] == '.');
        if (atEnd) break;
        std::fill(next.begin(), next.end(), 0);
        bool any = false;
        for (size_t j = 0; j < m; ++j) {
            if (!reached[j]) continue;
            if (mask[j] == '*') {
                next[j] = 1;
            } else if (mask[j] == '?' || FoldCase(mask[j]) == FoldCase(name[i])) {
                next[j + 1] = 1;
            } else {
                continue;
            }
            any = true;
        }
        if (!any) return false;
        reached.swap(next);
    }
    return reached[m] != 0;
}

// What DOS would say of the entry: its attribute, time and size.
bool DescribeEntry(const SearchRecord& record, const std::string& name, uint8_t& attribute, PackedDateTime& time,
                   int64_t& size) {
    struct stat st;
    // stat follows a symbolic link; a dangling one fails and is passed over.
    if (stat((record.directory + name).c_str(), &st) != 0) return false;
    attribute = 0;
    size = 0;
    if (S_ISDIR(st.st_mode)) {
        attribute |= kAttrDirectory;
    } else if (S_ISREG(st.st_mode)) {
        attribute |= kAttrArchive;
        size = static_cast<int64_t>(st.st_size);
    } else {
        attribute |= kAttrSystem;
    }
    if (name[0] == '.') attribute |= kAttrHidden;
    // The mode bits, not access(2): a process running as root may write anything.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) attribute |= kAttrReadOnly;
    if (!PackLocalTime(static_cast<int64_t>(st.st_mtime), time)) time = 0;
    return true;
}

// Moves to the next entry that exists and whose hidden, system and directory
// bits were all asked for.
void FindFromNext(SearchRecord& record) {
    constexpr uint8_t kSelective = kAttrHidden | kAttrSystem | kAttrDirectory;
    while (record.next < record.entries.size()) {
        const std::string& name = record.entries[record.next++];
        uint8_t attribute = 0;
        PackedDateTime time = 0;
        int64_t size = 0;
        if (!DescribeEntry(record, name, attribute, time, size)) continue;
        if ((attribute & kSelective & ~record.requested) != 0) continue;
        record.attribute = attribute;
        record.time = time;
        record.size = size;
        record.name = name;
        DosError = 0;
        return;
    }
    DosError = kDosNoMoreFiles;
}

}  // namespace

bool MatchesMask(const std::string& name, const std::string& mask) {
    if (GlobMatches(name, mask)) return true;
    // A name without a dot has an empty extension: "*.*" and "README.*" find "README".
    return name.find('.') == std::string::npos && GlobMatches(name + ".", mask);
}

void FindFirst(const std::string& path, uint8_t attributes, SearchRecord& record) {
    const size_t slash = path.rfind('/');
    record.directory = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string mask = slash == std::string::npos ? path : path.substr(slash + 1);
    record.requested = attributes;
    record.entries.clear();
    record.next = 0;
    DIR* dir = opendir(record.directory.empty() ? "." : record.directory.c_str());
    if (dir == nullptr) {
        DosError = kDosPathNotFound;
        return;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (MatchesMask(name, mask)) record.entries.push_back(name);
    }
    closedir(dir);
    // std::string compares as unsigned bytes: a fixed, reproducible directory order.
    std::sort(record.entries.begin(), record.entries.end());
    FindFromNext(record);
}

void FindNext(SearchRecord& record) { FindFromNext(record); }

void CurrentDirectory(int drive, std::string& dir) {
    dir = "/";
    if (drive != 0 && drive != kRootDrive) return;
    // glibc sizes the buffer itself, so a deep directory does not fail.
    char* cwd = getcwd(nullptr, 0);
    if (cwd == nullptr) return;
    if (cwd[0] == '/') dir = cwd;
    std::free(cwd);
}

int64_t DriveFreeSpace(int drive) {
    if (drive != 0 && drive != kRootDrive) return -1;
    struct statvfs fs;
    if (statvfs(".", &fs) != 0) return -1;
    return static_cast<int64_t>(fs.f_bavail) * static_cast<int64_t>(fs.f_frsize);
}

}  // namespace lorvan

// The directory services over the system's file services. A search reads the
// names of one directory at once, keeps those that match the mask in byte
// order, and looks at each entry only when FindFirst or FindNext reaches it:
// an entry is never opened, so a FIFO cannot block the search.
#include "platform/dos_directory.h"

#include <cerrno>

#include <algorithm>

#include "platform/file_services.h"

namespace lorvan {

namespace {

// A POSIX system has no drive letters: the drive of a path is its first
// character, '/' for an absolute path and '.' for "./", the name of a start
// directory that has no path any more.
constexpr int kRootDrive = '/' - 64;
constexpr int kHereDrive = '.' - 64;

constexpr char kSeparator = kSystemPathSeparator;

// Whether the drive is the one of the current directory (0: the current drive).
bool IsCurrentDrive(int drive) {
    if (drive == 0 || drive == kHereDrive) return true;
    if (!kSystemDriveLetters) return drive == kRootDrive;
    std::string path;
    if (Files().CurrentDirectory(path) != 0 || path.empty()) return false;
    const char letter = path[0] >= 'a' && path[0] <= 'z' ? static_cast<char>(path[0] - 32) : path[0];
    return drive == letter - 64;
}

// The root directory of a drive letter's drive ("D:\\").
std::string DriveRoot(int drive) { return std::string(1, static_cast<char>(drive + 64)) + ":" + kSeparator; }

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
    FileFacts facts;
    // The facts follow a symbolic link; a dangling one fails and is passed over.
    const DosPath where = ResolvePath(record.directory + name);
    if (Files().FactsAt(where.dir, where.name, facts) != 0) return false;
    attribute = 0;
    size = 0;
    if (facts.directory) {
        attribute |= kAttrDirectory;
    } else if (facts.regular) {
        attribute |= kAttrArchive;
        size = facts.size;
    } else {
        attribute |= kAttrSystem;
    }
    if (name[0] == '.' || facts.hidden) attribute |= kAttrHidden;
    if (facts.system) attribute |= kAttrSystem;
    if (!facts.writable) attribute |= kAttrReadOnly;
    if (!PackLocalTime(facts.modified, time)) time = 0;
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
    const size_t slash = path.rfind(kSeparator);
    record.directory = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string mask = slash == std::string::npos ? path : path.substr(slash + 1);
    record.requested = attributes;
    record.entries.clear();
    record.next = 0;
    const DosPath where = ResolvePath(record.directory);
    std::vector<std::string> names;
    if (const int error = Files().ListDirectory(where.dir, where.name, names); error != 0) {
        // Out of descriptors the directory may well be there.
        DosError = error == EMFILE || error == ENFILE ? kDosTooManyOpenFiles : kDosPathNotFound;
        return;
    }
    for (std::string& name : names) {
        if (MatchesMask(name, mask)) record.entries.push_back(std::move(name));
    }
    // std::string compares as unsigned bytes: a fixed, reproducible directory order.
    std::sort(record.entries.begin(), record.entries.end());
    FindFromNext(record);
}

void FindNext(SearchRecord& record) { FindFromNext(record); }

void CurrentDirectory(int drive, std::string& dir) {
    if (!IsCurrentDrive(drive)) {
        dir = kSystemDriveLetters && drive >= 1 && drive <= 26 ? DriveRoot(drive) : std::string(1, kSeparator);
        return;
    }
    dir = std::string(1, kSeparator);
    // The directory is kept as a handle: it is searched and opened in through
    // that, however deep it lies, and even when it has been removed.
    int handle = -1;
    if (Files().OpenDirectory(kWorkingDirectory, ".", handle) != 0) handle = -1;
    std::string path;
    if (Files().CurrentDirectory(path) == 0) {
        dir = path;
    } else if (handle >= 0) {
        // Removed, or out of reach of the path rules: the handle still finds it.
        dir = std::string(".") + kSeparator;
    }
    if (handle >= 0) {
        SetStartDirectory(dir.back() == kSeparator ? dir : dir + kSeparator, handle);
    }
}

int64_t DriveFreeSpace(int drive) {
    int64_t bytes = 0;
    int error = 0;
    if (IsCurrentDrive(drive)) {
        error = Files().FreeSpace(StartDirectoryHandle(), bytes);
    } else if (kSystemDriveLetters && drive >= 1 && drive <= 26) {
        // Another drive is asked through its root; an empty card reader fails here.
        int handle = -1;
        error = Files().OpenDirectory(kWorkingDirectory, DriveRoot(drive), handle);
        if (error == 0) {
            error = Files().FreeSpace(handle, bytes);
            Files().CloseDirectory(handle);
        }
    } else {
        // Without drive letters the one file system a drive can be is that of the start directory.
        return -1;
    }
    // A refusal of permission is an answer: the file system is there.
    if (error == EACCES || error == EPERM) return 0;
    return error == 0 ? bytes : -1;
}

}  // namespace lorvan

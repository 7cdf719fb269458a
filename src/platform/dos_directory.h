// DOS directory services over the system's file services: FindFirst/FindNext in byte order of the
// names with DOS wildcards and attribute filtering, the current directory and
// the free space of a drive (a drive is the first character of a path).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dos_files.h"

namespace lorvan {

constexpr uint8_t kAttrReadOnly = 0x01;
constexpr uint8_t kAttrHidden = 0x02;
constexpr uint8_t kAttrSystem = 0x04;
constexpr uint8_t kAttrVolumeLabel = 0x08;
constexpr uint8_t kAttrDirectory = 0x10;
constexpr uint8_t kAttrArchive = 0x20;

struct SearchRecord {
    // The search state: the matching entries of the directory, in name order.
    std::vector<std::string> entries;
    std::string directory;
    uint8_t requested = 0;
    size_t next = 0;
    // The entry found last.
    uint8_t attribute = 0;
    PackedDateTime time = 0;
    int64_t size = 0;
    std::string name;
};

// DOS wildcard match of a name against a mask ('*', '?', "*.*" for every name),
// without regard to the case of the letters.
bool MatchesMask(const std::string& name, const std::string& mask);

// First entry matching path (wildcards in its last component). Plain files always
// qualify; hidden, system and directory entries only when requested. Sets DosError.
void FindFirst(const std::string& path, uint8_t attributes, SearchRecord& record);
void FindNext(SearchRecord& record);

// The current directory with the system's separator; a trailing one only for the root.
void CurrentDirectory(int drive, std::string& dir);
// Free bytes of a drive (drive + 64 is its first path character), -1 when unusable.
int64_t DriveFreeSpace(int drive);

}  // namespace lorvan

// What the line engine reads: an open file through the file services, and
// the size it may read to. The engine changes no state of the viewer's: a
// read that comes up short is told to the caller, who decides what the file's
// size is from then on.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lorvan {

class FileServices;

struct FileView {
    FileServices* services = nullptr;    // for reads from the thread that counts
    FileServices* concurrent = nullptr;  // for reads from other threads; nullptr: none are made
    int fd = -1;
    int64_t size = 0;                    // no byte at or after this offset is read
    // Told by a survey, after the advance that found it, where a read came
    // up short before `size` (once for each new end); nullptr: nobody.
    void (*endedShort)(int64_t end) = nullptr;
};

// Up to `count` bytes at `offset`, looping over partial and interrupted
// reads: fewer only where the file ends. False when a read failed.
bool ReadFileAt(FileServices& services, int fd, int64_t offset, uint8_t* buffer, size_t count, size_t& got);

}  // namespace lorvan

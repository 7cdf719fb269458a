// One read at a file offset carried out by a thread of its own, so that the
// next block of a long walk comes in while the program counts the one before
// it. Only one such read is under way at a time, and every other use of the
// file services waits for it first (Files() does), so the services see the
// calls one after the other, in the order the program makes them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace lorvan {

class FileServices;

// Reads up to `count` bytes at `offset` through `services`, looping over
// partial reads and EINTR; fewer only at the end of the file. Answers 0 or the
// errno of the read that failed (`got` then holds what came before it).
int ReadAllAt(FileServices& services, int fd, int64_t offset, uint8_t* buffer, size_t count, size_t& got);

// Whether reads can go to a thread of their own here: a processor to spare.
bool BackgroundReadsAvailable();

// Starts ReadAllAt in the background (after waiting for any read under way,
// which is then forgotten). `buffer` belongs to the read until it has been
// taken or dropped.
void StartBackgroundRead(FileServices& services, int fd, int64_t offset, uint8_t* buffer, size_t count);
// Waits for the read under way, if any; its outcome is kept for the taking.
void WaitForBackgroundRead();
// The outcome of the read started with exactly these arguments, once it is
// done: false when another read (or none) was started; any read is then
// forgotten, and nothing was read for these arguments.
bool TakeBackgroundRead(int fd, int64_t offset, uint8_t* buffer, size_t count, int& error, size_t& got);
// Waits for the read started, if any, and forgets it.
void DropBackgroundRead();

}  // namespace lorvan

/*
 * Passes file calls on to the system's services and lets a test turn chosen ones into errors. Each
 * operation that has a FileOp kind goes through Fails, which counts the attempt and asks the
 * test's callback; a yes returns `error` without reaching the system, except in Close. Faults()
 * hands out one shared instance, so its callback and counts carry over until Reset.
 */
#include "support/faulty_files.h"

#include <fcntl.h>

namespace lorvan::test {

namespace {

FileServices& System() { return SystemFileServices(); }

}  // namespace

FaultyFiles& Faults() {
    static FaultyFiles faults;
    return faults;
}

void FaultyFiles::Reset() {
    fails = nullptr;
    error = EIO;
    opens = reads = seeks = bytesRead = 0;
    lastOpenStatus = 0;
    facts_ = closes_ = openDirectories_ = listings_ = factsAt_ = freeSpace_ = currentDirectory_ = 0;
}

bool FaultyFiles::Fails(FileOp op, uint64_t& count) {
    // Counted before the callback is asked, so it sees 1 for the first call, and refused calls
    // count too.
    ++count;
    return fails && fails(op, count);
}

int FaultyFiles::Open(int dir, const std::string& name, int& fd) {
    // Set before the fault check, so a refused open leaves no stale descriptor with the caller.
    fd = -1;
    if (Fails(FileOp::Open, opens)) return error;
    const int result = System().Open(dir, name, fd);
#ifndef _WIN32
    // A failed open skips this and keeps the flags of the one before.
    if (result == 0) lastOpenStatus = fcntl(fd, F_GETFL);
#endif
    return result;
}

int FaultyFiles::ReadAt(int fd, int64_t offset, uint8_t* buffer, size_t count, size_t& got) {
    got = 0;
    if (Fails(FileOp::Read, reads)) return error;
    const int result = System().ReadAt(fd, offset, buffer, count, got);
    bytesRead += got;
    return result;
}

int FaultyFiles::Read(int fd, uint8_t* buffer, size_t count, size_t& got) {
    got = 0;
    // Shares its counter with ReadAt: one ReadAt followed by one Read asks the callback with 1,
    // then 2.
    if (Fails(FileOp::Read, reads)) return error;
    const int result = System().Read(fd, buffer, count, got);
    bytesRead += got;
    return result;
}

int FaultyFiles::Seek(int fd, int64_t offset) {
    if (Fails(FileOp::Seek, seeks)) return error;
    return System().Seek(fd, offset);
}

int FaultyFiles::Facts(int fd, FileFacts& facts) {
    if (Fails(FileOp::Facts, facts_)) return error;
    return System().Facts(fd, facts);
}

int FaultyFiles::Close(int fd) {
    // The descriptor is closed even when the close is made to fail: no test leaks it.
    const int result = System().Close(fd);
    if (Fails(FileOp::Close, closes_)) return error;
    return result;
}

void FaultyFiles::AdviseSequential(int fd) { System().AdviseSequential(fd); }

// Depends on a callback being set, not on what it would answer.
FileServices* FaultyFiles::ConcurrentReads() { return fails ? nullptr : System().ConcurrentReads(); }

int FaultyFiles::OpenDirectory(int dir, const std::string& name, int& handle) {
    handle = -1;
    if (Fails(FileOp::OpenDirectory, openDirectories_)) return error;
    return System().OpenDirectory(dir, name, handle);
}

int FaultyFiles::CloseDirectory(int handle) { return System().CloseDirectory(handle); }

int FaultyFiles::ListDirectory(int dir, const std::string& name, std::vector<std::string>& names) {
    names.clear();
    if (Fails(FileOp::ListDirectory, listings_)) return error;
    return System().ListDirectory(dir, name, names);
}

int FaultyFiles::FactsAt(int dir, const std::string& name, FileFacts& facts) {
    // A refused call leaves `facts` as the caller had it.
    if (Fails(FileOp::FactsAt, factsAt_)) return error;
    return System().FactsAt(dir, name, facts);
}

int FaultyFiles::FreeSpace(int dir, int64_t& bytes) {
    if (Fails(FileOp::FreeSpace, freeSpace_)) return error;
    return System().FreeSpace(dir, bytes);
}

int FaultyFiles::CurrentDirectory(std::string& path) {
    if (Fails(FileOp::CurrentDirectory, currentDirectory_)) return error;
    return System().CurrentDirectory(path);
}

}  // namespace lorvan::test

// File services for tests: the system's own, with any call made to fail with
// any errno (EACCES included, so faults that need an unprivileged user can be
// tried as root), and counts of the calls made. Installed through the
// program's options; nothing of it is in the program users run.
#pragma once

#include <cerrno>
#include <cstdint>
#include <functional>

#include "platform/file_services.h"

namespace lorvan::test {

enum class FileOp { Open, Read, Seek, Facts, Close, OpenDirectory, ListDirectory, FactsAt, FreeSpace, CurrentDirectory };

class FaultyFiles final : public FileServices {
public:
    // Asked before each call with its kind and the running count of that kind
    // (1 for the first open, the first read, ...): true makes it fail with `error`.
    // Read and ReadAt both count as reads.
    std::function<bool(FileOp op, uint64_t count)> fails;
    int error = EIO;

    uint64_t opens = 0, reads = 0, seeks = 0;
    // The bytes the reads delivered (those of this thread's services only).
    uint64_t bytesRead = 0;
    // The access mode and flags of the descriptor the last successful open gave.
    int lastOpenStatus = 0;

    // No faults, no counts.
    void Reset();

    int Open(int dir, const std::string& name, int& fd) override;
    int ReadAt(int fd, int64_t offset, uint8_t* buffer, size_t count, size_t& got) override;
    int Read(int fd, uint8_t* buffer, size_t count, size_t& got) override;
    int Seek(int fd, int64_t offset) override;
    int Facts(int fd, FileFacts& facts) override;
    int Close(int fd) override;
    void AdviseSequential(int fd) override;
    // Reads from other threads see the file as it is, past every fault and
    // count; while faults are armed there are none, so the program's own reads
    // meet each fault where a program without them would.
    FileServices* ConcurrentReads() override;
    int OpenDirectory(int dir, const std::string& name, int& handle) override;
    int CloseDirectory(int handle) override;
    int ListDirectory(int dir, const std::string& name, std::vector<std::string>& names) override;
    int FactsAt(int dir, const std::string& name, FileFacts& facts) override;
    int FreeSpace(int dir, int64_t& bytes) override;
    int CurrentDirectory(std::string& path) override;

private:
    bool Fails(FileOp op, uint64_t& count);
    bool Fails(FileOp op);
    uint64_t facts_ = 0, closes_ = 0, openDirectories_ = 0, listings_ = 0, factsAt_ = 0, freeSpace_ = 0,
             currentDirectory_ = 0;
};

// The file services every test program runs on (installed by the fixtures
// and RunScenario); FaultScope puts them back to no faults when it ends, also
// when an assertion failed halfway.
FaultyFiles& Faults();

class FaultScope {
public:
    FaultScope() { Faults().Reset(); }
    ~FaultScope() { Faults().Reset(); }
    FaultScope(const FaultScope&) = delete;
    FaultScope& operator=(const FaultScope&) = delete;
};

}  // namespace lorvan::test

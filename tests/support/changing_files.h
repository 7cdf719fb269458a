// File services for tests whose catalog changes while it is read: the
// system's own, for reads from every thread, and one change made to the file
// on disk the first time a read, from any thread, reaches a given offset,
// before that read is served. The change lands between two reads of the
// program's count, wherever its threads are, without depending on timing.
// The viewer's read of the file's last bytes (at most kFileTailBytes, taken
// with the first window to tell growth later) is no read of the count and
// makes no change.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "support/system_files.h"

namespace lorvan::test {

class ChangingFiles final : public SystemFiles {
public:
    // `change` runs once, when a read first reaches `offset`.
    void ChangeWhenRead(int64_t offset, std::function<void()> change);
    bool changed() const { return changed_; }

    int ReadAt(int fd, int64_t offset, uint8_t* buffer, size_t count, size_t& got) override;
    int Read(int fd, uint8_t* buffer, size_t count, size_t& got) override;
    int Seek(int fd, int64_t offset) override;
    FileServices* ConcurrentReads() override { return this; }

private:
    // Makes the change when [offset, offset + count) reaches the trigger.
    void Reached(int64_t offset, size_t count);

    std::mutex mutex_;
    std::atomic<int64_t> at_{INT64_MAX};
    std::function<void()> change_;
    std::atomic<bool> changed_{false};
    std::atomic<int64_t> position_{0};  // of the descriptor, for Read
};

}  // namespace lorvan::test

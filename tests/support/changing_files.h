// File services for tests whose catalog changes while it is read: the
// system's own, for reads from every thread, and one change made to the file
// on disk the first time a read, from any thread, reaches a given offset,
// before that read is served. The change lands between two reads of the
// program's count, wherever its threads are, without depending on timing.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "platform/file_services.h"

namespace lorvan::test {

class ChangingFiles final : public FileServices {
public:
    // `change` runs once, when a read first reaches `offset`.
    void ChangeWhenRead(int64_t offset, std::function<void()> change);
    bool changed() const { return changed_; }

    int Open(int dir, const std::string& name, int& fd) override { return System().Open(dir, name, fd); }
    int ReadAt(int fd, int64_t offset, uint8_t* buffer, size_t count, size_t& got) override;
    int Read(int fd, uint8_t* buffer, size_t count, size_t& got) override;
    int Seek(int fd, int64_t offset) override;
    int Facts(int fd, FileFacts& facts) override { return System().Facts(fd, facts); }
    int Close(int fd) override { return System().Close(fd); }
    void AdviseSequential(int fd) override { System().AdviseSequential(fd); }
    FileServices* ConcurrentReads() override { return this; }
    int OpenDirectory(int dir, const std::string& name, int& handle) override {
        return System().OpenDirectory(dir, name, handle);
    }
    int CloseDirectory(int handle) override { return System().CloseDirectory(handle); }
    int ListDirectory(int dir, const std::string& name, std::vector<std::string>& names) override {
        return System().ListDirectory(dir, name, names);
    }
    int FactsAt(int dir, const std::string& name, FileFacts& facts) override {
        return System().FactsAt(dir, name, facts);
    }
    int FreeSpace(int dir, int64_t& bytes) override { return System().FreeSpace(dir, bytes); }
    int CurrentDirectory(std::string& path) override { return System().CurrentDirectory(path); }

private:
    static FileServices& System() { return SystemFileServices(); }
    // Makes the change when [offset, offset + count) reaches the trigger.
    void Reached(int64_t offset, size_t count);

    std::mutex mutex_;
    std::atomic<int64_t> at_{INT64_MAX};
    std::function<void()> change_;
    std::atomic<bool> changed_{false};
    std::atomic<int64_t> position_{0};  // of the descriptor, for Read
};

}  // namespace lorvan::test

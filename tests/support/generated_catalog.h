// File services that serve the catalog as a generated file of any size: every
// line "x" and a line feed, so a file of billions of lines costs no disk. The
// catalog's name must exist in the directory (any small file stands in for
// it); its open, reads, seeks and facts are answered from the pattern, every
// other call goes to the system's own services.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "support/system_files.h"

namespace lorvan::test {

class GeneratedCatalog final : public SystemFiles {
public:
    explicit GeneratedCatalog(int64_t lines) : size_(2 * lines) {}
    int64_t size() const { return size_; }

    int Open(int dir, const std::string& name, int& fd) override;
    int ReadAt(int fd, int64_t offset, uint8_t* buffer, size_t count, size_t& got) override;
    int Read(int fd, uint8_t* buffer, size_t count, size_t& got) override;
    int Seek(int fd, int64_t offset) override;
    int Facts(int fd, FileFacts& facts) override;
    int Close(int fd) override;
    FileServices* ConcurrentReads() override { return this; }
    int FactsAt(int dir, const std::string& name, FileFacts& facts) override;

private:
    static bool IsCatalog(const std::string& name);
    // Copies the pattern's bytes from `offset` on, up to the generated end.
    size_t Generate(int64_t offset, uint8_t* buffer, size_t count) const;

    const int64_t size_;
    std::atomic<int> catalogFd_{-1};
    std::atomic<int64_t> position_{0};  // of the catalog's descriptor, for Read
};

}  // namespace lorvan::test

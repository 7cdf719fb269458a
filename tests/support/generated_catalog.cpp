/*
 * Recognises the catalog by name when it is opened and remembers its descriptor in catalogFd_.
 * Calls on that descriptor are then answered by Generate, which works out the bytes from the
 * offset alone, and calls on other descriptors go to the system. Only the latest catalog opened is
 * served this way, with position_ as its place for Read.
 */
#include "support/generated_catalog.h"

#include <algorithm>
#include <cstring>

namespace lorvan::test {

namespace {

// "x" and a line feed, over and over: a byte at an even offset is an "x".
constexpr size_t kPatternBytes = 1 << 16;
const uint8_t* Pattern() {
    static const auto* pattern = [] {
        // The extra byte lets a full piece start at index 1 as well as 0, and the block is kept
        // until the process ends.
        auto* bytes = new uint8_t[kPatternBytes + 1];
        for (size_t i = 0; i <= kPatternBytes; ++i) bytes[i] = i % 2 == 0 ? 'x' : '\n';
        return bytes;
    }();
    return pattern;
}

}  // namespace

bool GeneratedCatalog::IsCatalog(const std::string& name) {
    const size_t slash = name.find_last_of("/\\");
    return name.substr(slash == std::string::npos ? 0 : slash + 1) == "VORDANE.VDN";
}

size_t GeneratedCatalog::Generate(int64_t offset, uint8_t* buffer, size_t count) const {
    if (offset >= size_) return 0;
    // With a size of 10, asking for 8 bytes at offset 7 gives 3: a line feed, an "x" and a line
    // feed.
    const size_t total = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), size_ - offset));
    size_t done = 0;
    while (done < total) {
        // The phase picks the pattern's first or second byte, so that even file offsets get an
        // "x".
        const size_t phase = static_cast<size_t>((offset + static_cast<int64_t>(done)) % 2);
        const size_t piece = std::min(total - done, kPatternBytes);
        std::memcpy(buffer + done, Pattern() + phase, piece);
        done += piece;
    }
    return total;
}

int GeneratedCatalog::Open(int dir, const std::string& name, int& fd) {
    const int error = System().Open(dir, name, fd);
    if (error == 0 && IsCatalog(name)) {
        catalogFd_ = fd;
        position_ = 0;
    }
    return error;
}

int GeneratedCatalog::ReadAt(int fd, int64_t offset, uint8_t* buffer, size_t count, size_t& got) {
    if (fd != catalogFd_) return System().ReadAt(fd, offset, buffer, count, got);
    got = Generate(offset, buffer, count);
    return 0;
}

int GeneratedCatalog::Read(int fd, uint8_t* buffer, size_t count, size_t& got) {
    if (fd != catalogFd_) return System().Read(fd, buffer, count, got);
    got = Generate(position_, buffer, count);
    position_ += static_cast<int64_t>(got);
    return 0;
}

int GeneratedCatalog::Seek(int fd, int64_t offset) {
    if (fd != catalogFd_) return System().Seek(fd, offset);
    position_ = offset;
    return 0;
}

int GeneratedCatalog::Facts(int fd, FileFacts& facts) {
    const int error = System().Facts(fd, facts);
    // The real file's size is replaced so that it agrees with what the reads deliver.
    if (error == 0 && fd == catalogFd_) facts.size = size_;
    return error;
}

int GeneratedCatalog::Close(int fd) {
    // The number is forgotten before the system closes it, as it may be given to another file
    // straight afterwards.
    if (fd == catalogFd_) catalogFd_ = -1;
    return System().Close(fd);
}

int GeneratedCatalog::FactsAt(int dir, const std::string& name, FileFacts& facts) {
    const int error = System().FactsAt(dir, name, facts);
    if (error == 0 && IsCatalog(name)) facts.size = size_;
    return error;
}

}  // namespace lorvan::test

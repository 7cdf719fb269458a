#include "lines/block_counter.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "platform/file_services.h"

namespace lorvan {

struct BlockCounter::Storage {
    alignas(64) uint8_t bytes[StorageBytes(kBlockBytes)];
};

BlockCounter::BlockCounter(VectorKind kind, int blockBytes) : own_(new Storage), buffer_(own_->bytes) {
    Configure(kind, blockBytes);
}

BlockCounter::BlockCounter(VectorKind kind, int blockBytes, uint8_t* storage) : buffer_(storage) {
    Configure(kind, blockBytes);
}

BlockCounter::~BlockCounter() = default;

void BlockCounter::Configure(VectorKind kind, int blockBytes) {
    kind_ = ResolveVectorKind(kind);
    kernel_ = ChunkKernelOf(kind_);
    blockBytes_ = std::clamp(blockBytes / 64 * 64, kMinBlockBytes, kBlockBytes);
    readLimit_ = blockBytes_;
}

void BlockCounter::LimitBlockBytes(int blockBytes) {
    readLimit_ = std::clamp(blockBytes / 64 * 64, kMinBlockBytes, blockBytes_);
    readBytes_ = std::min(readBytes_, readLimit_);
}

void BlockCounter::Start(const FileView& view, int64_t offset, int64_t line) {
    view_ = view;
    end_ = view.size;
    readFailed_ = false;
    advised_ = false;
    blocksRead_ = 0;
    Resume(offset, LineCarry{line, offset, 0});
    readBytes_ = readLimit_;
}

void BlockCounter::Resume(int64_t at, const LineCarry& carry, int firstReadBytes) {
    assert(carry.start <= at && (carry.pending == 0 || carry.start == at));
    base_ = at;
    pos_ = 0;
    valid_ = 0;
    carry_ = carry;
    readBytes_ = std::clamp(firstReadBytes / 64 * 64, 64, readLimit_);
}

WalkEnd BlockCounter::Step(int64_t targetLine, int64_t targetOffset) {
    const bool heldToEnd = base_ + valid_ >= end_;
    const int64_t at = base_ + pos_;
    // Whole chunks, each ending before the byte the count must stop at.
    int64_t chunks = (valid_ - pos_) / 64;
    if (targetOffset != INT64_MAX) chunks = std::min(chunks, std::max<int64_t>(0, (targetOffset - at - 1) / 64));
    const auto taken = static_cast<int64_t>(
        chunks > 0 ? kernel_(buffer_ + pos_, static_cast<size_t>(chunks), at, targetLine, carry_) : 0);
    pos_ += static_cast<int>(64 * taken);
    // The stop lies in the chunk the kernel left, or within the bytes before
    // the target offset and the one after it, or in the file's last bytes.
    const int64_t here = base_ + pos_;
    int length = valid_ - pos_;
    if (taken < chunks) {
        length = std::min(length, 65);
    } else if (targetOffset != INT64_MAX) {
        length = static_cast<int>(std::min<int64_t>(length, std::max<int64_t>(0, targetOffset - here + 2)));
    } else if (!heldToEnd) {
        length = length % 64;  // fewer than 64 left: walked now, or with the next block
    }
    const bool fileEnds = heldToEnd && pos_ + length == valid_;
    int walked = 0;
    const WalkEnd end = WalkBytes(buffer_ + pos_, length, here, fileEnds, targetLine, targetOffset, carry_, walked);
    pos_ += walked;
    // A chunk the kernel left holds its stop, or ends the bytes held.
    assert(end != WalkEnd::NeedsBytes || taken == chunks || pos_ == valid_);
    return end;
}

void BlockCounter::Compact() {
    // What is kept fits the room in front: fewer than two bytes are left
    // uncounted when a step needs more.
    const int keepFrom = std::min(pos_, std::max(0, valid_ - kKeptBytes));
    const int keep = valid_ - keepFrom;
    assert(keep <= kKeepRoom);
    if (keep > 0 && keepFrom > 0) std::memmove(buffer_, buffer_ + keepFrom, static_cast<size_t>(keep));
    base_ += keepFrom;
    pos_ -= keepFrom;
    valid_ = keep;
}

bool BlockCounter::Read() {
    Compact();
    const int64_t readAt = base_ + valid_;
    const auto want = static_cast<size_t>(std::clamp<int64_t>(end_ - readAt, 0, readBytes_));
    readBytes_ = std::min(2 * readBytes_, readLimit_);
    if (want == 0) return true;
    if (!advised_ && static_cast<int>(want) == blockBytes_ && view_.services) {
        // A count that reads whole blocks reads on: the system may stream the file.
        view_.services->AdviseSequential(view_.fd);
        advised_ = true;
    }
    size_t got = 0;
    if (!view_.services || !ReadFileAt(*view_.services, view_.fd, readAt, buffer_ + valid_, want, got)) {
        readFailed_ = true;
        return false;
    }
    ++blocksRead_;
    // A short read ends the file there.
    if (got < want) end_ = readAt + static_cast<int64_t>(got);
    valid_ += static_cast<int>(got);
    return true;
}

bool BlockCounter::Exists() {
    // A line exists when at least one byte of it does.
    while (carry_.start >= base_ + valid_ && base_ + valid_ < end_) {
        if (!Read()) return false;
    }
    return carry_.start < base_ + valid_ || carry_.start < base_;
}

bool BlockCounter::Advance(int64_t targetLine, int64_t targetOffset) {
    if (targetOffset < carry_.start) targetOffset = carry_.start;  // not before the open line
    for (;;) {
        const WalkEnd end = Step(targetLine, targetOffset);
        if (end == WalkEnd::FileEnded) return false;
        if (end == WalkEnd::Reached) return Exists();
        if (!Read()) return false;
    }
}

}  // namespace lorvan

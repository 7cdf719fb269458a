/*
 * Both read paths call Reached before the system serves them; Read is given no offset, so
 * position_ tracks it through Seek and Read.
 */
#include "support/changing_files.h"

#include "viewer/viewer_state.h"

namespace lorvan::test {

void ChangingFiles::ChangeWhenRead(int64_t offset, std::function<void()> change) {
    std::lock_guard<std::mutex> lock(mutex_);
    change_ = std::move(change);
    changed_ = false;
    at_ = offset;
}

void ChangingFiles::Reached(int64_t offset, size_t count) {
    // With at_ at 100, 40 bytes from 60 end just short of it; a larger read starting past 100 also
    // counts.
    if (changed_ || offset + static_cast<int64_t>(count) <= at_ || count <= kFileTailBytes) return;
    std::lock_guard<std::mutex> lock(mutex_);
    if (changed_) return;
    if (change_) change_();
    // Set only after the change is done, so other threads reaching the offset wait on the mutex
    // rather than read old contents.
    changed_ = true;
}

int ChangingFiles::ReadAt(int fd, int64_t offset, uint8_t* buffer, size_t count, size_t& got) {
    Reached(offset, count);
    return System().ReadAt(fd, offset, buffer, count, got);
}

int ChangingFiles::Read(int fd, uint8_t* buffer, size_t count, size_t& got) {
    Reached(position_, count);
    const int error = System().Read(fd, buffer, count, got);
    if (error == 0) position_ += static_cast<int64_t>(got);
    return error;
}

int ChangingFiles::Seek(int fd, int64_t offset) {
    const int error = System().Seek(fd, offset);
    if (error == 0) position_ = offset;
    return error;
}

}  // namespace lorvan::test

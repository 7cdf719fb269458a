// The signals the program handles, held back from the calling thread while a
// BlockedSignals lives: a thread made meanwhile starts with them blocked, for
// a new thread takes its maker's mask, so that every handler runs on the
// main thread and nowhere else. Each host defines it.
#pragma once

#include <cstdint>

namespace lorvan {

class BlockedSignals {
public:
    // Blocks the handled signals in the calling thread.
    BlockedSignals();
    // Gives the calling thread its mask from before.
    ~BlockedSignals();
    BlockedSignals(const BlockedSignals&) = delete;
    BlockedSignals& operator=(const BlockedSignals&) = delete;

private:
    uint64_t before_[16];  // the host's mask from before, which a shared header cannot name
};

}  // namespace lorvan

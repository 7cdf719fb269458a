// POSIX: the signals the terminal's handlers take (not the crashes, which a
// thread must still die of with the terminal put back) are blocked with
// pthread_sigmask, and the mask from before is set again.
#include <pthread.h>
#include <signal.h>

#include <cstring>

#include "platform/blocked_signals.h"
#include "platform/posix/terminal_signals.h"

namespace lorvan {

static_assert(sizeof(sigset_t) <= sizeof(uint64_t[16]), "the mask from before fits its room");

BlockedSignals::BlockedSignals() {
    sigset_t handled, before;
    sigemptyset(&handled);
    AddHandledSignals(handled);
    pthread_sigmask(SIG_BLOCK, &handled, &before);
    std::memcpy(before_, &before, sizeof before);
}

BlockedSignals::~BlockedSignals() {
    sigset_t before;
    std::memcpy(&before, before_, sizeof before);
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace lorvan

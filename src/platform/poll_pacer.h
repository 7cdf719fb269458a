// When a run of keyboard polls sleeps and when it shows the screen. Each poll
// that finds no key stands for 20 microseconds; once a millisecond is owed the
// debt is slept off against an absolute deadline (so oversleeping and the work
// between polls do not add up), and a changed screen is presented before the
// sleep, at most about 60 times a second. Pure: the caller gives the time, so
// the scripted console runs it on virtual time.
#pragma once

#include <cstdint>

namespace lorvan {

class PollPacer {
public:
    static constexpr int64_t kPollNs = 20'000;                // the wall time one poll stands for
    static constexpr int kPollsPerSleep = 50;                 // sleep once a millisecond is owed
    static constexpr int64_t kPresentIntervalNs = 16'666'667;  // about 60 presents a second
    // A deadline further behind than this belongs to an earlier run of polls.
    static constexpr int64_t kStaleDeadlineNs = 5'000'000;

    struct Settlement {
        bool present = false;    // present the screen before sleeping
        int64_t sleepUntil = 0;  // absolute time (ns) to sleep until, waking for a key
    };

    // One poll that found no key; costs no clock. True when the debt is due:
    // the caller then settles it at once.
    bool CountPoll() { return ++pollsOwed_ >= kPollsPerSleep; }

    // Settles the polls owed at `now`. `changed`: the screen differs from the
    // one presented last. A present it asks for counts as made at `now`.
    Settlement SettleDebt(int64_t now, bool changed);

    // While the program is busy without polling: whether a changed screen is
    // to be presented now. Never while polls are being paced, whose sleeps
    // present whole frames (a busy tick comes in the middle of drawing one).
    bool BusyPresentDue(int64_t now) const {
        return now - lastPresentAt_ >= kPresentIntervalNs && now - lastSettleAt_ >= kPresentIntervalNs;
    }

    // A changed screen was presented at `now` by any other way (before a wait
    // for a key, a flush, a busy tick).
    void Presented(int64_t now) { lastPresentAt_ = now; }

    int64_t LastPresentAt() const { return lastPresentAt_; }

private:
    int pollsOwed_ = 0;
    int64_t deadline_ = INT64_MIN / 2;
    int64_t lastPresentAt_ = INT64_MIN / 2;
    int64_t lastSettleAt_ = INT64_MIN / 2;
};

}  // namespace lorvan

// When a run of keyboard polls sleeps and when it shows the screen. Each poll
// that finds no key stands for 20 microseconds; the polls run up a debt that is
// slept off against an absolute deadline (so oversleeping and the work between
// polls do not add up). The debt is settled at the first poll after the
// console was used (the program drew something: in the auto-scroll, the next
// line), so that a changed screen is presented the moment it is drawn, at most
// about 60 times a second (one held back by that rate is shown as soon as it
// may be); otherwise once 5 ms are owed, which also shows what was written
// straight into the screen cells. Pure: the caller gives the time, so the
// scripted console runs it on virtual time.
#pragma once

#include <cstdint>

namespace lorvan {

class PollPacer {
public:
    static constexpr int64_t kPollNs = 20'000;                // the wall time one poll stands for
    static constexpr int kPollsPerSleep = 250;                // without console activity, sleep once 5 ms are owed
    static constexpr int64_t kPresentIntervalNs = 16'666'667;  // about 60 presents a second
    // A deadline further behind than this belongs to an earlier run of polls:
    // two sleeps' worth, so that a slow line is made up by sleeping less.
    static constexpr int64_t kStaleDeadlineNs = 2 * kPollsPerSleep * kPollNs;

    struct Settlement {
        bool present = false;    // present the screen before sleeping
        int64_t sleepUntil = 0;  // absolute time (ns) to sleep until, waking for a key
    };

    // One poll that found no key; costs no clock. `operations` is the
    // console's count of its operations. True when the caller is to look at
    // the clock and ask SettleDue: the debt is due, or something was drawn
    // (since the poll before, or earlier and not yet presented).
    bool CountPoll(uint64_t operations) {
        if (operations != lastOperations_) {
            lastOperations_ = operations;
            drawn_ = true;
        }
        return ++pollsOwed_ >= kPollsPerSleep || drawn_;
    }

    // After CountPoll said true: whether the debt is settled at `now`. Always
    // once it is due; after drawing only when a present is allowed then, so
    // that where a line is drawn between every two polls (the fastest scroll)
    // the polls neither sleep nor look at the screen in between.
    bool SettleDue(int64_t now) const {
        return pollsOwed_ >= kPollsPerSleep || now - lastPresentAt_ >= kPresentIntervalNs;
    }

    // Settles the polls owed at `now`: the deadline moves on by exactly what
    // they stand for. `changed`: the screen differs from the one presented
    // last. A present it asks for counts as made at `now`; a changed screen
    // held back by the rate cuts the sleep short where it may be shown, and
    // the polls after it look at the clock until it is.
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
    uint64_t lastOperations_ = 0;
    bool drawn_ = false;  // drawn since the last settlement, or held back by the rate
    int64_t deadline_ = INT64_MIN / 2;
    int64_t lastPresentAt_ = INT64_MIN / 2;
    int64_t lastSettleAt_ = INT64_MIN / 2;
};

}  // namespace lorvan

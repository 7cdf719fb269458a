#include "platform/poll_pacer.h"

namespace lorvan {

PollPacer::Settlement PollPacer::SettleDebt(int64_t now, bool changed) {
    pollsOwed_ = 0;
    if (deadline_ < now - kStaleDeadlineNs) deadline_ = now;  // a new run of polls
    deadline_ += kPollsPerSleep * kPollNs;
    lastSettleAt_ = now;
    Settlement settlement;
    settlement.sleepUntil = deadline_;
    // A changed screen is shown at the first sleep a sixtieth of a second
    // after the last present: every line of a slow scroll, the fastest at
    // the busy rate.
    settlement.present = changed && now - lastPresentAt_ >= kPresentIntervalNs;
    if (settlement.present) lastPresentAt_ = now;
    return settlement;
}

}  // namespace lorvan

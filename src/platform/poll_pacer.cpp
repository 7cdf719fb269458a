#include "platform/poll_pacer.h"

#include <algorithm>

namespace lorvan {

PollPacer::Settlement PollPacer::SettleDebt(int64_t now, bool changed) {
    if (deadline_ < now - kStaleDeadlineNs) deadline_ = now;  // a new run of polls
    deadline_ += pollsOwed_ * kPollNs;
    pollsOwed_ = 0;
    lastSettleAt_ = now;
    Settlement settlement;
    settlement.sleepUntil = deadline_;
    // A changed screen is shown at once when a sixtieth of a second has
    // passed since the last present: every line of a slow scroll as it is
    // drawn, the fastest at the busy rate.
    settlement.present = changed && now - lastPresentAt_ >= kPresentIntervalNs;
    if (settlement.present) lastPresentAt_ = now;
    drawn_ = changed && !settlement.present;
    if (drawn_) settlement.sleepUntil = std::min(deadline_, lastPresentAt_ + kPresentIntervalNs);
    return settlement;
}

}  // namespace lorvan

#include "lines/line_cursor.h"

#include <algorithm>
#include <cassert>

#include "platform/file_services.h"

namespace lorvan {

bool LineCursor::Begin(const TallyOrder& order, int64_t origin, const LineCarry& carry, int segmentBytes,
                       const CountStorage& storage) {
    End();
    if (!pool_.Begin(order, origin, segmentBytes, storage)) return false;
    active_ = true;
    broken_ = false;
    services_ = order.view.services;
    fd_ = order.view.fd;
    origin_ = origin;
    segmentBytes_ = segmentBytes;
    joined_ = released_ = 0;
    joinedEnd_ = origin;
    joinedCarry_ = carry;
    match_ = -1;
    return true;
}

void LineCursor::End() {
    if (!active_) return;
    active_ = false;
    pool_.End();
}

bool LineCursor::JoinNext() {
    const int64_t k = joined_;
    // The ring holds `depth` tallies: the oldest goes before one more comes.
    if (k >= released_ + pool_.depth()) pool_.Release(released_++);
    const SegmentTally& tally = pool_.Take(k);
    const LineCarry in = joinedCarry_;
    LineCarry out;
    // A file that shrank since the thread read it ends before the tally: the
    // count finds its end for itself.
    FileFacts facts;
    const bool shrank = services_ && services_->Facts(fd_, facts) == 0 && facts.size < tally.end;
    if (shrank || !JoinTally(tally, in, out)) {
        // The count goes on by itself from here; the queue ends with End.
        broken_ = true;
        return false;
    }
    startOf_[k % pool_.depth()] = in;
    joinedCarry_ = out;
    joinedEnd_ = tally.end;
    if (match_ < 0) match_ = tally.match;
    ++joined_;
    return true;
}

bool LineCursor::Jump(int64_t readEnd, int64_t targetLine, int64_t targetOffset, int64_t matchSlack, int64_t& at,
                      LineCarry& carry) {
    if (!active_ || broken_ || readEnd < origin_) return false;
    const int64_t segments = pool_.segments();
    // The segment that holds the count's read end, and every one before it,
    // joined. Those the count has read past are released before each wait,
    // so that the threads have the ring's room while the count waits.
    const int64_t holding = std::min((readEnd - origin_) / segmentBytes_, segments);
    const auto releaseBehind = [&] {
        while (released_ < joined_ && SegmentStart(released_ + 1) <= readEnd) pool_.Release(released_++);
    };
    releaseBehind();
    while (joined_ <= holding && joined_ < segments) {
        if (!JoinNext()) return false;
        releaseBehind();
    }
    // The farthest place in the joined segments before the stop, and then in
    // those the threads have finished meanwhile.
    bool found = false;
    for (int64_t k = released_; k < segments; ++k) {
        if (k == joined_) {
            // One the threads have finished meanwhile, while the ring has room.
            if (k >= released_ + pool_.depth() || !pool_.Done(k) || !JoinNext()) break;
        }
        const SegmentTally& tally = pool_.Taken(k);
        const LineCarry& in = startOf_[k % pool_.depth()];
        const int64_t stopOffset = match_ >= 0 ? std::min(targetOffset, match_ + matchSlack) : targetOffset;
        LineCarry out;
        if (JoinTally(tally, in, out) && tally.end > readEnd && out.line < targetLine && tally.end < stopOffset) {
            at = tally.end;
            carry = out;
            found = true;
            continue;
        }
        // The stop lies in this segment: its last mark before the stop. The
        // marks' offsets and lines grow with their index, so the marks before
        // the stop are the first ones, found by halving.
        LineCarry c;
        int before = static_cast<int>(
            std::clamp<int64_t>((stopOffset - tally.start - 1) / tally.markBytes, 0, tally.marks));
        if (before > 0 && MarkCarry(tally, 0, in, c)) {
            int low = 0;  // marks [0, low) are before the target line
            while (low < before) {
                const int middle = low + (before - low) / 2;
                MarkCarry(tally, middle, in, c);
                if (c.line < targetLine) {
                    low = middle + 1;
                } else {
                    before = middle;
                }
            }
            if (low > 0 && MarkOffset(tally, low - 1) > readEnd) {
                MarkCarry(tally, low - 1, in, carry);
                at = MarkOffset(tally, low - 1);
                found = true;
            }
        }
        break;
    }
    assert(!found || at > readEnd);  // a jump always goes forward
    return found;
}

}  // namespace lorvan

// What a count learns from the threads that count ahead of it. The cursor
// takes the tallies of the segments in order, joins each to the count at its
// start, and offers the count places to go on from without reading the bytes
// before them: a segment's end, or a mark in a segment, before the count's
// next stop. It never offers a place behind the count, so every jump is
// progress. A tally that cannot be joined (a read that failed or came up
// short in a thread, a run of line ends the tally could not settle) ends
// what it offers: the count goes on by itself and finds for itself what the
// thread met. So does a file that shrank under the threads: its size is
// asked before each tally is taken in.
#pragma once

#include <cstdint>

#include "lines/chunk_kernel.h"
#include "lines/count_pool.h"
#include "lines/segment_tally.h"

namespace lorvan {

class LineCursor {
public:
    explicit LineCursor(CountPool& pool = SharedCountPool()) : pool_(pool) {}
    ~LineCursor() { End(); }
    LineCursor(const LineCursor&) = delete;
    LineCursor& operator=(const LineCursor&) = delete;

    // Has the pool count the segments from `origin` (where the count holds
    // `carry`) to the end of the view, segmentBytes each, in the given
    // storage (the caller's share is used only within Jump). False when no
    // thread counts.
    bool Begin(const TallyOrder& order, int64_t origin, const LineCarry& carry, int segmentBytes,
               const CountStorage& storage);
    // Stops the threads' counting and forgets the tallies.
    void End();
    bool active() const { return active_; }

    // The farthest place after `readEnd` (the count has read the bytes before
    // it) whose open line is before `targetLine` and which lies before
    // `targetOffset` and before the first match the tallies know plus
    // `matchSlack`: false when there is none. Waits for the tally of the
    // segment that holds `readEnd` when no thread has finished it yet.
    bool Jump(int64_t readEnd, int64_t targetLine, int64_t targetOffset, int64_t matchSlack, int64_t& at,
              LineCarry& carry);
    // The first match the tallies joined so far hold, or -1.
    int64_t match() const { return match_; }
    // The farthest segment end joined, and the count there.
    int64_t joinedEnd() const { return joinedEnd_; }
    const LineCarry& joinedCarry() const { return joinedCarry_; }

private:
    // Joins the next tally (waiting for it): false when it cannot be joined.
    bool JoinNext();
    int64_t SegmentStart(int64_t k) const { return origin_ + k * segmentBytes_; }

    CountPool& pool_;
    FileServices* services_ = nullptr;  // the count's, to ask the file's size
    int fd_ = -1;
    bool active_ = false;
    bool broken_ = false;  // a tally could not be joined: nothing more is offered
    int64_t origin_ = 0;
    int segmentBytes_ = 0;
    int64_t joined_ = 0;    // tallies joined: those from released_ on are held
    int64_t released_ = 0;
    LineCarry startOf_[CountPool::kMaxDepth];  // the count at the start of each held segment, by slot
    int64_t joinedEnd_ = 0;
    LineCarry joinedCarry_;
    int64_t match_ = -1;
};

}  // namespace lorvan

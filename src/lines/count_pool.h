// Threads that count segments of the file ahead of a count: a fixed pool,
// sized from the processors the program may run on (none on one), and one
// queue of segment jobs taken in order, at most `depth` ahead of the count
// that takes their tallies. The count takes the tallies in order; a job no
// thread has begun it counts itself, so a count never waits for threads that
// are not there, and the results are the same with threads or without. Its
// threads start with the signals the program handles blocked, so that no
// handler ever runs on one of them.
//
// The queue's rules, asserted where they are used:
//  - job k is counted into slot k % depth, by one thread or by the caller;
//  - a job is begun only while k < released + depth (the run-ahead bound),
//    so a slot is reused only when the caller has released the job before;
//  - the caller takes and releases jobs in order, and reads a slot only once
//    its job is done.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "lines/file_view.h"

#include "lines/segment_tally.h"

namespace lorvan {

struct CountAheadSettings {
    int threads = -1;                           // threads to count with; -1: processors to spare, up to kMaxThreads
    int segmentBytes = 4 << 20;                 // a segment's bytes, a multiple of markBytes
    int markBytes = 8192;                       // from one mark of a tally to the next, a multiple of 64
    int64_t countedFirst = int64_t{2} << 20;    // a count goes this far alone before threads count ahead
    int64_t minBytesAhead = int64_t{16} << 20;  // and has at least this much of the file ahead
};

// The settings every count from now on uses (tests make the segments small).
void UseCountAheadSettings(const CountAheadSettings& settings);
const CountAheadSettings& CurrentCountAheadSettings();

// Asked before the pool makes its thread `index`: true refuses it, as the
// system may refuse a thread (tests ask for that; nullptr: none refused).
using ThreadRefusal = bool (*)(int index);
void UseThreadRefusal(ThreadRefusal refusal);

// The room segments are counted in: the caller's own (lent while it waits
// for a tally, with nothing in it it still needs) and the room shared out
// among the threads, each 64-byte aligned.
struct CountStorage {
    uint8_t* caller = nullptr;
    int callerBytes = 0;
    uint8_t* threads = nullptr;
    int threadsBytes = 0;
};

class CountPool {
public:
    static constexpr int kMaxThreads = 3;
    static constexpr int kMaxDepth = 2 * kMaxThreads;

    CountPool() = default;
    ~CountPool();
    CountPool(const CountPool&) = delete;
    CountPool& operator=(const CountPool&) = delete;

    // Begins a queue of the segments from `origin` to the view's end, each
    // `segmentBytes` long (the last may be shorter), counted as `order` says
    // in `storage`. False (no queue) when no thread may count, or the
    // storage is too small.
    bool Begin(const TallyOrder& order, int64_t origin, int segmentBytes, const CountStorage& storage);
    // Ends the queue: no segment is begun any more, and those being counted
    // are finished. Every queue is ended before the next Begin.
    void End();
    bool active() const { return active_; }

    // The threads a queue would count with now: the settings' number, or
    // one for each processor to spare (at most kMaxThreads).
    static int ThreadsToCountWith();

    int64_t segments() const { return segments_; }
    int depth() const { return depth_; }
    // The tally of segment k, the next one not yet taken. Until it is done
    // the caller counts the jobs no thread has begun (k itself, or those
    // after it within the run-ahead bound), or else waits for the thread
    // counting k, ticking the console. Every tally taken is released in order.
    const SegmentTally& Take(int64_t k);
    // A tally taken and not yet released.
    const SegmentTally& Taken(int64_t k) const;
    // Whether segment k has been counted (a peek, without waiting).
    bool Done(int64_t k);
    // Segment k is no longer needed: its slot may take segment k + depth.
    void Release(int64_t k);

    // The threads made so far, those still in the pool (not ended by Stop),
    // and those this queue counts with.
    int threads() const { return started_; }
    int threadsRunning();
    int threadsCounting() const { return wanted_; }
    // Stops the threads and waits a little for them to end: at program end.
    void Stop();

private:
    enum class Slot : uint8_t { Free, Counting, Done };

    void Work(int index);
    // Counts job k into its slot in the given share of the storage.
    void Count(int64_t k, uint8_t* share, int shareBytes);
    // Makes threads up to `wanted`: fewer when the system refuses one.
    void StartThreads(int wanted);
    // Waits for a job to be done, ticking the console while it waits.
    void WaitForDone(std::unique_lock<std::mutex>& lock);

    TallyOrder order_;
    int64_t origin_ = 0;
    int64_t end_ = 0;
    int segmentBytes_ = 0;
    int64_t segments_ = 0;
    int depth_ = 0;
    uint8_t* callerShare_ = nullptr;
    int callerBytes_ = 0;
    uint8_t* shares_[kMaxThreads]{};  // thread t's
    int shareBytes_ = 0;

    std::mutex mutex_;
    std::condition_variable jobWaiting_, jobDone_;
    bool active_ = false;
    bool stopping_ = false;
    int started_ = 0;     // threads made
    int exited_ = 0;      // threads that left Work after Stop
    int wanted_ = 0;      // threads this queue counts with, at most started_
    int busy_ = 0;        // threads counting a job of this queue
    int64_t next_ = 0;    // the next job to begin
    int64_t taken_ = 0;   // the next job the caller takes
    int64_t released_ = 0;
    Slot slot_[kMaxDepth]{};
    SegmentTally tally_[kMaxDepth];
    std::thread thread_[kMaxThreads];
    bool exitedThread_[kMaxThreads]{};
};

// The one pool of the program.
CountPool& SharedCountPool();

}  // namespace lorvan

#include "lines/count_pool.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <exception>
#include <system_error>

#include "platform/blocked_signals.h"
#include "platform/console.h"
#include "platform/processors.h"
#include "platform/program_end.h"

namespace lorvan {

namespace {

CountAheadSettings settings;
bool settingsChosen = false;
ThreadRefusal refusal = nullptr;

// Threads beside the program's own: one for each processor to spare.
int DefaultThreads() { return std::clamp(UsableProcessors() - 1, 0, CountPool::kMaxThreads); }

// A wait for a thread ticks the console this often, so that Ctrl-C, a
// resize and the signals are seen while the count waits.
constexpr auto kTickEvery = std::chrono::milliseconds(10);

void StopSharedPool() { SharedCountPool().Stop(); }

}  // namespace

void UseCountAheadSettings(const CountAheadSettings& chosen) {
    settings = chosen;
    settingsChosen = true;
}

const CountAheadSettings& CurrentCountAheadSettings() {
    // Asked for only when a count may need threads: the processors are counted then.
    if (!settingsChosen) {
        settings.threads = DefaultThreads();
        settingsChosen = true;
    }
    return settings;
}

void UseThreadRefusal(ThreadRefusal chosen) { refusal = chosen; }

CountPool& SharedCountPool() {
    // Never destroyed: its threads are stopped at the program's end.
    static CountPool* const pool = new CountPool;
    return *pool;
}

CountPool::~CountPool() { Stop(); }

int CountPool::ThreadsToCountWith() {
    const CountAheadSettings& chosen = CurrentCountAheadSettings();
    return std::clamp(chosen.threads < 0 ? DefaultThreads() : chosen.threads, 0, kMaxThreads);
}

bool CountPool::Begin(const TallyOrder& order, int64_t origin, int segmentBytes, const CountStorage& storage) {
    assert(!active_ && "a queue ends before the next begins");
    int wanted = ThreadsToCountWith();
    const int least = TallyStorageBytes(order.markBytes);
    if (wanted == 0 || order.view.concurrent == nullptr || origin >= order.view.size || storage.callerBytes < least) {
        return false;
    }
    // A share for each thread, each holding at least a mark's reads.
    while (wanted > 0 && storage.threadsBytes / wanted / 64 * 64 < least) --wanted;
    StartThreads(wanted);
    wanted = std::min(wanted, started_);
    if (wanted == 0) return false;  // counted alone, without a queue
    std::lock_guard<std::mutex> lock(mutex_);
    order_ = order;
    order_.reads = order.view.concurrent;
    origin_ = origin;
    end_ = order.view.size;
    segmentBytes_ = segmentBytes;
    segments_ = (end_ - origin + segmentBytes - 1) / segmentBytes;
    depth_ = 2 * wanted;
    callerShare_ = storage.caller;
    callerBytes_ = storage.callerBytes / 64 * 64;
    shareBytes_ = storage.threadsBytes / wanted / 64 * 64;
    for (int t = 0; t < wanted; ++t) shares_[t] = storage.threads + static_cast<ptrdiff_t>(t) * shareBytes_;
    std::fill(std::begin(slot_), std::end(slot_), Slot::Free);
    next_ = taken_ = released_ = 0;
    busy_ = 0;
    wanted_ = wanted;
    active_ = true;
    jobWaiting_.notify_all();
    return true;
}

void CountPool::StartThreads(int wanted) {
    if (started_ >= wanted) return;
    // Made while the handled signals are blocked here, a thread starts with
    // them blocked: their handlers run on the main thread only.
    const BlockedSignals blocked;
    for (; started_ < wanted; ++started_) {
        if (refusal && refusal(started_)) return;
        try {
            thread_[started_] = std::thread(&CountPool::Work, this, started_);
        } catch (const std::system_error&) {
            return;  // the system has no thread for us: count with the ones there are
        }
        if (this == &SharedCountPool()) AtProgramEnd(StopSharedPool);
    }
}

void CountPool::Work(int index) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        jobWaiting_.wait(lock, [&] {
            return stopping_ || (active_ && index < wanted_ && next_ < segments_ && next_ < released_ + depth_);
        });
        if (stopping_) break;
        const int64_t k = next_++;
        Slot& slot = slot_[k % depth_];
        assert(slot == Slot::Free && "the run-ahead bound keeps a slot until its job is released");
        slot = Slot::Counting;
        ++busy_;
        lock.unlock();
        Count(k, shares_[index], shareBytes_);
        lock.lock();
        slot = Slot::Done;
        --busy_;
        jobDone_.notify_all();
    }
    exitedThread_[index] = true;
    ++exited_;
    jobDone_.notify_all();
}

void CountPool::Count(int64_t k, uint8_t* share, int shareBytes) {
    const int64_t start = origin_ + k * segmentBytes_;
    CountSegment(order_, start, std::min(start + segmentBytes_, end_), share, shareBytes, tally_[k % depth_]);
}

void CountPool::WaitForDone(std::unique_lock<std::mutex>& lock) {
    if (jobDone_.wait_for(lock, kTickEvery) == std::cv_status::timeout && std::uncaught_exceptions() == 0) {
        lock.unlock();
        BusyTick();
        lock.lock();
    }
}

const SegmentTally& CountPool::Take(int64_t k) {
    std::unique_lock<std::mutex> lock(mutex_);
    assert(active_ && k == taken_ && k < segments_ && "tallies are taken in order");
    assert(k < released_ + depth_ && "the run-ahead bound: release a tally before taking one a ring further");
    const int s = static_cast<int>(k % depth_);
    while (slot_[s] != Slot::Done) {
        if (next_ < segments_ && next_ < released_ + depth_) {
            // A job no thread has begun, k itself or one after it: the
            // caller counts it rather than wait.
            const int64_t j = next_++;
            Slot& slot = slot_[j % depth_];
            assert(slot == Slot::Free && "the run-ahead bound keeps a slot until its job is released");
            slot = Slot::Counting;
            lock.unlock();
            Count(j, callerShare_, callerBytes_);
            lock.lock();
            slot = Slot::Done;
        } else {
            WaitForDone(lock);
        }
    }
    taken_ = k + 1;
    return tally_[s];
}

const SegmentTally& CountPool::Taken(int64_t k) const {
    // Only the caller moves taken_ and released_: no lock is needed to read them.
    assert(k >= released_ && k < taken_ && "a tally taken and not released");
    return tally_[k % depth_];
}

bool CountPool::Done(int64_t k) {
    std::lock_guard<std::mutex> lock(mutex_);
    return active_ && k >= released_ && k < next_ && slot_[k % depth_] == Slot::Done;
}

void CountPool::Release(int64_t k) {
    bool everyThreadCounts = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        assert(active_ && k == released_ && k < taken_ && "tallies are released in order, once taken");
        slot_[k % depth_] = Slot::Free;
        ++released_;
        everyThreadCounts = wanted_ == started_;
    }
    // One more job may begin: one thread is woken for it, unless some sit
    // this queue out and the wake-up could go to one of them.
    if (everyThreadCounts) {
        jobWaiting_.notify_one();
    } else {
        jobWaiting_.notify_all();
    }
}

void CountPool::End() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!active_) return;
    active_ = false;  // no thread begins a job of this queue any more
    while (busy_ > 0) WaitForDone(lock);
    segments_ = 0;
    wanted_ = 0;
}

int CountPool::threadsRunning() {
    std::lock_guard<std::mutex> lock(mutex_);
    return started_ - exited_;
}

void CountPool::Stop() {
    std::unique_lock<std::mutex> lock(mutex_);
    stopping_ = true;
    jobWaiting_.notify_all();
    // A thread in the middle of a read finishes it; one that does not come
    // back soon (a read that hangs) is left to the end of the process.
    jobDone_.wait_for(lock, std::chrono::milliseconds(200), [&] { return exited_ == started_; });
    bool exited[kMaxThreads];
    std::copy(std::begin(exitedThread_), std::end(exitedThread_), exited);
    lock.unlock();
    for (int t = 0; t < started_; ++t) {
        if (!thread_[t].joinable()) continue;
        if (exited[t]) {
            thread_[t].join();
        } else {
            thread_[t].detach();
        }
    }
}

}  // namespace lorvan

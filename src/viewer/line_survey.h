// Counts the lines of the file ahead of the line counter in other threads, a
// segment at a time, so that a long count reads only a little of what it
// passes over. A segment runs from one line start to the next segment's and
// knows how many lines start in it, where every R-th of them starts, and the
// first match of a text in it. Segments begin at the first byte after a run
// of line-end bytes: whatever came before, a line starts there.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "platform/dos_files.h"
#include "viewer/line_counter.h"

namespace lorvan {

// Looks for a text in raw bytes; called from several threads at once.
class SurveyFinder {
public:
    virtual ~SurveyFinder() = default;
    virtual size_t length() const = 0;
    // The lowest offset at which the text matches within bytes[0, size), or -1.
    virtual int64_t Find(const uint8_t* bytes, size_t size) const = 0;
};

// Looks for a text in every block a counter reads, from a file offset on,
// and hears of the match the survey found in what the counter passed over.
class FirstMatchWatcher : public BlockWatcher {
public:
    FirstMatchWatcher(const SurveyFinder& finder, int64_t from) : finder_(finder), from_(from) {}
    FirstMatchWatcher(const FirstMatchWatcher&) = delete;
    FirstMatchWatcher& operator=(const FirstMatchWatcher&) = delete;

    void OnBlock(const uint8_t* data, int64_t offset, int length) override;
    void OnSkipped(int64_t from, int64_t to, int64_t match) override;

    // The first match found, or -1.
    int64_t match() const { return match_; }
    // Every match that begins before this offset has been looked for.
    int64_t from() const { return from_; }

private:
    const SurveyFinder& finder_;
    int64_t from_;
    int64_t match_ = -1;
};

struct SurveySettings {
    int threads = 0;                        // 0: the counter counts alone
    int segmentBytes = 1 << 20;             // the nominal distance between segment starts
    int recordEvery = 32;                   // R: the lines from one kept start to the next
    int64_t minBytesAhead = int64_t{16} << 20;  // a survey starts only with this much of the file ahead
    int64_t countedFirst = int64_t{2} << 20;    // and once a count has gone this far by itself
};

// The settings every survey from now on uses (tests make the segments small);
// at first as many threads as the machine has to spare.
void UseSurveySettings(const SurveySettings& settings);
const SurveySettings& CurrentSurveySettings();

struct SurveyedSegment {
    // Kept starts enough for a segment of 1 MB whose lines average 32 bytes;
    // in one of shorter lines the count reads on from the last kept start.
    static constexpr int kMaxRecords = 1024;
    // R lines span at most 82 R bytes, which a step holds up to this R.
    static constexpr int kMaxRecordEvery = 512;
    int64_t start = -1;  // a line start; -1: no run of line ends in the segment's stretch
    int64_t end = -1;    // the next segment's start or the end of the file; -1: unknown
    int64_t lines = 0;   // the lines that start in [start, end)
    int64_t match = -1;  // the first match that begins in [start - L + 1, end), not before matchFrom
    bool failed = false; // a read failed or the file was shorter: lines and match are not known
    int records = 0;     // line (k + 1) R of the segment (0 = its first) starts step[k] bytes after line k R
    uint16_t step[kMaxRecords];

    bool counted() const { return start >= 0 && end >= 0 && !failed; }
};

class LineSurvey {
public:
    LineSurvey() = default;
    LineSurvey(const LineSurvey&) = delete;
    LineSurvey& operator=(const LineSurvey&) = delete;

    // Starts a survey: segments from `origin` (a line start) to the end of
    // the file's `fileSize` bytes, counted with `kernel`, each thread reading
    // into its share of storage[0, storageBytes); `finder` (or nullptr) looks
    // for its text from `matchFrom` on. False when the storage or the file
    // allows no survey. `owner` is the counter it counts ahead of; a survey
    // started for another ends this one.
    bool Start(const ReadAhead& reader, int64_t origin, int64_t fileSize, CountKernel kernel,
               const SurveyFinder* finder, int64_t matchFrom, uint8_t* storage, int storageBytes, const void* owner);
    // Stops the survey: the threads finish their segments and wait for the next one.
    void Stop();
    // Counts out short stretches with the threads and the caller together:
    // stretch k runs from the line start starts[k] over lines[k] lines (none
    // when 0), and its end goes into starts[k] (-1 when a read failed), each
    // with a share of storage[0, storageBytes). False, nothing done, when the
    // file or the storage allows no threads (the survey, if any, has ended).
    bool CountOut(const ReadAhead& reader, int64_t fileSize, CountKernel kernel, int64_t* starts,
                  const uint16_t* lines, int count, uint8_t* storage, int storageBytes);
    bool runningFor(const void* owner) const { return running_ && owner_ == owner; }

    // Segment `index` once it has been counted (waits for it, ticking the
    // console, unless `wait` is false); nullptr for an index past the end of
    // the file, released, beyond the ring of segments the threads may count
    // ahead, or (without waiting) not counted yet.
    const SurveyedSegment* Segment(int64_t index, bool wait = true);
    // The segment that holds `offset`, or -1 when it is not known; releases
    // the segments before the one before it.
    int64_t IndexHolding(int64_t offset);
    // No match of the text begins in [offset, MatchBound(offset)) after the
    // first match position, as far as the segments counted so far tell: the
    // first match in them, or where the knowledge ends (the end of the file
    // when it goes that far). Waits for the segment that holds `offset`.
    int64_t MatchBound(int64_t offset);
    // Segments before `index` are no longer asked for: their room may be reused.
    void Release(int64_t index);
    int recordEvery() const { return recordEvery_; }

private:
    static constexpr int kMaxThreads = 4;
    static constexpr int kSlots = 2 * kMaxThreads + 1;

    void Work(int thread);
    void CountSegments(int thread, std::unique_lock<std::mutex>& lock);
    // Takes stretches to count out until none is left.
    void CountOutPart(uint8_t* storage, int storageBytes);
    void Count(int64_t index, SurveyedSegment& segment, uint8_t* storage, int storageBytes) const;
    // The first byte at or after `from`, before `limit`, that follows a
    // line-end byte and is none itself: -1 when none.
    int64_t SyncPoint(int64_t from, int64_t limit, uint8_t* buffer, int bufferBytes) const;
    // The first match that begins in [from, before), into `match` (left as it
    // is when none); false when a read failed.
    bool FindIn(int64_t from, int64_t before, uint8_t* buffer, int bufferBytes, int64_t& match) const;
    int64_t NominalStart(int64_t index) const { return origin_ + index * segmentBytes_; }

    ReadAhead reader_{DosFile{}};
    int64_t origin_ = 0;
    int64_t fileSize_ = 0;
    int64_t segments_ = 0;
    int64_t segmentBytes_ = 0;
    int recordEvery_ = 1;
    CountKernel kernel_ = CountKernel::Best;
    const SurveyFinder* finder_ = nullptr;
    int64_t matchFrom_ = 0;
    uint8_t* storage_[kMaxThreads]{};
    int storageBytes_ = 0;
    int threadCount_ = 0;
    int started_ = 0;       // threads running (they stay, waiting for a survey)
    const void* owner_ = nullptr;
    int64_t ahead_ = 1;  // the segments the threads may count from the first not released
    bool running_ = false;

    std::mutex mutex_;
    std::condition_variable slotFreed_, segmentDone_, surveyStarted_, threadsIdle_;
    uint64_t generation_ = 0;  // one more with every survey started
    int working_ = 0;          // threads still on the present survey
    bool stopping_ = false;
    int64_t nextIndex_ = 0;  // the next segment a thread takes on
    // The stretches being counted out instead, when `outCount_` is not 0.
    int64_t* outStarts_ = nullptr;
    const uint16_t* outLines_ = nullptr;
    int outCount_ = 0;
    std::atomic<int> nextOut_{0};
    int64_t released_ = 0;   // segments before this one are no longer asked for
    int64_t slotIndex_[kSlots]{};  // the segment each slot holds or is being counted into
    bool slotDone_[kSlots]{};
    bool slotBusy_[kSlots]{};  // a thread is counting into the slot
    SurveyedSegment slots_[kSlots];
};

// The one survey of the program, whose threads every counter shares.
LineSurvey& SharedSurvey();

}  // namespace lorvan

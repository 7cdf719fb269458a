// The threads take the segments in order, each into a slot of a small ring;
// the counter asks for them in order and releases them behind it, so a slot
// is reused only when the counter is past its segment. Nothing here touches
// the viewer's state: a thread reads the file through its own ReadAhead into
// its own share of the storage it was given and counts with a counter of its own.
#include "viewer/line_survey.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include "platform/console.h"
#include "viewer/viewer_state.h"

namespace lorvan {

namespace {

// Threads beside the program's own, up to four, on a machine that has them
// to spare: with one, the survey would only take turns with the count.
SurveySettings DefaultSettings() {
    SurveySettings s;
    const int cpus = static_cast<int>(std::thread::hardware_concurrency());
    s.threads = cpus >= 3 ? std::min(4, cpus - 1) : 0;
    return s;
}

SurveySettings settings;
bool settingsChosen = false;

bool IsLineEnd(uint8_t b) { return b == kLf || b == kCr; }

}  // namespace

void FirstMatchWatcher::OnBlock(const uint8_t* data, int64_t offset, int length) {
    if (match_ >= 0) return;
    const int64_t end = offset + length;
    const int64_t from = std::max(from_, offset);
    const auto size = static_cast<int64_t>(finder_.length());
    if (end - from < size) return;
    const int64_t at = finder_.Find(data + (from - offset), static_cast<size_t>(end - from));
    if (at >= 0) {
        match_ = from + at;
    } else {
        from_ = end - size + 1;  // a match may still begin in the last L - 1 bytes
    }
}

void FirstMatchWatcher::OnSkipped(int64_t, int64_t to, int64_t match) {
    if (match_ >= 0) return;
    if (match >= from_) {
        match_ = match;
    } else {
        from_ = std::max(from_, to);
    }
}

void UseSurveySettings(const SurveySettings& s) {
    settings = s;
    settingsChosen = true;
}

const SurveySettings& CurrentSurveySettings() {
    // Asked for only when a count may need it: the processors are counted then.
    if (!settingsChosen) UseSurveySettings(DefaultSettings());
    return settings;
}

LineSurvey& SharedSurvey() {
    // Never destroyed: its threads wait in it until the program ends.
    static LineSurvey* const survey = new LineSurvey;
    return *survey;
}

bool LineSurvey::Start(const ReadAhead& reader, int64_t origin, int64_t fileSize, CountKernel kernel,
                       const SurveyFinder* finder, int64_t matchFrom, uint8_t* storage, int storageBytes,
                       const void* owner) {
    Stop();
    owner_ = owner;
    const SurveySettings& chosen = CurrentSurveySettings();
    const int threads = std::clamp(chosen.threads, 0, kMaxThreads);
    if (!reader.possible() || threads == 0 || origin >= fileSize) return false;
    // Each thread's share, a multiple of 64 bytes, must hold a block of the smallest size.
    const int share = storageBytes / threads / 64 * 64;
    if (share < LineCounter::StorageBytes(LineCounter::kMinBlockBytes)) return false;
    // The threads wait on the mutex, and may wake and look at any time.
    std::unique_lock<std::mutex> lock(mutex_);
    reader_ = reader;
    origin_ = origin;
    fileSize_ = fileSize;
    segmentBytes_ = std::max(chosen.segmentBytes, 64);
    segments_ = (fileSize - origin + segmentBytes_ - 1) / segmentBytes_;
    recordEvery_ = std::clamp(chosen.recordEvery, 1, SurveyedSegment::kMaxRecordEvery);
    kernel_ = kernel;
    finder_ = finder && finder->length() > 0 ? finder : nullptr;
    matchFrom_ = matchFrom;
    storageBytes_ = share;
    threadCount_ = threads;
    ahead_ = 2 * threads + 1;
    stopping_ = false;
    outCount_ = 0;
    nextIndex_ = 0;
    released_ = 0;
    for (int s = 0; s < kSlots; ++s) {
        slotIndex_[s] = -1;
        slotDone_[s] = false;
        slotBusy_[s] = false;
    }
    for (int t = 0; t < threads; ++t) storage_[t] = storage + static_cast<ptrdiff_t>(t) * share;
    ++generation_;
    working_ = threads;
    lock.unlock();
    // The threads stay once started, waiting for the next survey: a thread
    // that ended would cost more pages of the C library than one that waits.
    for (; started_ < threads; ++started_) std::thread(&LineSurvey::Work, this, started_).detach();
    surveyStarted_.notify_all();
    running_ = true;
    return true;
}

void LineSurvey::Stop() {
    if (!running_) return;
    std::unique_lock<std::mutex> lock(mutex_);
    stopping_ = true;
    slotFreed_.notify_all();
    surveyStarted_.notify_all();
    // Each thread finishes the segment it is counting.
    threadsIdle_.wait(lock, [&] { return working_ == 0; });
    running_ = false;
}

bool LineSurvey::CountOut(const ReadAhead& reader, int64_t fileSize, CountKernel kernel, int64_t* starts,
                          const uint16_t* lines, int count, uint8_t* storage, int storageBytes) {
    Stop();
    owner_ = nullptr;
    const int threads = std::clamp(CurrentSurveySettings().threads, 0, kMaxThreads);
    if (!reader.possible() || threads == 0) return false;
    // The caller counts in the first share.
    const int share = storageBytes / (threads + 1) / 64 * 64;
    if (share < LineCounter::StorageBytes(LineCounter::kMinBlockBytes)) return false;
    std::unique_lock<std::mutex> lock(mutex_);
    reader_ = reader;
    fileSize_ = fileSize;
    kernel_ = kernel;
    outStarts_ = starts;
    outLines_ = lines;
    outCount_ = count;
    nextOut_ = 0;
    storageBytes_ = share;
    threadCount_ = threads;
    for (int t = 0; t < threads; ++t) storage_[t] = storage + static_cast<ptrdiff_t>(t + 1) * share;
    ++generation_;
    working_ = threads;
    lock.unlock();
    for (; started_ < threads; ++started_) std::thread(&LineSurvey::Work, this, started_).detach();
    surveyStarted_.notify_all();
    CountOutPart(storage, share);
    lock.lock();
    threadsIdle_.wait(lock, [&] { return working_ == 0; });
    outCount_ = 0;
    return true;
}

void LineSurvey::CountOutPart(uint8_t* storage, int storageBytes) {
    // A stretch of a few lines: small reads, and a counter for all of them.
    constexpr int kBlock = 2048;
    constexpr int kTake = 32;  // stretches taken at a time
    LineCounter counter(kernel_, std::min(kBlock, storageBytes - LineCounter::StorageBytes(0)), storage, &reader_);
    for (;;) {
        const int from = nextOut_.fetch_add(kTake);
        if (from >= outCount_) return;
        for (int k = from; k < std::min(from + kTake, outCount_); ++k) {
            if (outLines_[k] == 0) continue;
            counter.Start(outStarts_[k], 0, fileSize_);
            outStarts_[k] = counter.AdvanceTo(outLines_[k]) ? counter.offset() : -1;
        }
    }
}

void LineSurvey::Work(int thread) {
    std::unique_lock<std::mutex> lock(mutex_);
    for (uint64_t seen = 0;;) {
        surveyStarted_.wait(lock, [&] { return generation_ != seen && thread < threadCount_; });
        seen = generation_;
        if (outCount_ > 0) {
            lock.unlock();
            CountOutPart(storage_[thread], storageBytes_);
            lock.lock();
        } else {
            CountSegments(thread, lock);
        }
        if (--working_ == 0) threadsIdle_.notify_all();
    }
}

void LineSurvey::CountSegments(int thread, std::unique_lock<std::mutex>& lock) {
    for (;;) {
        // Segments the count has gone past are not counted any more.
        const int64_t index = std::max(nextIndex_, released_);
        if (stopping_ || index >= segments_) return;
        nextIndex_ = index + 1;
        const int slot = static_cast<int>(index % kSlots);
        // Within the ring, and into a slot no other thread is still filling.
        slotFreed_.wait(lock, [&] {
            return stopping_ || index < released_ || (index < released_ + ahead_ && !slotBusy_[slot]);
        });
        if (stopping_) return;
        if (index < released_) continue;
        slotIndex_[slot] = index;
        slotDone_[slot] = false;
        slotBusy_[slot] = true;
        lock.unlock();
        Count(index, slots_[slot], storage_[thread], storageBytes_);
        lock.lock();
        slotBusy_[slot] = false;
        slotDone_[slot] = true;
        segmentDone_.notify_all();
        slotFreed_.notify_all();
    }
}

int64_t LineSurvey::SyncPoint(int64_t from, int64_t limit, uint8_t* buffer, int bufferBytes) const {
    // From the byte before `from`, a piece at a time, each overlapping the last by a byte.
    int64_t at = from - 1;
    while (at + 1 < limit) {
        const size_t want = static_cast<size_t>(std::min<int64_t>(bufferBytes, fileSize_ - at));
        size_t got = 0;
        if (want < 2 || !reader_.ReadAt(at, buffer, want, got) || got < 2) return -1;
        for (size_t i = 1; i < got && at + static_cast<int64_t>(i) < limit; ++i) {
            if (IsLineEnd(buffer[i - 1]) && !IsLineEnd(buffer[i])) return at + static_cast<int64_t>(i);
        }
        at += static_cast<int64_t>(got) - 1;
    }
    return -1;
}

void LineSurvey::Count(int64_t index, SurveyedSegment& segment, uint8_t* storage, int storageBytes) const {
    // Field by field: the records are written only as far as they are kept.
    segment.start = segment.end = segment.match = -1;
    segment.lines = 0;
    segment.failed = false;
    segment.records = 0;
    const int64_t nominal = NominalStart(index);
    const int64_t next = NominalStart(index + 1);
    const int small = std::min(storageBytes, 4096);
    segment.start = index == 0 ? origin_ : SyncPoint(nominal, std::min(next, fileSize_), storage, small);
    if (next >= fileSize_) {
        segment.end = fileSize_;
    } else {
        segment.end = SyncPoint(next, std::min(NominalStart(index + 2), fileSize_), storage, small);
    }
    if (segment.start < 0 || segment.end < 0) return;

    const auto length = finder_ ? static_cast<int64_t>(finder_->length()) : 0;
    const int64_t from = std::max(segment.start - length + 1, matchFrom_);
    // A match that begins in the last L - 1 bytes before the start runs on into the segment.
    if (finder_ && from < segment.start && !FindIn(from, segment.start, storage, storageBytes, segment.match)) {
        segment.failed = true;
        return;
    }

    // The counter takes the file to end at the segment's end: a line start, so
    // every line before it splits as it does in the whole file.
    LineCounter counter(kernel_, storageBytes - LineCounter::StorageBytes(0), storage, &reader_);
    counter.Start(segment.start, 0, segment.end);
    const bool matching = finder_ && segment.match < 0;
    std::optional<FirstMatchWatcher> matcher;
    if (matching) counter.Watch(&matcher.emplace(*finder_, std::max(from, segment.start)));
    int64_t kept = segment.start;
    for (int k = 0;; ++k) {
        const int64_t line = static_cast<int64_t>(k + 1) * recordEvery_;
        if (!counter.AdvanceToEither(line, segment.end) || counter.offset() >= segment.end) break;
        if (k < SurveyedSegment::kMaxRecords) {
            segment.step[k] = static_cast<uint16_t>(counter.offset() - kept);
            kept = counter.offset();
            segment.records = k + 1;
        }
    }
    if (counter.readFailed() || counter.offset() != segment.end) {
        segment.failed = true;
        return;
    }
    segment.lines = counter.line();
    if (!matching) return;
    segment.match = matcher->match();
    // The counter read up to the end: a match may still begin in its last L - 1 bytes.
    const int64_t tail = std::max(matcher->from(), from);
    if (segment.match < 0 && !FindIn(tail, segment.end, storage, storageBytes, segment.match)) {
        segment.failed = true;
    }
}

bool LineSurvey::FindIn(int64_t from, int64_t before, uint8_t* buffer, int bufferBytes, int64_t& match) const {
    const auto length = static_cast<int64_t>(finder_->length());
    const int64_t stop = std::min(before + length - 1, fileSize_);
    if (stop - from < length) return true;
    if (stop - from > bufferBytes) return false;  // never: at most 2 (L - 1) bytes are asked for
    size_t got = 0;
    if (!reader_.ReadAt(from, buffer, static_cast<size_t>(stop - from), got)) return false;
    const int64_t at = finder_->Find(buffer, got);
    if (at >= 0 && from + at < before) match = from + at;
    return true;
}

const SurveyedSegment* LineSurvey::Segment(int64_t index, bool wait) {
    if (!running_ || index < 0 || index >= segments_) return nullptr;
    const int slot = static_cast<int>(index % kSlots);
    std::unique_lock<std::mutex> lock(mutex_);
    if (index < released_ || index >= released_ + ahead_) return nullptr;
    if (!wait && !(slotIndex_[slot] == index && slotDone_[slot])) return nullptr;
    // Ctrl-C, resizes and signals act while the counter waits.
    while (!(slotIndex_[slot] == index && slotDone_[slot])) {
        segmentDone_.wait_for(lock, std::chrono::milliseconds(2));
        if (!(slotIndex_[slot] == index && slotDone_[slot])) {
            lock.unlock();
            BusyTick();
            lock.lock();
        }
    }
    return &slots_[slot];
}

int64_t LineSurvey::IndexHolding(int64_t offset) {
    if (!running_ || offset < origin_ || offset >= fileSize_) return -1;
    const int64_t nominal = std::min((offset - origin_) / segmentBytes_, segments_ - 1);
    // The count is past every segment before the one before this.
    Release(nominal - 1);
    // A segment starts at or after its nominal start: the one holding the offset may be the one before.
    for (int64_t index = nominal; index >= 0; --index) {
        const SurveyedSegment* segment = Segment(index);
        if (!segment) return -1;
        if (segment->start >= 0 && segment->start <= offset) return index;
    }
    return -1;
}

int64_t LineSurvey::MatchBound(int64_t offset) {
    int64_t index = IndexHolding(offset);
    if (index < 0) return offset;
    // The segments that are ready, one after the other from the first, which the count waits for.
    for (bool wait = true;; ++index, wait = false) {
        if (index >= segments_) return fileSize_;
        const SurveyedSegment* segment = Segment(index, wait);
        if (!segment) return Segment(index - 1, false)->end;  // not ready, or beyond the ring
        if (!segment->counted()) return std::max(segment->start, offset);
        if (segment->match >= 0) return segment->match;
    }
}

void LineSurvey::Release(int64_t index) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (index <= released_) return;
        released_ = index;
    }
    slotFreed_.notify_all();
}

}  // namespace lorvan

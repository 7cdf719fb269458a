/*
 * Counts a view's lines forward and, when asked, looks for a text in the bytes it passes. Start
 * sets the place, CountAhead then allows helping threads, and each Advance runs one loop: the
 * counter steps through the bytes it holds, and when they run out the loop jumps over what the
 * threads have tallied or, failing that, reads the next block. The counter and the threads share
 * one storage, so its split is made when the threads begin and undone when they end. A known match
 * pulls the loop's stop nearer.
 */
#include "lines/line_survey.h"

#include <algorithm>
#include <cassert>

#include "lines/caseless_finder.h"
#include "lines/line_rules.h"
#include "platform/console.h"

namespace lorvan {

struct LineSurvey::Storage {
    alignas(64) uint8_t bytes[BlockCounter::StorageBytes(BlockCounter::kBlockBytes)];
};

// The storage comes first because the counter is built on its bytes, and fullBlockBytes_ last
// because it takes the block size the counter settled on.
LineSurvey::LineSurvey(VectorKind kind, int blockBytes, CountPool& pool)
    : storage_(new Storage),  // its bytes are left unset: pages are touched only as the count reads
      counter_(kind, blockBytes, storage_->bytes),
      cursor_(pool),
      fullBlockBytes_(counter_.blockBytes()) {}

LineSurvey::~LineSurvey() { cursor_.End(); }  // no thread counts in the storage once it goes

void LineSurvey::Configure(VectorKind kind, int blockBytes) {
    // The threads work in the storage the counter is about to lay out anew, so they stop first.
    EndCountAhead();
    counter_.Configure(kind, blockBytes);
    fullBlockBytes_ = counter_.blockBytes();
}

void LineSurvey::Start(const FileView& view, int64_t offset, int64_t line) {
    EndCountAhead();
    aheadAllowed_ = false;
    finder_ = nullptr;
    match_ = -1;
    stoppedAtMatch_ = false;
    jumps_ = 0;
    counter_.Start(view, offset, line);
    toldEnd_ = view.size;
    scanFrom_ = offset;
    scannedReads_ = 0;
}

void LineSurvey::CountAhead(const CaselessFinder* finder, int64_t matchFrom, int64_t matchSlack) {
    aheadAllowed_ = true;
    aheadAfter_ = counter_.position() + CurrentCountAheadSettings().countedFirst;
    finder_ = finder && finder->length() > 0 ? finder : nullptr;
    matchFrom_ = matchFrom;
    matchSlack_ = matchSlack;
    scanFrom_ = std::max(scanFrom_, matchFrom);
}

void LineSurvey::EndCountAhead() {
    if (!cursor_.active()) return;
    cursor_.End();
    counter_.LimitBlockBytes(fullBlockBytes_);  // the threads' room is the counter's again
}

void LineSurvey::MaybeCountAhead() {
    aheadAllowed_ = false;  // one try a count
    const CountAheadSettings& settings = CurrentCountAheadSettings();
    const FileView& view = counter_.view();
    const int64_t origin = counter_.position();
    const int threads = CountPool::ThreadsToCountWith();
    if (threads == 0 || view.concurrent == nullptr || view.size - origin < settings.minBytesAhead) return;
    // The storage in equal shares for the caller and each thread: the
    // counter keeps the front one, where it counts the jobs it takes on
    // itself while it waits (its idle room then).
    const int mine = static_cast<int>(sizeof(Storage)) / (threads + 1) / 64 * 64;
    // The order matters: the counter's block is limited to the front share before idleRoom is
    // asked, so that the room lent out ends where the threads' share begins.
    counter_.Compact();
    counter_.LimitBlockBytes(mine - BlockCounter::StorageBytes(0));
    CountStorage storage;
    storage.caller = counter_.idleRoom();
    storage.callerBytes = static_cast<int>(storage_->bytes + mine - storage.caller);
    storage.threads = storage_->bytes + mine;
    storage.threadsBytes = static_cast<int>(sizeof(Storage)) - mine;
    TallyOrder order;
    order.view = counter_.view();
    // A short read may already have ended the file before the view's stated size.
    order.view.size = counter_.fileEnd();
    order.markBytes = std::max(64, settings.markBytes / 64 * 64);
    markBytes_ = order.markBytes;
    order.kind = counter_.kind();
    order.finder = finder_;
    order.matchFrom = matchFrom_;
    // A segment is a whole number of marks and at least one: with marks of 4096 bytes, a setting
    // of 10000 gives 8192 and one of 3000 gives 4096.
    const int segmentBytes = std::max(order.markBytes, settings.segmentBytes / order.markBytes * order.markBytes);
    if (!cursor_.Begin(order, origin, counter_.carry(), segmentBytes, storage)) {
        // EndCountAhead does nothing while the cursor is inactive, so the full block size is given
        // back here.
        counter_.LimitBlockBytes(fullBlockBytes_);
    }
}

void LineSurvey::Scan() {
    if (!finder_ || match_ >= 0 || counter_.blocksRead() == scannedReads_) return;
    scannedReads_ = counter_.blocksRead();
    const auto length = static_cast<int64_t>(finder_->length());
    const int64_t from = std::max(scanFrom_, counter_.blockOffset());
    const int64_t end = counter_.readEnd();
    // scanFrom_ stays put, so these few bytes are looked at again with the next block.
    if (end - from < length) return;
    const int64_t at = finder_->Find(counter_.blockData() + (from - counter_.blockOffset()), static_cast<size_t>(end - from));
    if (at >= 0) {
        match_ = from + at;
    } else {
        // With a text of 5 and an end at 1000, the next look begins at 996.
        scanFrom_ = end - length + 1;  // a match may still begin in the last L - 1 bytes
    }
}

bool LineSurvey::Advance(int64_t targetLine, int64_t targetOffset) {
    const bool reached = Count(targetLine, targetOffset);
    // toldEnd_ moves with each telling, so the view hears of the same end only once.
    if (counter_.fileEnd() < toldEnd_) {
        toldEnd_ = counter_.fileEnd();
        if (counter_.view().endedShort) counter_.view().endedShort(toldEnd_);
    }
    return reached;
}

bool LineSurvey::Count(int64_t targetLine, int64_t targetOffset) {
    stoppedAtMatch_ = false;
    for (;;) {
        const int64_t matchStop = match_ >= 0 ? match_ + matchSlack_ : INT64_MAX;
        // Never behind the open line's start: a target already passed leaves the count where it
        // is.
        const int64_t stop = std::max(std::min(targetOffset, matchStop), counter_.offset());
        const WalkEnd end = counter_.Step(targetLine, stop);
        if (end == WalkEnd::FileEnded) return false;
        if (end == WalkEnd::Reached) {
            const bool exists = counter_.Exists();
            Scan();
            // True only when the match was the nearest stop: a match at 1000 with a slack of 200
            // stops at 1200, before a target of 5000. One that Scan finds just now does not count,
            // as matchStop was taken before it.
            stoppedAtMatch_ = match_ >= 0 && stop == std::max(matchStop, counter_.offset()) && stop < targetOffset &&
                              counter_.line() < targetLine;
            return exists;
        }
        if (aheadAllowed_ && counter_.position() >= aheadAfter_) MaybeCountAhead();
        int64_t at = 0;
        LineCarry carry;
        const int64_t readEnd = counter_.readEnd();
        if (cursor_.active()) counter_.Compact();  // the counter's idle room is lent while the cursor waits
        if (cursor_.active() && cursor_.Jump(readEnd, targetLine, stop, matchSlack_, at, carry)) {
            // The tallies before the place hold their first match, if any.
            if (cursor_.match() >= 0 && (match_ < 0 || cursor_.match() < match_)) match_ = cursor_.match();
            scanFrom_ = std::max(scanFrom_, at);
            // The stop lies within a mark's bytes (and the line end after them).
            counter_.Resume(at, carry, markBytes_ + 128);
            ++jumps_;
            BusyTick();
            continue;
        }
        // Jump may join a tally with a match and still offer no place. Only an earlier match gets
        // in here, so the loop cannot repeat without end.
        if (cursor_.active() && cursor_.match() >= 0 && (match_ < 0 || cursor_.match() < match_)) {
            match_ = cursor_.match();
            continue;  // the stop may lie nearer now
        }
        if (!counter_.Read()) return false;
        Scan();
        BusyTick();
    }
}

int64_t LineSurvey::LineKnown() const {
    // Once the joined tallies hold a match, their end may lie past it, so only the counter's own
    // line is given.
    if (cursor_.active() && cursor_.joinedEnd() > counter_.position() && cursor_.match() < 0) {
        return std::max(counter_.line(), cursor_.joinedCarry().line);
    }
    return counter_.line();
}

int64_t LineSurvey::LinesAtLeast() const {
    const bool joined = cursor_.active() && cursor_.joinedEnd() > counter_.position();
    const int64_t place = joined ? cursor_.joinedEnd() : counter_.position();
    const int64_t line = joined ? cursor_.joinedCarry().line : counter_.line();
    return line + std::max<int64_t>(0, counter_.fileEnd() - place) / kMaxLineBytes;
}

}  // namespace lorvan

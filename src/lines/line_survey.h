// The line engine as the viewer uses it: a survey of a file view's lines
// forward from a line start, counting them and, given a text, looking for
// it on the way. It promises:
//  - the lines, their starts and their numbers are exactly those the line
//    table's splitting gives: at most 80 characters a line, CR LF and LF CR
//    one line end each;
//  - AdvanceTo(n) stops at the start of line n, AdvanceToOffset(p) at the
//    line that holds byte p; both only go forward;
//  - for a long count (CountAhead), threads may count segments of the file
//    ahead of it when the view allows reads from other threads; the count
//    passes over what they counted, with the same results as without them;
//  - with a finder, it looks for the text in every byte it passes over, and
//    each advance also stops at the line that holds the first match plus a
//    slack of bytes, once that match is known;
//  - it changes nothing but itself: a short read ends the view there
//    (fileEnd() says where, and the view's endedShort is told after the
//    advance), a failed read stops the count (readFailed());
//  - every loop of it reads, moves forward or ends, and ticks the console.
#pragma once

#include <cstdint>
#include <memory>

#include "lines/block_counter.h"
#include "lines/file_view.h"
#include "lines/line_cursor.h"
#include "lines/vector_kind.h"

namespace lorvan {

class CaselessFinder;

class LineSurvey {
public:
    static constexpr int kBlockBytes = BlockCounter::kBlockBytes;
    static constexpr int kMinBlockBytes = BlockCounter::kMinBlockBytes;

    // Threads count ahead of it from `pool` (the program's own by default).
    // `kind` falls back to the best the processor has when it lacks it;
    // `blockBytes` is rounded down to a multiple of 64 within
    // kMinBlockBytes..kBlockBytes.
    explicit LineSurvey(VectorKind kind = VectorKind::Best, int blockBytes = kBlockBytes,
                        CountPool& pool = SharedCountPool());
    ~LineSurvey();
    LineSurvey(const LineSurvey&) = delete;
    LineSurvey& operator=(const LineSurvey&) = delete;
    // The counter's instructions and block size (see BlockCounter).
    void Configure(VectorKind kind, int blockBytes);
    VectorKind kind() const { return counter_.kind(); }
    int blockBytes() const { return counter_.blockBytes(); }

    // Begins at the start of line `line`, at file offset `offset` of `view`;
    // ends what an earlier count let threads count.
    void Start(const FileView& view, int64_t offset, int64_t line);
    // From now until the next Start the count is a long one: threads may
    // count ahead of it. With a finder (nullptr: none) it looks for the text
    // from `matchFrom` on, and an advance stops at the line that holds the
    // first match plus `matchSlack` bytes.
    void CountAhead(const CaselessFinder* finder = nullptr, int64_t matchFrom = 0, int64_t matchSlack = 0);
    // Ends the threads' counting: the count goes on alone.
    void EndCountAhead();
    bool countingAhead() const { return cursor_.active(); }

    // On to the start of line `target`: false when the file has no such
    // line (line() is then at most one past the last line, offset() the end)
    // or a read failed.
    bool AdvanceTo(int64_t target) { return Advance(target, INT64_MAX); }
    // On to the line that holds the byte at `offset`: false when the file
    // ends at or before it. An offset before the count's line leaves it there.
    bool AdvanceToOffset(int64_t offset) { return Advance(INT64_MAX, offset); }
    // Whichever of the two comes first.
    bool AdvanceToEither(int64_t target, int64_t offset) { return Advance(target, offset); }
    bool Advance(int64_t targetLine, int64_t targetOffset);

    int64_t line() const { return counter_.line(); }
    int64_t offset() const { return counter_.offset(); }
    bool readFailed() const { return counter_.readFailed(); }
    // Where the view ends: its size, or where a short read found the file's end.
    int64_t fileEnd() const { return counter_.fileEnd(); }
    // The first match found from matchFrom on, or -1; and whether the last
    // advance stopped at the line holding it (plus the slack).
    int64_t match() const { return match_; }
    bool stoppedAtMatch() const { return stoppedAtMatch_; }
    // Grows as the count reads or passes over the file: for progress shown now and then.
    uint64_t progress() const { return counter_.blocksRead() + jumps_; }
    // A line the file surely has: the farthest line the count knows of,
    // and a line for every 82 bytes after it to the end of the view.
    int64_t LinesAtLeast() const;
    // The farthest line the count knows of before the first match (the
    // count's own, or one the threads' count found).
    int64_t LineKnown() const;

    // The bytes the counter holds (see BlockCounter).
    const uint8_t* blockData() const { return counter_.blockData(); }
    int64_t blockOffset() const { return counter_.blockOffset(); }
    int blockLength() const { return counter_.blockLength(); }

private:
    // Lets threads count ahead when the count has gone far enough alone.
    void MaybeCountAhead();
    // Looks for the text in the bytes read since the last look.
    void Scan();

    // The counting of an advance, without telling the view of a short read.
    bool Count(int64_t targetLine, int64_t targetOffset);

    struct Storage;
    std::unique_ptr<Storage> storage_;
    BlockCounter counter_;
    LineCursor cursor_;
    int fullBlockBytes_ = kBlockBytes;
    bool aheadAllowed_ = false;
    int64_t aheadAfter_ = 0;
    int markBytes_ = 0;  // from one mark of the threads' tallies to the next
    const CaselessFinder* finder_ = nullptr;
    int64_t matchFrom_ = 0;
    int64_t matchSlack_ = 0;
    int64_t match_ = -1;
    int64_t scanFrom_ = 0;      // no match begins before this that has not been looked for
    uint64_t scannedReads_ = 0;
    bool stoppedAtMatch_ = false;
    uint64_t jumps_ = 0;
    int64_t toldEnd_ = 0;  // the view's end as endedShort last heard it
};

// Lets `survey` count ahead for as long as it lives, and ends that, also
// when an exception leaves the count.
class CountAheadScope {
public:
    explicit CountAheadScope(LineSurvey& survey, const CaselessFinder* finder = nullptr, int64_t matchFrom = 0,
                             int64_t matchSlack = 0)
        : survey_(survey) {
        survey.CountAhead(finder, matchFrom, matchSlack);
    }
    ~CountAheadScope() { survey_.EndCountAhead(); }
    CountAheadScope(const CountAheadScope&) = delete;
    CountAheadScope& operator=(const CountAheadScope&) = delete;

private:
    LineSurvey& survey_;
};

}  // namespace lorvan

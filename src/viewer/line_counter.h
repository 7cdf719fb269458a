// Counts the viewed file's lines forward from a line start, reading blocks of
// 128 KB: lines are cut after 80 characters and CR LF or LF CR is one line end,
// exactly as the line table splits a window, also across block edges.
// Whole 64-byte chunks are counted at once with vector instructions; reads go
// only up to `fileSize` and never touch the window.
#pragma once

#include <cstdint>
#include <memory>

namespace lorvan {

class ReadAhead;
class LineSurvey;
class SurveyFinder;
struct SurveyedSegment;

// The instructions that count a chunk: the best the processor has by default,
// or a chosen one so that tests can hold each against the others.
enum class CountKernel : uint8_t { Best, Scalar, Sse2, Avx2 };

// Hears of every block the counter reads, as soon as it has read it.
class BlockWatcher {
public:
    virtual ~BlockWatcher() = default;
    // data[0, length) are the file's bytes from `offset`: the block just read
    // and, before it, the bytes the counter kept.
    virtual void OnBlock(const uint8_t* data, int64_t offset, int length) = 0;
    // The counter went on to `to` without reading the bytes from `from`: the
    // survey counted them, and `match` is the first match of its text that
    // begins before `to` in the segment around them (-1: none), if any begins
    // there at or after the count's first match position.
    virtual void OnSkipped(int64_t from, int64_t to, int64_t match) = 0;
};

class LineCounter {
public:
    // The built-in block size, and the smallest a counter can be given.
    static constexpr int kBlockBytes = 131072;
    static constexpr int kMinBlockBytes = 128;
    // A refill keeps at least this many bytes before the first byte it reads
    // (fewer only at the start of the walk), besides the current line.
    static constexpr int kKeptBytes = 256;

    // `kernel` falls back to the best one the processor has when it lacks the
    // one asked for; `blockBytes` is rounded down to a multiple of 64 and
    // limited to kMinBlockBytes..kBlockBytes.
    explicit LineCounter(CountKernel kernel = CountKernel::Best, int blockBytes = kBlockBytes);
    // A counter for a thread of its own: it reads with `reader` into
    // storage[0, StorageBytes(blockBytes)), 64-byte aligned, and takes a short
    // read for a failed one.
    LineCounter(CountKernel kernel, int blockBytes, uint8_t* storage, const ReadAhead* reader);
    ~LineCounter();
    LineCounter(const LineCounter&) = delete;
    LineCounter& operator=(const LineCounter&) = delete;
    // The bytes a counter with blocks of `blockBytes` reads into.
    static constexpr int StorageBytes(int blockBytes) { return kKeepRoom + blockBytes + kSlack; }
    // Whether this processor (and build) can run `kernel`.
    static bool Supports(CountKernel kernel);
    // The same choice again, for a counter that exists already.
    void Configure(CountKernel kernel, int blockBytes);
    CountKernel kernel() const { return kernel_; }
    int blockBytes() const { return blockBytes_; }

    // Begins at the start of line `line`, which lies at file offset `offset`
    // (and ends a survey). A counter that reads ahead takes the file to end at
    // `fileSize`; the program's own counter reads to the viewed file's end.
    void Start(int64_t offset, int64_t line, int64_t fileSize = -1);
    // Moves on to the start of line `target` (not before the current line).
    // False when the file has no line `target` (line() is then at most one
    // past the last line, offset() the end of the file) or a read failed
    // (readFailed()).
    bool AdvanceTo(int64_t target);
    // Moves on to the line that holds the byte at file offset `fileOffset`:
    // line() is its number, offset() its start. An offset before offset()
    // leaves the count where it is. False when the file ends at or before
    // `fileOffset` (the count then stands one past the last line, at the end
    // of the file) or a read failed.
    bool AdvanceToOffset(int64_t fileOffset);
    // Whichever of the two comes first.
    bool AdvanceToEither(int64_t target, int64_t fileOffset);

    // From now until the next Start or EndSurvey, a long count may have other
    // threads count ahead of it (when the file's services allow that) and
    // pass over what they counted: same lines, same offsets. `finder` (or
    // nullptr), used by those threads while they run, looks for a text from
    // `matchFrom` on; the watcher hears of it through OnSkipped.
    void AllowSurvey(const SurveyFinder* finder, int64_t matchFrom);
    // Stops the threads, if any; the count goes on alone.
    void EndSurvey();
    bool surveying() const;
    // No match of the survey's text begins between the count's position and
    // this offset (after the first match position): offset() when that is
    // not known.
    int64_t SurveyedMatchBound();
    // Without reading or moving: `start` is a line start the survey kept,
    // `linesBefore` lines before line `line`. Only for a line beyond the
    // count's own in the counted segment the count stands in.
    bool KeptStartBefore(int64_t line, int64_t& start, int& linesBefore);

    // Counts out short stretches, with the survey's threads when there are
    // many: stretch k runs from the line start starts[k] over lines[k] lines
    // (none when 0), and its end goes into starts[k] (-1 when a read failed).
    // Ends a survey; the count stays where it was, without the bytes it held.
    void CountOut(int64_t* starts, const uint16_t* lines, int count);

    // The watcher that sees every block read from now on (nullptr: none).
    void Watch(BlockWatcher* watcher) { watcher_ = watcher; }

    int64_t line() const { return line_; }
    int64_t offset() const { return base_ + pos_; }
    bool readFailed() const { return readFailed_; }
    // Blocks read or passed over since Start: lets a caller show progress now and then.
    uint64_t blocksRead() const { return blocksRead_; }

    // The bytes read so far that the counter still holds, raw as in the file:
    // blockData()[0, blockLength()) are the file's bytes from blockOffset().
    // They always include offset() and, after a refill, at least kKeptBytes
    // before the bytes it read. Valid until the next Start or Advance call.
    const uint8_t* blockData() const { return buffer_; }
    int64_t blockOffset() const { return base_; }
    int blockLength() const { return valid_; }

    // Where a chunk scan stopped and what it stops at; shared with the scanners.
    struct Walk {
        int pos;             // buffer index of the start of line `line`
        int64_t line;
        int64_t targetLine;  // stop at the start of this line
        int64_t targetPos;   // or at the line holding this buffer index
    };
    using ScanFunction = bool (*)(const uint8_t* buffer, int scanEnd, int valid, Walk& walk);

private:
    // Room in front of a block for the bytes a refill keeps (the current line
    // is shorter than this when a refill happens), and after it for the
    // 64-byte loads that look past the last valid byte.
    static constexpr int kKeepRoom = 512;
    static constexpr int kSlack = 128;
    // While a survey runs the counter reads blocks of at most this size, the
    // rest of its storage is the survey threads', and after passing over
    // counted lines it reads a small block first, doubling it as it goes on.
    static constexpr int kSurveyingBlockBytes = 32768;
    static constexpr int kFirstBlockAfterSkip = 1024;

    bool Advance(int64_t targetLine, int64_t targetOffset);
    // Start for a count of a few lines: its first read is small.
    void StartShort(int64_t offset, int64_t line);
    // Keeps the current line and kKeptBytes ahead of the bytes it reads next.
    bool Refill();
    int64_t FileSize() const;
    // Starts the survey when the count has gone far enough alone.
    void MaybeStartSurvey();
    // Passes over counted lines towards the target when the survey knows
    // them: true when it did. Else `limit` is where the next scan has to stop
    // (a segment's start, to learn its line number) or INT64_MAX.
    bool Skip(int64_t targetLine, int64_t targetOffset, int64_t& limit);
    void SkipTo(int64_t offset, int64_t line, int64_t match);

    struct Storage;
    std::unique_ptr<Storage> own_;
    uint8_t* buffer_;
    const ReadAhead* reader_ = nullptr;
    int64_t fileSize_ = 0;  // a reading-ahead counter's end of the file
    CountKernel kernel_;
    ScanFunction scan_;
    int blockBytes_;
    int readBytes_ = kBlockBytes;  // the next refill reads at most this much
    int64_t base_ = 0;  // file offset of buffer_[0]
    int pos_ = 0;       // buffer_[pos_] starts line line_
    int valid_ = 0;     // bytes of buffer_ that hold file data
    bool atEnd_ = false;
    bool readFailed_ = false;
    bool advised_ = false;
    int64_t line_ = 1;
    uint64_t blocksRead_ = 0;
    BlockWatcher* watcher_ = nullptr;
    // The survey, once allowed: started after `surveyAfter_`, its segment
    // `knownSegment_` starting with line `knownLine_` (-1: no segment known).
    LineSurvey* survey_ = nullptr;
    bool surveyAllowed_ = false;
    const SurveyFinder* surveyFinder_ = nullptr;
    int64_t surveyMatchFrom_ = 0;
    int64_t surveyAfter_ = 0;
    int64_t knownSegment_ = -1;
    int64_t knownLine_ = 0;
    // That segment once counted, and the last of its kept starts passed over.
    const SurveyedSegment* known_ = nullptr;
    int64_t cursorRecord_ = 0;
    int64_t cursorOffset_ = 0;
    // The last kept start KeptStartBefore gave in that segment.
    int64_t keptRecord_ = 0;
    int64_t keptOffset_ = 0;
};

// Allows `counter` a survey for as long as it lives, and ends it, also when
// an exception leaves the count.
class SurveyScope {
public:
    SurveyScope(LineCounter& counter, const SurveyFinder* finder = nullptr, int64_t matchFrom = 0) : counter_(counter) {
        counter.AllowSurvey(finder, matchFrom);
    }
    ~SurveyScope() { counter_.EndSurvey(); }
    SurveyScope(const SurveyScope&) = delete;
    SurveyScope& operator=(const SurveyScope&) = delete;

private:
    LineCounter& counter_;
};

// The one counter of the viewer (its buffer is allocated once).
extern LineCounter lineCounter;
// The counter as a fresh program has it: at line 1, nothing read, counting
// with `kernel` in blocks of `blockBytes`.
void ResetLineCounter(CountKernel kernel = CountKernel::Best, int blockBytes = LineCounter::kBlockBytes);

}  // namespace lorvan

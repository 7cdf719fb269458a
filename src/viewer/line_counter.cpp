// The counter's blocks: what a refill keeps and reads, the stops of a walk,
// the watcher; the chunks themselves are counted by the kernels of line_chunks.
#include "viewer/line_counter.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "platform/dos_files.h"
#include "viewer/line_chunks.h"
#include "viewer/line_survey.h"
#include "viewer/viewer_state.h"

namespace lorvan {

struct LineCounter::Storage {
    alignas(64) uint8_t bytes[StorageBytes(kBlockBytes)];
};

LineCounter lineCounter;

void ResetLineCounter(CountKernel kernel, int blockBytes) {
    lineCounter.Watch(nullptr);
    lineCounter.Configure(kernel, blockBytes);
    lineCounter.Start(0, 1);
}

namespace {

// A line and its line end span at most 82 bytes.
constexpr int kLookahead = kLineChars + 2;

#if defined(__x86_64__) || defined(__i386__)
// LZCNT (the ABM bit of the extended features); not every compiler's
// __builtin_cpu_supports knows its name.
bool CpuHasLzcnt() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    return __get_cpuid(0x80000001u, &eax, &ebx, &ecx, &edx) != 0 && (ecx & (1u << 5)) != 0;
}
#endif

CountKernel ResolveKernel(CountKernel kernel) {
    if (kernel != CountKernel::Best && LineCounter::Supports(kernel)) return kernel;
    if (LineCounter::Supports(CountKernel::Avx2)) return CountKernel::Avx2;
    if (LineCounter::Supports(CountKernel::Sse2)) return CountKernel::Sse2;
    return CountKernel::Scalar;
}

}  // namespace

bool LineCounter::Supports(CountKernel kernel) {
    switch (kernel) {
    case CountKernel::Best:
    case CountKernel::Scalar:
        return true;
#if defined(__x86_64__) || defined(__i386__)
    case CountKernel::Sse2:
        __builtin_cpu_init();
        return __builtin_cpu_supports("sse2");
    case CountKernel::Avx2:
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi") &&
               CpuHasLzcnt();
#else
    case CountKernel::Sse2:
    case CountKernel::Avx2:
        return false;
#endif
    }
    return false;
}

LineCounter::LineCounter(CountKernel kernel, int blockBytes)
    : own_(new Storage), buffer_(own_->bytes) {  // filled by reads, not before
    Configure(kernel, blockBytes);
}

LineCounter::LineCounter(CountKernel kernel, int blockBytes, uint8_t* storage, const ReadAhead* reader)
    : buffer_(storage), reader_(reader) {
    Configure(kernel, blockBytes);
}

LineCounter::~LineCounter() = default;

int64_t LineCounter::FileSize() const { return reader_ ? fileSize_ : viewer.fileSize; }

void LineCounter::Configure(CountKernel kernel, int blockBytes) {
    kernel_ = ResolveKernel(kernel);
    scan_ = ChunkScanOf(kernel_);
    blockBytes_ = std::clamp(blockBytes / 64 * 64, kMinBlockBytes, kBlockBytes);
}

void LineCounter::Start(int64_t offset, int64_t line, int64_t fileSize) {
    EndSurvey();
    if (reader_) fileSize_ = fileSize;
    readBytes_ = blockBytes_;
    base_ = offset;
    pos_ = 0;
    valid_ = 0;
    line_ = line;
    readFailed_ = false;
    advised_ = false;
    blocksRead_ = 0;
    atEnd_ = offset >= FileSize();
}

void LineCounter::StartShort(int64_t offset, int64_t line) {
    Start(offset, line);
    readBytes_ = std::min(kFirstBlockAfterSkip, blockBytes_);
}

void LineCounter::AllowSurvey(const SurveyFinder* finder, int64_t matchFrom) {
    EndSurvey();
    surveyAllowed_ = !reader_;
    surveyFinder_ = finder;
    surveyMatchFrom_ = matchFrom;
    surveyAfter_ = offset() + CurrentSurveySettings().countedFirst;
}

void LineCounter::EndSurvey() {
    surveyAllowed_ = false;
    knownSegment_ = -1;
    known_ = nullptr;
    if (surveying()) survey_->Stop();
}

bool LineCounter::surveying() const { return survey_ && survey_->runningFor(this); }

int64_t LineCounter::SurveyedMatchBound() { return surveying() ? survey_->MatchBound(offset()) : offset(); }

void LineCounter::MaybeStartSurvey() {
    if (!surveyAllowed_ || offset() < surveyAfter_) return;
    surveyAllowed_ = false;  // one try
    const SurveySettings& settings = CurrentSurveySettings();
    if (FileSize() - offset() < settings.minBytesAhead) return;
    const ReadAhead reader(viewer.viewedFile);
    if (!reader.possible()) return;
    survey_ = &SharedSurvey();
    // The counter keeps the front of its storage; the threads share the rest.
    const int mine = StorageBytes(std::min(blockBytes_, kSurveyingBlockBytes));
    const int spare = static_cast<int>(sizeof(Storage)) - mine;
    if (!survey_->Start(reader, offset(), FileSize(), kernel_, surveyFinder_, surveyMatchFrom_, buffer_ + mine, spare,
                        this)) {
        return;
    }
    // What the counter held may lie in the threads' room: it reads on from its line.
    SkipTo(offset(), line_, -1);
    known_ = nullptr;
    knownSegment_ = 0;
    knownLine_ = line_;
}

bool LineCounter::Refill() {
    // Only called with less than a line left from pos_, so what is kept fits kKeepRoom.
    const int keepFrom = std::min(pos_, std::max(0, valid_ - kKeptBytes));
    const int keep = valid_ - keepFrom;
    if (keep > 0 && keepFrom > 0) std::memmove(buffer_, buffer_ + keepFrom, static_cast<size_t>(keep));
    base_ += keepFrom;
    pos_ -= keepFrom;
    valid_ = keep;
    const int64_t readAt = base_ + valid_;
    const int64_t left = FileSize() - readAt;
    const int block = surveying() ? std::min(readBytes_, kSurveyingBlockBytes) : readBytes_;
    readBytes_ = std::min(2 * readBytes_, blockBytes_);
    const size_t want = static_cast<size_t>(std::min<int64_t>(block, std::max<int64_t>(left, 0)));
    size_t got = 0;
    if (want > 0 && reader_) {
        if (!reader_->ReadAt(readAt, buffer_ + valid_, want, got) || got < want) {
            readFailed_ = true;
            return false;
        }
        ++blocksRead_;
    } else if (want > 0) {
        if (!advised_) {
            AdviseSequential(viewer.viewedFile);
            advised_ = true;
        }
        ReadBlockAt(viewer.viewedFile, readAt, buffer_ + valid_, want, got);
        if (TakeIoError() != 0) {
            readFailed_ = true;
            return false;
        }
        ++blocksRead_;
        // A short read ends the file there, as it does for the window.
        if (got < want) viewer.fileSize = readAt + static_cast<int64_t>(got);
    }
    valid_ += static_cast<int>(got);
    atEnd_ = base_ + valid_ >= FileSize();
    if (watcher_ && got > 0) watcher_->OnBlock(buffer_, base_, valid_);
    return true;
}

void LineCounter::SkipTo(int64_t offset, int64_t line, int64_t match) {
    if (watcher_ && offset > base_ + valid_) watcher_->OnSkipped(base_ + valid_, offset, match);
    base_ = offset;
    pos_ = 0;
    valid_ = 0;
    line_ = line;
    atEnd_ = offset >= FileSize();
    readBytes_ = std::min(kFirstBlockAfterSkip, blockBytes_);
    ++blocksRead_;
}

void LineCounter::CountOut(int64_t* starts, const uint16_t* lines, int count) {
    EndSurvey();
    const int64_t at = offset();
    const int64_t line = line_;
    // Waking the threads is worth it only for many stretches.
    constexpr int kSharedFrom = 64;
    const auto stretches = std::count_if(lines, lines + count, [](uint16_t n) { return n != 0; });
    bool shared = false;
    if (!reader_ && stretches >= kSharedFrom) {
        const ReadAhead reader(viewer.viewedFile);
        shared = SharedSurvey().CountOut(reader, FileSize(), kernel_, starts, lines, count, buffer_,
                                         static_cast<int>(sizeof(Storage)));
    }
    for (int k = 0; !shared && k < count; ++k) {
        if (lines[k] == 0) continue;
        StartShort(starts[k], 0);
        starts[k] = AdvanceTo(lines[k]) ? offset() : -1;
    }
    Start(at, line);
}

bool LineCounter::KeptStartBefore(int64_t line, int64_t& start, int& linesBefore) {
    const SurveyedSegment* segment = known_;
    if (!surveying() || !segment || line <= line_ || line >= knownLine_ + segment->lines) return false;
    const int every = survey_->recordEvery();
    const int64_t k = std::min<int64_t>((line - knownLine_) / every, segment->records);
    if (line - (knownLine_ + k * every) > UINT16_MAX) return false;
    if (k < keptRecord_) {
        keptRecord_ = 0;
        keptOffset_ = segment->start;
    }
    while (keptRecord_ < k) keptOffset_ += segment->step[keptRecord_++];
    start = keptOffset_;
    linesBefore = static_cast<int>(line - (knownLine_ + k * every));
    return true;
}

bool LineCounter::Skip(int64_t targetLine, int64_t targetOffset, int64_t& limit) {
    limit = INT64_MAX;
    if (!surveying()) return false;
    const int64_t at = offset();
    if (at >= FileSize()) return false;
    // The segment of the last call while the count is still in it: its slot
    // is not reused before the count releases it.
    const SurveyedSegment* segment = known_;
    if (!segment || at < segment->start || at >= segment->end) {
        known_ = nullptr;
        const int64_t index = survey_->IndexHolding(at);
        segment = index >= 0 ? survey_->Segment(index) : nullptr;
        if (!segment || segment->start < 0 || segment->start > at) return false;
        survey_->Release(index);
        if (index != knownSegment_) {
            if (at != segment->start) {
                // Counted on to the end of this segment, the count learns the next one's line.
                if (segment->end >= 0) limit = segment->end;
                return false;
            }
            knownSegment_ = index;
            knownLine_ = line_;
        }
        if (segment->end < 0) return false;
        if (segment->counted()) {
            known_ = segment;
            cursorRecord_ = keptRecord_ = 0;
            cursorOffset_ = keptOffset_ = segment->start;
        }
    }
    limit = segment->end;
    if (!segment->counted()) return false;
    // Only what lies beyond the bytes read is worth passing over.
    const int64_t read = base_ + valid_;
    const int64_t endLine = knownLine_ + segment->lines;
    if (segment->end < FileSize() && endLine <= targetLine && segment->end <= targetOffset) {
        if (segment->end <= read) return false;
        SkipTo(segment->end, endLine, segment->match >= 0 && segment->match < segment->end ? segment->match : -1);
        known_ = nullptr;
        knownSegment_ += 1;
        knownLine_ = endLine;
        return true;
    }
    // The last kept start at or before the target line and offset, on from
    // the last one passed over (the count only goes forward).
    const int every = survey_->recordEvery();
    const int64_t byLine = std::min<int64_t>((targetLine - knownLine_) / every, segment->records);
    int64_t k = cursorRecord_;
    int64_t to = cursorOffset_;
    while (k < byLine && to + segment->step[k] <= targetOffset) to += segment->step[k++];
    if (k <= 0 || to <= read || to <= at) return false;
    cursorRecord_ = k;
    cursorOffset_ = to;
    SkipTo(to, knownLine_ + k * every, segment->match >= 0 && segment->match < to ? segment->match : -1);
    return true;
}

bool LineCounter::Advance(int64_t targetLine, int64_t targetOffset) {
    while (line_ < targetLine) {
        int64_t limit = INT64_MAX;
        if (surveyAllowed_) MaybeStartSurvey();
        if (survey_ && Skip(targetLine, targetOffset, limit)) continue;
        if (valid_ - pos_ < kLookahead && !atEnd_ && !Refill()) return false;
        if (pos_ >= valid_) return false;  // line line_ does not exist
        // A scan that stops at a segment's start only to learn its line goes on.
        const int64_t stopAt = std::min(targetOffset, limit);
        Walk walk{pos_, line_, targetLine, stopAt - base_};
        const bool stopped = scan_(buffer_, atEnd_ ? valid_ : valid_ - 1, valid_, walk);
        pos_ = walk.pos;
        line_ = walk.line;
        if (stopped) {
            if (stopAt == targetOffset || line_ >= targetLine) break;
            if (offset() != limit) EndSurvey();  // never: a segment starts at a line start
        }
    }
    // Line line_ exists when at least one byte of it does.
    if (pos_ >= valid_ && !atEnd_ && !Refill()) return false;
    return pos_ < valid_;
}

bool LineCounter::AdvanceTo(int64_t target) { return Advance(target, INT64_MAX); }

bool LineCounter::AdvanceToOffset(int64_t fileOffset) {
    return Advance(INT64_MAX, std::max(fileOffset, offset()));
}

bool LineCounter::AdvanceToEither(int64_t target, int64_t fileOffset) {
    return Advance(target, std::max(fileOffset, offset()));
}

}  // namespace lorvan

// A segment is counted as if a line began at its first byte. Only two things
// can differ from the count through the whole file, and both are settled by
// the count at the segment's start when the tally is joined: the run of
// characters that ends at the segment's first line end may have begun
// earlier (it is cut into pieces from where it began), and the segment's
// first byte may be the second of a pair the byte before it began (which
// shifts the pairs of a run of alternating line ends at its start).
#include "lines/segment_tally.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "lines/caseless_finder.h"
#include "lines/line_rules.h"

namespace lorvan {

namespace {

constexpr int kFinderRoom = 256;  // in front of each block: the end of the one before, for matches across

// The first line end in bytes[0, length), or -1.
int FirstLineEnd(const uint8_t* bytes, int length) {
    for (int i = 0; i < length; ++i) {
        if (IsLineEnd(bytes[i])) return i;
    }
    return -1;
}

// The run of alternating line ends at bytes[0], at most `limit` bytes.
int LeadRun(const uint8_t* bytes, int length, int limit) {
    int run = 0;
    while (run < std::min(length, limit) && IsLineEnd(bytes[run]) &&
           (run == 0 || bytes[run] == OtherLineEnd(bytes[run - 1]))) {
        ++run;
    }
    return run;
}

// Whether the byte before the segment began a pair its first byte ends.
bool SecondAtStart(const SegmentTally& tally, const LineCarry& in) {
    return in.pending != 0 && tally.leadKind == OtherLineEnd(in.pending);
}

// What the count through the whole file adds to the tally's lines after the
// segment's first line end.
int64_t LinesBefore(const SegmentTally& tally, const LineCarry& in) {
    const int64_t lead = SecondAtStart(tally, in) && tally.leadRun % 2 == 1 ? 1 : 0;
    return in.line + PiecesBefore(tally.firstEnd - in.start) - PiecesBefore(tally.firstEnd - tally.start) - lead;
}

// A run of line ends long enough to reach a mark or the segment's end: how
// it pairs depends on the byte before, which the tally did not know.
bool LeadRunOpen(const SegmentTally& tally, const LineCarry& in) {
    return SecondAtStart(tally, in) &&
           tally.leadRun >= std::min<int64_t>(tally.markBytes, tally.end - tally.start);
}

}  // namespace

void CountSegment(const TallyOrder& order, int64_t start, int64_t end, uint8_t* storage, int storageBytes,
                  SegmentTally& tally) {
    tally.start = start;
    tally.end = end;
    tally.counted = false;
    tally.firstEnd = -1;
    tally.leadKind = 0;
    tally.leadRun = 0;
    tally.match = -1;
    tally.markBytes = order.markBytes;
    tally.marks = 0;
    assert(order.markBytes % 64 == 0 && order.markBytes > 0);
    assert(storageBytes >= TallyStorageBytes(order.markBytes));
    const ChunkKernel kernel = ChunkKernelOf(order.kind);
    const int blockBytes = (storageBytes - kFinderRoom - 64) / 64 * 64;
    uint8_t* const block = storage + kFinderRoom;
    const CaselessFinder* finder = order.finder && order.finder->length() > 0 ? order.finder : nullptr;
    const auto textLength = finder ? static_cast<int64_t>(finder->length()) : 0;
    assert(textLength <= kFinderRoom);
    // Matches that begin in [matchLow, matchHigh) belong to this segment.
    const int64_t matchLow = std::max({start - textLength + 1, order.matchFrom, int64_t{0}});
    const int64_t matchHigh = end - textLength + 1;
    // The bytes before the segment that a match of it may begin in.
    int64_t held = start;  // the file bytes [held, pos) lie just before block[0]
    if (finder && matchLow < start) {
        size_t got = 0;
        const auto want = static_cast<size_t>(start - matchLow);
        if (!ReadFileAt(*order.reads, order.view.fd, matchLow, block - want, want, got) || got < want) return;
        held = matchLow;
    }
    LineCarry carry{0, start, 0};
    for (int64_t pos = start; pos < end;) {
        const auto want = static_cast<size_t>(std::min<int64_t>(blockBytes, end - pos));
        size_t got = 0;
        if (!ReadFileAt(*order.reads, order.view.fd, pos, block, want, got) || got < want) return;
        const int length = static_cast<int>(got);
        if (pos == start) {
            tally.leadRun = LeadRun(block, length, order.markBytes);
            tally.leadKind = tally.leadRun > 0 ? block[0] : 0;
        }
        // Mark by mark: whole chunks with the kernel, what is left byte by byte.
        for (int from = 0; from < length;) {
            const auto toMark = static_cast<int>(order.markBytes - (pos + from - start) % order.markBytes);
            const int upTo = std::min(length, from + toMark);
            const int chunks = (upTo - from) / 64;
            const int64_t runStart = carry.start;
            kernel(block + from, static_cast<size_t>(chunks), pos + from, INT64_MAX, carry);
            const int walkedFrom = from + 64 * chunks;
            // The first line end is looked for byte by byte only in the
            // stretch that holds it: the kernel moves the carry's start only
            // past a line end (a segment without one is not scanned twice),
            // and the walk after it has fewer than 64 bytes.
            if (tally.firstEnd < 0 && (carry.start != runStart || walkedFrom < upTo)) {
                const int at = FirstLineEnd(block + from, upTo - from);
                assert((at >= 0 || carry.start == runStart) && "the kernel's carry moves only past a line end");
                if (at >= 0) tally.firstEnd = pos + from + at;
            }
            int walked = 0;
            WalkBytes(block + walkedFrom, upTo - walkedFrom, pos + walkedFrom, false, INT64_MAX, INT64_MAX, carry,
                      walked);
            from = upTo;
            const int64_t at = pos + from;
            if (at < end && (at - start) % order.markBytes == 0 && tally.marks < SegmentTally::kMaxMarks) {
                assert(at - carry.start <= kMaxLineBytes && carry.line <= UINT32_MAX);
                tally.mark[tally.marks++] = {static_cast<uint32_t>(carry.line), static_cast<uint8_t>(at - carry.start),
                                             carry.pending};
            }
        }
        if (finder && tally.match < 0) {
            // The bytes held before the block and the block: a match that
            // begins in the segment's range and ends before the block's end.
            const int64_t from = std::max(held, matchLow);
            const int64_t upTo = pos + length;
            if (upTo - from >= textLength) {
                const int64_t hit = finder->Find(block - (pos - from), static_cast<size_t>(upTo - from));
                if (hit >= 0 && from + hit < matchHigh) tally.match = from + hit;
            }
            // The last L - 1 bytes go in front of the next block.
            const int64_t keep = std::min<int64_t>(textLength - 1, length);
            std::memmove(block - keep, block + length - keep, static_cast<size_t>(keep));
            held = upTo - keep;
        }
        pos += length;
    }
    tally.last = carry;
    tally.counted = true;
}

bool JoinTally(const SegmentTally& tally, const LineCarry& in, LineCarry& out) {
    if (!tally.counted || LeadRunOpen(tally, in)) return false;
    if (tally.firstEnd < 0) {
        // No line end: the open line goes on through the segment.
        out = {in.line, in.start, 0};
        return true;
    }
    out = {tally.last.line + LinesBefore(tally, in), tally.last.start, tally.last.pending};
    return true;
}

bool MarkCarry(const SegmentTally& tally, int k, const LineCarry& in, LineCarry& out) {
    if (!tally.counted || LeadRunOpen(tally, in) || k < 0 || k >= tally.marks) return false;
    const int64_t at = MarkOffset(tally, k);
    if (tally.firstEnd < 0 || at <= tally.firstEnd) {
        out = {in.line, in.start, 0};
        return true;
    }
    const SegmentTally::Mark& m = tally.mark[k];
    out = {m.line + LinesBefore(tally, in), at - m.runBack, m.pending};
    return true;
}

}  // namespace lorvan

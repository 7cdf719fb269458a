// The count of one segment of the file, made by any thread without knowing
// what came before it: its lines as if one began at its first byte, what that
// leaves open (the run of characters before its first line end, and a line
// end that the byte before the segment may pair with), a mark every so many
// bytes, and the first match of a text that begins in it. Joined to the
// count at the segment's start, a tally gives the count at its end and at
// each of its marks, exactly as counting every byte from there would.
#pragma once

#include <cstdint>

#include "lines/chunk_kernel.h"
#include "lines/file_view.h"
#include "lines/vector_kind.h"

namespace lorvan {

class CaselessFinder;
class FileServices;

struct SegmentTally {
    // Marks enough for a segment of 4 MB with one every 8 KB.
    static constexpr int kMaxMarks = 512;

    // The count at one mark, lines counted from 0 at the segment's start.
    struct Mark {
        uint32_t line;
        uint8_t runBack;  // the open line began this many bytes before the mark (a line is at most 82)
        uint8_t pending;  // kCr, kLf or 0, as in LineCarry
    };
    static_assert(sizeof(Mark) == 8, "a tally's marks stay small");

    int64_t start = 0, end = 0;
    bool counted = false;   // false: a read failed or the file ended early, and nothing below is known
    int64_t firstEnd = -1;  // the segment's first line-end byte; -1: it has none
    uint8_t leadKind = 0;   // the segment's first byte, when it is a line end
    int64_t leadRun = 0;    // the bytes of the run of alternating line ends it begins, at most markBytes
    LineCarry last;         // the count at `end`, lines counted from 0 at `start`
    int64_t match = -1;     // the first match that begins in the segment's range, or -1
    int markBytes = 0;      // from one mark to the next, a multiple of 64
    int marks = 0;          // marks at start + markBytes x (k + 1), all before `end`
    Mark mark[kMaxMarks];
};

// What a segment job needs besides its place.
struct TallyOrder {
    FileView view;
    FileServices* reads = nullptr;  // the services this thread reads with
    int markBytes = 4096;
    VectorKind kind = VectorKind::Best;
    // Looks for matches that begin at or after matchFrom and at or after
    // start - L + 1, and before end - L + 1: the ranges of one segment after
    // another follow each other without a gap.
    const CaselessFinder* finder = nullptr;
    int64_t matchFrom = 0;
};

// Counts the segment [start, end) of the view into `tally`, reading into
// storage[0, storageBytes) (64-byte aligned, at least StorageFor(markBytes)).
void CountSegment(const TallyOrder& order, int64_t start, int64_t end, uint8_t* storage, int storageBytes,
                  SegmentTally& tally);
// The least room CountSegment reads in: one mark's bytes and the room around.
constexpr int TallyStorageBytes(int markBytes) { return 256 + markBytes + 64; }

// The count at the tally's end, from the count `in` at its start: false when
// the tally cannot tell (it was not counted, or its first bytes are a long
// run of line ends whose pairs depend on the byte before it).
bool JoinTally(const SegmentTally& tally, const LineCarry& in, LineCarry& out);
// The same for mark k, at file offset MarkOffset(tally, k).
bool MarkCarry(const SegmentTally& tally, int k, const LineCarry& in, LineCarry& out);
inline int64_t MarkOffset(const SegmentTally& tally, int k) {
    return tally.start + static_cast<int64_t>(tally.markBytes) * (k + 1);
}

}  // namespace lorvan

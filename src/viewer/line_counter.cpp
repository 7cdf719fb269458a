// A bit mask marks the CR and LF bytes of 64 bytes at a time and the line
// ends are taken bit by bit, so a short line costs a few instructions and a
// long one a division. The unread tail of a block (less than one line) moves
// to the buffer's front before the next read.
#include "viewer/line_counter.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/dos_files.h"
#include "viewer/viewer_state.h"

namespace lorvan {

LineCounter lineCounter;

void ResetLineCounter() { lineCounter.Start(0, 1); }

namespace {

// A line and its line end span at most 82 bytes.
constexpr int kLookahead = kLineChars + 2;

// Bit i set when bytes[i] is CR or LF, for the 64 bytes from bytes[0].
inline uint64_t LineEndMask(const uint8_t* bytes) {
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8(static_cast<char>(kLf));
    const __m128i cr = _mm_set1_epi8(static_cast<char>(kCr));
    auto bits = [&](int at) {
        const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(bytes + at));
        return static_cast<uint64_t>(static_cast<uint32_t>(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)))));
    };
    return bits(0) | bits(16) << 16 | bits(32) << 32 | bits(48) << 48;
#else
    uint64_t mask = 0;
    for (int i = 0; i < 64; ++i) {
        if (bytes[i] == kLf || bytes[i] == kCr) mask |= uint64_t{1} << i;
    }
    return mask;
#endif
}

// The position of the first CR or LF in bytes[from..end), or end. Searched in
// slices, so that a file with only one kind of line end does not make the
// search for the other run to the end of the block for every line.
int NextLineEnd(const uint8_t* bytes, int from, int end) {
    constexpr int kSlice = 2048;
    for (int at = from; at < end; at += kSlice) {
        const size_t count = static_cast<size_t>(std::min(kSlice, end - at));
        const auto* lf = static_cast<const uint8_t*>(std::memchr(bytes + at, kLf, count));
        const size_t crCount = lf ? static_cast<size_t>(lf - (bytes + at)) : count;
        const auto* cr = static_cast<const uint8_t*>(std::memchr(bytes + at, kCr, crCount));
        if (cr) return static_cast<int>(cr - bytes);
        if (lf) return static_cast<int>(lf - bytes);
    }
    return end;
}

}  // namespace

void LineCounter::Start(int64_t offset, int64_t line) {
    base_ = offset;
    pos_ = 0;
    valid_ = 0;
    line_ = line;
    readFailed_ = false;
    blocksRead_ = 0;
    atEnd_ = offset >= viewer.fileSize;
}

bool LineCounter::Refill() {
    const int keep = valid_ - pos_;
    if (keep > 0 && pos_ > 0) std::memmove(buffer_, buffer_ + pos_, static_cast<size_t>(keep));
    base_ += pos_;
    pos_ = 0;
    valid_ = keep;
    const int64_t readAt = base_ + valid_;
    const int64_t left = viewer.fileSize - readAt;
    const size_t want = static_cast<size_t>(std::min<int64_t>(kBlockBytes - valid_, std::max<int64_t>(left, 0)));
    size_t got = 0;
    if (want > 0) {
        SeekTo(viewer.viewedFile, readAt);
        ReadBlock(viewer.viewedFile, buffer_ + valid_, want, got);
        if (TakeIoError() != 0) {
            readFailed_ = true;
            return false;
        }
        ++blocksRead_;
    }
    // A short read ends the file there, as it does for the window.
    if (got < want) viewer.fileSize = readAt + static_cast<int64_t>(got);
    valid_ += static_cast<int>(got);
    atEnd_ = base_ + valid_ >= viewer.fileSize;
    return true;
}

void LineCounter::ScanLines(int64_t target) {
    // A line end at the last byte read might pair with the next byte, not read yet.
    const int scanEnd = atEnd_ ? valid_ : valid_ - 1;
    int chunk = pos_ & ~63;
    uint64_t ends = LineEndMask(buffer_ + chunk) & (~uint64_t{0} << (pos_ - chunk));
    for (;;) {
        const int known = scanEnd - chunk;
        if (known < 64) ends &= known > 0 ? (uint64_t{1} << known) - 1 : 0;
        while (ends != 0) {
            const int at = chunk + __builtin_ctzll(ends);
            ends &= ends - 1;
            if (at < pos_) continue;  // the second byte of a CR LF or LF CR
            const int length = at - pos_;
            if (length > kLineChars) {
                // Pieces of 80 characters come before the piece this line end closes.
                const int64_t pieces = (length - 1) / kLineChars;
                if (line_ + pieces >= target) {
                    pos_ += static_cast<int>(kLineChars * (target - line_));
                    line_ = target;
                    return;
                }
                line_ += pieces;
                pos_ += static_cast<int>(kLineChars * pieces);
            }
            int next = at + 1;
            // CR LF and LF CR are one line end; CR CR and LF LF are two.
            if (next < valid_ && buffer_[next] == (buffer_[at] == kLf ? kCr : kLf)) ++next;
            pos_ = next;
            if (++line_ == target) return;
        }
        chunk += 64;
        if (chunk >= scanEnd) break;
        ends = LineEndMask(buffer_ + chunk);
        if (ends == 0) {
            // A long stretch without line ends (a long line, a run of zero
            // bytes): the C library's search finds its end faster.
            const int next = NextLineEnd(buffer_, chunk + 64, scanEnd);
            if (next >= scanEnd) break;
            chunk = next & ~63;
            ends = LineEndMask(buffer_ + chunk);
        }
    }
    // No line end from pos_ to scanEnd: 80 characters with more behind them are a piece.
    if (scanEnd - pos_ > kLineChars) {
        const int64_t pieces = std::min<int64_t>((scanEnd - pos_ - 1) / kLineChars, target - line_);
        pos_ += static_cast<int>(kLineChars * pieces);
        line_ += pieces;
    }
    // What is left at the end of the file is its last line.
    if (atEnd_ && line_ < target && pos_ < valid_) {
        pos_ = valid_;
        ++line_;
    }
}

bool LineCounter::AdvanceTo(int64_t target) {
    while (line_ < target) {
        if (valid_ - pos_ < kLookahead && !atEnd_ && !Refill()) return false;
        if (pos_ >= valid_) return false;  // line line_ does not exist
        ScanLines(target);
    }
    // Line line_ exists when at least one byte of it does.
    if (pos_ >= valid_ && !atEnd_ && !Refill()) return false;
    return pos_ < valid_;
}

}  // namespace lorvan

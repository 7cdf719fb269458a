// Settings of the threads that count ahead, for the length of a test:
// small segments with marks every few chunks, counted from the first byte of
// every long count, so that files of a few hundred KB take every path the
// threads' counting has.
#pragma once

#include <algorithm>

#include "lines/count_pool.h"

namespace lorvan::test {

class SmallSurvey {
public:
    // Segments of about `segmentBytes`, a mark every `markChunks` chunks of 64 bytes.
    explicit SmallSurvey(int segmentBytes = 4096, int markChunks = 5, int threads = 3, int64_t countedFirst = 0)
        : saved_(CurrentCountAheadSettings()) {
        CountAheadSettings s;
        s.threads = threads;
        s.markBytes = 64 * std::max(1, markChunks);
        s.segmentBytes = std::max(1, (segmentBytes + s.markBytes - 1) / s.markBytes) * s.markBytes;
        s.minBytesAhead = 0;
        s.countedFirst = countedFirst;
        UseCountAheadSettings(s);
    }
    ~SmallSurvey() { UseCountAheadSettings(saved_); }
    SmallSurvey(const SmallSurvey&) = delete;
    SmallSurvey& operator=(const SmallSurvey&) = delete;

private:
    CountAheadSettings saved_;
};

}  // namespace lorvan::test

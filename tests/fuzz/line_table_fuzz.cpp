// Any bytes as a window: the line table must keep its invariants and the
// blanking must leave no control byte in the indexed part.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "viewer/text_window.h"
#include "viewer/viewer_state.h"
#include "shell/program_state.h"

using namespace lorvan;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = false;
    if (!started) {
        ResetProgram(nullptr);
        started = true;
    }
    if (size < 2) return 0;
    // The first two bytes choose the first-line number, so checkpoints near
    // the table's end are reached too.
    const int64_t firstLine = 1 + (static_cast<int64_t>(data[0]) << 8 | data[1]) * 97;
    data += 2;
    size -= 2;
    if (size > kWindowBytes) size = kWindowBytes;
    std::memcpy(viewer.textBuffer + 1, data, size);
    viewer.windowEnd = static_cast<uint16_t>(size);
    viewer.windowOffset = 0;
    BuildLineTable(firstLine);
    BlankControlChars();

    if (viewer.lineCount > kMaxLines) std::abort();
    int expectedFirst = 1;
    for (int i = 1; i <= viewer.lineCount; ++i) {
        const LineEntry& e = viewer.lineTable[i];
        if (e.first != expectedFirst || e.first > e.last || e.last > viewer.windowEnd) std::abort();
        if (e.last - e.first + 1 > kLineChars + 2) std::abort();
        int characters = 0;
        for (int p = e.first; p <= e.last; ++p) {
            if (viewer.textBuffer[p] != 0 && viewer.textBuffer[p] < 32) std::abort();
            if (data[p - 1] != '\r' && data[p - 1] != '\n') ++characters;
        }
        if (characters > kLineChars) std::abort();
        expectedFirst = e.last + 1;
    }
    // All bytes are indexed unless the table is full.
    if (viewer.lineCount < kMaxLines && expectedFirst != viewer.windowEnd + 1) std::abort();
    return 0;
}

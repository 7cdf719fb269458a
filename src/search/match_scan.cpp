// The scan hands the bytes from startPos to endPos - 1 to the block finder,
// which gives the same first match as a byte-by-byte walk over the candidates;
// scanPos is then set as that walk leaves it.
#include "search/match_scan.h"

#include <cassert>

#include "lines/caseless_finder.h"
#include "viewer/viewer_state.h"

namespace lorvan {

std::string UpperCaseText(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) c = static_cast<char>(UpperCaseChar(static_cast<uint8_t>(c)));
    return upper;
}

int16_t ScanCaseless(std::string_view text, uint16_t startPos, uint16_t endPos, uint16_t& scanPos) {
    scanPos = startPos;
    const size_t length = text.size();
    assert(length <= CaselessFinder::kMaxText);
    // A text longer than endPos would put the last candidate below 0; an
    // empty text has no first character to look for. Neither examines a byte.
    if (length == 0 || length > endPos) return -1;
    const uint16_t lastCandidate = static_cast<uint16_t>(endPos - length);
    if (startPos > lastCandidate) return -1;
    assert(endPos <= kWindowBytes + 1);

    const CaselessFinder finder(text);
    const int64_t found = finder.Find(viewer.textBuffer + startPos, static_cast<size_t>(endPos - startPos));
    if (found < 0) {
        scanPos = static_cast<uint16_t>(lastCandidate + 2);
        return -1;
    }
    const auto hit = static_cast<uint16_t>(startPos + found);
    scanPos = static_cast<uint16_t>(hit + 1);
    return static_cast<int16_t>(hit);
}

uint16_t LineOfPosition(uint16_t pos) {
    const uint16_t count = viewer.lineCount;
    if (count <= 1) return 1;
    // The lines follow one another, so their last positions rise: the first
    // line reaching pos is found by halving.
    uint16_t low = 1, high = count;
    while (low < high) {
        const uint16_t middle = static_cast<uint16_t>((low + high) / 2);
        if (viewer.lineTable[middle].last < pos) {
            low = static_cast<uint16_t>(middle + 1);
        } else {
            high = middle;
        }
    }
    return low;
}

}  // namespace lorvan

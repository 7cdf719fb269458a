// The window scan and every way of the block finder must give what the plain
// byte-by-byte references give, for any upper-cased text and any bytes; the
// finder reads a range that ends where its heap block ends, so a read past it
// is caught.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "lines/caseless_finder.h"
#include "search/match_scan.h"
#include "unit/scan_reference.h"
#include "viewer/viewer_state.h"

using namespace lorvan;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) return 0;
    // Byte 0: the text's length (1-64); bytes 1-2: where the scan starts; byte
    // 3: how far before the end of the bytes it ends. The text is upper-cased,
    // as the search hands it over (the finder takes no other).
    const size_t length = 1 + (data[0] & 63);
    const unsigned startSeed = data[1] | data[2] << 8;
    const unsigned endCut = data[3];
    data += 4;
    size -= 4;
    if (size < length) return 0;
    const std::string text = UpperCaseText(std::string_view(reinterpret_cast<const char*>(data), length));
    data += length;
    size -= length;
    if (size > kWindowBytes) size = kWindowBytes;

    // The finder in every way this machine runs.
    std::unique_ptr<uint8_t[]> range(new uint8_t[size ? size : 1]);
    if (size) std::memcpy(range.get(), data, size);
    const int64_t expected = test::ReferenceFind(range.get(), size, text);
    for (VectorKind kind : {VectorKind::Scalar, VectorKind::Sse2, VectorKind::Avx2, VectorKind::Neon,
                            VectorKind::Best}) {
        if (!VectorKindRuns(kind)) continue;
        if (CaselessFinder(text, kind).Find(range.get(), size) != expected) std::abort();
    }

    // The scan over the same bytes at TextBuffer positions 1 on.
    ResetViewerState();
    if (size) std::memcpy(viewer.textBuffer + 1, data, size);
    const auto endPos = static_cast<uint16_t>(size + 1 > endCut ? size + 1 - endCut : 0);
    if (endPos < length) return 0;
    const auto startPos = static_cast<uint16_t>(1 + startSeed % (endPos + 2));
    const auto lastCandidate = static_cast<uint16_t>(endPos - length);
    uint16_t walked = 0, scanPos = 0;
    const int result = test::ReferenceScan(viewer.textBuffer, text, startPos, endPos, walked);
    if (result < 0 && startPos <= lastCandidate) walked = static_cast<uint16_t>(lastCandidate + 2);
    if (ScanCaseless(text, startPos, endPos, scanPos) != result || scanPos != walked) std::abort();
    return 0;
}

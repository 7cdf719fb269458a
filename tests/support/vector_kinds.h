// The kinds of vector instructions whose kernels the tests are made for: the
// plain kind, and those of the architecture this build is for (SSE2 and AVX2
// on x86, NEON on 64-bit ARM), decided when the tests are compiled. A kind the
// processor lacks is skipped with one message that names it.
#pragma once

#include <string>
#include <vector>

#include "lines/vector_kind.h"

namespace lorvan::test {

// Scalar first, then the architecture's own kinds.
inline std::vector<VectorKind> KernelKindsOfThisBuild() {
    std::vector<VectorKind> kinds{VectorKind::Scalar};
#if defined(LORVAN_X86)
    kinds.push_back(VectorKind::Sse2);
    kinds.push_back(VectorKind::Avx2);
#endif
#if defined(LORVAN_NEON)
    kinds.push_back(VectorKind::Neon);
#endif
    return kinds;
}

// The reason a test of `kind` skips on a processor that cannot run it:
// "this processor lacks avx2". scripts/lib.sh gathers these into one line.
inline std::string ProcessorLacks(VectorKind kind) {
    return std::string("this processor lacks ") + VectorKindName(kind);
}

}  // namespace lorvan::test

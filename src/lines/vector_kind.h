// The vector instructions the line engine and the finder run with: one enum,
// one probe of the processor and one choice, made once. The plain kind is the
// reference every other kind is held to.
#pragma once

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#define LORVAN_X86 1
// AVX2 with the bit instructions every processor that has it has too
// (VectorKindRuns checks them all the same).
#define LORVAN_AVX2_TARGET "avx2,popcnt,bmi,bmi2,lzcnt"
#endif

#if defined(__aarch64__) && defined(__ARM_NEON) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// Every 64-bit ARM processor has NEON: no probe. (The masks are built for
// little-endian lanes.)
#define LORVAN_NEON 1
#endif

namespace lorvan {

enum class VectorKind : uint8_t {
    Best,  // the fastest this processor runs
    Scalar,
    Sse2,
    Avx2,
    Neon,  // 64-bit ARM
};

// Whether this build and this processor can run `kind` (Best and Scalar always).
bool VectorKindRuns(VectorKind kind);
// The fastest kind this processor runs, probed once.
VectorKind BestVectorKind();
// `kind` itself when the processor runs it, else (and for Best) the fastest it runs.
VectorKind ResolveVectorKind(VectorKind kind);
// "scalar", "sse2", "avx2", "neon" ("best" for Best).
const char* VectorKindName(VectorKind kind);

}  // namespace lorvan

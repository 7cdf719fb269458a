/*
 * Settles which vector instructions may run, from the build's macros and, on x86, from the
 * processor itself. ResolveVectorKind checks a requested kind with VectorKindRuns and falls back
 * to BestVectorKind, so it never returns Best. The x86 answers sit in function-local statics,
 * initialized once even when threads call together.
 */
#include "lines/vector_kind.h"

#if defined(LORVAN_X86)
#include <cpuid.h>
#endif

namespace lorvan {

namespace {

#if defined(LORVAN_X86)
// LZCNT (the ABM bit of the extended features); not every compiler's
// __builtin_cpu_supports knows its name.
bool CpuHasLzcnt() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // A processor without LZCNT executes it as BSR, giving wrong counts without a fault.
    // __get_cpuid returns 0 when the leaf is unavailable.
    return __get_cpuid(0x80000001u, &eax, &ebx, &ecx, &edx) != 0 && (ecx & (1u << 5)) != 0;
}

bool ProbeAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi") &&
           __builtin_cpu_supports("bmi2") && CpuHasLzcnt();
}
#endif

}  // namespace

bool VectorKindRuns(VectorKind kind) {
    switch (kind) {
    case VectorKind::Best:
    case VectorKind::Scalar:
        return true;
#if defined(LORVAN_X86)
    case VectorKind::Sse2: {
        static const bool runs = (__builtin_cpu_init(), __builtin_cpu_supports("sse2"));
        return runs;
    }
    case VectorKind::Avx2: {
        static const bool runs = ProbeAvx2();
        return runs;
    }
#else
    case VectorKind::Sse2:
    case VectorKind::Avx2:
        return false;
#endif
    case VectorKind::Neon:
#if defined(LORVAN_NEON)
        return true;
#else
        return false;
#endif
    }
    return false;
}

VectorKind BestVectorKind() {
#if defined(LORVAN_NEON)
    return VectorKind::Neon;
#else
    // Widest first; Scalar needs no probe, so the chain always ends in a kind that runs.
    static const VectorKind best = VectorKindRuns(VectorKind::Avx2)   ? VectorKind::Avx2
                                   : VectorKindRuns(VectorKind::Sse2) ? VectorKind::Sse2
                                                                      : VectorKind::Scalar;
    return best;
#endif
}

VectorKind ResolveVectorKind(VectorKind kind) {
    // Best is excluded explicitly: VectorKindRuns accepts it, so it would come back unresolved.
    return kind != VectorKind::Best && VectorKindRuns(kind) ? kind : BestVectorKind();
}

const char* VectorKindName(VectorKind kind) {
    switch (kind) {
    case VectorKind::Best: return "best";
    case VectorKind::Scalar: return "scalar";
    case VectorKind::Sse2: return "sse2";
    case VectorKind::Avx2: return "avx2";
    case VectorKind::Neon: return "neon";
    }
    // Reached only by a value outside the enum.
    return "?";
}

}  // namespace lorvan

// The kernels that count the line ends of whole 64-byte chunks for the line
// counter: the same walk compiled for plain instructions, SSE2 and AVX2,
// each giving exactly the lines the line table's splitting gives.
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#define LORVAN_X86 1
#include <immintrin.h>
// The AVX2 kernel also counts bits, trailing and leading zeros in one instruction each;
// every processor with AVX2 has them, and LineCounter::Supports checks it all the same.
#define LORVAN_AVX2_TARGET "avx2,popcnt,bmi,lzcnt"
#endif

#include "viewer/line_counter.h"

namespace lorvan {

// The scan of `kernel` (one the processor has: see LineCounter::Supports).
LineCounter::ScanFunction ChunkScanOf(CountKernel kernel);

}  // namespace lorvan

// Comparing counts of the line engine that were reached in different ways.
#pragma once

#include <cstdint>

#include "lines/chunk_kernel.h"
#include "lines/line_rules.h"

namespace lorvan::test {

// The same count, whatever pieces of 80 a run of characters before `at` is
// already cut into.
inline LineCarry Settled(LineCarry c, int64_t at) {
    if (c.pending == 0 && at - c.start > kLineChars) {
        const int64_t pieces = (at - c.start - 1) / kLineChars;
        c.line += pieces;
        c.start += kLineChars * pieces;
    }
    return c;
}

}  // namespace lorvan::test

// The number syntax of the answers to the go-to-line and scroll-speed
// questions: leading blanks, an optional sign, then decimal digits or "$" and
// hexadecimal digits, and nothing after them. Pure; no console, no state.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace lorvan {

// The 32-bit value of text, or nothing on a conversion error.
// A decimal magnitude may be at most 2,147,483,647 (so "-2147483648" is an
// error). A hexadecimal value must fit in 32 bits, leading zeros aside, and
// is taken as a 32-bit pattern: "$ffffffff" is -1, "$80000000" is
// -2,147,483,648; a minus sign then negates in 32 bits ("-$ffffffff" is 1).
std::optional<int32_t> ConvertNumber(std::string_view text);

// A line number, for the go-to-line question: as ConvertNumber, but a
// decimal magnitude may be as large as 9,223,372,036,854,775,807 (line
// numbers are 64-bit). The hexadecimal form keeps its 32-bit pattern.
std::optional<int64_t> ConvertLineNumber(std::string_view text);

// bottom + n, held at the 64-bit limits instead of wrapping: the target of a
// relative answer.
int64_t RelativeLine(int64_t bottom, int64_t n);

}  // namespace lorvan

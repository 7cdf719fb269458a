#include "viewer/number_syntax.h"

#include <limits>

namespace lorvan {

namespace {

constexpr uint64_t kLargestDecimal32 = 2'147'483'647;
constexpr uint64_t kLargestDecimal64 = std::numeric_limits<int64_t>::max();

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// An answer taken apart: its sign, its form and the size of its digits.
struct Number {
    bool negative = false;
    bool hex = false;
    uint64_t magnitude = 0;
};

// Nothing when the syntax is wrong or the digits exceed `largestDecimal`
// (decimal) or 32 bits (hexadecimal), leading zeros aside.
std::optional<Number> Parse(std::string_view text, uint64_t largestDecimal) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    Number number;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        number.negative = text[i] == '-';
        ++i;
    }
    number.hex = i < text.size() && text[i] == '$';
    if (number.hex) ++i;
    if (i == text.size()) return std::nullopt;  // no digits

    const uint64_t base = number.hex ? 16 : 10;
    const uint64_t largest = number.hex ? UINT32_MAX : largestDecimal;
    for (; i < text.size(); ++i) {
        const int digit = number.hex ? HexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (digit < 0) return std::nullopt;
        // Tested before it grows, so the magnitude never wraps.
        if (number.magnitude > (largest - static_cast<uint64_t>(digit)) / base) return std::nullopt;
        number.magnitude = number.magnitude * base + static_cast<uint64_t>(digit);
    }
    return number;
}

// The hexadecimal form's 32-bit pattern, negated in 32 bits.
int32_t HexPattern(const Number& number) {
    uint32_t bits = static_cast<uint32_t>(number.magnitude);
    if (number.negative) bits = 0u - bits;
    return static_cast<int32_t>(bits);
}

}  // namespace

std::optional<int32_t> ConvertNumber(std::string_view text) {
    const auto number = Parse(text, kLargestDecimal32);
    if (!number) return std::nullopt;
    return HexPattern(*number);  // a decimal's magnitude fits: the same negation
}

std::optional<int64_t> ConvertLineNumber(std::string_view text) {
    const auto number = Parse(text, kLargestDecimal64);
    if (!number) return std::nullopt;
    if (number->hex) return HexPattern(*number);
    const auto magnitude = static_cast<int64_t>(number->magnitude);
    return number->negative ? -magnitude : magnitude;
}

int64_t RelativeLine(int64_t bottom, int64_t n) {
    int64_t sum = 0;
    if (!__builtin_add_overflow(bottom, n, &sum)) return sum;
    return n > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

}  // namespace lorvan

// The number syntax, 32-bit and for line numbers, against a plain reference:
// the text is taken apart by hand and its limits checked in 128 bits.
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "viewer/number_syntax.h"

using namespace lorvan;

namespace {

// The value in 64 bits, or nothing; `largestDecimal` bounds a decimal's size.
std::optional<int64_t> Reference(const std::string& s, uint64_t largestDecimal) {
    size_t i = s.find_first_not_of(' ');
    if (i == std::string::npos) return std::nullopt;
    bool negative = false;
    if (s[i] == '+' || s[i] == '-') negative = s[i++] == '-';
    int base = 10;
    if (i < s.size() && s[i] == '$') {
        base = 16;
        ++i;
    }
    const std::string digits = s.substr(i);
    if (digits.empty()) return std::nullopt;
    for (char c : digits) {
        if (base == 10 ? !std::isdigit(static_cast<unsigned char>(c)) : !std::isxdigit(static_cast<unsigned char>(c))) {
            return std::nullopt;
        }
    }
    // Leading zeros do not count; what is left must be short enough for 128 bits.
    const std::string significant = digits.substr(std::min(digits.find_first_not_of('0'), digits.size()));
    if (significant.size() > 20) return std::nullopt;
    unsigned __int128 value = 0;
    for (char c : significant) value = value * base + std::stoi(std::string(1, c), nullptr, 16);
    if (base == 10 && value > largestDecimal) return std::nullopt;
    if (base == 16 && value > 0xFFFFFFFFu) return std::nullopt;
    int64_t v = static_cast<int64_t>(value);
    if (base == 16 && v > INT32_MAX) v -= int64_t{1} << 32;  // the 32-bit pattern
    if (negative) v = -v;
    if (base == 16 && v > INT32_MAX) v -= int64_t{1} << 32;  // minus on the lowest pattern
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Mostly the characters the syntax knows, so the fuzzer reaches deep.
    static const char kAlphabet[] = " +-$0123456789abcdefABCDEFgx.\t";
    std::string text;
    for (size_t i = 0; i < size; ++i) {
        text += data[i] < 0xC0 ? kAlphabet[data[i] % (sizeof kAlphabet - 1)] : static_cast<char>(data[i]);
    }
    const auto number = ConvertNumber(text);
    const auto reference = Reference(text, 2147483647u);
    if (number.has_value() != reference.has_value() || (number && *number != *reference)) std::abort();
    if (ConvertLineNumber(text) != Reference(text, INT64_MAX)) std::abort();
    return 0;
}

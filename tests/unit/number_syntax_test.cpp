/*
 * Runs tables of input and expected result through two text-to-number conversions and through the
 * sum of a line number and a distance. An empty optional marks text that must be refused, which
 * keeps a refusal apart from a valid 0. The two text tables share their syntax cases and part at
 * the decimal range, 32 bits against 64.
 */
#include "viewer/number_syntax.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace lorvan {
namespace {

// Leading spaces are skipped, but a tab, a trailing blank or a blank after the sign is refused.
// The sign comes before the dollar, and hexadecimal digits form a 32-bit pattern that is negated
// afterwards: "-$ffffffff" is -(-1), so 1. The decimal limit applies to the digits without their
// sign, so "-2147483648" is refused although the type could hold it.
TEST(NumberSyntax, Table) {
    const struct {
        std::string text;
        std::optional<int32_t> value;
    } cases[] = {
        {"100", 100},
        {"  -5", -5},
        {"+23", 23},
        {"0", 0},
        {"-0", 0},
        {"007", 7},
        {"$64", 100},
        {"$FF", 255},
        {"-$10", -16},
        {"+$a", 10},
        {"$ffffffff", -1},
        {"$80000000", INT32_MIN},
        {"-$ffffffff", 1},
        {"$100000000", std::nullopt},
        {"$0000000001", 1},
        {"$00000000ffffffff", -1},
        {"2147483647", 2147483647},
        {"-2147483647", -2147483647},
        {"2147483648", std::nullopt},
        {"-2147483648", std::nullopt},
        {"0000000000002147483647", 2147483647},
        {"99999999999999999999999", std::nullopt},
        {"12 ", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"$", std::nullopt},
        {"-", std::nullopt},
        {"+", std::nullopt},
        {"-$", std::nullopt},
        {"1x", std::nullopt},
        {"$g", std::nullopt},
        {"- 5", std::nullopt},
        {"$ 5", std::nullopt},
        {"$-5", std::nullopt},
        {"+-5", std::nullopt},
        {"5-", std::nullopt},
        {"1.5", std::nullopt},
        {"\t5", std::nullopt},
        {"x", std::nullopt},
    };
    // The quotes keep empty text and leading blanks visible in a failure message.
    for (const auto& c : cases) EXPECT_EQ(c.value, ConvertNumber(c.text)) << '"' << c.text << '"';
}

// Line numbers take decimals up to the 64-bit limit; the hexadecimal form and
// every syntax error are as for the 32-bit conversion.
TEST(NumberSyntax, LineNumbers) {
    const struct {
        std::string text;
        std::optional<int64_t> value;
    } cases[] = {
        {"100", 100},
        {"  -5", -5},
        {"2147483647", 2147483647},
        {"2147483648", 2147483648},
        {"2197483649", 2197483649},
        {"-2147483648", -2147483648},
        {"9223372036854775807", INT64_MAX},
        {"+9223372036854775807", INT64_MAX},
        {"-9223372036854775807", -INT64_MAX},
        {"0009223372036854775807", INT64_MAX},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775808", std::nullopt},
        {"18446744073709551615", std::nullopt},
        {"18446744073709551616", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"$64", 100},
        {"$ffffffff", -1},
        {"$80000000", INT32_MIN},
        {"-$ffffffff", 1},
        {"$100000000", std::nullopt},
        {"$7fffffffffffffff", std::nullopt},
        {"12 ", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"1x", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(c.value, ConvertLineNumber(c.text)) << '"' << c.text << '"';
}

// The sum stops at the limits instead of overflowing, which would be undefined for signed
// integers: 23 + (INT64_MAX - 22) is one too many and gives INT64_MAX, while 23 - INT64_MAX still
// fits and stays exact.
TEST(NumberSyntax, RelativeLinesHoldAtTheLimits) {
    const struct {
        int64_t bottom, n, target;
    } cases[] = {
        {23, 23, 46},
        {46, -23, 23},
        {46, -2147483647, 46 - 2147483647},
        {2080, 2147483647, 2080 + int64_t{2147483647}},
        {23, INT64_MAX - 23, INT64_MAX},
        {23, INT64_MAX - 22, INT64_MAX},
        {2080, INT64_MAX, INT64_MAX},
        {23, -INT64_MAX, 23 - INT64_MAX},
        {-23, -INT64_MAX, INT64_MIN},
        {INT64_MIN, -1, INT64_MIN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.target, RelativeLine(c.bottom, c.n)) << c.bottom << " + " << c.n;
    }
}

}  // namespace
}  // namespace lorvan

#include "viewer/number_syntax.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace lorvan {
namespace {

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
    for (const auto& c : cases) EXPECT_EQ(c.value, ConvertNumber(c.text)) << '"' << c.text << '"';
}

}  // namespace
}  // namespace lorvan

// The precision text: one grammar for the engine (UTF-16) and meshwright (UTF-8).
#include "common/Precision.h"
#include "common/Utf.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <optional>
#include <string>

namespace {

std::string Bits(std::optional<float> value)
{
    return value ? std::to_string(std::bit_cast<std::uint32_t>(*value)) : "none";
}

TEST(PrecisionGrammar, BothEncodingsReadTheSameNumber)
{
    struct Case {
        const char* text;
        std::optional<float> expected;
    } cases[] = {
        {"1e-6", 1e-6f},
        {"  \t+0.001", 1e-3f},
        {"2.5e-4abc", 2.5e-4f},  // the rest is ignored
        {"-1e-3", -1e-3f},
        {".5", 0.5f},
        {"5.", 5.0f},
        {"1e", 1.0f},  // an exponent without digits is not part of the number
        {"1e+x", 1.0f},
        {"1,5", 1.0f},      // no decimal comma, whatever the locale
        {"1e-40", 1e-40f},  // subnormal in single precision: still a value
        {"00000000000000000000000000000000001e-3", 1e-3f},
        {"", std::nullopt},
        {".", std::nullopt},
        {"-", std::nullopt},
        {"e5", std::nullopt},
        {"0", std::nullopt},
        {"-0.0", std::nullopt},
        {"1e-50", std::nullopt},  // zero in single precision
        {"1e39", std::nullopt},   // infinite in single precision
        {"1e999", std::nullopt},  // out of range even in double
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"0x1p-3", std::nullopt},  // "0", then a letter
        {"\xC2\xA0"
         "1e-3",
         std::nullopt},                  // only ASCII blanks lead
        {"\xEF\xBC\x91", std::nullopt},  // a full-width digit is no digit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Bits(common::ParsePrecision(std::string_view(c.text))), Bits(c.expected));
        const auto wide = common::Utf8ToUtf16Strict(c.text);
        ASSERT_TRUE(wide);
        EXPECT_EQ(Bits(common::ParsePrecision(std::u16string_view(*wide))), Bits(c.expected));
    }
}

TEST(PrecisionGrammar, StopsAtTheEndOfTheViewNotAtItsTerminator)
{
    const std::string text = "1e-35";
    EXPECT_EQ(common::ParsePrecision(std::string_view(text).substr(0, 4)), 1e-3f);
    EXPECT_EQ(common::ParsePrecision(std::u16string_view(u"2.5e-4", 3)), 2.5f);
}

TEST(PrecisionGrammar, TheDefaultTextGivesTheDefault)
{
    EXPECT_EQ(common::ParsePrecision(std::string_view(common::kDefaultPrecisionText)), common::kDefaultPrecision);
}

}  // namespace

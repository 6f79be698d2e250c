// The precision text's one grammar, against invariants: both encodings read the
// same value; the value is the C library's reading of the leading number; text
// after the number changes nothing; the engine uses exactly that or its default.
#include "Communicator.h"
#include "common/Precision.h"
#include "common/Utf.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace {

bool SameBits(std::optional<float> a, std::optional<float> b)
{
    return a.has_value() == b.has_value() && (!a || std::memcmp(&*a, &*b, sizeof(float)) == 0);
}

// An independent reading: from_chars over the leading number, with what the
// grammar refuses ("inf", "nan", hexadecimal, zero, out of range) refused.
std::optional<float> Reference(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    if (i == text.size() || !((text[i] >= '0' && text[i] <= '9') || text[i] == '.'))
        return std::nullopt;
    double value = 0;
    const auto [end, error]
        = std::from_chars(text.data() + i, text.data() + text.size(), value, std::chars_format::general);
    (void)end;
    if (error != std::errc())
        return std::nullopt;
    const float single = static_cast<float>(negative ? -value : value);
    if (std::isinf(single) || single == 0.0f)
        return std::nullopt;
    return single;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<float> narrow = common::ParsePrecision(std::string_view(text));
    if (narrow && (std::isnan(*narrow) || std::isinf(*narrow) || *narrow == 0.0f))
        __builtin_trap();
    if (!SameBits(narrow, Reference(text)))
        __builtin_trap();
    // Nothing after the number belongs to it: a letter appended changes nothing.
    if (!SameBits(narrow, common::ParsePrecision(std::string_view(text + "x"))))
        __builtin_trap();

    const std::optional<std::u16string> wide = common::Utf8ToUtf16Strict(text);
    if (!wide)
        return 0;
    if (!SameBits(narrow, common::ParsePrecision(std::u16string_view(*wide))))
        __builtin_trap();
    // The engine reads a C string: up to the first NUL, with its default for no value.
    const std::u16string_view upToNul(wide->c_str());
    const float engine = kalvo::ParseEpsilon(wide->c_str());
    const float expected = common::ParsePrecision(upToNul).value_or(kalvo::COptions::kDefaultEpsilon);
    if (std::memcmp(&engine, &expected, sizeof engine) != 0)
        __builtin_trap();
    return 0;
}

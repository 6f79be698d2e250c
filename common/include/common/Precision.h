// The precision text (the epsilon of the facet test) as the engine reads it.
// meshwright reads it the same way to warn before the engine silently falls
// back to its default.
#pragma once

#include <optional>
#include <string_view>

namespace common {

inline constexpr float kDefaultPrecision = 1e-6f;
inline constexpr const char* kDefaultPrecisionText = "1e-6";

// The single-precision value of the longest decimal number at the start of the
// text (after blanks; "nan", "inf" and hexadecimal forms are not numbers here),
// in the C locale; nullopt when there is none or its value is zero, infinite or
// out of range in single precision: the engine uses its default then.
std::optional<float> ParsePrecision(std::string_view text);
std::optional<float> ParsePrecision(std::u16string_view text);

}  // namespace common

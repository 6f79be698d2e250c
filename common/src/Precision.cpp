/*
 * Turns a precision typed as text, narrow or UTF-16, into a non-zero finite float, or into no
 * value. NumberPrefix copies the longest leading decimal number after blanks into an ASCII string.
 * ValueOf converts that string in the C locale. It refuses an empty prefix, a double out of range,
 * and any result that becomes infinite or zero as a float.
 */
#include "common/Precision.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace common {
namespace {

template <typename Char> bool IsBlank(Char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

template <typename Char> bool IsDigit(Char c)
{
    return c >= '0' && c <= '9';
}

// The longest leading decimal number after blanks, in ASCII; empty when there is none.
template <typename Char> std::string NumberPrefix(std::basic_string_view<Char> text)
{
    std::size_t i = 0;
    // Past the end, at yields a zero unit, which matches no blank, sign, digit, point or 'e', so
    // every loop stops at the end without its own bounds test.
    const auto at = [&](std::size_t k) { return k < text.size() ? text[k] : Char(0); };
    while (IsBlank(at(i)))
        ++i;
    std::string number;
    if (at(i) == '+' || at(i) == '-')
        number += static_cast<char>(at(i++));
    std::size_t digits = 0;
    for (; IsDigit(at(i)); ++i, ++digits)
        number += static_cast<char>(at(i));
    if (at(i) == '.') {
        number += '.';
        for (++i; IsDigit(at(i)); ++i, ++digits)
            number += static_cast<char>(at(i));
    }
    // Digits on both sides of the point count, so "5." and ".5" pass, while "." or "-" alone give
    // an empty result.
    if (digits == 0)
        return {};
    // An exponent is kept only when at least one digit follows it: "2e-3mm" gives "2e-3", but "2e"
    // gives "2".
    if (at(i) == 'e' || at(i) == 'E') {
        std::size_t j = i + 1;
        std::string exponent = "e";
        if (at(j) == '+' || at(j) == '-')
            exponent += static_cast<char>(at(j++));
        if (IsDigit(at(j))) {
            for (; IsDigit(at(j)); ++j)
                exponent += static_cast<char>(at(j));
            number += exponent;
        }
    }
    return number;
}

std::optional<float> ValueOf(const std::string& number)
{
    if (number.empty())
        return std::nullopt;
    // The user's locale must not change what a job file or a command line means.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    // strtod_l sets errno only on failure, so a stale ERANGE must be cleared first.
    errno = 0;
    const double value = strtod_l(number.c_str(), nullptr, cLocale);
    if (errno == ERANGE)
        return std::nullopt;
    const float single = static_cast<float>(value);
    // A double beyond float range becomes infinite here ("1e39") or zero ("1e-50"); a typed zero
    // is refused the same way.
    if (std::isinf(single) || single == 0.0f)
        return std::nullopt;
    return single;
}

}  // namespace

std::optional<float> ParsePrecision(std::string_view text)
{
    // Non-ASCII units match no test in NumberPrefix, so they simply end the number.
    return ValueOf(NumberPrefix(text));
}

std::optional<float> ParsePrecision(std::u16string_view text)
{
    return ValueOf(NumberPrefix(text));
}

}  // namespace common

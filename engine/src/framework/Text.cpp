/*
 * Small UTF-16 string helpers: the length of a zero-terminated string, a printf-like formatter
 * over typed arguments, and substring replacement.
 */
#include "framework/Text.h"

namespace kalvo {

std::size_t Utf16Length(const char16_t* text)
{
    std::size_t n = 0;
    while (text[n] != 0)
        ++n;
    return n;
}

std::u16string FormatText(std::u16string_view format, std::initializer_list<FormatArg> args)
{
    std::u16string out;
    auto next = args.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char16_t c = format[i];
        if (c != u'%' || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        const char16_t conversion = format[i + 1];
        if (conversion == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        if (conversion != u'u' && conversion != u'd' && conversion != u's') {
            out += c;
            continue;
        }
        const bool wantsText = conversion == u's';
        // A missing argument or one of the wrong kind is not an error. The % is copied, the letter
        // follows as plain text, and the argument is not consumed: FormatText(u"%d", {u"x"}) gives
        // u"%d".
        if (next == args.end() || std::holds_alternative<std::u16string_view>(*next) != wantsText) {
            out += c;
            continue;
        }
        if (wantsText) {
            out += std::get<std::u16string_view>(*next);
        } else {
            const std::uint32_t value = std::get<std::uint32_t>(*next);
            // %d reads the 32-bit value as signed, so 4294967295 prints as -1, while %u prints it
            // unchanged.
            const std::string digits
                = conversion == u'd' ? std::to_string(static_cast<std::int32_t>(value)) : std::to_string(value);
            out.append(digits.begin(), digits.end());
        }
        ++next;
        ++i;
    }
    return out;
}

std::u16string ReplaceAll(std::u16string text, std::u16string_view what, std::u16string_view with)
{
    if (what.empty())
        return text;
    // Searching resumes past the inserted text, so a replacement that contains what is not
    // replaced again and the loop ends.
    for (std::size_t pos = text.find(what); pos != std::u16string::npos; pos = text.find(what, pos + with.size()))
        text.replace(pos, what.size(), with);
    return text;
}

}  // namespace kalvo

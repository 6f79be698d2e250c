/*
 * Converts text between UTF-8 and UTF-16, and checks or repairs UTF-8. DecodeUtf8 is the one UTF-8
 * validator: it returns 0 for a bad lead byte, a truncated or broken sequence, an overlong form, a
 * surrogate or a value above 0x10FFFF. The strict converters and IsValidUtf8 give up at the first
 * such failure. The lenient ones and SanitizeUtf8 emit U+FFFD and move on one unit. On the UTF-16
 * side, DecodeUtf16 joins valid surrogate pairs and returns a lone surrogate as itself, which the
 * strict form refuses and the lenient form replaces.
 */
#include "common/Utf.h"

namespace common {
namespace {

bool IsSurrogate(char32_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}
bool IsHighSurrogate(char32_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char32_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

void AppendUtf16(std::u16string& out, char32_t c)
{
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        // Example: U+1F600 becomes 0xF600, giving high unit 0xD800|0x3D = 0xD83D and low unit
        // 0xDC00|0x200 = 0xDE00.
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 | (c >> 10));
        out += static_cast<char16_t>(0xDC00 | (c & 0x3FF));
    }
}

// The code point at text[i] and how many units it takes; a lone surrogate is
// returned as itself with length 1.
std::size_t DecodeUtf16(std::u16string_view text, std::size_t i, char32_t& c)
{
    c = text[i];
    if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
        // Example: 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
        return 2;
    }
    return 1;
}

}  // namespace

std::size_t DecodeUtf8(std::string_view text, std::size_t i, char32_t& codePoint)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    // The caller must pass i < text.size(); the lead byte is read without a bounds check.
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    std::size_t length;
    char32_t value;
    char32_t minimum;
    // Example: lead 0xC3 keeps 3, and continuation 0xA9 then gives (3 << 6) | 0x29 = 0xE9.
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        // Continuation bytes 0x80 to 0xBF and bytes 0xF8 to 0xFF cannot start a sequence.
        return 0;
    }
    // Written as a subtraction so that i + length cannot overflow; a sequence cut off by the end
    // fails here.
    if (length > text.size() - i)
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (byte(i + k) & 0x3F);
    }
    // minimum rejects overlong forms: C0 80 decodes to 0, below 0x80. F4 90 80 80 decodes above
    // 0x10FFFF, and ED A0 80 decodes to the surrogate 0xD800.
    if (value < minimum || value > 0x10FFFF || IsSurrogate(value))
        return 0;
    codePoint = value;
    return length;
}

void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::optional<std::u16string> Utf8ToUtf16Strict(std::string_view utf8)
{
    std::u16string out;
    // Each UTF-8 byte yields at most one UTF-16 unit, so this reserve is never exceeded.
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t c;
        const std::size_t length = DecodeUtf8(utf8, i, c);
        if (length == 0)
            return std::nullopt;
        AppendUtf16(out, c);
        i += length;
    }
    return out;
}

std::u16string Utf8ToUtf16Lenient(std::string_view utf8)
{
    std::u16string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t c;
        const std::size_t length = DecodeUtf8(utf8, i, c);
        AppendUtf16(out, length ? c : U'\uFFFD');
        // On failure only one byte is skipped, so each bad byte gives one U+FFFD and the next byte
        // is tried as a fresh lead.
        i += length ? length : 1;
    }
    return out;
}

std::optional<std::string> Utf16ToUtf8Strict(std::u16string_view utf16)
{
    std::string out;
    // Only a hint: one UTF-16 unit can need up to three UTF-8 bytes.
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size();) {
        char32_t c;
        i += DecodeUtf16(utf16, i, c);
        // Paired surrogates were already combined, so only an unpaired one reaches this test.
        if (IsSurrogate(c))
            return std::nullopt;
        AppendUtf8(out, c);
    }
    return out;
}

std::string Utf16ToUtf8Lenient(std::u16string_view utf16)
{
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size();) {
        char32_t c;
        i += DecodeUtf16(utf16, i, c);
        AppendUtf8(out, IsSurrogate(c) ? U'\uFFFD' : c);
    }
    return out;
}

bool IsValidUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        char32_t c;
        const std::size_t length = DecodeUtf8(text, i, c);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::string SanitizeUtf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        char32_t c;
        const std::size_t length = DecodeUtf8(text, i, c);
        if (length == 0) {
            AppendUtf8(out, U'\uFFFD');
            ++i;
        } else {
            // A valid sequence is copied byte for byte, which gives the same bytes as decoding and
            // re-encoding it.
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

}  // namespace common

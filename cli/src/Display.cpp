/*
 * Formats file names and counts for the command's messages.
 */
#include "Display.h"

#include "common/Utf.h"

#include <cstdio>

namespace meshwright {

std::string Quoted(std::string_view path)
{
    std::string out = "'";
    for (std::size_t i = 0; i < path.size();) {
        const auto c = static_cast<unsigned char>(path[i]);
        std::size_t length = 1;
        if (c >= 0x80) {
            char32_t codePoint;
            length = common::DecodeUtf8(path, i, codePoint);
        } else if (c < 0x20 || c == 0x7F) {
            length = 0;
        }
        // Control bytes, and bytes for which DecodeUtf8 gives a length of 0, are written one at a
        // time as \xNN; valid sequences are copied whole.
        if (length == 0) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\x%02X", c);
            out += buffer;
            ++i;
        } else {
            out.append(path.substr(i, length));
            i += length;
        }
    }
    return out + "'";
}

std::string Grouped(std::uint64_t value)
{
    const std::string digits = std::to_string(value);
    std::string out;
    // Example: 1234567 has 7 digits, so commas go before indexes 1 and 4, giving 1,234,567.
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

}  // namespace meshwright

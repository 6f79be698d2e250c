// UTF-8 <-> UTF-16. Each direction comes strict (nullopt for ill-formed input,
// for paths that must not change) and lenient (U+FFFD for what is ill-formed,
// for texts shown to people).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace common {

// Decodes the code point at text[i]; its length in bytes, or 0 when the sequence
// there is ill-formed (truncated, overlong, a surrogate, above U+10FFFF).
std::size_t DecodeUtf8(std::string_view text, std::size_t i, char32_t& codePoint);

// Appends c (at most U+10FFFF, not a surrogate) as UTF-8.
void AppendUtf8(std::string& out, char32_t c);

std::optional<std::u16string> Utf8ToUtf16Strict(std::string_view utf8);
// Each byte that starts no well-formed sequence becomes one U+FFFD.
std::u16string Utf8ToUtf16Lenient(std::string_view utf8);

// A lone surrogate makes the text unusable.
std::optional<std::string> Utf16ToUtf8Strict(std::u16string_view utf16);
// Lone surrogates become U+FFFD, so the result is always well-formed.
std::string Utf16ToUtf8Lenient(std::u16string_view utf16);

bool IsValidUtf8(std::string_view text);

// Replaces each byte that starts no well-formed sequence with U+FFFD.
std::string SanitizeUtf8(std::string_view text);

}  // namespace common

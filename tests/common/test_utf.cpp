// UTF-8 <-> UTF-16 in both strictnesses: what each keeps, refuses or replaces.
#include "common/Utf.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using common::DecodeUtf8;

// Lenient decoding gives one U+FFFD per rejected byte rather than one per broken sequence. For
// example, the overlong C0 AF gives two, and the truncated E2 82 at the end also gives two.
TEST(Utf8ToUtf16, StrictRefusesAndLenientReplacesEachBadByte)
{
    struct Case {
        const char* name;
        std::string utf8;
        // nullopt means the strict conversion refuses the whole input.
        std::optional<std::u16string> strict;
        std::u16string lenient;
    } cases[] = {
        {"empty", "", u"", u""},
        {"ascii with NUL", std::string("a\0b", 3), std::u16string(u"a\0b", 3), std::u16string(u"a\0b", 3)},
        {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", u"\u00E9\u20AC\U0001F600",
         u"\u00E9\u20AC\U0001F600"},
        {"largest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF", u"\U0010FFFF"},
        {"overlong two bytes", "\xC0\xAF", std::nullopt, u"\uFFFD\uFFFD"},
        {"overlong three bytes", "\xE0\x80\xAF", std::nullopt, u"\uFFFD\uFFFD\uFFFD"},
        {"encoded surrogate", "\xED\xA0\x80", std::nullopt, u"\uFFFD\uFFFD\uFFFD"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", std::nullopt, u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"truncated at the end", "a\xE2\x82", std::nullopt, u"a\uFFFD\uFFFD"},
        {"lead then ascii", "\xC3z", std::nullopt, u"\uFFFDz"},
        {"stray continuation", "\x80x", std::nullopt, u"\uFFFDx"},
        {"five-byte lead", "\xF8\x88\x80\x80\x80", std::nullopt, u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"bad byte between good ones", "\xC3\xA9\xFF\xC3\xA9", std::nullopt, u"\u00E9\uFFFD\u00E9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(common::Utf8ToUtf16Strict(c.utf8), c.strict);
        EXPECT_EQ(common::Utf8ToUtf16Lenient(c.utf8), c.lenient);
        // Validity agrees with the strict conversion: the bytes are valid exactly when it
        // succeeds.
        EXPECT_EQ(common::IsValidUtf8(c.utf8), c.strict.has_value());
        // Sanitizing gives the lenient reading's text, in UTF-8, and leaves good text alone.
        EXPECT_EQ(common::Utf8ToUtf16Strict(common::SanitizeUtf8(c.utf8)), c.lenient);
        // Only input that strict conversion accepts must come back from sanitizing byte for byte.
        if (c.strict) {
            EXPECT_EQ(common::SanitizeUtf8(c.utf8), c.utf8);
        }
    }
}

// Each lone surrogate becomes EF BF BD, which is U+FFFD in UTF-8. In "two highs then a low" only
// the first high is lone; the second pairs with the low into U+1F600.
TEST(Utf16ToUtf8, StrictRefusesAndLenientReplacesLoneSurrogates)
{
    struct Case {
        const char* name;
        std::u16string utf16;
        std::optional<std::string> strict;
        std::string lenient;
    } cases[] = {
        {"empty", u"", "", ""},
        {"pair", u"a\U0001F600", "a\xF0\x9F\x98\x80", "a\xF0\x9F\x98\x80"},
        {"BMP", u"\u00E9\uFFFF", "\xC3\xA9\xEF\xBF\xBF", "\xC3\xA9\xEF\xBF\xBF"},
        {"high at the end", u"a\xD800", std::nullopt, "a\xEF\xBF\xBD"},
        {"high before a non-low",
         u"\xD83D"
         u"A",
         std::nullopt,
         "\xEF\xBF\xBD"
         "A"},
        {"two highs then a low", u"\xD83D\xD83D\xDE00", std::nullopt, "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
        {"lone low", u"\xDC00z", std::nullopt, "\xEF\xBF\xBDz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(common::Utf16ToUtf8Strict(c.utf16), c.strict);
        EXPECT_EQ(common::Utf16ToUtf8Lenient(c.utf16), c.lenient);
    }
}

// Every scalar value survives encoding and decoding; no surrogate is ever decoded.
TEST(Utf8, EveryCodePointRoundTripsThroughBothEncodings)
{
    // The loop runs over all 0x110000 values, surrogates included, so those are checked as refused
    // rather than skipped.
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        std::string bytes;
        common::AppendUtf8(bytes, c);
        // 0xFFFFFFFF is no code point, so a decode that never writes the output fails the
        // comparison below.
        char32_t decoded = 0xFFFFFFFF;
        // The return value is the number of bytes the sequence at the offset takes, and 0 when it
        // is refused.
        const std::size_t length = DecodeUtf8(bytes, 0, decoded);
        // Whatever AppendUtf8 wrote for a surrogate, the decoder must not accept it.
        if (c >= 0xD800 && c <= 0xDFFF) {
            ASSERT_EQ(length, 0u) << std::hex << static_cast<unsigned>(c);
            continue;
        }
        ASSERT_EQ(length, bytes.size()) << std::hex << static_cast<unsigned>(c);
        ASSERT_EQ(decoded, c);
        const auto utf16 = common::Utf8ToUtf16Strict(bytes);
        ASSERT_TRUE(utf16);
        // Code points from 0x10000 up need a surrogate pair and the rest need one unit. For
        // example, U+FFFF gives one unit and U+10000 gives two.
        ASSERT_EQ(utf16->size(), c >= 0x10000 ? 2u : 1u);
        ASSERT_EQ(common::Utf16ToUtf8Strict(*utf16), bytes);
    }
}

TEST(Utf8, DecodesInTheMiddleAndNeverReadsPastTheEnd)
{
    // The leading x puts the three-byte euro sign at offset 1.
    const std::string text = "x\xE2\x82\xAC";
    char32_t c = 0;
    // Decoding starts at offset 1 and consumes exactly the three bytes of the sequence.
    EXPECT_EQ(DecodeUtf8(text, 1, c), 3u);
    EXPECT_EQ(c, U'\u20AC');
    // The view ends inside the sequence although the bytes behind it would complete it.
    EXPECT_EQ(DecodeUtf8(std::string_view(text).substr(0, 3), 1, c), 0u);
}

}  // namespace

#include "Communicator.h"

#include "EngineStrings.h"
#include "common/Locale.h"
#include "common/Precision.h"

#include <span>
#include <string>

namespace kalvo {

std::uint16_t g_wJobLanguage = kLangUSEnglish;

namespace {

std::span<const std::uint16_t> TableLanguages()
{
    const auto languages = EngineTextLanguages();
    return {languages.data(), languages.size()};
}

std::uint16_t TableLanguageFor(std::uint16_t langId)
{
    return common::HeldLanguageFor(langId, TableLanguages());
}

std::u16string TextOrEmpty(std::uint16_t langId, unsigned id)
{
    const char16_t* text = FindEngineText(langId, id);
    return text ? std::u16string(text) : std::u16string();
}

}  // namespace

float ParseEpsilon(const char16_t* text)
{
    if (!text)
        return COptions::kDefaultEpsilon;
    return common::ParsePrecision(std::u16string_view(text)).value_or(COptions::kDefaultEpsilon);
}

void FillOptions(COptions& options, const TOptionsStruct* record)
{
    if (!record)
        return;
    g_wJobLanguage = record->wLangID;
    options.m_fEpsilon = ParseEpsilon(record->lpszEpsilon);
}

std::uint16_t DefaultResourceLanguage()
{
    return common::LanguageFromEnvironment(TableLanguages());
}

// A language-only identifier (sublanguage 0, as the program sends for German,
// French, Italian, Portuguese and Irish) names the language whatever the
// country: the table's entry for that language serves it. Any other identifier
// the table lacks stays unmatched.
std::uint16_t JobTextLanguage(std::uint16_t langId)
{
    if ((langId >> 10) != 0 || FindEngineText(langId, IDS_FINAL_PROCESSING))
        return langId;
    return TableLanguageFor(langId);
}

std::u16string LoadEngineString(unsigned id)
{
    for (std::uint16_t lang : {JobTextLanguage(g_wJobLanguage), kLangUSEnglish, DefaultResourceLanguage()}) {
        const char16_t* text = FindEngineText(lang, id);
        if (text && *text)
            return text;
    }
    return {};
}

std::u16string LoadDefaultLanguageString(unsigned id)
{
    std::u16string text = TextOrEmpty(DefaultResourceLanguage(), id);
    return text.empty() ? TextOrEmpty(kLangUSEnglish, id) : text;
}

}  // namespace kalvo

// From the environment's locale names to a language the engine's table holds.
#include "common/Locale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace {

using common::kEngineTextLanguages;

// An exact match wins; otherwise a held language with the same low ten bits counts. For example,
// 3079 (0x0C07) shares 0x07 with 1031 (0x0407), and 2058 (0x080A) shares 0x0A with 3082 (0x0C0A).
// A language with no such match, or 0, gives 0.
TEST(HeldLanguage, ExactThenPrimaryLanguageThenNone)
{
    const std::uint16_t held[] = {1031, 1033, 2070, 3082};
    struct Case {
        std::uint16_t lang;
        std::uint16_t expected;
    } cases[] = {
        {1031, 1031}, {3079, 1031},  // de_AT: German
        {2057, 1033}, {1046, 2070},  // en_GB, pt_BR
        {2058, 3082},                // es_MX
        {1036, 0},    {0, 0},        // French is not held; 0 is no language
    };
    for (const Case& c : cases)
        EXPECT_EQ(common::HeldLanguageFor(c.lang, held), c.expected) << c.lang;
}

TEST(EngineLanguages, AreAscendingAndEveryOneHasALocaleName)
{
    EXPECT_TRUE(std::is_sorted(std::begin(kEngineTextLanguages), std::end(kEngineTextLanguages)));
    // Pinning the count makes any language added to or dropped from the table fail here.
    EXPECT_EQ(std::size(kEngineTextLanguages), 95u);
    // The languages a locale name with a territory reaches, through the table's fallback.
    for (const char* name : {"af_ZA.UTF-8", "cy_GB.UTF-8", "is_IS.UTF-8", "ga_IE", "gd_GB", "mi_NZ", "sr_CS", "bs_BA"})
        EXPECT_NE(common::HeldLanguageFor(common::LangIdFromLocaleName(name), kEngineTextLanguages), 0) << name;
}

// Sets the four variables for one case and puts the previous values back.
class ScopedLocaleEnvironment {
public:
    // Every one of the four names is handled, so a name the case leaves out, or maps to null, is
    // unset and the runner's own environment cannot leak into a case.
    explicit ScopedLocaleEnvironment(const std::map<std::string, const char*>& values)
    {
        for (const char* name : kNames) {
            const char* old = std::getenv(name);
            // The optional tells an unset variable from one set to an empty string, so the
            // destructor can restore either state exactly.
            m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
            const auto it = values.find(name);
            if (it != values.end() && it->second)
                ::setenv(name, it->second, 1);
            else
                ::unsetenv(name);
        }
    }
    ~ScopedLocaleEnvironment()
    {
        // This puts back every saved name, including ones that were unset before, which are unset
        // again.
        for (const auto& [name, value] : m_saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

private:
    static constexpr const char* kNames[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    std::map<std::string, std::optional<std::string>> m_saved;
};

// 1033 is the answer when nothing usable is found. LC_ALL set to C decides on its own, even with
// LANG set, yet an empty LC_ALL counts as unset. LANGUAGE is a colon list whose empty and unheld
// entries are skipped, and when none is held the other variables still decide.
TEST(LanguageFromEnvironment, FollowsGettextsOrderAndLandsOnAHeldLanguage)
{
    struct Case {
        const char* name;
        std::map<std::string, const char*> env;
        std::uint16_t expected;
    } cases[] = {
        {"nothing set", {}, 1033},
        {"Afrikaans", {{"LANG", "af_ZA.UTF-8"}}, 1078},
        {"Welsh", {{"LC_MESSAGES", "cy_GB.UTF-8"}}, 1106},
        {"Icelandic", {{"LC_ALL", "is_IS.UTF-8"}}, 1039},
        {"a territory the table lacks", {{"LANG", "de_AT.UTF-8"}}, 1031},
        {"C", {{"LANG", "C"}}, 1033},
        {"a language the table lacks", {{"LANG", "fo_FO.UTF-8"}}, 1033},
        {"the first variable set decides", {{"LC_ALL", "C"}, {"LANG", "de_DE.UTF-8"}}, 1033},
        {"an empty variable is not set", {{"LC_ALL", ""}, {"LANG", "de_DE.UTF-8"}}, 1031},
        {"LANGUAGE before the others", {{"LANGUAGE", "cy"}, {"LC_ALL", "de_DE.UTF-8"}}, 1106},
        {"LANGUAGE skips what is not held", {{"LANGUAGE", "fo::xx:is"}, {"LANG", "de_DE"}}, 1039},
        {"LANGUAGE with nothing held", {{"LANGUAGE", "fo:C"}, {"LANG", "af_ZA"}}, 1078},
    };
    for (const Case& c : cases) {
        // It is built inside the loop body, so each case's variables are restored before the next
        // case sets its own.
        const ScopedLocaleEnvironment env(c.env);
        EXPECT_EQ(common::LanguageFromEnvironment(kEngineTextLanguages), c.expected) << c.name;
    }
}

}  // namespace

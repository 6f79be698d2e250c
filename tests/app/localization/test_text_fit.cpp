/*
 * Tests TranslationMisfit, which judges whether a translated text can take the same Format
 * arguments as its English text, and the loader's use of that judgement. A table of cases gives
 * the key, the English text, the translation and the expected verdict, and one test runs them all.
 * A second test loads a file of good and broken texts twice while capturing stderr. It then checks
 * that broken texts fell back to English and were each reported once, and that every resulting
 * text formats with the program's arguments.
 */
#include "localization/LangStrings.h"
#include "localization/SpecStrings.h"
#include "localization/TarqLoadStr.h"
#include "localization/TarqStrings.h"
#include "localization/TextFit.h"
#include "platform/Format.h"

#include <gtest/gtest.h>

namespace {

// One case: the key chooses special handling for time patterns, English is the reference, Text is
// the translation, and Fits is the expected verdict.
struct TFitCase {
    const char* Key;
    const char16_t* English;
    const char16_t* Text;
    bool Fits;
};

// In this table, "%0:u%%" fits because index 0 is the only argument, while "%1:u%%" names an index
// that has no argument. "%u%%%" fails on its trailing lone percent sign, "%.1f%%" is accepted for
// the unsigned number, and the width forms "%99999u" and "%*u" are refused.
const TFitCase kFitCases[] = {
    // a number with a percent sign
    {"SGaugePercentCompleted", u"%u%% completed", u"Erledigt: %u%%", true},
    {"SGaugePercentCompleted", u"%u%% completed", u"%d%% fertig", true},
    {"SGaugePercentCompleted", u"%u%% completed", u"%0:u%% fait", true},
    {"SGaugePercentCompleted", u"%u%% completed", u"terminé", true},  // dropping a placeholder is allowed
    {"SGaugePercentCompleted", u"%u%% completed", u"%s%% completed", false},
    {"SGaugePercentCompleted", u"%u%% completed", u"%u% completed", false},
    {"SGaugePercentCompleted", u"%u%% completed", u"%u%%%", false},
    {"SGaugePercentCompleted", u"%u%% completed", u"%u%% of %u", false},
    {"SGaugePercentCompleted", u"%u%% completed", u"%1:u%%", false},
    {"SGaugePercentCompleted", u"%u%% completed", u"%99999u%%", false},
    {"SGaugePercentCompleted", u"%u%% completed", u"%*u%%", false},
    {"SGaugePercentCompleted", u"%u%% completed", u"%.1f%%", true},
    // a signed number may be negative: "%u" and "%x" refuse that
    {"SNumberOfFilesRepaired", u"%d file(s) repaired successfully.", u"%u Datei(en)", false},
    {"SNumberOfFilesRepaired", u"%d file(s) repaired successfully.", u"%x", false},
    {"SCopyright", u"Copyright 2024-%d", u"© 2024-%d", true},
    {"SCopyright", u"Copyright 2024-%d", u"© 2024-%s", false},
    // a text and a number, reordered with indexes
    {"SRepairSrcFile", u"File: '%s'; size: %.0n bytes", u"Größe %1:.0n Bytes, Datei '%0:s'", true},
    {"SRepairSrcFile", u"File: '%s'; size: %.0n bytes", u"%.0n bytes: '%s'", false},
    {"SRepairSrcFile", u"File: '%s'; size: %.0n bytes", u"'%s'; %d bytes", false},
    {"SRepairSrcFile", u"File: '%s'; size: %.0n bytes", u"'%s'; %.0n bytes; %s", false},
    {"SRepairSrcFile", u"File: '%s'; size: %.0n bytes", u"'%s' %q", false},
    // no placeholder in English: a lone percent sign would fail any Format
    {"SRepairTabCaption", u"&Repair", u"100% &Reparieren", false},
    {"SRepairTabCaption", u"&Repair", u"100%% &Reparieren", true},
    {"SRepairTabCaption", u"&Repair", u"&Reparieren", true},
    // elapsed-time patterns: the days' "%d" is inside quotes
    {"SConsumedTimeLabel", u"\"%d day(s)\" h \"hour(s)\" n \"minute(s) \"", u"\"%d Tag(e)\" h \"Std.\" n \"Min. \"",
     true},
    {"SConsumedTimeLabel", u"\"%d day(s)\" h \"hour(s)\" n \"minute(s) \"", u"\"%s Tag(e)\" h \"Std.\"", false},
    {"SConsumedTimeLabel", u"\"%d day(s)\" h \"hour(s)\" n \"minute(s) \"", u"%d Tage h Std", false},
    {"SConsumedTime", u"\"Consumed time: %d day(s)\" h \"hour(s)\"", u"\"Zeit: %d %d\" h", false},
};

TEST(TranslationFit, PlaceholdersMustTakeTheArgumentsOfTheEnglishText)
{
    for (const TFitCase& c : kFitCases) {
        const QString text = QString::fromUtf16(c.Text);
        const QString misfit = TranslationMisfit(QString::fromLatin1(c.Key), text, QString::fromUtf16(c.English));
        // Compares only emptiness against Fits, and the message shows the misfit reason for the
        // case that failed.
        EXPECT_EQ(misfit.isEmpty(), c.Fits) << c.Key << ": " << text.toStdString() << " -> " << misfit.toStdString();
    }
}

// Every catalogue text the program formats, broken in every way a translator
// can break it, loads as English; good translations beside them stay.
class BrokenLanguageFileTest : public ::testing::Test {
protected:
    // Reloads an empty file, so the globals go back to English for later tests.
    void TearDown() override
    {
        const TLangIniFile empty = TLangIniFile::FromBytes(QByteArray());
        ReadLangStrings(&empty);
    }
};

TEST_F(BrokenLanguageFileTest, BrokenTextsLoadAsEnglishAndAreReportedOnce)
{
    // Seven broken texts and three good ones, spread over four sections. SConsumedTime is wrapped
    // in an extra pair of quotes, which reading removes, as its expected value shows.
    const QByteArray content
        = "[MainForm]\n"
          "SRepairTabCaption=&Reparieren\n"
          "SGaugePercentCompleted=%s%% completed\n"
          "SCopyright=(c) %s\n"
          "SConsumedTimeLabel=%d Tage h Std\n"
          "SOpenFixedFileOption=Datei &öffnen 100%\n"
          "[WarningMessages]\n"
          "SFileExistWarning=Warnung 1: '%s' gibt es schon: %s?\n"
          "SPathNotExistWarning=Warnung 4: '%1:s' in '%0:s' anlegen?\n"
          "[RepairLog]\n"
          "SRepairSrcFile='%s'; %d Bytes\n"
          "SConsumedTime=\"\"Zeit: %d Tag(e)\" h \"Std.\" n \"Min.\" s \"s\" z \"ms\"\"\n"
          "[BatchRepair]\n"
          "SNumberOfFilesRepaired=%\n";
    const TLangIniFile ini = TLangIniFile::FromBytes(content);
    // Captures stderr, where the loader reports each broken text.
    testing::internal::CaptureStderr();
    ReadLangStrings(&ini);
    ReadLangStrings(&ini);  // a second load of the same file tells nothing new
    const std::string told = testing::internal::GetCapturedStderr();

    EXPECT_EQ(SGaugePercentCompleted, QStringLiteral("%u%% completed"));
    EXPECT_EQ(SCopyright.left(9), QStringLiteral("Copyright"));
    EXPECT_EQ(SConsumedTimeLabel, QStringLiteral("\"%d day(s)\" h \"hour(s)\" n \"minute(s) \""));
    EXPECT_EQ(SOpenFixedFileOption, QStringLiteral("Op&en the fixed file when finished"));
    EXPECT_EQ(SFileExistWarning, QStringLiteral("Warning 1: A file named '%s' already exists. Overwrite it?"));
    EXPECT_EQ(SRepairSrcFile, QStringLiteral("File to be repaired: '%s'; File size: %.0n bytes"));
    EXPECT_EQ(SNumberOfFilesRepaired, QStringLiteral("%d file(s) repaired successfully."));
    // What fits stays translated.
    EXPECT_EQ(SRepairTabCaption, QStringLiteral("&Reparieren"));
    // "%1:s" and "%0:s" swap the order but still use both arguments, so this translation stays.
    EXPECT_EQ(SPathNotExistWarning, QStringLiteral("Warnung 4: '%1:s' in '%0:s' anlegen?"));
    EXPECT_EQ(SConsumedTime, QStringLiteral("\"Zeit: %d Tag(e)\" h \"Std.\" n \"Min.\" s \"s\" z \"ms\""));

    for (const char* key : {"SGaugePercentCompleted", "SCopyright", "SConsumedTimeLabel", "SOpenFixedFileOption",
                            "SFileExistWarning", "SRepairSrcFile", "SNumberOfFilesRepaired"}) {
        // A report is expected to hold "] ", then the key and "=". A second find after the first
        // match proves that the second load did not repeat it.
        const std::string needle = std::string("] ") + key + "=";
        const size_t first = told.find(needle);
        EXPECT_NE(first, std::string::npos) << key << " not reported:\n" << told;
        EXPECT_EQ(told.find(needle, first + 1), std::string::npos) << key << " reported twice:\n" << told;
    }
    // A translation that fits is never reported.
    EXPECT_EQ(told.find("SRepairTabCaption"), std::string::npos) << told;

    // Each text now formats with the arguments the program passes.
    EXPECT_NO_THROW(Format(SGaugePercentCompleted, 5u));
    EXPECT_NO_THROW(Format(SCopyright, 2026));
    EXPECT_NO_THROW(Format(SFileExistWarning, QStringLiteral("a.stl")));
    EXPECT_NO_THROW(Format(SPathNotExistWarning, QStringLiteral("/d"), QStringLiteral("a.stl")));
    EXPECT_NO_THROW(Format(SRepairSrcFile, QStringLiteral("a.stl"), 1234.0));
    EXPECT_NO_THROW(Format(SNumberOfFilesRepaired, 3));
}

}  // namespace

/*
 * Loads the current language's file and passes it to each string loader; the file name that was
 * tried is returned, even when the file was missing.
 */
#include "localization/LangStrings.h"

#include "localization/AppLang.h"
#include "localization/PreviewStrings.h"
#include "localization/SpecLoadStr.h"
#include "localization/TarqLoadStr.h"
#include "platform/SkinTextList.h"

void ReadLangStrings(const TLangIniFile* IniFile)
{
    // The four loaders run in this order on the same file.
    LoadStrings(IniFile);
    LoadStandardResStrings(IniFile, TSkinTextList::Active().Lines, EnglishStandardResStrings());
    LoadSpecStrings(IniFile);
    LoadPreviewStrings(IniFile);
}

namespace {

QString LoadFrom(const QString& fileName)
{
    const TLangIniFile iniFile(fileName);
    ReadLangStrings(&iniFile);
    return fileName;
}

}  // namespace

QString LoadLangStrings()
{
    const TAppLang fallback;
    // Without CurrentAppLang, a default TAppLang supplies its starting language's file name.
    const TAppLang& lang = CurrentAppLang ? *CurrentAppLang : fallback;
    return LoadFrom(lang.GetLangIniFileName());
}

QString LoadLangStrings(const QString& exeFilePath)
{
    const TAppLang fallback;
    const TAppLang& lang = CurrentAppLang ? *CurrentAppLang : fallback;
    return LoadFrom(lang.GetLangIniFileName(exeFilePath));
}

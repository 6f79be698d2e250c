/*
 * Loads and saves the product options on top of the framework ones. Each call first runs the
 * TTarqSetting step against the framework key, then reads or writes the key from ProductKey(),
 * also in section Misc.
 */
#include "settings/Setting.h"

#include "platform/Registry.h"
#include "support/TarqUtils.h"

TSetting::TSetting() : TTarqSetting() {}

TSetting::TSetting(const QString& programPath) : TTarqSetting(programPath) {}

QString TSetting::ProductKey() const
{
    const QString& path = ProgramPath();
    // The part after the last '/' is the file name; with no '/', lastIndexOf gives -1, so mid(0)
    // keeps the whole path.
    return QStringLiteral("\\Software\\") + RemoveFileExt(path.mid(path.lastIndexOf(u'/') + 1));
}

QString TSetting::GetDefaultOpenDirectory()
{
    return QString();
}

void TSetting::LoadSetting()
{
    TTarqSetting::LoadSetting();
    const TRegistryIniFile reg(ProductKey());
    OpenFixed = reg.ReadBool(MiscSection, QStringLiteral("OpenFixed"), true);
    Epsilon = reg.ReadString(MiscSection, QStringLiteral("Epsilon"), QStringLiteral("1e-6"));
    Salvage = reg.ReadBool(MiscSection, QStringLiteral("Salvage"), false);
}

bool TSetting::SaveSetting()
{
    // The framework save runs first, clearing SaveError and setting it only on its own failure.
    const bool framework = TTarqSetting::SaveSetting();
    TRegistryIniFile reg(ProductKey());
    reg.WriteBool(MiscSection, QStringLiteral("OpenFixed"), OpenFixed);
    reg.WriteString(MiscSection, QStringLiteral("Epsilon"), Epsilon);
    reg.WriteBool(MiscSection, QStringLiteral("Salvage"), Salvage);
    // TempDir and BufSize go to both keys, but only the framework load reads them back.
    reg.WriteString(MiscSection, QStringLiteral("TempDir"), TempDir);
    reg.WriteInteger(MiscSection, QStringLiteral("BufSize"), BufSize);
    const bool product = reg.UpdateFile();
    // A framework error already in SaveError wins; the product error is kept only when there is
    // none.
    if (!product && SaveError.isEmpty())
        SaveError = reg.LastError();
    return framework && product;
}

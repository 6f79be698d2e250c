// A language file from anyone: read without harm, every value within its bound.
#include "localization/LangIniFile.h"

#include <cstdint>

// Each line from ReadSectionValues must stay within twice MaxValueLength plus two, and a
// ReadString result within MaxValueLength, for all three sections.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const TLangIniFile file = TLangIniFile::FromBytes(bytes);
    for (const QString& section : {QStringLiteral("TarqMainForm"), QStringLiteral("Strings"), QStringLiteral("x")}) {
        for (const QString& line : file.ReadSectionValues(section))
            if (line.size() > 2 * TLangIniFile::MaxValueLength + 2)
                __builtin_trap();
        if (file.ReadString(section, QStringLiteral("a"), QStringLiteral("d")).size() > TLangIniFile::MaxValueLength)
            __builtin_trap();
    }
    return 0;
}

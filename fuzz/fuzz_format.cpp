// Format with a pattern from a language file: it formats or refuses with its
// own error, for any pattern and the argument lists the program passes.
#include "platform/Format.h"

#include <QLocale>

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the arguments, the rest is the pattern.
    const QString pattern
        = QString::fromUtf8(reinterpret_cast<const char*>(data) + 1, static_cast<qsizetype>(size - 1));
    static const QLocale locales[] = {QLocale::c(), QLocale(QLocale::German), QLocale(QLocale::Hindi)};
    const QLocale& locale = locales[data[0] % 3];
    const TFormatArg all[] = {TFormatArg(QStringLiteral("file.stl")), TFormatArg(-42), TFormatArg(4294967295u),
                              TFormatArg(1234567.891), TFormatArg(QString())};
    const std::size_t count = (data[0] / 3) % 6;
    try {
        FormatWithLocale(locale, pattern, std::span<const TFormatArg>(all, count));
    } catch (const EFormatError&) {
    }
    return 0;
}

#include "localization/TextFit.h"

#include "platform/DateTimeFormat.h"
#include "platform/Format.h"

#include <QLocale>

#include <vector>

namespace {

using TSamples = std::vector<TFormatArg>;

// Every kind of value a caller may pass for a placeholder of this type: a
// translation must take them all. Negative whole numbers come only where the
// English text takes a signed number.
TSamples SamplesFor(QChar type)
{
    switch (type.toLower().unicode()) {
    case u's': return {TFormatArg(QStringLiteral("x"))};
    case u'd': return {TFormatArg(int64_t(-1)), TFormatArg(uint64_t(1))};
    case u'u':
    case u'x': return {TFormatArg(int64_t(1)), TFormatArg(uint64_t(1))};
    case u'f':
    case u'n':
    case u'e':
    case u'g': return {TFormatArg(1.5), TFormatArg(int64_t(-1))};
    default: return {};
    }
}

// The samples for each argument the English text takes, in argument order;
// false when the English text cannot be read (then nothing is checked).
bool ArgumentSamples(const QString& english, std::vector<TSamples>& args)
{
    args.clear();
    size_t next = 0;
    const qsizetype n = english.size();
    const auto digits = [&](qsizetype& i) {
        qsizetype start = i;
        while (i < n && english[i].unicode() >= u'0' && english[i].unicode() <= u'9')
            ++i;
        return english.mid(start, i - start);
    };
    const auto use = [&](size_t index, TSamples samples) {
        if (args.size() <= index)
            args.resize(index + 1);
        if (args[index].empty())
            args[index] = std::move(samples);
    };
    for (qsizetype i = 0; i < n; ++i) {
        if (english[i] != u'%')
            continue;
        ++i;
        if (i >= n)
            return false;
        if (english[i] == u'%')
            continue;
        qsizetype j = i;
        const QString index = digits(j);
        if (!index.isEmpty() && j < n && english[j] == u':') {
            next = index.toUInt();
            i = j + 1;
        }
        if (i < n && english[i] == u'-')
            ++i;
        // A width or a precision: digits, or '*' taking an argument of its own.
        const auto widthOrPrecision = [&] {
            if (i < n && english[i] == u'*') {
                use(next++, {TFormatArg(int64_t(1))});
                ++i;
            } else {
                digits(i);
            }
        };
        widthOrPrecision();
        if (i < n && english[i] == u'.') {
            ++i;
            widthOrPrecision();
        }
        if (i >= n)
            return false;
        TSamples samples = SamplesFor(english[i]);
        if (samples.empty())
            return false;
        use(next++, std::move(samples));
    }
    for (const TSamples& s : args)
        if (s.empty())
            return false;
    return true;
}

// Runs Render with every combination of the samples; the first failure's reason.
template <typename TRender> QString TryAll(const std::vector<TSamples>& samples, TRender render)
{
    std::vector<size_t> pick(samples.size(), 0);
    while (true) {
        std::vector<TFormatArg> args;
        args.reserve(samples.size());
        for (size_t k = 0; k < samples.size(); ++k)
            args.push_back(samples[k][pick[k]]);
        try {
            render(args);
        } catch (const EFormatError& e) {
            return e.Reason();
        }
        size_t k = 0;
        while (k < pick.size() && ++pick[k] == samples[k].size())
            pick[k++] = 0;
        if (k == pick.size())
            return QString();
    }
}

}  // namespace

bool IsElapsedTimePatternKey(const QString& Key)
{
    return Key == QLatin1String("SConsumedTimeLabel") || Key == QLatin1String("SConsumedTime")
        || Key == QLatin1String("SBatchConsumedTime");
}

QString TranslationMisfit(const QString& Key, const QString& Text, const QString& English)
{
    if (Text == English)
        return QString();
    const QLocale locale = QLocale::c();
    if (IsElapsedTimePatternKey(Key)) {
        // The pattern first renders the time; what is left takes the days.
        for (const TDateTime elapsed : {0.0, 1.5}) {
            try {
                FormatWithLocale(locale, FormatDateTime(Text, elapsed, locale),
                                 std::vector<TFormatArg>{TFormatArg(int64_t(elapsed))});
            } catch (const EFormatError& e) {
                return e.Reason();
            }
        }
        return QString();
    }
    std::vector<TSamples> samples;
    if (!ArgumentSamples(English, samples))
        return QString();
    return TryAll(samples, [&](const std::vector<TFormatArg>& args) { FormatWithLocale(locale, Text, args); });
}

/*
 * Expands printf-like patterns with checked arguments. FormatWithLocale builds one TFormatter per
 * call. Run copies plain text, turns "%%" into "%", and passes each placeholder to Placeholder,
 * which reads an optional index, flag, width and precision, takes an argument, converts it with
 * Convert and pads it to the width. Any mismatch between a placeholder and its argument goes
 * through Fail, which throws EFormatError with the placeholder's 1-based position, so no partial
 * text is returned. UserFormatLocale supplies the system locale with group separators switched on.
 */
#include "platform/Format.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace {

// Larger widths or precisions come only from broken patterns; refusing them
// keeps a typo like "%99999999d" from allocating gigabytes.
constexpr int MaxFieldSize = 4096;

// Wording used only in error messages; signed and unsigned values are both called a whole number.
QString DescribeKind(TFormatArg::TKind kind)
{
    switch (kind) {
    case TFormatArg::TKind::Integer:
    case TFormatArg::TKind::Unsigned: return QStringLiteral("a whole number");
    case TFormatArg::TKind::Float: return QStringLiteral("a floating-point number");
    case TFormatArg::TKind::Text: return QStringLiteral("a text");
    }
    return QString();
}

// Holds references to the locale, the pattern and the argument span, so it must not outlive the
// FormatWithLocale call that creates it; FNextArg is the argument cursor and advances once per
// Take.
class TFormatter {
public:
    TFormatter(const QLocale& locale, const QString& pattern, std::span<const TFormatArg> args)
        : FLocale(locale), FPattern(pattern), FArgs(args)
    {
    }

    QString Run()
    {
        QString out;
        out.reserve(FPattern.size() + 16);
        qsizetype i = 0;
        const qsizetype n = FPattern.size();
        while (i < n) {
            const QChar c = FPattern[i];
            if (c != u'%') {
                out += c;
                ++i;
                continue;
            }
            // Remembered so that every error raised for this placeholder reports where it began.
            FSpecStart = i;
            ++i;
            // A lone % at the end of the pattern is an error, not printed text.
            if (i >= n)
                Fail(QStringLiteral("the pattern ends inside a placeholder"));
            if (FPattern[i] == u'%') {
                out += u'%';
                ++i;
                continue;
            }
            out += Placeholder(i);
        }
        return out;
    }

private:
    [[noreturn]] void Fail(const QString& what) const
    {
        // FSpecStart is 0-based, hence the +1; for example, "ab%q" reports position 3.
        throw EFormatError(FPattern, QStringLiteral("placeholder at position %1: %2").arg(FSpecStart + 1).arg(what));
    }

    // Reads digits or "*" at i; nullopt when there are none.
    std::optional<int> Number(qsizetype& i, bool allowStar)
    {
        const qsizetype n = FPattern.size();
        // A "*" consumes an argument. Signed values are range-checked directly; unsigned ones are
        // first clamped to INT64_MAX so the cast cannot wrap. CheckedField then rejects negatives
        // and anything above MaxFieldSize.
        if (allowStar && i < n && FPattern[i] == u'*') {
            ++i;
            const TFormatArg& arg = Take();
            if (arg.Kind() == TFormatArg::TKind::Integer)
                return CheckedField(arg.Integer());
            if (arg.Kind() == TFormatArg::TKind::Unsigned)
                return CheckedField(static_cast<int64_t>(std::min<uint64_t>(arg.Unsigned(), INT64_MAX)));
            Fail(QStringLiteral("\"*\" needs a whole number, the argument is %1").arg(DescribeKind(arg.Kind())));
        }
        // isDigit also accepts digits of other scripts, whose code points lie above '9', so this
        // extra test keeps only ASCII 0-9.
        if (i >= n || !FPattern[i].isDigit() || FPattern[i].unicode() > u'9')
            return std::nullopt;
        int64_t value = 0;
        while (i < n && FPattern[i].unicode() >= u'0' && FPattern[i].unicode() <= u'9') {
            value = value * 10 + (FPattern[i].unicode() - u'0');
            // Checked at every digit, so a long run fails at the first digit that passes 4096, and
            // value never overflows.
            if (value > MaxFieldSize)
                Fail(QStringLiteral("width, precision or index is too large"));
            ++i;
        }
        return static_cast<int>(value);
    }

    int CheckedField(int64_t value)
    {
        if (value < 0)
            Fail(QStringLiteral("\"*\" received a negative number"));
        if (value > MaxFieldSize)
            Fail(QStringLiteral("width or precision is too large"));
        return static_cast<int>(value);
    }

    const TFormatArg& Take()
    {
        // Running out of arguments is an error; for example, "%d %d" with one argument fails with
        // "there is no argument 2 (1 given)".
        if (FNextArg >= FArgs.size())
            Fail(QStringLiteral("there is no argument %1 (%2 given)").arg(FNextArg + 1).arg(FArgs.size()));
        return FArgs[FNextArg++];
    }

    QString Placeholder(qsizetype& i)
    {
        const qsizetype n = FPattern.size();
        // An index "n:" moves the argument position; it can only be told from a
        // width by the colon after the digits.
        {
            // Parses on the copy j, so that when no colon follows, the same digits are read again
            // as a width. For example, "%1:s" selects argument 1 (0-based), while "%5s" leaves the
            // 5 for the width.
            qsizetype j = i;
            std::optional<int> index = Number(j, false);
            if (index && j < n && FPattern[j] == u':') {
                if (static_cast<size_t>(*index) >= FArgs.size())
                    Fail(QStringLiteral("index %1 names no argument (%2 given)").arg(*index).arg(FArgs.size()));
                // Later placeholders without an index continue from here, so "%1:s %s" takes
                // arguments 1 and 2.
                FNextArg = static_cast<size_t>(*index);
                i = j + 1;
            } else if (i < n && FPattern[i] == u'*') {
                // "*:" takes the index from an argument.
                qsizetype k = i + 1;
                if (k < n && FPattern[k] == u':') {
                    qsizetype s = i;
                    // With a "*" at s, Number either returns a value or throws, so the dereference
                    // never meets nullopt.
                    const int idx = *Number(s, true);
                    if (static_cast<size_t>(idx) >= FArgs.size())
                        Fail(QStringLiteral("index %1 names no argument (%2 given)").arg(idx).arg(FArgs.size()));
                    FNextArg = static_cast<size_t>(idx);
                    i = k + 1;
                }
            }
        }
        bool leftJustify = false;
        if (i < n && FPattern[i] == u'-') {
            leftJustify = true;
            ++i;
        }
        // A "*" width takes its own argument before the value's; for example, "%*d" with 5 and 42
        // gives "   42".
        const std::optional<int> width = Number(i, true);
        std::optional<int> precision;
        if (i < n && FPattern[i] == u'.') {
            ++i;
            precision = Number(i, true);
            // A bare "." means precision 0, so "%.f" prints 3.7 as "4".
            if (!precision)
                precision = 0;
        }
        if (i >= n)
            Fail(QStringLiteral("the pattern ends inside a placeholder"));
        // Type letters are case-insensitive: "%D" works like "%d".
        const QChar type = FPattern[i].toLower();
        ++i;
        const TFormatArg& arg = Take();
        QString text = Convert(type, arg, precision);
        // The width only pads, counted in UTF-16 units; longer text is never cut.
        if (width && text.size() < *width) {
            const QString pad(*width - text.size(), u' ');
            text = leftJustify ? text + pad : pad + text;
        }
        return text;
    }

    QString Convert(QChar type, const TFormatArg& arg, std::optional<int> precision)
    {
        using K = TFormatArg::TKind;
        const bool integral = arg.Kind() == K::Integer || arg.Kind() == K::Unsigned;
        switch (type.unicode()) {
        case u'd': RequireKind(integral, type, arg); return IntegerText(arg, precision, false);
        case u'u':
            RequireKind(integral, type, arg);
            // %u and %x accept a signed argument only when it is not negative.
            if (arg.Kind() == K::Integer && arg.Integer() < 0)
                Fail(QStringLiteral("\"%u\" received the negative number %1").arg(arg.Integer()));
            return IntegerText(arg, precision, false);
        case u'x':
            RequireKind(integral, type, arg);
            if (arg.Kind() == K::Integer && arg.Integer() < 0)
                Fail(QStringLiteral("\"%x\" received the negative number %1").arg(arg.Integer()));
            return IntegerText(arg, precision, true);
        case u'f':
        case u'n':
        case u'e':
        // The floating types also take whole numbers; only %s takes text, and every other type
        // refuses it.
        case u'g': RequireKind(integral || arg.Kind() == K::Float, type, arg); return FloatText(type, arg, precision);
        case u's':
            RequireKind(arg.Kind() == K::Text, type, arg);
            // Precision on %s truncates: "%.3s" of "abcdef" gives "abc".
            if (precision && arg.Text().size() > *precision)
                return arg.Text().left(*precision);
            return arg.Text();
        default: Fail(QStringLiteral("\"%1\" is not a known type").arg(type));
        }
    }

    void RequireKind(bool ok, QChar type, const TFormatArg& arg)
    {
        if (!ok) {
            const char* wanted = type == u's'                    ? "a text"
                : (type == u'd' || type == u'u' || type == u'x') ? "a whole number"
                                                                 : "a number";
            // Take has already advanced FNextArg, so here it equals the failing argument's 1-based
            // number.
            Fail(QStringLiteral("\"%%1\" needs %2, argument %3 is %4")
                     .arg(type)
                     .arg(QLatin1String(wanted))
                     .arg(FNextArg)
                     .arg(DescribeKind(arg.Kind())));
        }
    }

    static QString IntegerText(const TFormatArg& arg, std::optional<int> precision, bool hex)
    {
        bool negative = false;
        uint64_t magnitude = 0;
        if (arg.Kind() == TFormatArg::TKind::Integer) {
            negative = arg.Integer() < 0;
            // Negating in unsigned arithmetic yields the magnitude of INT64_MIN as well, where
            // negating the signed value would overflow.
            magnitude = negative ? 0 - static_cast<uint64_t>(arg.Integer()) : static_cast<uint64_t>(arg.Integer());
        } else {
            magnitude = arg.Unsigned();
        }
        // toUpper makes hex digits capitals, so 255 with %x gives "FF"; precision pads with zeros
        // after the sign, so -5 with "%.3d" gives "-005".
        QString digits = QString::number(magnitude, hex ? 16 : 10).toUpper();
        if (precision && digits.size() < *precision)
            digits.prepend(QString(*precision - digits.size(), u'0'));
        return negative ? u'-' + digits : digits;
    }

    // Groups the integral digits in threes with the locale's separator.
    QString Grouped(const QString& digits) const
    {
        const QString separator = FLocale.groupSeparator();
        QString out;
        const qsizetype n = digits.size();
        for (qsizetype k = 0; k < n; ++k) {
            // A separator goes before every digit that has a multiple of three digits from it to
            // the end; for example, "1234567" with a comma becomes "1,234,567".
            if (k > 0 && (n - k) % 3 == 0)
                out += separator;
            out += digits[k];
        }
        return out;
    }

    QString FloatText(QChar type, const TFormatArg& arg, std::optional<int> precision) const
    {
        const QString decimal = FLocale.decimalPoint();
        // Whole numbers are rendered from their digits, not through a double, so
        // that sizes beyond 2^53 stay exact.
        if (arg.Kind() != TFormatArg::TKind::Float && (type == u'n' || type == u'f')) {
            const QString text = IntegerText(arg, std::nullopt, false);
            const bool negative = text.startsWith(u'-');
            QString digits = negative ? text.mid(1) : text;
            if (type == u'n')
                digits = Grouped(digits);
            // Precision only adds zero places here, defaulting to 2; for example, 1234567 with
            // "%n" and a comma separator gives "1,234,567.00".
            const int places = precision.value_or(2);
            if (places > 0)
                digits += decimal + QString(places, u'0');
            return negative ? u'-' + digits : digits;
        }
        const double value = arg.Kind() == TFormatArg::TKind::Float ? arg.Float()
            : arg.Kind() == TFormatArg::TKind::Integer              ? static_cast<double>(arg.Integer())
                                                                    : static_cast<double>(arg.Unsigned());
        // NaN and infinities get fixed spellings that ignore precision and the locale.
        if (std::isnan(value))
            return QStringLiteral("NAN");
        if (std::isinf(value))
            return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");

        if (type == u'f' || type == u'n') {
            const int places = precision.value_or(2);
            // QString::number always writes "." and no grouping, so the text is split at the dot
            // and rebuilt with the locale's separators.
            QString text = QString::number(value, 'f', places);
            const bool negative = text.startsWith(u'-');
            if (negative)
                text.remove(0, 1);
            const qsizetype dot = text.indexOf(u'.');
            QString whole = dot < 0 ? text : text.left(dot);
            const QString fraction = dot < 0 ? QString() : text.mid(dot + 1);
            if (type == u'n')
                whole = Grouped(whole);
            QString result = fraction.isEmpty() ? whole : whole + decimal + fraction;
            // "-0" for a value that rounds to zero reads as an error to users.
            const bool allZero = std::none_of(result.cbegin(), result.cend(),
                                              [](QChar ch) { return ch.unicode() >= u'1' && ch.unicode() <= u'9'; });
            return negative && !allZero ? u'-' + result : result;
        }
        if (type == u'e') {
            // d.ddd...E+ddd with precision significant digits (15 by default).
            const int digits = std::clamp(precision.value_or(15), 1, 18);
            QString text = QString::number(value, 'E', digits - 1);
            const qsizetype e = text.indexOf(u'E');
            QString mantissa = text.left(e);
            QString exponent = text.mid(e + 1);
            const QChar sign = exponent[0];
            exponent.remove(0, 1);
            while (exponent.size() < 3)
                exponent.prepend(u'0');
            mantissa.replace(u'.', decimal);
            return mantissa + u'E' + sign + exponent;
        }
        // 'g': shortest of fixed and scientific with precision significant digits.
        const int digits = std::clamp(precision.value_or(15), 1, 18);
        // 'G' chooses between fixed and scientific form itself; unlike %e, its exponent is not
        // padded, and only the decimal point is localized.
        QString text = QString::number(value, 'G', digits);
        text.replace(u'.', decimal);
        return text;
    }

    // These are references only; the locale and the pattern belong to the caller of
    // FormatWithLocale.
    const QLocale& FLocale;
    const QString& FPattern;
    std::span<const TFormatArg> FArgs;
    size_t FNextArg = 0;
    qsizetype FSpecStart = 0;
};

}  // namespace

// Keeps the pattern and the reason apart for callers, and folds both into the what() text.
EFormatError::EFormatError(const QString& pattern, const QString& reason)
    : std::runtime_error(QStringLiteral("Format \"%1\" is invalid or does not fit its arguments: %2")
                             .arg(pattern, reason)
                             .toStdString()),
      FPattern(pattern), FReason(reason)
{
}

QString FormatWithLocale(const QLocale& locale, const QString& pattern, std::span<const TFormatArg> args)
{
    return TFormatter(locale, pattern, args).Run();
}

QLocale UserFormatLocale()
{
    QLocale locale = QLocale::system();
    // Only QLocale's own number formatting reads this option; Grouped always inserts
    // groupSeparator() regardless.
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale;
}

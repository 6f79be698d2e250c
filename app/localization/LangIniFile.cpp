/*
 * Reads a language file into sections of key/value entries kept in file order. Bytes are decoded
 * by their byte-order mark as UTF-16 little or big endian; otherwise they are read as UTF-8, where
 * each byte that starts no valid sequence is taken as Windows-1252. Parse splits the lines, merges
 * repeated section headers and keeps repeated keys. Lookups match section and key names
 * case-insensitively and take the first match. FExists records whether content was read, either
 * from a file or through FromBytes.
 */
#include "localization/LangIniFile.h"

#include "common/Utf.h"

#include <QFile>

#include <string_view>

namespace {

// Windows-1252 for 0x80..0x9F; the five unassigned bytes keep their C1 code.
const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Bytes below 0x80 and from 0xA0 on are their own code points, as in Latin-1; only 0x80 to 0x9F go
// through the table.
char16_t Cp1252(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return kCp1252High[byte - 0x80];
    return byte;
}

// Newline is not a blank, because Parse has already split on it; '\r' counts as one, so CRLF lines
// trim cleanly.
bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\f' || c == u'\v';
}

QStringView TrimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

}  // namespace

TLangIniFile::TLangIniFile(const QString& FileName) : FFileName(FileName)
{
    QFile file(FileName);
    // An empty name, a file that cannot be opened or a read error leaves FExists false and no
    // sections.
    if (FileName.isEmpty() || !file.open(QIODevice::ReadOnly))
        return;
    const QByteArray content = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return;
    FExists = true;
    Parse(DecodeText(content));
}

TLangIniFile TLangIniFile::FromBytes(const QByteArray& content)
{
    TLangIniFile ini;
    ini.FExists = true;
    ini.Parse(DecodeText(content));
    return ini;
}

QString TLangIniFile::DecodeText(const QByteArray& content)
{
    const auto* data = reinterpret_cast<const unsigned char*>(content.constData());
    const qsizetype size = content.size();
    if (size >= 2 && (data[0] == 0xFF && data[1] == 0xFE)) {
        QString text;
        text.reserve((size - 2) / 2);
        // Bytes after the mark are taken in pairs and an odd trailing byte is dropped: a 7-byte
        // file gives two characters.
        for (qsizetype i = 2; i + 1 < size; i += 2)
            text.append(QChar(char16_t(data[i] | (data[i + 1] << 8))));
        return text;
    }
    if (size >= 2 && (data[0] == 0xFE && data[1] == 0xFF)) {
        QString text;
        text.reserve((size - 2) / 2);
        for (qsizetype i = 2; i + 1 < size; i += 2)
            text.append(QChar(char16_t((data[i] << 8) | data[i + 1])));
        return text;
    }
    const std::string_view bytes(content.constData(), static_cast<std::size_t>(size));
    qsizetype i = 0;
    // A UTF-8 mark is skipped; text without one decodes the same way.
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF)
        i = 3;
    QString text;
    text.reserve(size);
    while (i < size) {
        char32_t codePoint = 0;
        const std::size_t length = common::DecodeUtf8(bytes, static_cast<std::size_t>(i), codePoint);
        // A length of 0 means that the byte starts no valid sequence; that byte alone is read as
        // Windows-1252, and decoding resumes at the next byte.
        if (length == 0) {
            text.append(QChar(Cp1252(data[i])));
            ++i;
            continue;
        }
        // Code points above the 16-bit range become a surrogate pair through fromUcs4.
        if (codePoint >= 0x10000) {
            const char32_t units[1] = {codePoint};
            text.append(QString::fromUcs4(units, 1));
        } else {
            text.append(QChar(char16_t(codePoint)));
        }
        i += static_cast<qsizetype>(length);
    }
    return text;
}

QString TLangIniFile::CleanValue(QStringView raw)
{
    QStringView value = TrimBlanks(raw);
    if (value.size() >= 2) {
        const QChar first = value.front();
        // One pair of matching quotes is stripped: 'abc' and "abc" both give abc, while "abc'
        // stays as written.
        if ((first == u'"' || first == u'\'') && value.back() == first)
            value = value.sliced(1, value.size() - 2);
    }
    if (value.size() > MaxValueLength) {
        qsizetype length = MaxValueLength;
        // Never leave half of a surrogate pair at the cut.
        if (value[length - 1].isHighSurrogate())
            --length;
        value = value.first(length);
    }
    return value.toString();
}

void TLangIniFile::Parse(const QString& text)
{
    Section* current = nullptr;
    qsizetype lineStart = 0;
    // The <= lets the last line be read when the text does not end in a newline.
    while (lineStart <= text.size()) {
        qsizetype lineEnd = text.indexOf(u'\n', lineStart);
        if (lineEnd < 0)
            lineEnd = text.size();
        const QStringView line = QStringView(text).sliced(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;

        const QStringView trimmed = TrimBlanks(line);
        if (trimmed.isEmpty() || trimmed.front() == u';')
            continue;
        if (trimmed.front() == u'[') {
            const qsizetype close = trimmed.indexOf(u']');
            // The name runs to the first ']', or to the line end when there is none, and is
            // trimmed: "[ Main " gives "Main".
            const QString name = TrimBlanks(trimmed.sliced(1, (close < 0 ? trimmed.size() : close) - 1)).toString();
            // A header that repeats an earlier name, in any case, continues that section.
            current = const_cast<Section*>(FindSection(name));
            if (!current) {
                FSections.append(Section{name, {}});
                current = &FSections.last();
            }
            continue;
        }
        const qsizetype equals = trimmed.indexOf(u'=');
        // Lines before the first header, and lines with nothing before '=', are ignored.
        if (!current || equals <= 0)
            continue;
        const QString key = TrimBlanks(trimmed.first(equals)).toString();
        if (key.isEmpty())
            continue;
        // The value starts after the first '=' of the raw line, which is the same '=' as in the
        // trimmed line; duplicate keys are appended, and ReadString returns the first.
        current->Entries.append(Entry{key, CleanValue(line.sliced(line.indexOf(u'=') + 1))});
    }
}

const TLangIniFile::Section* TLangIniFile::FindSection(const QString& name) const
{
    for (const Section& section : FSections)
        if (section.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &section;
    return nullptr;
}

QString TLangIniFile::ReadString(const QString& Section, const QString& Key, const QString& Default) const
{
    if (const auto* section = FindSection(Section))
        for (const Entry& entry : section->Entries)
            if (entry.Key.compare(Key, Qt::CaseInsensitive) == 0)
                return entry.Value;
    return Default;
}

bool TLangIniFile::ValueExists(const QString& Section, const QString& Key) const
{
    if (const auto* section = FindSection(Section))
        for (const Entry& entry : section->Entries)
            if (entry.Key.compare(Key, Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

bool TLangIniFile::SectionExists(const QString& Section) const
{
    return FindSection(Section) != nullptr;
}

QStringList TLangIniFile::ReadSectionValues(const QString& Section) const
{
    QStringList lines;
    if (const auto* section = FindSection(Section))
        for (const Entry& entry : section->Entries)
            lines.append(entry.Key + u'=' + entry.Value);
    return lines;
}

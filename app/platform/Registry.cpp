/*
 * Keeps the program's settings in a text file of bracketed sections holding name=value lines,
 * where values are quoted strings with backslash escapes or dword: hex numbers. TRegistryStore
 * parses, serializes and edits that form in memory, matching section and entry names without
 * regard to case. TRegistryIniFile loads the store once, reads from it under its key path, and
 * applies each write both to memory and to a queue of pending changes. UpdateFile, which the
 * destructor also runs, reloads the file, replays the queue on it and saves it by writing a
 * temporary file and renaming it over the old one.
 */
#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace {

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString Quote(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'\\': out += QStringLiteral("\\\\"); break;
        case u'"': out += QStringLiteral("\\\""); break;
        case u'\n': out += QStringLiteral("\\n"); break;
        case u'\r': out += QStringLiteral("\\r"); break;
        case u'\t': out += QStringLiteral("\\t"); break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0x7f)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += u'"';
    return out;
}

// The text between the quotes; nullopt for a value that is not a whole quoted text.
std::optional<QString> Unquote(QStringView value)
{
    QString out;
    // Reading starts after the opening quote, which ParseValue has already checked. The closing
    // quote must be the last character: "ab" gives ab, while "ab"x, a text with no closing quote
    // or an unknown escape gives nullopt.
    qsizetype i = 1;
    while (i < value.size()) {
        const QChar c = value[i];
        if (c == u'"')
            return i == value.size() - 1 ? std::optional<QString>(out) : std::nullopt;
        if (c != u'\\') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 >= value.size())
            return std::nullopt;
        const QChar e = value[i + 1];
        i += 2;
        switch (e.unicode()) {
        case u'\\': out += u'\\'; break;
        case u'"': out += u'"'; break;
        case u'n': out += u'\n'; break;
        case u'r': out += u'\r'; break;
        case u't': out += u'\t'; break;
        case u'u': {
            bool ok = false;
            const uint code = value.mid(i, 4).toUInt(&ok, 16);
            if (!ok || value.mid(i, 4).size() != 4)
                return std::nullopt;
            out += QChar(static_cast<char16_t>(code));
            i += 4;
            break;
        }
        default: return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<TRegValue> ParseValue(QStringView value)
{
    TRegValue result;
    if (value.startsWith(u'"')) {
        std::optional<QString> text = Unquote(value);
        if (!text)
            return std::nullopt;
        result.Text = *text;
        return result;
    }
    if (value.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
        const QStringView digits = value.mid(6);
        bool ok = false;
        const qulonglong number = digits.toULongLong(&ok, 16);
        // A dword takes one to eight hex digits with no sign after a prefix matched in any case.
        // So dword:0000002a gives 42, while dword:100000000 or dword:-1 is rejected.
        if (!ok || digits.isEmpty() || digits.size() > 8 || digits.startsWith(u'+') || digits.startsWith(u'-'))
            return std::nullopt;
        result.Type = TRegValue::TType::DWord;
        result.DWord = static_cast<uint32_t>(number);
        return result;
    }
    // Anything else without quotes is kept as raw text.
    result.Text = value.toString();
    return result;
}

std::optional<int32_t> ParseDecimal(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    qsizetype i = 0;
    if (trimmed[0] == u'+' || trimmed[0] == u'-')
        i = 1;
    if (i == trimmed.size())
        return std::nullopt;
    // Only an optional sign and ASCII digits pass, so " -12 " gives -12 while "12a" or "0x10"
    // gives nullopt; toInt then rejects values beyond int32, such as 3000000000.
    for (qsizetype k = i; k < trimmed.size(); ++k)
        if (trimmed[k].unicode() < u'0' || trimmed[k].unicode() > u'9')
            return std::nullopt;
    bool ok = false;
    const int value = trimmed.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

QString ConfigHome()
{
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    // Relative paths are to be ignored, so the store never lands in the working folder.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg;
    // Without an absolute XDG_CONFIG_HOME, the store goes under .config in HOME, or in Qt's home
    // path when HOME is empty.
    const QString home = qEnvironmentVariable("HOME");
    return (home.isEmpty() ? QDir::homePath() : home) + QStringLiteral("/.config");
}

bool WriteAll(int fd, const QByteArray& data)
{
    const char* p = data.constData();
    qsizetype left = data.size();
    // The loop is needed because write may store only part of the buffer. An interrupted call is
    // retried, and a zero-byte write counts as failure so the loop always ends.
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

QString NormalizeKeyPath(const QString& keyPath)
{
    // Slash and backslash are treated alike, and empty or blank parts are dropped:
    // "/Software//Tools /Main" becomes Software\Tools\Main.
    QStringList parts = QString(keyPath).replace(u'/', u'\\').split(u'\\', Qt::SkipEmptyParts);
    for (QString& part : parts)
        part = part.trimmed();
    parts.removeAll(QString());
    return parts.join(u'\\');
}

}  // namespace

void CheckRegistryName(const QString& name)
{
    // Rejects names Parse would not read back as written. Blanks at either end would be trimmed,
    // '=' would split the line early, a line break would end it, and a leading '[', ';' or '#'
    // would make the line a header or a comment.
    const bool bad = name.isEmpty() || name != name.trimmed() || name.contains(u'=') || name.contains(u'\n')
        || name.contains(u'\r') || name.startsWith(u'[') || name.startsWith(u';') || name.startsWith(u'#');
    if (bad)
        throw std::invalid_argument("settings value name \"" + name.toStdString() + "\" cannot be stored");
}

TRegistryStore TRegistryStore::Parse(const QByteArray& content)
{
    TRegistryStore store;
    // Content with NUL bytes or invalid UTF-8 gives an empty store rather than a partial one.
    if (content.contains('\0'))
        return store;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(content);
    if (decoder.hasError())
        return store;
    TSection* current = nullptr;
    // A byte-order mark can only open the file; anywhere else it belongs to a name.
    QStringView body(text);
    if (body.startsWith(QChar(0xFEFF)))
        body = body.mid(1);
    for (QStringView line : body.split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            // Any bracketed line ends the current section. A malformed header leaves none open, so
            // the entries after it are dropped until the next valid header.
            current = nullptr;
            if (!line.endsWith(u']'))
                continue;
            const QString name = NormalizeKeyPath(line.mid(1, line.size() - 2).toString());
            if (name.isEmpty())
                continue;
            // A header naming an existing section, in any case, continues that section instead of
            // adding a second one.
            current = store.FindSection(name);
            if (!current) {
                store.Sections.push_back({name, {}});
                current = &store.Sections.back();
            }
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // eq <= 0 skips lines with no '=' and lines that start with one.
        if (!current || eq <= 0)
            continue;
        const QString name = line.left(eq).trimmed().toString();
        std::optional<TRegValue> value = ParseValue(line.mid(eq + 1).trimmed());
        if (name.isEmpty() || !value)
            continue;
        // A repeated name within a section keeps the last value. Set is given the section's own
        // name, so it finds that section; current is then looked up again so it refers to the
        // element as Sections now holds it.
        store.Set(current->Name, name, *value);
        current = store.FindSection(current->Name);
    }
    return store;
}

TRegistryStore TRegistryStore::Load(const QString& filePath)
{
    QFile file(filePath);
    // A missing or unreadable file gives an empty store, the same as a new one.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return Parse(file.readAll());
}

QByteArray TRegistryStore::Serialize() const
{
    QString out;
    for (const TSection& section : Sections) {
        if (!out.isEmpty())
            out += u'\n';
        out += u'[' + section.Name + QStringLiteral("]\n");
        for (const TEntry& entry : section.Entries) {
            out += entry.Name + u'=';
            // Sections are separated by a blank line. Dwords are written as eight zero-padded hex
            // digits, so -1 from WriteInteger appears as dword:ffffffff.
            if (entry.Value.Type == TRegValue::TType::DWord)
                out += QStringLiteral("dword:%1").arg(entry.Value.DWord, 8, 16, QLatin1Char('0'));
            else
                out += Quote(entry.Value.Text);
            out += u'\n';
        }
    }
    return out.toUtf8();
}

namespace {

// The system's reason for errno, as the user reads it.
QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Creates folder and the folders above it; false with errno's reason when one cannot be made.
bool MakePath(const QString& folder, QString* error)
{
    if (QFileInfo(folder).isDir())
        return true;
    const QString parent = QFileInfo(folder).absolutePath();
    // The function recurses up to the first existing folder. At the root, absolutePath returns the
    // folder itself, which ends the recursion.
    if (parent != folder && !MakePath(parent, error))
        return false;
    // EEXIST with a folder in place counts as success, as when another process made it in between;
    // the mode given is reduced by the process umask.
    if (::mkdir(QFile::encodeName(folder).constData(), 0777) == 0 || (errno == EEXIST && QFileInfo(folder).isDir()))
        return true;
    if (error)
        *error = SystemReason(errno);
    return false;
}

}  // namespace

bool TRegistryStore::Save(const QString& filePath, QString* error) const
{
    const QFileInfo info(filePath);
    if (!MakePath(info.absolutePath(), error))
        return false;
    // The temporary file is made next to the target, so the rename below stays within one file
    // system and replaces the old file in one step; readers see either the old content or the new.
    QByteArray temp = (info.absoluteFilePath() + QStringLiteral(".XXXXXX")).toLocal8Bit();
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        if (error)
            *error = SystemReason(errno);
        return false;
    }
    int failure = 0;
    errno = 0;
    if (!WriteAll(fd, Serialize()) || ::fsync(fd) != 0)
        failure = errno != 0 ? errno : EIO;
    // The file is closed even after a failed write, but a close error is recorded only if nothing
    // failed before.
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    if (failure == 0 && ::rename(temp.constData(), QFile::encodeName(info.absoluteFilePath()).constData()) != 0)
        failure = errno;
    if (failure != 0) {
        ::unlink(temp.constData());
        if (error)
            *error = SystemReason(failure);
        return false;
    }
    // Make the rename itself durable; failing to is no reason to report failure.
    const int dir = ::open(QFile::encodeName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

TRegistryStore::TSection* TRegistryStore::FindSection(const QString& section)
{
    // Returns the first section whose name matches without regard to case; the pointer is valid
    // only until a section is added or removed.
    for (TSection& s : Sections)
        if (SameName(s.Name, section))
            return &s;
    return nullptr;
}

const TRegistryStore::TSection* TRegistryStore::FindSection(const QString& section) const
{
    for (const TSection& s : Sections)
        if (SameName(s.Name, section))
            return &s;
    return nullptr;
}

const TRegValue* TRegistryStore::Find(const QString& section, const QString& name) const
{
    const TSection* s = FindSection(section);
    if (!s)
        return nullptr;
    for (const TEntry& e : s->Entries)
        if (SameName(e.Name, name))
            return &e.Value;
    return nullptr;
}

void TRegistryStore::Set(const QString& section, const QString& name, const TRegValue& value)
{
    TSection* s = FindSection(section);
    if (!s) {
        // A new section goes at the end under the name as given.
        Sections.push_back({section, {}});
        s = &Sections.back();
    }
    for (TEntry& e : s->Entries) {
        // An existing entry keeps its position and the case of its first-written name; only the
        // value is replaced.
        if (SameName(e.Name, name)) {
            e.Value = value;
            return;
        }
    }
    s->Entries.push_back({name, value});
}

void TRegistryStore::Remove(const QString& section, const QString& name)
{
    if (TSection* s = FindSection(section))
        s->Entries.removeIf([&](const TEntry& e) { return SameName(e.Name, name); });
}

void TRegistryStore::RemoveSection(const QString& section)
{
    Sections.removeIf([&](const TSection& s) { return SameName(s.Name, section); });
}

QString RegistryFilePath()
{
    return ConfigHome() + QStringLiteral("/meshwright/registry.ini");
}

TRegistryIniFile::TRegistryIniFile(const QString& keyPath) : TRegistryIniFile(keyPath, RegistryFilePath()) {}

TRegistryIniFile::TRegistryIniFile(const QString& keyPath, const QString& storeFilePath)
    : FKeyPath(NormalizeKeyPath(keyPath)), FFilePath(storeFilePath), FStore(TRegistryStore::Load(storeFilePath))
{
}

TRegistryIniFile::~TRegistryIniFile()
{
    // Queued changes are written when the object goes away, but a failure cannot be seen from
    // here, so callers that need the outcome call UpdateFile first.
    UpdateFile();
}

QString TRegistryIniFile::SectionName(const QString& Section) const
{
    // Section is a path below the key path. With key path Software\App, "Window/Main" maps to
    // Software\App\Window\Main, and an empty Section maps to Software\App itself.
    const QString sub = NormalizeKeyPath(Section);
    if (sub.isEmpty())
        return FKeyPath;
    return FKeyPath.isEmpty() ? sub : FKeyPath + u'\\' + sub;
}

QString TRegistryIniFile::ReadString(const QString& Section, const QString& Ident, const QString& Default) const
{
    const TRegValue* value = FStore.Find(SectionName(Section), Ident);
    if (!value)
        return Default;
    if (value->Type == TRegValue::TType::DWord)
        return QString::number(static_cast<int32_t>(value->DWord));
    return value->Text;
}

int32_t TRegistryIniFile::ReadInteger(const QString& Section, const QString& Ident, int32_t Default) const
{
    const TRegValue* value = FStore.Find(SectionName(Section), Ident);
    if (!value)
        return Default;
    if (value->Type == TRegValue::TType::DWord)
        return static_cast<int32_t>(value->DWord);
    // Text values are parsed as decimal, which is how WriteBool's "1" and "0" are read; text that
    // is not a whole number gives Default.
    return ParseDecimal(value->Text).value_or(Default);
}

bool TRegistryIniFile::ReadBool(const QString& Section, const QString& Ident, bool Default) const
{
    // Any nonzero integer is true; Default passes through as 1 or 0.
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

bool TRegistryIniFile::ValueExists(const QString& Section, const QString& Ident) const
{
    return FStore.Find(SectionName(Section), Ident) != nullptr;
}

QStringList TRegistryIniFile::ReadSection(const QString& Section) const
{
    QStringList names;
    if (const TRegistryStore::TSection* s = FStore.FindSection(SectionName(Section)))
        for (const TRegistryStore::TEntry& e : s->Entries)
            names << e.Name;
    return names;
}

void TRegistryIniFile::Apply(const TChange& change)
{
    switch (change.Kind) {
    // Each change is applied to the in-memory store at once so later reads see it. It is also
    // queued so UpdateFile can replay it on the file as the file is then.
    case TChange::TKind::Set: FStore.Set(change.Section, change.Name, change.Value); break;
    case TChange::TKind::Remove: FStore.Remove(change.Section, change.Name); break;
    case TChange::TKind::RemoveSection: FStore.RemoveSection(change.Section); break;
    }
    FPending.push_back(change);
}

void TRegistryIniFile::WriteString(const QString& Section, const QString& Ident, const QString& Value)
{
    CheckRegistryName(Ident);
    TRegValue value;
    value.Text = Value;
    Apply({TChange::TKind::Set, SectionName(Section), Ident, value});
}

void TRegistryIniFile::WriteInteger(const QString& Section, const QString& Ident, int32_t Value)
{
    CheckRegistryName(Ident);
    TRegValue value;
    value.Type = TRegValue::TType::DWord;
    // The bit pattern is kept, so negative values round-trip through the unsigned DWord.
    value.DWord = static_cast<uint32_t>(Value);
    Apply({TChange::TKind::Set, SectionName(Section), Ident, value});
}

void TRegistryIniFile::WriteBool(const QString& Section, const QString& Ident, bool Value)
{
    WriteString(Section, Ident, Value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TRegistryIniFile::DeleteKey(const QString& Section, const QString& Ident)
{
    Apply({TChange::TKind::Remove, SectionName(Section), Ident, {}});
}

void TRegistryIniFile::EraseSection(const QString& Section)
{
    Apply({TChange::TKind::RemoveSection, SectionName(Section), {}, {}});
}

bool TRegistryIniFile::UpdateFile()
{
    // With nothing queued, the file is not read or written at all.
    if (FPending.isEmpty())
        return true;
    // Merged into the file as it is now, so that values another instance of the
    // program saved meanwhile under other names survive.
    TRegistryStore disk = TRegistryStore::Load(FFilePath);
    for (const TChange& change : FPending) {
        switch (change.Kind) {
        case TChange::TKind::Set: disk.Set(change.Section, change.Name, change.Value); break;
        case TChange::TKind::Remove: disk.Remove(change.Section, change.Name); break;
        case TChange::TKind::RemoveSection: disk.RemoveSection(change.Section); break;
        }
    }
    FLastError.clear();
    // On failure the queue is kept for a later attempt, and FLastError holds the system's reason.
    if (!disk.Save(FFilePath, &FLastError))
        return false;
    FPending.clear();
    // The merged store replaces the memory copy, so values saved by others under other names
    // become readable too.
    FStore = std::move(disk);
    return true;
}

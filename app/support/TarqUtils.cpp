/*
 * File-name, temporary-file, filter and HTML-text helpers, plus a per-program tracking code read
 * from the registry and appended to URLs. It also has two interactive helpers: opening a file
 * through the shell and asking whether to overwrite. The registry key comes from the program's
 * file name through GetRegAppName, so GetTrackingCode and AddTrackingCode depend on that name.
 */
#include "support/TarqUtils.h"

#include "platform/Application.h"
#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "platform/Shell.h"

#include <QFileInfo>

#include <climits>
#include <cmath>

namespace {

// The query parameter that carries the campaign code.
const QString TrackingParameter = QStringLiteral("utm_source");

// Position of the dot that starts Name's extension, or -1.
qsizetype ExtensionDot(const QString& Name)
{
    const qsizetype dot = Name.lastIndexOf(u'.');
    const qsizetype slash = Name.lastIndexOf(u'/');
    // A dot before the last slash belongs to a folder, so "a.b/c" gives -1. A leading dot counts,
    // so for ".bashrc" the dot at 0 is taken and RemoveFileExt gives an empty name.
    return dot > slash ? dot : -1;
}

bool Exists(const QString& path)
{
    const QFileInfo info(path);
    // A dangling link still takes the name.
    return info.exists() || info.isSymLink();
}

}  // namespace

QString RemoveFileExt(const QString& Name)
{
    const qsizetype dot = ExtensionDot(Name);
    return dot < 0 ? Name : Name.left(dot);
}

QString ExtractFileExtNoDot(const QString& Name)
{
    const qsizetype dot = ExtensionDot(Name);
    return dot < 0 ? QString() : Name.mid(dot + 1);
}

QString GetRegAppName(const QString& Path)
{
    // Only '/' separates folders. For "/opt/tarq/Tarq64.bin" the name is "Tarq64", then "Tarq"
    // once the trailing 64 is dropped, so "Tarq64" and "Tarq" read the same key.
    QString name = RemoveFileExt(Path.mid(Path.lastIndexOf(u'/') + 1));
    if (name.endsWith(QStringLiteral("64")))
        name.chop(2);
    return name;
}

QString GetUniqueTempFileName(const QString& Ext)
{
    QString dir = SystemTempDirectory();
    if (!dir.endsWith(u'/'))
        dir += u'/';
    // Names are tried as File0, File1 and so on, with Ext appended exactly as given, so it should
    // include its dot. The first name not taken is returned, or an empty string after INT_MAX.
    for (int n = 0;; ++n) {
        const QString name = Format(QStringLiteral("%sFile%d%s"), dir, n, Ext);
        if (!Exists(name))
            return name;
        if (n == INT_MAX)
            return QString();
    }
}

QString GetFilterExt(const QString& Filter, int Index)
{
    if (Index < 1)
        return QString();
    QString rest = Filter;
    // Filter alternates descriptions and patterns separated by '|'. For "Text|*.txt|All|*.*" each
    // round drops one description, and Index 1 gives "txt". Only the first pattern before a ';'
    // counts, so "*.htm;*.html" gives "htm".
    for (int i = 1;; ++i) {
        const qsizetype bar = rest.indexOf(u'|');
        if (bar < 0)
            return QString();
        rest.remove(0, bar + 1);
        const qsizetype end = rest.indexOf(u'|');
        if (i == Index) {
            QString patterns = end < 0 ? rest : rest.left(end);
            const qsizetype semicolon = patterns.indexOf(u';');
            if (semicolon >= 0)
                patterns.truncate(semicolon);
            return ExtractFileExtNoDot(patterns);
        }
        if (end < 0)
            return QString();
        rest.remove(0, end + 1);
    }
}

QString GetTrackingCode()
{
    return GetTrackingCode(ApplicationFilePath());
}

QString GetTrackingCode(const QString& programPath)
{
    // A missing value reads as an empty string, which AddTrackingCode treats as no code.
    const TRegistryIniFile reg(QStringLiteral("\\Software\\") + GetRegAppName(programPath));
    return reg.ReadString(QStringLiteral("Misc"), QStringLiteral("TrackingCode"), QString());
}

QString AddTrackingCode(const QString& URL)
{
    return AddTrackingCode(URL, GetTrackingCode());
}

QString AddTrackingCode(const QString& URL, const QString& TrackingCode)
{
    if (TrackingCode.isEmpty())
        return URL;
    // With no code the URL comes back unchanged; otherwise "?utm_source=" and the code are
    // appended.
    return URL + u'?' + TrackingParameter + u'=' + TrackingCode;
}

QString HtmlToPlainText(const QString& Text)
{
    QString text = Text;
    // Line breaks become newlines first, before the tag loop below would remove them.
    text.replace(QStringLiteral("<BR>"), QStringLiteral("\n"), Qt::CaseInsensitive);
    qsizetype from = 0;
    for (;;) {
        const qsizetype open = text.indexOf(u'<', from);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(u'>', open + 1);
        if (close < 0)
            break;
        text.remove(open, close - open + 1);
        // The search resumes where the tag was, since the text after it moved there. An unclosed
        // '<' and everything after it stay as they are.
        from = open;
    }
    return text;
}

QString FormatElapsedTime(const QString& Pattern, TDateTime Elapsed)
{
    // A clock set back during a run must not show a negative duration.
    if (!(Elapsed > 0))
        Elapsed = 0;
    // Days counted from the same millisecond rounding the time of day uses, so
    // 23:59:59.9996 shows as one day, not as zero days and zero hours.
    const long long totalMs = std::llround(Elapsed * MSecsPerDay);
    // Days come from the rounded total; an Elapsed of 1.5 gives 129600000 ms, which is 1 day.
    const long long days = totalMs / static_cast<long long>(MSecsPerDay);
    // The expanded date-time pattern is itself used as a format string that receives the day
    // count.
    return Format(FormatDateTime(Pattern, Elapsed), days);
}

int ExecuteFile(QWidget* Window, const QString& FileName)
{
    if (FileName.isEmpty() || !QFileInfo::exists(FileName))
        return ExecuteFileNotFound;
    // There are three outcomes: no name or no such file, opened, or the shell could not open it.
    return ShellOpen(FileName, QString(), Window) ? ExecuteFileOpened : ExecuteFileNoAssociation;
}

bool ConfirmOverwrite(const TbsSkinMessage* MessageBox, const QString& Text, bool& YesToAll, bool& NoToAll,
                      bool& Cancel)
{
    Cancel = false;
    // NoToAll wins over YesToAll. With no message box, every file is overwritten without asking.
    if (NoToAll)
        return false;
    if (YesToAll || !MessageBox)
        return true;
    switch (MessageBox->MessageDlg(Text, TMsgDlgType::mtConfirmation, {mbYes, mbNo, mbCancel, mbNoToAll, mbYesToAll})) {
    case mrYes: return true;
    case mrNo: return false;
    case mrNoToAll: NoToAll = true; return false;
    case mrYesToAll: YesToAll = true; return true;
    // Cancel still returns true, as any other answer does, so callers must check Cancel before
    // overwriting.
    case mrCancel: Cancel = true; return true;
    default: return true;
    }
}

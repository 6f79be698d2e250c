/*
 * Routes every open request through one replaceable handler: ShellOpen wraps a target and verb
 * into a request, and ShellExecute passes it to the installed handler or, when none is installed,
 * to DesktopOpen. DesktopOpen sends addresses with a scheme straight to the desktop and checks
 * local paths first, because the desktop opener runs detached and reports no failure.
 * DesktopHasApplicationFor asks xdg-mime about each name of the file's type. The handler, held in
 * a function-local static, is the only shared state.
 */
#include "platform/Shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QUrl>

namespace {

// Built on first use and empty at first, which ShellExecute reads as "use the desktop".
TShellHandler& Handler()
{
    static TShellHandler handler;
    return handler;
}

// A scheme needs at least two letters, so a Windows-style "C:" never counts.
bool HasScheme(const QString& target)
{
    const qsizetype colon = target.indexOf(u':');
    if (colon < 2)
        return false;
    for (qsizetype i = 0; i < colon; ++i) {
        const QChar c = target[i];
        // Only ASCII letters and digits, "+", "-" and "." may come before the colon, so "/tmp/a:b"
        // fails at the "/".
        const bool ok = (c.unicode() < 128 && c.isLetterOrNumber()) || c == u'+' || c == u'-' || c == u'.';
        if (!ok)
            return false;
    }
    // The first character must also be a letter, so "1ab:x" is read as a path.
    return target[0].isLetter();
}

}  // namespace

bool ShellOpen(const QString& target, const QString& verb, QWidget* parent)
{
    if (target.isEmpty())
        return false;
    TShellRequest request;
    request.Verb = verb;
    request.Target = target;
    request.Parent = parent;
    return ShellExecute(request);
}

bool ShellExecute(const TShellRequest& request)
{
    if (request.Target.isEmpty())
        return false;
    // An empty std::function converts to false, so the desktop is used.
    if (const TShellHandler& handler = Handler())
        return handler(request);
    return DesktopOpen(request);
}

TShellHandler SetShellHandler(TShellHandler handler)
{
    // The moved-from static is assigned right after, so the caller gets the old handler and the
    // new one is in place.
    TShellHandler previous = std::move(Handler());
    Handler() = std::move(handler);
    return previous;
}

bool DesktopOpen(const TShellRequest& request)
{
    if (HasScheme(request.Target)) {
        const QUrl url(request.Target, QUrl::TolerantMode);
        // A file address to a missing path is refused for the same reason as a plain path below.
        if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile()))
            return false;
        return url.isValid() && QDesktopServices::openUrl(url);
    }
    // The desktop starts its opener in the background and cannot tell us about
    // a missing file or a missing application, so those are checked here.
    const QFileInfo file(request.Target);
    if (!file.exists())
        return false;
    // The executable is started with no arguments in Directory; the verb is not consulted.
    if (request.RunProgram && file.isFile() && file.isExecutable())
        return QProcess::startDetached(file.absoluteFilePath(), {}, request.Directory);
    // Only an empty verb needs a registered application; "open" skips this check.
    if (request.Verb.isEmpty() && !DesktopHasApplicationFor(request.Target))
        return false;
    if (!request.Directory.isEmpty())
        return QProcess::startDetached(QStringLiteral("xdg-open"), {file.absoluteFilePath()}, request.Directory);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(request.Target).absoluteFilePath()));
}

bool DesktopHasApplicationFor(const QString& path)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    QStringList names{type.name()};
    names += type.aliases();
    for (const QString& name : names) {
        QProcess query;
        query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), name});
        // A hung query is killed after five seconds and the next name is tried; if xdg-mime cannot
        // start, every name fails here and the result is false.
        if (!query.waitForFinished(5000)) {
            query.kill();
            query.waitForFinished(1000);
            continue;
        }
        // A name counts only when the query exits normally with code 0 and prints something.
        if (query.exitStatus() == QProcess::NormalExit && query.exitCode() == 0
            && !query.readAllStandardOutput().trimmed().isEmpty())
            return true;
    }
    return false;
}

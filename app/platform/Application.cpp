/*
 * Answers program-wide questions about location, help and shutdown from Qt's application object
 * and the file system. Two process-wide settings, the help file name and the end handler, live in
 * function-local statics, so each exists on first use whatever order static objects are built in.
 * ResourceFolder tries the program folder, then the data folder relative to it, and falls back to
 * the program folder. RequestApplicationEnd either runs the installed handler or queues a quit.
 */
#include "platform/Application.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

QString& HelpFile()
{
    static QString file;
    return file;
}

}  // namespace

QString ApplicationFilePath()
{
    return QCoreApplication::applicationFilePath();
}

#ifndef TARQ_RELATIVE_DATADIR
#define TARQ_RELATIVE_DATADIR "../share/meshwright"
#endif

QString ResourceFolder(const QString& programPath)
{
    const QString programFolder = QFileInfo(programPath).absolutePath();
    // A Lang subfolder marks the program folder itself as holding the run-time files, so a build
    // or unpacked tree wins over an installed one.
    if (QFileInfo(programFolder + QStringLiteral("/Lang")).isDir())
        return programFolder;
    // Relative to the program, so that a staged (DESTDIR) or moved tree works too.
    const QString installed = QDir::cleanPath(programFolder + u'/' + QStringLiteral(TARQ_RELATIVE_DATADIR));
    if (QFileInfo(installed).isDir())
        return installed;
    return programFolder;
}

QString ApplicationResourceFolder()
{
    return ResourceFolder(ApplicationFilePath());
}

QString ApplicationHelpFile()
{
    return HelpFile();
}

void SetApplicationHelpFile(const QString& fileName)
{
    HelpFile() = fileName;
}

QString SystemTempDirectory()
{
    const QFileInfo info(QDir::tempPath());
    if (!info.isDir())
        return QString();
    // canonicalFilePath gives an empty string when the path cannot be resolved, which is reported
    // the same as having no folder.
    QString path = info.canonicalFilePath();
    if (path.isEmpty())
        return QString();
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

namespace {

TApplicationEndHandler& EndHandler()
{
    static TApplicationEndHandler handler;
    return handler;
}

}  // namespace

void RequestApplicationEnd()
{
    if (const TApplicationEndHandler& handler = EndHandler()) {
        handler();
        return;
    }
    // Queued: the asking dialogs close first; a modal dialog still open would
    // refuse the windows' close that quitting starts with.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
}

TApplicationEndHandler SetApplicationEndHandler(TApplicationEndHandler handler)
{
    // The old handler is moved out before the new one is stored, so the caller gets it back and
    // can restore it later.
    TApplicationEndHandler previous = std::move(EndHandler());
    EndHandler() = std::move(handler);
    return previous;
}

/*
 * Makes a widget take file drops by filtering its events. The constructor turns drops on and
 * installs the filter. For every drag and drop, Takes checks that the data holds at least one
 * local file that is not a folder, and that Accepting allows drops. The Drop case then hands those
 * files to OnDropFiles.
 */
#include "support/FileDropTarget.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QWidget>

// The widget becomes the filter's parent, so the filter is destroyed with it.
TFileDropTarget::TFileDropTarget(QWidget* Target) : QObject(Target)
{
    Target->setAcceptDrops(true);
    Target->installEventFilter(this);
}

QStringList TFileDropTarget::LocalFiles(const QList<QUrl>& Urls)
{
    QStringList files;
    for (const QUrl& url : Urls) {
        if (!url.isLocalFile())
            continue;
        const QString path = url.toLocalFile();
        // Empty paths and folders are dropped; a path that does not exist is kept, as isDir is
        // false for it.
        if (!path.isEmpty() && !QFileInfo(path).isDir())
            files << path;
    }
    return files;
}

bool TFileDropTarget::Takes(const QMimeData* Data) const
{
    // An unset Accepting counts as yes.
    return Data && Data->hasUrls() && (!Accepting || Accepting()) && !LocalFiles(Data->urls()).isEmpty();
}

bool TFileDropTarget::eventFilter(QObject* Watched, QEvent* Event)
{
    switch (Event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Every drag is answered here, so that the widget's own drop handling
        // never sees a file.
        auto* drag = static_cast<QDragMoveEvent*>(Event);
        if (Takes(drag->mimeData()))
            drag->acceptProposedAction();
        else
            drag->ignore();
        // Returning true keeps the event from reaching the widget.
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(Event);
        // Checked again at the drop, as Accepting may answer differently than it did during the
        // drag.
        if (!Takes(drop->mimeData())) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        const QStringList files = LocalFiles(drop->mimeData()->urls());
        // With no handler set, the drop is still accepted but the files go nowhere.
        if (OnDropFiles)
            OnDropFiles(files);
        return true;
    }
    default: return QObject::eventFilter(Watched, Event);
    }
}

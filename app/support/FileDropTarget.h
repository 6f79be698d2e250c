// Lets any widget take files dropped from the desktop's file manager: watches
// the widget's drag and drop events and hands the dropped files, in the order
// they were dropped, to a handler.
#pragma once

#include <QObject>
#include <QStringList>
#include <QUrl>

#include <functional>

class QMimeData;
class QWidget;

class TFileDropTarget : public QObject {
    Q_OBJECT
public:
    // Watches Target (for a scroll area, pass its viewport).
    explicit TFileDropTarget(QWidget* Target);

    // Asked at every drag: whether drops are taken now.
    std::function<bool()> Accepting;
    std::function<void(const QStringList& Files)> OnDropFiles;

    // The local files among Urls, in their order; folders are left out.
    static QStringList LocalFiles(const QList<QUrl>& Urls);

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    bool Takes(const QMimeData* Data) const;
};

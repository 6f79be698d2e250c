/*
 * Checks TDragEdit, an edit box that accepts file drags once DragAccept(true) is called and passes
 * the first local file path of a drop, with the sending widget, to the callback set by
 * SetOnDropFile. The fixture installs a callback that records each call and puts known text in the
 * box. Its helpers send synthesized drag-enter and drop events straight to the widget and report
 * whether the widget accepted them.
 */
#include "support/DragEdit.h"

#include "../platform/QtPrinters.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace {

class DragEdit : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Records every call, so tests can check both how often the handler ran and what it
        // received.
        FEdit.SetOnDropFile([this](QObject* sender, const QString& file) {
            FSenders.push_back(sender);
            FFiles.push_back(file);
        });
        // Known text lets tests prove that a drop never pastes into the box.
        FEdit.setText("typed");
    }

    // The caller owns the returned object; tests hold it in a unique_ptr.
    static QMimeData* Files(const QList<QUrl>& urls)
    {
        auto* data = new QMimeData;
        data->setUrls(urls);
        return data;
    }

    bool Enter(const QMimeData* data)
    {
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&FEdit, &enter);
        return enter.isAccepted();
    }

    // Delivered only to the widget that took the drag's enter event, as in a real drag.
    bool Drop(const QMimeData* data)
    {
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&FEdit, &drop);
        return drop.isAccepted();
    }

    TDragEdit FEdit;
    QVector<QObject*> FSenders;
    QStringList FFiles;
};

TEST_F(DragEdit, FirstLocalFileOfSeveralReachesTheHandlerOnce)
{
    FEdit.DragAccept(true);
    // The remote URL comes first, so the test proves it is skipped rather than showing only that
    // the first URL is used.
    std::unique_ptr<QMimeData> data(
        Files({QUrl("https://example.org/remote.stl"), QUrl::fromLocalFile("/models/first part.stl"),
               QUrl::fromLocalFile("/models/second.stl"), QUrl::fromLocalFile("/models/third.stl")}));
    EXPECT_TRUE(Enter(data.get()));
    EXPECT_TRUE(Drop(data.get()));
    ASSERT_EQ(FFiles.size(), 1);
    EXPECT_EQ(FFiles[0], "/models/first part.stl");
    EXPECT_EQ(FSenders[0], &FEdit);
    // The handler decides what the edit shows.
    EXPECT_EQ(FEdit.text(), "typed");
}

TEST_F(DragEdit, LongPathsArriveWhole)
{
    FEdit.DragAccept(true);
    // A 400-character name checks that the path is not truncated on its way to the handler.
    const QString longPath = "/models/" + QString(400, u'a') + ".stl";
    std::unique_ptr<QMimeData> data(Files({QUrl::fromLocalFile(longPath)}));
    EXPECT_TRUE(Enter(data.get()));
    EXPECT_TRUE(Drop(data.get()));
    EXPECT_EQ(FFiles, QStringList{longPath});
}

TEST_F(DragEdit, NothingIsTakenBeforeDragAccept)
{
    std::unique_ptr<QMimeData> data(Files({QUrl::fromLocalFile("/models/a.stl")}));
    EXPECT_FALSE(Enter(data.get()));
    // Sent even though the enter event was refused, to show that a stray drop reaches no handler.
    Drop(data.get());
    FEdit.DragAccept(true);
    // Turning acceptance on and then off again must leave the edit refusing drops.
    FEdit.DragAccept(false);
    Drop(data.get());
    EXPECT_TRUE(FFiles.isEmpty());
    EXPECT_EQ(FEdit.text(), "typed");
}

TEST_F(DragEdit, DropsWithoutLocalFileAreRefusedAndNotPasted)
{
    FEdit.DragAccept(true);
    // Only non-local URLs, so nothing counts as a file.
    std::unique_ptr<QMimeData> data(Files({QUrl("https://example.org/a.stl"), QUrl("ftp://host/b.stl")}));
    EXPECT_FALSE(Enter(data.get()));
    EXPECT_FALSE(Drop(data.get()));
    EXPECT_TRUE(FFiles.isEmpty());
    EXPECT_EQ(FEdit.text(), "typed");
}

TEST_F(DragEdit, DropWithoutHandlerChangesNothing)
{
    // A fresh edit with no handler set, built here instead of using the fixture's edit.
    TDragEdit edit;
    edit.setText("typed");
    edit.DragAccept(true);
    std::unique_ptr<QMimeData> data(Files({QUrl::fromLocalFile("/models/a.stl")}));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&edit, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&edit, &drop);
    // The drop is still taken, so with no handler it is consumed without pasting anything.
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(edit.text(), "typed");
}

}  // namespace

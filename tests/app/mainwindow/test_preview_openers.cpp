// Where the main window opens the mesh preview: the fixed file on a desktop
// without an application for STL files, and repaired entries of the batch list.
#include "main_window_fixture.h"

#include "../preview/preview_wait.h"

#include "localization/PreviewStrings.h"
#include "preview/PreviewForm.h"
#include "support/MsgFrm.h"

#include <QPushButton>

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QTreeWidget>

namespace {

QList<TPreviewForm*> Previews()
{
    // Only visible top-level preview windows count, so a closed one no longer shows up.
    QList<TPreviewForm*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<TPreviewForm*>(w); form && form->isVisible())
            out << form;
    return out;
}

void ClosePreviews()
{
    for (TPreviewForm* form : Previews())
        form->close();
    // Runs the deletions already posted with deleteLater, so windows that delete themselves on
    // close are gone before the next step.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

class PreviewOpenersTest : public MainWindowTest {
protected:
    void TearDown() override
    {
        // Previews are closed before the base teardown, so none outlives the test's main window.
        ClosePreviews();
        MainWindowTest::TearDown();
    }

    void RepairOne(const QString& src)
    {
        Form->txtSrcFile->setText(src);
        // This expects the open-fixed-file option to be on, as it is after Start; the repair runs
        // on the click.
        ASSERT_TRUE(Form->chkOpenFixed->isChecked());
        Form->btnRepair->click();
    }
};

TEST_F(PreviewOpenersTest, WithoutAnApplicationForStlTheFixedFileOpensInThePreview)
{
    Start();
    const QString src = WriteModel(QStringLiteral("model.stl"), 10);
    Shell.Result = false;  // the desktop names no application for the file
    RepairOne(src);

    // The desktop was asked first; then the preview, not the error box.
    ASSERT_EQ(Shell.Requests.size(), 1);
    // The single desktop request names the repaired file, which is the source name with _fixed
    // added.
    EXPECT_EQ(Shell.Requests[0].Target, File(QStringLiteral("model_fixed.stl")));
    EXPECT_TRUE(Messages.Asked.isEmpty()) << AskedTexts().join(u'\n').toStdString();
    const QList<TPreviewForm*> previews = Previews();
    ASSERT_EQ(previews.size(), 1);
    EXPECT_EQ(previews[0]->FileName(), File(QStringLiteral("model_fixed.stl")));
    // The preview loads on its own, so the test waits for Finished before counting. The count
    // equals the facet number given to WriteModel.
    ASSERT_TRUE(previewfixture::WaitUntil([&] { return previews[0]->Finished(); }));
    EXPECT_EQ(previews[0]->FacetCount(), 10u);
}

TEST_F(PreviewOpenersTest, WhereTheDesktopOpensTheFileNoPreviewOpens)
{
    Start();
    // With the shell result left as it is, the desktop request is the only way the file opens.
    RepairOne(WriteModel(QStringLiteral("model.stl"), 10));
    EXPECT_EQ(Shell.Requests.size(), 1);
    EXPECT_TRUE(Previews().isEmpty());
    EXPECT_TRUE(Messages.Asked.isEmpty());
}

TEST_F(PreviewOpenersTest, TheSuccessWindowShowsTheRecoveredMesh)
{
    Start();
    // With the option off, no desktop request is made. Modal.Driver stands in for the success
    // dialog's modal run, and the previews are collected inside it while that dialog is still
    // open.
    Form->chkOpenFixed->setChecked(false);
    QString offered;
    QList<TPreviewForm*> shown;
    Modal.Driver = [&](QDialog* dialog) {
        auto* success = qobject_cast<TMsgForm*>(dialog);
        EXPECT_TRUE(success);
        // A dialog of another kind is cancelled at once, after the failed expectation is recorded.
        if (!success)
            return int(mrCancel);
        offered = success->FixedFile();
        EXPECT_TRUE(success->btnShowMesh->isVisible());
        success->btnShowMesh->click();
        shown = Previews();
        return int(mrCancel);
    };
    Form->txtSrcFile->setText(WriteModel(QStringLiteral("part.stl"), 9));
    Form->btnRepair->click();

    EXPECT_EQ(offered, File(QStringLiteral("part_fixed.stl")));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0]->FileName(), offered);
    ASSERT_TRUE(previewfixture::WaitUntil([&] { return shown[0]->Finished(); }));
    EXPECT_EQ(shown[0]->FacetCount(), 9u);
    EXPECT_TRUE(Shell.Requests.isEmpty());  // the option is off
}

class BatchPreviewTest : public PreviewOpenersTest {
protected:
    void SetUp() override
    {
        PreviewOpenersTest::SetUp();
        Start();
        Form->btnBatchRepairTab->click();
        // One entry the engine repairs, one it cannot read.
        Form->AddFileToList(WriteModel(QStringLiteral("good.stl"), 12));
        Form->AddFileToList(File(QStringLiteral("gone.stl")));
        Messages.Answer({mrOk, mrOk, mrOk});
        Form->btnRepairFiles->click();
        // A fatal assertion in SetUp skips the test body, so no test runs on a batch that came out
        // differently.
        ASSERT_EQ(Form->BatchEntryStatus(0), TBatchStatus::Successful);
        ASSERT_NE(Form->BatchEntryStatus(1), TBatchStatus::Successful);
    }

    QTreeWidgetItem* Entry(int row) const { return Form->FileList->topLevelItem(row); }
    QString Repaired() const { return File(QStringLiteral("good_fixed.stl")); }

    // Sends press, double-click and release to the viewport, with the release reporting no buttons
    // held, as a real double click produces.
    void DoubleClick(int row)
    {
        QWidget* viewport = Form->FileList->viewport();
        const QPoint at = Form->FileList->visualItemRect(Entry(row)).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(viewport, &press);
        QMouseEvent twice(QEvent::MouseButtonDblClick, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(viewport, &twice);
        QMouseEvent release(QEvent::MouseButtonRelease, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(viewport, &release);
    }

    // Opens the list's context menu from the keyboard on entry row; takes
    // the preview entry when it is enabled. Returns whether it was.
    bool MenuOn(int row)
    {
        Form->FileList->setCurrentItem(Entry(row));
        bool enabled = false;
        bool seen = false;
        // The zero-delay timer fires inside the menu's own event loop while the popup is open.
        // Return takes the enabled preview action and Escape closes the menu, which lets sendEvent
        // return. If no popup appears, seen stays false.
        QTimer::singleShot(0, Form.get(), [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            seen = true;
            QAction* show = menu->findChild<QAction*>(QStringLiteral("actShowRecoveredMesh"));
            EXPECT_TRUE(show);
            EXPECT_EQ(show ? show->text() : QString(), SShowRecoveredMesh);
            enabled = show && show->isEnabled();
            if (enabled)
                menu->setActiveAction(show);
            QKeyEvent key(QEvent::KeyPress, enabled ? Qt::Key_Return : Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(menu, &key);
        });
        const QPoint at = Form->FileList->visualItemRect(Entry(row)).center();
        // The Keyboard reason with the entry's centre opens the menu on the current entry without
        // any mouse event.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, at, Form->FileList->viewport()->mapToGlobal(at));
        QApplication::sendEvent(Form->FileList->viewport(), &event);
        EXPECT_TRUE(seen);
        return enabled;
    }
};

TEST_F(BatchPreviewTest, DoubleClickOnARepairedEntryShowsItsTarget)
{
    DoubleClick(1);
    EXPECT_TRUE(Previews().isEmpty());
    DoubleClick(0);
    const QList<TPreviewForm*> previews = Previews();
    ASSERT_EQ(previews.size(), 1);
    EXPECT_EQ(previews[0]->FileName(), Repaired());
    ASSERT_TRUE(previewfixture::WaitUntil([&] { return previews[0]->Finished(); }));
    EXPECT_EQ(previews[0]->FacetCount(), 12u);
    // Again: the same window, not a second one.
    DoubleClick(0);
    // Comparing the pointer lists shows that the existing window was reused and no second one was
    // made.
    EXPECT_EQ(Previews(), previews);
}

TEST_F(BatchPreviewTest, EnterOnTheCurrentEntryShowsIt)
{
    Form->FileList->setFocus();
    // The failed row comes first: Enter on it must open nothing, and Enter on the repaired row
    // then opens exactly one preview.
    for (int row : {1, 0}) {
        Form->FileList->setCurrentItem(Entry(row));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(Form->FileList, &enter);
        EXPECT_EQ(Previews().size(), row == 0 ? 1 : 0);
    }
    ASSERT_EQ(Previews().size(), 1);
    EXPECT_EQ(Previews()[0]->FileName(), Repaired());
}

TEST_F(BatchPreviewTest, TheContextMenuOffersThePreviewForRepairedEntriesOnly)
{
    // On the failed entry the action is disabled, so the menu is dismissed with Escape and no
    // preview opens.
    EXPECT_FALSE(MenuOn(1));
    EXPECT_TRUE(Previews().isEmpty());
    EXPECT_TRUE(MenuOn(0));
    ASSERT_EQ(Previews().size(), 1);
    EXPECT_EQ(Previews()[0]->FileName(), Repaired());
}

}  // namespace

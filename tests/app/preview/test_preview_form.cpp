// The preview window where no OpenGL is to be had (the offscreen platform):
// the counts without the picture, files it cannot show, the keyboard.
#include "preview_fixtures.h"
#include "preview_wait.h"

#include "localization/PreviewStrings.h"
#include "localization/TarqStrings.h"
#include "platform/Format.h"
#include "preview/MeshView.h"
#include "preview/PreviewForm.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace previewfixture;

namespace {

// Fixture for the preview window tests; each test gets its own temporary folder, so the same file
// names can be used again in every test.
class PreviewFormTest : public ::testing::Test {
protected:
    // Deletes every preview window still open when a test ends; ShowMeshPreview is called with no
    // parent here, so nothing else would destroy these top-level windows before the next test.
    void TearDown() override
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TPreviewForm*>(w))
                delete w;
    }

    // Writes the bytes into the temporary folder and returns the path even when the write failed,
    // so a failed write shows as a test error while the test still runs on.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = FDir.filePath(name);
        EXPECT_TRUE(WriteFile(path, bytes));
        return path;
    }

    // The file is read while the caller goes on, so the labels only hold their final text once
    // Finished reports true; this waits for that before handing the form back.
    TPreviewForm* OpenAndWait(const QString& path)
    {
        TPreviewForm* form = ShowMeshPreview(nullptr, path);
        EXPECT_TRUE(WaitUntil([&] { return form->Finished(); }));
        return form;
    }

    QTemporaryDir FDir;
};

TEST_F(PreviewFormTest, WithoutOpenGLTheCountsAreShownAndTheMessageSaysWhy)
{
    // These checks describe a platform with no OpenGL; where it is present the form builds a view
    // and the expectations below no longer apply.
    ASSERT_FALSE(MeshViewOpenGLAvailable());
    // With 2 x 2 cells per face and two facets per cell the box has 6 x 4 x 2 = 48 facets;
    // removing one leaves 47, and each of its three edges loses its partner, which gives the 3
    // open edges expected below.
    TFacets facets = Box({0, 0, 0}, {20, 10, 2.5f}, 2);
    facets.erase(facets.begin() + 3);
    TPreviewForm* form = OpenAndWait(Write("part_fixed.stl", StlBytes(facets)));

    // No view exists without OpenGL, yet the counts, the size and the open-edge check box are
    // still filled from the file.
    EXPECT_EQ(form->View(), nullptr);
    EXPECT_TRUE(form->labMessage->isVisible());
    EXPECT_EQ(form->labMessage->text(), SPreviewNoOpenGL);
    EXPECT_EQ(form->labFacets->text(), QStringLiteral("Facets: 47"));
    // The size is the extent of the box, maximum minus minimum on each axis: 20, 10 and 2.5.
    EXPECT_EQ(form->labSize->text(), QStringLiteral("Size: 20 x 10 x 2.5"));
    EXPECT_EQ(form->labOpenEdges->text(), QStringLiteral("Open edges (hole borders): 3"));
    EXPECT_EQ(form->OpenEdgeCount(), 3u);
    EXPECT_TRUE(form->chkOpenEdges->isChecked());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Recovered mesh - part_fixed.stl"));
}

TEST_F(PreviewFormTest, FilesItCannotShowGiveAMessageInsteadOfAPicture)
{
    // A folder with an STL name, so that opening it as a file fails at the read.
    ASSERT_TRUE(QDir(FDir.path()).mkdir("folder.stl"));
    struct {
        const char* Name;
        QString Path;
        const QString* Pattern;
    } cases[] = {
        {"zero facets", Write("zero.stl", StlBytes({})), &SPreviewNoFacets},
        {"missing", FDir.filePath("gone.stl"), &SPreviewReadError},
        {"a folder", FDir.filePath("folder.stl"), &SPreviewReadError},
        {"text STL", Write("text.stl", "solid x\nendsolid x\n"), &SPreviewNotBinary},
    };
    // Whatever the reason a file cannot be shown, every case must leave the counts empty and the
    // view controls disabled.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TPreviewForm* form = OpenAndWait(c.Path);
        // The expected message is the case's pattern with the file path filled in.
        EXPECT_EQ(form->labMessage->text(), Format(*c.Pattern, c.Path));
        EXPECT_TRUE(form->labMessage->isVisible());
        EXPECT_TRUE(form->labFacets->text().isEmpty());
        EXPECT_TRUE(form->labOpenEdges->text().isEmpty());
        EXPECT_FALSE(form->chkOpenEdges->isEnabled());
        EXPECT_FALSE(form->btnFit->isEnabled());
        // The QPointer turns null only once the form is destroyed, so after the deferred delete is
        // delivered it shows that Close deletes the window rather than hiding it.
        QPointer<TPreviewForm> alive(form);
        form->btnClose->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(alive.isNull());
    }
}

TEST_F(PreviewFormTest, EveryControlHasANameAndTheKeyboardReachesIt)
{
    TPreviewForm* form = OpenAndWait(Write("cube.stl", StlBytes(UnitCube())));
    // Keyboard focus only lands in an active window, so the form is activated before the check box
    // is focused.
    form->activateWindow();
    form->chkOpenEdges->setFocus();
    const QList<QWidget*> order = {form->chkOpenEdges, form->btnFit, form->btnClose};
    // Each step first checks that the current control holds the focus and has a non-blank
    // accessible name, then sends Tab to the focus widget to move on to the next control in the
    // list.
    for (qsizetype i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(order[i]->objectName().toStdString());
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(order[i]);
        ASSERT_TRUE(accessible);
        EXPECT_FALSE(accessible->text(QAccessible::Name).trimmed().isEmpty());
        EXPECT_TRUE(order[i]->hasFocus());
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget(), &tab);
    }
    // Space on the focused check box switches the open edges off.
    form->chkOpenEdges->setFocus();
    // A check box toggles when Space is released, so both the press and the release are sent.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(form->chkOpenEdges, &press);
    QApplication::sendEvent(form->chkOpenEdges, &release);
    EXPECT_FALSE(form->chkOpenEdges->isChecked());

    // Escape closes the window.
    QPointer<TPreviewForm> alive(form);
    // Escape is sent to a child button and still reaches the form, which closes and, once the
    // deferred delete is delivered, is destroyed.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(form->btnFit, &escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

TEST_F(PreviewFormTest, OneWindowPerFile)
{
    const QString a = Write("a.stl", StlBytes(UnitCube()));
    const QString b = Write("b.stl", StlBytes(UnitCube()));
    TPreviewForm* first = ShowMeshPreview(nullptr, a);
    // The same file named through "/./" gives back the first window, so paths are compared in
    // their cleaned form.
    EXPECT_EQ(ShowMeshPreview(nullptr, FDir.path() + QStringLiteral("/./a.stl")), first);
    TPreviewForm* other = ShowMeshPreview(nullptr, b);
    EXPECT_NE(other, first);
    // Once the first window is closed and its deferred delete delivered, asking for the same file
    // opens a new visible window whose FileName is the cleaned path.
    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TPreviewForm* again = ShowMeshPreview(nullptr, a);
    EXPECT_TRUE(again->isVisible());
    EXPECT_EQ(again->FileName(), a);
}

TEST_F(PreviewFormTest, OpenedFromADialogItOutlivesTheDialog)
{
    // The form ends up as a child of this stack widget, which is why the test deletes the form
    // itself before main leaves scope.
    QWidget main;
    auto* dialog = new QDialog(&main);
    auto* button = new QPushButton(dialog);
    // The button sits inside the dialog, yet the form takes the dialog's parent as its own parent,
    // neither the button nor the dialog, and stays a separate window.
    QPointer<TPreviewForm> form = ShowMeshPreview(button, Write("cube.stl", StlBytes(UnitCube())));
    EXPECT_EQ(form->parentWidget(), &main);
    EXPECT_TRUE(form->isWindow());
    // Deleting the dialog must leave the preview alive and visible.
    delete dialog;
    ASSERT_FALSE(form.isNull());
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(WaitUntil([&] { return form->Finished(); }));
    delete form;
}

TEST_F(PreviewFormTest, ClosingWhileReadingStopsTheWork)
{
    // Big enough that the read is still under way when the window is closed straight after
    // ShowMeshPreview returns.
    const QString big = Write("big.stl", StlBytes(Box({0, 0, 0}, {1, 1, 1}, 120)));  // 172800 facets
    QPointer<TPreviewForm> form = ShowMeshPreview(nullptr, big);
    // Closed before Finished; after the deferred delete the form is gone even though its read had
    // not ended.
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
    // Nothing arrives for the closed window afterwards.
    QCoreApplication::processEvents();
}

}  // namespace

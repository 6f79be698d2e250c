/*
 * Tests the message window in two forms: TMsgForm, the repair-success window with its title, Close
 * button, rich-text label and optional mesh button, and TTarqMsgForm, the generic information
 * window that takes its text through SetMessage. Windows are shown through ShowModal with a
 * TScriptedModal, whose Driver runs while the dialog is up and returns the modal result, so
 * layout, clicks and focus are checked on a live window. TShellRecorder captures what the form
 * hands to the shell instead of opening it.
 */
#include "support/MsgFrm.h"

#include "localization/SpecStrings.h"
#include "localization/TarqStrings.h"
#include "platform/Application.h"
#include "platform/Format.h"
#include "platform/ScriptedSeams.h"

#include "../platform/QtPrinters.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// The success message as the program builds it, so tests can check that the label ends with it.
QString SuccessText()
{
    return Format(SRepairSuccessMessage, QStringLiteral("/m/a.stl"), QStringLiteral("/m/a_fixed.stl"));
}

// Shows form as the program does and gives its client width and outer height while shown.
QSize ShownSize(TTarqMsgForm& form)
{
    // Sizes are read in the driver, which runs while the window is shown; its return of 0 becomes
    // the modal result.
    TScriptedModal modal;
    QSize size;
    modal.Driver = [&](QDialog* dialog) {
        // Height comes from frameGeometry, so the title bar and borders fall within the 110 pixels
        // that the height test adds to the label.
        size = QSize(dialog->width(), dialog->frameGeometry().height());
        return 0;
    };
    ShowModal(&form);
    return size;
}

// The generic window ignores text given to its constructor, leaving the label empty but still
// showing an icon.
TEST(MsgForm, SuccessWindowTakesItsTexts)
{
    TMsgForm form(nullptr, nullptr, nullptr, nullptr, SuccessText());
    EXPECT_EQ(form.windowTitle(), SRepairSuccessTitle);
    EXPECT_EQ(form.btnClose->text(), SCloseCaption);
    EXPECT_TRUE(form.labMsg->text().endsWith(SuccessText()));
    EXPECT_EQ(form.labMsg->textFormat(), Qt::RichText);

    TTarqMsgForm plain(nullptr, nullptr, nullptr, nullptr, "unused");
    EXPECT_EQ(plain.windowTitle(), MSG_CAP_INFORMATION);
    EXPECT_TRUE(plain.labMsg->text().isEmpty());
    EXPECT_FALSE(plain.imgIcon->pixmap().isNull());
}

// Only the label sets the height: outer height is label height + 110, and Close sits 16 pixels
// below the label, so a 20-pixel label gives a 130-pixel window.
TEST(MsgForm, HeightFollowsTheMessageWidthStays)
{
    TMsgForm shortForm(nullptr, nullptr, nullptr, nullptr, "<B>Done.</B>");
    const QSize shortSize = ShownSize(shortForm);
    EXPECT_EQ(shortSize.width(), TMsgForm::ClientWidth);
    EXPECT_EQ(shortSize.height(), shortForm.labMsg->height() + 110);
    EXPECT_EQ(shortForm.btnClose->y(), shortForm.labMsg->y() + shortForm.labMsg->height() + 16);

    QString paragraphs;
    for (int i = 0; i < 6; ++i)
        paragraphs += "A paragraph long enough to need more than one line in the message window, so that it "
                      "wraps.<BR><BR>";
    TMsgForm longForm(nullptr, nullptr, nullptr, nullptr, paragraphs);
    const QSize longSize = ShownSize(longForm);
    EXPECT_EQ(longSize.width(), TMsgForm::ClientWidth);
    // Six wrapping paragraphs grow the label past three one-line labels while its width stays
    // MessageWidth, so long text wraps instead of widening the window.
    EXPECT_GT(longForm.labMsg->height(), 3 * shortForm.labMsg->height());
    EXPECT_EQ(longSize.height(), longForm.labMsg->height() + 110);
    EXPECT_EQ(longSize.height() - shortSize.height(), longForm.labMsg->height() - shortForm.labMsg->height());
    EXPECT_EQ(longForm.labMsg->width(), TTarqMsgForm::MessageWidth);

    // The generic window keeps its own default width even for the long text.
    TTarqMsgForm generic(nullptr, nullptr, nullptr, nullptr, QString());
    generic.SetMessage(paragraphs);
    EXPECT_EQ(ShownSize(generic).width(), TTarqMsgForm::DefaultClientWidth);
}

TEST(MsgForm, ClickedLinkOpensThroughTheShellAndWindowStays)
{
    TShellRecorder shell;
    TMsgForm form(nullptr, nullptr, nullptr, nullptr,
                  "<a href=\"https://example.org/help?x=1\">Read more</a> about it.");
    bool visibleAfterClick = false;
    TScriptedModal modal;
    modal.Driver = [&](QDialog*) {
        // The link is the label's first text, so a point 4 pixels in at half the one-line label's
        // height lands on it.
        const QPoint at(4, form.labMsg->height() / 2);
        QMouseEvent press(QEvent::MouseButtonPress, at, form.labMsg->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, form.labMsg->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(form.labMsg, &press);
        QApplication::sendEvent(form.labMsg, &release);
        visibleAfterClick = form.isVisible();
        return 0;
    };
    ShowModal(&form);
    ASSERT_EQ(shell.Requests.size(), 1);
    EXPECT_EQ(shell.Requests[0].Verb, "open");
    EXPECT_EQ(shell.Requests[0].Target, "https://example.org/help?x=1");
    EXPECT_EQ(shell.Requests[0].Parent, &form);
    EXPECT_TRUE(visibleAfterClick);
}

// charFormat reports the character before the cursor, so position indexOf("link") + 1 = 7 reads
// the first letter of "link", and position 2 reads the "l" of "Plain".
TEST(MsgForm, LinksShowBoldAndUnderlined)
{
    TMsgForm form(nullptr, nullptr, nullptr, nullptr, "Plain <a href=\"https://example.org/\">link</a>");
    QTextDocument document;
    document.setHtml(form.labMsg->text());
    const QString text = document.toPlainText();
    ASSERT_EQ(text, "Plain link");
    QTextCursor cursor(&document);
    cursor.setPosition(text.indexOf("link") + 1);
    EXPECT_TRUE(cursor.charFormat().isAnchor());
    EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold);
    EXPECT_TRUE(cursor.charFormat().fontUnderline());
    cursor.setPosition(2);
    EXPECT_NE(cursor.charFormat().fontWeight(), QFont::Bold);
}

TEST(MsgForm, HelpKeyOpensTheHelpFile)
{
    TShellRecorder shell;
    SetApplicationHelpFile("/opt/tarq/Help/tarq_ENU.html");
    TMsgForm form(nullptr, nullptr, nullptr, nullptr, "x");
    ASSERT_NE(form.HelpContents, nullptr);
    EXPECT_EQ(form.HelpContents->shortcut(), QKeySequence(Qt::Key_F1));
    EXPECT_TRUE(form.actions().contains(form.HelpContents));
    // Triggering the action and calling FormHelp each make one request, hence two.
    form.HelpContents->trigger();
    EXPECT_TRUE(form.FormHelp());
    ASSERT_EQ(shell.Requests.size(), 2);
    EXPECT_EQ(shell.Requests[0].Target, "/opt/tarq/Help/tarq_ENU.html");
    EXPECT_EQ(shell.Requests[0].Verb, "open");
    // The help file is application-wide, so it is reset to keep it out of later tests.
    SetApplicationHelpFile(QString());
}

TEST(MsgForm, CloseAndEscapeGiveCancel)
{
    TMsgForm form(nullptr, nullptr, nullptr, nullptr, "x");
    TScriptedModal modal;
    modal.Driver = [&](QDialog* dialog) {
        form.btnClose->click();
        return dialog->result();
    };
    // Close and reject both end the loop with mrCancel, and the same form can be shown again
    // afterwards.
    EXPECT_EQ(ShowModal(&form), mrCancel);
    modal.Driver = [&](QDialog* dialog) {
        dialog->reject();
        return dialog->result();
    };
    EXPECT_EQ(ShowModal(&form), mrCancel);
}

TEST(MsgForm, SkinHoldersTakeTheCallersSkins)
{
    TbsCompressedStoredSkin dialogSkin{"QDialog { background: rgb(1, 2, 3); }"};
    TbsCompressedStoredSkin controlSkin{"QPushButton { color: rgb(4, 5, 6); }"};
    TbsSkinData formData, ctrlData;
    formData.CompressedStoredSkin = &dialogSkin;
    ctrlData.CompressedStoredSkin = &controlSkin;
    TbsSkinHint hint{"QToolTip { color: rgb(7, 8, 9); }"};
    // The form keeps the caller's stored-skin pointer, not a copy, so the skins, declared before
    // the form, must outlive it.
    TMsgForm form(nullptr, &formData, &ctrlData, &hint, "x");
    EXPECT_TRUE(form.styleSheet().contains("rgb(1, 2, 3)"));
    EXPECT_TRUE(form.styleSheet().contains("rgb(4, 5, 6)"));
    EXPECT_TRUE(form.styleSheet().contains("rgb(7, 8, 9)"));
    EXPECT_EQ(form.bsSkinMessage.SkinData->CompressedStoredSkin, &dialogSkin);
}

}  // namespace

// The success window's way to the mesh preview.
#include "localization/PreviewStrings.h"
#include "preview/PreviewForm.h"

#include <QAccessible>
#include <QTemporaryDir>

namespace {

// Without SetFixedFile the mesh button stays hidden even once the window has been shown.
TEST(MsgFormMesh, WithoutAFixedFileThereIsNoButton)
{
    TMsgForm form(nullptr, nullptr, nullptr, nullptr, SuccessText());
    ShownSize(form);
    EXPECT_FALSE(form.btnShowMesh->isVisibleTo(&form));
}

TEST(MsgFormMesh, ButtonBesideCloseShowsTheFixedFileInThePreview)
{
    QTemporaryDir dir;
    const QString fixed = dir.filePath(QStringLiteral("a_fixed.stl"));
    TMsgForm form(nullptr, nullptr, nullptr, nullptr, SuccessText());
    form.SetFixedFile(fixed);
    TScriptedModal modal;
    TPreviewForm* opened = nullptr;
    modal.Driver = [&](QDialog*) {
        EXPECT_TRUE(form.btnShowMesh->isVisible());
        EXPECT_EQ(form.btnShowMesh->text(), SShowRecoveredMesh);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(form.btnShowMesh);
        EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("Show the recovered mesh"));
        // On Close's line, to its left, not over it, inside the window.
        EXPECT_EQ(form.btnShowMesh->y(), form.btnClose->y());
        // QRect::right() is x + width - 1, so a right edge at most Close's x means the buttons do
        // not overlap.
        EXPECT_LE(form.btnShowMesh->geometry().right(), form.btnClose->x());
        EXPECT_GE(form.btnShowMesh->x(), 0);
        EXPECT_GE(form.btnShowMesh->width(), form.btnShowMesh->sizeHint().width());
        // Tab goes from it to Close.
        form.btnShowMesh->setFocus();
        EXPECT_EQ(form.btnShowMesh->nextInFocusChain(), form.btnClose);

        form.btnShowMesh->click();
        // The preview opens as its own top-level window, found by scanning the visible top-level
        // widgets.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* preview = qobject_cast<TPreviewForm*>(w); preview && preview->isVisible())
                opened = preview;
        return 0;
    };
    ShowModal(&form);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->FileName(), fixed);
    // Freed here so that the preview does not outlive the test.
    delete opened;
}

}  // namespace

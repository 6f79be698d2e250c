// The save dialog of the log: its check box, where it sits, how it is reached
// by keyboard, and the question before a file is replaced.
#include "support/logdlg.h"

#include "platform/ScriptedSeams.h"

#include "../platform/QtPrinters.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QKeyEvent>

namespace {

// Presses and releases Key on Widget, as the keyboard does.
void KeyClick(QWidget* widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

// Fixture for TSaveLogDialog, a file dialog in save mode with an extra panel that holds a
// system-information check box.
class SaveLogDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        // Starting in the temporary folder makes a typed bare name resolve to a path inside it.
        Dialog.setDirectory(FDir.path());
    }

    QString Path(const QString& name) const { return FDir.filePath(name); }

    // Types Name and presses Save, as a user does; the dialog's result.
    static int TypeAndSave(QDialog* dialog, const QString& name)
    {
        // These object names belong to the widget-based file dialog, which is used because
        // DontUseNativeDialog is set.
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        // EXPECT rather than ASSERT, since gtest's fatal assertions work only in functions
        // returning void; the early return handles the failure.
        EXPECT_NE(edit, nullptr);
        EXPECT_NE(buttons, nullptr);
        if (!edit || !buttons)
            return QDialog::Rejected;
        edit->setText(name);
        // Lets the dialog react to the new name before Save is pressed.
        QApplication::processEvents();
        buttons->button(QDialogButtonBox::Save)->click();
        // Accepted when the dialog took the name, Rejected when it stayed open or was refused.
        return dialog->result();
    }

    // Declared before Dialog, so both are constructed before it and destroyed after it. Messages
    // records each question and hands out queued answers; Modal.Driver is called with the shown
    // dialog, and its return value decides what Execute reports.
    TScriptedMessages Messages;
    TScriptedModal Modal;
    TSaveLogDialog Dialog;

private:
    QTemporaryDir FDir;
};

TEST_F(SaveLogDialogTest, TheCheckBoxStartsSetWithItsFixedCaptionAndHint)
{
    auto* panel = Dialog.findChild<QWidget*>(QStringLiteral("InfoPanel"));
    ASSERT_EQ(panel, Dialog.FPanel);
    auto* check = panel->findChild<QCheckBox*>(QStringLiteral("SystemInfoCheckBox"));
    ASSERT_EQ(check, Dialog.FSysInfoCheck);
    EXPECT_EQ(check->text(), QStringLiteral("Include S&ystem Information"));
    EXPECT_EQ(check->toolTip(), QStringLiteral("Include system information in the log file"));
    // Checked by default; SetIncludeSysInfo drives the box itself, not a separate flag.
    EXPECT_TRUE(Dialog.IncludeSysInfo());
    Dialog.SetIncludeSysInfo(false);
    EXPECT_FALSE(check->isChecked());
    EXPECT_FALSE(Dialog.IncludeSysInfo());
    EXPECT_EQ(Dialog.acceptMode(), QFileDialog::AcceptSave);
    EXPECT_TRUE(Dialog.testOption(QFileDialog::DontUseNativeDialog));

    // Screen readers hear the caption without its accelerator and the hint as description.
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(check);
    ASSERT_NE(a11y, nullptr);
    EXPECT_EQ(a11y->text(QAccessible::Name), QStringLiteral("Include System Information"));
    EXPECT_EQ(a11y->text(QAccessible::Description), QStringLiteral("Include system information in the log file"));
}

TEST_F(SaveLogDialogTest, TheCheckBoxSitsUnderTheFileBoxesSizedToItsCaptionAndFollowsThemByKeyboard)
{
    // A large font checks that the panel resizes to fit its caption rather than keeping a fixed
    // size.
    Dialog.setFont(QFont(Dialog.font().family(), 15));
    Modal.Driver = [&](QDialog* dialog) {
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        EXPECT_TRUE(name && types);
        if (!name || !types)
            return int(QDialog::Rejected);
        QCheckBox* check = Dialog.FSysInfoCheck;
        EXPECT_TRUE(check->isVisible());
        // Rectangles in the dialog's own coordinates, so the panel can be compared with the file
        // boxes.
        const QRect panel(Dialog.FPanel->mapTo(dialog, QPoint(0, 0)), Dialog.FPanel->size());
        const QRect nameBox(name->mapTo(dialog, QPoint(0, 0)), name->size());
        const QRect typeBox(types->mapTo(dialog, QPoint(0, 0)), types->size());
        // The panel's left edge lines up with the name box, its top sits at or below the type box,
        // and it stays inside the dialog.
        EXPECT_EQ(panel.left(), nameBox.left());
        EXPECT_GE(panel.top(), typeBox.bottom());
        EXPECT_LE(panel.bottom(), dialog->height());
        EXPECT_EQ(check->font().pointSize(), 15);
        EXPECT_EQ(Dialog.FPanel->size(), check->sizeHint());
        EXPECT_EQ(check->size(), check->sizeHint());

        // Tab from the type box reaches the check box; Space toggles it.
        dialog->activateWindow();
        QApplication::setActiveWindow(dialog);
        types->setFocus();
        KeyClick(types, Qt::Key_Tab);
        EXPECT_TRUE(check->hasFocus());
        KeyClick(check, Qt::Key_Space);
        EXPECT_FALSE(check->isChecked());
        // Rejecting keeps the toggled box state, as the checks after Execute show.
        return int(QDialog::Rejected);
    };
    EXPECT_FALSE(Dialog.Execute());
    EXPECT_TRUE(Dialog.FileName().isEmpty());
    EXPECT_FALSE(Dialog.IncludeSysInfo());
}

TEST_F(SaveLogDialogTest, ConfirmingANameGivesItsPathAndCancellingGivesNone)
{
    // A new file name, so no replace question is expected.
    Modal.Driver = [&](QDialog* dialog) { return TypeAndSave(dialog, QStringLiteral("fresh.log")); };
    ASSERT_TRUE(Dialog.Execute());
    EXPECT_EQ(Dialog.FileName(), Path(QStringLiteral("fresh.log")));
    EXPECT_TRUE(Messages.Asked.isEmpty());

    // Cancelling clears the name left by the earlier confirmed run.
    Modal.Driver = [](QDialog*) { return int(QDialog::Rejected); };
    EXPECT_FALSE(Dialog.Execute());
    EXPECT_TRUE(Dialog.FileName().isEmpty());
}

TEST_F(SaveLogDialogTest, AnExistingFileIsReplacedOnlyAfterYes)
{
    // An empty file is enough to make the name count as existing.
    QFile existing(Path(QStringLiteral("old.log")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.close();

    // No: the dialog stays open; the user then answers Yes.
    Messages.Answer({mrNo, mrYes});
    // The dialog's result after each Save press, filled in by the driver.
    int results[2] = {-1, -1};
    Modal.Driver = [&](QDialog* dialog) {
        results[0] = TypeAndSave(dialog, QStringLiteral("old.log"));
        EXPECT_TRUE(dialog->isVisible());
        results[1] = TypeAndSave(dialog, QStringLiteral("old.log"));
        // After the second press, the dialog's accepted result is returned from the modal run.
        return dialog->result();
    };
    ASSERT_TRUE(Dialog.Execute());
    EXPECT_EQ(results[0], int(QDialog::Rejected));
    EXPECT_EQ(results[1], int(QDialog::Accepted));
    EXPECT_EQ(Dialog.FileName(), Path(QStringLiteral("old.log")));
    // One question per Save press: a warning with Yes and No, parented to the dialog, naming the
    // file without its folder.
    ASSERT_EQ(Messages.Asked.size(), 2);
    EXPECT_EQ(Messages.Asked[0].Kind, TMsgDlgType::mtWarning);
    EXPECT_EQ(Messages.Asked[0].Text, QStringLiteral("old.log already exists.\nDo you want to replace it?"));
    EXPECT_EQ(Messages.Asked[0].Buttons, mbYesNo());
    EXPECT_EQ(Messages.Asked[0].Parent, &Dialog);
}

}  // namespace

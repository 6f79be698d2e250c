// The Options page: its values from and to the settings, the precision check,
// the folder browser and the change of language.
#include "mainwindow/TarqMain.h"

#include "localization/AppLang.h"
#include "localization/SpecStrings.h"
#include "localization/TarqStrings.h"
#include "platform/Format.h"
#include "platform/ModalShow.h"
#include "search/SearchFrm.h"
#include "settings/Setting.h"
#include "support/TarqPanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

void TTarqMainForm::LoadSettings()
{
    if (!FSetting)
        return;
    const TTarqSetting& framework = *FSetting;
    chkOpenFixed->setChecked(framework.OpenFixed);
    txtTempDir->setText(framework.TempDir);
    txtBufSize->setValue(framework.BufSize);
    chkAutoUpdate->setChecked(framework.AutoUpdate);
    SetLangComboBoxStr(cmbLang, framework.Language);
}

void TTarqMainForm::SaveSettings()
{
    if (!FSetting)
        return;
    TTarqSetting& framework = *FSetting;
    framework.OpenFixed = chkOpenFixed->isChecked();
    framework.TempDir = txtTempDir->text();
    framework.BufSize = txtBufSize->value();
    framework.AutoUpdate = chkAutoUpdate->isChecked();
    framework.Language = GetLangComboBoxInfo(cmbLang).LangStr;
}

bool TTarqMainForm::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == txtEpsilon && e->type() == QEvent::FocusOut) {
        // Leaving the box for another control of the window; the window losing
        // the focus as a whole, or a popup, is not leaving it.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && !FEpsilonCheckPending) {
            FEpsilonCheckPending = true;
            // Checked once the click that moved the focus is over, so that no
            // box opens in the middle of a button press.
            QTimer::singleShot(0, this, [this] {
                FEpsilonCheckPending = false;
                Guarded([this] { txtEpsilonExit(); });
            });
        }
    }
    if (watched == FileList && e->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(e);
        bool taken = false;
        Guarded([&] { taken = FileListKeyDown(key->key(), key->modifiers()); });
        if (taken)
            return true;
    }
    return QWidget::eventFilter(watched, e);
}

bool TTarqMainForm::txtEpsilonExit()
{
    bool ok = false;
    UserFormatLocale().toDouble(txtEpsilon->text().trimmed(), &ok);
    if (ok)
        return true;
    // Told once per change of the text: asking again at every leave would keep
    // the user from the rest of the window.
    if (FEpsilonReported)
        return false;
    FEpsilonReported = true;
    // Back to the box for a correction, unless the user is on the way to another
    // page (a page button, the footer) or already there.
    QWidget* going = QApplication::focusWidget();
    const bool stays = txtEpsilon->isVisible() && (!going || palOptionsTab->isAncestorOf(going));
    bsSkinMessage.MessageDlg(SInvalidFloatPointNumberError, TMsgDlgType::mtError, mbOKOnly());
    if (stays)
        txtEpsilon->setFocus(Qt::OtherFocusReason);
    return false;
}

void TTarqMainForm::btnMoreDirClick()
{
    QFileDialog dialog(this, SSelectTempDirectory);
    dialog.setObjectName(QStringLiteral("FolderBrowser"));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    const QFileInfo start(txtTempDir->text());
    dialog.setDirectory(start.isDir() ? start.absoluteFilePath() : QDir::rootPath());
    if (auto* newFolder = dialog.findChild<QToolButton*>(QStringLiteral("newFolderButton")))
        newFolder->hide();
    if (ShowModal(&dialog) != QDialog::Accepted)
        return;
    const QStringList chosen = dialog.selectedFiles();
    if (!chosen.isEmpty() && !chosen.first().isEmpty())
        txtTempDir->setText(QDir::toNativeSeparators(chosen.first()));
}

void TTarqMainForm::cmbLangChange()
{
    if (!CurrentAppLang)
        return;
    CurrentAppLang->SetCurLangInfo(GetLangComboBoxInfo(cmbLang));
    LoadLangStrings();
    ApplyLangStrings();
    if (SearchForm)
        SearchForm->InitUI();
    LanguageChanged();
}

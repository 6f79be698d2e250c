// The Batch Repair page: the list of files with their targets and statuses,
// its editing (dialog, drops, Delete keys), and the batch run.
#include "mainwindow/DialogFilter.h"
#include "mainwindow/TarqMain.h"

#include "localization/TarqStrings.h"
#include "platform/Format.h"
#include "platform/ModalShow.h"
#include "settings/Setting.h"
#include "support/FileDropTarget.h"
#include "support/TarqUtils.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace {

enum TColumn { ColSource = 0, ColTarget = 1, ColStatus = 2 };
constexpr int StatusRole = Qt::UserRole;
constexpr int KeyRole = Qt::UserRole + 1;

// Two sources name the same entry when they are equal ignoring letter case,
// as the user's locale compares them; canonically equal spellings count as
// equal too. One key per source lets a lookup replace a walk over the list.
QString SourceKey(const QString& path)
{
    return path.normalized(QString::NormalizationForm_C).toCaseFolded();
}

QString StatusText(TBatchStatus status)
{
    switch (status) {
    case TBatchStatus::Successful:
        return SStatusSuccess;
    case TBatchStatus::Failed:
        return SStatusFailed;
    case TBatchStatus::Aborted:
        return SStatusAborted;
    case TBatchStatus::Skipped:
        return SStatusSkipped;
    case TBatchStatus::NotRepaired:
        break;
    }
    return SStatusNotRepaired;
}

QString StripMnemonic(QString caption)
{
    // "&&" is a literal ampersand; a single one marks the access key.
    caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    caption.remove(u'&');
    caption.replace(u'\x01', u'&');
    return caption;
}

} // namespace

// ---- the list ------------------------------------------------------------------------

void TTarqMainForm::ConnectBatchList()
{
    // The keys follow the list whoever changes it, so they cannot drift from it.
    QAbstractItemModel* model = FileList->model();
    connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent, int first, int last) {
        if (parent.isValid())
            return;
        for (int row = first; row <= last; ++row) {
            QTreeWidgetItem* item = FileList->topLevelItem(row);
            const QString key = SourceKey(item->text(ColSource));
            item->setData(ColSource, KeyRole, key);
            FBatchKeys.insert(key);
        }
    });
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex& parent, int first, int last) {
                if (parent.isValid())
                    return;
                for (int row = first; row <= last; ++row)
                    FBatchKeys.remove(FileList->topLevelItem(row)->data(ColSource, KeyRole).toString());
            });
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        FBatchKeys.clear();
        for (int row = 0; row < FileList->topLevelItemCount(); ++row)
            FBatchKeys.insert(FileList->topLevelItem(row)->data(ColSource, KeyRole).toString());
    });

    FileList->installEventFilter(this);
    auto* drop = new TFileDropTarget(FileList->viewport());
    drop->setObjectName(QStringLiteral("FileListDropTarget"));
    // The list only changes through its buttons, so drops follow them.
    drop->Accepting = [this] { return btnAddFiles->isEnabled(); };
    drop->OnDropFiles = [this](const QStringList& files) { Guarded([&] { FileListDropFiles(files); }); };
}

void TTarqMainForm::AddFileToList(const QString& Path)
{
    if (FBatchKeys.contains(SourceKey(Path))) {
        bsSkinMessage.MessageDlg(SFileExistInList, TMsgDlgType::mtError, mbOKOnly());
        return;
    }
    auto* item = new QTreeWidgetItem;
    item->setText(ColSource, Path);
    item->setText(ColTarget, GetDefaultDstFileName(Path));
    item->setData(ColStatus, StatusRole, static_cast<int>(TBatchStatus::NotRepaired));
    item->setText(ColStatus, StatusText(TBatchStatus::NotRepaired));
    FileList->addTopLevelItem(item);
}

TBatchStatus TTarqMainForm::BatchEntryStatus(int Index) const
{
    const QTreeWidgetItem* item = FileList->topLevelItem(Index);
    return item ? static_cast<TBatchStatus>(item->data(ColStatus, StatusRole).toInt()) : TBatchStatus::NotRepaired;
}

void TTarqMainForm::SetBatchStatus(int Index, TBatchStatus Status)
{
    if (QTreeWidgetItem* item = FileList->topLevelItem(Index)) {
        item->setData(ColStatus, StatusRole, static_cast<int>(Status));
        item->setText(ColStatus, StatusText(Status));
    }
}

void TTarqMainForm::ApplyBatchStatusTexts()
{
    for (int row = 0; row < FileList->topLevelItemCount(); ++row)
        SetBatchStatus(row, BatchEntryStatus(row));
}

void TTarqMainForm::ApplyBatchAccessibleNames()
{
    FileList->setAccessibleName(StripMnemonic(labBatchFileListPrompt->text()).trimmed());
    for (QPushButton* button : {btnRepairFiles, btnAddFiles, btnSearchFiles, btnRemoveFiles, btnRemoveAll,
                                btnBatchSaveLog})
        button->setAccessibleName(StripMnemonic(button->text()));
    btnRepairFiles->setAccessibleDescription(SbtnBatchRepairTabHint);
    btnAddFiles->setAccessibleDescription(SbtnAddFilesHint);
    btnSearchFiles->setAccessibleDescription(SbtnSearchFilesHint);
    btnRemoveFiles->setAccessibleDescription(SbtnRemoveFilesHint);
    btnRemoveAll->setAccessibleDescription(SbtnRemoveAllHint);
    BatchGauge->setAccessibleName(labBatchProgress->text());
}

void TTarqMainForm::btnAddFilesClick()
{
    // Multiple selection for this call only; the dialog is shared with the
    // Repair page's browse button.
    const QFileDialog::FileMode mode = OpenDialog->fileMode();
    OpenDialog->setFileMode(QFileDialog::ExistingFiles);
    SetFilterIndex(OpenDialog, FSetting ? FSetting->OpenFilterIndex : 1);
    const int result = ShowModal(OpenDialog);
    OpenDialog->setFileMode(mode);
    if (result != QDialog::Accepted)
        return;
    if (FSetting)
        FSetting->OpenFilterIndex = FilterIndex(OpenDialog);
    for (const QString& file : OpenDialog->selectedFiles())
        AddFileToList(file);
}

void TTarqMainForm::btnSearchFilesClick() {}

void TTarqMainForm::btnRemoveFilesClick()
{
    for (int row = FileList->topLevelItemCount() - 1; row >= 0; --row) {
        QTreeWidgetItem* item = FileList->topLevelItem(row);
        if (item->isSelected())
            delete FileList->takeTopLevelItem(row);
    }
}

void TTarqMainForm::btnRemoveAllClick()
{
    FileList->clear();
}

bool TTarqMainForm::FileListKeyDown(int Key, Qt::KeyboardModifiers Shift)
{
    if (Key != Qt::Key_Delete)
        return false;
    if (Shift & Qt::ShiftModifier) {
        if (btnRemoveAll->isEnabled())
            btnRemoveAllClick();
    } else if (btnRemoveFiles->isEnabled()) {
        btnRemoveFilesClick();
    }
    return true;
}

void TTarqMainForm::FileListDropFiles(const QStringList& Files)
{
    for (const QString& file : Files)
        AddFileToList(file);
}

// ---- the batch run ---------------------------------------------------------------------

void TTarqMainForm::btnRepairFilesClick() {}

TBatchStatus TTarqMainForm::RepairBatchEntry(int, TBatchAnswers&)
{
    return TBatchStatus::NotRepaired;
}

void TTarqMainForm::MarkFileSkipped(int Index, const QString& Source)
{
    AddLogLine(SeparatorLine);
    AddLogLine(Format(SRepairSkip, QFileInfo(Source).fileName()));
    AddLogLine(SeparatorLine);
    AddLogLine(QString());
    SetBatchStatus(Index, TBatchStatus::Skipped);
}

void TTarqMainForm::MarkFileAborted(int Index, const QString& Source)
{
    AddLogLine(SeparatorLine);
    AddLogLine(Format(SRepairAbort, QFileInfo(Source).fileName()));
    AddLogLine(SeparatorLine);
    AddLogLine(QString());
    SetBatchStatus(Index, TBatchStatus::Aborted);
}

void TTarqMainForm::FinishBatch() {}

void TTarqMainForm::BatchTimerTimer()
{
    if (FInBatchRepair) {
        labBatchConsumedTime->setText(FormatElapsedTime(SConsumedTimeLabel, DateTimeNow() - FBatchStartTime));
        labBatchConsumedTime->adjustSize();
    }
}

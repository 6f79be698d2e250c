// The Batch Repair page: the list of files with their targets and statuses,
// its editing (dialog, drops, Delete keys), and the batch run.
#include "mainwindow/DialogFilter.h"
#include "mainwindow/TarqMain.h"

#include "localization/PreviewStrings.h"
#include "localization/SpecStrings.h"
#include "localization/TarqStrings.h"
#include "platform/Format.h"
#include "platform/ModalShow.h"
#include "preview/PreviewForm.h"
#include "settings/Setting.h"
#include "support/FileDropTarget.h"
#include "support/TarqUtils.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Keeps the Batch Repair list, a QTreeWidget of source, target and status rows, in step with
// FBatchKeys, a set of case-folded source keys that the model's insert, remove and reset signals
// update, so duplicate checks need no walk over the rows. Files reach the list only through
// AddFileToList, from the open dialog or from drops, and leave it through the remove buttons or
// the Delete keys. btnRepairFilesClick walks the rows in order through RepairBatchEntry, which
// asks its warnings with answers shared across the run, runs the repair and records the row's
// status. FinishBatch restores the idle page on both normal and exceptional exit. Rows whose
// status is Successful can open their target in the mesh preview.
enum TColumn { ColSource = 0, ColTarget = 1, ColStatus = 2 };
// The status is kept as an int under StatusRole and the shown text is derived from it, so
// ApplyBatchStatusTexts can redo the text in a new language without losing the status.
constexpr int StatusRole = Qt::UserRole;
// Holds the key computed when the row was inserted, so removal drops exactly the key that was
// added.
constexpr int KeyRole = Qt::UserRole + 1;

// Two sources name the same entry when they are equal ignoring letter case,
// as the user's locale compares them; canonically equal spellings count as
// equal too. One key per source lets a lookup replace a walk over the list.
QString SourceKey(const QString& path)
{
    return path.normalized(QString::NormalizationForm_C).toCaseFolded();
}

// NotRepaired, and any int under StatusRole that matches no listed case, both end at the final
// return and show SStatusNotRepaired.
QString StatusText(TBatchStatus status)
{
    switch (status) {
    case TBatchStatus::Successful: return SStatusSuccess;
    case TBatchStatus::Failed: return SStatusFailed;
    case TBatchStatus::Aborted: return SStatusAborted;
    case TBatchStatus::Skipped: return SStatusSkipped;
    case TBatchStatus::NotRepaired: break;
    }
    return SStatusNotRepaired;
}

QString StripMnemonic(QString caption)
{
    // "&&" is a literal ampersand; a single one marks the access key.
    caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    // The \x01 placeholder protects literal pairs from this removal; for example "Save &&Log"
    // becomes "Save &Log" and "&Add" becomes "Add".
    caption.remove(u'&');
    caption.replace(u'\x01', u'&');
    return caption;
}

}  // namespace

// ---- the list ------------------------------------------------------------------------

void TTarqMainForm::ConnectBatchList()
{
    // The keys follow the list whoever changes it, so they cannot drift from it.
    QAbstractItemModel* model = FileList->model();
    // rowsInserted fires once the rows are in place, so their source text can be read; only
    // top-level rows are entries, so child rows are ignored.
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
    // The "about to be" signal still lets the items be read, which the stored key needs; after
    // removal they would be gone.
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex& parent, int first, int last) {
                if (parent.isValid())
                    return;
                for (int row = first; row <= last; ++row)
                    FBatchKeys.remove(FileList->topLevelItem(row)->data(ColSource, KeyRole).toString());
            });
    // After a reset the set is rebuilt from the keys stored on the rows that remain; after clear()
    // no rows remain and the set ends empty.
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        FBatchKeys.clear();
        for (int row = 0; row < FileList->topLevelItemCount(); ++row)
            FBatchKeys.insert(FileList->topLevelItem(row)->data(ColSource, KeyRole).toString());
    });

    // Lets the form's eventFilter see the list's key presses, which is how the Delete keys reach
    // FileListKeyDown.
    FileList->installEventFilter(this);
    auto* drop = new TFileDropTarget(FileList->viewport());
    drop->setObjectName(QStringLiteral("FileListDropTarget"));
    // The list only changes through its buttons, so drops follow them.
    drop->Accepting = [this] { return btnAddFiles->isEnabled(); };
    // Dropped files take the same path as files picked in the dialog, so duplicate and empty-path
    // checks apply to them too.
    drop->OnDropFiles = [this](const QStringList& files) { Guarded([&] { FileListDropFiles(files); }); };
    // The preview wiring is set up here, once, together with the list's own connections.
    ConnectBatchPreview();
}

void TTarqMainForm::AddFileToList(const QString& Path)
{
    // No file named: nothing to repair.
    if (Path.isEmpty())
        return;
    // In a multi-file selection each duplicate shows its own error box, while the other files are
    // still added.
    if (FBatchKeys.contains(SourceKey(Path))) {
        bsSkinMessage.MessageDlg(SFileExistInList, TMsgDlgType::mtError, mbOKOnly());
        return;
    }
    auto* item = new QTreeWidgetItem;
    item->setText(ColSource, Path);
    // The target starts as the default derived from the source; the user does not choose it here.
    item->setText(ColTarget, GetDefaultDstFileName(Path));
    item->setData(ColStatus, StatusRole, static_cast<int>(TBatchStatus::NotRepaired));
    item->setText(ColStatus, StatusText(TBatchStatus::NotRepaired));
    // Adding the row fires rowsInserted, which registers its key, so no key is inserted in this
    // method.
    FileList->addTopLevelItem(item);
}

TBatchStatus TTarqMainForm::BatchEntryStatus(int Index) const
{
    const QTreeWidgetItem* item = FileList->topLevelItem(Index);
    // An index past the end yields NotRepaired rather than failing.
    return item ? static_cast<TBatchStatus>(item->data(ColStatus, StatusRole).toInt()) : TBatchStatus::NotRepaired;
}

void TTarqMainForm::SetBatchStatus(int Index, TBatchStatus Status)
{
    // An index past the end is ignored.
    if (QTreeWidgetItem* item = FileList->topLevelItem(Index)) {
        item->setData(ColStatus, StatusRole, static_cast<int>(Status));
        item->setText(ColStatus, StatusText(Status));
    }
}

void TTarqMainForm::ApplyBatchStatusTexts()
{
    // Re-setting each row to its own status only redoes the shown text, in the current language.
    for (int row = 0; row < FileList->topLevelItemCount(); ++row)
        SetBatchStatus(row, BatchEntryStatus(row));
}

void TTarqMainForm::ApplyBatchAccessibleNames()
{
    FileList->setAccessibleName(StripMnemonic(labBatchFileListPrompt->text()).trimmed());
    for (QPushButton* button :
         {btnRepairFiles, btnAddFiles, btnSearchFiles, btnRemoveFiles, btnRemoveAll, btnBatchSaveLog})
        button->setAccessibleName(StripMnemonic(button->text()));
    btnRepairFiles->setAccessibleDescription(SbtnBatchRepairTabHint);
    btnAddFiles->setAccessibleDescription(SbtnAddFilesHint);
    btnSearchFiles->setAccessibleDescription(SbtnSearchFilesHint);
    btnRemoveFiles->setAccessibleDescription(SbtnRemoveFilesHint);
    btnRemoveAll->setAccessibleDescription(SbtnRemoveAllHint);
    // The gauge's name copies the progress label, so it has to be set again whenever that label
    // changes, as the batch run also does.
    BatchGauge->setAccessibleName(labBatchProgress->text());
}

void TTarqMainForm::btnAddFilesClick()
{
    // Multiple selection for this call only; the dialog is shared with the
    // Repair page's browse button.
    const QFileDialog::FileMode mode = OpenDialog->fileMode();
    // The old mode is put back right after ShowModal, before the early return, so a cancelled
    // dialog restores it too.
    OpenDialog->setFileMode(QFileDialog::ExistingFiles);
    // No name left from an earlier visit: it would name nothing in this folder.
    ClearFileDialogName(OpenDialog);
    // Without settings the filter index falls back to 1.
    SetFilterIndex(OpenDialog, FSetting ? FSetting->OpenFilterIndex : 1);
    const int result = ShowModal(OpenDialog);
    OpenDialog->setFileMode(mode);
    if (result != QDialog::Accepted)
        return;
    // The chosen filter is remembered only when the dialog was accepted.
    if (FSetting)
        FSetting->OpenFilterIndex = FilterIndex(OpenDialog);
    for (const QString& file : OpenDialog->selectedFiles())
        AddFileToList(file);
}

void TTarqMainForm::btnRemoveFilesClick()
{
    // Walking from the end keeps the rows still to visit at their indices; for example with rows 1
    // and 2 selected, taking row 2 first leaves row 1 where it was.
    for (int row = FileList->topLevelItemCount() - 1; row >= 0; --row) {
        QTreeWidgetItem* item = FileList->topLevelItem(row);
        if (item->isSelected())
            delete FileList->takeTopLevelItem(row);
    }
}

void TTarqMainForm::btnRemoveAllClick()
{
    // clear() resets the model, and the modelReset handler then empties FBatchKeys.
    FileList->clear();
}

// Any Delete press is consumed (true) even when the matching button is disabled; every other key
// returns false and passes on. Shift+Delete removes all rows, plain Delete the selected ones.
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

void TTarqMainForm::btnRepairFilesClick()
{
    // While a batch runs, this button is its stop button: a Yes only raises FIsBatchStopping,
    // which the loop checks before the next entry and RepairBatchEntry reads to mark the running
    // entry aborted.
    if (FInBatchRepair) {
        if (bsSkinMessage.MessageDlg(SAbortBatchRepairWarning, TMsgDlgType::mtWarning, mbYesNo()) == mrYes)
            FIsBatchStopping = true;
        return;
    }
    // One repair at a time: the single repair keeps this button disabled, but
    // a click may still be queued.
    if (FInRepair)
        return;
    // The loop bound is fixed here, while the progress percent divides by the list's count at each
    // step.
    const int count = FileList->topLevelItemCount();
    if (count == 0) {
        bsSkinMessage.MessageDlg(SAddFileToList, TMsgDlgType::mtInformation, mbOKOnly());
        return;
    }

    FInBatchRepair = true;
    FIsBatchStopping = false;
    btnRepairFiles->setText(SStopRepairCaption);
    SetSkinElement(btnRepairFiles, QStringLiteral("stopbutton"));
    btnRepair->setEnabled(false);
    ClearLog();
    // One set of answers serves the whole run, so a "to all" answer holds for later entries and a
    // Cancel ends the run.
    TBatchAnswers answers;
    SetInputControlsEnabled(false);
    FBatchStartTime = DateTimeNow();
    BatchTimer->start();
    int successful = 0;
    FBatchRepairAgainOffers = 0;
    try {
        BatchGauge->setValue(0);
        labBatchProgress->setText(Format(SGaugePercentCompleted, 0u));
        labBatchProgress->adjustSize();
        BatchGauge->setAccessibleName(labBatchProgress->text());
        labBatchConsumedTime->setText(FormatElapsedTime(SConsumedTimeLabel, 0));
        labBatchConsumedTime->adjustSize();
        // Statuses left from an earlier run are cleared before any entry starts.
        for (int row = 0; row < count; ++row)
            SetBatchStatus(row, TBatchStatus::NotRepaired);
        AddLogLine(SBatchRepairStart);
        AddLogLine(SeparatorLine);
        AddLogLine(Format(SBatchRepairFileCount, count));
        AddLogLine(SeparatorLine);
        AddLogLine(QString());

        for (int row = 0; row < count; ++row) {
            if (FIsBatchStopping)
                break;
            const TBatchStatus status = RepairBatchEntry(row, answers);
            // A Cancel leaves the loop at once, without a progress update for this entry.
            if (answers.Cancel)
                break;
            // Skipped entries do not move the gauge; the next repaired entry sets it from its own
            // row. For example with 4 rows and row 1 skipped, the gauge goes 25% then 75%.
            if (status == TBatchStatus::Skipped)
                continue;
            if (status == TBatchStatus::Successful)
                ++successful;
            if (FileList->topLevelItemCount() > 0)
                SetProgress(static_cast<int>((row + 1) * 100.0 / FileList->topLevelItemCount()), BatchGauge,
                            labBatchProgress);
            // Handling events between entries lets a stop click and the timer's ticks get through.
            QCoreApplication::processEvents();
        }
        // The gauge ends at 100% even after a stop or a Cancel.
        SetProgress(100, BatchGauge, labBatchProgress);
    } catch (...) {
        FinishBatch();
        EnsureIdleAfterRepair();
        throw;
    }
    FinishBatch();

    const QString repaired = Format(SNumberOfFilesRepaired, successful);
    AddLogLine(repaired);
    QString box = repaired;
    // The salvage hint is added to the box only when at least one entry got a repair-again offer.
    if (FBatchRepairAgainOffers > 0)
        box += u' ' + Format(SBatchSalvageRecommended, FBatchRepairAgainOffers);
    bsSkinMessage.MessageDlg(box, TMsgDlgType::mtInformation, mbOKOnly());
    EnsureIdleAfterRepair();
}

// The idle state of the page and the batch trailer, however the run ended.
void TTarqMainForm::FinishBatch()
{
    // Clearing both flags here also discards a stop request that arrived too late to matter.
    FInBatchRepair = false;
    FIsBatchStopping = false;
    btnRepairFiles->setText(SStartRepairCaption);
    SetSkinElement(btnRepairFiles, QStringLiteral("startbutton"));
    btnRepair->setEnabled(true);
    SetInputControlsEnabled(true);
    BatchTimer->stop();
    // An entry left in the middle by an exception must not keep the Repair
    // page believing a repair runs.
    if (FInRepair)
        EndRepair();
    AddLogLine(SeparatorLine);
    // The elapsed time is measured from FBatchStartTime, set when the run began.
    AddLogLine(FormatElapsedTime(SBatchConsumedTime, DateTimeNow() - FBatchStartTime));
    AddLogLine(SeparatorLine);
    AddLogLine(SBatchRepairEnd);
    AddLogLine(SeparatorLine);
}

// The checks run in this order: target extension, target folder, existing target, free space; a
// declined question returns before any repair. Returns the status the entry ends with, and
// NotRepaired for an index past the end.
TBatchStatus TTarqMainForm::RepairBatchEntry(int Index, TBatchAnswers& Answers)
{
    const QTreeWidgetItem* item = FileList->topLevelItem(Index);
    if (!item)
        return TBatchStatus::NotRepaired;
    const QString source = item->text(ColSource);
    const QString target = item->text(ColTarget);
    const QString targetName = QFileInfo(target).fileName();
    const QString expandedTarget = QFileInfo(target).absoluteFilePath();

    enum class TAnswer { Proceed, Skip, Cancel };
    // Each warning kind has its own yes-to-all and no-to-all flags, while Cancel is shared; Cancel
    // logs the entry as aborted, a No logs it as skipped.
    const auto ask = [&](TBatchAnswers::TKind kind, const QString& text) {
        const bool proceed
            = ConfirmOverwrite(&bsSkinMessage, text, Answers.YesToAll[kind], Answers.NoToAll[kind], Answers.Cancel);
        if (Answers.Cancel) {
            MarkFileAborted(Index, source);
            return TAnswer::Cancel;
        }
        if (!proceed) {
            MarkFileSkipped(Index, source);
            return TAnswer::Skip;
        }
        return TAnswer::Proceed;
    };
    // Maps a declined answer to the status the entry was already marked with.
    const auto declined
        = [&](TAnswer answer) { return answer == TAnswer::Cancel ? TBatchStatus::Aborted : TBatchStatus::Skipped; };

    // Warning 2: the target's extension.
    if (!IsValidDstFileExt(target)) {
        if (const TAnswer answer = ask(TBatchAnswers::DstFileExt, Format(SDstFileExtWarning, targetName));
            answer != TAnswer::Proceed)
            return declined(answer);
    }
    // Warning 4: the target's folder.
    const QString folder = QFileInfo(expandedTarget).absolutePath();
    // The folder is created only after the user agreed; if creating it fails, the entry is
    // skipped, not aborted, and the run goes on.
    if (!QFileInfo(folder).isDir()) {
        if (const TAnswer answer = ask(TBatchAnswers::PathNotExist, Format(SPathNotExistWarning, folder, targetName));
            answer != TAnswer::Proceed)
            return declined(answer);
        if (!QDir().mkpath(folder)) {
            bsSkinMessage.MessageDlg(Format(SCreateDirError, folder), TMsgDlgType::mtError, mbOKOnly());
            MarkFileSkipped(Index, source);
            return TBatchStatus::Skipped;
        }
    }
    // Warning 1: overwriting.
    if (DstFileExists(target)) {
        if (const TAnswer answer = ask(TBatchAnswers::FileExist, Format(SFileExistWarning, targetName));
            answer != TAnswer::Proceed)
            return declined(answer);
    }
    // Warning 3: free space.
    if (!HasEnoughFreeSpace(source, target)) {
        if (const TAnswer answer
            = ask(TBatchAnswers::FreeSpace, Format(SFreeSpacesNotEnoughForDstWarning, DriveOf(expandedTarget), target));
            answer != TAnswer::Proceed)
            return declined(answer);
    }

    // BeginRepair and EndRepair bracket the single-repair engine, so the Repair page's running
    // state covers this entry.
    BeginRepair(source, target);
    const bool success = RunRepair(source, target);
    WriteRepairEndLog();
    // Either stop flag counts: the single repair's own or the batch's.
    const bool aborted = FIsStopping || FIsBatchStopping;
    QString msg;
    bool plain = true;
    GetResultMessage(source, target, success, aborted, msg, plain);
    // An empty or blank result message adds no log line.
    if (!msg.trimmed().isEmpty())
        AddLogLine(MessageToLogText(msg));
    // No question in a batch: the result in the log says it, the count box sums it up.
    if (QString question; !aborted && GetRepairAgainOffer(source, target, question))
        ++FBatchRepairAgainOffers;
    AddLogLine(SeparatorLine);
    AddLogLine(QString());
    EndRepair();

    // A stopped run wrote only part of what it could have: it is aborted,
    // even when the engine had already written some facets.
    const TBatchStatus status
        = aborted ? TBatchStatus::Aborted : (success ? TBatchStatus::Successful : TBatchStatus::Failed);
    // Declined entries got their status in MarkFileSkipped or MarkFileAborted; here only entries
    // that ran get one.
    SetBatchStatus(Index, status);
    return status;
}

void TTarqMainForm::MarkFileSkipped(int Index, const QString& Source)
{
    AddLogLine(SeparatorLine);
    // The log names the source by file name only, without its folder.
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

void TTarqMainForm::BatchTimerTimer()
{
    // Ticks arriving outside a batch run leave the label alone.
    if (FInBatchRepair) {
        labBatchConsumedTime->setText(FormatElapsedTime(SConsumedTimeLabel, DateTimeNow() - FBatchStartTime));
        labBatchConsumedTime->adjustSize();
    }
}

// ---- the preview of repaired entries -------------------------------------------------

void TTarqMainForm::ConnectBatchPreview()
{
    // Only Successful rows yield a target; any other row, or no row, yields an empty string, which
    // both handlers below take as nothing to show.
    const auto repairedTarget = [](const QTreeWidgetItem* item) {
        if (!item || static_cast<TBatchStatus>(item->data(ColStatus, StatusRole).toInt()) != TBatchStatus::Successful)
            return QString();
        return QFileInfo(item->text(ColTarget)).absoluteFilePath();
    };
    // Activation is a double click, or Enter on the current entry.
    connect(FileList, &QTreeWidget::itemActivated, this, [this, repairedTarget](QTreeWidgetItem* item) {
        const QString target = repairedTarget(item);
        if (!target.isEmpty())
            Guarded([&] { ShowMeshPreview(this, target); });
    });
    FileList->setContextMenuPolicy(Qt::CustomContextMenu);
    // A click away from any row, as with the menu key, falls back to the current row; the menu is
    // always shown, with its action disabled when there is nothing to show.
    connect(FileList, &QWidget::customContextMenuRequested, this, [this, repairedTarget](const QPoint& at) {
        QTreeWidgetItem* item = FileList->itemAt(at);
        if (!item)
            item = FileList->currentItem();  // the menu key: the current entry
        const QString target = repairedTarget(item);
        QMenu menu(FileList);
        menu.setObjectName(QStringLiteral("FileListMenu"));
        QAction* show = menu.addAction(SShowRecoveredMesh);
        show->setObjectName(QStringLiteral("actShowRecoveredMesh"));
        show->setEnabled(!target.isEmpty());
        // The preview opens only when the chosen action is this one and a target exists.
        if (menu.exec(FileList->viewport()->mapToGlobal(at)) == show && !target.isEmpty())
            Guarded([&] { ShowMeshPreview(this, target); });
    });
}

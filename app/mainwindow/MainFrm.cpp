/*
 * Fills in the STL product's side of the framework window. It adds the salvage option to the
 * options page, names and checks targets, checks free space through a replaceable probe, runs the
 * engine on a worker thread while pumping events, and builds result texts from what that run left
 * in FLastRun. RunRepair must come before GetSuccessMessage, GetResultMessage, SalvageLikely and
 * GetRepairAgainOffer, which all read FLastRun. FSalvageOnce, set by PrepareRepairAgain, forces
 * salvage for one run. RunRepair clears it once the worker exists, and EndRepair clears it again.
 */
#include "mainwindow/MainFrm.h"

#include "localization/AppLang.h"
#include "localization/PreviewStrings.h"
#include "localization/SpecLoadStr.h"
#include "localization/SpecStrings.h"
#include "localization/TarqStrings.h"
#include "platform/Format.h"
#include "platform/Registry.h"
#include "repair/MainThread.h"
#include "settings/Setting.h"
#include "support/MsgFrm.h"
#include "support/TarqPanel.h"
#include "support/TarqUtils.h"

#include <QCheckBox>
#include <QColor>
#include <QPalette>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStorageInfo>

#include <memory>

// IsValidDstFileExt splits this on ';' and trims each entry, so more extensions can be listed
// here.
const QString ValidDstFileExts = QStringLiteral(".stl");

namespace {

// Returns nullopt when the volume is unknown or not ready. HasEnoughFreeSpace then lets the run go
// ahead.
std::optional<int64_t> BytesAvailable(const QString& path)
{
    // The target's folder may not exist yet; its nearest existing parent is on
    // the same file system as it will be.
    QFileInfo info(path);
    QDir dir = info.absoluteDir();
    // Climbs until it reaches a folder that exists or the root. A failed cdUp ends the climb, and
    // the folder reached so far is used.
    while (!dir.exists() && !dir.isRoot())
        if (!dir.cdUp())
            break;
    const QStorageInfo storage(dir.absolutePath());
    if (!storage.isValid() || !storage.isReady())
        return std::nullopt;
    return storage.bytesAvailable();
}

// Gives what follows RemoveFileExt's result, that is, the extension with its dot. It is empty when
// RemoveFileExt removes nothing.
QString ExtensionWithDot(const QString& path)
{
    return path.mid(RemoveFileExt(path).size());
}

}  // namespace

// FreeSpaceProbe starts as the real volume query. The salvage box and its hint sit below the
// precision field on the options sub-page, and the tab order puts the box right after txtEpsilon.
TMainForm::TMainForm(const TMainFormStartup& Startup, QWidget* parent)
    : TTarqMainForm(Startup, parent), FreeSpaceProbe(BytesAvailable)
{
    chkSalvage = new QCheckBox(palOptionsSubTab);
    chkSalvage->setObjectName(QStringLiteral("chkSalvage"));
    chkSalvage->setGeometry(32, 150, 740, 22);
    // The hint stays on the page, so that it is read before the box is used.
    labSalvageHint = new QLabel(palOptionsSubTab);
    labSalvageHint->setObjectName(QStringLiteral("labSalvageHint"));
    labSalvageHint->setWordWrap(true);
    labSalvageHint->setGeometry(52, 176, 700, 60);
    QPalette hintPalette = labSalvageHint->palette();
    hintPalette.setColor(QPalette::WindowText, QColor(0x55, 0x55, 0x55));
    labSalvageHint->setPalette(hintPalette);
    QWidget::setTabOrder(txtEpsilon, chkSalvage);
    // Runs through Guarded, so an exception becomes a message box. chkSalvageClick greys out the
    // precision while salvage is on.
    connect(chkSalvage, &QCheckBox::toggled, this, [this] { Guarded([this] { chkSalvageClick(); }); });
}

// FormDestroy marks itself done, so the base destructor's own call to it returns at once.
TMainForm::~TMainForm()
{
    // The settings are saved with this class's own steps, which the
    // framework's destructor can no longer reach.
    FormDestroy();
}

void TMainForm::HandleEngineMessage(uint32_t Msg, const char16_t* Text, bool& Handled)
{
    // Handled stays true only for the two known messages; every other message is left to the
    // framework. A null Text is shown as an empty string.
    Handled = true;
    switch (Msg) {
    case EM_LOG: AddLogLine(Text ? QString::fromUtf16(Text) : QString()); break;
    case EM_SHOW_MESSAGE:
        bsSkinMessage.MessageDlg(Text ? QString::fromUtf16(Text) : QString(), TMsgDlgType::mtInformation, mbOKOnly());
        break;
    default: Handled = false; break;
    }
}

QString TMainForm::GetDefaultDstFileName(const QString& SrcFile)
{
    // For example, "model.stl" gives "model_fixed.stl": the suffix goes before the source's own
    // extension.
    return RemoveFileExt(SrcFile) + QStringLiteral("_fixed") + ExtensionWithDot(SrcFile);
}

bool TMainForm::IsValidDstFileExt(const QString& DstFile)
{
    // The comparison ignores case, so ".STL" passes. A name with no extension always fails.
    const QString ext = ExtensionWithDot(DstFile);
    if (ext.isEmpty())
        return false;
    for (const QString& entry : ValidDstFileExts.split(u';', Qt::SkipEmptyParts))
        if (ext.compare(entry.trimmed(), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool TMainForm::HasEnoughFreeSpace(const QString& SrcFile, const QString& DstFile)
{
    // With no probe set, or a probe that cannot tell, the check passes rather than blocking the
    // repair.
    const std::optional<int64_t> available
        = FreeSpaceProbe ? FreeSpaceProbe(QFileInfo(DstFile).absoluteFilePath()) : std::nullopt;
    if (!available)
        return true;
    const int64_t size = GetSrcFileSize(SrcFile);
    // Requires the source size plus 1% (integer division). A 1,000,000-byte source needs 1,010,000
    // bytes free. A missing source counts as 0 bytes.
    return *available >= size + size / 100;
}

bool TMainForm::RunRepair(const QString& SrcFile, const QString& DstFile)
{
    // Facts from the previous run are cleared first, so a run that fails early reports nothing
    // stale.
    FLastRun = TRunFacts();
    FLastDstFile = DstFile;
    const auto thread = std::make_unique<TMainThread>(this, SrcFile, DstFile);
    // Cleared after the worker is built and before its mode is read. FLastRun.Salvage records the
    // mode the worker actually holds.
    FSalvageOnce = false;
    FLastRun.Salvage = thread->Mode() == KALVO_MODE_SALVAGE;
    thread->start(QThread::TimeCriticalPriority);
    // Sleeps until the worker ends or something arrives for the window; the
    // worker's messages are handled in here, and so is the stop button.
    while (!thread->Executed()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // While stop is requested, Terminate is called on every pass. The loop still waits for
        // Executed before leaving.
        if (IsStopRequested())
            thread->Terminate();
    }
    // Called once more in every case. wait then joins the thread, so the counts below are read
    // only after it has finished.
    thread->Terminate();
    thread->wait();
    FLastRun.Facets = thread->FacetCount();
    FLastRun.Source = thread->SourceFacts();
    // The engine still says facets were written when only their count could
    // not be written back: that target is no repaired file.
    return thread->IsSuccessful() && !thread->EngineError();
}

QString TMainForm::GetSuccessMessage(const QString& SrcFile, const QString& DstFile)
{
    // The names go into markup, so they are escaped: a name is shown, never obeyed.
    QString msg = Format(SRepairSuccessMessage, QFileInfo(SrcFile).fileName().toHtmlEscaped(),
                         QFileInfo(DstFile).fileName().toHtmlEscaped());
    // Added only when the engine reported a count. Salvage runs use their own wording.
    if (FLastRun.Facets)
        msg += Format(FLastRun.Salvage ? SRepairFacetCountSalvage : SRepairFacetCount, double(*FLastRun.Facets))
                   .toHtmlEscaped()
            + QStringLiteral("<BR><BR>");
    return msg;
}

void TMainForm::GetResultMessage(const QString& SrcFile, const QString& DstFile, bool Success, bool Aborted,
                                 QString& Msg, bool& Plain)
{
    // The base builds Msg and decides Plain. Aborted runs get nothing more.
    TTarqMainForm::GetResultMessage(SrcFile, DstFile, Success, Aborted, Msg, Plain);
    if (Aborted)
        return;
    QStringList facts;
    // Source-format explanations are added only for failed runs whose source was examined without
    // a read error. A binary source adds none.
    if (!Success && FLastRun.Source && FLastRun.Source->readError.empty()) {
        switch (FLastRun.Source->format) {
        case meshwright::FileFormat::TextStl: facts << SSrcTextStlError; break;
        case meshwright::FileFormat::Html: facts << SSrcHtmlError; break;
        case meshwright::FileFormat::OtherText: facts << SSrcOtherTextError; break;
        case meshwright::FileFormat::Empty: facts << SSrcEmptyError; break;
        case meshwright::FileFormat::HeaderOnly: facts << SSrcHeaderOnlyError; break;
        case meshwright::FileFormat::Binary: break;
        }
    }
    // Appended after success or failure alike whenever salvage looks likely to recover more. A
    // missing facet count is passed as 0.
    if (const std::optional<uint64_t> likely = SalvageLikely())
        facts << Format(SSalvageRecommended, double(FLastRun.Facets.value_or(0)), double(*likely), double(*likely));
    for (const QString& fact : facts)
        Msg += Plain ? u' ' + fact : fact.toHtmlEscaped() + QStringLiteral("<BR><BR>");
}

std::optional<uint64_t> TMainForm::SalvageLikely() const
{
    // No suggestion follows a salvage run, or a run whose source was never examined.
    if (FLastRun.Salvage || !FLastRun.Source)
        return std::nullopt;
    return meshwright::SalvageWouldRecover(FLastRun.Facets.value_or(0), *FLastRun.Source);
}

bool TMainForm::GetRepairAgainOffer(const QString&, const QString& DstFile, QString& Question)
{
    // Since SalvageLikely is empty after a salvage run, a run already in salvage mode is never
    // offered again.
    if (!SalvageLikely())
        return false;
    Question = Format(SRepairAgainInSalvagePrompt, QFileInfo(DstFile).fileName());
    return true;
}

void TMainForm::PrepareRepairAgain()
{
    FSalvageOnce = true;
}

void TMainForm::EndRepair()
{
    TTarqMainForm::EndRepair();
    // An offer taken up never outlives its repair, whatever ended it.
    FSalvageOnce = false;
}

uint32_t TMainForm::GetRepairMode()
{
    // Either the one-time flag or the option selects salvage; otherwise the run is strict.
    return FSalvageOnce || chkSalvage->isChecked() ? KALVO_MODE_SALVAGE : KALVO_MODE_STRICT;
}

QDialog* TMainForm::CreateSuccessForm(const QString& Msg)
{
    auto* form = new TMsgForm(this, &bsDialogSkinData, &bsSkinData, &bsSkinHint, Msg);
    // FLastDstFile is the target of the last RunRepair.
    form->SetFixedFile(FLastDstFile);
    return form;
}

void TMainForm::ReadLangStrings(const TLangIniFile* IniFile)
{
    TTarqMainForm::ReadLangStrings(IniFile);
    LoadSpecStrings(IniFile);
    LoadPreviewStrings(IniFile);
}

void TMainForm::ApplyLangStrings()
{
    TTarqMainForm::ApplyLangStrings();
    chkOpenFixed->setText(SOpenFixedFileOption);
    // The width is the larger of 560 and the text's size hint, capped 16 pixels short of the
    // parent's right edge. With the 797-wide sub-page and x 32, the cap is 749.
    chkOpenFixed->resize(std::min(chkOpenFixed->parentWidget()->width() - chkOpenFixed->x() - 16,
                                  std::max(560, chkOpenFixed->sizeHint().width())),
                         chkOpenFixed->height());
    labEpsilonPrompt->setText(SEpsilonPrompt);
    labEpsilonPrompt->adjustSize();
    chkSalvage->setText(SSalvageOption);
    chkSalvage->setToolTip(SSalvageHint);
    chkSalvage->setAccessibleDescription(SSalvageHint);
    labSalvageHint->setText(SSalvageHint);
    // The height is fitted to the wrapped text at the fixed width, because translations differ in
    // length.
    labSalvageHint->setFixedHeight(labSalvageHint->heightForWidth(labSalvageHint->width()));
}

void TMainForm::chkSalvageClick()
{
    // Salvage mode does not use the precision.
    txtEpsilon->setEnabled(!chkSalvage->isChecked());
}

void TMainForm::LoadSettings()
{
    // Any earlier settings object is replaced. The file is read before the framework's load runs,
    // then the product's fields are copied into the controls.
    delete FSetting;
    FSetting = new TSetting(Startup().ProgramPath);
    FSetting->LoadSetting();
    TTarqMainForm::LoadSettings();
    chkOpenFixed->setChecked(FSetting->OpenFixed);
    txtEpsilon->setText(FSetting->Epsilon);
    chkSalvage->setChecked(FSetting->Salvage);
    // Called directly because setChecked does not emit toggled when the state stays the same, so
    // the precision field's state would otherwise not follow.
    chkSalvageClick();
}

void TMainForm::SaveSettings()
{
    // Nothing to save when LoadSettings never ran, or when an earlier save already freed FSetting.
    if (!FSetting)
        return;
    TTarqMainForm::SaveSettings();
    FSetting->OpenFixed = chkOpenFixed->isChecked();
    FSetting->Epsilon = txtEpsilon->text();
    FSetting->Salvage = chkSalvage->isChecked();
    // The window is gone by now, but the user must learn that their changes are lost.
    if (!FSetting->SaveSetting())
        bsSkinMessage.MessageDlg(Format(SSaveSettingsError, RegistryFilePath(), FSetting->SaveError),
                                 TMsgDlgType::mtError, mbOKOnly());
    // Freed after saving, so a second call returns early.
    delete FSetting;
    FSetting = nullptr;
}

void TMainForm::GetSettingInfo(QStringList& Lines)
{
    Lines << QStringLiteral("Setting Information:");
    Lines << chkOpenFixed->text() + QStringLiteral(": ")
            + (chkOpenFixed->isChecked() ? QStringLiteral("Yes") : QStringLiteral("No"));
    Lines << labEpsilonPrompt->text() + u' ' + txtEpsilon->text();
    Lines << chkSalvage->text() + QStringLiteral(": ")
            + (chkSalvage->isChecked() ? QStringLiteral("Yes") : QStringLiteral("No"));
    Lines << labTempDir->text() + u' ' + txtTempDir->text();
    Lines << labBufSize->text() + u' ' + QString::number(txtBufSize->value());
    Lines << SeparatorLine;
    Lines << QStringLiteral("End of Setting Information");
    Lines << SeparatorLine;
}

void TMainForm::GetRepairOptionsStruct(TOptionsStruct* lpOptions)
{
    if (!lpOptions)
        return;
    lpOptions->Reserved = 0;
    // A fixed ID is used when no language object exists. The value is masked to 16 bits.
    lpOptions->wLangID
        = static_cast<uint16_t>((CurrentAppLang ? CurrentAppLang->CurLangInfo().LangID : 0x0409) & 0xFFFF);
    // Kept in a member so the UTF-16 pointer handed to the engine stays valid after this returns,
    // until the next call rereads txtEpsilon.
    FEpsilon = txtEpsilon->text();
    lpOptions->lpszEpsilon = reinterpret_cast<const char16_t*>(FEpsilon.utf16());
}

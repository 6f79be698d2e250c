/*
 * Downloads the installer inside the dialog itself, with no worker thread. The first showing posts
 * the deferred start event, so WMDeferredStart runs DownloadToFile only once the window is on
 * screen. Its pump callback repaints the byte count and runs the event loop, which lets Abort,
 * Escape and close requests be handled during the transfer. btnAbortClick sets FAbort,
 * UpdateProgress turns it into a false return, and the transfer stops. done() then ends the dialog
 * with mrOk or mrAbort.
 */
#include "update/DownloadFrm.h"

#include "localization/TarqStrings.h"
#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "platform/ModalResult.h"
#include "update/UpdateTransfer.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr int MessageLeft = 64;
constexpr int ButtonWidth = 100;
constexpr int ButtonHeight = 30;

}  // namespace

TDownloadForm::TDownloadForm(QWidget* AOwner, const TbsSkinData* FormSkinData, const TbsSkinData* CtrlSkinData,
                             const TbsSkinHint* SkinHint, const TbsSkinMessage* SkinMessage, const QString& URL,
                             const QString& FileName)
    : TUpdateDialog(AOwner, FormSkinData, CtrlSkinData, SkinHint), FSkinMessage(SkinMessage), FURL(URL),
      FFileName(FileName)
{
    setObjectName(QStringLiteral("DownloadForm"));
    // A title but no title-bar buttons: the way out is Abort.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(ClientWidth, ClientHeight);
    setWindowTitle(SDownloadFormTitle);

    imgIcon = CreateIcon();
    labMsg = CreateHtmlLabel("labMsg");
    labMsg->move(MessageLeft, 16);

    btnAbort = new QPushButton(SAbortCaption, this);
    btnAbort->setObjectName(QStringLiteral("btnAbort"));
    btnAbort->setDefault(true);
    btnAbort->setGeometry(ClientWidth - 16 - ButtonWidth, ClientHeight - 16 - ButtonHeight, ButtonWidth, ButtonHeight);
    connect(btnAbort, &QPushButton::clicked, this, &TDownloadForm::btnAbortClick);

    // Fills and sizes the label before the first showing, so it reads 0 bytes rather than being
    // empty.
    UpdateProgress(0);
}

bool TDownloadForm::UpdateProgress(int64_t Progress)
{
    // The address comes from the server: shown as text, never as markup.
    labMsg->setText(Format(SDownloadProgress, HtmlEscaped(FURL), static_cast<double>(Progress)));
    // Word wrap is on, so the height follows the text at the fixed width; a long address takes
    // more lines.
    labMsg->resize(MessageWidth, labMsg->heightForWidth(MessageWidth));
    return !FAbort;
}

void TDownloadForm::btnAbortClick()
{
    // MessageDlg runs a nested event loop and the pump keeps processing events, so a second click
    // or Escape can arrive while the question is open. FAsking drops such a press, and once FAbort
    // is set there is nothing left to ask.
    if (FAsking || FAbort)
        return;
    FAsking = true;
    // Used only when no skinned message box was passed in.
    const TbsSkinMessage own(this);
    const int answer
        = (FSkinMessage ? *FSkinMessage : own).MessageDlg(SAbortDownloadPrompt, TMsgDlgType::mtInformation, mbYesNo());
    FAsking = false;
    if (answer == mrYes)
        FAbort = true;
}

void TDownloadForm::showEvent(QShowEvent* event)
{
    TUpdateDialog::showEvent(event);
    if (TakeFirstShow())
        FormShow();
}

void TDownloadForm::FormShow()
{
    btnAbort->setFocus();
    QCoreApplication::postEvent(this, new QEvent(DeferredStartEvent()));
}

void TDownloadForm::WMDeferredStart()
{
    const TTransferResult result
        = DownloadToFile(FURL, FFileName, MaxInstallerSize, TTargetMode::CreateNew, [this](int64_t bytes, bool data) {
              // data is true only when the byte count changed since the last call, so a Yes given
              // during a pause in the data takes effect at the next chunk.
              if (data && !UpdateProgress(bytes)) {
                  QCoreApplication::processEvents();
                  return false;
              }
              QCoreApplication::processEvents();
              return true;
          });
    FIsSuccess = result.Ok;
    if (!result.Ok)
        qInfo("The installer was not downloaded from %s: %s", qUtf8Printable(FURL), qUtf8Printable(result.Error));
    done(FIsSuccess ? mrOk : mrAbort);
}

void TDownloadForm::reject()
{
    // Escape presses Abort.
    btnAbortClick();
}

void TDownloadForm::closeEvent(QCloseEvent* event)
{
    // Only done() ends the dialog; a close from outside is a press of Abort.
    if (isVisible()) {
        // Ignoring the event keeps the window open until the transfer returns; a hidden dialog
        // accepts the close.
        event->ignore();
        btnAbortClick();
    }
}

/*
 * A fixed-size dialog that runs an update check when it is first shown. Showing posts a
 * deferred-start event, and WMDeferredStart lets the dialog paint, runs TWebUpdate's check, then
 * closes with any result set meanwhile, or mrCancel. During the check, Close only records mrClose,
 * which WMDeferredStart then ends with; at other times Close ends the dialog at once. An exception
 * from the check is shown in a message box and leaves the dialog open.
 */
#include "update/CheckUpdateFrm.h"

#include "localization/TarqStrings.h"
#include "platform/MessageBox.h"
#include "platform/ModalResult.h"
#include "update/WebUpdate.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

#include <exception>

namespace {

constexpr int MessageLeft = 64;
constexpr int ButtonWidth = 100;
constexpr int ButtonHeight = 30;

}  // namespace

TCheckUpdateForm::TCheckUpdateForm(QWidget* AOwner, const TbsSkinData* FormSkinData, const TbsSkinData* CtrlSkinData,
                                   const TbsSkinHint* SkinHint, const TbsSkinMessage* SkinMessage)
    : TUpdateDialog(AOwner, FormSkinData, CtrlSkinData, SkinHint), FFormSkinData(FormSkinData),
      FCtrlSkinData(CtrlSkinData), FSkinHint(SkinHint), FSkinMessage(SkinMessage)
{
    setObjectName(QStringLiteral("CheckUpdateForm"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(ClientWidth, ClientHeight);
    setWindowTitle(SCheckUpdateFormTitle);

    imgIcon = CreateIcon();
    labMsg = CreateHtmlLabel("labMsg");
    // The message wraps inside the window rather than running past its edge.
    const int messageWidth = ClientWidth - MessageLeft - 16;
    labMsg->setText(SCheckUpdatePrompt);
    labMsg->setGeometry(MessageLeft, 16, messageWidth, std::max(labMsg->heightForWidth(messageWidth), 32));

    btnClose = new QPushButton(SCloseCaption, this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);
    // The button sits in the bottom-right corner, 16 pixels from both edges.
    btnClose->setGeometry(ClientWidth - 16 - ButtonWidth, ClientHeight - 16 - ButtonHeight, ButtonWidth, ButtonHeight);
    connect(btnClose, &QPushButton::clicked, this, &TCheckUpdateForm::btnCloseClick);

    // The updater gets this dialog as its owner and the same skins.
    FWebUpdate = std::make_unique<TWebUpdate>(this, FormSkinData, CtrlSkinData, SkinHint, SkinMessage);
}

TCheckUpdateForm::~TCheckUpdateForm()
{
    // The updater is released here, before the base destructor deletes the dialog's child widgets.
    FormDestroy();
}

void TCheckUpdateForm::FormDestroy()
{
    FWebUpdate.reset();
}

void TCheckUpdateForm::showEvent(QShowEvent* event)
{
    TUpdateDialog::showEvent(event);
    // Only the first show starts a check.
    if (TakeFirstShow())
        FormShow();
}

void TCheckUpdateForm::FormShow()
{
    btnClose->setFocus();
    // Posted rather than run here so the show event finishes first.
    QCoreApplication::postEvent(this, new QEvent(DeferredStartEvent()));
}

void TCheckUpdateForm::WMDeferredStart()
{
    // Painted before the check starts.
    QCoreApplication::processEvents();
    if (FWebUpdate) {
        // While CheckUpdate runs, a Close click only records mrClose instead of ending the dialog.
        FChecking = true;
        try {
            FWebUpdate->CheckUpdate();
        } catch (const std::exception& e) {
            FChecking = false;
            // The dialog stays until the user closes it.
            const TbsSkinMessage own(this);
            (FSkinMessage ? *FSkinMessage : own)
                .MessageDlg(QString::fromUtf8(e.what()), TMsgDlgType::mtError, mbOKOnly());
            return;
        }
        FChecking = false;
    }
    // A result set during the check, such as mrClose, is kept; with none the dialog ends with
    // mrCancel.
    done(result() != mrNone ? result() : mrCancel);
}

void TCheckUpdateForm::btnCloseClick()
{
    if (FChecking)
        setResult(mrClose);
    else
        done(mrClose);
}

void TCheckUpdateForm::reject()
{
    // Escape and the title-bar close button take the same path as the Close button.
    btnCloseClick();
}

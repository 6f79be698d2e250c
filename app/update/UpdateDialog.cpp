/*
 * Base of the update dialogs. The constructor copies the owner's skins into the dialog's own
 * holders, applies them and adds the help action. Subclasses build widgets with CreateIcon and
 * CreateHtmlLabel, call TakeFirstShow from showEvent and post DeferredStartEvent, which event()
 * routes to their WMDeferredStart.
 */
#include "update/UpdateDialog.h"

#include "localization/TarqStrings.h"
#include "platform/Application.h"
#include "platform/Shell.h"
#include "support/TarqCtrlUtils.h"

#include <QAction>
#include <QLabel>
#include <QStyle>

namespace {

// WM_USER + 2000, as the main window's deferred start.
constexpr int DeferredStartMessage = 0x0400 + 2000;
constexpr int IconSize = 32;

}  // namespace

TUpdateDialog::TUpdateDialog(QWidget* AOwner, const TbsSkinData* FormSkinData, const TbsSkinData* CtrlSkinData,
                             const TbsSkinHint* SkinHint)
    : QDialog(AOwner)
{
    AssignSkinData(FormSkinData, &bsSkinData);
    AssignSkinData(CtrlSkinData, &bsCtrlSkinData);
    // Without a hint the default bsSkinHint stays.
    if (SkinHint)
        bsSkinHint = *SkinHint;
    ApplySkin(this, &bsSkinData, &bsCtrlSkinData, &bsSkinHint);

    HelpContents = AddHelpContentsAction(this);
    connect(HelpContents, &QAction::triggered, this, [this] { FormHelp(); });
}

bool TUpdateDialog::FormHelp()
{
    ShellOpen(ApplicationHelpFile(), QStringLiteral("open"), this);
    return true;
}

void TUpdateDialog::labMsgLinkClick(const QString& HRef)
{
    ShellOpen(HRef, QStringLiteral("open"), this);
}

QEvent::Type TUpdateDialog::DeferredStartEvent()
{
    // With QEvent::User at 1000 this gives 1000 + 1024 + 2000 = 4024, inside the range Qt keeps
    // for user event types.
    return static_cast<QEvent::Type>(QEvent::User + DeferredStartMessage);
}

QLabel* TUpdateDialog::CreateIcon()
{
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("imgIcon"));
    icon->setGeometry(16, 16, IconSize, IconSize);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, this).pixmap(IconSize, IconSize));
    icon->setAccessibleName(MSG_CAP_INFORMATION);
    return icon;
}

QLabel* TUpdateDialog::CreateHtmlLabel(const char* Name)
{
    auto* label = new QLabel(this);
    label->setObjectName(QString::fromLatin1(Name));
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The label opens no link itself; linkActivated hands each one to labMsgLinkClick.
    label->setOpenExternalLinks(false);
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(label, &QLabel::linkActivated, this, &TUpdateDialog::labMsgLinkClick);
    return label;
}

bool TUpdateDialog::TakeFirstShow()
{
    const bool pending = FShowPending;
    // Cleared on the first call, so only the first showing gets true.
    FShowPending = false;
    return pending;
}

bool TUpdateDialog::event(QEvent* e)
{
    if (e->type() == DeferredStartEvent()) {
        WMDeferredStart();
        // Consumed here, so QDialog never sees the custom type.
        return true;
    }
    return QDialog::event(e);
}

QString HtmlEscaped(const QString& Text)
{
    // Escapes <, >, & and the double quote; for example "a<b" becomes "a&lt;b".
    return Text.toHtmlEscaped();
}

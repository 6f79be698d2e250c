/*
 * An information dialog with an icon, a rich-text message whose links open through the shell, and
 * a Close button. The constructor copies the given skins into the dialog's own holders, places the
 * controls at fixed positions and sets the width. The message arrives later through SetMessage and
 * is measured only on show, when FormShow sizes the label, puts the button below it, fixes the
 * height and centres the dialog on its owner. The button, Escape and reject all end the dialog
 * with mrCancel, and F1 opens the application's help file.
 */
#include "support/TarqMgfm.h"

#include "localization/TarqStrings.h"
#include "platform/Application.h"
#include "platform/ModalResult.h"
#include "platform/MessageBox.h"
#include "platform/Shell.h"
#include "support/TarqCtrlUtils.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace {

constexpr int Margin = 16;
constexpr int IconSize = 32;
// The message column starts to the right of the icon, at 16 + 32 + 16 = 64 pixels from the left.
constexpr int MessageLeft = Margin + IconSize + Margin;
constexpr int CloseWidth = 132;
constexpr int CloseHeight = 30;

const QString LinkStyle = QStringLiteral("<style>a { font-weight: bold; text-decoration: underline; }</style>");

}  // namespace

TTarqMsgForm::TTarqMsgForm(QWidget* AOwner, const TbsSkinData* FormSkinData, const TbsSkinData* CtrlSkinData,
                           const TbsSkinHint* SkinHint, const QString& AMessage)
    : QDialog(AOwner), bsSkinMessage(this)
{
    // The message passed here is ignored; only SetMessage sets the text shown.
    Q_UNUSED(AMessage);
    setObjectName(QStringLiteral("TarqMsgForm"));
    // A fixed dialog frame with a title but no title-bar buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    // Only the stored skin and the string data are copied; the skin list and index are not, unlike
    // in AssignSkinData.
    if (FormSkinData) {
        bsSkinData.CompressedStoredSkin = FormSkinData->CompressedStoredSkin;
        bsSkinData.ResourceStrData = FormSkinData->ResourceStrData;
    }
    if (CtrlSkinData) {
        bsCtrlSkinData.CompressedStoredSkin = CtrlSkinData->CompressedStoredSkin;
        bsCtrlSkinData.ResourceStrData = CtrlSkinData->ResourceStrData;
    }
    if (SkinHint)
        bsSkinHint = *SkinHint;
    // The message holder points at the dialog's own member skin holders, so the copies above are
    // what its message boxes use.
    bsSkinMessage.SkinData = &bsSkinData;
    bsSkinMessage.CtrlSkinData = &bsCtrlSkinData;
    ApplySkin(this, &bsSkinData, &bsCtrlSkinData, &bsSkinHint);

    setWindowTitle(MSG_CAP_INFORMATION);

    imgIcon = new QLabel(this);
    imgIcon->setObjectName(QStringLiteral("imgIcon"));
    imgIcon->setGeometry(Margin, Margin, IconSize, IconSize);
    imgIcon->setPixmap(PaintMessageIcon(TMsgDlgType::mtInformation, IconSize));

    labMsg = new QLabel(this);
    labMsg->setObjectName(QStringLiteral("labMsg"));
    labMsg->setTextFormat(Qt::RichText);
    labMsg->setWordWrap(true);
    labMsg->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The label does not open links itself; linkActivated goes to labMsgLinkClick, which opens
    // them through the shell.
    labMsg->setOpenExternalLinks(false);
    labMsg->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The height starts at zero; FormShow sets it from the wrapped text once the font is final.
    labMsg->setGeometry(MessageLeft, Margin, MessageWidth, 0);
    connect(labMsg, &QLabel::linkActivated, this, &TTarqMsgForm::labMsgLinkClick);

    btnClose = new QPushButton(SCloseCaption, this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);
    btnClose->resize(CloseWidth, CloseHeight);
    connect(btnClose, &QPushButton::clicked, this, [this] { done(mrCancel); });

    HelpContents = AddHelpContentsAction(this);
    connect(HelpContents, &QAction::triggered, this, [this] { FormHelp(); });

    // This comes last because SetClientWidth moves btnClose, which must exist by then.
    SetClientWidth(DefaultClientWidth);
}

void TTarqMsgForm::SetClientWidth(int width)
{
    setFixedWidth(width);
    // The button's right edge lines up with the message column's right edge, at x = 64 +
    // MessageWidth - 132.
    btnClose->move(MessageLeft + MessageWidth - CloseWidth, btnClose->y());
    resize(width, height());
}

void TTarqMsgForm::SetMessage(const QString& Html)
{
    // The style block is prepended so every link in the message is drawn bold and underlined.
    labMsg->setText(LinkStyle + Html);
}

void TTarqMsgForm::FormShow()
{
    ensurePolished();
    // ensurePolished comes first so the style's font is in place before the wrapped height is
    // measured; a negative result is clamped to 0 below.
    const int messageHeight = labMsg->heightForWidth(MessageWidth);
    labMsg->setGeometry(MessageLeft, Margin, MessageWidth, std::max(messageHeight, 0));
    btnClose->setGeometry(btnClose->x(), labMsg->y() + labMsg->height() + 16, CloseWidth, CloseHeight);
    // The height is that of the whole window, title bar and frame included;
    // where the frame is not known yet (or there is none) it counts as zero.
    const int outerHeight = labMsg->height() + btnClose->height() + 80;
    const int frameExtra = std::max(0, frameGeometry().height() - geometry().height());
    // For a 40-pixel message the outer height is 40 + 30 + 80 = 150, and with a 30-pixel frame the
    // client height is 120. The floor is 8 pixels below the button: 16 + 40 + 16 + 30 + 8 = 110,
    // so 120 is used.
    const int clientHeight = std::max(outerHeight - frameExtra, btnClose->y() + btnClose->height() + 8);
    setFixedHeight(clientHeight);
    CenterOnOwner();
}

void TTarqMsgForm::CenterOnOwner()
{
    QWidget* owner = parentWidget();
    // With no owner the dialog centres on the screen's available area. With neither, the area is
    // invalid and the dialog stays where it is.
    const QRect area = owner ? owner->frameGeometry() : (screen() ? screen()->availableGeometry() : QRect());
    if (area.isValid())
        move(area.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
}

void TTarqMsgForm::showEvent(QShowEvent* event)
{
    // Layout runs before the base show event so the dialog appears at its final size and place.
    FormShow();
    QDialog::showEvent(event);
}

void TTarqMsgForm::labMsgLinkClick(const QString& HRef)
{
    ShellOpen(HRef, QStringLiteral("open"), this);
}

bool TTarqMsgForm::FormHelp()
{
    ShellOpen(ApplicationHelpFile(), QStringLiteral("open"), this);
    return true;
}

void TTarqMsgForm::reject()
{
    // Escape and the other close paths end with mrCancel, the same result as the Close button.
    done(mrCancel);
}

/*
 * Shows the program's modal message boxes and draws their icons and line breaks. MessageDlg2 fills
 * a TMessageRequest with the caption (the caller's, or the kind's from the active skin-text list),
 * the text, the buttons with their captions in display order, and the owner as parent. The request
 * goes to the installed answerer if there is one. Otherwise it goes to ShowDialog, which builds a
 * TMessageDialog, skins it and runs it with exec. The answerer is one function-local static shared
 * by every TbsSkinMessage, so SetAnswerer changes every box until it is swapped back.
 */
#include "platform/MessageBox.h"

#include "platform/SkinData.h"
#include "platform/SkinTextList.h"
#include "platform/TextBreak.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// Constructed on first use; an empty std::function means the real dialog is shown.
TMessageAnswerer& Answerer()
{
    static TMessageAnswerer answerer;
    return answerer;
}

struct TButtonInfo {
    const char* Name;  // name in the skin-text list
    const char16_t* English;
    int Result;
};

// The table is indexed by the enum value, so its rows must stay in the order of the TMsgDlgBtn
// enumerators, and button must be one of them.
const TButtonInfo& Info(TMsgDlgBtn button)
{
    static const TButtonInfo table[] = {
        {"MSG_BTN_YES", u"&Yes", mrYes},
        {"MSG_BTN_NO", u"&No", mrNo},
        {"MSG_BTN_OK", u"OK", mrOk},
        {"MSG_BTN_CANCEL", u"Cancel", mrCancel},
        {"MSG_BTN_ABORT", u"&Abort", mrAbort},
        {"MSG_BTN_RETRY", u"&Retry", mrRetry},
        {"MSG_BTN_IGNORE", u"&Ignore", mrIgnore},
        {"MSG_BTN_ALL", u"&All", mrAll},
        {"MSG_BTN_NOTOALL", u"N&oToAll", mrNoToAll},
        {"MSG_BTN_YESTOALL", u"&YesToAll", mrYesToAll},
        {"MSG_BTN_HELP", u"&Help", mrHelp},
        {"MSG_BTN_CLOSE", u"Close", mrClose},
    };
    return table[static_cast<int>(button)];
}

class TMessageDialog : public QDialog {
public:
    TMessageDialog(const TMessageRequest& request, QWidget* parent)
        : QDialog(parent), FEscapeResult(TbsSkinMessage::EscapeResult(request.Buttons))
    {
        setWindowTitle(request.Caption);
        setWindowFlags((windowFlags() | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
                       & ~Qt::WindowContextHelpButtonHint);

        auto* icon = new QLabel(this);
        icon->setObjectName(QStringLiteral("imgIcon"));
        icon->setPixmap(PaintMessageIcon(request.Kind, 32));
        if (request.Kind == TMsgDlgType::mtCustom)
            icon->hide();

        // Texts carry file names, which must show as they are, never as markup.
        auto* text = new QLabel(this);
        text->setObjectName(QStringLiteral("labMessage"));
        text->setTextFormat(Qt::PlainText);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // The accessible name keeps the unbroken text, without the breaks that BreakMessage
        // inserts.
        text->setAccessibleName(request.Text);
        text->setText(BreakMessage(request.Text, text->fontMetrics(), parent));

        auto* top = new QHBoxLayout;
        top->addWidget(icon, 0, Qt::AlignTop);
        top->addWidget(text, 1);

        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        const QVector<TMsgDlgBtn> order = request.Buttons.InOrder();
        for (qsizetype k = 0; k < order.size(); ++k) {
            const TMsgDlgBtn b = order[k];
            // Captions are paired with buttons by position, which relies on ButtonCaptions having
            // been filled in the same InOrder sequence; a missing one gives an empty caption.
            auto* button = new QPushButton(request.ButtonCaptions.value(k), this);
            button->setObjectName(QString::fromLatin1(Info(b).Name));
            const int result = TbsSkinMessage::ButtonResult(b);
            connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
            // The first button shown is default and focused, so Enter picks it. For Yes/No/Cancel
            // that is Yes, while Escape gives Cancel.
            if (k == 0) {
                button->setDefault(true);
                button->setFocus();
            }
            buttons->addWidget(button);
        }
        buttons->addStretch(1);

        auto* layout = new QVBoxLayout(this);
        layout->addLayout(top);
        layout->addSpacing(8);
        layout->addLayout(buttons);
        // The dialog takes the layout's size hint and cannot be resized.
        layout->setSizeConstraint(QLayout::SetFixedSize);
    }

    // Escape and the window's close button both end in reject; without this override exec would
    // return QDialog::Rejected rather than a modal result.
    void reject() override { done(FEscapeResult); }

private:
    int FEscapeResult;
};

}  // namespace

QPixmap PaintMessageIcon(TMsgDlgType Kind, int Size)
{
    QPixmap pixmap(Size * 2, Size * 2);  // drawn at twice the size for smooth edges
    // With a device pixel ratio of 2 the pixmap's logical size is Size and the painter works in
    // logical units, so Size 32 gives 64 by 64 pixels drawn from coordinates 0 to 32.
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = Size;
    QColor colour(0x1c, 0x7c, 0xc4);
    QString mark = QStringLiteral("i");
    switch (Kind) {
    case TMsgDlgType::mtWarning:
        colour = QColor(0xe0, 0x9a, 0x12);
        mark = QStringLiteral("!");
        break;
    case TMsgDlgType::mtError:
        colour = QColor(0xc6, 0x28, 0x28);
        mark = QString();
        break;
    case TMsgDlgType::mtConfirmation: mark = QStringLiteral("?"); break;
    case TMsgDlgType::mtInformation:
    case TMsgDlgType::mtCustom: break;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // Warnings get a round-joined triangle; every other kind gets a circle inset by 3% of the
    // size.
    if (Kind == TMsgDlgType::mtWarning) {
        QPainterPath triangle;
        triangle.moveTo(s / 2, s * 0.06);
        triangle.lineTo(s * 0.97, s * 0.9);
        triangle.lineTo(s * 0.03, s * 0.9);
        triangle.closeSubpath();
        p.setPen(QPen(colour, s * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(triangle);
    } else {
        p.drawEllipse(QRectF(s * 0.03, s * 0.03, s * 0.94, s * 0.94));
    }
    if (Kind == TMsgDlgType::mtError) {
        // A cross, drawn rather than typed so that every font gives the same.
        p.setPen(QPen(Qt::white, s * 0.11, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(s * 0.33, s * 0.33), QPointF(s * 0.67, s * 0.67));
        p.drawLine(QPointF(s * 0.67, s * 0.33), QPointF(s * 0.33, s * 0.67));
    } else {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(int(s * 0.58));
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::white);
        // A warning's mark is centred in the box from 0.22·s down to 0.92·s, lower than the icon's
        // middle, so it sits in the triangle's wider part.
        const QRectF box = Kind == TMsgDlgType::mtWarning ? QRectF(0, s * 0.22, s, s * 0.7) : QRectF(0, 0, s, s);
        p.drawText(box, Qt::AlignCenter, mark);
    }
    p.end();
    return pixmap;
}

QString BreakMessage(const QString& Text, const QFontMetrics& Metrics, const QWidget* Parent)
{
    // As wide as the longest word (a path, say) needs, up to a sensible part
    // of the screen; prose no wider than reads well.
    const QScreen* screen = Parent ? Parent->screen() : QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->availableGeometry().width() : 1280;
    // The limit is three fifths of the available width, clamped to 320..760. A 1920-pixel screen
    // gives 1152, cut to 760; a 400-pixel one gives 240, raised to 320.
    const int widest = std::max(320, std::min(760, screenWidth * 3 / 5));
    int longestWord = 0;
    int longestParagraph = 0;
    for (const QString& paragraph : Text.split(u'\n')) {
        longestParagraph = std::max(longestParagraph, Metrics.horizontalAdvance(paragraph));
        for (const QString& word : paragraph.split(u' ', Qt::SkipEmptyParts))
            longestWord = std::max(longestWord, Metrics.horizontalAdvance(word));
    }
    // Paragraphs are held to 440 pixels unless a single word is wider. With a 760 limit, a
    // 600-pixel sentence of short words gets 440, a 700-pixel path gets 700 and stays whole, and a
    // 900-pixel path gets 760 and is broken.
    const int width = std::min(widest, std::max(std::min(longestParagraph, 440), longestWord));
    QStringList lines;
    // Slash and backslash are passed as the characters after which an over-long word may break.
    BreakLines(Metrics, Text, width, lines, QStringLiteral("/\\"), true);
    return lines.join(u'\n');
}

QVector<TMsgDlgBtn> TMsgDlgButtons::InOrder() const
{
    QVector<TMsgDlgBtn> order;
    // The order comes from the enum, not from how the set was built: {mbCancel, mbOK} gives OK,
    // Cancel.
    for (int b = mbYes; b <= mbClose; ++b)
        if (Contains(static_cast<TMsgDlgBtn>(b)))
            order.push_back(static_cast<TMsgDlgBtn>(b));
    return order;
}

QString TbsSkinMessage::KindCaption(TMsgDlgType kind)
{
    const TSkinTextList& texts = TSkinTextList::Active();
    switch (kind) {
    case TMsgDlgType::mtWarning: return texts.Value(QStringLiteral("MSG_CAP_WARNING"), QStringLiteral("Warning"));
    case TMsgDlgType::mtError: return texts.Value(QStringLiteral("MSG_CAP_ERROR"), QStringLiteral("Error"));
    case TMsgDlgType::mtInformation:
        return texts.Value(QStringLiteral("MSG_CAP_INFORMATION"), QStringLiteral("Information"));
    case TMsgDlgType::mtConfirmation: return texts.Value(QStringLiteral("MSG_CAP_CONFIRM"), QStringLiteral("Confirm"));
    case TMsgDlgType::mtCustom: break;
    }
    // A custom box has no kind caption and takes the application's display name.
    return QApplication::applicationDisplayName();
}

QString TbsSkinMessage::ButtonCaption(TMsgDlgBtn button)
{
    const TButtonInfo& info = Info(button);
    return TSkinTextList::Active().Value(QString::fromLatin1(info.Name), QString::fromUtf16(info.English));
}

int TbsSkinMessage::ButtonResult(TMsgDlgBtn button)
{
    return Info(button).Result;
}

int TbsSkinMessage::EscapeResult(TMsgDlgButtons buttons)
{
    // The buttons are checked in the order Cancel, No, OK, Close: Yes/No/Cancel gives mrCancel,
    // and Yes/No gives mrNo.
    if (buttons.Contains(mbCancel))
        return mrCancel;
    if (buttons.Contains(mbNo))
        return mrNo;
    if (buttons.Contains(mbOK))
        return mrOk;
    if (buttons.Contains(mbClose))
        return mrClose;
    // A set with none of them, such as Abort/Retry/Ignore, still answers mrCancel.
    return mrCancel;
}

TMessageAnswerer TbsSkinMessage::SetAnswerer(TMessageAnswerer answerer)
{
    // The old answerer is moved out first, so passing back the returned value restores it.
    TMessageAnswerer previous = std::move(Answerer());
    Answerer() = std::move(answerer);
    return previous;
}

int TbsSkinMessage::MessageDlg(const QString& Msg, TMsgDlgType DlgType, TMsgDlgButtons Buttons) const
{
    return MessageDlg2(Msg, QString(), DlgType, Buttons);
}

int TbsSkinMessage::MessageDlg2(const QString& Msg, const QString& Cap, TMsgDlgType DlgType,
                                TMsgDlgButtons Buttons) const
{
    // A box without buttons could not be answered.
    if (Buttons.Empty())
        Buttons = mbOKOnly();
    TMessageRequest request;
    request.Kind = DlgType;
    request.Caption = Cap.isEmpty() ? KindCaption(DlgType) : Cap;
    request.Text = Msg;
    request.Buttons = Buttons;
    for (TMsgDlgBtn b : Buttons.InOrder())
        request.ButtonCaptions << ButtonCaption(b);
    request.Parent = FOwner;
    // An installed answerer replaces the dialog altogether, so SkinData and CtrlSkinData are not
    // used on that path.
    if (const TMessageAnswerer& answerer = Answerer())
        return answerer(request);
    return ShowDialog(request, SkinData, CtrlSkinData);
}

void TbsSkinMessage::ShowMessage(const QString& Msg) const
{
    MessageDlg(Msg, TMsgDlgType::mtInformation, mbOKOnly());
}

int TbsSkinMessage::ShowDialog(const TMessageRequest& request, const TbsSkinData* skin, const TbsSkinData* ctrlSkin)
{
    TMessageDialog dialog(request, request.Parent);
    ApplySkin(&dialog, skin, ctrlSkin);
    return dialog.exec();
}

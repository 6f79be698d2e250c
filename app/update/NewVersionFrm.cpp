/*
 * Builds the fixed-size upgrade question: the escaped version in a prompt, the release notes in a
 * read-only memo, and Yes and No buttons whose clicks end the dialog with mrYes or mrNo. Callers
 * fill the memo with SetWhatsNewLines after construction.
 */
#include "update/NewVersionFrm.h"

#include "localization/TarqStrings.h"
#include "platform/Format.h"
#include "platform/ModalResult.h"
#include "support/TarqUtils.h"

#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

constexpr int Margin = 24;
constexpr int ButtonWidth = 100;
constexpr int ButtonHeight = 30;

}  // namespace

TNewVersionForm::TNewVersionForm(QWidget* AOwner, const TbsSkinData* FormSkinData, const TbsSkinData* CtrlSkinData,
                                 const TbsSkinHint* SkinHint, const QString& NewVerStr)
    : TUpdateDialog(AOwner, FormSkinData, CtrlSkinData, SkinHint)
{
    setObjectName(QStringLiteral("NewVersionForm"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(ClientWidth, ClientHeight);
    setWindowTitle(SNewVersionFormTitle);

    QString version = NewVerStr;
    // For example "2,4,1" is shown as "2.4.1".
    version.replace(u',', u'.');
    // The version comes from the server: shown as text, never as markup.
    const QString prompt = Format(SNewVersionAvailablePrompt, HtmlEscaped(version));
    labNewVersionPrompt = CreateHtmlLabel("labNewVersionPrompt");
    labNewVersionPrompt->setText(prompt);
    labNewVersionPrompt->setGeometry(Margin, 16, MemoWidth, 36);

    txtWhatsNew = new QPlainTextEdit(this);
    txtWhatsNew->setObjectName(QStringLiteral("txtWhatsNew"));
    txtWhatsNew->setReadOnly(true);
    // With no wrapping and both scroll bars always on, each note stays on one line and long ones
    // scroll sideways.
    txtWhatsNew->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtWhatsNew->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtWhatsNew->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab moves focus on instead of inserting a tab into the read-only memo.
    txtWhatsNew->setTabChangesFocus(true);
    txtWhatsNew->setGeometry(Margin, 60, MemoWidth, MemoHeight);
    // The memo is named after the prompt with its markup stripped, for screen readers.
    txtWhatsNew->setAccessibleName(HtmlToPlainText(prompt));
    labNewVersionPrompt->setBuddy(txtWhatsNew);

    bvlLine = new QFrame(this);
    bvlLine->setObjectName(QStringLiteral("bvlLine"));
    bvlLine->setFrameShape(QFrame::HLine);
    bvlLine->setFrameShadow(QFrame::Sunken);
    // Sits below the memo at y = 60 + 330 + 16 = 406.
    bvlLine->setGeometry(Margin, 60 + MemoHeight + 16, MemoWidth, 2);

    labUpgradePrompt = CreateHtmlLabel("labUpgradePrompt");
    labUpgradePrompt->setText(SUpgradePrompt);
    labUpgradePrompt->setGeometry(Margin, 60 + MemoHeight + 32, MemoWidth, 24);

    btnYes = new QPushButton(SYesCaption, this);
    btnYes->setObjectName(QStringLiteral("btnYes"));
    btnYes->setDefault(true);
    // Yes sits left of No with a 12-pixel gap: x = 693 − 24 − 200 − 12 = 457, while No is at 693 −
    // 24 − 100 = 569; both are at y = 525 − 24 − 30 = 471.
    btnYes->setGeometry(ClientWidth - Margin - 2 * ButtonWidth - 12, ClientHeight - 24 - ButtonHeight, ButtonWidth,
                        ButtonHeight);
    // The question is the label above the buttons.
    btnYes->setAccessibleDescription(HtmlToPlainText(SUpgradePrompt));
    connect(btnYes, &QPushButton::clicked, this, [this] { done(mrYes); });

    btnNo = new QPushButton(SNoCaption, this);
    btnNo->setObjectName(QStringLiteral("btnNo"));
    btnNo->setGeometry(ClientWidth - Margin - ButtonWidth, ClientHeight - 24 - ButtonHeight, ButtonWidth, ButtonHeight);
    btnNo->setAccessibleDescription(HtmlToPlainText(SUpgradePrompt));
    connect(btnNo, &QPushButton::clicked, this, [this] { done(mrNo); });

    setTabOrder(txtWhatsNew, btnYes);
    setTabOrder(btnYes, btnNo);
    btnYes->setFocus();
}

void TNewVersionForm::SetWhatsNewLines(const QStringList& Lines)
{
    // Kept as given, so WhatsNewLines returns the list itself rather than text split back out of
    // the memo.
    FLines = Lines;
    txtWhatsNew->setPlainText(Lines.join(u'\n'));
}

void TNewVersionForm::reject()
{
    // Escape and the close button answer No, not QDialog's Rejected code.
    done(mrNo);
}

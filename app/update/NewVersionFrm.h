// The dialog that announces a new version with its release notes and asks
// whether to upgrade: Yes or No is its result.
#pragma once

#include "update/UpdateDialog.h"

#include <QStringList>

class QFrame;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class TNewVersionForm : public TUpdateDialog {
    Q_OBJECT
public:
    // NewVerStr is shown with every "," turned into ".".
    TNewVersionForm(QWidget* AOwner, const TbsSkinData* FormSkinData, const TbsSkinData* CtrlSkinData,
                    const TbsSkinHint* SkinHint, const QString& NewVerStr);

    static constexpr int ClientWidth = 693;
    static constexpr int ClientHeight = 525;
    static constexpr int MemoWidth = 645;
    static constexpr int MemoHeight = 330;

    QLabel* labNewVersionPrompt;
    QPlainTextEdit* txtWhatsNew;
    QFrame* bvlLine;
    QLabel* labUpgradePrompt;
    QPushButton* btnYes;
    QPushButton* btnNo;

    // The memo's lines, as plain text.
    void SetWhatsNewLines(const QStringList& Lines);
    const QStringList& WhatsNewLines() const { return FLines; }

    void reject() override;

private:
    QStringList FLines;
};

// The "please wait" dialog of the update check. It creates the TWebUpdate,
// runs the check once it is on the screen and closes itself when it is over.
#pragma once

#include "update/UpdateDialog.h"

#include <memory>

class QLabel;
class QPushButton;
class TbsSkinMessage;
class TWebUpdate;

class TCheckUpdateForm : public TUpdateDialog {
    Q_OBJECT
public:
    TCheckUpdateForm(QWidget* AOwner, const TbsSkinData* FormSkinData, const TbsSkinData* CtrlSkinData,
                     const TbsSkinHint* SkinHint, const TbsSkinMessage* SkinMessage);
    ~TCheckUpdateForm() override;

    static constexpr int ClientWidth = 369;
    static constexpr int ClientHeight = 131;

    QLabel* imgIcon;
    QLabel* labMsg;
    QPushButton* btnClose;

    TWebUpdate* WebUpdate() const { return FWebUpdate.get(); }
    bool Checking() const { return FChecking; }

    void FormShow();
    // Close while the check runs only records the answer: the check goes on
    // and the dialog closes when it is over.
    void btnCloseClick();
    void FormDestroy();

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void WMDeferredStart() override;

private:
    const TbsSkinData* FFormSkinData;
    const TbsSkinData* FCtrlSkinData;
    const TbsSkinHint* FSkinHint;
    const TbsSkinMessage* FSkinMessage;
    std::unique_ptr<TWebUpdate> FWebUpdate;
    bool FChecking = false;
};

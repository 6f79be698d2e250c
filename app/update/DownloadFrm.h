// The dialog that downloads the installer: it shows the address and the
// growing byte count, and its Abort button asks whether to stop.
#pragma once

#include "update/UpdateDialog.h"

#include <cstdint>

class QLabel;
class QPushButton;
class TbsSkinMessage;

class TDownloadForm : public TUpdateDialog {
    Q_OBJECT
public:
    // FileName must not exist yet: the download creates it, and removes it
    // again when the download fails or is aborted.
    TDownloadForm(QWidget* AOwner, const TbsSkinData* FormSkinData, const TbsSkinData* CtrlSkinData,
                  const TbsSkinHint* SkinHint, const TbsSkinMessage* SkinMessage, const QString& URL,
                  const QString& FileName);

    static constexpr int ClientWidth = 534;
    static constexpr int ClientHeight = 142;
    static constexpr int MessageWidth = 420;

    QLabel* imgIcon;
    QLabel* labMsg;
    QPushButton* btnAbort;

    bool IsSuccess() const { return FIsSuccess; }
    bool Aborting() const { return FAbort; }

    // Shows Progress bytes; false once the user has asked to abort.
    bool UpdateProgress(int64_t Progress);
    // Asks whether to abort; on Yes the download stops at its next report of data.
    void btnAbortClick();

    void FormShow();
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void WMDeferredStart() override;

private:
    const TbsSkinMessage* FSkinMessage;
    QString FURL;
    QString FFileName;
    bool FAbort = false;
    bool FIsSuccess = false;
    bool FAsking = false;
};

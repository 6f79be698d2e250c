/*
 * Builds the repair-success window on the base message form and adds a hidden button that opens
 * the repaired file in the mesh preview. SetFixedFile stores the file and shows the button only
 * for a non-empty name. Each time the window is shown, showEvent places the button left of Close.
 */
#include "support/MsgFrm.h"

#include "localization/PreviewStrings.h"
#include "localization/SpecStrings.h"
#include "localization/TarqStrings.h"

#include "preview/PreviewForm.h"

#include <QPushButton>

#include <algorithm>

TMsgForm::TMsgForm(QWidget* AOwner, const TbsSkinData* FormSkinData, const TbsSkinData* CtrlSkinData,
                   const TbsSkinHint* SkinHint, const QString& AMessage)
    : TTarqMsgForm(AOwner, FormSkinData, CtrlSkinData, SkinHint, AMessage)
{
    setObjectName(QStringLiteral("MsgForm"));
    SetClientWidth(ClientWidth);
    setWindowTitle(SRepairSuccessTitle);
    SetMessage(AMessage);
    btnClose->setText(SCloseCaption);

    // Created hidden; SetFixedFile is what makes it visible.
    btnShowMesh = new QPushButton(SShowRecoveredMesh, this);
    btnShowMesh->setObjectName(QStringLiteral("btnShowMesh"));
    btnShowMesh->setAutoDefault(false);
    btnShowMesh->hide();
    setTabOrder(btnShowMesh, btnClose);
    connect(btnShowMesh, &QPushButton::clicked, this, [this] {
        // The name is checked again at the click, since SetFixedFile may have cleared it.
        if (!FFixedFile.isEmpty())
            ShowMeshPreview(this, FFixedFile);
    });
}

void TMsgForm::SetFixedFile(const QString& FileName)
{
    FFixedFile = FileName;
    btnShowMesh->setVisible(!FileName.isEmpty());
}

void TMsgForm::showEvent(QShowEvent* event)
{
    TTarqMsgForm::showEvent(event);
    // Left of Close, on its line.
    const int width = std::max(btnClose->width(), btnShowMesh->sizeHint().width() + 16);
    // Close's geometry is read after the base showEvent has run; the button sits 12 pixels to its
    // left, at its y and height.
    btnShowMesh->setGeometry(btnClose->x() - 12 - width, btnClose->y(), width, btnClose->height());
}

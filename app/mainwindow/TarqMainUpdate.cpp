// The main window's update step.
#include "mainwindow/TarqMain.h"

#include "platform/ModalShow.h"
#include "update/CheckUpdateFrm.h"

#include <memory>

// Shows the update-check dialog modally with the main window's skins; the unique_ptr deletes it
// once ShowModal returns.
void TTarqMainForm::CheckForProductUpdate()
{
    const std::unique_ptr<TCheckUpdateForm> form(
        new TCheckUpdateForm(this, &bsDialogSkinData, &bsSkinData, &bsSkinHint, &bsSkinMessage));
    ShowModal(form.get());
}

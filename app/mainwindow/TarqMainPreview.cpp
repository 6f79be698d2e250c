// Showing a fixed file: with the desktop's application, else in the preview.
#include "mainwindow/TarqMain.h"

#include "localization/PreviewStrings.h"
#include "localization/TarqStrings.h"
#include "platform/Format.h"
#include "preview/PreviewForm.h"
#include "support/TarqUtils.h"

void TTarqMainForm::OpenFixedFile(const QString& DstText)
{
    const int result = ExecuteFile(this, DstText);
    if (result > 32)
        return;
    if (result == ExecuteFileNotFound) {
        bsSkinMessage.MessageDlg(Format(SFOpenRunError, DstText), TMsgDlgType::mtError, mbOKOnly());
        return;
    }
    // No application for STL files on this desktop: the program shows it itself.
    ShowMeshPreview(this, DstText);
}

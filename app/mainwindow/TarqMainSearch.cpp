// The two openers of the file search window: the Repair page takes one found
// file as its source, the Batch Repair page adds every file chosen.
#include "mainwindow/TarqMain.h"

#include "platform/ModalShow.h"
#include "search/SearchFrm.h"
#include "support/DragEdit.h"

void TTarqMainForm::btnSrcSearchClick()
{
    if (!SearchForm)
        return;
    SearchForm->SetSkins(&bsSkinData, &bsSkinData, &bsDialogSkinData, &bsSkinHint);
    SearchForm->SetMultiSelect(false);
    SearchForm->Tag = 0;
    ShowModal(SearchForm);
    if (SearchForm->Tag == 0)
        return;
    const QStringList files = SearchForm->SelectedFiles();
    if (!files.isEmpty())
        txtSrcFile->setText(files.first());
}

void TTarqMainForm::btnSearchFilesClick()
{
    if (!SearchForm)
        return;
    SearchForm->SetSkins(&bsSkinData, &bsSkinData, &bsDialogSkinData, &bsSkinHint);
    SearchForm->SetMultiSelect(true);
    SearchForm->Tag = 0;
    ShowModal(SearchForm);
    if (SearchForm->Tag == 0)
        return;
    for (const QString& file : SearchForm->SelectedFiles())
        AddFileToList(file);
}

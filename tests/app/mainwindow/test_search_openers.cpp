// The main window's two openers of the file search window, and the language
// switch that reaches it.
#include "main_window_fixture.h"

#include "localization/TarqStrings.h"
#include "platform/Format.h"
#include "search/FoundFilesModel.h"
#include "search/SearchFrm.h"

#include <QItemSelectionModel>
#include <QTreeWidget>
#include <QTreeView>

namespace {

class SearchOpenerTest : public MainWindowTest {
protected:
    // Creating the search window makes it the one the main window opens, which the assertion
    // checks through SearchForm.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        Start();
        Search = std::make_unique<TSearchForm>();
        ASSERT_EQ(SearchForm, Search.get());
    }

    void TearDown() override
    {
        // The window is released before the base teardown, the reverse of SetUp.
        Search.reset();
        MainWindowTest::TearDown();
    }

    // What the user does in the search window while it is shown.
    void WhileShown(std::function<void(TSearchForm&)> User)
    {
        // Records the Tag and whether Select All would be visible at the moment of showing;
        // isVisibleTo answers from the widget's own state even while the dialog is driven.
        Modal.Driver = [this, User](QDialog* dialog) {
            auto* form = qobject_cast<TSearchForm*>(dialog);
            EXPECT_NE(form, nullptr);
            if (!form)
                return int(mrCancel);
            TagWhenShown = form->Tag;
            MultiWhenShown = form->btnSelectAll->isVisibleTo(form);
            User(*form);
            // The close request is posted, so it must be processed before the result is read.
            QApplication::processEvents();  // the posted close request
            return form->result();
        };
    }

    static void SearchIn(TSearchForm& form, const QString& folder)
    {
        form.cmbDirectory->setEditText(folder);
        form.btnSearch->click();
    }

    static void Select(TSearchForm& form, std::initializer_list<int> rows)
    {
        // Rows are added to the current selection without clearing it. The order of the calls does
        // not set the order files are added, as the batch test shows.
        for (int row : rows)
            form.fl->selectionModel()->select(form.Results()->index(row, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    std::unique_ptr<TSearchForm> Search;
    // -1 means the window was never shown. MultiWhenShown starts true, so a check for false passes
    // only after a real showing.
    int TagWhenShown = -1;
    bool MultiWhenShown = true;
};

TEST_F(SearchOpenerTest, TheRepairPageTakesTheOneFileChosen)
{
    const QString a = WriteModel(QStringLiteral("a.stl"), 3);
    const QString b = WriteModel(QStringLiteral("b.stl"), 3);
    const QString folder = QFileInfo(a).absolutePath();
    // The opener must reset Tag to 0 before showing.
    Search->Tag = 1;  // left over from an earlier showing

    WhileShown([&](TSearchForm& form) {
        SearchIn(form, folder);
        // Row 1 holds b.stl, as the check at 473 confirms.
        Select(form, {1});
        form.btnAddSelected->click();
    });
    Form->btnSrcSearch->click();
    ASSERT_EQ(Modal.Shown.size(), 1);
    EXPECT_EQ(Modal.Shown[0].ClassName, QStringLiteral("TSearchForm"));
    EXPECT_EQ(TagWhenShown, 0);
    EXPECT_FALSE(MultiWhenShown);
    EXPECT_EQ(Form->txtSrcFile->text(), b);
    // Choosing a source also fills the destination with the name derived from it.
    EXPECT_EQ(Form->txtDstFile->text(), Form->GetDefaultDstFileName(b));

    // The window took the main window's skins; a holder with a skin keeps it.
    EXPECT_FALSE(Form->bsSkinData.StyleSheet().isEmpty());
    EXPECT_EQ(Search->bsFormSkinData.StyleSheet(), Form->bsSkinData.StyleSheet());
    EXPECT_EQ(Search->bsDialogSkinData.StyleSheet(), Form->bsDialogSkinData.StyleSheet());
    EXPECT_TRUE(Search->styleSheet().contains(Form->bsSkinData.StyleSheet()));
    TbsCompressedStoredSkin otherSkin{QStringLiteral("QDialog { background: red; }")};
    TbsSkinData other;
    other.CompressedStoredSkin = &otherSkin;
    // The window already holds the main window's skins, so this call leaves them in place.
    Search->SetSkins(&other, &other, &other, nullptr);
    EXPECT_EQ(Search->bsFormSkinData.StyleSheet(), Form->bsSkinData.StyleSheet());

    // Shown again, the rows are still there; Close hands nothing over.
    WhileShown([&](TSearchForm& form) {
        EXPECT_EQ(form.Results()->rowCount(), 2);
        form.fl->clearSelection();
        Select(form, {0});
        form.btnClose->click();
    });
    Form->btnSrcSearch->click();
    EXPECT_EQ(Form->txtSrcFile->text(), b);

    // Add Selected without searching again takes the earlier rows.
    WhileShown([&](TSearchForm& form) { form.btnAddSelected->click(); });
    Form->btnSrcSearch->click();
    EXPECT_EQ(Form->txtSrcFile->text(), a);
}

TEST_F(SearchOpenerTest, TheBatchPageAddsEveryFileChosenInRowOrder)
{
    const QString a = WriteModel(QStringLiteral("a.stl"), 3);
    const QString b = WriteModel(QStringLiteral("b.stl"), 3);
    const QString c = WriteModel(QStringLiteral("c.stl"), 3);
    const QString folder = QFileInfo(a).absolutePath();
    Form->MainTabChange(Form->btnBatchRepairTab);
    // b is already in the list, so adding it again must be refused.
    Form->AddFileToList(b);

    // Closed without adding: the list stays as it was.
    WhileShown([&](TSearchForm& form) {
        SearchIn(form, folder);
        form.btnSelectAll->click();
        form.btnClose->click();
    });
    Form->btnSearchFiles->click();
    EXPECT_TRUE(MultiWhenShown);
    // Closing after Select All adds nothing.
    EXPECT_EQ(Form->FileList->topLevelItemCount(), 1);

    Messages.Asked.clear();
    WhileShown([&](TSearchForm& form) {
        form.fl->clearSelection();
        // Rows are selected out of order, yet files are appended in row order: a, then c, with b
        // refused as already listed.
        Select(form, {2, 0, 1});
        form.btnAddSelected->click();
    });
    Form->btnSearchFiles->click();
    EXPECT_EQ(TagWhenShown, 0);
    QStringList listed;
    for (int i = 0; i < Form->FileList->topLevelItemCount(); ++i)
        listed << Form->FileList->topLevelItem(i)->text(0);
    EXPECT_EQ(listed, (QStringList{b, a, c}));
    // The file already listed is refused once, with the batch list's own message.
    ASSERT_EQ(Messages.Asked.size(), 1);
    EXPECT_EQ(Messages.Asked[0].Text, SFileExistInList);
}

TEST_F(SearchOpenerTest, ALanguageSwitchReappliesTheTextsAndResetsTheFolderBox)
{
    WriteModel(QStringLiteral("a.stl"), 3);
    SearchIn(*Search, QFileInfo(File(QStringLiteral("a.stl"))).absolutePath());
    // Typed text that the language switch is expected to replace with the default folder entry.
    Search->cmbDirectory->setEditText(QStringLiteral("/typed/folder"));

    SelectLanguage(QStringLiteral("DEU"));
    EXPECT_EQ(Search->labTitle->text(), SSearchTitle + u' ');
    EXPECT_EQ(SSearchTitle, QStringLiteral("Zu reparierende STL-Quelldateien suchen"));
    // The folder box goes back to the translated local-drives entry, filled with the drive list.
    EXPECT_EQ(Search->cmbDirectory->currentText(), QStringLiteral("Lokale Festplatten (%1)").arg(Search->FHardDrives));
    // The found-count label is re-rendered in the new language, and the one row found earlier
    // remains.
    EXPECT_EQ(Search->labProgress->text(), Format(SFoundFileCount, 1)) << "the rows stay";
    EXPECT_EQ(Search->Results()->headerData(0, Qt::Horizontal).toString(), SSearchResultNameCol);

    SelectLanguage(QStringLiteral("ENU"));
    // The title label keeps a trailing space in every language.
    EXPECT_EQ(Search->labTitle->text(), QStringLiteral("Search for source STL files to be repaired "));
    EXPECT_EQ(Search->cmbDirectory->currentText(),
              Format(QStringLiteral("Local Harddrives (%s)"), Search->FHardDrives));
}

}  // namespace

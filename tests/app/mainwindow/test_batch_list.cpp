// The Batch Repair page's list: adding (one at a time, by the dialog, by
// drops), the duplicate test, removing by buttons and keys, statuses across
// languages, and the page's accessible names and keyboard reach.
#include "main_window_fixture.h"
#include "../platform/QtPrinters.h"

#include "settings/Setting.h"
#include "support/TarqPanel.h"

#include <QAccessible>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMimeData>
#include <QProgressBar>
#include <QTreeWidget>

namespace {

// The exact text of the box shown for a duplicate; the tests compare against it, so it must match
// what the form shows in English.
const QString ExistsInList = QStringLiteral("File already exists in the list!");

// Collects one column's text from each top-level row, top to bottom. Column 0 holds the source
// path, 1 the proposed target and 2 the status. An empty list gives an empty result.
QStringList Column(const QTreeWidget* list, int column)
{
    QStringList texts;
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        texts << list->topLevelItem(row)->text(column);
    return texts;
}

// Sends a press and then a release straight to the widget; sendEvent is synchronous, so the
// widget's handler has run before this returns and the caller can check the list at once.
void PressKey(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(target, &release);
}

// Drags urls over the list and drops them as a file manager does; true when
// the list took the drop.
bool DropOnList(QTreeWidget* list, const QList<QUrl>& urls)
{
    // The mime data lives on the stack and both events point at it; this works because each
    // sendEvent returns only after the viewport handled the event.
    QMimeData data;
    data.setUrls(urls);
    QWidget* viewport = list->viewport();
    // The events go to the viewport, where a tree widget takes its drags, at its centre so the
    // point lies inside the list.
    const QPoint at = viewport->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    // A refused enter ends the drag as a file manager would: no drop event is sent and the result
    // is false.
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    return drop.isAccepted();
}

// Targets keep the folder and the suffix in its own letter case and put "_fixed" before the
// suffix, e.g. "x.STL" gives "x_fixed.STL"; a name without a suffix just gets "_fixed" appended.
TEST_F(MainWindowTest, AnAddedFileGetsItsProposedTargetAndTheFirstStatus)
{
    Start();
    Form->AddFileToList(QStringLiteral("/models/part.stl"));
    Form->AddFileToList(QStringLiteral("/models/x.STL"));
    Form->AddFileToList(QStringLiteral("/models/noext"));
    // An empty path adds no row and asks nothing, as the three-row column and the empty Asked list
    // below show.
    Form->AddFileToList(QString());
    EXPECT_TRUE(Messages.Asked.isEmpty());
    EXPECT_EQ(Column(Form->FileList, 0),
              (QStringList{QStringLiteral("/models/part.stl"), QStringLiteral("/models/x.STL"),
                           QStringLiteral("/models/noext")}));
    EXPECT_EQ(Column(Form->FileList, 1),
              (QStringList{QStringLiteral("/models/part_fixed.stl"), QStringLiteral("/models/x_fixed.STL"),
                           QStringLiteral("/models/noext_fixed")}));
    EXPECT_EQ(Column(Form->FileList, 2), QStringList(3, QStringLiteral("Not Repaired")));
    // BatchEntryStatus reads the status kept for a row, apart from the text shown in column 2.
    EXPECT_EQ(Form->BatchEntryStatus(1), TBatchStatus::NotRepaired);
    // Read-only: no cell can be edited in place.
    EXPECT_EQ(Form->FileList->editTriggers(), QAbstractItemView::NoEditTriggers);
}

TEST_F(MainWindowTest, ADuplicateInAnyLetterCaseGivesOneBoxEachAndTheOthersAreAdded)
{
    Start();
    // An "e" followed by a combining accent; "CAFÉ.stl" below uses the single composed letter in
    // capitals, so the duplicate test must compare names after both Unicode normalisation and case
    // folding.
    const QString decomposed = QStringLiteral("/m/Cafe\u0301.stl");
    Form->AddFileToList(QStringLiteral("/m/Model.stl"));
    Form->AddFileToList(QStringLiteral("/m/Ärger.stl"));
    Form->AddFileToList(decomposed);
    // Each case gives a path and whether it must be refused. The accepted ones differ by a
    // trailing space, a shorter suffix, another folder or another name.
    struct {
        const char* Path;
        bool Duplicate;
    } const cases[] = {
        {"/m/model.STL", true},   {"/m/MODEL.stl", true},
        {"/m/ärger.STL", true},   {"/m/CAFÉ.stl", true},  // the same name, composed and in capitals
        {"/m/Model.stl ", false}, {"/M/other.stl", false},
        {"/m/Model.st", false},   {"/m/sub/Model.stl", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        // Cleared each round, so the single expected box belongs to this case alone.
        Messages.Asked.clear();
        // Taken before the add, so an accepted path is checked to be appended as the last row.
        const int before = Form->FileList->topLevelItemCount();
        Form->AddFileToList(QString::fromUtf8(c.Path));
        if (c.Duplicate) {
            ASSERT_EQ(Messages.Asked.size(), 1);
            EXPECT_EQ(Messages.Asked[0].Kind, TMsgDlgType::mtError);
            EXPECT_EQ(Messages.Asked[0].Text, ExistsInList);
            EXPECT_TRUE(Messages.Asked[0].Buttons == mbOKOnly());
            EXPECT_EQ(Form->FileList->topLevelItemCount(), before);
        } else {
            EXPECT_TRUE(Messages.Asked.isEmpty());
            EXPECT_EQ(Form->FileList->topLevelItemCount(), before + 1);
            EXPECT_EQ(Form->FileList->topLevelItem(before)->text(0), QString::fromUtf8(c.Path));
        }
    }
}

// Rows 1 and 3 are selected, so b.stl and d.stl go and a.stl and c.stl stay in their order.
TEST_F(MainWindowTest, RemovedEntriesCanBeAddedAgain)
{
    Start();
    const QStringList paths{QStringLiteral("/m/a.stl"), QStringLiteral("/m/b.stl"), QStringLiteral("/m/c.stl"),
                            QStringLiteral("/m/d.stl")};
    for (const QString& path : paths)
        Form->AddFileToList(path);
    Form->FileList->topLevelItem(1)->setSelected(true);
    Form->FileList->topLevelItem(3)->setSelected(true);

    // The button removes only the selected rows.
    Form->btnRemoveFiles->click();

    EXPECT_EQ(Column(Form->FileList, 0), (QStringList{paths[0], paths[2]}));
    Form->AddFileToList(QStringLiteral("/m/B.stl"));
    Form->AddFileToList(QStringLiteral("/m/a.stl"));
    // The box comes from a.stl; B.stl is accepted because b.stl was removed, so the duplicate test
    // looks only at rows still in the list.
    EXPECT_EQ(Messages.Asked.size(), 1);  // only a.stl is still there
    EXPECT_EQ(Column(Form->FileList, 0), (QStringList{paths[0], paths[2], QStringLiteral("/m/B.stl")}));

    // Nothing selected: nothing removed.
    Form->FileList->clearSelection();
    Form->btnRemoveFiles->click();
    EXPECT_EQ(Form->FileList->topLevelItemCount(), 3);

    // Removing all empties the list, after which all four paths go in again without a box.
    Form->btnRemoveAll->click();
    EXPECT_EQ(Form->FileList->topLevelItemCount(), 0);
    Messages.Asked.clear();
    for (const QString& path : paths)
        Form->AddFileToList(path);
    EXPECT_TRUE(Messages.Asked.isEmpty());
    EXPECT_EQ(Form->FileList->topLevelItemCount(), 4);
}

TEST_F(MainWindowTest, DeleteRemovesTheSelectionAndShiftDeleteEverythingOnlyWhileTheButtonsAreEnabled)
{
    Start();
    // Shows the Batch Repair page so the list is visible while the keys are pressed.
    Form->btnBatchRepairTab->click();
    for (const char* path : {"/m/a.stl", "/m/b.stl", "/m/c.stl"})
        Form->AddFileToList(QString::fromUtf8(path));
    Form->FileList->setFocus();
    Form->FileList->topLevelItem(0)->setSelected(true);

    PressKey(Form->FileList, Qt::Key_Delete);
    EXPECT_EQ(Column(Form->FileList, 0), (QStringList{QStringLiteral("/m/b.stl"), QStringLiteral("/m/c.stl")}));

    // While a run keeps the list's buttons disabled, the keys do nothing.
    Form->SetInputControlsEnabled(false);
    // With the controls disabled as during a run, neither Delete nor Shift+Delete removes
    // anything, even with a row selected.
    Form->FileList->topLevelItem(0)->setSelected(true);
    PressKey(Form->FileList, Qt::Key_Delete);
    PressKey(Form->FileList, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(Form->FileList->topLevelItemCount(), 2);
    Form->SetInputControlsEnabled(true);

    PressKey(Form->FileList, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(Form->FileList->topLevelItemCount(), 0);
}

TEST_F(MainWindowTest, AddFilesTakesSeveralFilesInTheDialogsOrderAndRemembersOnlyTheFilter)
{
    Start();
    const QString a = WriteModel(QStringLiteral("a.stl"), 1);
    const QString b = WriteModel(QStringLiteral("b.stl"), 1);
    const QString c = WriteModel(QStringLiteral("c.stl"), 1);
    // b is in the list first, so picking it again in the dialog must give the duplicate box.
    Form->AddFileToList(b);
    // A marker folder: it must still be stored after the dialog, so the folder browsed to is not
    // remembered.
    Form->FSetting->OpenDirectory = QStringLiteral("/stored/");
    QFileDialog::FileMode modeShown = QFileDialog::AnyFile;
    // The driver runs in place of the modal dialog. It records the mode shown, browses to the
    // models' folder, picks the second filter, types three quoted names in the order c, b, a and
    // accepts.
    Modal.Driver = [&](QDialog* dialog) {
        auto* open = qobject_cast<QFileDialog*>(dialog);
        EXPECT_EQ(open, Form->OpenDialog);
        modeShown = open->fileMode();
        open->setDirectory(QFileInfo(a).absolutePath());
        // The second filter in the list is stored below as OpenFilterIndex 2, so the stored index
        // counts from one.
        open->selectNameFilter(open->nameFilters().value(1));
        auto* edit = open->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        EXPECT_NE(edit, nullptr);
        if (edit)
            edit->setText(QStringLiteral("\"c.stl\" \"b.stl\" \"a.stl\""));
        return int(QDialog::Accepted);
    };

    Form->btnAddFiles->click();

    // The dialog is switched to several files for this button and set back to one file afterwards,
    // because the Repair page shows the same dialog.
    EXPECT_EQ(modeShown, QFileDialog::ExistingFiles);
    EXPECT_EQ(Form->OpenDialog->fileMode(), QFileDialog::ExistingFile);  // put back for the Repair page
    // b keeps its earlier place; c and a follow in the typed order and the second b is refused
    // with one box.
    EXPECT_EQ(Column(Form->FileList, 0), (QStringList{b, c, a}));
    EXPECT_EQ(AskedTexts(), QStringList{ExistsInList});
    EXPECT_EQ(Form->FSetting->OpenFilterIndex, 2);
    EXPECT_EQ(Form->FSetting->OpenDirectory, QStringLiteral("/stored/"));

    // Cancel adds nothing and remembers nothing.
    Modal.Driver = [&](QDialog* dialog) {
        // Picks the first filter and then cancels; the stored index stays 2, so a cancelled dialog
        // saves no filter.
        qobject_cast<QFileDialog*>(dialog)->selectNameFilter(Form->OpenDialog->nameFilters().value(0));
        return int(QDialog::Rejected);
    };
    Form->btnAddFiles->click();
    EXPECT_EQ(Form->FileList->topLevelItemCount(), 3);
    EXPECT_EQ(Form->FSetting->OpenFilterIndex, 2);
}

TEST_F(MainWindowTest, FilesDroppedOnTheListAreAddedInTheOrderDropped)
{
    Start();
    Form->btnBatchRepairTab->click();
    const QString a = WriteModel(QStringLiteral("a.stl"), 1);
    const QString b = WriteModel(QStringLiteral("b.stl"), 1);
    // A real folder, dropped with the files to show that folders are passed over.
    const QString folder = File(QStringLiteral("folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    Form->AddFileToList(a);

    // Four urls: a new file, the folder, a remote address and a.stl in capitals, which is a
    // duplicate of the row already added.
    const bool taken
        = DropOnList(Form->FileList,
                     {QUrl::fromLocalFile(b), QUrl::fromLocalFile(folder),
                      QUrl(QStringLiteral("https://example.org/c.stl")), QUrl::fromLocalFile(a.toUpper())});

    // The drop is taken because at least one url was a local file.
    EXPECT_TRUE(taken);
    // Folders and remote addresses are not files to repair; the duplicate gets its box.
    EXPECT_EQ(Column(Form->FileList, 0), (QStringList{a, b}));
    EXPECT_EQ(AskedTexts(), QStringList{ExistsInList});

    // Nothing but folders and addresses: the drag is refused.
    EXPECT_FALSE(DropOnList(Form->FileList, {QUrl::fromLocalFile(folder)}));

    // While the list's buttons are disabled, the list takes no drop either.
    Form->SetInputControlsEnabled(false);
    // The list stays at two rows while the controls are disabled.
    EXPECT_FALSE(DropOnList(Form->FileList, {QUrl::fromLocalFile(File(QStringLiteral("late.stl")))}));
    Form->SetInputControlsEnabled(true);
    EXPECT_EQ(Form->FileList->topLevelItemCount(), 2);
}

// The status texts already in the list are translated again when the language changes, and the
// duplicate box uses the language selected at the time.
TEST_F(MainWindowTest, StatusesFollowTheLanguage)
{
    Start();
    Form->AddFileToList(QStringLiteral("/m/a.stl"));
    Form->AddFileToList(QStringLiteral("/m/b.stl"));
    SelectLanguage(QStringLiteral("DEU"));
    EXPECT_EQ(Column(Form->FileList, 2), QStringList(2, QStringLiteral("Nicht repariert")));
    // Differs from a.stl only in case, so it is refused, and the box is in German.
    Form->AddFileToList(QStringLiteral("/m/A.stl"));
    EXPECT_EQ(AskedTexts(), QStringList{QStringLiteral("Die Datei ist bereits in der Liste!")});
    SelectLanguage(QStringLiteral("ENU"));
    EXPECT_EQ(Column(Form->FileList, 2), QStringList(2, QStringLiteral("Not Repaired")));
}

// Checks that each named, visible control on the page has an accessible name, that the seven
// controls below take Tab, and that Tab from the list reaches each of them.
TEST_F(MainWindowTest, EveryControlOfTheBatchPageHasANameAndIsReachedByTab)
{
    Start();
    Form->btnBatchRepairTab->click();
    QList<QWidget*> focusable;
    // Goes through all descendants of the page, not only its direct children.
    for (QWidget* control : Form->palBatchRepairTab->findChildren<QWidget*>()) {
        // Controls hidden within the page are left out.
        if (!control->isVisibleTo(Form->palBatchRepairTab) || control->parentWidget() == nullptr)
            continue;
        // Parts of a compound control (the list's viewport, scroll bars and header) are named by it.
        if (control->objectName().isEmpty() || control->objectName().startsWith(QStringLiteral("qt_")))
            continue;
        // Panels only group controls.
        if (qobject_cast<TTarqPanel*>(control))
            continue;
        // A missing interface stops the test here, naming the control in the failure.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
        ASSERT_NE(accessible, nullptr) << control->objectName().toStdString();
        EXPECT_FALSE(accessible->text(QAccessible::Name).trimmed().isEmpty()) << control->objectName().toStdString();
        // Only controls whose focus policy includes Tab are kept for the name check below.
        if (control->focusPolicy() & Qt::TabFocus)
            focusable << control;
    }
    // The seven controls that must take Tab: the list and the six buttons of the page.
    const QStringList expectedNames{QStringLiteral("FileList"),       QStringLiteral("btnRepairFiles"),
                                    QStringLiteral("btnAddFiles"),    QStringLiteral("btnSearchFiles"),
                                    QStringLiteral("btnRemoveFiles"), QStringLiteral("btnRemoveAll"),
                                    QStringLiteral("btnBatchSaveLog")};
    QStringList names;
    for (QWidget* control : focusable)
        names << control->objectName();
    for (const QString& name : expectedNames)
        EXPECT_TRUE(names.contains(name)) << name.toStdString();

    // Tab from the list walks through every control of the page.
    QStringList reached;
    // The walk follows the focus chain from the list, as repeated Tab presses would.
    QWidget* at = Form->FileList;
    // At most 40 steps, so a chain that never reaches a control ends the loop; the size check then
    // fails and shows the names reached.
    for (int step = 0; step < 40 && reached.size() < expectedNames.size(); ++step) {
        if (expectedNames.contains(at->objectName()) && !reached.contains(at->objectName()))
            reached << at->objectName();
        // Skips widgets Tab would skip: those without Tab focus, hidden ones and disabled ones.
        do
            at = at->nextInFocusChain();
        while (!(at->focusPolicy() & Qt::TabFocus) || !at->isVisible() || !at->isEnabled());
    }
    EXPECT_EQ(reached.size(), expectedNames.size()) << reached.join(u' ').toStdString();

    // The list is named by its label, whose access key leads to it.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(Form->FileList)->text(QAccessible::Name),
              QStringLiteral("List of files to be repaired:"));
    // With the list as the label's buddy, the label's access key moves focus to the list.
    EXPECT_EQ(Form->labBatchFileListPrompt->buddy(), Form->FileList);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(Form->btnAddFiles)->text(QAccessible::Name),
              QStringLiteral("Add Files"));
    // The gauge's name is its progress text, which reads 0% before any run.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(Form->BatchGauge)->text(QAccessible::Name),
              QStringLiteral("0% completed"));
}

}  // namespace

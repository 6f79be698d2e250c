// The file search window driven as a user would, with a scripted answerer for
// its message boxes.
#include "search/SearchFrm.h"

#include "localization/TarqStrings.h"
#include "platform/Application.h"
#include "platform/Format.h"
#include "platform/ScriptedSeams.h"
#include "search/BusyGauge.h"
#include "search/FoundFilesModel.h"
#include "support/TarqCtrlUtils.h"
#include "support/TarqPanel.h"
#include "support/TarqUtils.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Members are built in declaration order, so Messages and Shell exist before Form and outlive it;
// every message box and shell request the window makes during a test is recorded there.
class SearchFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FTemp.isValid());
        Root = FTemp.path();
        // The window is shown and pending events processed so sizes and positions are settled
        // before any test measures them.
        Form.show();
        QApplication::processEvents();
    }

    QString Path(const QString& relative) const { return Root + u'/' + relative; }

    void MakeFile(const QString& relative, qint64 size = 10)
    {
        const QString path = Path(relative);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(size));
    }

    // Types the folder and presses Start Search; returns when the search has ended.
    void SearchIn(const QString& dirs)
    {
        // Setting the edit text rather than choosing an item makes the window take the folders as
        // typed.
        Form.cmbDirectory->setEditText(dirs);
        Form.btnSearch->click();
    }

    // Runs Action once the search has listed its first rows, while it still runs.
    void OnFirstRows(std::function<void()> Action)
    {
        // The connection lives in a shared_ptr the lambda holds, so the lambda can disconnect
        // itself and run only for the first insertion.
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection
            = QObject::connect(Form.Results(), &QAbstractItemModel::rowsInserted, &Form, [this, connection, Action] {
                  QObject::disconnect(*connection);
                  // Queued, the action runs at the next event processing, which the search
                  // performs between folders, so it acts while the search is still running rather
                  // than inside the model's insert notification.
                  QMetaObject::invokeMethod(&Form, Action, Qt::QueuedConnection);
              });
    }

    // Names come in model row order, unsorted, so tests also check the order of the rows.
    QStringList Names() const
    {
        QStringList names;
        for (int r = 0; r < Form.Results()->rowCount(); ++r)
            names << Form.Results()->Row(r).FileName;
        return names;
    }

    QStringList AskedTexts() const
    {
        QStringList texts;
        for (const TMessageRequest& r : Messages.Asked)
            texts << r.Text;
        return texts;
    }

    void SelectRows(std::initializer_list<int> rows)
    {
        // Each row is added to the current selection without clearing it, and the whole row is
        // selected.
        for (int row : rows)
            Form.fl->selectionModel()->select(Form.Results()->index(row, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    TScriptedMessages Messages;
    TShellRecorder Shell;
    QTemporaryDir FTemp;
    QString Root;
    TSearchForm Form;
};

TEST_F(SearchFormTest, ASearchListsTheFilesAndEndsWithTheCompletionMessage)
{
    MakeFile(QStringLiteral("a.stl"), 1234);
    MakeFile(QStringLiteral("sub/B.STL"));
    MakeFile(QStringLiteral("sub/c.txt"));
    MakeFile(QStringLiteral("flat/d.stl"));

    // The mask box starts on the STL entry, which is why the test files use that extension.
    EXPECT_EQ(Form.cmbFileName->currentText(), QStringLiteral("STL files (*.stl)"));
    SearchIn(Root);

    // Root's file comes first, then flat, then sub, so rows follow the search's folder order;
    // c.txt does not match.
    EXPECT_EQ(Names(), (QStringList{"a.stl", "d.stl", "B.STL"}));
    const TFoundFilesModel& rows = *Form.Results();
    EXPECT_EQ(rows.data(rows.index(0, TFoundFilesModel::ColDirectory)).toString(), Root);
    EXPECT_EQ(rows.data(rows.index(0, TFoundFilesModel::ColSize)).toString(), QStringLiteral("1234"));
    // Only the right-alignment bit is tested, since the role may also carry a vertical flag.
    EXPECT_EQ(rows.data(rows.index(0, TFoundFilesModel::ColSize), Qt::TextAlignmentRole).toInt() & Qt::AlignRight,
              Qt::AlignRight);
    // Short date and long time (with seconds), without a time zone.
    const QString modified = rows.data(rows.index(0, TFoundFilesModel::ColLastModified)).toString();
    const QDateTime stamp = QFileInfo(Path("a.stl")).lastModified();
    EXPECT_TRUE(modified.startsWith(QLocale::system().toString(stamp.date(), QLocale::ShortFormat) + u' '))
        << modified.toStdString();
    // Minutes and seconds must appear, so the time is the long form with seconds.
    EXPECT_TRUE(modified.contains(stamp.toString(QStringLiteral("mm:ss")))) << modified.toStdString();
    EXPECT_FALSE(modified.contains(stamp.timeZoneAbbreviation())) << modified.toStdString();
    EXPECT_EQ(rows.FullPath(2), Path("sub/B.STL"));

    // Exactly one message: the completion with the count 3, as information with OK only.
    ASSERT_EQ(Messages.Asked.size(), 1);
    EXPECT_EQ(Messages.Asked[0].Text, Format(SSearchCompleted, 3));
    EXPECT_EQ(Messages.Asked[0].Kind, TMsgDlgType::mtInformation);
    EXPECT_EQ(Messages.Asked[0].Buttons, mbOKOnly());
    EXPECT_EQ(Form.labProgress->text(), Format(SFoundFileCount, 3));
    // After the search every busy sign is undone: flag off, Start caption and skin back, timer
    // stopped and the current-folder label empty.
    EXPECT_FALSE(Form.FInSearch);
    EXPECT_EQ(Form.btnSearch->text(), SStartSearchCaption);
    EXPECT_EQ(Form.btnSearch->property("skinElement").toString(), QStringLiteral("startbutton"));
    EXPECT_FALSE(Form.Timer->isActive());
    EXPECT_TRUE(Form.labCurSearchDir->text().isEmpty());

    // Without subfolders, and a folder that does not exist: 0 files, still completed.
    Form.chkSearchSubDirs->setChecked(false);
    // With subfolders off only a.stl, directly in Root, is found.
    SearchIn(Root);
    EXPECT_EQ(Names(), (QStringList{"a.stl"}));
    // A missing folder still ends with the completion message, counting 0.
    SearchIn(Path("missing"));
    EXPECT_TRUE(Names().isEmpty());
    EXPECT_EQ(AskedTexts().last(), Format(SSearchCompleted, 0));
}

TEST_F(SearchFormTest, TheDriveEntrySearchesTheLocalDisksAndOtherTextIsTakenAsTyped)
{
    // A trailing ";" is added only when there are mount points: "/" and "/home" give "/;/home;",
    // none gives "".
    const QString drives = LocalDiskMountPoints().join(u';') + (LocalDiskMountPoints().isEmpty() ? "" : ";");
    EXPECT_EQ(Form.FHardDrives, drives);
    // The folder box starts with one item, the drive entry, whose text embeds that list.
    ASSERT_EQ(Form.cmbDirectory->count(), 1);
    EXPECT_EQ(Form.cmbDirectory->currentText(), Format(SDefaultSearchDirItem, drives));

    // Several folders typed with ";" are searched one after another.
    MakeFile(QStringLiteral("one/x.stl"));
    MakeFile(QStringLiteral("two/y.stl"));
    // Spaces around ";" and a trailing ";" are tolerated.
    SearchIn(Path("one") + QStringLiteral(" ; ") + Path("two") + u';');
    EXPECT_EQ(Names(), (QStringList{"x.stl", "y.stl"}));

    // The drive entry chosen again hands the drive list to the search.
    QStringList entered;
    Form.cmbDirectory->setCurrentIndex(0);
    // The handler is set on the form's own search object and cancels at the first folder, so the
    // test never walks the real disks.
    Form.lf.OnDirChange = [&](TFileSearch& s, const QString& name) {
        entered << name;
        s.Cancel();
    };
    Form.btnSearch->click();
    // The search receives the bare drive list, not the item's display text.
    EXPECT_EQ(Form.lf.Dirs, drives);
    if (!drives.isEmpty()) {
        // Only the first mount point is entered before the cancel takes effect.
        EXPECT_EQ(entered, (QStringList{LocalDiskMountPoints().first()}));
    }
}

TEST_F(SearchFormTest, SizeBoundsAreKilobytesAndReversedBoundsStartNoSearch)
{
    MakeFile(QStringLiteral("s2047.stl"), 2047);
    MakeFile(QStringLiteral("s2048.stl"), 2048);
    MakeFile(QStringLiteral("s2049.stl"), 2049);
    MakeFile(QStringLiteral("s9000.stl"), 9000);
    // The options panel is opened first because its controls stay disabled while it is closed.
    Form.btnAdvOptions->click();
    Form.gbFileSize->setChecked(true);
    Form.chkFileMinSize->setChecked(true);
    Form.chkFileMaxSize->setChecked(true);

    // Bounds are kilobytes of 1024 bytes, both inclusive: 2..2 finds only 2048 bytes, and 0..2
    // admits 2047 and 2048 but not 2049. An unticked bound does not apply, and a maximum of 0 sets
    // no limit.
    const struct {
        int Min, Max;
        bool MinOn, MaxOn;
        QStringList Expected;
    } cases[] = {
        {2, 2, true, true, {"s2048.stl"}},
        {2, 0, true, false, {"s2048.stl", "s2049.stl", "s9000.stl"}},
        {0, 2, true, true, {"s2047.stl", "s2048.stl"}},
        {3, 0, false, true, {"s2047.stl", "s2048.stl", "s2049.stl", "s9000.stl"}},  // a maximum of 0 is none
    };
    for (const auto& c : cases) {
        Form.txtMinSize->setValue(c.Min);
        Form.txtMaxSize->setValue(c.Max);
        Form.chkFileMinSize->setChecked(c.MinOn);
        Form.chkFileMaxSize->setChecked(c.MaxOn);
        SearchIn(Root);
        EXPECT_EQ(Names(), c.Expected) << c.Min << ".." << c.Max;
    }

    // Reversed: an error, and the previous results stay.
    const QStringList before = Names();
    const qsizetype asked = Messages.Asked.size();
    Form.chkFileMinSize->setChecked(true);
    Form.chkFileMaxSize->setChecked(true);
    Form.txtMinSize->setValue(5);
    Form.txtMaxSize->setValue(4);
    SearchIn(Root);
    ASSERT_EQ(Messages.Asked.size(), asked + 1);
    EXPECT_EQ(Messages.Asked.last().Text, SInvalidMinMaxFileSize);
    EXPECT_EQ(Messages.Asked.last().Kind, TMsgDlgType::mtError);
    EXPECT_EQ(Messages.Asked.last().Buttons, mbOKOnly());
    EXPECT_EQ(Names(), before);
    EXPECT_FALSE(Form.FInSearch);

    // The group unchecked: the bounds do not apply.
    Form.gbFileSize->setChecked(false);
    // With the group unchecked all four files are found although its ticks and values remain.
    SearchIn(Root);
    EXPECT_EQ(Names().size(), 4);
}

TEST_F(SearchFormTest, AttributeAndDayOptionsReachTheSearch)
{
    MakeFile(QStringLiteral("plain.stl"));
    MakeFile(QStringLiteral(".hidden.stl"));
    MakeFile(QStringLiteral("old.stl"));
    // old.stl is given a modification time 30 days back, so the day check can tell it apart.
    const QDateTime old = QDateTime::currentDateTime().addDays(-30);
    QFile file(Path("old.stl"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
    file.close();

    // No options group is on, so even the dot-file is listed.
    SearchIn(Root);
    EXPECT_EQ(Names().size(), 3) << "no group checked: every file";

    // The group on with nothing ticked drops the hidden file, like an empty attribute set in the
    // search itself.
    Form.gbFileAttr->setChecked(true);
    SearchIn(Root);
    EXPECT_EQ(Names(), (QStringList{"old.stl", "plain.stl"})) << "hidden files only when asked";
    Form.chkFileHiddenAttr->setChecked(true);
    SearchIn(Root);
    EXPECT_EQ(Names(), (QStringList{".hidden.stl"}));
    Form.gbFileAttr->setChecked(false);

    // The attribute group is off again, so the hidden file counts; 7 days excludes only old.stl.
    Form.gbFileTime->setChecked(true);
    Form.chkFileModifiedTime->setChecked(true);
    Form.txtFileModifiedTime->setValue(7);
    SearchIn(Root);
    EXPECT_EQ(Names(), (QStringList{".hidden.stl", "plain.stl"}));
    // A day count of 0 is the moment the search starts.
    Form.txtFileModifiedTime->setValue(0);
    // All three files were written before the search starts, so none passes.
    SearchIn(Root);
    EXPECT_TRUE(Names().isEmpty());
}

TEST_F(SearchFormTest, TheAdvancedOptionsGrowAndShrinkTheWindowAndEnableTheirControls)
{
    // At y = 40, opening the options would move the window to 40 - 65 = -25, which is clamped to
    // 0.
    Form.move(100, 40);
    const QRect before = Form.geometry();
    const int minHeight = Form.minimumHeight();
    EXPECT_EQ(Form.palAdvOptions->height(), 0);
    EXPECT_FALSE(Form.palAdvOptions->isEnabled());
    EXPECT_EQ(Form.btnAdvOptions->text(), QStringLiteral("&+"));

    Form.btnAdvOptions->click();
    EXPECT_EQ(Form.palAdvOptions->height(), TSearchForm::AdvOptionsHeight);
    EXPECT_TRUE(Form.palAdvOptions->isEnabled());
    EXPECT_EQ(Form.height(), before.height() + TSearchForm::AdvOptionsHeight);
    EXPECT_EQ(Form.minimumHeight(), minHeight + TSearchForm::AdvOptionsHeight);
    EXPECT_EQ(Form.y(), 0) << "moved up by 65, but not above 0";
    EXPECT_EQ(Form.btnAdvOptions->text(), QStringLiteral("&-"));
    // The progress panel moves down below the opened options panel.
    EXPECT_GE(Form.palProgress->y(), Form.palAdvOptions->y() + TSearchForm::AdvOptionsHeight);

    // Every group starts unchecked, its controls disabled.
    for (QWidget* w : std::initializer_list<QWidget*>{Form.chkFileMinSize, Form.txtMinSize, Form.chkFileHiddenAttr,
                                                      Form.chkFileCreatedTime, Form.txtFileCreatedTime})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // The group's tick enables its check boxes only; each spin box also waits for its own check
    // box.
    Form.gbFileSize->setChecked(true);
    EXPECT_TRUE(Form.chkFileMinSize->isEnabled());
    EXPECT_FALSE(Form.txtMinSize->isEnabled()) << "enabled by its own check box only";
    Form.chkFileMinSize->setChecked(true);
    EXPECT_TRUE(Form.txtMinSize->isEnabled());
    EXPECT_FALSE(Form.txtMaxSize->isEnabled());
    // Unticking the group disables the spin box although its own check box stays ticked.
    Form.gbFileSize->setChecked(false);
    EXPECT_FALSE(Form.txtMinSize->isEnabled());
    Form.gbFileTime->setChecked(true);
    Form.chkFileLastAccessedTime->setChecked(true);
    EXPECT_TRUE(Form.txtFileLastAccessedTime->isEnabled());
    EXPECT_FALSE(Form.txtFileModifiedTime->isEnabled());

    Form.btnAdvOptions->click();
    EXPECT_EQ(Form.palAdvOptions->height(), 0);
    EXPECT_FALSE(Form.palAdvOptions->isEnabled());
    EXPECT_EQ(Form.height(), before.height());
    EXPECT_EQ(Form.minimumHeight(), minHeight);
    // Closing moves the window down 65 from 0, to 65 rather than back to 40, because the clamp
    // lost 25.
    EXPECT_EQ(Form.y(), 65);
    EXPECT_EQ(Form.btnAdvOptions->text(), QStringLiteral("&+"));
}

TEST_F(SearchFormTest, TheLayoutFollowsItsRules)
{
    const auto right = [](const QWidget* w) { return w->x() + w->width(); };
    // Gaps of 9 px after the prompt and 5 px before the folder button; the folder box lines up
    // with the mask box.
    EXPECT_EQ(Form.cmbFileName->x(), right(Form.labFileNamePrompt) + 9);
    EXPECT_EQ(right(Form.cmbFileName), Form.btnSelectDir->x() - 5);
    EXPECT_EQ(Form.cmbDirectory->x(), Form.cmbFileName->x());
    EXPECT_EQ(Form.cmbDirectory->width(), Form.cmbFileName->width());
    EXPECT_EQ(Form.btnAdvOptions->x(), right(Form.labAdvOptionsPrompt) + 8);

    // In each group the check boxes share one column at least as wide as the widest caption,
    // without "&", plus 20; spin boxes and the unit label follow at 5 px gaps, and the block sits
    // centred within 12 px.
    for (QGroupBox* group : {Form.gbFileSize, Form.gbFileTime}) {
        const QList<QCheckBox*> checks = group->findChildren<QCheckBox*>();
        const QList<QSpinBox*> spins = group->findChildren<QSpinBox*>();
        ASSERT_EQ(checks.size(), spins.size());
        const QCheckBox* first = checks.first();
        int column = 0;
        for (const QCheckBox* c : checks) {
            EXPECT_EQ(c->x(), first->x());
            EXPECT_EQ(c->width(), first->width());
            column = std::max(column, GetTextWidth(QString(c->text()).remove(u'&'), c) + 20);
        }
        EXPECT_GE(first->width(), column);
        for (const QSpinBox* s : spins)
            EXPECT_EQ(s->x(), first->x() + first->width() + 5);
        const QLabel* unit = group->findChildren<QLabel*>().first();
        EXPECT_EQ(unit->x(), spins.first()->x() + spins.first()->width() + 5);
        // Centred: equal room left and right, within the halving.
        EXPECT_LE(std::abs(first->x() - (group->width() - right(unit) - 5)), 12) << group->objectName().toStdString();
    }

    // The results list takes the room a larger window gives.
    const int listHeight = Form.fl->height();
    // All 80 extra pixels of height go to the results list, and Close stays 15 px from the right
    // edge.
    Form.resize(Form.width() + 100, Form.height() + 80);
    EXPECT_EQ(Form.fl->height(), listHeight + 80);
    EXPECT_EQ(right(Form.btnClose), Form.width() - 15);
    EXPECT_EQ(Form.minimumSize(), QSize(757, 497));
}

TEST_F(SearchFormTest, SingleAndMultipleSelectionPlaceTheButtonsAndLimitTheSelection)
{
    for (const char* name : {"a.stl", "b.stl", "c.stl", "d.stl"})
        MakeFile(QString::fromLatin1(name));
    SearchIn(Root);

    // In single mode the select buttons hide and Add Selected moves to 17 px left of Close.
    Form.SetMultiSelect(false);
    EXPECT_FALSE(Form.btnSelectAll->isVisible());
    EXPECT_FALSE(Form.btnUnselectAll->isVisible());
    EXPECT_EQ(Form.btnAddSelected->x(), Form.btnClose->x() - Form.btnAddSelected->width() - 17);
    Form.fl->setFocus();
    // Moving the current row replaces the selection, so only row 3, d.stl, stays selected.
    Form.fl->setCurrentIndex(Form.Results()->index(1, 0));
    Form.fl->setCurrentIndex(Form.Results()->index(3, 0));
    EXPECT_EQ(Form.SelectedFiles(), (QStringList{Path("d.stl")}));

    Form.SetMultiSelect(true);
    EXPECT_TRUE(Form.btnSelectAll->isVisible());
    EXPECT_TRUE(Form.btnUnselectAll->isVisible());
    EXPECT_EQ(Form.btnAddSelected->x(), Form.btnSelectAll->x() - Form.btnAddSelected->width() - 17);
    // Rows 2 and 0 join row 3; the files come back in row order, not selection order.
    SelectRows({2, 0});
    EXPECT_EQ(Form.SelectedFiles(), (QStringList{Path("a.stl"), Path("c.stl"), Path("d.stl")})) << "in row order";
    Form.btnUnselectAll->click();
    EXPECT_TRUE(Form.SelectedFiles().isEmpty());
    Form.btnSelectAll->click();
    EXPECT_EQ(Form.SelectedFiles().size(), 4);
    // Select All leaves the keyboard focus on the list.
    EXPECT_TRUE(Form.fl->hasFocus());

    // Back in single mode, several selected rows shrink to one.
    Form.SetMultiSelect(false);
    // Switching back to single mode keeps one of the four selected rows.
    EXPECT_EQ(Form.SelectedFiles().size(), 1);
}

TEST_F(SearchFormTest, AddSelectedSetsTheTagAndClosesCloseDoesNot)
{
    MakeFile(QStringLiteral("a.stl"));
    MakeFile(QStringLiteral("b.stl"));
    SearchIn(Root);
    Form.SetMultiSelect(true);
    // The completion message of the search is cleared so only the next message is counted.
    Messages.Asked.clear();

    // Without a selection: an error, the window stays.
    Form.btnAddSelected->click();
    // The error shows after posted events are processed; Tag stays 0, meaning nothing handed over.
    QApplication::processEvents();
    ASSERT_EQ(Messages.Asked.size(), 1);
    EXPECT_EQ(Messages.Asked[0].Text, SSelSearchFile);
    EXPECT_EQ(Messages.Asked[0].Kind, TMsgDlgType::mtError);
    EXPECT_TRUE(Form.isVisible());
    EXPECT_EQ(Form.Tag, 0);

    // Close hands nothing over, and the rows stay for the next showing.
    SelectRows({1});
    // Close with a row selected still hands nothing over: Tag 0 and a rejected result.
    Form.btnClose->click();
    QApplication::processEvents();
    EXPECT_FALSE(Form.isVisible());
    EXPECT_EQ(Form.Tag, 0);
    EXPECT_EQ(Form.result(), QDialog::Rejected);

    // Showing the window again keeps the earlier rows.
    Form.show();
    EXPECT_EQ(Names(), (QStringList{"a.stl", "b.stl"}));
    Form.btnAddSelected->click();
    // Add Selected posts its close request, so the window hides only once events are processed;
    // Tag then becomes 1.
    EXPECT_TRUE(Form.isVisible()) << "the close request is posted";
    QApplication::processEvents();
    EXPECT_FALSE(Form.isVisible());
    EXPECT_EQ(Form.Tag, 1);
    EXPECT_EQ(Form.SelectedFiles(), (QStringList{Path("b.stl")}));

    // Escape presses Close.
    Form.Tag = 0;
    Form.show();
    // Escape acts like Close: the window hides and Tag stays 0.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&Form, &escape);
    QApplication::processEvents();
    EXPECT_FALSE(Form.isVisible());
    EXPECT_EQ(Form.Tag, 0);
}

TEST_F(SearchFormTest, DuringASearchTheWindowStaysUsableAndBusy)
{
    for (int i = 0; i < 4; ++i)
        MakeFile(QStringLiteral("d%1/f.stl").arg(i));
    bool sawBusy = false;
    // The action runs mid-search, records every busy sign at once, then presses the same button,
    // which now stops the search.
    OnFirstRows([&] {
        sawBusy = Form.FInSearch && Form.Gauge->Busy() && Form.Timer->isActive()
            && Form.btnSearch->text() == SStopSearchCaption
            && Form.btnSearch->property("skinElement").toString() == QStringLiteral("stopbutton")
            && Form.labCurSearchDir->text().startsWith(SCurSearchDirPrompt + u' ' + Root);
        Form.btnSearch->click();  // Stop Search
    });
    SearchIn(Root);
    EXPECT_TRUE(sawBusy);
    // Stopped early, fewer than four files are listed, and the only message is the cancel notice.
    EXPECT_LT(Names().size(), 4);
    EXPECT_EQ(AskedTexts(), (QStringList{SSearchCancelled}));
    EXPECT_FALSE(Form.FInSearch);
    EXPECT_FALSE(Form.Gauge->Busy());
    EXPECT_TRUE(Form.isVisible());
}

TEST_F(SearchFormTest, ClosingDuringASearchAsksFirst)
{
    for (int i = 0; i < 4; ++i)
        MakeFile(QStringLiteral("d%1/f.stl").arg(i));

    // No: the search goes on to its end and the window stays.
    Messages.Answer({mrNo});
    OnFirstRows([&] { Form.close(); });
    SearchIn(Root);
    // The confirmation comes first; after No the search runs on to its completion message with all
    // four files.
    EXPECT_EQ(AskedTexts(), (QStringList{SCancelSearchConfirm, Format(SSearchCompleted, 4)}));
    EXPECT_EQ(Messages.Asked[0].Kind, TMsgDlgType::mtConfirmation);
    EXPECT_EQ(Messages.Asked[0].Buttons, mbYesNo());
    EXPECT_TRUE(Form.isVisible());
    EXPECT_EQ(Names().size(), 4);

    // Yes: the search stops without its own message, then the window closes.
    Messages.Asked.clear();
    // This time Yes stops the search; no cancel message follows, only the confirmation.
    Messages.Answer({mrYes});
    bool closedInSearch = true;
    OnFirstRows([&] {
        Form.close();
        closedInSearch = !Form.isVisible();
    });
    SearchIn(Root);
    // Right after close() returns inside the search the window is still visible; it hides only
    // after the search returns.
    EXPECT_FALSE(closedInSearch) << "the close waits for the search to return";
    EXPECT_EQ(AskedTexts(), (QStringList{SCancelSearchConfirm}));
    EXPECT_LT(Names().size(), 4);
    EXPECT_FALSE(Form.isVisible());
    EXPECT_EQ(Form.Tag, 0);
}

TEST_F(SearchFormTest, AddSelectedDuringASearchAsksAndNoLeavesNothingToHandOver)
{
    for (int i = 0; i < 4; ++i)
        MakeFile(QStringLiteral("d%1/f.stl").arg(i));
    Form.SetMultiSelect(true);

    // No: the window stays and a later Close hands over nothing.
    Messages.Answer({mrNo});
    // Add Selected during the search asks for confirmation first; after No the search goes on and
    // the window stays.
    OnFirstRows([&] {
        SelectRows({0});
        Form.btnAddSelected->click();
    });
    SearchIn(Root);
    // Any posted close request is delivered before the window is checked.
    QApplication::processEvents();
    EXPECT_EQ(AskedTexts().first(), SCancelSearchConfirm);
    EXPECT_TRUE(Form.isVisible());
    EXPECT_EQ(Form.Tag, 0);
    // A later Close still gives Tag 0, so the refused Add Selected left nothing pending.
    Form.btnClose->click();
    QApplication::processEvents();
    EXPECT_FALSE(Form.isVisible());
    EXPECT_EQ(Form.Tag, 0);

    // Yes: the search stops and the selected row is handed over.
    Form.show();
    Messages.Asked.clear();
    Messages.Answer({mrYes});
    // After Yes the search stops, and the selected row 0, d0/f.stl, is handed over with Tag 1.
    OnFirstRows([&] {
        SelectRows({0});
        Form.btnAddSelected->click();
    });
    SearchIn(Root);
    QApplication::processEvents();
    EXPECT_EQ(AskedTexts(), (QStringList{SCancelSearchConfirm}));
    EXPECT_FALSE(Form.isVisible());
    EXPECT_EQ(Form.Tag, 1);
    EXPECT_EQ(Form.SelectedFiles(), (QStringList{Path("d0/f.stl")}));
}

TEST_F(SearchFormTest, TheElapsedTimeShowsOnceAMinuteWhileSearching)
{
    // 60000 ms is one minute between updates.
    EXPECT_EQ(Form.Timer->interval(), 60000);
    EXPECT_EQ(Form.labConsumedTime->text(), FormatElapsedTime(SConsumedTimeLabel, 0));
    // 3 / 1440 of a day is three minutes, so the start lies three minutes back.
    Form.FStartTime = DateTimeNow() - 3.0 / 1440;
    // Called directly; while no search runs the label keeps its zero reading.
    Form.TimerTimer();
    EXPECT_EQ(Form.labConsumedTime->text(), FormatElapsedTime(SConsumedTimeLabel, 0)) << "idle: unchanged";
    // The flag is set by hand so the tick updates the label, then cleared again.
    Form.FInSearch = true;
    Form.TimerTimer();
    Form.FInSearch = false;
    EXPECT_EQ(Form.labConsumedTime->text(), FormatElapsedTime(SConsumedTimeLabel, 3.0 / 1440));
}

TEST_F(SearchFormTest, TheFolderBrowserFillsTheFolderBoxAndHelpOpensTheHelpFile)
{
    TScriptedModal modal;
    QString startFolder;
    // The driver replaces running the dialog: it checks it is a folder dialog with the right
    // title, records the start folder, which comes from the folder box, picks sub and accepts.
    modal.Driver = [&](QDialog* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        EXPECT_NE(files, nullptr);
        EXPECT_EQ(dialog->windowTitle(), SSelDirDlgCaption);
        startFolder = files->directory().absolutePath();
        files->setDirectory(Path("sub"));
        return int(QDialog::Accepted);
    };
    ASSERT_TRUE(QDir().mkpath(Path("sub")));
    Form.cmbDirectory->setEditText(Root);
    Form.btnSelectDir->click();
    EXPECT_EQ(startFolder, Root);
    // Index -1 shows the choice was written as edit text, not added as an item.
    EXPECT_EQ(Form.cmbDirectory->currentIndex(), -1);
    EXPECT_EQ(Form.cmbDirectory->currentText(), Path("sub"));

    // A cancelled dialog leaves the typed text untouched.
    modal.Driver = [](QDialog*) { return int(QDialog::Rejected); };
    Form.cmbDirectory->setEditText(QStringLiteral("/kept"));
    Form.btnSelectDir->click();
    EXPECT_EQ(Form.cmbDirectory->currentText(), QStringLiteral("/kept"));

    // The help file path is saved and restored so other tests see the original.
    const QString helpBefore = ApplicationHelpFile();
    SetApplicationHelpFile(Path("Help/tarq_ENU.html"));
    // The Help button and the F1 action each make one shell "open" request for the help file.
    Form.btnHelp->click();
    Form.HelpContents->trigger();
    SetApplicationHelpFile(helpBefore);
    ASSERT_EQ(Shell.Requests.size(), 2);
    for (const TShellRequest& r : Shell.Requests) {
        EXPECT_EQ(r.Verb, QStringLiteral("open"));
        EXPECT_EQ(r.Target, Path("Help/tarq_ENU.html"));
    }
    EXPECT_EQ(Form.HelpContents->shortcut(), QKeySequence(Qt::Key_F1));
}

TEST_F(SearchFormTest, EveryControlIsReachableByKeyboardAndNamed)
{
    // Options open, multi-select on and every group and check box ticked, so all controls are
    // visible and enabled for the walk below.
    Form.btnAdvOptions->click();
    Form.SetMultiSelect(true);
    for (QGroupBox* group : {Form.gbFileSize, Form.gbFileAttr, Form.gbFileTime})
        group->setChecked(true);
    for (QCheckBox* check : Form.findChildren<QCheckBox*>())
        check->setChecked(true);

    int controls = 0;
    for (QWidget* w : Form.findChildren<QWidget*>()) {
        // Parts inside combo boxes, spin boxes and item views, such as their inner edit boxes and
        // scroll bars, are skipped; only top-level controls count.
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w)
            || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QAbstractItemView*>(w) || qobject_cast<QGroupBox*>(w);
        if (!control || !w->isVisible() || qobject_cast<QComboBox*>(w->parentWidget())
            || qobject_cast<QAbstractSpinBox*>(w->parentWidget())
            || qobject_cast<QAbstractItemView*>(w->parentWidget()))
            continue;
        ++controls;
        // Each control must accept Tab, be enabled and carry an accessible name that is more than
        // "..." or "-".
        EXPECT_TRUE(w->focusPolicy() & Qt::TabFocus) << w->objectName().toStdString();
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(a, nullptr) << w->objectName().toStdString();
        const QString name = a->text(QAccessible::Name).trimmed();
        EXPECT_FALSE(name.isEmpty()) << w->objectName().toStdString();
        EXPECT_NE(name, QStringLiteral("...")) << w->objectName().toStdString();
        EXPECT_NE(name, QStringLiteral("-")) << w->objectName().toStdString();
    }
    EXPECT_GE(controls, 28);

    // Tab walks the whole window and comes back.
    Form.activateWindow();
    Form.cmbFileName->setFocus();
    QSet<QWidget*> visited;
    // Tab is pressed until focus reaches a widget already visited, with 60 presses as a limit in
    // case the cycle never closes.
    for (int i = 0; i < 60 && !visited.contains(QApplication::focusWidget()); ++i) {
        visited.insert(QApplication::focusWidget());
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QApplication::sendEvent(QApplication::focusWidget(), &tab);
    }
    // The walk must reach controls in every area of the window: folder row, options, list and
    // bottom buttons.
    for (QWidget* w : std::initializer_list<QWidget*>{Form.cmbDirectory, Form.btnSelectDir, Form.btnSearch,
                                                      Form.txtMaxSize, Form.chkFileSystemAttr, Form.txtFileModifiedTime,
                                                      Form.fl, Form.btnAddSelected, Form.btnClose})
        EXPECT_TRUE(visited.contains(w)) << w->objectName().toStdString();
}

}  // namespace

// The main window's pages and footer, its texts and layout in two languages,
// links and help, the options page, the settings across a restart, and the log.
#include "main_window_fixture.h"

#include "localization/LangStrings.h"
#include "localization/TarqStrings.h"
#include "platform/Application.h"
#include "settings/Setting.h"
#include "support/TarqPanel.h"

#include <QFileDialog>
#include <QProgressBar>
#include <QScrollBar>
#include <QSpinBox>
#include <QTextBlock>
#include <QTimer>

namespace {

// Types a name into a file dialog's name box, as a user does.
void TypeFileName(QFileDialog* dialog, const QString& name)
{
    // Found by the object name of the widget-based Qt file dialog's line edit. An ASSERT here
    // returns from this helper only, so a failing caller still runs on.
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(edit, nullptr);
    edit->setText(name);
}

// Checks the first showing: the 955 by 545 size, the title, and active page index 1, which is the
// repair page with its button checked and the batch page hidden.
TEST_F(MainWindowTest, TheWindowOpensOnTheRepairPageWithItsFixedSize)
{
    Start();
    EXPECT_EQ(Form->width(), 955);
    EXPECT_EQ(Form->height(), 545);
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Meshwright"));
    EXPECT_EQ(Form->GetActiveMainTabIndex(), 1);
    EXPECT_TRUE(Form->btnRepairTab->isChecked());
    EXPECT_TRUE(Form->palRepairTab->isVisible());
    EXPECT_FALSE(Form->palBatchRepairTab->isVisible());
    EXPECT_EQ(Form->btnRepairTab->text(), QStringLiteral("&Repair"));
    EXPECT_EQ(Form->btnRepair->text(), QStringLiteral("&Start Repair"));
    EXPECT_EQ(Form->labProgress->text(), QStringLiteral("0% completed"));
    EXPECT_EQ(Form->labConsumedTime->text(), QStringLiteral("0 day(s) 0 hour(s) 0 minute(s) "));
    EXPECT_EQ(Form->labConsumedTimePrompt->text(), QStringLiteral("Time consumed:  "));
    EXPECT_EQ(Form->btnSrcMore->toolTip(), QStringLiteral("Browse and select STL file to be repaired"));
    // The log's own scroll bar starts disabled with the empty log; the log scroll test shows it
    // enabled once enough lines are added.
    EXPECT_FALSE(Form->vsbRepairLog->isEnabled());
    EXPECT_NE(Form->GetHFormWnd(), nullptr);
    EXPECT_TRUE(Form->txtSrcFile->AcceptsFiles());
}

TEST_F(MainWindowTest, PageButtonsShowTheirPageAndTheFooterTheyCarry)
{
    Start();
    // Each row pairs a page button with the page it must show. Pointers to members let one loop
    // click each button in turn. The four flags say whether the left footer and its help,
    // social-media and feedback buttons are visible.
    struct {
        QPushButton* TTestMainForm::*Button;
        TTarqPanel* TTestMainForm::*Page;
        bool Footer, Help, Facebook, Feedback;
    } const cases[] = {
        {&TTestMainForm::btnBatchRepairTab, &TTestMainForm::palBatchRepairTab, true, true, true, true},
        {&TTestMainForm::btnOptionsTab, &TTestMainForm::palOptionsTab, true, true, false, false},
        {&TTestMainForm::btnAboutTab, &TTestMainForm::palAboutTab, false, false, false, false},
        {&TTestMainForm::btnRepairTab, &TTestMainForm::palRepairTab, true, true, true, true},
    };
    int index = 0;
    for (const auto& c : cases) {
        // The trace index names the failing row, since the loop gives no other name.
        SCOPED_TRACE(index++);
        (Form.get()->*c.Button)->click();
        // The active index must equal the button's "Tag" property, so pages are keyed by that
        // property and not by the order of the buttons.
        EXPECT_EQ(Form->GetActiveMainTabIndex(), (Form.get()->*c.Button)->property("Tag").toInt());
        for (TTarqPanel* page : {Form->palRepairTab, Form->palBatchRepairTab, Form->palOptionsTab, Form->palAboutTab})
            EXPECT_EQ(page->isVisible(), page == Form.get()->*c.Page) << page->objectName().toStdString();
        EXPECT_EQ(Form->palLeftFooter->isVisible(), c.Footer);
        // isVisibleTo judges each button against the footer alone, so the check also holds when
        // the footer itself is hidden, as on the about page.
        EXPECT_EQ(Form->btnHelp->isVisibleTo(Form->palLeftFooter), c.Help);
        EXPECT_EQ(Form->btnFacebook->isVisibleTo(Form->palLeftFooter), c.Facebook);
        EXPECT_EQ(Form->btnFeedback->isVisibleTo(Form->palLeftFooter), c.Feedback);
        if (c.Footer) {
            // The footer ends where its last visible button ends: the feedback button when it is
            // shown, otherwise help, so on the options page the footer shrinks to end at help.
            QPushButton* last = c.Feedback ? Form->btnFeedback : Form->btnHelp;
            EXPECT_EQ(Form->palLeftFooter->width(), last->x() + last->width());
        }
    }
}

// After choosing the advanced sub-page (sub index 2), leaving for the about page and coming back
// shows the advanced sub-page again rather than the default one.
TEST_F(MainWindowTest, TheOptionsPageRemembersItsSubPage)
{
    Start();
    Form->btnOptionsTab->click();
    EXPECT_TRUE(Form->palOptionsSubTab->isVisible());
    EXPECT_FALSE(Form->palAdvOptionsSubTab->isVisible());
    Form->btnAdvOptionsSubTab->click();
    EXPECT_EQ(Form->GetActiveSubTabIndex(), 2);
    EXPECT_TRUE(Form->palAdvOptionsSubTab->isVisible());
    Form->btnAboutTab->click();
    Form->btnOptionsTab->click();
    EXPECT_TRUE(Form->palAdvOptionsSubTab->isVisible());
    EXPECT_FALSE(Form->palOptionsSubTab->isVisible());
    EXPECT_EQ(Form->GetActiveSubTabIndex(), 2);
}

TEST_F(MainWindowTest, TheDeferredStartChecksForUpdatesOnlyWhenAutomaticUpdatingIsOn)
{
    Start();
    EXPECT_TRUE(Form->chkAutoUpdate->isChecked());
    EXPECT_EQ(Form->UpdateChecks, 1);  // posted by the first showing, handled once shown
    Form->hide();
    Form->show();
    QApplication::processEvents();
    EXPECT_EQ(Form->UpdateChecks, 1);  // only the first showing posts it

    // Unchecking before the restart stores the choice, so the rebuilt window starts unchecked and
    // its deferred start skips the check, leaving the count at 0.
    Form->chkAutoUpdate->setChecked(false);
    Restart();
    EXPECT_FALSE(Form->chkAutoUpdate->isChecked());
    EXPECT_EQ(Form->UpdateChecks, 0);
}

TEST_F(MainWindowTest, TheSourceEditBoxesStartAfterTheLongerLabel)
{
    Start();
    const auto check = [this] {
        // Both boxes begin 7 pixels after the right edge of whichever label ends further right.
        // For example, labels at x 10 with widths 120 and 90 give a left edge of 137.
        const int left = std::max(Form->labSelSrcFile->x() + Form->labSelSrcFile->width() + 7,
                                  Form->labSelDstFile->x() + Form->labSelDstFile->width() + 7);
        EXPECT_EQ(Form->txtSrcFile->x(), left);
        EXPECT_EQ(Form->txtDstFile->x(), left);
        // The boxes end 3 pixels before the right panel, and both boxes have the same width.
        EXPECT_EQ(Form->txtSrcFile->x() + Form->txtSrcFile->width(), Form->palRepairMidRight->x() - 3);
        EXPECT_EQ(Form->txtDstFile->width(), Form->txtSrcFile->width());
    };
    check();
    const int rightPanel = Form->palRepairMidRight->x();
    const int englishLeft = Form->txtSrcFile->x();
    // Lengthening one label moves both boxes right while the right panel keeps its place, so the
    // boxes get narrower.
    SSelSrcFileLabel = QStringLiteral("A much longer label for the STL file to be repaired:");
    Form->ApplyLangStrings();
    check();
    EXPECT_GT(Form->txtSrcFile->x(), englishLeft);
    EXPECT_EQ(Form->palRepairMidRight->x(), rightPanel);
    // The assignment above changed a global text that outlives this test, so the texts are loaded
    // again.
    LoadLangStrings(ProgramPath());  // the English texts again
}

TEST_F(MainWindowTest, TheAdvancedOptionsRowsFollowTheirLabels)
{
    Start();
    // The advanced rows follow the same kind of rule: an 8 pixel gap from each label to its field,
    // then 5 pixels from the field to its browse button or unit label.
    STempDirPromptLabel = QStringLiteral("A rather long caption for the temporary directory:");
    Form->ApplyLangStrings();
    EXPECT_EQ(Form->txtTempDir->x(), Form->labTempDir->x() + Form->labTempDir->width() + 8);
    EXPECT_EQ(Form->btnMoreDir->x(), Form->txtTempDir->x() + Form->txtTempDir->width() + 5);
    EXPECT_EQ(Form->txtBufSize->x(), Form->labBufSize->x() + Form->labBufSize->width() + 8);
    EXPECT_EQ(Form->labBufSizeUnit->x(), Form->txtBufSize->x() + Form->txtBufSize->width() + 5);
    EXPECT_EQ(Form->cmbLang->x(), Form->labLanguage->x() + Form->labLanguage->width() + 8);
    LoadLangStrings(ProgramPath());
}

TEST_F(MainWindowTest, ALanguageChangeReloadsEveryTextAtOnceAndReachesTheEngine)
{
    Start();
    // Switching the language re-applies every text and lays the rows out again for the German
    // label widths.
    SelectLanguage(QStringLiteral("DEU"));
    EXPECT_EQ(Form->btnRepairTab->text(), QStringLiteral("&Reparieren"));
    EXPECT_EQ(Form->btnRepair->text(), QStringLiteral("Reparatur &starten"));
    EXPECT_EQ(Form->labSelSrcFile->text(), QStringLiteral("Zu reparierende &STL-Datei auswählen:"));
    EXPECT_EQ(Form->labProgress->text(), QStringLiteral("0% abgeschlossen"));
    EXPECT_EQ(Form->txtSrcFile->x(),
              std::max(Form->labSelSrcFile->x() + Form->labSelSrcFile->width() + 7,
                       Form->labSelDstFile->x() + Form->labSelDstFile->width() + 7));
    EXPECT_TRUE(ApplicationHelpFile().endsWith(QStringLiteral("/Help/tarq_ENU.html")));  // no German page: ENU
    // The record is packed: its fields are compared as copies, never bound to a reference.
    TOptionsStruct options{};
    // The options record is filled from the form, and wLangID carries the chosen language's
    // identifier to the engine.
    Form->GetRepairOptionsStruct(&options);
    std::uint16_t langId = options.wLangID;
    EXPECT_EQ(langId, 0x0007);  // German is a neutral identifier in the table

    // Switching back gives the English identifier and texts again, so the change applies in both
    // directions.
    SelectLanguage(QStringLiteral("ENU"));
    EXPECT_EQ(Form->btnRepairTab->text(), QStringLiteral("&Repair"));
    Form->GetRepairOptionsStruct(&options);
    langId = options.wLangID;
    EXPECT_EQ(langId, 0x0409);
}

TEST_F(MainWindowTest, TheRepairOptionsCarryThePrecisionAsTyped)
{
    Start();
    // The precision text goes into the record unchanged, even when it is invalid, empty or uses a
    // decimal comma. No parsing happens at this step.
    for (const char* typed : {"1e-6", "abc", "", "1,5e-6"}) {
        Form->txtEpsilon->setText(QString::fromUtf8(typed));
        TOptionsStruct options{};
        Form->GetRepairOptionsStruct(&options);
        // The record is packed: its fields are compared as copies, never bound to a reference.
        const std::uint32_t reserved = options.Reserved;
        const char16_t* const tempDir = options.lpszTempDirStr;
        // For every input, the reserved field stays zero and the temporary-directory pointer stays
        // null in this record.
        EXPECT_EQ(reserved, 0u);
        EXPECT_EQ(tempDir, nullptr);
        EXPECT_EQ(QString::fromUtf16(options.lpszEpsilon), QString::fromUtf8(typed));
    }
}

TEST_F(MainWindowTest, SettingsSurviveARestart)
{
    Start();
    // Default values: open the repaired file, precision 1e-6, a 512 buffer and the system
    // temporary directory.
    EXPECT_TRUE(Form->chkOpenFixed->isChecked());
    EXPECT_EQ(Form->txtEpsilon->text(), QStringLiteral("1e-6"));
    EXPECT_EQ(Form->txtBufSize->value(), 512);
    EXPECT_EQ(Form->txtTempDir->text(), SystemTempDirectory());

    Form->chkOpenFixed->setChecked(false);
    Form->txtEpsilon->setText(QStringLiteral("2.5e-4"));
    Form->txtBufSize->setValue(1024);
    Form->txtTempDir->setText(QStringLiteral("/var/tmp/mesh"));
    Form->chkAutoUpdate->setChecked(false);
    SelectLanguage(QStringLiteral("DEU"));
    // Restart builds a new window, which must show every changed value from the stored settings.
    Restart();

    EXPECT_FALSE(Form->chkOpenFixed->isChecked());
    EXPECT_EQ(Form->txtEpsilon->text(), QStringLiteral("2.5e-4"));
    EXPECT_EQ(Form->txtBufSize->value(), 1024);
    EXPECT_EQ(Form->txtTempDir->text(), QStringLiteral("/var/tmp/mesh"));
    EXPECT_FALSE(Form->chkAutoUpdate->isChecked());
    EXPECT_EQ(GetLangComboBoxStr(Form->cmbLang), QStringLiteral("DEU"));
    EXPECT_EQ(Form->btnRepairTab->text(), QStringLiteral("&Reparieren"));  // applied from the start

    // The stored values, as the settings object reads them.
    Form.reset();
    TSetting stored(ProgramPath());
    stored.LoadSetting();
    EXPECT_FALSE(stored.OpenFixed);
    // The cast reads the same field through the TTarqSetting base, so code typed to the base sees
    // the stored value too.
    EXPECT_FALSE(static_cast<const TTarqSetting&>(stored).OpenFixed);
    EXPECT_EQ(stored.Epsilon, QStringLiteral("2.5e-4"));
    EXPECT_EQ(stored.BufSize, 1024);
    EXPECT_EQ(stored.Language, QStringLiteral("DEU"));
}

TEST_F(MainWindowTest, TheSettingSummaryListsTheCurrentOptions)
{
    Start();
    Form->chkOpenFixed->setChecked(true);
    Form->txtEpsilon->setText(QStringLiteral("1e-5"));
    Form->txtTempDir->setText(QStringLiteral("/tmp/"));
    Form->txtBufSize->setValue(600);
    QStringList lines{QStringLiteral("before")};
    // GetSettingInfo appends rather than replaces, so "before" stays first. After a header come
    // five option lines whose labels keep their & accelerator marks, then a 56-dash separator, the
    // end line and another separator.
    Form->GetSettingInfo(lines);
    const QString sep(56, u'-');
    EXPECT_EQ(lines,
              (QStringList{QStringLiteral("before"), QStringLiteral("Setting Information:"),
                           QStringLiteral("Op&en the fixed file when finished: Yes"),
                           QStringLiteral("&Precision(Format: #.#e-#. Sample: 1.0e-6): 1e-5"),
                           QStringLiteral("Salvage mode: &keep every intact facet, whatever its stored normal: No"),
                           QStringLiteral("Dire&ctory for temporary files: /tmp/"),
                           QStringLiteral("I&nternal Processing Buffer Size: 600"), sep,
                           QStringLiteral("End of Setting Information"), sep}));
    Form->chkOpenFixed->setChecked(false);
    lines.clear();
    Form->GetSettingInfo(lines);
    // After the list is cleared, index 1 is the open-file line because the header takes index 0,
    // and the salvage line sits at index 3.
    EXPECT_EQ(lines[1], QStringLiteral("Op&en the fixed file when finished: No"));
    Form->chkSalvage->setChecked(true);
    lines.clear();
    Form->GetSettingInfo(lines);
    EXPECT_EQ(lines[3], QStringLiteral("Salvage mode: &keep every intact facet, whatever its stored normal: Yes"));
}

TEST_F(MainWindowTest, LeavingAnInvalidPrecisionShowsErrorFiveAndKeepsTheFocusAndText)
{
    Start();
    // Focus only moves inside an active window, so the window is activated first; otherwise
    // setFocus would not give the box focus or send the focus-out that starts the check.
    Form->activateWindow();
    QApplication::setActiveWindow(Form.get());
    Form->btnOptionsTab->click();
    QApplication::processEvents();
    Form->txtEpsilon->setFocus();
    Form->txtEpsilon->setText(QStringLiteral("tiny"));
    QApplication::processEvents();
    ASSERT_TRUE(Form->txtEpsilon->hasFocus());

    // Moving focus away triggers the validation. The error is recorded by the scripted messages
    // instead of being shown.
    Form->chkOpenFixed->setFocus();
    QApplication::processEvents();

    ASSERT_EQ(Messages.Asked.size(), 1);
    EXPECT_EQ(Messages.Asked[0].Kind, TMsgDlgType::mtError);
    EXPECT_EQ(Messages.Asked[0].Text,
              QStringLiteral("Error 5: Precision is an invalid floating-point number. Please use format "
                             "#.#e-#(Sample: 1.0e-6)."));
    // Focus goes back to the precision box and the invalid text is kept so the user can correct
    // it.
    EXPECT_TRUE(Form->txtEpsilon->hasFocus());
    EXPECT_EQ(Form->txtEpsilon->text(), QStringLiteral("tiny"));

    // A number passes without a word.
    Messages.Asked.clear();
    Form->txtEpsilon->setText(QStringLiteral("1.5e-6"));
    Form->chkOpenFixed->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(Messages.Asked.isEmpty());
    EXPECT_TRUE(Form->chkOpenFixed->hasFocus());
}

TEST_F(MainWindowTest, TheFolderBrowserPutsTheChosenFolderIntoTheBoxAndCancelChangesNothing)
{
    Start();
    const QString folder = File(QStringLiteral("chosen"));
    ASSERT_TRUE(QDir().mkpath(folder));
    Form->txtTempDir->setText(QStringLiteral("/unchanged/"));
    QString title;
    // The first driver only records the title and cancels, so the box must keep its earlier text.
    Modal.Driver = [&](QDialog* dialog) {
        title = dialog->windowTitle();
        return int(mrCancel);
    };
    Form->btnMoreDir->click();
    EXPECT_EQ(title, QStringLiteral("Select directory for temporary files:"));
    EXPECT_EQ(Form->txtTempDir->text(), QStringLiteral("/unchanged/"));

    // On the second click the browser must be a QFileDialog in directory mode. The folder name is
    // typed into its name box and the dialog accepted.
    Modal.Driver = [&](QDialog* dialog) {
        auto* browser = qobject_cast<QFileDialog*>(dialog);
        EXPECT_NE(browser, nullptr);
        EXPECT_EQ(browser->fileMode(), QFileDialog::Directory);
        TypeFileName(browser, folder);
        return int(QDialog::Accepted);
    };
    Form->btnMoreDir->click();
    EXPECT_EQ(Form->txtTempDir->text(), folder);
}

TEST_F(MainWindowTest, TheSourceBrowserRemembersItsFolderAndFilter)
{
    Start();
    const QString src = WriteModel(QStringLiteral("picked.stl"), 3);
    Modal.Driver = [&](QDialog* dialog) {
        auto* open = qobject_cast<QFileDialog*>(dialog);
        EXPECT_EQ(open, Form->OpenDialog);
        // Selects the second name filter (list index 1). The stored setting records it as 2, so
        // the stored filter index counts from one.
        open->selectNameFilter(open->nameFilters().value(1));
        TypeFileName(open, src);
        return int(QDialog::Accepted);
    };
    Form->btnSrcMore->click();
    EXPECT_EQ(Form->txtSrcFile->text(), src);
    // The destination is named after the source in the same folder with "_fixed" before the
    // extension: "picked.stl" becomes "picked_fixed.stl".
    EXPECT_EQ(Form->txtDstFile->text(), File(QStringLiteral("picked_fixed.stl")));
    Form.reset();
    TSetting stored(ProgramPath());
    stored.LoadSetting();
    // The stored folder is the absolute path with a trailing slash.
    EXPECT_EQ(stored.OpenDirectory, QFileInfo(src).absolutePath() + u'/');
    EXPECT_EQ(stored.OpenFilterIndex, 2);
}

TEST_F(MainWindowTest, LinksAndHelpGoThroughTheDesktop)
{
    Start();
    Form->btnAboutTab->click();
    EXPECT_EQ(Form->labHomepage->text(), QStringLiteral("https://www.meshwright.example/mesh-mender/"));
    // Three dots mean the version shows four numbers.
    EXPECT_EQ(Form->labVersion->text().count(u'.'), 3);
    Form->btnHelp->click();
    Form->btnFeedback->click();
    Form->btnFacebookImage->click();
    // The homepage label's signal is emitted directly instead of through a mouse click.
    emit Form->labHomepage->clicked();
    // The four actions give four "open" requests in order: help, feedback, social media and
    // homepage.
    ASSERT_EQ(Shell.Requests.size(), 4);
    for (const TShellRequest& r : Shell.Requests)
        EXPECT_EQ(r.Verb, QStringLiteral("open"));
    EXPECT_TRUE(Shell.Requests[0].Target.endsWith(QStringLiteral("/Help/tarq_ENU.html")));
    // The help target must be a file that exists on disk, not only a name.
    EXPECT_TRUE(QFileInfo::exists(Shell.Requests[0].Target));
    EXPECT_EQ(Shell.Requests[1].Target, QStringLiteral("https://www.meshwright.example/contact/"));
    EXPECT_EQ(Shell.Requests[2].Target, QStringLiteral("https://www.meshwright.example/socialmedia/facebook.htm"));
    EXPECT_EQ(Shell.Requests[3].Target, QStringLiteral("https://www.meshwright.example/mesh-mender/"));

    // Localized pages get the language's segment; the social-media page does not.
    SelectLanguage(QStringLiteral("DEU"));
    Shell.Requests.clear();
    Form->btnFeedback->click();
    Form->btnFacebook->click();
    // The homepage label's own text also changes with the language.
    EXPECT_EQ(Form->labHomepage->text(), QStringLiteral("https://www.meshwright.example/de/mesh-mender/"));
    ASSERT_EQ(Shell.Requests.size(), 2);
    EXPECT_EQ(Shell.Requests[0].Target, QStringLiteral("https://www.meshwright.example/de/contact/"));
    EXPECT_EQ(Shell.Requests[1].Target, QStringLiteral("https://www.meshwright.example/socialmedia/facebook.htm"));
}

TEST_F(MainWindowTest, TheLogScrollBarMovesTheCaretToTheLineItShows)
{
    Start();
    // Two hundred lines give the log more lines than it can show, so its scroll bar gets a range.
    for (int i = 0; i < 200; ++i)
        Form->AddLogLine(QStringLiteral("line %1").arg(i));
    QApplication::processEvents();
    EXPECT_TRUE(Form->vsbRepairLog->isEnabled());
    ASSERT_GT(Form->vsbRepairLog->maximum(), 10);

    // Setting the value to 10 puts the caret at the start of block 10 and moves the text box's own
    // scroll bar to 10, so the two bars agree line by line.
    Form->vsbRepairLog->setValue(10);
    EXPECT_EQ(Form->txtRepairLog->textCursor().position(),
              Form->txtRepairLog->document()->findBlockByNumber(10).position());
    EXPECT_EQ(Form->txtRepairLog->verticalScrollBar()->value(), 10);

    Form->vsbRepairLog->setValue(Form->vsbRepairLog->maximum());
    // At the maximum, the caret goes to the end. characterCount counts the final paragraph
    // separator, so the last caret position is one less.
    EXPECT_EQ(Form->txtRepairLog->textCursor().position(), Form->txtRepairLog->document()->characterCount() - 1);
}

TEST_F(MainWindowTest, TheLogKeepsBlankLinesAndSplitsTextsWithLineBreaks)
{
    Start();
    // Empty entries stay as blank lines, and both CRLF and LF split a text: "a\r\nb\nc" becomes a,
    // b and c.
    Form->AddLogLine(QString());
    Form->AddLogLine(QStringLiteral("a\r\nb\nc"));
    Form->AddLogLine(QString());
    EXPECT_EQ(Form->LogLines(),
              (QStringList{QString(), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QString()}));
    Form->ClearLog();
    EXPECT_TRUE(Form->LogLines().isEmpty());
}

TEST_F(MainWindowTest, ProgressRedrawsOnlyOnChange)
{
    Start();
    TTarqMainForm::SetProgress(42, Form->Gauge, Form->labProgress);
    EXPECT_EQ(Form->Gauge->value(), 42);
    EXPECT_EQ(Form->labProgress->text(), QStringLiteral("42% completed"));
    // The label is overwritten with a marker. Calling SetProgress again with the same 42 leaves
    // the marker, showing that nothing is redrawn when the value has not changed.
    Form->labProgress->setText(QStringLiteral("marker"));
    TTarqMainForm::SetProgress(42, Form->Gauge, Form->labProgress);
    EXPECT_EQ(Form->labProgress->text(), QStringLiteral("marker"));
}

}  // namespace

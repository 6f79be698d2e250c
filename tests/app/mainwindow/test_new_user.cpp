// The program as a new user meets it: broken language files, an invalid
// precision, settings that cannot be saved.
#include "main_window_fixture.h"

#include "localization/TarqStrings.h"
#include "platform/Registry.h"
#include "settings/Setting.h"
#include "support/TarqPanel.h"

#include <QFile>
#include <QFileInfo>
#include <QFileDialog>
#include <QHeaderView>
#include <QProgressBar>
#include <QTreeView>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every text the window formats on its start, its repair and its batch,
// broken in one of the ways a translator breaks them; beside them, texts that
// are fine and must stay translated.
const char kBrokenGerman[]
    = "[MainForm]\n"
      "SRepairTabCaption=&Reparieren\n"
      "SGaugePercentCompleted=%s%% completed\n"      // a text where a number comes
      "SConsumedTimeLabel=%d Tage h Std\n"           // the days outside the quotes
      "SCopyright=(c) 2024-%d %s\n"                  // one placeholder too many
      "SSaveLogCaption=Protokoll 100% &speichern\n"  // a lone percent sign
      "[WarningMessages]\n"
      "SFileExistWarning=Warnung 1: '%9999999s' gibt es schon\n"  // a width beyond reason
      "SDstFileExtWarning=Warnung 2: '%1:s'?\n"                   // an index that names no argument
      "[RepairLog]\n"
      "SRepairSrcFile=Datei '%s', %d Bytes\n"  // a whole number where a size comes
      "SRepairDstFile=Ziel: '%s'\n"
      "SConsumedTime=\"\"Zeit: %s Tag(e)\" h \"Std.\"\"\n"
      "SRepairFail=Fehler bei '%\n"           // the text ends inside a placeholder
      "SBatchRepairFileCount=Dateien: %q\n";  // an unknown type

class NewUserTest : public MainWindowTest {
protected:
    // A program folder of its own whose German file is broken, and German as
    // the saved language, as a user has it after choosing it in the box.
    TTestMainForm& StartInBrokenGerman(const QStringList& arguments = {})
    {
        const QString lang = FProgram.filePath(QStringLiteral("Lang"));
        EXPECT_TRUE(QDir().mkpath(lang));
        QFile file(lang + QStringLiteral("/tarq_DEU.ini"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(kBrokenGerman);
        file.close();
        QFile::copy(QStringLiteral(TARQ_BINARY_DIR "/bin/Lang/tarq_ENU.ini"), lang + QStringLiteral("/tarq_ENU.ini"));

        TSetting setting(ProgramFile());
        setting.LoadSetting();
        setting.Language = QStringLiteral("DEU");
        EXPECT_TRUE(setting.SaveSetting());

        Form = std::make_unique<TTestMainForm>(TMainFormStartup{ProgramFile(), arguments});
        Form->FormCreate();
        Form->show();
        QApplication::processEvents();
        return *Form;
    }

    QString ProgramFile() const { return FProgram.filePath(QStringLiteral("tarq")); }

private:
    QTemporaryDir FProgram;
};

TEST_F(NewUserTest, BrokenTextsOfALanguageFileFallBackToEnglishAndTheWindowStartsAndWorks)
{
    const QString src = WriteModel(QStringLiteral("model.stl"), 6);
    const QString dst = File(QStringLiteral("model_fixed.stl"));
    testing::internal::CaptureStderr();
    // The command line repairs at creation: the start formats the log and the result.
    StartInBrokenGerman({src});
    const std::string told = testing::internal::GetCapturedStderr();

    ASSERT_TRUE(Form->isVisible());
    EXPECT_TRUE(Messages.Asked.isEmpty()) << AskedTexts().join(u'\n').toStdString();
    EXPECT_EQ(GetLangComboBoxStr(Form->cmbLang), QStringLiteral("DEU"));
    EXPECT_EQ(Form->btnRepairTab->text(), QStringLiteral("&Reparieren"));
    EXPECT_EQ(Form->btnSaveLog->text(), QStringLiteral("Save &Log"));
    EXPECT_EQ(Form->labProgress->text(), QStringLiteral("100% completed"));
    const QStringList log = Log();
    ASSERT_GE(log.size(), 3);
    EXPECT_EQ(log[2],
              QStringLiteral("File to be repaired: '%1'; File size: %2 bytes").arg(src).arg(QFileInfo(src).size()));
    EXPECT_EQ(log[3], QStringLiteral("Ziel: '%1'").arg(dst));
    EXPECT_TRUE(log.filter(QStringLiteral("Consumed time: 0 day(s)")).size() == 1) << log.join(u'\n').toStdString();
    for (const char* key :
         {"SGaugePercentCompleted", "SConsumedTimeLabel", "SCopyright", "SSaveLogCaption", "SFileExistWarning",
          "SDstFileExtWarning", "SRepairSrcFile", "SConsumedTime", "SRepairFail", "SBatchRepairFileCount"})
        EXPECT_NE(told.find(std::string("] ") + key + "="), std::string::npos) << key << " not reported:\n" << told;

    // The warnings with broken texts are asked in English.
    Messages.Answer({mrNo});
    Form->txtDstFile->setText(dst);
    Form->btnRepair->click();
    ASSERT_EQ(Messages.Asked.size(), 1);
    EXPECT_EQ(Messages.Asked[0].Text,
              QStringLiteral("Warning 1: A file named 'model_fixed.stl' already exists. Overwrite it?"));

    // Choosing another language and German again in the box keeps the window whole.
    Messages.Asked.clear();
    SelectLanguage(QStringLiteral("ENU"));
    SelectLanguage(QStringLiteral("DEU"));
    EXPECT_TRUE(Messages.Asked.isEmpty()) << AskedTexts().join(u'\n').toStdString();
    EXPECT_EQ(Form->btnRepairTab->text(), QStringLiteral("&Reparieren"));
    EXPECT_EQ(Form->labProgress->text(), QStringLiteral("0% completed"));
}

// ---- the precision ----------------------------------------------------------------

class PrecisionTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        Start();
        Form->activateWindow();
        QApplication::setActiveWindow(Form.get());
        Form->btnOptionsTab->click();
        QApplication::processEvents();
    }

    void TypeAndLeave(const QString& text, QWidget* to)
    {
        Form->txtEpsilon->setFocus();
        QApplication::processEvents();
        if (!text.isNull())
            Form->txtEpsilon->setText(text);
        to->setFocus();
        QApplication::processEvents();
    }
};

TEST_F(PrecisionTest, AnInvalidPrecisionIsReportedOncePerChangeAndNeverKeepsTheUserOnThePage)
{
    TypeAndLeave(QStringLiteral("abc"), Form->chkOpenFixed);
    ASSERT_EQ(Messages.Asked.size(), 1);
    EXPECT_TRUE(Messages.Asked[0].Text.startsWith(QStringLiteral("Error 5:")));
    EXPECT_TRUE(Form->txtEpsilon->hasFocus());  // back for a correction

    // Leaving again without a change: no box, the focus goes where the user sent it.
    Form->chkOpenFixed->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(Messages.Asked.size(), 1);
    EXPECT_TRUE(Form->chkOpenFixed->hasFocus());
    // Another page is reached at once, also from the box.
    TypeAndLeave(QString(), Form->btnRepairTab);
    Form->btnRepairTab->click();
    QApplication::processEvents();
    EXPECT_EQ(Messages.Asked.size(), 1);
    EXPECT_EQ(Form->GetActiveMainTabIndex(), 1);
    EXPECT_TRUE(Form->palRepairTab->isVisible());

    // A changed text that is still invalid is reported again, once; going to
    // another page leaves the user there.
    Form->btnOptionsTab->click();
    QApplication::processEvents();
    TypeAndLeave(QStringLiteral("1e-6x"), Form->btnBatchRepairTab);
    EXPECT_TRUE(Form->btnBatchRepairTab->hasFocus());
    Form->btnBatchRepairTab->click();
    QApplication::processEvents();
    EXPECT_EQ(Messages.Asked.size(), 2);
    EXPECT_EQ(Form->GetActiveMainTabIndex(), 2);
    EXPECT_TRUE(Form->palBatchRepairTab->isVisible());

    // The value still goes to the engine as typed.
    TOptionsStruct options{};
    Form->GetRepairOptionsStruct(&options);
    EXPECT_EQ(QString::fromUtf16(options.lpszEpsilon), QStringLiteral("1e-6x"));

    // A valid text after an invalid one: nothing to say.
    Form->btnOptionsTab->click();
    QApplication::processEvents();
    TypeAndLeave(QStringLiteral("2e-6"), Form->chkOpenFixed);
    EXPECT_EQ(Messages.Asked.size(), 2);
}

// ---- settings that cannot be saved ----------------------------------------------

TEST_F(MainWindowTest, SettingsThatCannotBeSavedAtExitAreReportedWithTheSystemsReason)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser writes into any folder";
    Start();
    const QString folder = QFileInfo(RegistryFilePath()).absolutePath();
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0500), 0);
    Form.reset();
    ::chmod(QFile::encodeName(folder).constData(), 0700);

    ASSERT_EQ(Messages.Asked.size(), 1);
    EXPECT_EQ(Messages.Asked[0].Kind, TMsgDlgType::mtError);
    EXPECT_EQ(Messages.Asked[0].Text,
              QStringLiteral("Cannot save the settings to '%1': %2")
                  .arg(RegistryFilePath(), QString::fromLocal8Bit(std::strerror(EACCES))));
}

TEST_F(MainWindowTest, SettingsWhoseFolderCannotBeMadeAreReportedWithTheSystemsReason)
{
    Start();
    // A file where the configuration folder should be: no user can make it a folder.
    const QString folder = QFileInfo(RegistryFilePath()).absolutePath();
    QDir(folder).removeRecursively();
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Form.reset();
    QFile::remove(folder);

    ASSERT_EQ(Messages.Asked.size(), 1);
    EXPECT_EQ(Messages.Asked[0].Kind, TMsgDlgType::mtError);
    EXPECT_EQ(Messages.Asked[0].Text,
              QStringLiteral("Cannot save the settings to '%1': %2")
                  .arg(RegistryFilePath(), QString::fromLocal8Bit(std::strerror(EEXIST))));
}

}  // namespace

// ---- file dialogs ----------------------------------------------------------------

namespace {

struct TDialogStart {
    QString Folder;
    QString Name;
};

TDialogStart Seen(QDialog* dialog)
{
    auto* files = qobject_cast<QFileDialog*>(dialog);
    EXPECT_NE(files, nullptr);
    auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    EXPECT_NE(name, nullptr);
    return {files->directory().absolutePath(), name ? name->text() : QString()};
}

}  // namespace

TEST_F(MainWindowTest, FileDialogsStartAtTheFileTheirBoxNamesAndKeepNoStaleName)
{
    Start();
    ASSERT_TRUE(QDir().mkpath(File(QStringLiteral("in"))));
    const QString src = WriteModel(QStringLiteral("in/part.stl"), 2);
    const QString dstFolder = QFileInfo(File(QStringLiteral("out/x"))).absolutePath();
    ASSERT_TRUE(QDir().mkpath(dstFolder));
    TDialogStart seen;
    Modal.Driver = [&](QDialog* dialog) {
        seen = Seen(dialog);
        return int(QDialog::Rejected);
    };

    Form->txtSrcFile->setText(src);
    Form->txtDstFile->setText(dstFolder + QStringLiteral("/mended.stl"));
    Form->btnDstMore->click();
    EXPECT_EQ(seen.Folder, dstFolder);
    EXPECT_EQ(seen.Name, QStringLiteral("mended.stl"));

    Form->btnSrcMore->click();
    EXPECT_EQ(seen.Folder, QFileInfo(src).absolutePath());
    EXPECT_EQ(seen.Name, QStringLiteral("part.stl"));

    // An emptied box: the remembered folder, and no name from the visit before.
    Form->txtSrcFile->clear();
    Form->btnSrcMore->click();
    EXPECT_EQ(seen.Name, QString());
    Form->btnBatchRepairTab->click();
    Form->btnAddFiles->click();
    EXPECT_EQ(seen.Name, QString());

    // The columns beside the name are not cut at the dialog's size.
    Modal.Driver = [&](QDialog* dialog) {
        auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        EXPECT_NE(view, nullptr);
        if (view) {
            const QFontMetrics metrics(view->header()->font());
            EXPECT_GE(view->header()->sectionSize(3), metrics.horizontalAdvance(QStringLiteral("2026-12-31 23:59")));
            EXPECT_GE(view->header()->sectionSize(1), metrics.horizontalAdvance(QStringLiteral("999.99 MiB")));
        }
        return int(QDialog::Rejected);
    };
    Form->btnRepairTab->click();
    Form->btnDstMore->click();
}

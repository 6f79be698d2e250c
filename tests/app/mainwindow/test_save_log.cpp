// Saving the log through both Save Log buttons: the plain log, the report with
// system information line by line, the titles in two languages, the check
// box across saves, and saves that fail.
#include "main_window_fixture.h"

#include "localization/TarqStrings.h"
#include "platform/Format.h"
#include "support/SystemInfo.h"
#include "support/logdlg.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QSpinBox>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <sys/resource.h>

namespace {

// Each section separator in the saved report is a line of 56 dashes; the expected lists below
// compare against this value line by line.
const QString Sep(56, u'-');

// On an open failure this returns a marker rather than empty bytes, so a missing file fails a
// comparison with an expected empty file instead of matching it.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Every line, the last included, is followed by '\n' and encoded as UTF-8, which is the exact byte
// form a saved report must have.
QByteArray Joined(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + '\n';
    return bytes;
}

// The machine under the report while the object lives; counts the readings.
class ScopedFacts {
public:
    // Installs a reader that records each program path it is asked for and returns a copy of
    // facts; the reader it replaces is kept and put back by the destructor. The lambda captures
    // this, so the object must stay where it is and must outlive every save made while it is
    // installed.
    explicit ScopedFacts(TSystemFacts facts)
    {
        FPrevious = SetSystemFactsReader([this, facts](const QString& programPath) {
            ProgramPaths << programPath;
            return facts;
        });
    }
    ~ScopedFacts() { SetSystemFactsReader(std::move(FPrevious)); }
    // Each reading of the system facts appends one entry, so an empty list proves that a save
    // never built the system section.
    QStringList ProgramPaths;

private:
    TSystemFactsReader FPrevious;
};

// Each value here appears in SmallMachineLines: OS {Linux, 6, 2, 9} gives "Linux 6.02.9", with the
// minor number printed in two digits. A directory with no value and code 13 gives the error line
// with that code. The seven memory numbers fill, in order, the percent in use and then the total
// and free physical, page file and virtual amounts. The entry named as a password is masked. The
// CD-ROM drive has no sizes, so its line carries only its name and type.
TSystemFacts SmallMachine()
{
    TSystemFacts f;
    f.FileVersion = QStringLiteral("1.0.0.0");
    f.ProductVersion = QStringLiteral("1.0.0.0");
    f.OS = {QStringLiteral("Linux"), 6, 2, 9};
    f.WindowsDir = {QStringLiteral("/usr/bin/"), 0};
    f.SystemDir = {QStringLiteral("/usr/lib/x86_64-linux-gnu/"), 0};
    f.TempDir = {std::nullopt, 13};
    f.Memory = {50, 900, 450, 0, 0, 100, 60};
    f.Environment = {QStringLiteral("LANG=C.UTF-8"), QStringLiteral("MY_PASSWORD=hunter2")};
    f.Drives = {{QStringLiteral("/"), TDriveType::Fixed, -1, -1}, {QStringLiteral("/media/cdrom"), TDriveType::CDRom}};
    return f;
}

// The lines SmallMachine gives.
QStringList SmallMachineLines()
{
    // The report must hold these lines exactly and in this order, from the version block through
    // the closing separator. The labels are fixed texts and keep their wording in every language.
    return {QStringLiteral("Version Information:"),
            QStringLiteral("File Version: 1.0.0.0"),
            QStringLiteral("Product Version: 1.0.0.0"),
            Sep,
            QStringLiteral("Operating System: Linux 6.02.9"),
            Sep,
            QStringLiteral("Windows Directory: /usr/bin/"),
            QStringLiteral("System Directory: /usr/lib/x86_64-linux-gnu/"),
            QStringLiteral("Temporary Directory: Cannot get the required infomation. Error Code: 13."),
            Sep,
            QStringLiteral("Memory Status:"),
            QStringLiteral("Memory in use: 50%"),
            QStringLiteral("Total physical memory: 900 bytes"),
            QStringLiteral("Free physical memory: 450 bytes"),
            QStringLiteral("Total page file memory: 0 bytes"),
            QStringLiteral("Free page file memory: 0 bytes"),
            QStringLiteral("Total virtual memory: 100 bytes"),
            QStringLiteral("Free virtual memory: 60 bytes"),
            Sep,
            QStringLiteral("Environment Information:"),
            QStringLiteral("LANG=C.UTF-8"),
            QStringLiteral("MY_PASSWORD=********"),
            Sep,
            QStringLiteral("Drive Information:"),
            QStringLiteral("/, Fixed Drive, Total Disk Spaces: -1 bytes, Free Disk Spaces: -1 bytes."),
            QStringLiteral("/media/cdrom, CD-ROM Drive"),
            Sep,
            QStringLiteral("End of System Information"),
            Sep};
}

class SaveLogTest : public MainWindowTest {
protected:
    // What the user did in the save dialog.
    struct TSaveSeen {
        bool Shown = false;
        // The box's state before SaveLog changes it. Tests read it to see what the previous save,
        // or a new run, left behind.
        bool CheckedOnShow = false;
        QString Title;
        QStringList Filters;
    };

    // Clicks Button, sets the check box as a user does (unless SysInfo is
    // none), types Name and presses Save; Name empty cancels the dialog.
    TSaveSeen SaveLog(QPushButton* button, const QString& name, std::optional<bool> sysInfo)
    {
        TSaveSeen seen;
        // The fixture calls this when the dialog is shown modally and uses its return value as the
        // exec result. It captures seen, name and sysInfo by reference, which holds only because
        // the driver runs inside button->click() below.
        Modal.Driver = [&](QDialog* dialog) {
            auto* save = qobject_cast<TSaveLogDialog*>(dialog);
            // A dialog of the wrong type is recorded as a failure and rejected, so the test can go
            // on and report it.
            EXPECT_NE(save, nullptr);
            if (!save)
                return int(QDialog::Rejected);
            seen.Shown = true;
            seen.CheckedOnShow = save->FSysInfoCheck->isChecked();
            seen.Title = save->windowTitle();
            seen.Filters = save->nameFilters();
            // click() rather than setChecked() emits clicked as well as toggled, the same signals
            // a real user's click produces.
            if (sysInfo && *sysInfo != save->FSysInfoCheck->isChecked())
                save->FSysInfoCheck->click();
            if (name.isEmpty())
                return int(QDialog::Rejected);
            save->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(name);
            // Lets the dialog react to the typed name before Save is pressed.
            QApplication::processEvents();
            save->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Save)->click();
            // Save may leave the dialog open, for example after a No to replacing a file, so the
            // dialog's own result is returned instead of Accepted.
            return save->result();
        };
        button->click();
        return seen;
    }

    void FillLog(const QStringList& lines)
    {
        // The log is cleared first, so the saved text holds exactly these lines.
        Form->ClearLog();
        for (const QString& line : lines)
            Form->AddLogLine(line);
    }

    QStringList SavedLines(const QString& path) const
    {
        // A file ending in a newline splits into one extra empty element; "a\nb\n" gives ["a",
        // "b", ""]. takeLast removes that element and checks that it really is empty.
        QStringList lines = QString::fromUtf8(ReadAll(path)).split(u'\n');
        EXPECT_EQ(lines.takeLast(), QString()) << "the last line is not ended";
        return lines;
    }
};

TEST_F(SaveLogTest, WithoutSystemInformationBothButtonsSaveExactlyTheLogLines)
{
    Start();
    const ScopedFacts facts(SmallMachine());
    Form->txtSrcFile->setText(WriteModel(QStringLiteral("model.stl"), 6));
    Form->btnRepair->click();
    ASSERT_GT(Log().size(), 10);
    // Non-ASCII text in the log checks that the file is written as UTF-8.
    Form->AddLogLine(QStringLiteral("Größe ✓ 模型"));
    // The plain save is the widget's text followed by a single trailing newline.
    const QByteArray expected = Form->txtRepairLog->toPlainText().toUtf8() + '\n';

    const TSaveSeen first = SaveLog(Form->btnSaveLog, File(QStringLiteral("repair.log")), false);
    EXPECT_TRUE(first.Shown);
    EXPECT_EQ(ReadAll(File(QStringLiteral("repair.log"))), expected);

    Form->btnBatchRepairTab->click();
    ASSERT_TRUE(Form->btnBatchSaveLog->isVisible());
    // nullopt leaves the box as the first save set it (unchecked), so the batch button also saves
    // the plain log.
    const TSaveSeen second = SaveLog(Form->btnBatchSaveLog, File(QStringLiteral("batch.log")), std::nullopt);
    EXPECT_TRUE(second.Shown);
    EXPECT_EQ(ReadAll(File(QStringLiteral("batch.log"))), expected);
    // Neither save read the system facts.
    EXPECT_TRUE(facts.ProgramPaths.isEmpty());
    EXPECT_TRUE(Messages.Asked.isEmpty()) << AskedTexts().join(u'\n').toStdString();
}

TEST_F(SaveLogTest, TheReportFollowsItsLayoutLineByLine)
{
    Start();
    const ScopedFacts facts(SmallMachine());
    Form->chkOpenFixed->setChecked(false);
    Form->txtEpsilon->setText(QStringLiteral("2e-6"));
    Form->txtTempDir->setText(QStringLiteral("/var/tmp/"));
    Form->txtBufSize->setValue(4096);
    FillLog({QStringLiteral("Start repair process ..."), QString(), QStringLiteral("ü ends here")});

    const TSaveSeen seen = SaveLog(Form->btnSaveLog, File(QStringLiteral("report.log")), true);
    // The first save of a run shows the box checked.
    EXPECT_TRUE(seen.CheckedOnShow);

    // The report layout is: title between separators, system lines, setting lines, two blank
    // lines, "Log:" between separators, the log lines, then one closing separator.
    QStringList expected{Sep, QStringLiteral("Version, system and setting information:"), Sep};
    expected << SmallMachineLines();
    QStringList settings;
    // The settings come from the form itself, so only a few entries are checked. Captions keep
    // their '&' mnemonics, and check boxes print as Yes or No.
    Form->GetSettingInfo(settings);
    ASSERT_GE(settings.size(), 8);
    EXPECT_EQ(settings.first(), QStringLiteral("Setting Information:"));
    EXPECT_TRUE(settings.contains(QStringLiteral("Op&en the fixed file when finished: No")));
    EXPECT_TRUE(settings.contains(QStringLiteral("&Precision(Format: #.#e-#. Sample: 1.0e-6): 2e-6")));
    EXPECT_TRUE(settings.contains(QStringLiteral("Dire&ctory for temporary files: /var/tmp/")));
    EXPECT_TRUE(settings.contains(QStringLiteral("I&nternal Processing Buffer Size: 4096")));
    EXPECT_EQ(settings.mid(settings.size() - 3), (QStringList{Sep, QStringLiteral("End of Setting Information"), Sep}));
    expected << settings;
    expected << QString() << QString() << Sep << QStringLiteral("Log:") << Sep;
    // The empty log line must survive as an empty line in the report.
    expected << QStringLiteral("Start repair process ...") << QString() << QStringLiteral("ü ends here");
    expected << Sep;

    const QString path = File(QStringLiteral("report.log"));
    EXPECT_EQ(SavedLines(path), expected);
    EXPECT_EQ(ReadAll(path), Joined(expected));
    EXPECT_FALSE(ReadAll(path).contains("hunter2"));
    // Lines end in LF only.
    EXPECT_FALSE(ReadAll(path).contains('\r'));
    // The facts are read once per report, for this program's own path.
    EXPECT_EQ(facts.ProgramPaths, QStringList{ProgramPath()});
}

TEST_F(SaveLogTest, AnEmptyLogReportEndsWithTheLogTitleBetweenSeparatorsAndTheClosingOne)
{
    Start();
    const ScopedFacts facts(SmallMachine());
    Form->ClearLog();
    SaveLog(Form->btnSaveLog, File(QStringLiteral("empty.log")), true);
    const QStringList lines = SavedLines(File(QStringLiteral("empty.log")));
    ASSERT_GE(lines.size(), 9);
    // With an empty log, the closing separator comes right after the separator under "Log:".
    EXPECT_EQ(lines.mid(lines.size() - 9),
              (QStringList{Sep, QStringLiteral("End of Setting Information"), Sep, QString(), QString(), Sep,
                           QStringLiteral("Log:"), Sep, Sep}));

    // And without system information, an empty log is an empty file.
    SaveLog(Form->btnSaveLog, File(QStringLiteral("nothing.log")), false);
    // A plain save of an empty log is a zero-byte file, without even a newline.
    EXPECT_EQ(ReadAll(File(QStringLiteral("nothing.log"))), QByteArray());
}

TEST_F(SaveLogTest, TheTitlesFollowTheLanguageWhileTheFixedTextsStayEnglish)
{
    Start();
    const ScopedFacts facts(SmallMachine());
    FillLog({QStringLiteral("line")});
    SelectLanguage(QStringLiteral("DEU"));
    // Makes sure the caption really changed, so the check at 252 tests a translated caption and
    // not the English one.
    ASSERT_NE(Form->chkOpenFixed->text(), QStringLiteral("Op&en the fixed file when finished"));
    Form->chkOpenFixed->setChecked(true);

    SaveLog(Form->btnSaveLog, File(QStringLiteral("de.log")), true);
    const QStringList lines = SavedLines(File(QStringLiteral("de.log")));
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[1], QStringLiteral("Informationen zu Version, System und Einstellungen:"));
    // The system lines follow the three header lines and stay English in every language.
    EXPECT_EQ(lines.mid(3, SmallMachineLines().size()), SmallMachineLines());
    EXPECT_TRUE(lines.contains(QStringLiteral("Setting Information:")));
    EXPECT_TRUE(lines.contains(QStringLiteral("End of Setting Information")));
    // The option captions are the current ones; Yes and No stay English.
    EXPECT_TRUE(lines.contains(Form->chkOpenFixed->text() + QStringLiteral(": Yes")));
    EXPECT_TRUE(lines.contains(Form->labTempDir->text() + u' ' + Form->txtTempDir->text()));
    // The log title is translated; the separators and the log text are not.
    EXPECT_EQ(lines.mid(lines.size() - 5),
              (QStringList{Sep, QStringLiteral("Protokoll:"), Sep, QStringLiteral("line"), Sep}));

    SelectLanguage(QStringLiteral("ENU"));
    SaveLog(Form->btnSaveLog, File(QStringLiteral("en.log")), true);
    const QStringList english = SavedLines(File(QStringLiteral("en.log")));
    ASSERT_GE(english.size(), 5);
    EXPECT_EQ(english[1], QStringLiteral("Version, system and setting information:"));
    // The report ends with Sep, "Log:", Sep, "line", Sep, so size() - 4 is the log title.
    EXPECT_EQ(english[english.size() - 4], QStringLiteral("Log:"));
}

TEST_F(SaveLogTest, TheCheckBoxKeepsItsStateFromOneSaveToTheNextAndEachRunStartsWithItSet)
{
    Start();
    const ScopedFacts facts(SmallMachine());
    FillLog({QStringLiteral("only line")});

    // This save unchecks the box; the batch button's dialog then shows it unchecked, so both
    // buttons share one state.
    EXPECT_TRUE(SaveLog(Form->btnSaveLog, File(QStringLiteral("1.log")), false).CheckedOnShow);
    EXPECT_FALSE(SaveLog(Form->btnBatchSaveLog, File(QStringLiteral("2.log")), std::nullopt).CheckedOnShow);
    EXPECT_EQ(ReadAll(File(QStringLiteral("2.log"))), QByteArray("only line\n"));
    // A cancelled dialog keeps what the user set in it.
    SaveLog(Form->btnSaveLog, QString(), true);
    EXPECT_TRUE(SaveLog(Form->btnSaveLog, File(QStringLiteral("3.log")), std::nullopt).CheckedOnShow);
    // value(1) returns an empty string for a short file, so a bad file fails the comparison
    // without indexing past the end.
    EXPECT_EQ(SavedLines(File(QStringLiteral("3.log"))).value(1),
              QStringLiteral("Version, system and setting information:"));

    SaveLog(Form->btnSaveLog, File(QStringLiteral("4.log")), false);
    Restart();
    // The save before the restart unchecked the box, yet a new run shows it checked; this dialog
    // is cancelled.
    EXPECT_TRUE(SaveLog(Form->btnSaveLog, QString(), std::nullopt).CheckedOnShow);
}

TEST_F(SaveLogTest, TheDialogAddsTheLogExtensionAndOffersLogFiles)
{
    Start();
    FillLog({QStringLiteral("x")});
    const TSaveSeen seen = SaveLog(Form->btnSaveLog, File(QStringLiteral("named")), false);
    EXPECT_EQ(seen.Filters, QStringList{QStringLiteral("Log files (*.log)")});
    // "named" is saved as "named.log", and no file is written without the extension.
    EXPECT_EQ(ReadAll(File(QStringLiteral("named.log"))), QByteArray("x\n"));
    EXPECT_FALSE(QFile::exists(File(QStringLiteral("named"))));
}

TEST_F(SaveLogTest, ReplacingAFileIsAskedFirstAndNoKeepsIt)
{
    Start();
    FillLog({QStringLiteral("new")});
    const QString path = File(QStringLiteral("kept.log"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old\n");
    }
    // No keeps the dialog open; the user then cancels it.
    Messages.Answer({mrNo});
    Modal.Driver = [&](QDialog* dialog) {
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
        dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Save)->click();
        EXPECT_TRUE(dialog->isVisible());
        return int(QDialog::Rejected);
    };
    Form->btnSaveLog->click();
    ASSERT_EQ(Messages.Asked.size(), 1);
    EXPECT_EQ(Messages.Asked[0].Text, QStringLiteral("kept.log already exists.\nDo you want to replace it?"));
    // The old content is untouched after No.
    EXPECT_EQ(ReadAll(path), QByteArray("old\n"));

    Messages.Answer({mrYes});
    SaveLog(Form->btnSaveLog, path, false);
    EXPECT_EQ(ReadAll(path), QByteArray("new\n"));
}

TEST_F(SaveLogTest, AFailedSaveShowsTheSystemsReasonAndLeavesThePreviousFileWhole)
{
    Start();
    const ScopedFacts facts(SmallMachine());
    // 200 lines of 21 bytes each (20 characters plus the newline) come to 4200 bytes, far above
    // the 256-byte limit set below.
    FillLog(QStringList(200, QStringLiteral("a line of a long log")));
    const QString previousPath = File(QStringLiteral("previous.log"));
    const QByteArray previous("the previous report\n");
    {
        QFile file(previousPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(previous);
    }

    // The size limit refuses the write halfway, as a full disk does.
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // SIGXFSZ is ignored so the oversized write fails with EFBIG instead of ending the test
    // process. The handler and the limit are restored right after the save.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 256;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // Yes replaces the existing file, and OK closes the error message that follows.
    Messages.Answer({mrYes, mrOk});
    SaveLog(Form->btnSaveLog, previousPath, true);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    ASSERT_EQ(Messages.Asked.size(), 2) << AskedTexts().join(u'\n').toStdString();
    EXPECT_EQ(Messages.Asked[1].Kind, TMsgDlgType::mtError);
    EXPECT_EQ(Messages.Asked[1].Text,
              QStringLiteral("Cannot save the log to '%1': %2")
                  .arg(previousPath, QString::fromLocal8Bit(std::strerror(EFBIG))));
    // The failed save left the earlier report complete.
    EXPECT_EQ(ReadAll(previousPath), previous);

    // A folder that does not exist.
    const QString missing = File(QStringLiteral("gone/new.log"));
    // This save goes through the batch button with the box unchecked.
    SaveLog(Form->btnBatchSaveLog, missing, false);
    ASSERT_EQ(Messages.Asked.size(), 3);
    EXPECT_EQ(
        Messages.Asked[2].Text,
        QStringLiteral("Cannot save the log to '%1': %2").arg(missing, QString::fromLocal8Bit(std::strerror(ENOENT))));
    // Listing hidden files as well shows that no partial or temporary file is left beside the
    // earlier report.
    EXPECT_EQ(QDir(File(QString())).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("previous.log")});
}

// The real machine, with secrets of our own in the environment.
TEST_F(SaveLogTest, OnThisMachineSecretsStayOutOfTheReport)
{
    // Set before Start so the running program's environment holds both variables when the report
    // reads it.
    qputenv("MESHWRIGHT_CHECK_SESSION_COOKIE", "c00kie-value");
    qputenv("MESHWRIGHT_CHECK_PLAIN", "plain-value");
    Start();
    FillLog({QStringLiteral("logged")});
    SaveLog(Form->btnSaveLog, File(QStringLiteral("real.log")), true);
    qunsetenv("MESHWRIGHT_CHECK_SESSION_COOKIE");
    qunsetenv("MESHWRIGHT_CHECK_PLAIN");

    const QByteArray bytes = ReadAll(File(QStringLiteral("real.log")));
    EXPECT_FALSE(bytes.contains("c00kie-value"));
    const QStringList lines = SavedLines(File(QStringLiteral("real.log")));
    // A variable whose name marks it as a session cookie is masked; the plain one is printed as it
    // is.
    EXPECT_TRUE(lines.contains(QStringLiteral("MESHWRIGHT_CHECK_SESSION_COOKIE=********")));
    EXPECT_TRUE(lines.contains(QStringLiteral("MESHWRIGHT_CHECK_PLAIN=plain-value")));
    ASSERT_GE(lines.size(), 9);
    EXPECT_EQ(lines[3], QStringLiteral("Version Information:"));
    EXPECT_TRUE(lines[7].startsWith(QStringLiteral("Operating System: Linux "))) << lines[7].toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Drive Information:")));
    EXPECT_EQ(lines.mid(lines.size() - 5),
              (QStringList{Sep, QStringLiteral("Log:"), Sep, QStringLiteral("logged"), Sep}));
}

}  // namespace

// The single-file repair from the Repair page and from the command line, with
// the real engine on generated files.
#include "main_window_fixture.h"

#include "localization/TarqStrings.h"

#include <QFileInfo>
#include <QProgressBar>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTimer>

#include <csignal>
#include <sys/resource.h>

namespace {

// The separator that the log puts around each block is 56 hyphens, and it is compared with whole
// log lines.
const QString Sep(56, u'-');

// Builds the five lines a run writes before the engine's own lines: a banner, the separator, the
// source with its size in bytes, the target, and the separator again. Callers compare it with
// log.mid(0, 5).
QStringList StartBlock(const QString& src, qint64 size, const QString& dst)
{
    return {QStringLiteral("Start repair process ..."), Sep,
            QStringLiteral("File to be repaired: '%1'; File size: %2 bytes").arg(src).arg(size),
            QStringLiteral("Output fixed file as: '%1'").arg(dst), Sep};
}

// The end block and what follows it, from the first separator after the engine's lines.
void ExpectEndBlock(const QStringList& log, qsizetype at)
{
    // The end block takes five lines from index at, so the list must hold at least at + 5 entries
    // before any indexing. ASSERT stops the test rather than reading out of range.
    ASSERT_GE(log.size(), at + 5);
    EXPECT_EQ(log[at], Sep);
    // The consumed-time line is matched by pattern because its seconds and milliseconds vary from
    // run to run. Days, hours and minutes must be zero.
    static const QRegularExpression consumed(QStringLiteral(
        "^Consumed time: 0 day\\(s\\) 0 hour\\(s\\) 0 minute\\(s\\) \\d+ second\\(s\\) \\d+ millisecond\\(s\\)\\.$"));
    EXPECT_TRUE(consumed.match(log[at + 1]).hasMatch()) << log[at + 1].toStdString();
    EXPECT_EQ(log[at + 2], Sep);
    EXPECT_EQ(log[at + 3], QStringLiteral("Repair process completes."));
    EXPECT_EQ(log[at + 4], Sep);
}

// Checks the state after any finished, declined or failed run: neither the repair flag nor the
// stop flag is set, the button is back to its start text and skin, and the fields and buttons that
// a running repair disables are enabled again.
void ExpectIdle(const TTestMainForm& form)
{
    EXPECT_FALSE(form.FInRepair);
    EXPECT_FALSE(form.FIsStopping);
    EXPECT_EQ(form.btnRepair->text(), QStringLiteral("&Start Repair"));
    EXPECT_EQ(form.btnRepair->property("skinElement").toString(), QStringLiteral("startbutton"));
    EXPECT_TRUE(form.txtSrcFile->isEnabled());
    EXPECT_TRUE(form.txtDstFile->isEnabled());
    EXPECT_TRUE(form.btnSaveLog->isEnabled());
    EXPECT_TRUE(form.btnRepairFiles->isEnabled());
}

qint64 FileSize(const QString& path)
{
    return QFileInfo(path).size();
}

// Reads the facet count that a binary STL stores at offset 80, right after its 80-byte header. A
// missing file, or one shorter than 84 bytes, gives 0, so a failed run reads as zero facets.
uint32_t StoredCount(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 84)
        return 0;
    uint32_t count = 0;
    // The four bytes are copied as stored and read in host byte order.
    std::memcpy(&count, bytes.constData() + 80, 4);
    return count;
}

TEST_F(MainWindowTest, ACompleteRepairLogsEveryLineShowsTheSuccessWindowAndOpensTheFixedFile)
{
    Start();
    const QString src = WriteModel(QStringLiteral("model.stl"), 10);
    const QString dst = File(QStringLiteral("model_fixed.stl"));
    Form->txtSrcFile->setText(src);
    // Setting the source fills the target with the proposal, so model.stl becomes model_fixed.stl
    // in the same folder.
    ASSERT_EQ(Form->txtDstFile->text(), dst);  // the proposal follows the source
    ASSERT_TRUE(Form->chkOpenFixed->isChecked());

    Form->btnRepair->click();

    // A new .stl target in an existing folder raises no warning, so nothing is asked. On failure
    // the asked texts are printed.
    EXPECT_TRUE(Messages.Asked.isEmpty()) << AskedTexts().join(u'\n').toStdString();
    const QStringList log = Log();
    ASSERT_GE(log.size(), 5);
    EXPECT_EQ(log.mid(0, 5), StartBlock(src, FileSize(src), dst));
    // Scans from index 5, after the start block. Each engine line must be a facet-count line or
    // the final-processing line, up to the first separator, which opens the end block.
    qsizetype end = 5;
    static const QRegularExpression countLine(QStringLiteral("^Total count of processed facets: \\d+\\.$"));
    while (end < log.size() && log[end] != Sep) {
        EXPECT_TRUE(countLine.match(log[end]).hasMatch() || log[end] == QStringLiteral("Final data processing."))
            << log[end].toStdString();
        ++end;
    }
    // At least one engine line must exist, and the last of them must be the final-processing line.
    ASSERT_GT(end, 5);
    EXPECT_EQ(log[end - 1], QStringLiteral("Final data processing."));
    ExpectEndBlock(log, end);
    // After the five-line end block come the result sentences, each followed by an empty line,
    // plus one more empty line at the end: seven entries for three sentences.
    EXPECT_EQ(log.mid(end + 5),
              (QStringList{QStringLiteral("STL file 'model.stl' has been repaired successfully!"), QString(),
                           QStringLiteral("Now you can open the fixed file 'model_fixed.stl'."), QString(),
                           QStringLiteral("10 facet(s) recovered."), QString(), QString()}));

    // The success window is shown once. Its text holds the same sentences joined by <BR><BR>
    // instead of empty log lines.
    ASSERT_EQ(Modal.Shown.size(), 1);
    EXPECT_EQ(Modal.Shown[0].Title, QStringLiteral("Successful!"));
    ASSERT_EQ(ModalTexts.size(), 1);
    EXPECT_TRUE(ModalTexts[0].contains(
        QStringLiteral("STL file 'model.stl' has been repaired successfully!<BR><BR>Now you can open the fixed file "
                       "'model_fixed.stl'.<BR><BR>10 facet(s) recovered.<BR><BR>")));

    EXPECT_EQ(StoredCount(dst), 10u);
    // The size is the 84 bytes of header and count plus 50 bytes per facet record: 84 + 10 * 50 =
    // 584.
    EXPECT_EQ(FileSize(dst), 84 + 10 * 50);
    // With chkOpenFixed on, the fixed file is opened once, with an empty verb and the target path.
    ASSERT_EQ(Shell.Requests.size(), 1);
    EXPECT_EQ(Shell.Requests[0].Verb, QString());
    EXPECT_EQ(Shell.Requests[0].Target, dst);
    EXPECT_EQ(Form->Gauge->value(), 100);
    ExpectIdle(*Form);
}

TEST_F(MainWindowTest, TheProposalFollowsEveryEditOfTheSource)
{
    Start();
    struct {
        const char* Source;
        const char* Proposal;
    } const cases[] = {
        {"/a/model.stl", "/a/model_fixed.stl"},
        {"/a/x.STL", "/a/x_fixed.STL"},
        {"/a/model", "/a/model_fixed"},
        {"/a.b/c", "/a.b/c_fixed"},
        {"/a/report.tar.gz", "/a/report.tar_fixed.gz"},
    };
    // Each round first types another target, which shows that a source edit overwrites what was
    // typed. The suffix goes before the last extension of the file name only: "/a.b/c" has none in
    // its name, so _fixed is appended, and report.tar.gz keeps .tar in the base.
    for (const auto& c : cases) {
        Form->txtDstFile->setText(QStringLiteral("typed earlier.stl"));
        Form->txtSrcFile->setText(QString::fromUtf8(c.Source));
        EXPECT_EQ(Form->txtDstFile->text(), QString::fromUtf8(c.Proposal)) << c.Source;
    }
    // An emptied source leaves the target as it is.
    Form->txtSrcFile->clear();
    EXPECT_EQ(Form->txtDstFile->text(), QStringLiteral("/a/report.tar_fixed.gz"));
    // A dropped file becomes the source, and its proposal the target.
    Form->txtSrcFile->OnDropFile()(Form->txtSrcFile, QStringLiteral("/dropped/part.stl"));
    EXPECT_EQ(Form->txtSrcFile->text(), QStringLiteral("/dropped/part.stl"));
    EXPECT_EQ(Form->txtDstFile->text(), QStringLiteral("/dropped/part_fixed.stl"));
}

TEST_F(MainWindowTest, TheTargetExtensionTest)
{
    Start();
    // Only a file extension of .stl, in any letter case, passes. A longer extension, no extension,
    // or .stl on a folder name fails.
    EXPECT_TRUE(Form->IsValidDstFileExt(QStringLiteral("/a/out.STL")));
    EXPECT_TRUE(Form->IsValidDstFileExt(QStringLiteral("/a/out.stl")));
    EXPECT_FALSE(Form->IsValidDstFileExt(QStringLiteral("/a/out.stlx")));
    EXPECT_FALSE(Form->IsValidDstFileExt(QStringLiteral("/a/out")));
    EXPECT_FALSE(Form->IsValidDstFileExt(QStringLiteral("/a.stl/out")));
}

TEST_F(MainWindowTest, TheFreeSpaceTestKeepsAOnePercentMargin)
{
    Start();
    const QString dst = File(QStringLiteral("out.stl"));
    struct {
        int SourceSize;
        int64_t Free;
        bool Enough;
    } const cases[] = {{99, 99, true}, {99, 98, false}, {199, 200, true}, {199, 199, false}, {0, 0, true}};
    for (const auto& c : cases) {
        // The same source file is rewritten at each size. The probe stub returns the case's free
        // bytes instead of asking the file system.
        const QString src = File(QStringLiteral("src.bin"));
        ASSERT_TRUE(stlfixture::WriteBytes(src, QByteArray(c.SourceSize, 'x')));
        // The lambda captures c by reference. It is only called inside HasEnoughFreeSpace on the
        // next line, while c is alive.
        Form->FreeSpaceProbe = [&](const QString&) { return std::optional<int64_t>(c.Free); };
        EXPECT_EQ(Form->HasEnoughFreeSpace(src, dst), c.Enough) << c.SourceSize << " / " << c.Free;
    }
    // A probe that finds no answer returns an empty optional, and the check then passes.
    Form->FreeSpaceProbe = [](const QString&) { return std::optional<int64_t>(); };
    EXPECT_TRUE(Form->HasEnoughFreeSpace(File(QStringLiteral("src.bin")), dst));
}

// One warning at a time, declined: the start block, one abort line, nothing written.
TEST_F(MainWindowTest, EachDeclinedWarningLeavesTheStartBlockAndOneAbortLine)
{
    Start();
    const QString src = WriteModel(QStringLiteral("model.stl"), 10);
    const QString existing = File(QStringLiteral("model_fixed.stl"));
    // The folder sits two levels below the test folder and does not exist yet. Warning 4 must
    // offer to create it and, once declined, leave it absent.
    const QString missingDir = File(QStringLiteral("new/sub"));
    // Warning 3 names the root of the volume that holds the test files, as QStorageInfo reports
    // it.
    const QString root = QStorageInfo(File(QString())).rootPath();

    struct TCase {
        const char* Name;
        QString Target;
        std::function<void()> Arrange;
        QString Question;
    };
    // Each case sets a target and an Arrange step that creates the condition for exactly one
    // warning. The Warning 1 case writes "keep me" into the proposal so that the declined
    // overwrite can be checked by reading the bytes back at the end.
    const std::vector<TCase> cases = {
        {"Warning 2", File(QStringLiteral("out.txt")), [] {},
         QStringLiteral("Warning 2: Extension of destination file 'out.txt' is invalid! Still proceed?")},
        {"Warning 4", missingDir + QStringLiteral("/out.stl"), [] {},
         QStringLiteral("Warning 4: The path '%1' for destination file 'out.stl' does not exist. Create it?")
             .arg(missingDir)},
        {"Warning 1", existing, [&] { stlfixture::WriteBytes(existing, "keep me"); },
         QStringLiteral("Warning 1: A file named 'model_fixed.stl' already exists. Overwrite it?")},
        {"Warning 3", File(QStringLiteral("roomy.stl")),
         [&] { Form->FreeSpaceProbe = [](const QString&) { return std::optional<int64_t>(0); }; },
         QStringLiteral(
             "Warning 3: Free spaces on drive '%1' may not be enough for destination file '%2'! Still proceed?")
             .arg(root, File(QStringLiteral("roomy.stl")))},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Messages.Asked.clear();
        ModalTexts.clear();
        c.Arrange();
        Form->txtSrcFile->setText(src);
        Form->txtDstFile->setText(c.Target);
        // Queues a No for the question. The single Asked entry checked below shows that the run
        // stops at the first declined warning.
        Messages.Answer({mrNo});

        Form->btnRepair->click();

        ASSERT_EQ(Messages.Asked.size(), 1);
        EXPECT_EQ(Messages.Asked[0].Kind, TMsgDlgType::mtConfirmation);
        EXPECT_EQ(Messages.Asked[0].Text, c.Question);
        EXPECT_TRUE(Messages.Asked[0].Buttons == mbYesNo());
        // The start block is written before the warnings, with the target as an absolute path, and
        // only the abort line follows it.
        QStringList expected = StartBlock(src, FileSize(src), QFileInfo(c.Target).absoluteFilePath());
        expected << QStringLiteral("Abort repairing file 'model.stl'.");
        EXPECT_EQ(Log(), expected);
        EXPECT_TRUE(ModalTexts.isEmpty());
        ExpectIdle(*Form);
        // Resets the probe to the empty result so that the zero free-space stub of the Warning 3
        // case raises no warning in later rounds.
        Form->FreeSpaceProbe = [](const QString&) { return std::optional<int64_t>(); };
    }
    // After all rounds, no declined run created the folder or a target, and the existing file
    // still holds its bytes.
    EXPECT_FALSE(QFileInfo::exists(missingDir));
    EXPECT_FALSE(QFileInfo::exists(File(QStringLiteral("out.txt"))));
    EXPECT_FALSE(QFileInfo::exists(File(QStringLiteral("roomy.stl"))));
    QFile kept(existing);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep me"));
    EXPECT_TRUE(Shell.Requests.isEmpty());
}

TEST_F(MainWindowTest, WarningFourComesBeforeWarningOneAndItsFoldersStayAfterYes)
{
    Start();
    const QString src = WriteModel(QStringLiteral("model.stl"), 10);
    const QString dir = File(QStringLiteral("a/b/c"));
    // The override reports the target as existing, so Warning 1 is asked even though out.stl is
    // not on disk.
    Form->DstFileExistsOverride = [](const QString&) { return true; };
    Form->txtSrcFile->setText(src);
    Form->txtDstFile->setText(dir + QStringLiteral("/out.stl"));
    // Yes to Warning 4 creates a/b/c, and No to Warning 1 then aborts. The created folders are
    // kept.
    Messages.Answer({mrYes, mrNo});

    Form->btnRepair->click();

    ASSERT_EQ(Messages.Asked.size(), 2);
    EXPECT_TRUE(Messages.Asked[0].Text.startsWith(QStringLiteral("Warning 4:")));
    EXPECT_TRUE(Messages.Asked[1].Text.startsWith(QStringLiteral("Warning 1:")));
    EXPECT_TRUE(QFileInfo(dir).isDir());
    EXPECT_EQ(Log().last(), QStringLiteral("Abort repairing file 'model.stl'."));
    EXPECT_FALSE(QFileInfo::exists(dir + QStringLiteral("/out.stl")));
}

TEST_F(MainWindowTest, AllWarningsAnsweredYesAskInTheOrderTwoFourOneThreeAndRepair)
{
    Start();
    const QString src = WriteModel(QStringLiteral("model.stl"), 10);
    // deep/out.bin raises Warning 2 for its extension and Warning 4 for its folder. The override
    // raises Warning 1, and a probe of one free byte raises Warning 3.
    const QString target = File(QStringLiteral("deep/out.bin"));
    Form->DstFileExistsOverride = [](const QString&) { return true; };
    Form->FreeSpaceProbe = [](const QString&) { return std::optional<int64_t>(1); };
    Form->chkOpenFixed->setChecked(false);
    Form->txtSrcFile->setText(src);
    Form->txtDstFile->setText(target);
    Messages.Answer({mrYes, mrYes, mrYes, mrYes});

    Form->btnRepair->click();

    QStringList numbers;
    // Each question begins with "Warning N", nine characters, so left(9) keeps just that part for
    // the order check.
    for (const QString& text : AskedTexts())
        numbers << text.left(9);
    EXPECT_EQ(numbers,
              (QStringList{QStringLiteral("Warning 2"), QStringLiteral("Warning 4"), QStringLiteral("Warning 1"),
                           QStringLiteral("Warning 3")}));
    // After four Yes answers the repair runs, and the .bin target holds all 10 facets.
    EXPECT_EQ(StoredCount(target), 10u);
    EXPECT_EQ(ModalTexts.size(), 1);
    EXPECT_TRUE(Shell.Requests.isEmpty());  // the option is off
}

TEST_F(MainWindowTest, AStopConfirmedDuringARepairReportsTheUserAbort)
{
    Start();
    // Large enough that the engine is still scanning when the stop arrives.
    const QString src = WriteModel(QStringLiteral("large.stl"), 120000, 9);
    Form->txtSrcFile->setText(src);
    // The Yes answers the stop confirmation that the second click asks.
    Messages.Answer({mrYes});
    // The stop button is pressed as soon as the window processes input again,
    // that is from inside the repair's wait.
    QTimer::singleShot(0, Form.get(), [this] {
        // Inside the running repair: the repair flag is set, the button has become the stop
        // button, and the source field and batch button are disabled.
        EXPECT_TRUE(Form->FInRepair);
        EXPECT_EQ(Form->btnRepair->text(), QStringLiteral("&Stop Repair"));
        EXPECT_EQ(Form->btnRepair->property("skinElement").toString(), QStringLiteral("stopbutton"));
        EXPECT_FALSE(Form->txtSrcFile->isEnabled());
        EXPECT_FALSE(Form->btnRepairFiles->isEnabled());
        Form->btnRepair->click();
    });

    Form->btnRepair->click();

    // Two boxes appear: the stop confirmation as a warning, then the user-abort notice as
    // information.
    ASSERT_EQ(Messages.Asked.size(), 2);
    EXPECT_EQ(Messages.Asked[0].Kind, TMsgDlgType::mtWarning);
    EXPECT_EQ(Messages.Asked[0].Text,
              QStringLiteral("The recovery process is still in progress. Are you sure to abort it?"));
    EXPECT_EQ(Messages.Asked[1].Kind, TMsgDlgType::mtInformation);
    EXPECT_EQ(Messages.Asked[1].Text, QStringLiteral("User aborts the repair process."));
    const QStringList log = Log();
    // The run still writes its end block, and the abort line follows its closing separator.
    EXPECT_EQ(log.last(), QStringLiteral("User aborts the repair process."));
    EXPECT_EQ(log[log.size() - 2], Sep);
    EXPECT_EQ(log[log.size() - 3], QStringLiteral("Repair process completes."));
    EXPECT_TRUE(ModalTexts.isEmpty());
    EXPECT_TRUE(Shell.Requests.isEmpty());
    // Stopped early: far fewer facets than the file holds.
    EXPECT_LT(StoredCount(File(QStringLiteral("large_fixed.stl"))), 120000u);
    ExpectIdle(*Form);
}

TEST_F(MainWindowTest, AStopDeclinedLetsTheRepairFinish)
{
    Start();
    const QString src = WriteModel(QStringLiteral("model.stl"), 3000);
    Form->chkOpenFixed->setChecked(false);
    Form->txtSrcFile->setText(src);
    Messages.Answer({mrNo});
    // The second click arrives during the repair. The queued No declines the stop, so the repair
    // runs to its end.
    QTimer::singleShot(0, Form.get(), [this] { Form->btnRepair->click(); });

    Form->btnRepair->click();

    ASSERT_GE(Messages.Asked.size(), 1);
    EXPECT_EQ(Messages.Asked[0].Kind, TMsgDlgType::mtWarning);
    // All 3000 facets are stored and the success window is shown once, as for an uninterrupted
    // run.
    EXPECT_EQ(StoredCount(File(QStringLiteral("model_fixed.stl"))), 3000u);
    EXPECT_EQ(ModalTexts.size(), 1);
}

TEST_F(MainWindowTest, AnEngineFailureIsLoggedAndShown)
{
    Start();
    const QString src = File(QStringLiteral("noise.stl"));
    // Fills 4000 bytes with a fixed repeating pattern of values rather than a generated model, and
    // the engine is expected to fail on it.
    QByteArray noise(4000, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919) % 251);
    ASSERT_TRUE(stlfixture::WriteBytes(src, noise));
    Form->txtSrcFile->setText(src);

    Form->btnRepair->click();

    // The failure text names the full source path, unlike the success lines, which use the file
    // name only.
    const QString fail = QStringLiteral("Fail to repair file '%1'!").arg(src);
    ASSERT_EQ(Messages.Asked.size(), 1);
    EXPECT_EQ(Messages.Asked[0].Kind, TMsgDlgType::mtInformation);
    EXPECT_EQ(Messages.Asked[0].Text, fail);
    // The same text is the information box and the last log line. No success window and no open
    // request follow.
    EXPECT_EQ(Log().last(), fail);
    EXPECT_TRUE(ModalTexts.isEmpty());
    EXPECT_TRUE(Shell.Requests.isEmpty());
    ExpectIdle(*Form);
}

TEST_F(MainWindowTest, AnEngineErrorMessageIsShownBeforeTheFailure)
{
    Start();
    const QString src = WriteModel(QStringLiteral("model.stl"), 10);
    // A file-size limit fails the engine's writes past the header: the engine
    // reports the failure itself. The target exists and has another extension,
    // so that both warnings are asked.
    const QString target = WriteModel(QStringLiteral("existing.bin"), 1);
    // An empty probe result skips Warning 3, so the two Yes answers go to Warnings 2 and 1.
    Form->FreeSpaceProbe = [](const QString&) { return std::optional<int64_t>(); };
    Form->txtSrcFile->setText(src);
    Form->txtDstFile->setText(target);
    Messages.Answer({mrYes, mrYes});

    struct rlimit old {};
    // Saves the current file-size limit so that it can be restored after the click.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // SIGXFSZ is ignored so that a write past the limit fails with an error, instead of ending the
    // test process through the signal's default action.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = old;
    // 100 bytes lets the 84-byte header through but not the first 50-byte facet record.
    limited.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    Form->btnRepair->click();
    // The limit and the handler are restored right after the click, before the assertions below
    // run.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    // Four boxes appear in order: Warning 2, Warning 1, the engine's error text, and the failure
    // notice.
    ASSERT_EQ(Messages.Asked.size(), 4) << AskedTexts().join(u'\n').toStdString();
    EXPECT_TRUE(Messages.Asked[0].Text.startsWith(QStringLiteral("Warning 2:")));
    EXPECT_TRUE(Messages.Asked[1].Text.startsWith(QStringLiteral("Warning 1:")));
    EXPECT_EQ(Messages.Asked[2].Kind, TMsgDlgType::mtInformation);
    EXPECT_TRUE(Messages.Asked[2].Text.startsWith(QStringLiteral("Error"))) << Messages.Asked[2].Text.toStdString();
    EXPECT_EQ(Messages.Asked[3].Text, QStringLiteral("Fail to repair file '%1'!").arg(src));
    // The engine's error text reaches the box, not the log.
    EXPECT_FALSE(Log().contains(Messages.Asked[2].Text));
    ExpectIdle(*Form);
}

// Facets written but their count not: the target is not a repaired file, so
// the run is a failure, whatever the engine's result says.
TEST_F(MainWindowTest, AnEngineErrorAfterFacetsWereCountedIsAFailure)
{
    Start();
    const QString src = WriteModel(QStringLiteral("model.stl"), 10);
    Form->txtSrcFile->setText(src);
    ASSERT_TRUE(Form->chkOpenFixed->isChecked());
    // The override object lives until the end of the test. The expected boxes show its "No space
    // left on device" error, followed by the failure notice.
    const TEngineEntryOverride entry(CountWriteFailsEntry);

    Form->btnRepair->click();

    ASSERT_EQ(Messages.Asked.size(), 2) << AskedTexts().join(u'\n').toStdString();
    EXPECT_EQ(Messages.Asked[0].Text, QStringLiteral("Error in file: No space left on device."));
    EXPECT_EQ(Messages.Asked[1].Text, QStringLiteral("Fail to repair file '%1'!").arg(src));
    EXPECT_EQ(Log().last(), QStringLiteral("Fail to repair file '%1'!").arg(src));
    // No log line claims success.
    EXPECT_FALSE(Log().join(u'\n').contains(QStringLiteral("successfully")));
    EXPECT_TRUE(ModalTexts.isEmpty()) << ModalTexts.join(u'\n').toStdString();
    EXPECT_TRUE(Shell.Requests.isEmpty());  // no half-written target is opened
    ExpectIdle(*Form);
}

TEST_F(MainWindowTest, ChecksBeforeARepairChangeNothing)
{
    Start();
    // The checks in order are: a source of spaces only counts as blank, a missing source is named
    // by its file name only, and a blank target is rejected once the source exists.
    struct {
        const char* Source;
        const char* Target;
        const char* Message;
    } const cases[] = {
        {"   ", "x.stl", "Please select or input the file to be repaired!"},
        {"/no/such/dir/gone.stl", "x.stl", "'gone.stl' does not exist! Please select an existing file!"},
        {"@model", "  ", "Please input the fixed file name!"},
    };
    // The third case needs an existing source to reach the target check, so "@model" in the table
    // is replaced by this file's path.
    const QString model = WriteModel(QStringLiteral("model.stl"), 3);
    // A line logged beforehand must stay the only log content after each rejected click. This
    // shows that the checks run before the start block and do not clear the log.
    Form->AddLogLine(QStringLiteral("earlier line"));
    for (const auto& c : cases) {
        Messages.Asked.clear();
        QString source = QString::fromUtf8(c.Source);
        if (source == QStringLiteral("@model"))
            source = model;
        Form->txtSrcFile->setText(source);
        Form->txtDstFile->setText(QString::fromUtf8(c.Target));
        Form->btnRepair->click();
        ASSERT_EQ(Messages.Asked.size(), 1);
        EXPECT_EQ(Messages.Asked[0].Kind, TMsgDlgType::mtInformation);
        EXPECT_EQ(Messages.Asked[0].Text, QString::fromUtf8(c.Message));
        EXPECT_EQ(Log(), QStringList{QStringLiteral("earlier line")});
        ExpectIdle(*Form);
    }
}

TEST_F(MainWindowTest, AnExceptionDuringARepairStillRestoresTheIdleState)
{
    Start();
    const QString src = WriteModel(QStringLiteral("model.stl"), 3);
    // SRepairSrcFile is a shared text. The saved copy is put back right after the click so that
    // later tests see the original.
    const QString saved = SRepairSrcFile;
    SRepairSrcFile = QStringLiteral("File %d broken");  // a translation that breaks its placeholder
    Form->txtSrcFile->setText(src);

    Form->btnRepair->click();
    SRepairSrcFile = saved;

    // The exception is reported in one error box, and the window still ends idle with its timer
    // stopped.
    ASSERT_EQ(Messages.Asked.size(), 1);
    EXPECT_EQ(Messages.Asked[0].Kind, TMsgDlgType::mtError);
    ExpectIdle(*Form);
    EXPECT_FALSE(Form->Timer->isActive());
}

TEST_F(MainWindowTest, AFileNameWithMarkupIsShownAsText)
{
    Start();
    // The name contains "<b>", which rich text would read as markup.
    const QString src = WriteModel(QStringLiteral("a<b>c.stl"), 3);
    Form->chkOpenFixed->setChecked(false);
    Form->txtSrcFile->setText(src);

    Form->btnRepair->click();

    ASSERT_EQ(ModalTexts.size(), 1);
    // The success window escapes the angle brackets, while the log keeps the raw name.
    EXPECT_TRUE(ModalTexts[0].contains(QStringLiteral("a&lt;b&gt;c.stl")));
    EXPECT_TRUE(Log().contains(QStringLiteral("STL file 'a<b>c.stl' has been repaired successfully!")));
}

// ---- the command line ----------------------------------------------------------------

TEST_F(MainWindowTest, TheCommandLineRepairsTheNamedFileAndOpensItWithSwitchO)
{
    const QString src = WriteModel(QStringLiteral("model.stl"), 10);
    // Starting with arguments repairs src during start-up, and -O turns on opening the fixed file.
    Start({QStringLiteral("-O"), src});

    EXPECT_TRUE(Form->chkOpenFixed->isChecked());
    EXPECT_EQ(Form->txtSrcFile->text(), src);
    EXPECT_EQ(StoredCount(File(QStringLiteral("model_fixed.stl"))), 10u);
    ASSERT_EQ(Shell.Requests.size(), 1);
    EXPECT_EQ(Shell.Requests[0].Target, File(QStringLiteral("model_fixed.stl")));
    // Without an end switch the application keeps running and the window stays visible.
    EXPECT_FALSE(ApplicationTerminated());
    EXPECT_TRUE(Form->isVisible());
}

TEST_F(MainWindowTest, TheCommandLineSwitchesAndTheirAbsence)
{
    const QString src = WriteModel(QStringLiteral("model.stl"), 10);
    // Switches work with "-" or "/", in either letter case, before or after the file. "o" opens
    // the fixed file, and "e" ends the application after the repair.
    struct {
        QStringList Arguments;
        bool OpenFixed;
        bool Ends;
    } const cases[] = {
        {{src}, false, false},
        {{QStringLiteral("/o"), src}, true, false},
        {{src, QStringLiteral("-e")}, false, true},
        {{QStringLiteral("/E"), QStringLiteral("-O"), src}, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Arguments.join(u' ').toStdString());
        Shell.Requests.clear();
        ResetApplicationTerminated();
        // The previous fixed file is removed and the window rebuilt, so each count check sees only
        // this case's run.
        QFile::remove(File(QStringLiteral("model_fixed.stl")));
        Form.reset();
        Start(c.Arguments);
        EXPECT_EQ(Form->chkOpenFixed->isChecked(), c.OpenFixed);
        EXPECT_EQ(StoredCount(File(QStringLiteral("model_fixed.stl"))), 10u);
        EXPECT_EQ(Shell.Requests.size(), c.OpenFixed ? 1 : 0);
        EXPECT_EQ(ApplicationTerminated(), c.Ends);
    }
    // Clears the terminated flag so that it does not carry past this test.
    ResetApplicationTerminated();
}

TEST_F(MainWindowTest, ASwitchWithoutAFileOrAMissingFileGivesTheOpenError)
{
    // A switch alone gives an empty name in the message, and a missing file gives its full path.
    // Neither case writes to the log or fills the source field.
    struct {
        QStringList Arguments;
        QString Message;
    } const cases[] = {
        {{QStringLiteral("-O")}, QStringLiteral("Cannot open file ''!")},
        {{File(QStringLiteral("absent.stl"))},
         QStringLiteral("Cannot open file '%1'!").arg(File(QStringLiteral("absent.stl")))},
    };
    for (const auto& c : cases) {
        Messages.Asked.clear();
        Form.reset();
        Start(c.Arguments);
        ASSERT_EQ(Messages.Asked.size(), 1);
        EXPECT_EQ(Messages.Asked[0].Kind, TMsgDlgType::mtError);
        EXPECT_EQ(Messages.Asked[0].Text, c.Message);
        EXPECT_TRUE(Log().isEmpty());
        EXPECT_TRUE(Form->txtSrcFile->text().isEmpty());
    }
}

TEST_F(MainWindowTest, TheUpdateCheckWaitsUntilTheCommandLineRepairIsOver)
{
    const QString src = WriteModel(QStringLiteral("model.stl"), 3000);
    Start({src});
    // Lets pending events run so that the deferred update check can happen after the start-up
    // repair. It must have run once and not while the repair was in progress.
    QApplication::processEvents();
    EXPECT_EQ(Form->UpdateChecks, 1);
    EXPECT_FALSE(Form->UpdateCheckWhileRepairing);
}

}  // namespace

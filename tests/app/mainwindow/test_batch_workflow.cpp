// The batch run on the Batch Repair page, with the real engine on generated
// files: statuses, the "to all" answers, Cancel, stopping, the gauge, the
// clock and the log line by line.
#include "main_window_fixture.h"
#include "../platform/QtPrinters.h"

#include "localization/TarqStrings.h"

#include <QFileInfo>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeWidget>

namespace {

// The 56-dash separator the log writes between blocks.
const QString Sep(56, u'-');
// The five buttons each batch confirmation offers; tests compare them to a box's buttons with ==.
const TMsgDlgButtons AllButtons{mbYes, mbNo, mbCancel, mbNoToAll, mbYesToAll};

// Reads the log from the top; each Expect consumes what it checked.
class TLogReader {
public:
    explicit TLogReader(QStringList log) : FLog(std::move(log)) {}

    // Compares the next line exactly. Past the end it records a failure and does not move on.
    void Line(const QString& expected)
    {
        if (FAt >= FLog.size()) {
            ADD_FAILURE() << "log ends before: " << expected.toStdString();
            return;
        }
        EXPECT_EQ(FLog[FAt], expected) << "at line " << FAt;
        ++FAt;
    }
    // Like Line, but for lines that vary, such as times, matched by a regular expression.
    void Match(const QString& pattern)
    {
        if (FAt >= FLog.size()) {
            ADD_FAILURE() << "log ends before: " << pattern.toStdString();
            return;
        }
        EXPECT_TRUE(QRegularExpression(pattern).match(FLog[FAt]).hasMatch())
            << "at line " << FAt << ": " << FLog[FAt].toStdString();
        ++FAt;
    }

    // For example, Header(3) expects "Total file(s) to be repaired: 3." between two separators and
    // a blank line.
    void Header(int files)
    {
        Line(QStringLiteral("Start batch repair process ..."));
        Line(Sep);
        Line(QStringLiteral("Total file(s) to be repaired: %1.").arg(files));
        Line(Sep);
        Line(QString());
    }

    // A file that went through the engine: start block, engine lines, end
    // block, result lines, separator and blank line.
    void Repaired(const QString& src, const QString& dst, const QStringList& result)
    {
        Line(QStringLiteral("Start repair process ..."));
        Line(Sep);
        // The size is read from the disk when the check runs, so the source must not have changed
        // since the batch.
        Line(QStringLiteral("File to be repaired: '%1'; File size: %2 bytes").arg(src).arg(QFileInfo(src).size()));
        Line(QStringLiteral("Output fixed file as: '%1'").arg(dst));
        Line(Sep);
        // The count of engine progress lines varies with the file, so any run of these two forms
        // is skipped, including none.
        static const QRegularExpression engine(
            QStringLiteral("^(Total count of processed facets: \\d+\\.|Final data processing\\.)$"));
        while (FAt < FLog.size() && engine.match(FLog[FAt]).hasMatch())
            ++FAt;
        Line(Sep);
        // Days, hours and minutes must be zero, which holds for the small files these tests repair
        // quickly.
        Match(
            QStringLiteral("^Consumed time: 0 day\\(s\\) 0 hour\\(s\\) 0 minute\\(s\\) \\d+ second\\(s\\) \\d+ "
                           "millisecond\\(s\\)\\.$"));
        Line(Sep);
        Line(QStringLiteral("Repair process completes."));
        Line(Sep);
        // The result lines differ by outcome: seven for a success, one for a failure.
        for (const QString& line : result)
            Line(line);
        Line(Sep);
        Line(QString());
    }

    // Skipped and aborted entries write no start block, only their one line between separators,
    // followed by a blank line.
    void NotRepaired(const QString& line)
    {
        Line(Sep);
        Line(line);
        Line(Sep);
        Line(QString());
    }

    // The closing block after the last entry, before the count line the test checks itself.
    void Trailer()
    {
        Line(Sep);
        Match(
            QStringLiteral("^Batch repair consumed time: 0 day\\(s\\) 0 hour\\(s\\) 0 minute\\(s\\) \\d+ "
                           "second\\(s\\) \\d+ millisecond\\(s\\)\\.$"));
        Line(Sep);
        Line(QStringLiteral("Batch repair process completes."));
        Line(Sep);
    }

    // Fails when lines are left unread and lists them joined with "|".
    void End() { EXPECT_EQ(FAt, FLog.size()) << "more lines: " << FLog.mid(FAt).join(u'|').toStdString(); }

private:
    QStringList FLog;
    // Index of the next line to check.
    qsizetype FAt = 0;
};

// The seven result lines of a success. They name files without their folders and end with two
// blank lines; facets defaults to 10, as AddModels does.
QStringList Success(const QString& src, const QString& dst, int facets = 10)
{
    return {QStringLiteral("STL file '%1' has been repaired successfully!").arg(QFileInfo(src).fileName()),
            QString(),
            QStringLiteral("Now you can open the fixed file '%1'.").arg(QFileInfo(dst).fileName()),
            QString(),
            QStringLiteral("%1 facet(s) recovered.").arg(facets),
            QString(),
            QString()};
}

// Builds the expected target. completeBaseName keeps every part but the last suffix, e.g.
// "/d/a.b.stl" gives "/d/a.b_fixed.stl".
QString Fixed(const QString& src)
{
    const QFileInfo info(src);
    return info.path() + u'/' + info.completeBaseName() + QStringLiteral("_fixed.") + info.suffix();
}

// Reads the facet count that follows the 80-byte header of a binary STL file. A missing or short
// file gives 0, so an absent target fails any count check.
uint32_t StoredCount(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = file.read(84);
    if (bytes.size() < 84)
        return 0;
    uint32_t count = 0;
    std::memcpy(&count, bytes.constData() + 80, 4);
    return count;
}

// An unreadable or missing file gives an empty array.
QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Starts the window on the Batch Repair page and records each value the batch gauge takes in
// Gauge, so a test can check every step of a run.
class BatchTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        Start();
        Form->btnBatchRepairTab->click();
        // The form is the connection's context, so the lambda is dropped with the form.
        QObject::connect(Form->BatchGauge, &QProgressBar::valueChanged, Form.get(), [this](int v) { Gauge << v; });
    }

    // Files of Facets records each, added to the list; returns their paths.
    QStringList AddModels(const QStringList& names, int facets = 10)
    {
        // Each model is written and then added, so the list's order is the order of names.
        QStringList paths;
        for (const QString& name : names) {
            paths << WriteModel(name, facets);
            Form->AddFileToList(paths.last());
        }
        return paths;
    }

    // Column 2, the status text of each row, top to bottom.
    QStringList Statuses() const
    {
        QStringList texts;
        for (int row = 0; row < Form->FileList->topLevelItemCount(); ++row)
            texts << Form->FileList->topLevelItem(row)->text(2);
        return texts;
    }

    // Runs the batch; the boxes answered from Answers.
    void RunBatch(std::initializer_list<int> answers = {})
    {
        // Clears the boxes and gauge steps so each run is checked alone, and queues the answers
        // the boxes take in the order they are asked. The checks after the click rely on it
        // returning once the batch is over; events are handled during the run, which lets timers
        // fire mid-batch.
        Messages.Asked.clear();
        Gauge.clear();
        Messages.Answer(answers);
        Form->btnRepairFiles->click();
    }

    // Keeps only the warning questions, leaving out error and count boxes.
    QVector<TMessageRequest> Confirmations() const
    {
        QVector<TMessageRequest> asked;
        for (const TMessageRequest& r : Messages.Asked)
            if (r.Kind == TMsgDlgType::mtConfirmation)
                asked << r;
        return asked;
    }

    // The state every end of a batch must leave: no batch, stop or repair flagged, the Start
    // button back, the input controls enabled and both timers stopped.
    void ExpectIdle() const
    {
        EXPECT_FALSE(Form->FInBatchRepair);
        EXPECT_FALSE(Form->FIsBatchStopping);
        EXPECT_FALSE(Form->FInRepair);
        EXPECT_EQ(Form->btnRepairFiles->text(), QStringLiteral("&Start Repair"));
        EXPECT_EQ(Form->btnRepairFiles->property("skinElement").toString(), QStringLiteral("startbutton"));
        EXPECT_TRUE(Form->btnRepair->isEnabled());
        for (QWidget* control : {static_cast<QWidget*>(Form->btnAddFiles), static_cast<QWidget*>(Form->btnSearchFiles),
                                 static_cast<QWidget*>(Form->btnRemoveFiles), static_cast<QWidget*>(Form->btnRemoveAll),
                                 static_cast<QWidget*>(Form->btnBatchSaveLog), static_cast<QWidget*>(Form->txtSrcFile)})
            EXPECT_TRUE(control->isEnabled()) << control->objectName().toStdString();
        EXPECT_FALSE(Form->BatchTimer->isActive());
        EXPECT_FALSE(Form->Timer->isActive());
    }

    // Each value BatchGauge took, in order.
    QVector<int> Gauge;
};

TEST_F(BatchTest, ABatchRepairsEveryEntryLogsEachBlockAndReportsTheCount)
{
    const QStringList src = AddModels({QStringLiteral("a.stl"), QStringLiteral("b.stl"), QStringLiteral("c.stl")});
    ASSERT_TRUE(Form->chkOpenFixed->isChecked());
    bool checkedRunning = false;
    // A zero timer fires while the batch handles events, so it sees the running state.
    QTimer::singleShot(0, Form.get(), [&] {
        checkedRunning = true;
        EXPECT_TRUE(Form->FInBatchRepair);
        EXPECT_EQ(Form->btnRepairFiles->text(), QStringLiteral("&Stop Repair"));
        EXPECT_EQ(Form->btnRepairFiles->property("skinElement").toString(), QStringLiteral("stopbutton"));
        EXPECT_TRUE(Form->btnRepairFiles->isEnabled());
        EXPECT_FALSE(Form->btnRepair->isEnabled());
        EXPECT_FALSE(Form->btnAddFiles->isEnabled());
        EXPECT_FALSE(Form->btnRemoveAll->isEnabled());
        EXPECT_FALSE(Form->btnBatchSaveLog->isEnabled());
        EXPECT_TRUE(Form->BatchTimer->isActive());
        // A one-minute interval; the clock shows days, hours and minutes only.
        EXPECT_EQ(Form->BatchTimer->interval(), 60000);
    });

    RunBatch();

    EXPECT_TRUE(checkedRunning);
    EXPECT_EQ(Statuses(), QStringList(3, QStringLiteral("Successful")));
    EXPECT_EQ(Form->BatchEntryStatus(2), TBatchStatus::Successful);
    for (const QString& path : src)
        EXPECT_EQ(StoredCount(Fixed(path)), 10u) << path.toStdString();
    // Integer percent of entries done: 100/3 = 33, 200/3 = 66 and 300/3 = 100.
    EXPECT_EQ(Gauge, (QVector<int>{0, 33, 66, 100}));
    EXPECT_EQ(Form->labBatchProgress->text(), QStringLiteral("100% completed"));
    // One box only, with the count; no success window and nothing opened in a batch.
    ASSERT_EQ(Messages.Asked.size(), 1);
    EXPECT_EQ(Messages.Asked[0].Kind, TMsgDlgType::mtInformation);
    EXPECT_EQ(Messages.Asked[0].Text, QStringLiteral("3 file(s) repaired successfully."));
    // Although chkOpenFixed is checked, a batch shows no window and asks the shell to open
    // nothing.
    EXPECT_TRUE(Modal.Shown.isEmpty());
    EXPECT_TRUE(Shell.Requests.isEmpty());

    TLogReader log(Log());
    log.Header(3);
    for (const QString& path : src)
        log.Repaired(path, Fixed(path), Success(path, Fixed(path)));
    log.Trailer();
    log.Line(QStringLiteral("3 file(s) repaired successfully."));
    log.End();
    ExpectIdle();
}

TEST_F(BatchTest, AnEmptyListStartsNothing)
{
    // A line logged before; it must still be the only line afterwards, so an empty list neither
    // clears nor writes the log.
    Form->AddLogLine(QStringLiteral("earlier line"));
    RunBatch();
    ASSERT_EQ(Messages.Asked.size(), 1);
    EXPECT_EQ(Messages.Asked[0].Kind, TMsgDlgType::mtInformation);
    EXPECT_EQ(Messages.Asked[0].Text, QStringLiteral("Please add files to the list first!"));
    EXPECT_EQ(Log(), QStringList{QStringLiteral("earlier line")});
    EXPECT_TRUE(Gauge.isEmpty());
    ExpectIdle();
}

// A .bin target raises Warning 2; answering No skips the entry, and the gauge only goes from 0 to
// 100 at the end.
TEST_F(BatchTest, ABatchOfOneSkippedFileLogsTheSkipBlockAndACountOfNone)
{
    const QString src = WriteModel(QStringLiteral("part.bin"), 10);
    Form->AddFileToList(src);
    RunBatch({mrNo});

    const QVector<TMessageRequest> asked = Confirmations();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].Text,
              QStringLiteral("Warning 2: Extension of destination file 'part_fixed.bin' is invalid! "
                             "Still proceed?"));
    EXPECT_TRUE(asked[0].Buttons == AllButtons);
    EXPECT_EQ(Statuses(), QStringList{QStringLiteral("Skipped")});
    EXPECT_FALSE(QFileInfo::exists(Fixed(src)));
    EXPECT_EQ(Gauge, (QVector<int>{0, 100}));
    EXPECT_EQ(Messages.Asked.last().Text, QStringLiteral("0 file(s) repaired successfully."));

    TLogReader log(Log());
    log.Header(1);
    log.NotRepaired(QStringLiteral("Skip repairing file 'part.bin'."));
    log.Trailer();
    log.Line(QStringLiteral("0 file(s) repaired successfully."));
    log.End();
}

// The existing comment below says which files raise which warnings.
TEST_F(BatchTest, NoToAllAndYesToAllHoldForTheirOwnKindOnlyAndOnlyForOneBatch)
{
    // a, c, e: invalid extension; b, d, e: their targets exist already.
    const QStringList src = AddModels({QStringLiteral("a.bin"), QStringLiteral("b.stl"), QStringLiteral("c.bin"),
                                       QStringLiteral("d.stl"), QStringLiteral("e.bin"), QStringLiteral("f.stl")});
    // "keep" in the targets of b, d and e, so an overwrite shows as a facet count and a skip as
    // unchanged bytes.
    for (int i : {1, 3, 4})
        ASSERT_TRUE(stlfixture::WriteBytes(Fixed(src[i]), "keep"));

    // Yes to all answers a's Warning 2 and No to all answers b's Warning 1. From then on c's
    // Warning 2 and the Warning 1 of d and e are answered without a box; e passes Warning 2 and is
    // then skipped at Warning 1.
    RunBatch({mrYesToAll, mrNoToAll});

    QVector<TMessageRequest> asked = Confirmations();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].Text,
              QStringLiteral("Warning 2: Extension of destination file 'a_fixed.bin' is invalid! "
                             "Still proceed?"));
    EXPECT_EQ(asked[1].Text, QStringLiteral("Warning 1: A file named 'b_fixed.stl' already exists. Overwrite it?"));
    EXPECT_EQ(Statuses(),
              (QStringList{QStringLiteral("Successful"), QStringLiteral("Skipped"), QStringLiteral("Successful"),
                           QStringLiteral("Skipped"), QStringLiteral("Skipped"), QStringLiteral("Successful")}));
    for (int i : {1, 3, 4})
        EXPECT_EQ(Contents(Fixed(src[i])), QByteArray("keep")) << i;
    for (int i : {0, 2, 5})
        EXPECT_EQ(StoredCount(Fixed(src[i])), 10u) << i;
    EXPECT_EQ(Messages.Asked.last().Text, QStringLiteral("3 file(s) repaired successfully."));
    // Skipped entries leave the gauge where it was; the next repaired one sets its own share.
    EXPECT_EQ(Gauge, (QVector<int>{0, 16, 50, 100}));

    {
        TLogReader log(Log());
        log.Header(6);
        log.Repaired(src[0], Fixed(src[0]), Success(src[0], Fixed(src[0])));
        log.NotRepaired(QStringLiteral("Skip repairing file 'b.stl'."));
        log.Repaired(src[2], Fixed(src[2]), Success(src[2], Fixed(src[2])));
        log.NotRepaired(QStringLiteral("Skip repairing file 'd.stl'."));
        log.NotRepaired(QStringLiteral("Skip repairing file 'e.bin'."));
        log.Repaired(src[5], Fixed(src[5]), Success(src[5], Fixed(src[5])));
        log.Trailer();
        log.Line(QStringLiteral("3 file(s) repaired successfully."));
        log.End();
    }

    // The next batch asks again, and the answers the other way round.
    RunBatch({mrNoToAll, mrYesToAll});

    asked = Confirmations();
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[0].Text.startsWith(QStringLiteral("Warning 2: Extension of destination file 'a_fixed.bin'")));
    EXPECT_TRUE(asked[1].Text.startsWith(QStringLiteral("Warning 1: A file named 'b_fixed.stl'")));
    // Reversed: No to all skips a, then c and e without a box; Yes to all overwrites b and d. e
    // stops at Warning 2, so its "keep" stays.
    EXPECT_EQ(Statuses(),
              (QStringList{QStringLiteral("Skipped"), QStringLiteral("Successful"), QStringLiteral("Skipped"),
                           QStringLiteral("Successful"), QStringLiteral("Skipped"), QStringLiteral("Successful")}));
    EXPECT_EQ(StoredCount(Fixed(src[1])), 10u);
    EXPECT_EQ(StoredCount(Fixed(src[3])), 10u);
    EXPECT_EQ(Contents(Fixed(src[4])), QByteArray("keep"));
    EXPECT_EQ(Messages.Asked.last().Text, QStringLiteral("3 file(s) repaired successfully."));
}

TEST_F(BatchTest, CancelAtTheThirdEntryAbortsItAndLeavesTheRestAsTheyWere)
{
    const QStringList src = AddModels({QStringLiteral("a.stl"), QStringLiteral("b.stl"), QStringLiteral("c.stl"),
                                       QStringLiteral("d.stl"), QStringLiteral("e.stl")});
    // A first batch, so that every status has something to be reset from.
    RunBatch();
    // Each target is then removed and c's is replaced by "keep", so the Cancel below answers
    // Warning 1 for c.
    ASSERT_EQ(Statuses(), QStringList(5, QStringLiteral("Successful")));
    for (const QString& path : src)
        QFile::remove(Fixed(path));
    ASSERT_TRUE(stlfixture::WriteBytes(Fixed(src[2]), "keep"));

    // Cancel at c's box ends the batch: c becomes Aborted, d and e go back to Not Repaired, and
    // nothing is written for them.
    RunBatch({mrCancel});

    EXPECT_EQ(Statuses(),
              (QStringList{QStringLiteral("Successful"), QStringLiteral("Successful"), QStringLiteral("Aborted"),
                           QStringLiteral("Not Repaired"), QStringLiteral("Not Repaired")}));
    EXPECT_EQ(Form->BatchEntryStatus(2), TBatchStatus::Aborted);
    EXPECT_EQ(Contents(Fixed(src[2])), QByteArray("keep"));
    EXPECT_FALSE(QFileInfo::exists(Fixed(src[3])));
    // 20 after a and 40 after b; c, d and e add no step before the final 100.
    EXPECT_EQ(Gauge, (QVector<int>{0, 20, 40, 100}));
    ASSERT_EQ(Messages.Asked.size(), 2);
    EXPECT_EQ(Messages.Asked[0].Kind, TMsgDlgType::mtConfirmation);
    EXPECT_EQ(Messages.Asked[1].Kind, TMsgDlgType::mtInformation);
    EXPECT_EQ(Messages.Asked[1].Text, QStringLiteral("2 file(s) repaired successfully."));

    TLogReader log(Log());
    log.Header(5);
    log.Repaired(src[0], Fixed(src[0]), Success(src[0], Fixed(src[0])));
    log.Repaired(src[1], Fixed(src[1]), Success(src[1], Fixed(src[1])));
    log.NotRepaired(QStringLiteral("Abort repairing file 'c.stl'."));
    log.Trailer();
    log.Line(QStringLiteral("2 file(s) repaired successfully."));
    log.End();
    ExpectIdle();
}

// One entry raises all four warnings: a .bin target, a folder that does not exist, a target
// reported to exist and one byte of free space.
TEST_F(BatchTest, EachWarningKindIsAskedInTheOrderTwoFourOneThree)
{
    const QString src = WriteModel(QStringLiteral("model.stl"), 10);
    Form->AddFileToList(src);
    const QString target = File(QStringLiteral("deep/er/out.bin"));
    Form->FileList->topLevelItem(0)->setText(1, target);
    // Reports every target as existing, so Warning 1 is asked even though the file is not there.
    Form->DstFileExistsOverride = [](const QString&) { return true; };
    // One byte of free space is reported, so Warning 3 is raised.
    Form->FreeSpaceProbe = [](const QString&) { return std::optional<int64_t>(1); };

    RunBatch({mrYes, mrYes, mrYes, mrYes});

    const QVector<TMessageRequest> asked = Confirmations();
    ASSERT_EQ(asked.size(), 4);
    const QString deep = File(QStringLiteral("deep/er"));
    EXPECT_EQ(asked[0].Text,
              QStringLiteral("Warning 2: Extension of destination file 'out.bin' is invalid! Still proceed?"));
    EXPECT_EQ(
        asked[1].Text,
        QStringLiteral("Warning 4: The path '%1' for destination file 'out.bin' does not exist. Create it?").arg(deep));
    EXPECT_EQ(asked[2].Text, QStringLiteral("Warning 1: A file named 'out.bin' already exists. Overwrite it?"));
    EXPECT_TRUE(asked[3].Text.startsWith(QStringLiteral("Warning 3: Free spaces on drive '")));
    EXPECT_TRUE(asked[3].Text.endsWith(
        QStringLiteral("' may not be enough for destination file '%1'! Still proceed?").arg(target)));
    EXPECT_EQ(StoredCount(target), 10u);
    EXPECT_EQ(Statuses(), QStringList{QStringLiteral("Successful")});
}

TEST_F(BatchTest, AFolderThatCannotBeCreatedSkipsItsEntryAndTheBatchGoesOn)
{
    // The target's folder would have to be made below a plain file.
    const QString plain = File(QStringLiteral("plain"));
    ASSERT_TRUE(stlfixture::WriteBytes(plain, "x"));
    const QStringList src = AddModels({QStringLiteral("a.stl"), QStringLiteral("b.stl")});
    // The target's folder would be made below the plain file, so creating it fails after Yes.
    Form->FileList->topLevelItem(0)->setText(1, plain + QStringLiteral("/sub/a_fixed.stl"));

    RunBatch({mrYes});

    ASSERT_EQ(Messages.Asked.size(), 3);
    EXPECT_TRUE(Messages.Asked[0].Text.startsWith(QStringLiteral("Warning 4:")));
    EXPECT_EQ(Messages.Asked[1].Kind, TMsgDlgType::mtError);
    EXPECT_EQ(Messages.Asked[1].Text, QStringLiteral("Cannot create the directory '%1/sub'!").arg(plain));
    EXPECT_EQ(Messages.Asked[2].Text, QStringLiteral("1 file(s) repaired successfully."));
    EXPECT_EQ(Statuses(), (QStringList{QStringLiteral("Skipped"), QStringLiteral("Successful")}));
    TLogReader log(Log());
    log.Header(2);
    log.NotRepaired(QStringLiteral("Skip repairing file 'a.stl'."));
    log.Repaired(src[1], Fixed(src[1]), Success(src[1], Fixed(src[1])));
    log.Trailer();
    log.Line(QStringLiteral("1 file(s) repaired successfully."));
    log.End();
}

TEST_F(BatchTest, AnEngineErrorAfterFacetsWereCountedMarksItsEntryFailed)
{
    const QStringList src = AddModels({QStringLiteral("a.stl")});
    // Holds the engine override for this test only; the row must end Failed and no success count
    // be shown.
    const TEngineEntryOverride entry(CountWriteFailsEntry);

    RunBatch();

    EXPECT_EQ(Statuses(), (QStringList{QStringLiteral("Failed")}));
    EXPECT_FALSE(AskedTexts().join(u'\n').contains(QStringLiteral("1 file(s) repaired successfully.")))
        << AskedTexts().join(u'\n').toStdString();
}

TEST_F(BatchTest, AnEngineFailureMarksItsEntryFailedAndTheBatchGoesOn)
{
    const QString noise = File(QStringLiteral("noise.stl"));
    // 900 bytes made from a fixed formula so the engine cannot read them as a model; it is not a
    // well-formed file.
    QByteArray bytes(900, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 7919) % 251);
    ASSERT_TRUE(stlfixture::WriteBytes(noise, bytes));
    Form->AddFileToList(noise);
    const QStringList src = AddModels({QStringLiteral("good.stl")});

    RunBatch();

    EXPECT_EQ(Statuses(), (QStringList{QStringLiteral("Failed"), QStringLiteral("Successful")}));
    // No result box for the failure in a batch: only the count.
    ASSERT_EQ(Messages.Asked.size(), 1);
    EXPECT_EQ(Messages.Asked[0].Text, QStringLiteral("1 file(s) repaired successfully."));
    EXPECT_EQ(Gauge, (QVector<int>{0, 50, 100}));
    TLogReader log(Log());
    log.Header(2);
    log.Repaired(noise, Fixed(noise), {QStringLiteral("Fail to repair file '%1'!").arg(noise)});
    log.Repaired(src[0], Fixed(src[0]), Success(src[0], Fixed(src[0])));
    log.Trailer();
    log.Line(QStringLiteral("1 file(s) repaired successfully."));
    log.End();
}

// A stop confirmed while an entry is being repaired: the entry is aborted even
// though the engine, stopped part way, still wrote facets and reported success.
TEST_F(BatchTest, AStopDuringAnEntryAbortsItAndStartsNoFurtherEntry)
{
    const QStringList small = AddModels({QStringLiteral("a.stl")});
    // A model with 120000 facets, large enough that the gauge moves while the engine works on it.
    const QString large = WriteModel(QStringLiteral("large.stl"), 120000, 9);
    Form->AddFileToList(large);
    const QStringList rest = AddModels({QStringLiteral("c.stl")});
    bool stopped = false;
    // On the first gauge step while the large file is being repaired, the lambda clicks Stop,
    // which the queued Yes confirms. The log check keeps it from firing during a.stl.
    QObject::connect(Form->Gauge, &QProgressBar::valueChanged, Form.get(), [&](int percent) {
        if (stopped || percent < 1 || !Form->FInRepair || !Log().join(u'\n').contains(large))
            return;
        stopped = true;
        Form->btnRepairFiles->click();
    });

    RunBatch({mrYes});

    ASSERT_TRUE(stopped);
    ASSERT_GE(Messages.Asked.size(), 2);
    EXPECT_EQ(Messages.Asked[0].Kind, TMsgDlgType::mtWarning);
    EXPECT_EQ(Messages.Asked[0].Text,
              QStringLiteral("The batch recovery process is still in progress. Are you sure to abort it?"));
    EXPECT_TRUE(Messages.Asked[0].Buttons == mbYesNo());
    EXPECT_EQ(Messages.Asked.last().Text, QStringLiteral("1 file(s) repaired successfully."));
    EXPECT_EQ(Statuses(),
              (QStringList{QStringLiteral("Successful"), QStringLiteral("Aborted"), QStringLiteral("Not Repaired")}));
    const uint32_t written = StoredCount(Fixed(large));
    EXPECT_GT(written, 0u);  // the engine did report success
    EXPECT_LT(written, 120000u);
    EXPECT_FALSE(QFileInfo::exists(Fixed(rest[0])));
    // The stopped entry still moves the gauge to 66 because the engine returned from it; c never
    // starts.
    EXPECT_EQ(Gauge, (QVector<int>{0, 33, 66, 100}));

    const QStringList lines = Log();
    // Counting back three lines from "Batch repair process completes." reaches the separator that
    // opens the trailer; the three lines before it close the aborted entry.
    const qsizetype trailer = lines.lastIndexOf(QStringLiteral("Batch repair process completes.")) - 3;
    ASSERT_GT(trailer, 3);
    EXPECT_EQ(lines.mid(trailer - 3, 3),
              (QStringList{QStringLiteral("User aborts the repair process."), Sep, QString()}));
    EXPECT_FALSE(lines.join(u'\n').contains(QStringLiteral("c.stl")));
    ExpectIdle();
}

TEST_F(BatchTest, AStopDeclinedLetsTheBatchFinish)
{
    const QString large = WriteModel(QStringLiteral("large.stl"), 20000, 9);
    Form->AddFileToList(large);
    const QStringList rest = AddModels({QStringLiteral("b.stl")});
    bool asked = false;
    QObject::connect(Form->Gauge, &QProgressBar::valueChanged, Form.get(), [&](int percent) {
        // The stop is asked once, and the queued No lets the repair go on.
        if (!asked && percent >= 1 && Form->FInRepair) {
            asked = true;
            Form->btnRepairFiles->click();
        }
    });

    RunBatch({mrNo});

    ASSERT_TRUE(asked);
    EXPECT_EQ(Statuses(), QStringList(2, QStringLiteral("Successful")));
    // The whole count is written, so declining the stop did not cut the engine short.
    EXPECT_EQ(StoredCount(Fixed(large)), 20000u);
    EXPECT_EQ(Messages.Asked.last().Text, QStringLiteral("2 file(s) repaired successfully."));
}

TEST_F(BatchTest, TheClockShowsTheBatchsTimeWhileItRuns)
{
    AddModels({QStringLiteral("a.stl")});
    QString shown;
    QTimer::singleShot(0, Form.get(), [&] {
        // The start time counts in days, so 3665 seconds / 86400 moves it back 1 hour 1 minute 5
        // seconds; the clock drops the seconds.
        Form->FBatchStartTime -= (61.0 * 60.0 + 5.0) / 86400.0;
        Form->BatchTimerTimer();
        shown = Form->labBatchConsumedTime->text();
    });
    RunBatch();
    EXPECT_EQ(shown, QStringLiteral("0 day(s) 1 hour(s) 1 minute(s) "));
    // The clock shows nothing new once the batch is over.
    Form->BatchTimerTimer();
    EXPECT_EQ(Form->labBatchConsumedTime->text(), shown);

    // A new batch starts its clock at zero.
    RunBatch();
    EXPECT_EQ(Form->labBatchConsumedTime->text(), QStringLiteral("0 day(s) 0 hour(s) 0 minute(s) "));
}

TEST_F(BatchTest, AnExceptionDuringTheBatchStillRestoresTheIdleStateAndWritesTheTrailer)
{
    AddModels({QStringLiteral("a.stl"), QStringLiteral("b.stl")});
    const QString saved = SRepairDstFile;
    SRepairDstFile = QStringLiteral("Output %d");  // a translation that breaks its placeholder

    RunBatch();
    // Restored at once, so later steps and tests use the real text.
    SRepairDstFile = saved;

    // Only the error box; the count box is never reached, yet the trailer is still written.
    ASSERT_EQ(Messages.Asked.size(), 1);
    EXPECT_EQ(Messages.Asked[0].Kind, TMsgDlgType::mtError);
    const QStringList log = Log();
    ASSERT_GE(log.size(), 5);
    EXPECT_EQ(log.last(), Sep);
    EXPECT_EQ(log[log.size() - 2], QStringLiteral("Batch repair process completes."));
    EXPECT_FALSE(log.join(u'\n').contains(QStringLiteral("repaired successfully.")));
    ExpectIdle();

    // The Repair page is not left believing a repair runs.
    Form->txtSrcFile->setText(File(QStringLiteral("a.stl")));
    Messages.Asked.clear();
    // Unchecked so the single repair below asks the shell to open nothing.
    Form->chkOpenFixed->setChecked(false);
    Form->btnRepair->click();
    // The single repair works, so the batch left nothing marked as running.
    EXPECT_EQ(StoredCount(File(QStringLiteral("a_fixed.stl"))), 10u);
}

TEST_F(BatchTest, ClosingTheWindowDuringABatchStopsItAndClosesAfterwards)
{
    const QString large = WriteModel(QStringLiteral("large.stl"), 120000, 9);
    Form->AddFileToList(large);
    AddModels({QStringLiteral("b.stl")});
    bool closing = false;
    QObject::connect(Form->Gauge, &QProgressBar::valueChanged, Form.get(), [&](int percent) {
        if (!closing && percent >= 1 && Form->FInRepair) {
            closing = true;
            // Closing during the batch does not hide the window while the batch still runs.
            Form->close();
            EXPECT_TRUE(Form->isVisible());  // not while the batch runs
        }
    });

    RunBatch({mrYes});
    // Lets the window close once the batch has returned.
    QApplication::processEvents();

    ASSERT_TRUE(closing);
    // The large file is aborted and b is never started.
    EXPECT_EQ(Statuses(), (QStringList{QStringLiteral("Aborted"), QStringLiteral("Not Repaired")}));
    EXPECT_FALSE(Form->isVisible());
}

}  // namespace

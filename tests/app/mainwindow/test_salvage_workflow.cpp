// Salvage mode in the window: the option, the engine's two modes through the
// worker, the facets recovered in the result, the offer to repair again in
// salvage mode, and sources the engine cannot read because of what they are.
#include "main_window_fixture.h"

#include "../platform/QtPrinters.h"

#include "localization/SpecStrings.h"
#include "platform/Format.h"
#include "repair/Zarnik.h"
#include "support/TarqPanel.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QTreeWidget>

#include <csignal>
#include <sys/resource.h>

namespace {

// Returns the whole file, or an empty array when it cannot be opened.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reads the facet count in the same way as the repair tests: the four bytes at offset 80 of a
// binary STL, or 0 for a file shorter than 84 bytes.
uint32_t StoredCount(const QString& path)
{
    const QByteArray bytes = ReadAll(path);
    uint32_t count = 0;
    if (bytes.size() >= 84)
        std::memcpy(&count, bytes.constData() + 80, 4);
    return count;
}

const char16_t* Utf16(const QString& text)
{
    // The pointer refers to text's own buffer and is valid only while text lives. Each caller here
    // uses it within the lifetime of the QString it comes from.
    return reinterpret_cast<const char16_t*>(text.utf16());
}

// The engine's own result for each mode, called directly, without the window.
int32_t EngineStrict(const QString& src, const QString& dst)
{
    // The options start zeroed and get the epsilon as text. The call returns the engine's result
    // code.
    TOptionsStruct options{};
    options.wLangID = 0x0409;
    options.lpszEpsilon = u"1e-6";
    return EngineRepairFile(Utf16(src), &options, 0, Utf16(dst), nullptr, nullptr);
}

int32_t EngineSalvage(const QString& src, const QString& dst)
{
    // Fills in the size and version fields of the extended options, then selects salvage mode.
    KalvoJobOptions options{};
    options.StructSize = sizeof options;
    options.Version = KALVO_JOB_OPTIONS_VERSION;
    options.Mode = KALVO_MODE_SALVAGE;
    options.wLangID = 0x0409;
    return EngineRepairFileEx(Utf16(src), &options, Utf16(dst), nullptr, nullptr);
}

// A number as the user's locale groups it.
QString Grouped(int value)
{
    // Counts are formatted through UserFormatLocale, so the grouping of a number such as 1200
    // matches what the window shows.
    return UserFormatLocale().toString(value);
}

QByteArray ZeroNormalStl(int facets)
{
    // Starts from the imperfect-normal model and clears each facet's 12-byte normal. The normal is
    // the first field of every 50-byte record after the 84-byte header, so facet i's normal starts
    // at 84 + 50 * i.
    QByteArray bytes = stlfixture::ImperfectNormalStl(facets, 9);
    for (int i = 0; i < facets; ++i)
        std::memset(bytes.data() + 84 + 50 * i, 0, 12);
    return bytes;
}

// Each source is first run through the engine directly in both modes, and the window's outputs are
// then compared byte for byte with those reference files.
class SalvageTest : public MainWindowTest {
protected:
    // Writes the source and the engine's strict and salvage results of it.
    QString Source(const QString& name, const QByteArray& bytes)
    {
        const QString src = File(name);
        EXPECT_TRUE(stlfixture::WriteBytes(src, bytes));
        // completeBaseName drops only the last suffix, so "exported.stl" gives "exported" and the
        // references become exported.strict-ref and exported.salvage-ref beside the source.
        const QString base = QFileInfo(src).completeBaseName();
        // The strict result is not checked because strict repair fails outright on some sources,
        // such as the zero-normal model. Salvage must return 1 for every source used here.
        EngineStrict(src, File(base + QStringLiteral(".strict-ref")));
        EXPECT_EQ(EngineSalvage(src, File(base + QStringLiteral(".salvage-ref"))), 1);
        return src;
    }
    QByteArray StrictReference(const QString& src) const
    {
        return ReadAll(File(QFileInfo(src).completeBaseName() + QStringLiteral(".strict-ref")));
    }
    QByteArray SalvageReference(const QString& src) const
    {
        return ReadAll(File(QFileInfo(src).completeBaseName() + QStringLiteral(".salvage-ref")));
    }
};

TEST_F(SalvageTest, StrictAndSalvageRepairsOfTheSameFileGiveTheEnginesTwoResultsAndTheirCounts)
{
    Start();
    const QString src = Source(QStringLiteral("exported.stl"), stlfixture::ImperfectNormalStl(1200));
    const QString dst = File(QStringLiteral("exported_fixed.stl"));
    // For this model, strict repair keeps 300 of 1200 facets while salvage keeps all of them.
    ASSERT_EQ(StoredCount(File(QStringLiteral("exported.strict-ref"))), 300u);
    ASSERT_EQ(StoredCount(File(QStringLiteral("exported.salvage-ref"))), 1200u);
    ASSERT_FALSE(Form->chkSalvage->isChecked());
    Form->chkOpenFixed->setChecked(false);
    Form->txtSrcFile->setText(src);
    // The No declines the offer.
    Messages.Answer({mrNo});  // the offer to repair again

    Form->btnRepair->click();

    EXPECT_EQ(ReadAll(dst), StrictReference(src));
    // The hint compares the strict count with the number of intact-looking records, grouped as the
    // locale groups numbers.
    const QString hint = QStringLiteral(
                             "This repair kept 300 facet(s), but the file holds %1 intact-looking facet "
                             "records; the others carry imperfect, zero or reversed stored normals, which "
                             "this repair rejects. Salvage mode would likely recover about %1 facets.")
                             .arg(Grouped(1200));
    ASSERT_EQ(Messages.Asked.size(), 1) << AskedTexts().join(u'\n').toStdString();
    EXPECT_EQ(Messages.Asked[0].Kind, TMsgDlgType::mtConfirmation);
    EXPECT_TRUE(Messages.Asked[0].Buttons == mbYesNo());
    // The offer is a single confirmation that holds the success sentences joined by blank lines,
    // then the hint, then the question.
    EXPECT_EQ(Messages.Asked[0].Text,
              QStringLiteral("STL file 'exported.stl' has been repaired successfully!\n\nNow you can open the fixed "
                             "file 'exported_fixed.stl'.\n\n300 facet(s) recovered.\n\n")
                  + hint
                  + QStringLiteral("\n\nRepair the file again in salvage mode now? The fixed file "
                                   "'exported_fixed.stl' will be replaced."));
    EXPECT_TRUE(ModalTexts.isEmpty()) << "the offer takes the success window's place";
    QStringList log = Log();
    EXPECT_TRUE(log.contains(QStringLiteral("300 facet(s) recovered.")));
    EXPECT_TRUE(log.contains(hint));
    // The log gets the hint but not the question.
    EXPECT_EQ(log.filter(QStringLiteral("again in salvage mode")).size(), 0) << "the question is not a fact";

    // The user turns salvage mode on and repairs the same file again.
    Form->MainTabChange(Form->btnOptionsTab);
    Form->chkSalvage->click();
    EXPECT_FALSE(Form->txtEpsilon->isEnabled());
    Messages.Asked.clear();
    Messages.Answer({mrYes});  // Warning 1: the fixed file exists
    Form->btnRepair->click();

    // The second run replaces the strict output with the engine's salvage result, and no hint
    // follows it.
    EXPECT_EQ(ReadAll(dst), SalvageReference(src));
    ASSERT_EQ(Messages.Asked.size(), 1);
    EXPECT_TRUE(Messages.Asked[0].Text.startsWith(QStringLiteral("Warning 1:")));
    ASSERT_EQ(ModalTexts.size(), 1);
    EXPECT_TRUE(ModalTexts[0].endsWith(
        QStringLiteral("<BR><BR>%1 facet(s) recovered in salvage mode.<BR><BR>").arg(Grouped(1200))))
        << ModalTexts[0].toStdString();
    log = Log();
    EXPECT_TRUE(log.contains(QStringLiteral("%1 facet(s) recovered in salvage mode.").arg(Grouped(1200))));
    EXPECT_EQ(log.filter(QStringLiteral("would likely recover")).size(), 0);
}

TEST_F(SalvageTest, TheOfferAnsweredYesRepairsTheSameSourceToTheSameTargetInSalvageMode)
{
    Start();
    struct TCase {
        const char* Name;
        QByteArray Bytes;
        int Strict;
        int Salvage;
        const char* ResultStart;
    };
    // In the second case strict repair stores no facet and the run fails, yet the offer still
    // follows the failure text.
    const std::vector<TCase> cases = {
        {"imperfect.stl", stlfixture::ImperfectNormalStl(80), 20, 80, "STL file 'imperfect.stl' has been repaired"},
        // Zero normals everywhere: the strict repair fails outright.
        {"zeros.stl", ZeroNormalStl(40), 0, 40, "Fail to repair file '"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Messages.Asked.clear();
        ModalTexts.clear();
        Shell.Requests.clear();
        const QString src = Source(QString::fromLatin1(c.Name), c.Bytes);
        // The window's own default target serves both the first run and the salvage run.
        const QString dst = Form->GetDefaultDstFileName(src);
        Form->txtSrcFile->setText(src);
        // This single Yes accepts the offer, so only one question is asked across both runs.
        Messages.Answer({mrYes});

        Form->btnRepair->click();

        ASSERT_EQ(Messages.Asked.size(), 1) << AskedTexts().join(u'\n').toStdString();
        EXPECT_TRUE(Messages.Asked[0].Text.startsWith(QString::fromLatin1(c.ResultStart)));
        EXPECT_TRUE(Messages.Asked[0].Text.contains(
            QStringLiteral("This repair kept %1 facet(s), but the file holds %2").arg(c.Strict).arg(c.Salvage)));
        // No warning for the target the first run made.
        EXPECT_EQ(ReadAll(dst), SalvageReference(src));
        EXPECT_EQ(StoredCount(dst), uint32_t(c.Salvage));
        ASSERT_EQ(ModalTexts.size(), 1);
        EXPECT_TRUE(ModalTexts[0].contains(QStringLiteral("%1 facet(s) recovered in salvage mode.").arg(c.Salvage)));
        // Both runs are in the log, one after the other.
        const QStringList log = Log();
        EXPECT_EQ(log.filter(QStringLiteral("Start repair process ...")).size(), 2);
        EXPECT_EQ(log.filter(QStringLiteral("Repair process completes.")).size(), 2);
        // Both runs write their blocks into one log, which ends with the salvage run's trailing
        // empty line.
        EXPECT_EQ(log.last(), QString());
        EXPECT_TRUE(log.contains(QStringLiteral("%1 facet(s) recovered in salvage mode.").arg(c.Salvage)));
        // The fixed file is opened once, after the salvage run.
        ASSERT_EQ(Shell.Requests.size(), 1);
        EXPECT_EQ(Shell.Requests[0].Target, dst);
        // The option itself is left as it was: the next repair is strict again.
        EXPECT_FALSE(Form->chkSalvage->isChecked());
        // GetRepairMode reports strict again after the offered run.
        EXPECT_EQ(Form->GetRepairMode(), uint32_t(KALVO_MODE_STRICT));
    }
}

TEST_F(SalvageTest, AFileWhoseNormalsAreExactGetsNoOffer)
{
    Start();
    const QString src = WriteModel(QStringLiteral("exact.stl"), 50, 0);
    Form->chkOpenFixed->setChecked(false);
    Form->txtSrcFile->setText(src);

    // Strict repair keeps all 50 facets here, so neither hint nor offer appears and the plain
    // success window is shown.
    Form->btnRepair->click();

    EXPECT_TRUE(Messages.Asked.isEmpty()) << AskedTexts().join(u'\n').toStdString();
    ASSERT_EQ(ModalTexts.size(), 1);
    EXPECT_TRUE(ModalTexts[0].endsWith(QStringLiteral("<BR><BR>50 facet(s) recovered.<BR><BR>")));
}

// A job that fails for its own reason says nothing about the source: no count of
// what salvage mode would keep, and no offer.
TEST_F(SalvageTest, AnEngineErrorGetsNoSalvageHint)
{
    Start();
    const QString src = Source(QStringLiteral("imperfect.stl"), stlfixture::ImperfectNormalStl(80));
    // An empty probe result skips Warning 3 for the new out.stl target.
    Form->FreeSpaceProbe = [](const QString&) { return std::optional<int64_t>(); };
    Form->txtSrcFile->setText(src);
    Form->txtDstFile->setText(File(QStringLiteral("out.stl")));

    // A file-size limit fails the engine's writes past the first facet.
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = old;
    // 150 bytes hold the 84-byte header and one 50-byte facet (134 bytes) but not a second one
    // (184).
    limited.rlim_cur = 150;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    Form->btnRepair->click();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    // Two boxes appear, the engine's error and then the failure notice, and the log carries no
    // salvage estimate.
    ASSERT_EQ(Messages.Asked.size(), 2) << AskedTexts().join(u'\n').toStdString();
    EXPECT_TRUE(Messages.Asked[0].Text.startsWith(QStringLiteral("Error")));
    EXPECT_EQ(Messages.Asked[1].Kind, TMsgDlgType::mtInformation);
    EXPECT_EQ(Messages.Asked[1].Text, QStringLiteral("Fail to repair file '%1'!").arg(src));
    EXPECT_EQ(Log().filter(QStringLiteral("would likely recover")).size(), 0);
}

TEST_F(SalvageTest, ASourceTheEngineCannotReadFailsWithASentenceSayingWhatItIs)
{
    Start();
    // Empty, text, HTML and header-only files each get their own sentence. 84 zero bytes make a
    // header with a stored count of 0 and no facet.
    struct {
        const char* Name;
        QByteArray Bytes;
        const char* Sentence;
    } const cases[] = {
        {"text.stl",
         "solid part\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 1 0 0\n   vertex 0 1 0\n"
         "  endloop\n endfacet\nendsolid part\n",
         "The file is a text-format STL file; only binary STL files can be repaired."},
        {"page.stl", "<!DOCTYPE html>\n<html><head><title>part.stl</title></head><body>Sign in</body></html>\n",
         "The file is a web page (HTML) saved under an STL name, not an STL file."},
        {"notes.stl",
         "A few words that someone saved under the wrong name, and nothing else at all: no facets, no solid.\n",
         "The file is a text file, not an STL file."},
        {"empty.stl", "", "The file is empty."},
        {"header.stl", QByteArray(84, '\0'), "The file is too short to hold a single facet after its header."},
    };
    // Every case runs strict and then with salvage on. The same sentence is expected in both
    // modes, after the failure text.
    for (const bool salvage : {false, true}) {
        Form->chkSalvage->setChecked(salvage);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (salvage ? " in salvage mode" : " strict"));
            Messages.Asked.clear();
            const QString src = File(QString::fromLatin1(c.Name));
            ASSERT_TRUE(stlfixture::WriteBytes(src, c.Bytes));
            Form->txtSrcFile->setText(src);
            Messages.Answer({mrYes});  // Warning 1 on the second round

            Form->btnRepair->click();

            const QString expected
                = QStringLiteral("Fail to repair file '%1'! %2").arg(src, QString::fromUtf8(c.Sentence));
            ASSERT_FALSE(Messages.Asked.isEmpty());
            // The last box is checked, so a Warning 1 asked before the failure does not shift the
            // expected text.
            EXPECT_EQ(Messages.Asked.last().Kind, TMsgDlgType::mtInformation);
            EXPECT_EQ(Messages.Asked.last().Text, expected);
            EXPECT_EQ(Log().last(), expected);
        }
    }
    EXPECT_TRUE(ModalTexts.isEmpty());
}

TEST_F(SalvageTest, ABatchFollowsTheOptionAndLogsWhatSalvageModeWouldRecover)
{
    Start();
    // The batch page is opened, and the three sources get their references before they are listed.
    Form->btnBatchRepairTab->click();
    const QStringList sources = {
        Source(QStringLiteral("imperfect.stl"), stlfixture::ImperfectNormalStl(200)),
        Source(QStringLiteral("exact.stl"), stlfixture::DamagedStl(30, 0)),
        Source(QStringLiteral("zeros.stl"), ZeroNormalStl(40)),
    };
    for (const QString& src : sources)
        Form->AddFileToList(src);
    // Reads column 2 of each row, the per-file status text.
    const auto statuses = [this] {
        QStringList texts;
        for (int row = 0; row < Form->FileList->topLevelItemCount(); ++row)
            texts << Form->FileList->topLevelItem(row)->text(2);
        return texts;
    };

    // Strict: no question per file; the facts are in the log, the sum in the box.
    Form->btnRepairFiles->click();

    // In the strict batch, zeros.stl fails and the other two succeed with their strict results.
    EXPECT_EQ(statuses(),
              (QStringList{QStringLiteral("Successful"), QStringLiteral("Successful"), QStringLiteral("Failed")}));
    EXPECT_EQ(ReadAll(Form->GetDefaultDstFileName(sources[0])), StrictReference(sources[0]));
    EXPECT_EQ(ReadAll(Form->GetDefaultDstFileName(sources[1])), StrictReference(sources[1]));
    ASSERT_EQ(Messages.Asked.size(), 1) << AskedTexts().join(u'\n').toStdString();
    EXPECT_EQ(Messages.Asked[0].Kind, TMsgDlgType::mtInformation);
    // One summary box replaces a question per file. It counts imperfect.stl and the failed
    // zeros.stl as the two files that salvage mode would help.
    EXPECT_EQ(Messages.Asked[0].Text,
              QStringLiteral("2 file(s) repaired successfully. For 2 file(s), salvage mode would likely recover "
                             "clearly more facets; the log names them."));
    QStringList log = Log();
    const QString tail = QStringLiteral(
        " intact-looking facet records; the others carry imperfect, zero or reversed "
        "stored normals, which this repair rejects. Salvage mode would likely "
        "recover about %1 facets.");
    // imperfect.stl keeps 50 of 200 facets in strict mode, and zeros.stl's failure line carries
    // the same hint with 0 of 40.
    EXPECT_TRUE(log.contains(QStringLiteral("This repair kept 50 facet(s), but the file holds 200") + tail.arg(200)));
    EXPECT_TRUE(log.contains(QStringLiteral("Fail to repair file '%1'! This repair kept 0 facet(s), but the file "
                                            "holds 40")
                                 .arg(sources[2])
                             + tail.arg(40)));
    EXPECT_EQ(log.filter(QStringLiteral("would likely recover")).size(), 2) << "none for the exact file";
    // exact.stl keeps all 30 facets and gets no hint. The log ends with the summary line.
    EXPECT_TRUE(log.contains(QStringLiteral("30 facet(s) recovered.")));
    EXPECT_EQ(log.last(), QStringLiteral("2 file(s) repaired successfully."));

    // Salvage mode on: every file is repaired as the engine's salvage mode does.
    Form->chkSalvage->setChecked(true);
    Messages.Asked.clear();
    // YesToAll answers Warning 1 once for all the targets left by the first run.
    Messages.Answer({mrYesToAll});  // Warning 1: the targets of the first run exist
    Form->btnRepairFiles->click();

    EXPECT_EQ(statuses(), QStringList(3, QStringLiteral("Successful")));
    for (const QString& src : sources)
        EXPECT_EQ(ReadAll(Form->GetDefaultDstFileName(src)), SalvageReference(src)) << src.toStdString();
    // Only Warning 1 and the summary are asked, and no hint appears in salvage mode.
    ASSERT_EQ(Messages.Asked.size(), 2) << AskedTexts().join(u'\n').toStdString();
    EXPECT_TRUE(Messages.Asked[0].Text.startsWith(QStringLiteral("Warning 1:")));
    EXPECT_EQ(Messages.Asked[1].Text, QStringLiteral("3 file(s) repaired successfully."));
    log = Log();
    EXPECT_EQ(log.filter(QStringLiteral("would likely recover")).size(), 0);
    for (const int facets : {200, 30, 40})
        EXPECT_TRUE(log.contains(QStringLiteral("%1 facet(s) recovered in salvage mode.").arg(facets))) << facets;
    EXPECT_TRUE(ModalTexts.isEmpty());
}

TEST_F(SalvageTest, TheOptionSurvivesARestartAndTheCommandLineStartFollowsIt)
{
    Start();
    EXPECT_FALSE(Form->chkSalvage->isChecked());
    EXPECT_TRUE(Form->txtEpsilon->isEnabled());
    Form->chkSalvage->setChecked(true);
    // The option survives a restart, and the epsilon field stays disabled along with it.
    Restart();
    EXPECT_TRUE(Form->chkSalvage->isChecked());
    EXPECT_FALSE(Form->txtEpsilon->isEnabled());
    Form->txtEpsilon->setText(QStringLiteral("1e-4"));  // kept while unused
    Restart();
    EXPECT_EQ(Form->txtEpsilon->text(), QStringLiteral("1e-4"));

    const QString src = Source(QStringLiteral("cmd.stl"), stlfixture::ImperfectNormalStl(120));
    // A command-line start with the option on repairs in salvage mode, and the success window
    // reports the salvage count.
    Restart({src});
    EXPECT_EQ(ReadAll(File(QStringLiteral("cmd_fixed.stl"))), SalvageReference(src));
    ASSERT_EQ(ModalTexts.size(), 1);
    EXPECT_TRUE(ModalTexts[0].contains(QStringLiteral("120 facet(s) recovered in salvage mode.")));

    Form->chkSalvage->setChecked(false);
    Restart();
    EXPECT_FALSE(Form->chkSalvage->isChecked());
    EXPECT_TRUE(Form->txtEpsilon->isEnabled());
}

TEST_F(SalvageTest, TheBoxIsReachedByKeyboardAndCarriesItsHint)
{
    Start();
    Form->MainTabChange(Form->btnOptionsTab);
    // Activating the window and processing events lets it take focus before the tab order is
    // checked from the epsilon field.
    Form->activateWindow();
    QApplication::processEvents();
    Form->txtEpsilon->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(Form->txtEpsilon->hasFocus());

    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    // Tab from the epsilon field moves focus to the check box, and a space press and release then
    // checks it.
    QApplication::sendEvent(Form->txtEpsilon, &tab);
    ASSERT_TRUE(Form->chkSalvage->hasFocus());
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(Form->chkSalvage, &press);
    QApplication::sendEvent(Form->chkSalvage, &release);
    EXPECT_TRUE(Form->chkSalvage->isChecked());
    EXPECT_FALSE(Form->txtEpsilon->isEnabled());

    // The box text, accessible description, tooltip and visible label all use the shared strings.
    EXPECT_EQ(Form->chkSalvage->text(), SSalvageOption);
    EXPECT_EQ(Form->chkSalvage->accessibleDescription(), SSalvageHint);
    EXPECT_EQ(Form->chkSalvage->toolTip(), SSalvageHint);
    EXPECT_TRUE(Form->labSalvageHint->isVisible());
    EXPECT_EQ(Form->labSalvageHint->text(), SSalvageHint);
}

TEST_F(SalvageTest, TheOptionAndItsHintFitThePageInEveryShippedLanguage)
{
    Start();
    Form->MainTabChange(Form->btnOptionsTab);
    const QStringList files = QDir(QStringLiteral(TARQ_SOURCE_DIR "/resources/Lang"))
                                  .entryList({QStringLiteral("tarq_*.ini")}, QDir::Files, QDir::Name);
    // There must be eleven tarq_*.ini files. Each language code is the three characters after
    // "tarq_".
    ASSERT_EQ(files.size(), 11);
    // The footer covers the page's last 33 pixels.
    const int usable = Form->palOptionsSubTab->height() - 33;
    for (const QString& file : files) {
        const QString code = file.mid(5, 3);
        SCOPED_TRACE(code.toStdString());
        SelectLanguage(code);
        QCheckBox* box = Form->chkSalvage;
        QLabel* hint = Form->labSalvageHint;
        EXPECT_FALSE(box->text().isEmpty());
        // For each language, the text fits the box, the box fits the page width and sits below the
        // epsilon field, the hint sits below the box with enough height for its wrapped text, and
        // everything ends above the footer.
        EXPECT_LE(box->sizeHint().width(), box->width()) << box->text().toStdString();
        EXPECT_LE(box->x() + box->width(), Form->palOptionsSubTab->width());
        EXPECT_GE(box->y(), Form->txtEpsilon->y() + Form->txtEpsilon->height());
        EXPECT_GE(hint->y(), box->y() + box->height());
        EXPECT_GE(hint->height(), hint->heightForWidth(hint->width()));
        EXPECT_LE(hint->y() + hint->height(), usable);
    }
}

}  // namespace

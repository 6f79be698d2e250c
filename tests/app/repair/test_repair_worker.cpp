// The engine binding, the worker thread, its callback and the hidden message
// window, with a recording entry in place of the engine and with the engine itself.
#include "repair/MainThread.h"
#include "repair/MessageWindow.h"
#include "repair/Zarnik.h"

#include "common/JobBlock.h"

#include "../mainwindow/stl_fixture.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

namespace {

// What the recording entry saw of the last block.
struct TSeenBlock {
    // Raw keeps the block's bytes exactly as handed over, still scrambled; Job is the same block
    // after UnscrambleJobBlock.
    unsigned char Raw[sizeof(RepairJob)];
    RepairJob Job;
};
// Shared by the recording entries and the tests; each test sets or resets the parts it relies on.
TSeenBlock g_Seen;
// The value the recording entry returns; a test that changes it puts 1 back.
int32_t g_EntryResult = 1;

// Stands in for the engine's first entry: copies the raw block, unscrambles it with RepairJobKey
// into a readable record, and returns g_EntryResult as the engine's result.
int32_t RecordingEntry(const void* block)
{
    std::memcpy(g_Seen.Raw, block, sizeof(RepairJob));
    g_Seen.Job = common::UnscrambleJobBlock<RepairJob>(block, RepairJobKey);
    return g_EntryResult;
}

// Installs an entry for the lifetime of the object and, on destruction, puts back the entry
// SetRunRepairJobEntry returned as the previous one, so each test leaves the binding as it found
// it.
class TEntryOverride {
public:
    explicit TEntryOverride(TRunRepairJobEntry entry) : FPrevious(SetRunRepairJobEntry(entry)) {}
    ~TEntryOverride() { SetRunRepairJobEntry(FPrevious); }

private:
    TRunRepairJobEntry FPrevious;
};

// A callback with the expected signature that does nothing; only its address is compared.
int32_t DummyCallback(uint32_t, uintptr_t, void*)
{
    return 0;
}

// One engine message as the host window received it.
struct TReceived {
    uint32_t Msg = 0;
    QString Text;    // for the text messages
    int Value = -1;  // percent or facet count
    // True when the handler ran on the thread the window belongs to.
    bool OnOwnerThread = false;
};

// A host with a hidden window that records every message it gets.
class TRecordingHost : public TRepairHost {
public:
    // The handler reads wParam according to the message: EM_PROGRESS points to one byte of
    // percent, EM_FACET_COUNT to a 32-bit count, and every other message to a null-terminated
    // UTF-16 text.
    TRecordingHost()
        : FWindow([this](uint32_t msg, uintptr_t wParam, intptr_t) {
              TReceived r;
              r.Msg = msg;
              r.OnOwnerThread = QThread::currentThread() == FWindow.thread();
              if (msg == EM_PROGRESS)
                  r.Value = *reinterpret_cast<const uint8_t*>(wParam);
              else if (msg == EM_FACET_COUNT)
                  r.Value = static_cast<int>(*reinterpret_cast<const uint32_t*>(wParam));
              else
                  r.Text = QString::fromUtf16(reinterpret_cast<const char16_t*>(wParam));
              Received.push_back(r);
              return intptr_t(0);
          })
    {
    }

    // Counts the calls and notes the calling thread, so tests can check when and where the worker
    // takes its options.
    void GetRepairOptionsStruct(TOptionsStruct* lpOptions) override
    {
        ++OptionCalls;
        OptionsThread = QThread::currentThread();
        lpOptions->Reserved = 0;
        lpOptions->wLangID = LangID;
        // The pointer goes into the Epsilon member's own buffer, so it is usable only while the
        // host lives and Epsilon is left unchanged.
        lpOptions->lpszEpsilon = reinterpret_cast<const char16_t*>(Epsilon.utf16());
    }
    // The getter is const yet hands out a non-const window, hence the cast.
    TMessageWindow* GetHFormWnd() const override { return const_cast<TMessageWindow*>(&FWindow); }
    uint32_t GetRepairMode() override { return Mode; }

    // Filled by the window handler, in the order the messages arrive.
    std::vector<TReceived> Received;
    uint32_t Mode = KALVO_MODE_STRICT;
    int OptionCalls = 0;
    QThread* OptionsThread = nullptr;
    uint16_t LangID = 0x0409;
    QString Epsilon = QStringLiteral("1e-6");

private:
    TMessageWindow FWindow;
};

// Runs the worker to its end while handling the messages it sends.
bool RunToEnd(TTarqMainThread& thread, bool terminateFirst = false)
{
    // With terminateFirst the flag is already set before start, so the worker sees it at its first
    // abort query.
    if (terminateFirst)
        thread.Terminate();
    thread.start();
    // A send from the worker waits until this thread has handled it, as the MessageWindow test
    // shows, so events must be pumped here until the worker reports Executed, or it would stall on
    // its first message.
    while (!thread.Executed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Joins the thread before reading its result.
    thread.wait();
    return thread.IsSuccessful();
}

TEST(EngineBinding, FillsTheSixFieldsInOrderAndScramblesEveryByte)
{
    const TEntryOverride entry(RecordingEntry);
    const char16_t source[] = u"/tmp/in.stl";
    const char16_t target[] = u"/tmp/out.stl";
    TOptionsStruct options{};
    int context = 0;
    g_EntryResult = 1;

    // The entry's return value comes back as EngineRepairFile's result.
    EXPECT_EQ(EngineRepairFile(source, &options, 0, target, DummyCallback, &context), 1);

    // After unscrambling, the six fields match the arguments in the order they were passed.
    EXPECT_EQ(g_Seen.Job.SourcePath, source);
    EXPECT_EQ(g_Seen.Job.Options, &options);
    EXPECT_EQ(g_Seen.Job.Reserved, 0u);
    EXPECT_EQ(g_Seen.Job.TargetPath, target);
    EXPECT_EQ(g_Seen.Job.Callback, &DummyCallback);
    EXPECT_EQ(g_Seen.Job.Context, &context);
    // The block as handed over is not the plain record: every byte is keyed.
    RepairJob plain{source, &options, 0, target, DummyCallback, &context};
    // Built in the same field order as the call above, to compare byte for byte with what the
    // entry received.
    const auto* plainBytes = reinterpret_cast<const unsigned char*>(&plain);
    // Every byte handed over must equal the plain byte XORed with ZarnikJobKey, so no byte of the
    // record reaches the entry unkeyed.
    for (size_t i = 0; i < sizeof(RepairJob); ++i)
        EXPECT_EQ(g_Seen.Raw[i], plainBytes[i] ^ ZarnikJobKey) << "byte " << i;
}

TEST(EngineBinding, PassesTheEngineResultBack)
{
    const TEntryOverride entry(RecordingEntry);
    TOptionsStruct options{};
    g_EntryResult = 0;
    EXPECT_EQ(EngineRepairFile(u"a", &options, 0, u"b", nullptr, nullptr), 0);
    // Back to 1 for the tests that follow.
    g_EntryResult = 1;
}

// What the recording second entry saw of the last job, copied during the call.
struct TSeenJobEx {
    int Calls = 0;
    KalvoJobEx Job{};
    KalvoJobOptions Options{};
    // Copied as strings so the test can still read them once the worker's job has ended.
    QString Source, Target, Epsilon;
};
TSeenJobEx g_SeenEx;
int g_ScrambledCalls = 0;

// Stands in for the second entry: records the job and its options, then reports a facet count of 7
// through the job's own callback and context, as the engine does when a job ends.
int32_t RecordingEntryEx(const KalvoJobEx* job)
{
    ++g_SeenEx.Calls;
    g_SeenEx.Job = *job;
    g_SeenEx.Options = *job->Options;
    g_SeenEx.Source = QString::fromUtf16(job->SourcePath);
    g_SeenEx.Target = QString::fromUtf16(job->TargetPath);
    g_SeenEx.Epsilon = job->Options->lpszEpsilon ? QString::fromUtf16(job->Options->lpszEpsilon) : QString();
    uint32_t count = 7;
    job->Callback(EM_FACET_COUNT, reinterpret_cast<uintptr_t>(&count), job->Context);
    return 1;
}

// Counts calls to the first entry, then records the block as RecordingEntry does.
int32_t CountingEntry(const void* block)
{
    ++g_ScrambledCalls;
    return RecordingEntry(block);
}

// Strict mode goes through the scrambled first entry exactly as before; salvage
// mode through the second entry with a versioned record; the facet count the
// engine reports is kept on the worker either way.
TEST(TarqMainThread, TheHostsModeChoosesTheEntry)
{
    // Both entries are replaced here; the second one is put back by hand when the test ends.
    const TEntryOverride entry(CountingEntry);
    const TRunRepairJobExEntry previousEx = SetRunRepairJobExEntry(RecordingEntryEx);
    struct {
        uint32_t Mode;
        int Scrambled;
        int Second;
    } const cases[] = {{KALVO_MODE_STRICT, 1, 0}, {KALVO_MODE_SALVAGE, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Mode);
        // Recorded state is reset for each case so counts from the previous case do not carry
        // over.
        g_SeenEx = TSeenJobEx();
        g_ScrambledCalls = 0;
        g_EntryResult = 1;
        TRecordingHost host;
        host.Mode = c.Mode;
        // Values other than the host's defaults, so the record can be shown to carry the host's
        // values.
        host.LangID = 0x0410;
        host.Epsilon = QStringLiteral("3e-5");
        TMainThread thread(&host, QStringLiteral("/x/src.stl"), QStringLiteral("/x/dst.stl"));
        EXPECT_EQ(thread.Mode(), c.Mode);
        EXPECT_TRUE(RunToEnd(thread));
        EXPECT_EQ(g_ScrambledCalls, c.Scrambled);
        EXPECT_EQ(g_SeenEx.Calls, c.Second);
        if (c.Mode == KALVO_MODE_SALVAGE) {
            // The versioned record states its own size and version along with the mode, language,
            // epsilon and both paths taken from the host.
            EXPECT_EQ(g_SeenEx.Options.StructSize, sizeof(KalvoJobOptions));
            EXPECT_EQ(g_SeenEx.Options.Version, uint32_t(KALVO_JOB_OPTIONS_VERSION));
            EXPECT_EQ(g_SeenEx.Options.Mode, uint32_t(KALVO_MODE_SALVAGE));
            EXPECT_EQ(g_SeenEx.Options.wLangID, 0x0410);
            EXPECT_EQ(g_SeenEx.Epsilon, QStringLiteral("3e-5"));
            EXPECT_EQ(g_SeenEx.Source, QStringLiteral("/x/src.stl"));
            EXPECT_EQ(g_SeenEx.Target, QStringLiteral("/x/dst.stl"));
            EXPECT_EQ(g_SeenEx.Job.Callback, &MainThreadCallback);
            EXPECT_EQ(thread.FacetCount(), std::optional<uint32_t>(7));
        } else {
            EXPECT_EQ(QString::fromUtf16(g_Seen.Job.SourcePath), QStringLiteral("/x/src.stl"));
            // In strict mode the first entry receives the worker's own options record, by address.
            EXPECT_EQ(g_Seen.Job.Options, &thread.OptionsStruct());
            EXPECT_EQ(thread.FacetCount(), std::nullopt) << "the recorder reported none";
        }
    }
    // Puts back the second entry replaced at the start.
    SetRunRepairJobExEntry(previousEx);
}

TEST(MainThreadCallback, AnswersTheAbortQuestionFromTheTerminateFlag)
{
    TRecordingHost host;
    TMainThread thread(&host, QStringLiteral("a"), QStringLiteral("b"));
    // The callback's context is the address of a TTarqMainThread pointer, not the thread object
    // itself.
    TTarqMainThread* holder = &thread;
    // 0 lets the job go on; once Terminate has been called the answer is -1, and calling Terminate
    // again keeps it -1.
    EXPECT_EQ(MainThreadCallback(EM_QUERY_ABORT, 0, &holder), 0);
    thread.Terminate();
    EXPECT_EQ(MainThreadCallback(EM_QUERY_ABORT, 0, &holder), -1);
    thread.Terminate();
    EXPECT_EQ(MainThreadCallback(EM_QUERY_ABORT, 0, &holder), -1);
    // The question never reaches the window.
    EXPECT_TRUE(host.Received.empty());
}

TEST(MainThreadCallback, WithoutAWindowOwnerMessagesGoNowhere)
{
    TMainThread thread(nullptr, QStringLiteral("a"), QStringLiteral("b"));
    TTarqMainThread* holder = &thread;
    const char16_t text[] = u"line";
    // With no host, EM_LOG goes nowhere and returns 0, and the abort question answers 0 since
    // nothing was terminated.
    EXPECT_EQ(MainThreadCallback(EM_LOG, reinterpret_cast<uintptr_t>(text), &holder), 0);
    EXPECT_EQ(MainThreadCallback(EM_QUERY_ABORT, 0, &holder), 0);
}

TEST(TarqMainThread, TakesTheOptionsOnceWhenCreatedOnTheCreatingThread)
{
    TRecordingHost host;
    host.LangID = 0x0407;
    host.Epsilon = QStringLiteral("2.5e-4");
    TMainThread thread(&host, QStringLiteral("/x/src.stl"), QStringLiteral("/x/dst.stl"));
    // The constructor takes the options exactly once, on the thread that creates the worker.
    EXPECT_EQ(host.OptionCalls, 1);
    EXPECT_EQ(host.OptionsThread, QThread::currentThread());
    // The record is packed: its fields are compared as copies, never bound to a reference.
    const std::uint16_t langId = thread.OptionsStruct().wLangID;
    const char16_t* const tempDir = thread.OptionsStruct().lpszTempDirStr;
    EXPECT_EQ(langId, 0x0407);
    EXPECT_EQ(tempDir, nullptr);
    EXPECT_EQ(QString::fromUtf16(thread.OptionsStruct().lpszEpsilon), QStringLiteral("2.5e-4"));
    // Nothing has run yet, so the worker does not report success.
    EXPECT_FALSE(thread.IsSuccessful());
}

TEST(MessageWindow, ACallFromAnotherThreadIsHandledOnTheOwnerThreadBeforeItReturns)
{
    QThread* handledOn = nullptr;
    std::atomic<bool> handled{false};
    // The handler returns msg plus wParam, so a result of 1000 + 24 = 1024 shows its value reached
    // the sender.
    TMessageWindow window([&](uint32_t msg, uintptr_t wParam, intptr_t) {
        handledOn = QThread::currentThread();
        handled = true;
        return intptr_t(msg + wParam);
    });
    std::atomic<intptr_t> result{0};
    std::atomic<bool> handledWhenReturned{false};
    std::atomic<bool> done{false};
    // handled is read straight after SendMessage returns, so true there proves the handler ran
    // before the call returned.
    std::unique_ptr<QThread> sender(QThread::create([&] {
        result = window.SendMessage(1000, 24, 0);
        handledWhenReturned = handled.load();
        done = true;
    }));
    sender->start();
    // This thread pumps events, at most 10 ms per round, until the sender is done; the handler
    // runs during this loop.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    sender->wait();
    EXPECT_EQ(result.load(), 1024);
    EXPECT_TRUE(handledWhenReturned.load());
    EXPECT_EQ(handledOn, QThread::currentThread());
}

class RealEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        // The entry is set to null at the start of each test here, so no recording entry left from
        // another test stays installed.
        SetRunRepairJobEntry(nullptr);
    }
    QString File(const QString& name) const { return FDir.filePath(name); }

    QTemporaryDir FDir;
};

TEST_F(RealEngine, ARepairReportsEveryMessageInOrderOnTheWindowThread)
{
    const QString src = File(QStringLiteral("model.stl"));
    const QString dst = File(QStringLiteral("model_fixed.stl"));
    ASSERT_TRUE(stlfixture::WriteBytes(src, stlfixture::DamagedStl(40)));
    TRecordingHost host;
    TMainThread thread(&host, src, dst);

    EXPECT_TRUE(RunToEnd(thread));

    // At least five messages arrive, all on the window's thread and none of them the abort
    // question, which the callback answers itself.
    ASSERT_GE(host.Received.size(), 5u);
    for (const TReceived& r : host.Received) {
        EXPECT_TRUE(r.OnOwnerThread);
        EXPECT_NE(r.Msg, static_cast<uint32_t>(EM_QUERY_ABORT));
    }
    EXPECT_EQ(host.Received.front().Msg, static_cast<uint32_t>(EM_PROGRESS));
    EXPECT_EQ(host.Received.front().Value, 0);
    EXPECT_EQ(host.Received[1].Msg, static_cast<uint32_t>(EM_SOURCE_FILE));
    EXPECT_EQ(host.Received[1].Text, src);
    // The count closes every job; the percent has reached 100 by then.
    EXPECT_EQ(host.Received.back().Msg, static_cast<uint32_t>(EM_FACET_COUNT));
    EXPECT_EQ(host.Received.back().Value, 40);
    // Percent values must rise strictly from the first 0 and end at 100.
    int lastPercent = -1;
    for (const TReceived& r : host.Received)
        if (r.Msg == EM_PROGRESS) {
            EXPECT_GT(r.Value, lastPercent);
            lastPercent = r.Value;
        }
    EXPECT_EQ(lastPercent, 100);
    bool finalLine = false;
    for (const TReceived& r : host.Received)
        finalLine = finalLine || (r.Msg == EM_LOG && r.Text == QStringLiteral("Final data processing."));
    EXPECT_TRUE(finalLine);
    QFile fixed(dst);
    ASSERT_TRUE(fixed.open(QIODevice::ReadOnly));
    // A binary STL of 40 facets takes 84 bytes of header and count plus 50 per facet: 84 + 40 x 50
    // = 2084 bytes.
    EXPECT_EQ(fixed.size(), 84 + 40 * 50);
}

TEST_F(RealEngine, AWorkerToldToTerminateBeforeItsScanWritesNoFacet)
{
    const QString src = File(QStringLiteral("model.stl"));
    const QString dst = File(QStringLiteral("out.stl"));
    ASSERT_TRUE(stlfixture::WriteBytes(src, stlfixture::DamagedStl(200)));
    TRecordingHost host;
    TMainThread thread(&host, src, dst);

    // Terminated before it starts, the run fails, and exactly one facet count arrives, with the
    // value 0.
    EXPECT_FALSE(RunToEnd(thread, /*terminateFirst=*/true));
    int counts = 0;
    for (const TReceived& r : host.Received)
        if (r.Msg == EM_FACET_COUNT) {
            ++counts;
            EXPECT_EQ(r.Value, 0);
        }
    EXPECT_EQ(counts, 1);
}

TEST_F(RealEngine, AnUnreadableSourceFailsWithTheEngineMessages)
{
    TRecordingHost host;
    TMainThread thread(&host, File(QStringLiteral("missing.stl")), File(QStringLiteral("out.stl")));
    EXPECT_FALSE(RunToEnd(thread));
    bool countZero = false;
    for (const TReceived& r : host.Received)
        countZero = countZero || (r.Msg == EM_FACET_COUNT && r.Value == 0);
    EXPECT_TRUE(countZero);
}

TEST_F(RealEngine, AWorkerWithoutAWindowOwnerStillRuns)
{
    const QString src = File(QStringLiteral("model.stl"));
    ASSERT_TRUE(stlfixture::WriteBytes(src, stlfixture::DamagedStl(5)));
    // A null host gives the worker no options record and no window to send to.
    TMainThread thread(nullptr, src, File(QStringLiteral("out.stl")));
    // Without options the engine takes its default precision.
    EXPECT_TRUE(RunToEnd(thread));
}

}  // namespace

// The second version of the job options: the host's own stop flag, read by the
// engine instead of asking before every candidate. Everything else the job says
// and writes must be what the first version's job says and writes.
#include "engine_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace enginetest;

namespace {

// Outcome of one job run; target stays empty when the job left no file at the target path.
struct ExRun {
    std::int32_t result = 0;
    Recorder recorder;
    Bytes target;
};

// version 1 asks the callback; version 2 hands over flag (which may be null).
ExRun RunVersion(const std::string& source, const std::string& target, std::uint32_t mode, std::uint32_t version,
                 const volatile std::int32_t* flag, const std::u16string& epsilon = u"1e-6",
                 std::function<void(Recorder&)> onProgress = {})
{
    ExRun run;
    // The callback lambda captures nothing, so the recorder and the progress hook reach it only
    // through this context, passed as the engine's user pointer.
    struct Context {
        Recorder* recorder;
        std::function<void(Recorder&)>* onProgress;
    } context{&run.recorder, &onProgress};
    const EngineCallback callback = [](std::uint32_t message, std::uintptr_t param, void* c) -> std::int32_t {
        auto* ctx = static_cast<Context*>(c);
        // The recorder logs the message first, so a progress hook already sees the current event
        // as events.back().
        const std::int32_t answer = Recorder::Callback(message, param, ctx->recorder);
        if (message == EM_PROGRESS && *ctx->onProgress)
            (*ctx->onProgress)(*ctx->recorder);
        return answer;
    };
    fixtures::JobEx job(U16(source), U16(target), mode, callback, &context);
    // The stop flag is set on every job; version 1 runs here are only ever given a null flag.
    job.Epsilon(epsilon).StopFlag(flag);
    if (version == 1)
        job.Version1();
    else
        job.options.Version = version;
    run.result = job.Run();
    // Reading only an existing file keeps target empty for runs that write nothing, so such runs
    // still compare equal.
    if (std::filesystem::exists(target))
        run.target = ReadFile(target);
    return run;
}

// Records of a mesh cut by garbage, a zeroed sector and a stretch of random bytes;
// an intact mesh; bytes that hold no record at all.
Bytes Fixture(int kind)
{
    switch (kind) {
    case 0: return RandomMesh(1200, 7).File();
    case 1: {
        // 84 is the header and 50 the record size, so the 3000 garbage bytes go 17 bytes into
        // record 900, splitting it.
        Bytes b = Insert(RandomMesh(2500, 8).File(), 84 + 50 * 900 + 17, Garbage(3000, 9));
        // Zeroes the 4096 bytes from offset 40960 to 45056 of the damaged file.
        std::fill(b.begin() + 40960, b.begin() + 45056, 0);
        return b;
    }
    default: {
        // 60000 bytes: the first 30000 stay zero and the rest is random noise, so no record can be
        // found.
        Bytes b(60000, 0);
        const Bytes noise = Garbage(30000, 10);
        std::copy(noise.begin(), noise.end(), b.begin() + 30000);
        return b;
    }
    }
}

struct SameJobCase {
    const char* name;
    int fixture;
    std::uint32_t mode;
    const char16_t* epsilon;
};

class StopFlagSameJob : public ::testing::TestWithParam<SameJobCase> {};

TEST_P(StopFlagSameJob, SaysAndWritesWhatTheFirstVersionDoesWithoutAsking)
{
    const SameJobCase& c = GetParam();
    TempDir dir;
    const std::string src = dir.File("source.stl");
    WriteFile(src, Fixture(c.fixture));
    // The flag stays 0, so the second run must behave exactly like a run that cannot be stopped.
    const std::int32_t flag = 0;
    const ExRun first = RunVersion(src, dir.File("first.stl"), c.mode, 1, nullptr, c.epsilon);
    const ExRun second = RunVersion(src, dir.File("second.stl"), c.mode, 2, &flag, c.epsilon);
    // A null flag also gives a version 2 job with no stop source at all.
    const ExRun unstoppable = RunVersion(src, dir.File("third.stl"), c.mode, 2, nullptr, c.epsilon);

    // Unless the first version asked at least once, the zero-question checks below would prove
    // nothing.
    ASSERT_GT(first.recorder.abortQuestions, 0u);
    for (const ExRun* run : {&second, &unstoppable}) {
        EXPECT_EQ(run->result, first.result);
        EXPECT_EQ(run->target, first.target);
        EXPECT_EQ(run->recorder.abortQuestions, 0u);
        // The event sequences must match once the first version's abort questions are taken out.
        EXPECT_EQ(run->recorder.events, WithoutQuestions(first.recorder.events));
        EXPECT_EQ(run->recorder.Percents(), first.recorder.Percents());
    }
}

// Each case is named after its name field, so results show as, for example,
// Jobs/StopFlagSameJob.StrictDamaged.
INSTANTIATE_TEST_SUITE_P(Jobs, StopFlagSameJob,
                         ::testing::Values(SameJobCase{"StrictIntact", 0, KALVO_MODE_STRICT, u"1e-6"},
                                           SameJobCase{"StrictDamaged", 1, KALVO_MODE_STRICT, u"1e-6"},
                                           SameJobCase{"StrictDamagedCoarse", 1, KALVO_MODE_STRICT, u"2.5e-4"},
                                           SameJobCase{"StrictNoRecords", 2, KALVO_MODE_STRICT, u"1e-6"},
                                           SameJobCase{"SalvageIntact", 0, KALVO_MODE_SALVAGE, u"1e-6"},
                                           SameJobCase{"SalvageDamaged", 1, KALVO_MODE_SALVAGE, u"1e-6"},
                                           SameJobCase{"SalvageNoRecords", 2, KALVO_MODE_SALVAGE, u"1e-6"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The same job in the first version's record, straight from the first entry.
TEST(StopFlag, StrictSecondVersionEqualsTheFirstEntry)
{
    TempDir dir;
    const std::string src = dir.File("source.stl");
    WriteFile(src, Fixture(1));
    Recorder viaFirst;
    // Runs the damaged fixture through the first entry, which reports into viaFirst and writes
    // first.stl.
    const std::int32_t r1 = RunJob(U16(src), U16(dir.File("first.stl")), &viaFirst);
    const std::int32_t flag = 0;
    const ExRun second = RunVersion(src, dir.File("second.stl"), KALVO_MODE_STRICT, 2, &flag);
    EXPECT_EQ(second.result, r1);
    EXPECT_EQ(second.target, ReadFile(dir.File("first.stl")));
    EXPECT_EQ(second.recorder.events, WithoutQuestions(viaFirst.events));
}

struct StopCase {
    const char* name;
    std::uint32_t mode;
    unsigned atPercent;  // the flag is set when this percent is announced; 0: before the job
};

class StopFlagStops : public ::testing::TestWithParam<StopCase> {};

// The job stops at the next candidate it looks at, and leaves a well-formed
// file of the records found so far, in their order.
TEST_P(StopFlagStops, PromptlyWithAWellFormedTarget)
{
    const StopCase& c = GetParam();
    TempDir dir;
    const std::string src = dir.File("source.stl");
    const Mesh mesh = RandomMesh(4000, 12);
    WriteFile(src, mesh.File());
    // atPercent 0 sets the flag before the job starts; any other value sets it from the progress
    // hook.
    std::int32_t flag = c.atPercent == 0 ? 1 : 0;
    std::size_t eventsAtStop = 0;
    const ExRun run = RunVersion(src, dir.File("fixed.stl"), c.mode, 2, &flag, u"1e-6", [&](Recorder& r) {
        // Fires once, at the first progress event whose percent reaches atPercent; eventsAtStop
        // then counts that event, so the slice below starts right after it.
        if (flag == 0 && r.events.back().number >= c.atPercent) {
            // Stored atomically, because the engine reads this flag while the job runs.
            __atomic_store_n(&flag, 1, __ATOMIC_RELAXED);
            eventsAtStop = r.events.size();
        }
    });
    // Without this check, a threshold that was never announced would pass as a stop at the very
    // end.
    ASSERT_TRUE(c.atPercent == 0 || eventsAtStop != 0) << "the flag was never set";
    EXPECT_EQ(run.recorder.abortQuestions, 0u);

    // After the stop: no percent but the final 100 (and the course's first 0).
    std::vector<std::uint32_t> after;
    // With atPercent 40 this collects only percents announced after the first event at 40 or
    // above.
    for (std::size_t i = eventsAtStop; i < run.recorder.events.size(); ++i)
        if (run.recorder.events[i].message == EM_PROGRESS)
            after.push_back(run.recorder.events[i].number);
    const std::vector<std::uint32_t> expected
        = c.atPercent == 0 ? std::vector<std::uint32_t>{0, 100} : std::vector<std::uint32_t>{100};
    EXPECT_EQ(after, expected);

    const Bytes full = mesh.File();
    ASSERT_GE(run.target.size(), 84u);
    std::uint32_t stored = 0;
    // Bytes 80 to 83 of the header hold the record count, copied into a host-order integer.
    std::memcpy(&stored, run.target.data() + 80, 4);
    // The size must fit the count exactly; for example, 1000 records give 84 + 50000 = 50084
    // bytes.
    EXPECT_EQ(run.target.size(), 84u + 50u * stored);
    // Fewer than all 4000 records shows the job really stopped early.
    EXPECT_LT(stored, 4000u);
    // The records written must be the source records from the start, in the same order.
    EXPECT_TRUE(std::equal(run.target.begin() + 84, run.target.end(), full.begin() + 84));
    const std::vector<Event> counts = run.recorder.Of(EM_FACET_COUNT);
    ASSERT_EQ(counts.size(), 1u);
    EXPECT_EQ(counts[0].number, stored);
    // The result is 1 when any record was written and 0 otherwise.
    EXPECT_EQ(run.result, stored != 0 ? 1 : 0);
    if (c.atPercent == 0) {
        // A flag that is set before the job starts lets no record through.
        EXPECT_EQ(stored, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Jobs, StopFlagStops,
                         ::testing::Values(StopCase{"StrictBeforeTheStart", KALVO_MODE_STRICT, 0},
                                           StopCase{"StrictMidway", KALVO_MODE_STRICT, 40},
                                           StopCase{"SalvageBeforeTheStart", KALVO_MODE_SALVAGE, 0},
                                           StopCase{"SalvageWhileCounting", KALVO_MODE_SALVAGE, 20},
                                           StopCase{"SalvageWhileDeciding", KALVO_MODE_SALVAGE, 50},
                                           StopCase{"SalvageWhileWriting", KALVO_MODE_SALVAGE, 80}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

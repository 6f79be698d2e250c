/*
 * Runs the repair and info commands and turns their per-file results into an exit status. A repair
 * first checks the precision text, the plan's refusals and the planned folders. Any of these can
 * end the run with a usage status before a job starts. Each job then writes into a staged file
 * while the engine's callbacks pass through WritebackAhead to a CensusAhead built over the
 * reporter. Afterwards the staged file is discarded or committed, the salvage hint is worked out
 * and the reporter ends the job. A stop request is checked before and after every job, and it ends
 * the whole run at once.
 */
#include "Commands.h"

#include "CensusAhead.h"
#include "Display.h"
#include "Inspector.h"
#include "JobRunner.h"
#include "Reporter.h"
#include "StagedTarget.h"
#include "TargetPlan.h"
#include "common/Locale.h"
#include "common/Precision.h"
#include "common/Utf.h"

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace meshwright {
namespace {
// Passes every engine callback on to the next observer unchanged, except that each progress report
// first asks the staged target to start its write-back.
class WritebackAhead : public JobObserver {
public:
    WritebackAhead(JobObserver& next, StagedTarget& staged) : m_next(next), m_staged(staged) {}
    void OnProgress(unsigned percent) override
    {
        m_staged.StartWriteback();
        m_next.OnProgress(percent);
    }
    void OnLog(const std::string& line) override { m_next.OnLog(line); }
    void OnError(const std::string& text) override { m_next.OnError(text); }
    void OnMessage(const std::string& text) override { m_next.OnMessage(text); }
    void OnTick() override { m_next.OnTick(); }

private:
    JobObserver& m_next;
    StagedTarget& m_staged;
};
}  // namespace

int RunRepairCommand(const RepairOptions& options)
{
    // Only invalid UTF-8 in the precision text is a usage error here; whether it is a usable
    // number is only warned about below, and the same text reaches the engine in jobSettings.
    const std::string precisionText = options.precision.value_or(common::kDefaultPrecisionText);
    const auto precision16 = common::Utf8ToUtf16Strict(precisionText);
    if (!precision16) {
        std::fprintf(stderr, "meshwright: the precision text is not valid UTF-8\n");
        return kExitUsage;
    }

    const RepairPlan plan = PlanRepair(options);
    // Refusals stop the run before any folder is created or any job runs.
    if (!plan.refusals.empty()) {
        for (const std::string& refusal : plan.refusals)
            std::fprintf(stderr, "meshwright: %s\n", refusal.c_str());
        std::fprintf(stderr, "meshwright: nothing was repaired and nothing was changed\n");
        return kExitUsage;
    }

    ReportSettings settings;
    settings.quiet = options.quiet;
    settings.json = options.json;
    settings.mode = options.salvage ? "salvage" : "strict";
    settings.terminal = ::isatty(STDERR_FILENO) != 0;
    Reporter reporter(settings, stdout, stderr);

    // With --salvage an explicit --precision only earns a warning, and the unusable-number check
    // is skipped in that case.
    if (options.salvage && options.precision)
        reporter.Warning("--precision has no effect with --salvage");
    else if (!common::ParsePrecision(precisionText))
        reporter.Warning("precision " + Quoted(precisionText) +
                         " is not a usable number (zero, infinite or out of range in single precision, or no "
                         "number at all); the default 1e-6 will be used");

    std::string error;
    if (!CreatePlannedFolders(plan, error)) {
        std::fprintf(stderr, "meshwright: %s\n", error.c_str());
        return kExitUsage;
    }

    // Installed before the first job so that SIGINT or SIGTERM during any job only sets the stop
    // flag, which is read below and by the engine.
    InstallStopHandlers();
    // The census behind the salvage hint reads the whole source again: only
    // where the hint is shown or reported.
    const bool hintWanted = !options.salvage && (!options.quiet || options.json);
    const JobSettings jobSettings{*precision16, common::LanguageFromEnvironment(common::kEngineTextLanguages),
                                  options.salvage};
    bool someFailed = false;
    for (std::size_t i = 0; i < plan.jobs.size(); ++i) {
        const PlannedJob& job = plan.jobs[i];
        // Example: with 5 jobs and a stop seen before job index 2, the message counts 3 sources,
        // this one included.
        if (StopRequested()) {
            reporter.Error("interrupted: " + std::to_string(plan.jobs.size() - i) + " source(s) not started");
            return kExitInterrupted;
        }
        reporter.BeginJob(job, i, plan.jobs.size());
        StagedTarget staged(job.target);
        PlannedJob run = job;
        // The engine is given the staged path, not the final target.
        run.target = staged.Path();
        run.target16 = common::Utf8ToUtf16Strict(run.target).value_or(job.target16);
        CensusAhead census(reporter, job.source, job.sourceBytes, hintWanted);
        WritebackAhead writeback(census, staged);
        JobOutcome outcome = RunRepair(run, jobSettings, writeback);
        outcome.targetExisted = staged.TargetExisted();

        // The engine says nothing when it cannot open a file; the checks before
        // the run make that rare, but the file system can change in between.
        std::vector<std::string> notes;
        struct stat st;
        // A missing staged file sets targetMissing, which makes ResultOf report Failed, so that
        // file is discarded rather than committed.
        if (::stat(staged.Path().c_str(), &st) != 0) {
            outcome.targetMissing = true;
            notes.push_back("the target " + Quoted(job.target) + " could not be created");
        }
        // A stopped job's file is well-formed and holds what was found: it is kept.
        if (ResultOf(outcome) == JobResult::Failed) {
            staged.Discard();
        } else if (std::string reason; !staged.Commit(reason)) {
            outcome.targetMissing = true;
            notes.push_back("the target " + Quoted(job.target) + " could not be put in place: " + reason);
        }
        // The census comparison is made only for a clean strict run whose facet count and source
        // size SalvageMayRecoverMore deems worth checking.
        if (hintWanted && !outcome.stoppedByRequest && outcome.errors.empty() && !outcome.targetMissing
            && SalvageMayRecoverMore(outcome.facetsWritten, job.sourceBytes)) {
            outcome.salvageLikely = SalvageWouldRecover(outcome.facetsWritten, census.Census());
        }
        reporter.EndJob(job, outcome, notes);

        // Recomputed because a failed commit above may have set targetMissing since the first
        // ResultOf. Example: with 5 jobs, a stop during index 1 reports 3 remaining sources.
        const JobResult result = ResultOf(outcome);
        if (result == JobResult::Interrupted || StopRequested()) {
            if (i + 1 < plan.jobs.size())
                reporter.Error("interrupted: " + std::to_string(plan.jobs.size() - i - 1)
                               + " remaining source(s) not started");
            return kExitInterrupted;
        }
        // No-facet and failed jobs both give exit status 1, and the loop still goes on to the next
        // source.
        if (result != JobResult::Repaired)
            someFailed = true;
    }
    return someFailed ? kExitSomeFailed : kExitOk;
}

int RunInfoCommand(const InfoOptions& options)
{
    bool someUnreadable = false;
    bool first = true;
    // Each file is reported on its own: an unreadable one goes to stderr and sets exit status 1,
    // while the rest are still described.
    for (const std::string& path : options.files) {
        const FileFacts facts = InspectFile(path);
        if (!facts.readError.empty()) {
            someUnreadable = true;
            std::fprintf(stderr, "meshwright: cannot read %s: %s\n", Quoted(path).c_str(), facts.readError.c_str());
        }
        // In JSON mode every file, unreadable ones too, gets one line; in text mode unreadable
        // files are skipped, and the others are separated by a blank line because each description
        // already ends in a newline.
        if (options.json) {
            std::printf("%s\n", DescribeAsJson(facts).c_str());
        } else if (facts.readError.empty()) {
            std::printf("%s%s", first ? "" : "\n", DescribeForPeople(facts).c_str());
            first = false;
        }
    }
    std::fflush(stdout);
    return someUnreadable ? kExitSomeFailed : kExitOk;
}

}  // namespace meshwright

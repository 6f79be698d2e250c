/*
 * Passes one repair job to the engine through one of two entries. The first builds a RepairJob
 * from its six arguments and hands over a block scrambled with ZarnikJobKey; the second hands over
 * a KalvoJobEx as it is. Each entry is held in an atomic pointer, and while that pointer is null
 * the library's own function is called.
 */
#include "repair/Zarnik.h"

#include "common/JobBlock.h"

#include <atomic>

const uint8_t ZarnikJobKey = RepairJobKey;

namespace {

// The setters may swap these while jobs run. Each call loads its pointer once, so one job uses a
// single entry from start to end.
std::atomic<TRunRepairJobEntry> g_Entry{nullptr};
std::atomic<TRunRepairJobExEntry> g_EntryEx{nullptr};

}  // namespace

int32_t EngineRepairFile(const char16_t* SourcePath, const TOptionsStruct* Options, uintptr_t Reserved,
                         const char16_t* TargetPath, EngineCallback Callback, void* Context)
{
    RepairJob job;
    job.SourcePath = SourcePath;
    job.Options = Options;
    job.Reserved = Reserved;
    job.TargetPath = TargetPath;
    job.Callback = Callback;
    job.Context = Context;

    const auto block = common::ScrambleJobBlock(job, ZarnikJobKey);
    const TRunRepairJobEntry entry = g_Entry.load();
    return entry ? entry(block.data()) : RunRepairJob(block.data());
}

TRunRepairJobEntry SetRunRepairJobEntry(TRunRepairJobEntry entry)
{
    return g_Entry.exchange(entry);
}

int32_t EngineRepairFileEx(const char16_t* SourcePath, const KalvoJobOptions* Options, const char16_t* TargetPath,
                           EngineCallback Callback, void* Context)
{
    const KalvoJobEx job{SourcePath, Options, TargetPath, Callback, Context};
    const TRunRepairJobExEntry entry = g_EntryEx.load();
    return entry ? entry(&job) : RunRepairJobEx(&job);
}

TRunRepairJobExEntry SetRunRepairJobExEntry(TRunRepairJobExEntry entry)
{
    return g_EntryEx.exchange(entry);
}

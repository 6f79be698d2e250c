// Runs one repair through the engine's only entry and collects what it says.
#pragma once

#include "TargetPlan.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace meshwright {

// Set from the SIGINT/SIGTERM handler and read by the engine itself while a job
// runs; touched only through atomic operations.
extern std::int32_t g_stopFlag;
inline bool StopRequested()
{
    return __atomic_load_n(&g_stopFlag, __ATOMIC_RELAXED) != 0;
}
void InstallStopHandlers();

// Told about the job as it runs, on the calling thread.
class JobObserver {
public:
    virtual ~JobObserver() = default;
    virtual void OnProgress(unsigned percent) = 0;
    virtual void OnLog(const std::string& line) = 0;
    virtual void OnError(const std::string& text) = 0;
    virtual void OnMessage(const std::string& text) = 0;
    virtual void OnTick() = 0;  // now and then during the scan, for the elapsed time
};

struct JobOutcome {
    std::int32_t engineResult = 0;
    std::uint32_t facetsWritten = 0;
    bool stoppedByRequest = false;  // the engine was told to stop
    bool targetMissing = false;     // no target file after the job
    bool targetExisted = false;     // a file had the target's name before the job
    std::vector<std::string> errors;
    std::vector<std::string> messages;
    std::vector<std::string> log;
    double seconds = 0;
    // Strict mode: the facets salvage mode would likely recover, when that is
    // clearly more than this repair kept.
    std::optional<std::uint64_t> salvageLikely;
};

struct JobSettings {
    std::u16string precision;
    std::uint16_t langId;
    bool salvage = false;
};

JobOutcome RunRepair(const PlannedJob& job, const JobSettings& settings, JobObserver& observer);

}  // namespace meshwright

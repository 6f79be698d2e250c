// After a strict repair that kept fewer records than its source has room for,
// a census of the whole source decides whether to point at salvage mode. As
// soon as the job's own messages prove that it will keep fewer, the census
// starts on a thread of its own and reads the source beside the scan instead
// of after it; its answers are those of a census read after the job.
#pragma once

#include "JobRunner.h"
#include "StlCensus.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace meshwright {

class CensusAhead : public JobObserver {
public:
    // Passes every message on to next; watches only when watch is true (a
    // strict job whose census may be wanted).
    CensusAhead(JobObserver& next, std::string source, std::uint64_t sourceBytes, bool watch);
    ~CensusAhead() override;  // a census still running is stopped and waited for
    CensusAhead(const CensusAhead&) = delete;
    CensusAhead& operator=(const CensusAhead&) = delete;

    void OnProgress(unsigned percent) override;
    void OnLog(const std::string& line) override;
    void OnError(const std::string& text) override { m_next.OnError(text); }
    void OnMessage(const std::string& text) override { m_next.OnMessage(text); }
    void OnTick() override { m_next.OnTick(); }

    bool Started() const { return m_thread.joinable(); }
    // The census of the whole source (stopped early by a stop request): the one
    // begun during the job, or one read now.
    FileFacts Census();

    // Whether a strict job that has announced percent of a source of
    // sourceBytes, and logged countLines lines meanwhile (one per thousand
    // records kept), is sure to keep fewer records than the source has room for.
    static bool KeepsFewerThanRoom(unsigned percent, std::uint64_t countLines, std::uint64_t sourceBytes);

private:
    InspectOptions Options();

    JobObserver& m_next;
    const std::string m_source;
    const std::uint64_t m_sourceBytes;
    const bool m_watch;
    std::uint64_t m_countLines = 0;
    std::atomic<bool> m_cancel{false};
    std::thread m_thread;
    FileFacts m_facts;
};

}  // namespace meshwright

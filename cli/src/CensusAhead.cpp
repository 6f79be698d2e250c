#include "CensusAhead.h"

#include <system_error>
#include <utility>

namespace meshwright {
namespace {

constexpr std::uint64_t kHeaderBytes = 84;
constexpr std::uint64_t kRecordBytes = 50;
constexpr std::uint64_t kLinePerRecords = 1000;

}  // namespace

CensusAhead::CensusAhead(JobObserver& next, std::string source, std::uint64_t sourceBytes, bool watch)
    : m_next(next), m_source(std::move(source)), m_sourceBytes(sourceBytes), m_watch(watch)
{
}

CensusAhead::~CensusAhead()
{
    if (m_thread.joinable()) {
        m_cancel.store(true, std::memory_order_relaxed);
        m_thread.join();
    }
}

bool CensusAhead::KeepsFewerThanRoom(unsigned percent, std::uint64_t countLines, std::uint64_t sourceBytes)
{
    if (percent == 0 || percent >= 100 || sourceBytes <= kHeaderBytes)
        return false;
    const std::uint64_t room = (sourceBytes - kHeaderBytes) / kRecordBytes;
    // The percent is the scan's position truncated, computed in double: the
    // position is at least this, with a margin for the rounding.
    const std::uint64_t reached = sourceBytes / 100 * percent + sourceBytes % 100 * percent / 100;
    const std::uint64_t margin = sourceBytes / 1000000 + 1;
    const std::uint64_t position = reached > margin ? reached - margin : 0;
    // Kept so far: fewer than a thousand past the last count line. Kept from
    // here on: at most one record per 50 bytes left, and one more that the
    // end of the source cuts short.
    const std::uint64_t keptSoFar = countLines * kLinePerRecords + kLinePerRecords - 1;
    const std::uint64_t keptAfter = (sourceBytes - position) / kRecordBytes + 1;
    return keptSoFar + keptAfter < room;
}

void CensusAhead::OnProgress(unsigned percent)
{
    if (m_watch && !m_thread.joinable() && KeepsFewerThanRoom(percent, m_countLines, m_sourceBytes)) {
        try {
            m_thread = std::thread([this, options = Options()] { m_facts = InspectFile(m_source, options); });
        } catch (const std::system_error&) {
            // No thread to be had: the census is read after the job, as ever.
        }
    }
    m_next.OnProgress(percent);
}

void CensusAhead::OnLog(const std::string& line)
{
    ++m_countLines;
    m_next.OnLog(line);
}

InspectOptions CensusAhead::Options()
{
    // The whole source, so that the estimate is a count, not a guess.
    InspectOptions census;
    census.censusRecords = kAllRecords;
    census.stop = [this] { return StopRequested() || m_cancel.load(std::memory_order_relaxed); };
    return census;
}

FileFacts CensusAhead::Census()
{
    if (!m_thread.joinable())
        return InspectFile(m_source, Options());
    m_thread.join();
    return std::move(m_facts);
}

}  // namespace meshwright

// The stages after the deciding pass, in the order the driver runs them: the
// disputes between grids, then what the whole file vouches for (with the
// splice finder). They read the stretches in order of start, once or a few
// times over, so that the stretches need not all be in memory.
#pragma once

#include "salvage/EdgeCensus.h"
#include "salvage/FileProfile.h"
#include "salvage/GridRuns.h"
#include "salvage/ScanCommon.h"
#include "salvage/Spill.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kalvo::salvage {

// What the counting and deciding passes learnt, for the stages after them.
struct ScanEvidence {
    const CEdgeCensus& census;
    const CEdgeCensus& vertexCensus;
    const CFileProfile& profile;
    const CGridRuns& runs;
    const CCountedOffsets& counted;
    bool intactLayout;
    std::uint64_t sectorsUpTo;  // (SourceFacts)
};

// The accepted stretches with every record some stretch of another grid
// overlaps given to one of them (rule 14), into kept in order of start.
// Returns false when the host stopped the scan.
bool SettleDisputes(CStretchSorter& all, CSourceWindow& window, const ScanEvidence& evidence, CCommunicator& comm,
                    CStretchList& kept);

// The lonely doubts whose vertex of their own is made of two real ones
// (rule 11 g), sorted, into spliced. Returns false when the host stopped the
// scan.
bool FindSplicedVertices(CSourceWindow& window, const CStretchList& list, bool closedFile, const ScanEvidence& evidence,
                         CCommunicator& comm, std::vector<std::uint64_t>& spliced);

// What the whole file vouches for (rules 7, 8, 11), decided over the settled
// stretches; then, stretch by stretch, the records it keeps.
class CVerdict {
public:
    // Returns false when the host stopped the scan.
    bool Decide(const CStretchList& list, CSourceWindow& window, const ScanEvidence& evidence, CCommunicator& comm);
    // Calls keep for each part of x that is written, in order, while it
    // returns true; returns false where it stopped.
    template <class F> bool ForEachKept(const Stretch& x, F keep) const { return Erased(x) || ForEachPart(x, keep); }

private:
    bool Erased(const Stretch& x) const;
    bool RunVouchesAttribute(const Stretch& x) const;
    // x less its records in doubt that the file does not vouch for.
    template <class F> bool ForEachPart(const Stretch& x, F f) const
    {
        std::uint64_t from = x.start;
        const std::uint64_t end = x.start + kRecord * x.count;
        bool going = true;
        m_dropped.ForEachIn(x.start, end, [&](std::uint64_t at) {
            if ((at - x.start) % kRecord != 0)
                return true;  // (a record of another grid)
            if (at > from) {
                Stretch part = x;
                part.start = from;
                part.count = (at - from) / kRecord;
                going = f(part);
            }
            from = at + kRecord;
            return going;
        });
        if (!going)
            return false;
        if (end > from) {
            Stretch part = x;
            part.start = from;
            part.count = (end - from) / kRecord;
            return f(part);
        }
        return true;
    }

    CPositionSet m_dropped;  // records in doubt the file does not vouch for
    bool m_noSureRun = false, m_nothingShown = false, m_oneAttribute = false;
    bool m_zeroNormalFile = false;
    std::uint16_t m_attribute = 0;
    const CGridRuns* m_runs = nullptr;
};

}  // namespace kalvo::salvage

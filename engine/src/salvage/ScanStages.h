// The stages after the deciding pass, in the order the driver runs them: the
// disputes between grids, then what the whole file vouches for (with the
// splice finder).
#pragma once

#include "salvage/EdgeCensus.h"
#include "salvage/FileProfile.h"
#include "salvage/GridRuns.h"
#include "salvage/ScanCommon.h"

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
};

// The accepted stretches with every record some stretch of another grid
// overlaps given to one of them (rule 14), sorted by start.
std::vector<Stretch> SettleDisputes(std::vector<Stretch> all, CSourceWindow& window, const ScanEvidence& evidence);

// The lonely doubts whose vertex of their own is made of two real ones
// (rule 11 g), sorted, into spliced. Returns false when the host stopped the
// scan.
bool FindSplicedVertices(CSourceWindow& window, const std::vector<Stretch>& list, bool closedFile,
                         const ScanEvidence& evidence, CCommunicator& comm, std::vector<std::uint64_t>& spliced);

// Of the settled stretches, those the whole file vouches for (rules 7, 8,
// 11). Returns false when the host stopped the scan (list is decided all the
// same).
bool KeepVouched(std::vector<Stretch>& list, CSourceWindow& window, const ScanEvidence& evidence, CCommunicator& comm);

}  // namespace kalvo::salvage

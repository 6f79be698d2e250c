// The runs of plausible candidates on each of the 50 grids: which records a
// run accepts, what its exposed ends still need, and which records are kept
// aside as doubts (rules 3 to 6, 9, 11).
#pragma once

#include "salvage/EdgeCensus.h"
#include "salvage/FileProfile.h"
#include "salvage/ScanCommon.h"
#include "salvage/Spill.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kalvo::salvage {

class CGridRuns {
public:
    CGridRuns(const CEdgeCensus& edgeCensus, const CEdgeCensus& vertexCensus, CFileProfile& profile,
              const SourceFacts& facts);

    // The candidate c (plausible, its shared edges counted) joins the ring;
    // every waiting one whose grid successor is now known is decided, in the
    // order of the source.
    void Push(const SalvageCandidate& c);
    // The end of the data: the last candidates have no successor left to wait
    // for.
    void Finish();
    // A run of its own for records another rule found (rule 10); its weight's
    // index.
    std::uint32_t AddRun();

    // The accepted stretches of the closed runs (each run's abutting records
    // without conditions in one), in no particular order.
    CStretchSorter& Stretches() { return m_stretches; }
    // The weights of the runs that keep some records without conditions.
    std::uint64_t WeightCount() const { return m_runWeights.Size(); }
    RunWeight Weight(std::uint64_t run) const { return m_runWeights.Get(run); }
    const CSpillArray<Doubt>& Doubts() const { return m_doubts; }
    void ClearDoubts() { m_doubts.Clear(); }
    // The file has shown weak records between firm ones on any grid: it is not
    // closed (rule 11 f).
    bool OpenFile() const { return m_openFile; }
    // The file has shown many weak doubts: no more are kept aside (rule 11 f).
    bool ManyWeakDoubts() const { return m_manyWeakDoubts; }
    // A run of the file ends where the data ends inside its next record: the
    // file was cut off, and what it lost opened its mesh (rule 11 f).
    bool CutShown() const { return m_cutShown; }
    // Whether the weak record at p, between firm ones with an edge far longer
    // than theirs, has another such record of its run a record or two from it
    // (rule 11 f: the mesh's own come in clusters, a splice stands alone).
    bool AmidClustered(std::uint64_t p) const
    {
        return std::binary_search(m_amidClustered.begin(), m_amidClustered.end(), p);
    }

private:
    struct Phase {  // the run of plausible candidates on one 50-byte grid
        bool open = false;
        bool anchored = false;  // a strong record (or the file's first record slot) precedes the pending ones
        // Where the 4 bytes before its first record, read as a file's record
        // count, say its records end (rule 5 g); 0: no such count.
        std::uint64_t start = 0, countedEnd = 0;
        // Where the stored count of a run from the first record slot says the
        // file's records end (rule 6 j); 0: not such a run.
        std::uint64_t storedEnd = 0;
        bool startAfterZeros = false;  // a long zero run ends right before its first record (rule 5 b)
        bool pendingAlong = false;     // every pending record's normal points along its vertices' or is zero
        // Its second record is the ghost of a run a float or two ahead (rule
        // 15 b): its first record proves nothing of it, nor lengthens it.
        bool ghostSecond = false;
        // Its latest weak record between firm ones with a far longer edge (rule 11 f).
        std::uint64_t lastLongAmid = UINT64_MAX;
        // Its plausible records so far; of its strong records, zero and other
        // normals (but the first's) and attribute words (but the last's).
        RunWeight weight;
        std::uint64_t pendingStart = 0;  // weak records waiting for a strong one after them
        std::uint64_t pendingCount = 0;
        // The last of them on which the run may end where no strong one comes
        // (rule 4), what its last bytes then need, and its attribute.
        std::uint64_t endAt = 0;
        std::uint8_t endNeeds = 0;
        std::uint16_t endAttribute = 0;
        // Its accepted records: contiguous, with conditions only at the two
        // exposed ends, so at most three stretches.
        std::vector<Stretch> stretches;
        std::vector<Doubt> doubts;  // of the pending weak records
        // Its first record, where only the file's signs of zero prove its
        // first bytes (rule 5 a): a doubt once the run closes, unless a count
        // before it proves them (rule 5 g).
        bool signsDoubt = false;
        Doubt firstSigns{};
    };
    enum class Tail { Sound, IfFileAttribute, Doubtful };
    enum class Head { Sound, IfSignsFromOthers, IfZeroNormalFile, IfNoSureRun, IfNoSureRunByVertices, Doubtful };

    SalvageCandidate* At(std::uint64_t p);
    // Whether anything can be in doubt (rule 11): not where the layout is intact.
    // Where nothing can, no record's normal needs its details but at a run's
    // exposed ends, and the file's profile is not needed.
    bool DoubtsLive() const { return !m_facts.intactLayout; }
    // Whether the firm records' ways of computing normals are counted: wherever
    // a doubt may be kept, and where the layout is intact but a record's first
    // bytes continue a long zero run (rule 1; nothing else pays for them there).
    bool WaysCounted() const { return DoubtsLive() || m_facts.zeroedPrefix; }
    void DecideOldest();
    void Decide(std::uint64_t p);
    void DecideWeak(Phase& phase, std::uint64_t p, const SalvageCandidate& cur, const SalvageCandidate* prev,
                    const SalvageCandidate* next);
    void Learn(Phase& phase, SalvageCandidate& cur, bool headExposed, bool tailExposed);
    bool AcceptUnanchored(Phase& phase, std::uint64_t p);
    Head HeadCheck(SalvageCandidate& cur, SalvageCandidate* next) const;
    Tail TailCheck(SalvageCandidate& cur) const;
    bool LastZOnAxis(SalvageCandidate& c) const;
    bool ZeroBorder(SalvageCandidate& cur) const;
    bool WeakAfterZeros(const SalvageCandidate& c) const;
    bool ExactWhole(SalvageCandidate& c, bool gridAfter = false) const;
    bool ProvedNear(const SalvageCandidate& c, bool any, bool strayToo = false, unsigned sharing = 1,
                    bool head = false) const;
    // Beside a run's first record: any rival a float or two off, but its own
    // normal read a float early where that carries fewer edges (rule 15 g).
    bool ProvedNearHead(const SalvageCandidate& c) const { return ProvedNear(c, true, false, 1, true); }
    bool OwnNormalEarlyFewer(const SalvageCandidate& c) const;
    bool ByVertices(const SalvageCandidate& c) const;
    bool WeakByVertices(const SalvageCandidate& c) const;
    bool SharingTwelveOff(const SalvageCandidate& c) const;
    bool LastVertexBefore(const SalvageCandidate& c) const;
    bool AttributeBeforeWeak(const SalvageCandidate& c, const SalvageCandidate& next) const;
    bool StripBefore(SalvageCandidate& c) const;
    bool SliverBeforeStrict(const SalvageCandidate& c) const;
    std::uint32_t EveryEdgeShared(std::uint32_t what, const SalvageCandidate& c) const;
    bool GridBefore(const SalvageCandidate& c) const;
    bool Glued(const SalvageCandidate& c) const;
    static std::uint64_t CountedEnd(const SalvageCandidate& c);
    bool GhostOfRunAhead(std::uint64_t p);
    std::uint32_t BorrowedPrefix(const SalvageCandidate& c);
    bool VertexAfter(const SalvageCandidate& c) const;
    static bool OwnVertexAfter(const SalvageCandidate& c);
    static bool WholeOwnVertexAfter(const SalvageCandidate& c, std::size_t at = 12);
    static const unsigned char* QuadCorner(const SalvageCandidate& c, const SalvageCandidate& prev);
    static bool AllRound(const unsigned char* v);
    bool ZeroNormalGridAfter(const SalvageCandidate& c, const SalvageCandidate* prev) const;
    bool NormalAfter(const SalvageCandidate& c, const SalvageCandidate* prev) const;
    bool FirstBytesVouched(const SalvageCandidate& c, const SalvageCandidate& prev) const;
    static bool NormalBegins(const SalvageCandidate& c);
    static bool ZerosCutNormal(const SalvageCandidate& c);
    bool LastVertexCarried(const SalvageCandidate& c) const;
    bool LastVertexOwn(const SalvageCandidate& c);
    bool StrictPasses(SalvageCandidate& c) const;
    bool TightStrict(SalvageCandidate& c) const;
    bool Lonely(const SalvageCandidate& c) const;
    void CloseRun(Phase& phase);
    void Accept(Phase& phase, std::uint64_t start, std::uint64_t count, std::uint8_t needs = 0,
                std::uint16_t attribute = 0);
    void AcceptPending(Phase& phase, bool toEnd = false);
    static bool Collapsed(const SalvageCandidate& c);
    bool VerticesCarried(const SalvageCandidate& c) const;

    const CEdgeCensus& m_edgeCensus;    // how many candidates carry each edge
    const CEdgeCensus& m_vertexCensus;  // how many candidates carry each vertex
    CFileProfile& m_profile;
    const SourceFacts& m_facts;
    std::vector<SalvageCandidate> m_ring;  // plausible candidates by position modulo its size
    std::uint64_t m_queue[64] = {};        // positions waiting for their grid successor, oldest first
    unsigned m_queueHead = 0, m_queueSize = 0;
    Phase m_phases[kRecord];
    CStretchSorter m_stretches;
    CSpillArray<RunWeight> m_runWeights;
    CSpillArray<Doubt> m_doubts;  // of the records accepted
    std::uint64_t m_strongRecords = 0,
                  m_weakDoubts = 0;  // (weak records kept aside)
    bool m_manyWeakDoubts = false;
    std::uint64_t m_amidFirmAll = 0;  // weak records between firm ones kept aside, on every grid
    bool m_openFile = false;
    bool m_cutShown = false;
    std::vector<std::uint64_t> m_amidClustered;  // (see AmidClustered; sorted once the data ends)
    // The latest ends of runs of two records or more (rule 5 i): where the
    // next record of their grid would start, and the bytes from there.
    struct RunEnd {
        std::uint64_t at = 0;
        std::uint8_t bytes = 0;
        bool firm = false;      // (where the next record would start) its last two records are firm (rule 11 h)
        bool lastFirm = false;  // (there) its last record is firm
        unsigned char head[sizeof SalvageCandidate::after] = {};
    };
    RunEnd m_runEnds[4];
    unsigned m_runEndNext = 0;
    // The weak last record of the run from the first record slot that ends
    // where the stored count says, kept once a second file's header proves
    // itself right after it (rule 6 j).
    struct CountedTail {
        std::uint64_t at = 0;  // 0: none
        std::uint64_t runLength = 0;
        std::uint32_t run = kNoWeight;
        std::uint8_t needs = 0;
        std::uint16_t attribute = 0;
        bool closed = false;  // its run has closed (run and runLength are known)
        bool haveDoubt = false;
        Doubt doubt{};
    } m_countedTail;
    std::uint64_t m_waysLooked = 0;  // firm records whose ways might have been counted, where the layout is intact
};

}  // namespace kalvo::salvage

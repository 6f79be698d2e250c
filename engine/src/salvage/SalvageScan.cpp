// The salvage scan's driver: the readings of the source, in order, and the
// stages between them. The rules cited are numbered in README.md here.
#include "salvage/SalvageScan.h"

#include "EngineStrings.h"
#include "salvage/EdgeCensus.h"
#include "salvage/FileProfile.h"
#include "salvage/GridRuns.h"
#include "salvage/ScanCommon.h"
#include "salvage/ScanStages.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <exception>
#include <vector>

namespace kalvo {
namespace {

using namespace salvage;

std::atomic<bool> g_gridLane{true};
std::atomic<bool> g_wholeGrid{true};

constexpr std::size_t kBlock = CCountedOffsets::kBlock;  // offsets between two questions to the host
// The censuses grow with the distinct edges and vertices the source shows, up
// to these sizes (8 bytes a slot): the job's memory stays bounded for sources
// of any size; a mesh of more than about 2 million facets of its own then
// counts only its first edges (see the memory note in README.md).
constexpr std::size_t kMaxEdgeSlots = std::size_t(1) << 22;
constexpr std::size_t kMaxVertexSlots = std::size_t(1) << 20;
constexpr std::uint64_t kTextTransferPairs = 4;  // CR LF pairs, with no lone LF, that show a text-mode transfer

// The readings of the source, in order; each has a third of the percent.
enum class ScanPass { CountEdges = 0, Decide = 1, WriteKept = 2 };

class CSalvageScanner {
public:
    CSalvageScanner(CFileEx& source, CTargetWriter& target, CCommunicator& communicator);
    // All passes; returns the count of records written.
    std::uint32_t Run();

private:
    bool Pass(ScanPass pass, CSourceWindow& window);
    bool LookAtGrid(std::uint64_t q, const unsigned char* at, std::size_t available, std::size_t behind, bool atEnd);
    bool GridSlots(std::uint64_t b, std::uint64_t q, const unsigned char* at, std::size_t available, std::size_t behind,
                   bool atEnd, std::vector<SalvageCandidate>& out, std::size_t& count, bool& broken);
    void CountLineEnds(const unsigned char* at, std::size_t n, unsigned char& before);
    void KeepTransferred(std::uint64_t p);
    bool Write(CSourceWindow& window, const CStretchList& stretches, const CVerdict& verdict);
    bool WriteStretch(CSourceWindow& window, const Stretch& s, bool& going);
    std::uint64_t Piece(std::uint64_t at, std::uint64_t n) const;
    void Told(std::uint64_t at, std::uint64_t n);
    enum class Grid { Broken, Whole, Stopped };
    Grid WholeGrid(CSourceWindow& window, std::uint64_t& records, std::uint64_t& written);
    bool TellWritten(std::uint64_t records);
    bool FindZerosEnd(CSourceWindow& window);
    std::uint8_t Percent(ScanPass pass, std::uint64_t position) const;
    void Progress(ScanPass pass, std::uint64_t position);

    CFileEx& m_source;
    CTargetWriter& m_target;
    CCommunicator& m_comm;
    std::uint64_t m_total = 0;
    SourceFacts m_facts;
    CEdgeCensus m_census;
    CEdgeCensus m_vertexCensus;  // how many candidates carry each vertex
    CFileProfile m_profile;
    CGridRuns m_runs;
    struct TextTransfer {                                // rule 10
        std::uint64_t loneLineFeeds = 0, crlfPairs = 0;  // the counting pass's
        bool suspected = false;                          // every LF of the file has a CR before it
        std::uint64_t pairsBefore = 0;                   // CR LF pairs before the current block
        std::vector<Stretch> records;                    // the records on the grid a transfer predicts
        std::uint64_t grid[2] = {};                      // candidates with shared vertices off and on that grid
    } m_transfer;
    // The counting pass's: where the candidate offsets end, where the data
    // ends, and the blocks (4096 offsets from a multiple of 4096) that hold a
    // plausible candidate, a bit each: the deciding pass reads only those.
    std::uint64_t m_candidatesEnd = 0, m_dataLength = 0;
    std::vector<std::uint64_t> m_plausibleBlocks;
    CCountedOffsets m_counted;
    // The counting pass's look at the file's grid, where the layout is intact:
    // the plausible grid slots of the current block and of the next, and
    // whether some slot of the block before, this one or the next is none.
    struct GridLook {
        std::uint64_t block = UINT64_MAX;
        bool brokenBefore = false, broken = false, brokenAfter = false;
        std::vector<SalvageCandidate> slots, nextSlots;
        std::size_t count = 0, nextCount = 0;
    } m_grid;
    std::uint32_t m_count = 0;
    // Where the zeros that end the data begin (0: not within its last MiB).
    std::uint64_t m_zerosEnd = 0;
};

CSalvageScanner::CSalvageScanner(CFileEx& source, CTargetWriter& target, CCommunicator& communicator)
    : m_source(source), m_target(target), m_comm(communicator), m_total(source.GetLength()), m_census(kMaxEdgeSlots),
      m_vertexCensus(), m_runs(m_census, m_vertexCensus, m_profile, m_facts)
{
}

std::uint8_t CSalvageScanner::Percent(ScanPass pass, std::uint64_t position) const
{
    return static_cast<std::uint8_t>(static_cast<unsigned>(
        (static_cast<double>(static_cast<int>(pass)) * static_cast<double>(m_total) + static_cast<double>(position))
        * 100.0 / (3.0 * static_cast<double>(m_total))));
}

void CSalvageScanner::Progress(ScanPass pass, std::uint64_t position)
{
    if (m_total != 0)
        m_comm.SendProgress(Percent(pass, position));
}

// The LF bytes of a block, with and without a CR before them (before: the byte
// before the block, for CR LF pairs across blocks).
void CSalvageScanner::CountLineEnds(const unsigned char* at, std::size_t n, unsigned char& before)
{
    if (n == 0)
        return;
    // (One LF without a CR shows there was no transfer: the rest need no count.)
    if (m_transfer.loneLineFeeds != 0) {
        before = at[n - 1];
        return;
    }
    const LineFeeds counted = CountLineFeeds(at, n, before);
    m_transfer.crlfPairs += counted.pairs;
    m_transfer.loneLineFeeds += counted.feeds - counted.pairs;
    before = at[n - 1];
}

// The grid slots of block b (at: the bytes of position q on, q at most the
// block's start): the plausible ones into out, until one is not (broken).
// Returns false when the host stopped the scan.
bool CSalvageScanner::GridSlots(std::uint64_t b, std::uint64_t q, const unsigned char* at, std::size_t available,
                                std::size_t behind, bool atEnd, std::vector<SalvageCandidate>& out, std::size_t& count,
                                bool& broken)
{
    count = 0;
    broken = false;
    const std::uint64_t from = std::max<std::uint64_t>(b * kBlock, kFirstRecord);
    for (std::uint64_t g = from + (kRecord - (from - kFirstRecord) % kRecord) % kRecord; g < (b + 1) * kBlock;
         g += kRecord) {
        const std::size_t i = static_cast<std::size_t>(g - q);
        if (i + kRecord > available || (!atEnd && i + kRecord + kLongZero > available)) {
            // (Not at hand as the full test would see it: tested at every offset then.)
            broken = !atEnd || i < available;
            return true;
        }
        if (m_comm.QueryAbort())
            return false;
        SalvageCandidate& c = out[count];
        c.position = g;
        c.sectorsUpTo = m_facts.sectorsUpTo;
        EvaluateCandidate(at + i, behind + i, at + i + kRecord, available - i - kRecord, atEnd, c, false, false);
        if (!c.plausible) {
            broken = true;
            return true;
        }
        c.position = g;
        ++count;
        // (Fetched a block before the census counts them.)
        for (std::uint8_t e = 0; e < c.edges; ++e)
            m_census.Prefetch(c.edgeKeys[e]);
    }
    return true;
}

// Where the layout is intact nothing was inserted or removed, so the records
// lie on the file's grid wherever its slots hold plausible records: a block
// whose slots and whose neighbours' slots all do is tested on its grid slots
// alone. Every offset is tested in the others, so that records shifted by
// damage that kept the length (bytes inserted here and as many removed there)
// are found, with a block's margin on both sides of the break. At the start of
// the block of q (at: the bytes of q on, q the block's first offset);
// returns false when the host stopped the scan.
bool CSalvageScanner::LookAtGrid(std::uint64_t q, const unsigned char* at, std::size_t available, std::size_t behind,
                                 bool atEnd)
{
    const std::uint64_t b = q / kBlock;
    if (m_grid.slots.empty()) {
        m_grid.slots.resize(kBlock / kRecord + 1);
        m_grid.nextSlots.resize(kBlock / kRecord + 1);
    }
    if (m_grid.block != UINT64_MAX && m_grid.block + 1 == b) {
        m_grid.brokenBefore = m_grid.broken;
        m_grid.broken = m_grid.brokenAfter;
        m_grid.slots.swap(m_grid.nextSlots);
        m_grid.count = m_grid.nextCount;
    } else {
        m_grid.brokenBefore = false;
        if (!GridSlots(b, q, at, available, behind, atEnd, m_grid.slots, m_grid.count, m_grid.broken))
            return false;
    }
    if (!GridSlots(b + 1, q, at, available, behind, atEnd, m_grid.nextSlots, m_grid.nextCount, m_grid.brokenAfter))
        return false;
    m_grid.block = b;
    // (The header's block and the last ones are cheap enough to test whole.)
    if (b == 0 || m_grid.brokenBefore || m_grid.broken || m_grid.brokenAfter || (b + 2) * kBlock >= m_total)
        m_counted.MarkBlock(b);
    return true;
}

// One pass over every candidate position: counting edges and line ends, or
// deciding. Returns false when the host stopped the scan.
bool CSalvageScanner::Pass(ScanPass pass, CSourceWindow& window)
{
    window.Rewind();
    // At most one per offset of a block; slots are reused as they are, the
    // evaluation sets every field a pass reads (clearing them cost more than it).
    std::vector<SalvageCandidate> slots(kBlock);
    std::vector<std::size_t> crlfAt;  // CR LF pairs of the block (offsets of the CR)
    unsigned char before = 0;         // the byte before the block
    // (After a text-mode transfer every block is read, for its CR LF pairs.)
    const bool onlyPlausible = pass == ScanPass::Decide && !m_transfer.suspected;
    const auto plausibleBlock = [this](std::uint64_t q) {
        const std::uint64_t b = q / kBlock;
        return b / 64 < m_plausibleBlocks.size() && (m_plausibleBlocks[b / 64] >> (b % 64) & 1) != 0;
    };
    // The counting pass looks at the next block's grid slots too.
    const std::size_t want = pass == ScanPass::CountEdges ? 2 * kBlock + kLookahead : kLookahead;
    for (std::uint64_t q = 0;;) {
        if (m_comm.QueryAbort())
            return false;
        if (onlyPlausible) {
            std::uint64_t next = q;
            while (next < m_candidatesEnd && !plausibleBlock(next))
                next = (next / kBlock + 1) * kBlock;
            if (next >= m_candidatesEnd) {
                Progress(pass, m_candidatesEnd);
                m_facts.dataEnd = m_dataLength;
                m_facts.atEnd = true;
                return true;
            }
            if (next != q) {
                window.Skip(next);
                q = next;
                Progress(pass, q);
            }
        }
        std::size_t available, behind;
        const unsigned char* at = window.At(q, available, behind, want);
        if (q == 0 && pass == ScanPass::CountEdges && available >= kFirstRecord) {
            std::uint32_t stored;
            std::memcpy(&stored, at + CSTLFile5::kHeaderSize, 4);
            m_facts.intactLayout = m_total == kFirstRecord + std::uint64_t(kRecord) * stored;
            m_facts.sectorsUpTo = m_facts.intactLayout ? m_zerosEnd : 0;
            if (m_facts.intactLayout && g_gridLane.load(std::memory_order_relaxed))
                m_counted.CountGridOnly();
            else
                m_vertexCensus = CEdgeCensus(kMaxVertexSlots);
        }
        // A block ends at the next multiple of 4096, or earlier where fewer
        // bytes than a candidate may look at follow it (but at the end of the data).
        const std::size_t rest = window.AtEnd() ? kRecord : kLookahead;
        const std::size_t n
            = available < kRecord ? available : std::min<std::size_t>(kBlock - q % kBlock, available - rest + 1);
        if (pass == ScanPass::CountEdges)
            CountLineEnds(at, n, before);
        if (available < kRecord) {  // rule 13
            if (pass == ScanPass::CountEdges) {
                m_candidatesEnd = q;
                m_dataLength = q + available;
            } else {
                m_facts.dataEnd = q + available;
                m_facts.atEnd = true;
            }
            return true;
        }
        const std::uint64_t block = q / kBlock;
        if (pass == ScanPass::CountEdges && m_counted.GridOnly() && block != m_grid.block
            && !LookAtGrid(q, at, available, behind, window.AtEnd()))
            return false;
        // The block's plausible candidates first, then their edges: the census
        // slots are fetched from memory as each is found, the next ones' tests
        // running meanwhile.
        const auto fetch = [this](const SalvageCandidate& c) {
            for (std::uint8_t e = 0; e < c.edges; ++e)
                m_census.Prefetch(c.edgeKeys[e]);
        };
        SalvageCandidate* found = slots.data();
        std::size_t count = 0;
        if (m_counted.EveryOffset(block)) {
            for (std::size_t g = 0; g < n; g += 64) {
                const unsigned m = static_cast<unsigned>(std::min<std::size_t>(64, n - g));
                for (std::uint64_t mask = RecordPrefilter(at + g, m); mask != 0; mask &= mask - 1) {
                    const std::size_t i = g + static_cast<std::size_t>(std::countr_zero(mask));
                    if (m_comm.QueryAbort())
                        return false;
                    SalvageCandidate& c = slots[count];
                    c.position = q + i;
                    c.sectorsUpTo = m_facts.sectorsUpTo;
                    EvaluateCandidate(at + i, behind + i, at + i + kRecord, available - i - kRecord, window.AtEnd(), c,
                                      pass == ScanPass::Decide, !m_facts.intactLayout);
                    if (c.plausible) {
                        c.position = q + i;
                        ++count;
                        fetch(c);
                    }
                }
            }
        } else if (pass == ScanPass::CountEdges) {  // tested when the grid was looked at
            std::size_t first = 0;
            while (first < m_grid.count && m_grid.slots[first].position < q)
                ++first;
            found = m_grid.slots.data() + first;
            while (first + count < m_grid.count && found[count].position < q + n)
                ++count;
        } else {
            const std::uint64_t from = std::max<std::uint64_t>(q, kFirstRecord);
            for (std::uint64_t p = from + (kRecord - (from - kFirstRecord) % kRecord) % kRecord; p < q + n;
                 p += kRecord) {
                const std::size_t i = static_cast<std::size_t>(p - q);
                if (m_comm.QueryAbort())
                    return false;
                SalvageCandidate& c = slots[count];
                c.position = p;
                c.sectorsUpTo = m_facts.sectorsUpTo;
                if (available - i - kRecord >= kNearZeros + kLongZero)
                    EvaluateGridRecord(at + i, at + i + kRecord, available - i - kRecord, c);
                else
                    EvaluateCandidate(at + i, behind + i, at + i + kRecord, available - i - kRecord, window.AtEnd(), c,
                                      true, false);
                if (c.plausible) {
                    c.position = p;
                    ++count;
                    fetch(c);
                }
            }
        }
        for (std::size_t k = 0; k < count; ++k) {
            SalvageCandidate& c = found[k];
            if (pass == ScanPass::CountEdges) {
                m_facts.zeroedPrefix |= c.needsFileWay || (c.needsLastVertex && c.lastZOnly);
                const std::uint64_t b = c.position / kBlock;
                if (m_plausibleBlocks.size() <= b / 64)
                    m_plausibleBlocks.resize(b / 64 + 1);
                m_plausibleBlocks[b / 64] |= std::uint64_t(1) << (b % 64);
            }
            c.vertexCount = 0;
            // (Nothing is in doubt in an intact layout. A first vertex that zeros
            // reached is no vertex of the mesh until its edges show it: read 12
            // bytes before a record after zeros, a normal is one.)
            if (pass == ScanPass::CountEdges && !m_facts.intactLayout && !c.needsFirstVertex) {
                c.vertexCount = VertexKeys(at + (c.position - q), c.vertexKeys);
                for (std::uint8_t v = 0; v < c.vertexCount; ++v)
                    m_vertexCensus.Prefetch(c.vertexKeys[v]);
            }
        }
        // After a text-mode transfer the original offset of a byte is its offset
        // less the CRs inserted before it, one per CR LF pair (rule 10).
        crlfAt.clear();
        if (pass == ScanPass::Decide && m_transfer.suspected)
            for (std::size_t j = 0; j < n; ++j) {
                const unsigned char* cr = static_cast<const unsigned char*>(std::memchr(at + j, kCR, n - j));
                if (!cr)
                    break;
                j = static_cast<std::size_t>(cr - at);
                if (cr[1] == kLF)
                    crlfAt.push_back(j);
            }
        std::size_t pairs = 0;  // of crlfAt, before the candidate
        for (std::size_t k = 0; k < count; ++k) {
            SalvageCandidate& c = found[k];
            if (pass == ScanPass::Decide && m_transfer.suspected) {
                const std::size_t i = static_cast<std::size_t>(c.position - q);
                while (pairs < crlfAt.size() && crlfAt[pairs] < i)
                    ++pairs;
                const std::uint64_t original = c.position - m_transfer.pairsBefore - pairs;
                const bool onGrid = original >= kFirstRecord && (original - kFirstRecord) % kRecord == 0;
                if (onGrid && !c.crlf && !c.crAtEnd)
                    KeepTransferred(c.position);
                // (Its vertices shared, counted before its edges are: enough to
                // tell the grid a transfer predicts from another.)
                if (!c.crlf)
                    m_transfer.grid[onGrid ? 1 : 0] += SharedEdges(m_census, c) >= 2 ? 1 : 0;
            }
            if (pass == ScanPass::CountEdges) {
                for (std::uint8_t e = 0; e < c.edges; ++e)
                    m_census.Add(c.edgeKeys[e]);
                for (std::uint8_t v = 0; v < c.vertexCount; ++v)
                    m_vertexCensus.Add(c.vertexKeys[v]);
            } else if (!(m_transfer.suspected && c.crlf)) {
                // (After a text-mode transfer a record that holds a CR LF had a CR
                // inserted; without one, leaving it out only costs a record.)
                const std::size_t i = static_cast<std::size_t>(c.position - q);
                const unsigned overlapping
                    = c.edges == 3 && (m_counted.Counted(c.position - 12) || m_counted.Counted(c.position + 12))
                    ? SameBytesCounted(m_census, c, c.position, at + i, behind + i, available - i, window.AtEnd(),
                                       m_counted)
                    : 0;
                c.shared = static_cast<std::uint8_t>(SharedEdgesToTwo(m_census, c, overlapping));
                // (Where the layout is intact nothing shifted: no run's end needs them.)
                c.haveBefore = !m_facts.intactLayout && behind + i >= sizeof c.before;
                const std::size_t rest = available - i - kRecord;
                c.afterBytes
                    = static_cast<std::uint8_t>(m_facts.intactLayout ? 0 : std::min<std::size_t>(rest, sizeof c.after));
                c.dataEndsAfter = window.AtEnd() && rest < kRecord;
                if (c.haveBefore)
                    std::memcpy(c.before, at + i - sizeof c.before, sizeof c.before);
                std::memcpy(c.after, at + i + kRecord, c.afterBytes);
                c.sharedEdges = c.needsLastVertex || c.needsFirstVertex || c.shared == 1
                    ? SharedEdgeBits(m_census, c, overlapping)
                    : 0;
                m_runs.Push(c);
            }
        }
        m_transfer.pairsBefore += crlfAt.size();
        q += n;
        Progress(pass, q);
    }
}

void CSalvageScanner::KeepTransferred(std::uint64_t p)
{
    std::vector<Stretch>& records = m_transfer.records;
    if (!records.empty() && records.back().start + kRecord * records.back().count == p) {
        ++records.back().count;
        return;
    }
    records.push_back({p, 1, 1, m_runs.AddRun()});
}

// The kept records, in the order of the source, read again through the
// reader. A stretch's records follow one another in the source, so they go
// out in pieces: as many as the read window holds, up to the next record the
// host is told of (the one that makes the count a multiple of 1000, or the
// first whose end moves the percent on). The host is asked whether to stop
// before every piece: after every message, and at least every 1000 records.
bool CSalvageScanner::Write(CSourceWindow& window, const CStretchList& stretches, const CVerdict& verdict)
{
    window.Rewind();
    bool going = true;
    stretches.ForEach([&](const Stretch& x) {
        return verdict.ForEachKept(x, [&](const Stretch& s) { return WriteStretch(window, s, going); });
    });
    return going;
}

// The records of s the data holds; false where the host stopped the scan
// (going false then) or the data ended.
bool CSalvageScanner::WriteStretch(CSourceWindow& window, const Stretch& s, bool& going)
{
    for (std::uint64_t k = 0; k < s.count;) {
        if (m_comm.QueryAbort())
            return going = false;
        const std::uint64_t at = s.start + kRecord * k;
        std::size_t available, behind;
        const unsigned char* record = window.At(at, available, behind);
        if (available < kRecord)
            return false;
        const std::uint64_t n = Piece(at, std::min<std::uint64_t>(s.count - k, available / kRecord));
        m_target.Write(record, kRecord * n);
        Told(at, n);
        k += n;
    }
    return true;
}

// The host is told of the n records written from at on: the count line where
// they make it a multiple of 1000, and the percent.
void CSalvageScanner::Told(std::uint64_t at, std::uint64_t n)
{
    m_count += static_cast<std::uint32_t>(n);
    if (m_count % 1000 == 0)
        m_comm.SendText(EM_LOG, IDS_PROCESSED_FACETS, {m_count});
    Progress(ScanPass::WriteKept, at + kRecord * n);
}

// Of the n records from at on, how many go out before the host is told of one:
// up to the one that makes the count a multiple of 1000, or the first whose
// end moves the percent on.
std::uint64_t CSalvageScanner::Piece(std::uint64_t at, std::uint64_t n) const
{
    n = std::min<std::uint64_t>(n, 1000 - m_count % 1000);
    // (The percent only grows with the position.)
    const auto moves = [&](std::uint64_t j) {
        return m_total != 0 && Percent(ScanPass::WriteKept, at + kRecord * (j + 1)) != m_comm.m_nLastPercent;
    };
    if (!moves(n - 1))
        return n;
    std::uint64_t lo = 0, hi = n - 1;  // the first record that moves it
    while (lo < hi) {
        const std::uint64_t mid = lo + (hi - lo) / 2;
        if (moves(mid))
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo + 1;
}

// Where the layout is intact and every slot of the file's grid holds a record
// plausible on its own bytes, nothing was inserted, removed or zeroed (a long
// zero run holds a whole slot, and a zeroed slot is no record), so the passes
// would keep every record of the grid: one run from the first slot to the end
// of the data, nothing in doubt. Then they are written without the passes. The
// slots are written as they are tested, so the source is read once; the host
// is told nothing meanwhile (TellWritten follows). At the first slot that holds
// no record, where the line ends suggest a text-mode transfer (rule 10 decides
// there), or where the host stops, the target is cut back to where it began
// (written: that offset) and the passes start from percent 0. A write that
// fails during the look is the job's error only where the grid proves whole;
// elsewhere the passes write what they keep, and meet a lasting failure too.
CSalvageScanner::Grid CSalvageScanner::WholeGrid(CSourceWindow& window, std::uint64_t& records, std::uint64_t& written)
{
    window.Rewind();
    std::size_t available, behind;
    const unsigned char* at = window.At(0, available, behind);
    if (available < kFirstRecord || !g_wholeGrid.load(std::memory_order_relaxed))
        return Grid::Broken;
    std::uint32_t stored;
    std::memcpy(&stored, at + CSTLFile5::kHeaderSize, 4);
    if (stored == 0 || m_total != kFirstRecord + std::uint64_t(kRecord) * stored)
        return Grid::Broken;
    unsigned char before = 0;
    CountLineEnds(at, kFirstRecord, before);
    // (A real mesh shows an LF without a CR early on.)
    const auto lineEnds = [&](const unsigned char* slot, std::uint64_t slots) {
        for (std::uint64_t k = 0; k < slots && m_transfer.loneLineFeeds == 0; ++k)
            CountLineEnds(slot + kRecord * k, kRecord, before);
    };
    written = m_target.Offset();
    std::exception_ptr failedWrite;
    const auto verdict = [&] {
        for (std::uint64_t g = kFirstRecord, question = 0; g < m_total;) {
            at = window.At(g, available, behind);
            const std::uint64_t slots = std::min<std::uint64_t>(available / kRecord, (m_total - g) / kRecord);
            if (slots == 0)
                return Grid::Broken;
            for (std::uint64_t k = 0; k < slots;) {
                if (g + kRecord * k >= question) {
                    if (m_comm.QueryAbort())
                        return Grid::Stopped;
                    question = ((g + kRecord * k) / kBlock + 1) * kBlock;
                }
                const unsigned char* slot = at + kRecord * k;
                const std::uint64_t step = slots - k >= 8 ? 8 : 1;
                if (step == 8 ? PlausibleOnItsOwn8(slot) != 0xFF : !PlausibleOnItsOwn(slot))
                    return Grid::Broken;
                lineEnds(slot, step);
                k += step;
            }
            if (!failedWrite) {
                try {
                    m_target.Write(at, static_cast<std::size_t>(kRecord * slots));
                } catch (const CFileException&) {
                    failedWrite = std::current_exception();
                }
            }
            g += kRecord * slots;
        }
        return m_transfer.loneLineFeeds == 0 && m_transfer.crlfPairs >= kTextTransferPairs ? Grid::Broken : Grid::Whole;
    }();
    if (verdict != Grid::Whole) {
        m_target.CutAt(written);
        return verdict;
    }
    if (failedWrite)
        std::rethrow_exception(failedWrite);
    records = stored;
    return Grid::Whole;
}

// The messages writing the first records of the grid gives, piece by piece as
// Write goes, the host asked before each; false where it stopped (m_count then
// counts the records it was told of).
bool CSalvageScanner::TellWritten(std::uint64_t records)
{
    for (std::uint64_t k = 0; k < records;) {
        if (m_comm.QueryAbort())
            return false;
        const std::uint64_t at = kFirstRecord + kRecord * k;
        const std::uint64_t n = Piece(at, records - k);
        Told(at, n);
        k += n;
    }
    return true;
}

// Where the zeros that end the data begin, looked for in its last MiB (rule 1:
// zeros to the end of the data are no sector's, whatever their length).
bool CSalvageScanner::FindZerosEnd(CSourceWindow& window)
{
    m_zerosEnd = 0;
    window.Rewind();
    std::size_t available, behind;
    const unsigned char* at = window.At(0, available, behind, kFirstRecord);
    std::uint32_t stored = 0;
    if (available >= kFirstRecord)
        std::memcpy(&stored, at + CSTLFile5::kHeaderSize, 4);
    if (m_total != kFirstRecord + std::uint64_t(kRecord) * stored)
        return true;  // (only where the layout is intact may zero runs be sectors')
    const std::uint64_t from = m_total > kChunk ? m_total - kChunk : 0;
    at = window.At(from, available, behind, static_cast<std::size_t>(m_total - from));
    if (from + available != m_total)
        return true;
    for (std::size_t i = available; i != 0; --i)
        if (at[i - 1] != 0) {
            m_zerosEnd = from + i;
            break;
        }
    return true;  // (a bool, to sit in the chain of passes)
}

std::uint32_t CSalvageScanner::Run()
{
    CSourceWindow window(m_source);
    std::uint64_t records = 0, written = 0;
    const Grid grid = WholeGrid(window, records, written);
    m_transfer.loneLineFeeds = m_transfer.crlfPairs = 0;
    if (grid == Grid::Whole) {
        if (!TellWritten(records))
            m_target.CutAt(written + std::uint64_t(kRecord) * m_count);
    } else if (grid == Grid::Broken && FindZerosEnd(window) && Pass(ScanPass::CountEdges, window)) {
        m_transfer.suspected = m_transfer.loneLineFeeds == 0 && m_transfer.crlfPairs >= kTextTransferPairs;
        if (Pass(ScanPass::Decide, window)) {
            m_runs.Finish();
            // The grid a text-mode transfer predicts holds the file's records, if
            // the records with shared vertices are found on it, not off it (rule 10).
            if (m_transfer.suspected && m_transfer.grid[1] != 0 && m_transfer.grid[0] * 5 <= m_transfer.grid[1]) {
                // (It inserted nothing but CRs: no record was spliced.)
                m_runs.Stretches().Clear();
                for (const Stretch& s : m_transfer.records)
                    m_runs.Stretches().Add(s);
                m_runs.ClearDoubts();
            }
            m_transfer.records.clear();
            m_transfer.records.shrink_to_fit();
            const ScanEvidence evidence{m_census,  m_vertexCensus,       m_profile,          m_runs,
                                        m_counted, m_facts.intactLayout, m_facts.sectorsUpTo};
            CStretchList kept;
            const bool settled = SettleDisputes(m_runs.Stretches(), window, evidence, m_comm, kept);
            m_runs.Stretches().Clear();
            CVerdict verdict;
            if (settled && verdict.Decide(kept, window, evidence, m_comm))
                Write(window, kept, verdict);
        }
    }
    m_target.Flush();
    if (m_count % 1000 != 0)
        m_comm.SendText(EM_LOG, IDS_PROCESSED_FACETS, {m_count});
    m_comm.SendText(EM_LOG, IDS_FINAL_PROCESSING);
    return m_count;
}

}  // namespace

void UseSalvageGridLane(bool on)
{
    g_gridLane.store(on, std::memory_order_relaxed);
}

void UseSalvageWholeGrid(bool on)
{
    g_wholeGrid.store(on, std::memory_order_relaxed);
}

std::uint32_t RunSalvageScan(CFileEx& source, CTargetWriter& target, CCommunicator& communicator)
{
    CSalvageScanner scanner(source, target, communicator);
    return scanner.Run();
}

}  // namespace kalvo

#include "salvage/GridRuns.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <iterator>

namespace kalvo::salvage {
namespace {

// Whether the whole floats of b[0..n) (n < 12) may be a normal's first
// components: each zero or of at most unit size (not subnormal), their squares'
// sum at most 1.
bool FloatsBeginANormal(const unsigned char* b, std::size_t n)
{
    double sum = 0;
    for (std::size_t at = 0; at + 4 <= n; at += 4) {
        std::uint32_t bits;
        float x;
        std::memcpy(&bits, b + at, 4);
        std::memcpy(&x, b + at, 4);
        if ((bits & 0x7FFFFFFFu) == 0)
            continue;
        if ((bits & 0x7F800000u) == 0 || !(std::fabs(x) <= 1.0f))
            return false;
        sum += double(x) * x;
    }
    return sum <= 1.0 + 4e-3;
}

constexpr std::size_t kRingSize = 128;  // holds p - 50 .. p + 50
// A weak record between two firm ones whose longest edge is more than sqrt(2)
// times theirs (squares compared) joins vertices far apart: a splice's do, in a
// mesh written in order of its surface.
constexpr double kSpliceEdge = 2.0;
// Weak records kept aside, per thousand strong ones, that show a file made so:
// no more are kept aside.
constexpr std::uint64_t kWeakDoubtsPerMille = 64;
// Where the layout is intact, the firm records whose ways of computing normals
// are all counted, and then one in how many.
constexpr std::uint64_t kWaysAll = 1 << 13, kWaySample = 32;
// Strong records that show how close and how near unit length the file's
// normals are (rule 5 h).
constexpr std::uint64_t kTightShown = 256;

// Strong by its shared edges (rule 2).
bool Firm(const SalvageCandidate* c)
{
    return c && (c->shared >= 2 || (c->edges != 0 && c->shared == c->edges));
}

// Rule 5 k: the normal of c is bit for bit that of d, and its first component
// is not zero (of either sign): a quad's two halves, or a flat region's
// facets, carry one normal, and junk that reached its first bytes would have
// to be the very bytes it took. (Zero bytes are what junk is most often.)
bool SameNormal(const SalvageCandidate& c, const SalvageCandidate& d)
{
    std::uint32_t x;
    std::memcpy(&x, c.bytes, 4);
    return (x & 0x7FFFFFFFu) != 0 && std::memcmp(c.bytes, d.bytes, 12) == 0;
}

// Rule 5 l: the two bytes right before c are its attribute word, which the
// next record of its run carries too, and no byte of that word is zero, 0xFF
// or 0x80: the record before c on its grid ended there, so the damage ended
// before it. (Junk is mostly floats' bytes: round coordinates' low halves are
// zero, those a unit below them all ones, and -0 ends in 0x80.)
bool AttributeBefore(const SalvageCandidate& c, const SalvageCandidate& next)
{
    const auto common = [](unsigned char b) { return b == 0x00 || b == 0xFF || b == 0x80; };
    return c.haveBefore && !common(c.bytes[48]) && !common(c.bytes[49]) && next.Attribute() == c.Attribute()
        && c.before[sizeof c.before - 2] == c.bytes[48] && c.before[sizeof c.before - 1] == c.bytes[49];
}

// May be strong by the soup rule (rule 3): it stands in for edges only where no
// edge is shared, since a record with one damaged vertex keeps its direction
// but loses that vertex's edges.
bool Soup(const SalvageCandidate* c)
{
    return c && c->direction && c->shared == 0;
}

Doubt DoubtOf(std::uint64_t p, std::uint32_t what, const SalvageCandidate& c)
{
    return {p, what, c.angle, c.unitOff, c.exactWays, c.strictPasses, UnitAxis(c.bytes), PlusZeroAxis(c.bytes)};
}

// Whether c has an edge whose square is longer than limit, and none such
// that another candidate carries too (carried: SharedEdgeBits). A splice's
// long edges join vertices of records apart in the mesh, which no facet
// joins; a real record's long edge that lost its partner facet to damage
// elsewhere leaves it weak all the same (rule 11 f).
bool LongEdgeAlone(const SalvageCandidate& c, double limit, std::uint8_t carried)
{
    float f[9];
    std::memcpy(f, c.bytes + 12, 36);
    bool longEdge = false, longCarried = false;
    for (int a = 0; a < 3; ++a) {
        const int b = (a + 1) % 3;
        const double dx = double(f[3 * a]) - f[3 * b], dy = double(f[3 * a + 1]) - f[3 * b + 1],
                     dz = double(f[3 * a + 2]) - f[3 * b + 2];
        if (dx * dx + dy * dy + dz * dz > limit) {
            longEdge = true;
            // (Edges a, b of three distinct vertices are c's edge a.)
            longCarried = longCarried || (c.edges == 3 && (carried >> a & 1));
        }
    }
    return longEdge && !longCarried;
}

}  // namespace

CGridRuns::CGridRuns(const CEdgeCensus& edgeCensus, const CEdgeCensus& vertexCensus, CFileProfile& profile,
                     const SourceFacts& facts)
    : m_edgeCensus(edgeCensus), m_vertexCensus(vertexCensus), m_profile(profile), m_facts(facts), m_ring(kRingSize)
{
}

SalvageCandidate* CGridRuns::At(std::uint64_t p)
{
    SalvageCandidate& c = m_ring[p % kRingSize];
    return c.position == p && c.plausible ? &c : nullptr;
}

void CGridRuns::DecideOldest()
{
    const std::uint64_t p = m_queue[m_queueHead];
    m_queueHead = (m_queueHead + 1) % std::size(m_queue);
    --m_queueSize;
    Decide(p);
}

void CGridRuns::Push(const SalvageCandidate& c)
{
    const std::uint64_t q = c.position;
    auto decideWhile = [this](auto ready) {
        while (m_queueSize != 0 && ready(m_queue[m_queueHead]))
            DecideOldest();
    };
    // Those with no candidate at p + 50 before the slot of q is reused.
    decideWhile([q](std::uint64_t p) { return p + kRecord < q; });
    m_ring[q % kRingSize] = c;
    m_queue[(m_queueHead + m_queueSize) % std::size(m_queue)] = q;
    ++m_queueSize;
    decideWhile([q](std::uint64_t p) { return p + kRecord == q; });
}

void CGridRuns::Finish()
{
    while (m_queueSize != 0)
        DecideOldest();
    for (Phase& phase : m_phases)
        if (phase.open)
            CloseRun(phase);
    std::sort(m_amidClustered.begin(), m_amidClustered.end());  // (runs of other grids interleave)
}

std::uint32_t CGridRuns::AddRun()
{
    RunWeight weight;
    weight.length = 1;
    m_runWeights.Add(weight);
    return static_cast<std::uint32_t>(m_runWeights.Size() - 1);
}

void CGridRuns::CloseRun(Phase& phase)
{
    // Rule 4: no strong record came after the weak ones waiting; the run ends
    // on the last of them that may end it.
    if (phase.pendingCount != 0 && phase.endAt >= phase.pendingStart
        && phase.endAt < phase.pendingStart + kRecord * phase.pendingCount)
        AcceptPending(phase, true);
    // Rule 5 g: a count before the run's first record that ends the run exactly
    // is a file's header, so nothing foreign reached that record's first bytes.
    const bool counted = phase.countedEnd != 0 && phase.countedEnd == phase.start + kRecord * phase.weight.length
        && phase.weight.length >= 2 && !phase.stretches.empty() && phase.stretches.front().start == phase.start;
    if (counted && phase.stretches.front().count == 1)
        phase.stretches.front().needs = 0;  // (not the run's last: all it needed was its first bytes')
    // Rule 6 j: a second file's header right after the first file's counted
    // records proves where they ended.
    CountedTail& tail = m_countedTail;
    if (counted && tail.closed && phase.start == tail.at + kRecord + kFirstRecord) {
        m_stretches.Add({tail.at, 1, tail.runLength, tail.run, tail.needs, tail.attribute});
        if (tail.haveDoubt)
            m_doubts.Add(tail.doubt);
        tail = CountedTail{};
    }
    if (phase.signsDoubt && !counted)
        m_doubts.Add(phase.firstSigns);
    // A run's weight is all that the later stages read of it; only a run that
    // keeps records without conditions needs more than its length. (Its
    // conditional records point to it too: their attribute may be the run's,
    // rule 6 b.)
    std::uint32_t weight = kNoWeight;
    if (std::any_of(phase.stretches.begin(), phase.stretches.end(), [](const Stretch& s) { return s.needs == 0; })) {
        weight = static_cast<std::uint32_t>(m_runWeights.Size());
        m_runWeights.Add(phase.weight);
    }
    for (Stretch& s : phase.stretches) {
        // (Rule 15 b: a ghost's run does not begin with the record before
        // it, and the disputes weigh no such length.)
        s.runLength = !phase.ghostSecond ? phase.weight.length : s.start == phase.start ? 1 : phase.weight.length - 1;
        s.run = weight;
        m_stretches.Add(s);
    }
    if (tail.at != 0 && !tail.closed && tail.at + kRecord == phase.storedEnd) {
        tail.run = weight;
        tail.runLength = phase.weight.length;
        tail.closed = true;
    }
    std::vector<Stretch> stretches = std::move(phase.stretches);
    std::vector<Doubt> doubts = std::move(phase.doubts);
    stretches.clear();
    doubts.clear();
    phase = Phase{};
    phase.stretches = std::move(stretches);  // (their room is reused: most runs are short)
    phase.doubts = std::move(doubts);
}

void CGridRuns::Accept(Phase& phase, std::uint64_t start, std::uint64_t count, std::uint8_t needs,
                       std::uint16_t attribute)
{
    Stretch* last = phase.stretches.empty() ? nullptr : &phase.stretches.back();
    if (needs == 0 && last && last->needs == 0 && last->start + kRecord * last->count == start)
        last->count += count;
    else
        phase.stretches.push_back({start, count, 0, kNoWeight, needs, attribute});
}

// The weak records waiting in the run (rule 4), and what some of them still
// need (rule 11); toEnd: only up to the one the run may end on, whose last
// bytes need what it noted.
void CGridRuns::AcceptPending(Phase& phase, bool toEnd)
{
    if (toEnd) {
        phase.pendingCount = (phase.endAt - phase.pendingStart) / kRecord + 1;
        if (phase.pendingCount > 1)
            Accept(phase, phase.pendingStart, phase.pendingCount - 1);
        Accept(phase, phase.endAt, 1, phase.endNeeds, phase.endAttribute);
    } else {
        Accept(phase, phase.pendingStart, phase.pendingCount);
    }
    phase.weight.tally.weak += phase.pendingCount;
    const std::uint64_t end = phase.pendingStart + kRecord * phase.pendingCount;
    for (const Doubt& doubt : phase.doubts)
        if (doubt.at >= phase.pendingStart && doubt.at < end) {
            m_doubts.Add(doubt);
            if (doubt.what & (kAmidFirm | kLonelyVertex))
                ++m_weakDoubts;
            if (doubt.what & kAmidFirm) {
                ++phase.weight.tally.amidFirm;
                ++m_amidFirmAll;
            }
            if (doubt.what & kDegenerate)
                ++phase.weight.tally.degenerate;
        }
    phase.doubts.clear();
}

// Rule 4: a record that proves itself (firm, or by its exact normal, or the
// end of the data) after weak ones nothing anchored proves their grid; each
// but the run's first has a plausible record of that grid on both sides, so no
// damage reached it, and zeros right before the first shifted nothing. (What
// proved some of them alone, rule 8, gives way to that. With no firm neighbour
// before it, a vertex of its own is asked about every cut: rule 11 f. Not
// after zeros, which prove the first one's first bytes: there they are judged
// as an anchored run's.)
bool CGridRuns::AcceptUnanchored(Phase& phase, std::uint64_t p)
{
    if (phase.anchored || phase.pendingStart != phase.start || phase.pendingCount < (phase.startAfterZeros ? 1u : 2u)
        || !phase.pendingAlong)
        return false;
    const std::uint64_t from = phase.start + (phase.startAfterZeros ? 0 : kRecord);
    std::erase_if(phase.stretches, [&](const Stretch& x) { return x.start >= from && x.start < p; });
    for (Doubt& d : phase.doubts)
        if ((d.what & kLonelyVertex) && !phase.startAfterZeros)
            d.what |= kUnanchored;
    if (!phase.startAfterZeros) {
        phase.pendingStart += kRecord;
        --phase.pendingCount;
    }
    AcceptPending(phase);
    return true;
}

// Whether a vertex of c is carried by no other candidate. (The counting pass
// counted every vertex of every candidate, but once the census was full: a
// vertex it holds no count of is not known to be alone.)
bool CGridRuns::Lonely(const SalvageCandidate& c) const
{
    std::uint64_t keys[3];
    const std::uint8_t n = VertexKeys(c.bytes, keys);
    for (std::uint8_t v = 0; v < n; ++v)
        if (m_vertexCensus.Count(keys[v]) == 1)
            return true;
    return false;
}

// Whether every vertex of c is known to be carried by another candidate too.
bool CGridRuns::VerticesCarried(const SalvageCandidate& c) const
{
    return !m_vertexCensus.Full() && !Lonely(c);
}

// The first bytes of a run's first record (rule 5).
CGridRuns::Head CGridRuns::HeadCheck(SalvageCandidate& cur, SalvageCandidate* next) const
{
    DescribeNormal(cur);
    if (next)
        DescribeNormal(*next);
    // (Rule 5 a: firm, its zeros may be +0 where the file writes every zero
    // so.)
    if (cur.exact || cur.zerosBefore
        || (Firm(&cur) && cur.exactButZeroSigns && ZerosPlus(cur.bytes) && m_profile.ZerosWrittenPlus()))
        return Head::Sound;  // rule 5 a, b
    if (Firm(&cur) && Glued(cur) && !ProvedNearHead(cur))
        return Head::Sound;  // rule 5 i
    if (Firm(&cur) && LastVertexBefore(cur) && !ProvedNearHead(cur))
        return Head::Sound;  // rule 5 j
    if (Firm(&cur) && Firm(next) && SameNormal(cur, *next) && !ProvedNearHead(cur))
        return Head::Sound;  // rule 5 k
    if (Firm(&cur) && next && AttributeBefore(cur, *next) && !ProvedNearHead(cur))
        return Head::Sound;  // rule 5 l
    if (cur.zeroNormal && Firm(&cur) && next && next->zeroNormal && next->proper)
        return Head::IfZeroNormalFile;  // rule 5 c
    // (Rule 5 a: or its zeros those of the edges taken from the other
    // vertices, where the file's sure runs show it takes them so. Only where
    // its firm records have shown signs of zero, and unless its normal
    // proves it as rule 5 h asks.)
    if (Firm(&cur) && cur.exactFromOthers && m_profile.ZeroSignsShown() && !(cur.strictPasses && TightStrict(cur)))
        return Head::IfSignsFromOthers;
    if (cur.strictPasses)
        return Head::IfNoSureRun;                                           // rule 5 d
    return ByVertices(cur) ? Head::IfNoSureRunByVertices : Head::Doubtful;  // rule 8
}

namespace {

// Whether the 12 bytes at b read as a normal of unit length.
bool UnitNormalAt(const unsigned char* b)
{
    float n[3];
    std::memcpy(n, b, sizeof n);
    const double length = double(n[0]) * n[0] + double(n[1]) * n[1] + double(n[2]) * n[2];
    return std::isfinite(length) && std::fabs(length - 1.0) <= 4e-3;
}

// Whether a float of the 12 bytes at b is subnormal: no exporter's normal has
// such a component, and a few bytes of junk before zeros read as one.
bool Subnormal(const unsigned char* b)
{
    std::uint32_t n[3];
    std::memcpy(n, b, sizeof n);
    for (const std::uint32_t x : n)
        if ((x & 0x7F800000u) == 0 && (x & 0x007FFFFFu) != 0)
            return true;
    return false;
}

// Rule 6 h: the second vertex of c is at the origin. Twelve zero bytes
// inserted there (or two bytes into it, before a round coordinate) read so,
// and shift the original second vertex whole into the last place, on the
// edge the mesh carries with the first.
bool MiddleAtOrigin(const SalvageCandidate& c)
{
    static const unsigned char zeros[12] = {};
    return std::memcmp(c.bytes + 24, zeros, sizeof zeros) == 0;
}

// Whether the normal of c has no zero (of either sign) in its last two
// components.
bool NoZeroAfterFirst(const SalvageCandidate& c)
{
    std::uint32_t n[3];
    std::memcpy(n, c.bytes, sizeof n);
    return (n[1] & 0x7FFFFFFFu) != 0 && (n[2] & 0x7FFFFFFFu) != 0;
}

// Whether the 12 bytes at b read as a zero normal (of either sign).
bool ZeroNormalAt(const unsigned char* b)
{
    std::uint32_t n[3];
    std::memcpy(n, b, sizeof n);
    return ((n[0] | n[1] | n[2]) & 0x7FFFFFFFu) == 0;
}

// Rule 15 g: the reading a float before c is c's own normal read on: the
// float before c is zero (a wall's last z on the ground and a zero attribute)
// and c's normal's last component is zero, so that reading's normal is c's
// with a zero first, unit and square to its vertices (c's coordinates turned)
// whatever grid c is on.
bool OwnNormalFloatEarly(const SalvageCandidate& c)
{
    std::uint32_t before, last;
    std::memcpy(&before, c.before + sizeof c.before - 4, 4);
    std::memcpy(&last, c.bytes + 8, 4);
    return c.haveBefore && !c.zeroNormal && (before & 0x7FFFFFFFu) == 0 && (last & 0x7FFFFFFFu) == 0;
}

// Whether a unit normal reads 4 or 8 bytes either side of the 12 bytes at b
// (8 bytes before b readable, and readable from b on): a grid a float or two
// off, such as the ghost grid of a plane (rule 14), whose vertices the census
// counts too. A reading with a subnormal component is no exporter's normal: a
// zero attribute word and a coordinate's high bytes make one a float before
// every normal with a component near zero.
bool NormalNearby(const unsigned char* b, std::size_t readable, bool floatBefore = true)
{
    const auto normal = [](const unsigned char* at) { return !Subnormal(at) && UnitNormalAt(at); };
    return normal(b - 8) || (floatBefore && normal(b - 4)) || (readable >= 16 && normal(b + 4))
        || (readable >= 20 && normal(b + 8));
}

// Whether the reading a float before the bytes after c is the normal there
// one float on, a zero before it: a zero float ends c and that normal's last
// component is zero, so that reading is a unit normal whatever grid c is on.
bool NormalOneFloatOn(const SalvageCandidate& c)
{
    std::uint32_t before, last;
    std::memcpy(&before, c.bytes + kRecord - 4, 4);
    std::memcpy(&last, c.after + 8, 4);
    return (before & 0x7FFFFFFFu) == 0 && (last & 0x7FFFFFFFu) == 0;
}

// Whether a unit normal reads a float or two off the first readable bytes after
// c (NormalNearby, from the last 8 bytes of c on).
bool NormalNearAfter(const SalvageCandidate& c, std::size_t readable, bool floatBefore = true)
{
    unsigned char around[8 + sizeof c.after];
    std::memcpy(around, c.bytes + kRecord - 8, 8);
    std::memcpy(around + 8, c.after, c.afterBytes);
    return NormalNearby(around + 8, readable, floatBefore);
}

// Rule 6 i: the 12 bytes after c are its own normal, bit for bit, with no
// zero component (a plane's normal, not an axis's), and no unit normal reads a
// float or two off them.
bool OwnNormalNext(const SalvageCandidate& c)
{
    return c.afterBytes >= 12 && std::memcmp(c.after, c.bytes, 12) == 0 && !HasZeroComponent(c.bytes)
        && !NormalNearAfter(c, c.afterBytes);
}

}  // namespace

// Whether a weak record next to a long zero run may end its run there as the
// file's first record slot and the end of the data do (rule 4): where the
// layout is intact, zeroing shifted nothing, so a record of the file's own grid
// that the zeros did not reach is the file's, if the strict test or an exact
// way shows it a record, or an edge another candidate carries shows it a
// mesh's (no unit normal a float or two after its start: a plane's ghost grid
// carries edges too). (Whether the zeros reached it the caller asks.)
bool CGridRuns::ZeroBorder(SalvageCandidate& cur) const
{
    if (!m_facts.intactLayout || cur.position < kFirstRecord || (cur.position - kFirstRecord) % kRecord != 0)
        return false;
    DescribeNormal(cur);
    return cur.exact || cur.strictPasses
        || (cur.shared >= 1 && !UnitNormalAt(cur.bytes + 4) && !UnitNormalAt(cur.bytes + 8));
}

// Rule 4: where the layout is not intact, a weak record whose first bytes
// follow a long zero run (rule 5 b) and that shares an edge, with no plausible
// record 4 or 8 bytes either side that shares one (a plane's ghost grid),
// anchors its run where a firm record follows it on its grid (the caller
// asks): zeroing shifted nothing, so the bytes from the zeros to the firm
// record are the file's, on its grid. (Where the layout is intact, rule 4's
// zero border knows the file's grid.)
bool CGridRuns::WeakAfterZeros(const SalvageCandidate& c) const
{
    return DoubtsLive() && !Firm(&c) && c.shared >= 1 && c.haveBefore && !ProvedNearHead(c);
}

// Rule 5 e: the 36 bytes that end 2 bytes before c are three vertices other
// candidates carry, so a record of c's grid ended right before it. Bytes that
// damage shifted by other than a float or two cannot line up so: read off
// their own grid, those 36 bytes hold a record's normal or attribute where a
// vertex should be; no other grid a float or two off may read a normal there.
bool CGridRuns::GridBefore(const SalvageCandidate& c) const
{
    // (A full census does not know every vertex it never counted.)
    if (!c.haveBefore || m_vertexCensus.Full())
        return false;
    // The vertices right before the attribute word that others carry: all
    // three, or the last one or two after bytes that are neither a normal nor
    // a vertex any candidate has (where damage ended inside that record).
    // Bytes another record's first vertices are read as sit after its normal,
    // or after a vertex.
    int shown = 0;
    while (shown < 3 && m_vertexCensus.Count(VertexKey(c.before + 12 * (2 - shown))) >= 2)
        ++shown;
    if (shown == 0)
        return false;
    if (shown < 3) {
        const unsigned char* b = c.before + 12 * (2 - shown);
        if (UnitNormalAt(b) || ZeroNormalAt(b) || m_vertexCensus.Count(VertexKey(b)) != 0)
            return false;
    }
    unsigned char around[28];  // from 8 bytes before c
    std::memcpy(around, c.before + sizeof c.before - 8, 8);
    std::memcpy(around + 8, c.bytes, 20);
    // (Rule 15 g: c's own normal read a float early is no other grid's.)
    return !NormalNearby(around + 8, sizeof around - 8, !OwnNormalEarlyFewer(c));
}

// Rule 15 g: c's own normal reads a float before it (OwnNormalFloatEarly), and
// that reading carries fewer edges another candidate carries than c does: its
// vertices are c's coordinates turned, which only the readings of c's
// neighbours a float early carry, so it says nothing of c's grid.
bool CGridRuns::OwnNormalEarlyFewer(const SalvageCandidate& c) const
{
    if (!OwnNormalFloatEarly(c))
        return false;
    unsigned char around[4 + kRecord];
    std::memcpy(around, c.before + sizeof c.before - 4, 4);
    std::memcpy(around + 4, c.bytes, kRecord);
    SalvageCandidate early;
    EvaluateCandidate(around, 0, around + kRecord, 4, false, early);
    return !early.plausible || SharedEdges(m_edgeCensus, early) < SharedEdges(m_edgeCensus, c);
}

// Rule 5 j, weak: the record before c on its grid ended in a vertex c
// carries, so the damage ended before c's first bytes; the strict test keeps
// it, and the firm record after it proves the grid (rule 4).
bool CGridRuns::StripBefore(SalvageCandidate& c) const
{
    return DoubtsLive() && c.haveBefore && c.sharedEdges != 0 && LastVertexBefore(c) && StrictPasses(c)
        && !ProvedNearHead(c);
}

// Rule 5 l, weak: the record before c on its grid ended in c's attribute
// word, which the firm record after it carries too, so the damage ended
// before c's first bytes; that firm record proves the grid (rule 4).
bool CGridRuns::AttributeBeforeWeak(const SalvageCandidate& c, const SalvageCandidate& next) const
{
    return DoubtsLive() && c.sharedEdges != 0 && AttributeBefore(c, next) && !ProvedNearHead(c);
}

// Rule 5 j: the last bytes of the record before c on its grid (its last
// vertex's y and z, or z alone) are those of a vertex c carries: exporters
// that write strips and fans give consecutive facets shared vertices, and the
// damage ended before those bytes. Inserted junk is random and zeroing leaves
// zeros; a deletion's bytes before the cut read off their grid as misaligned
// floats, or, a whole number of floats off, as other floats of the records
// before it, where only a vertex's y and z can be c's own: those of the first
// or second vertex of a record whose normal then reads 26 or 38 bytes before
// c. Round numbers (a zero low half) coincide too easily: z alone must not be
// one, nor both y and z.
bool CGridRuns::LastVertexBefore(const SalvageCandidate& c) const
{
    if (!c.haveBefore)
        return false;
    const unsigned char* record = c.before;  // the 36 bytes of the record before: its vertices
    for (const unsigned char* b : {record, record + 12})
        if (UnitNormalAt(b) || ZeroNormalAt(b))
            return false;
    std::uint32_t y, z;
    std::memcpy(&y, record + 28, 4);
    std::memcpy(&z, record + 32, 4);
    const auto zero = [](std::uint32_t f) { return (f & 0x7FFFFFFFu) == 0; };
    const auto round = [](std::uint32_t f) { return (f & 0xFFFFu) == 0; };
    if (zero(z))
        return false;
    for (int v = 0; v < 3; ++v) {
        std::uint32_t vy, vz;
        std::memcpy(&vy, c.bytes + 16 + 12 * v, 4);
        std::memcpy(&vz, c.bytes + 20 + 12 * v, 4);
        if (vz == z && (!round(z) || (vy == y && !zero(y) && !round(y))))
            return true;
    }
    return false;
}

// The normal of c is exact and the strict test keeps it, and no record 4 or
// 8 bytes either side has an exact normal too (a plane's ghost grid, rule 14):
// rules 5 f and 8. (Before a firm record of c's grid, rule 15 c, such a record
// counts only where it shares an edge: on a flat plate the reading a float
// after a facet whose first vertex has x = 0 is an axis facet of its own, its
// vertices made of the facet's coordinates, whose edges nothing carries.)
bool CGridRuns::ExactWhole(SalvageCandidate& c, bool gridAfter) const
{
    if (!c.haveBefore)
        return false;
    DescribeNormal(c);
    return c.exact && c.strictPasses && !ProvedNear(c, false, false, gridAfter ? 1 : 0);
}

// Rule 8: shared vertices, and a normal that is zero (as some exporters write
// every normal) or of unit length, pointing anywhere, with no plausible record
// a float or two off that shares edges too (a plane's ghost grid).
bool CGridRuns::ByVertices(const SalvageCandidate& c) const
{
    if (!Firm(&c) || !c.haveBefore)
        return false;
    // A normal that points elsewhere (smoothed normals point anywhere) tells
    // nothing of where the record starts, so a reading a float off whose
    // normal strays from its vertices' (as a smoothed one does) is a rival too:
    // a wall's record is then a real record's ghost as likely as the other way.
    // A reading that shares fewer edges than c is c's ghost: on a plane, a
    // reading a float off turns the plane's coordinate and a vertex's two
    // others into vertices that other such readings carry now and then, where
    // the mesh's records carry every edge of c's.
    return !ProvedNear(c, true, !(c.direction || c.zeroNormal), SharedEdges(m_edgeCensus, c));
}

// Rule 8: a weak record one of whose edges another candidate carries, its
// normal along its vertices' (or zero, where every vertex of it is carried by
// another candidate: a zero normal tells nothing of them), with no reading a
// float or two off that rivals it.
bool CGridRuns::WeakByVertices(const SalvageCandidate& c) const
{
    if (!c.haveBefore)
        return false;
    const unsigned shared = SharedEdges(m_edgeCensus, c);
    // (A point, its three vertices one, as a facet collapsed in export is
    // written, has no edge: its normal, zero or a neighbour's, and its vertex,
    // which another candidate carries, are all it shows.)
    const bool point = Collapsed(c);
    const bool carried = (c.zeroNormal || point) && VerticesCarried(c);
    // (A zero normal before an edge others carry and a vertex of its own, off
    // the origin, as at an unwelded seam: twelve bytes off, a vertex at the
    // origin or zero junk reads as such a normal in front of a real record's
    // vertices, and that record shares edges too.)
    std::uint64_t keys[3];
    const bool seam = c.zeroNormal && shared != 0 && !carried && VertexKeys(c.bytes, keys) == 3 && !SharingTwelveOff(c);
    return ((shared != 0 && (c.direction || carried || seam)) || (point && carried))
        && !ProvedNear(c, true, false, shared);
}

// what, with kEveryEdgeShared where c is a line of three vertices whose three
// edges other candidates carry, and kLineCarried where they carry two at least
// (rule 11 d). (A sliver with two equal vertices has one edge: an upright
// facet's reading a float early is one, and its twin's reading carries that
// edge. Such a reading's first vertex begins with that facet's normal's last
// components, of at most unit size: a line of two whose first coordinate is
// larger is no such reading.)
std::uint32_t CGridRuns::EveryEdgeShared(std::uint32_t what, const SalvageCandidate& c) const
{
    if (!(what & kDegenerate))
        return what;
    const unsigned lineShared = c.edges == 3 ? SharedEdges(m_edgeCensus, c) : 0;
    // (So is a point whose vertex others carry.)
    const bool carried = c.edges == 3   ? lineShared == 3
        : c.edges == 1 && !Collapsed(c) ? SharedEdges(m_edgeCensus, c) == 1 && !FloatsBeginANormal(c.bytes + 12, 4)
                                        : Collapsed(c) && VerticesCarried(c);
    return what | (carried ? kEveryEdgeShared : 0) | (lineShared >= 2 ? kLineCarried : 0);
}

// c's three vertices are one.
bool CGridRuns::Collapsed(const SalvageCandidate& c)
{
    return c.edges == 0 && std::memcmp(c.bytes + 12, c.bytes + 24, 12) == 0
        && std::memcmp(c.bytes + 12, c.bytes + 36, 12) == 0;
}

// Rule 15 e: c is a sliver (two different vertices) with a unit normal, and
// the reading 4 bytes after it (the data has it) carries an edge another
// candidate carries and passes the strict test.
bool CGridRuns::SliverBeforeStrict(const SalvageCandidate& c) const
{
    if (c.zeroNormal || c.angle >= 0.0f || c.edges != 1 || c.afterBytes < 4)
        return false;
    // (The reading may look at the 4 bytes before it: c's own first ones.)
    unsigned char around[kRecord + 4];
    std::memcpy(around, c.bytes, kRecord);
    std::memcpy(around + kRecord, c.after, 4);
    SalvageCandidate near;
    EvaluateCandidate(around + 4, 4, c.after + 4, c.afterBytes - 4u, false, near);
    if (!near.plausible || SharedEdges(m_edgeCensus, near) == 0)
        return false;
    DescribeNormal(near);
    return near.strictPasses;
}

// Whether the reading 12 bytes before or after c is plausible and carries an
// edge another candidate carries.
bool CGridRuns::SharingTwelveOff(const SalvageCandidate& c) const
{
    unsigned char around[12 + kRecord + 12] = {};
    std::memcpy(around, c.before + sizeof c.before - 12, 12);
    std::memcpy(around + 12, c.bytes, kRecord);
    std::memcpy(around + 12 + kRecord, c.after, std::min<std::size_t>(12, c.afterBytes));
    for (const std::size_t at : {std::size_t{0}, std::size_t{24}}) {
        if (at > c.afterBytes + 12u)
            break;  // (the data ends before such a record would)
        SalvageCandidate near;
        EvaluateCandidate(around + at, at, around + at + kRecord, sizeof around - at - kRecord, false, near);
        if (near.plausible && SharedEdges(m_edgeCensus, near) != 0)
            return true;
    }
    return false;
}

// Whether a record 4 or 8 bytes either side of c has an exact normal (and,
// where sharing is not 0, carries that many edges another candidate carries
// too; or, with any, is plausible, carries sharing edges (one at least) that another
// candidate carries too and, unless strayToo, has a normal zero wherever its
// vertices' is, rule 15 a): c is then on a plane's
// ghost grid, or that record is on c's. (A reading a float off whose edges
// nothing else carries is no grid at all, nor a real record of a mesh.)
bool CGridRuns::ProvedNear(const SalvageCandidate& c, bool any, bool strayToo, unsigned sharing, bool head) const
{
    unsigned char around[8 + kRecord + 8];
    std::memcpy(around, c.before + sizeof c.before - 8, 8);
    std::memcpy(around + 8, c.bytes, kRecord);
    std::memcpy(around + 8 + kRecord, c.after, std::min<std::size_t>(8, c.afterBytes));
    for (const std::size_t at : {0, 4, 12, 16}) {
        if (at > 8u + c.afterBytes)
            break;  // (the data ends before such a record would)
        SalvageCandidate near;
        EvaluateCandidate(around + at, at, around + at + kRecord, sizeof around - at - kRecord, false, near);
        if (!near.plausible)
            continue;
        if (any) {
            // (A line a float off, an upright facet's reading a float early,
            // has a unit normal that fits nothing: no rival to a record whose
            // normal fits its vertices, or that the strict test keeps, rule 15 e.)
            if (!near.zeroNormal && near.angle < 0.0f) {
                if (c.direction && !c.strayComponent)
                    continue;
                SalvageCandidate described = c;
                if (StrictPasses(described))
                    continue;
            }
            // (Beside a normal that points along its vertices', one that is
            // zero or does too is a rival where it shares one edge fewer: a
            // plane's ghost grid is a grid too, short of a few edges at the
            // plane's border. A wall's reading a float early that carries one
            // edge where the record carries three is the record's ghost.
            // Beside a normal that points elsewhere, only the edges tell. The
            // plane turned turns its normals too: where c's points the way the
            // file's do, one that points the other way is no such grid, rule
            // 15 f.)
            const unsigned shared = SharedEdges(m_edgeCensus, near);
            // (Rule 15 g: beside a run's first record, its own normal read a
            // float early is no rival where it carries fewer edges.)
            if (head && at == 4 && OwnNormalFloatEarly(c) && shared < SharedEdges(m_edgeCensus, c))
                continue;
            const bool planeTurned = near.zeroNormal || c.zeroNormal || near.against == c.against
                || c.against != m_profile.PointsAgainst();
            if ((strayToo || !near.strayComponent) && shared != 0
                && (shared >= sharing
                    || (!strayToo && (near.direction || near.zeroNormal) && planeTurned && shared + 1 >= sharing)))
                return true;
            // (Rule 15 d: where c's normal has a stray component too, one that
            // fits its vertices more closely is a rival where it shares as
            // many edges.)
            if (!strayToo && c.strayComponent && near.strayComponent && near.angle < c.angle && shared != 0
                && shared >= std::min(sharing, 2u))
                return true;
            continue;
        }
        DescribeNormal(near);
        if (near.exact && (sharing == 0 || SharedEdges(m_edgeCensus, near) >= sharing))
            return true;
    }
    return false;
}

// Rule 15 b: a firm record (or a weak one that shares an edge and that the
// strict test keeps) whose normal is along its vertices' starts a run of its
// own 4 or 8 bytes after p, so the
// record at p may be its ghost: a float or two of junk right after the record
// before p put that record's first bytes where p's grid goes on, and the
// record before p proves nothing of p's first bytes.
bool CGridRuns::GhostOfRunAhead(std::uint64_t p)
{
    for (const std::uint64_t ahead : {p + 4, p + 8}) {
        SalvageCandidate* c = At(ahead);
        if (c && c->direction && !At(ahead - kRecord) && (Firm(c) || (c->shared != 0 && StrictPasses(*c))))
            return true;
    }
    return false;
}

// Rule 11 h: a firm record of another grid, whose run ends there after another
// firm record, ends inside the normal of the run's first record c, other
// than a float or two off (a plane's ghost grid ends there on every record;
// alone, a reading that takes junk for a vertex may be firm where vertices
// read as normals, as on a unit sphere): one of the two holds
// foreign bytes, and an exact normal proves nothing of bytes that may be the
// other's (an attribute word and a normal's zero components make an axis).
// So too where such a run ends before c, c's normal begins with t zero bytes,
// and zeros from before c reach back to t bytes after that run's end, where
// bytes not all zero stand that, followed by the rest of c's normal, read as
// a unit normal: zeros inserted after the first t bytes of c, which are
// still there. (Zeros inserted between two records leave nothing but zeros
// after the run's end, and c is whole.)
std::uint32_t CGridRuns::BorrowedPrefix(const SalvageCandidate& c)
{
    const std::uint64_t p = c.position;
    for (std::uint64_t end = p + 1; end < p + 12; ++end) {
        if (end == p + 4 || end == p + 8)
            continue;
        if (Firm(At(end - kRecord)) && Firm(At(end - 2 * kRecord)) && !At(end))
            return kBorrowedPrefix;
    }
    if (!c.haveBefore)
        return 0;
    const auto before = [&c, p](std::uint64_t at) { return c.before[sizeof c.before - (p - at)]; };
    for (const RunEnd& end : m_runEnds) {
        // (Its last record alone need be firm: the bytes rejoined are judged
        // with c's vertices, not that run's.)
        if (!end.lastFirm || end.at >= p || end.at + sizeof c.before < p)
            continue;
        // (The zeros before c, back from p to where they begin.)
        std::uint64_t zeros = p;
        while (zeros > end.at && before(zeros - 1) == 0)
            --zeros;
        // (Zeros inserted there stand before c too: where they begin at c, a
        // deletion may have left another record's first bytes before it.)
        const std::uint64_t t = zeros - end.at;  // the bytes not all zero after the run's end
        if (t == 0 || t >= 12 || zeros == p
            || std::any_of(c.bytes, c.bytes + t, [](unsigned char b) { return b != 0; }))
            continue;
        unsigned char rejoined[12];
        for (std::uint64_t k = 0; k < t; ++k)
            rejoined[k] = before(end.at + k);
        std::memcpy(rejoined + t, c.bytes + t, 12 - t);
        // (The original's normal, with its vertices: the strict test keeps
        // it, and no component is of the tiny sizes that a few bytes of junk
        // before zeros make.)
        unsigned char record[kRecord];
        std::memcpy(record, rejoined, 12);
        std::memcpy(record + 12, c.bytes + 12, kRecord - 12);
        SalvageCandidate x;
        EvaluateCandidate(record, 0, nullptr, 0, false, x);
        float n[3];
        std::memcpy(n, rejoined, sizeof n);
        // (A component the bytes from before make whole is one the file wrote:
        // a double's rounding residue is tiny too.)
        const bool tiny = t % 4 != 0 && n[t / 4] != 0.0f && std::fabs(n[t / 4]) < 0x1p-40f;
        // (Or, where the file's normals stray further from their vertices'
        // than the strict test lets through, one as close as theirs.)
        const bool fileLike = m_strongRecords >= kTightShown && x.angle >= 0.0f
            && x.angle <= m_profile.StrayLimit(0, 999) && x.unitOff >= 0.0f && x.unitOff <= m_profile.UnitLimit(0);
        if (!tiny && x.plausible && (StrictPasses(x) || fileLike))
            return kBorrowedPrefix | kInsertedZeros;
    }
    return 0;
}

// Rule 5 g: where the 4 bytes before c read as a count of records, the end of
// the data that many records from c on; 0 where there are no such bytes.
std::uint64_t CGridRuns::CountedEnd(const SalvageCandidate& c)
{
    if (!c.haveBefore)
        return 0;
    std::uint32_t count;
    std::memcpy(&count, c.before + sizeof c.before - 4, 4);
    return count == 0 ? 0 : c.position + std::uint64_t(kRecord) * count;
}

// Rule 5 i: junk was inserted into the record before c on its grid. Its first
// bytes follow the end of a run of another grid, its last ones come right
// before c, and joined again they make a record whose vertices the mesh's
// records carry (its last vertex's edges among them, which that run's end
// does not read): bytes that are not its own would not join so. An end
// joins only the first firm record exposed after it: only that one comes
// right after the junk.
bool CGridRuns::Glued(const SalvageCandidate& c) const
{
    if (!c.haveBefore)
        return false;
    for (const RunEnd& end : m_runEnds) {
        if (end.bytes == 0 || end.at + kRecord >= c.position)
            continue;  // (no byte of junk between)
        // (At least a byte of the last vertex from either side: the attribute
        // alone joins to any record, and vertices all from before c are rule
        // 5 e's, or the last record's before c on a plane's ghost grid.)
        for (std::size_t n = 3; n <= 13 && kRecord - n <= end.bytes; ++n) {
            unsigned char joined[kRecord];
            std::memcpy(joined, end.head, kRecord - n);
            std::memcpy(joined + kRecord - n, c.before + sizeof c.before - n, n);
            // (The bytes before c must change the last vertex of what follows
            // the end: a whole record there joins to itself.)
            bool changed = false;
            for (std::size_t k = kRecord - n; k < 48 && k < end.bytes; ++k)
                changed = changed || joined[k] != end.head[k];
            if (!changed)
                continue;
            if (m_vertexCensus.Count(VertexKey(joined + 36)) == 0)
                continue;
            SalvageCandidate x;
            EvaluateCandidate(joined, 0, nullptr, 0, false, x, false);
            if (!x.plausible || x.edges != 3)
                continue;
            // (Edge 0 is the first two vertices': that run's end may read it
            // too, so only a count beyond one shows another record's.)
            const auto carried = [&](unsigned e, unsigned least) {
                return (x.evidence >> e & 1) && m_edgeCensus.Count(x.edgeKeys[e]) >= least;
            };
            if (carried(0, 2) + carried(1, 1) + carried(2, 1) >= 2)
                return true;
        }
    }
    return false;
}

// Rule 6 c: after the normal NormalAfter proves, the 24 bytes after c hold a
// vertex other candidates carry (or one c carries): the first bytes of a
// record of c's grid.
// Read off their own grid, such bytes would have a vertex where the normal
// should be, or no vertex after it.
bool CGridRuns::VertexAfter(const SalvageCandidate& c) const
{
    return (c.afterBytes >= 24 && m_vertexCensus.Count(VertexKey(c.after + 12)) >= 2) || OwnVertexAfter(c)
        || WholeOwnVertexAfter(c);
}

// Rule 6 c: after that normal, the first floats of the next record's first
// vertex (as many as the damage left, one at least) are those of a vertex c
// carries, none zero and not all round (a zero low half): exporters that
// write strips and fans give consecutive facets shared vertices, where the
// census may no longer count that vertex twice once the damage took the
// records after. (Before a long zero run, rule 6 g judges what the zeros
// left.)
bool CGridRuns::OwnVertexAfter(const SalvageCandidate& c)
{
    if (c.zerosAfter)
        return false;
    const std::size_t floats = c.afterBytes < 16 ? 0 : std::min<std::size_t>((c.afterBytes - 12) / 4, 3);
    for (int v = 0; v < 3; ++v) {
        bool unround = false;
        for (std::size_t k = 0; k < floats; ++k) {
            std::uint32_t f;
            std::memcpy(&f, c.after + 12 + 4 * k, 4);
            if (std::memcmp(&f, c.bytes + 12 + 12 * v + 4 * k, 4) != 0 || (f & 0x7FFFFFFFu) == 0)
                break;
            unround = unround || (f & 0xFFFFu) != 0;
        }
        if (unround)
            return true;
    }
    return false;
}

// The bytes after c begin with a unit normal that is no counted vertex, and
// no unit normal reads a float or two off it, such as the ghost grid of a
// plane (rules 6 c, d). (A zero normal proves nothing: a vertex at the origin
// reads the same.)
bool CGridRuns::NormalAfter(const SalvageCandidate& c, const SalvageCandidate* prev) const
{
    // (A full census does not know every vertex it never counted.)
    if (c.afterBytes < 12 || m_vertexCensus.Full())
        return false;
    if (!UnitNormalAt(c.after))
        return false;
    // (After two zero normals a unit one is no strip's next record's: 12
    // bytes on, a unit sphere's vertices read as normals, and where the
    // damage took the records that carry the one there, no count shows it.)
    if (c.zeroNormal && prev && prev->zeroNormal)
        return false;
    // (A plane's records all carry its normal, and readings off the grid
    // count those bytes as a vertex: c's own normal, bit for bit, before a
    // whole vertex c carries is the next record's all the same, where it
    // points along c's vertices' normal and c's first bytes are vouched for.
    // 12 bytes on, a unit sphere's strip reads each vertex as a normal that
    // the next reading repeats, pointing nowhere near its vertices'.)
    const bool ownNormal = std::memcmp(c.after, c.bytes, 12) == 0;
    if (m_vertexCensus.Count(VertexKey(c.after)) != 0
        && !(ownNormal && c.direction && WholeOwnVertexAfter(c) && prev && FirstBytesVouched(c, *prev)))
        return false;
    // (Zeros after c's own normal, or after any axis normal, leave nothing
    // of a reading a float or two on: an axis normal before zeros reads as
    // one there whatever the grid.)
    std::uint64_t zeros = 0, minusZeros = 0;
    CountZeros(c.after, zeros, minusZeros);
    const bool axisNormal = UnitAxis(c.after) < 3 && zeros == 2;
    std::size_t readable = c.afterBytes;
    if (c.zerosAfter && (ownNormal || axisNormal))
        while (readable > 12 && c.after[readable - 1] == 0)
            --readable;
    // (A wall's normal after a last z and attribute of zero reads as a unit
    // normal a float early too; there the whole vertex after it must be one
    // c carries, as a strip's next record repeats it.)
    return !NormalNearAfter(c, readable)
        || (NormalOneFloatOn(c) && !NormalNearAfter(c, readable, false) && WholeOwnVertexAfter(c));
}

// Rule 6 c: the record before c on its grid carries two of c's vertices, bit
// for bit, or other candidates each of them (counted twice): damage inside c
// would have left a vertex of its own there.
bool CGridRuns::FirstBytesVouched(const SalvageCandidate& c, const SalvageCandidate& prev) const
{
    int carried = 0, counted = 0;
    for (int v = 0; v < 3; ++v) {
        const unsigned char* own = c.bytes + 12 + 12 * v;
        for (int w = 0; w < 3; ++w)
            if (std::memcmp(own, prev.bytes + 12 + 12 * w, 12) == 0) {
                ++carried;
                break;
            }
        counted += m_vertexCensus.Count(VertexKey(own)) >= 2 ? 1 : 0;
    }
    return carried >= 2 || counted == 3;
}

// Rule 6 c: c's zero normal, bit for bit, then a whole vertex c carries (first
// or second: a strip wound one way repeats it after a vertex of its own): in
// a file of zero normals the next record of a strip shows its grid so, where
// no unit normal reads a float or two off and no candidate counts those zeros
// as a vertex (a vertex at the origin reads as a zero normal), and its
// coordinates are of the file's sizes (a zero-normal plate's grid a byte off
// repeats its vertices too, with mantissa bytes for exponents). The record
// before c on its grid must carry two of c's vertices, bit for bit, or other
// candidates each of them: a ledge's grid a float off, past damage inside c,
// repeats c's last vertices after it too, and only those vouch for c's first
// bytes.
bool CGridRuns::ZeroNormalGridAfter(const SalvageCandidate& c, const SalvageCandidate* prev) const
{
    if (!c.zeroNormal || c.afterBytes < 24 || m_vertexCensus.Full() || std::memcmp(c.after, c.bytes, 12) != 0 || !prev)
        return false;
    if (!FirstBytesVouched(c, *prev))
        return false;
    // (A wall's quad is two records that share a diagonal; the next quad's
    // first record may start at the corner only the first half carries.)
    const unsigned char* corner = QuadCorner(c, *prev);
    const bool quadCornerAfter
        = prev->zeroNormal && corner && std::memcmp(c.after + 12, corner, 12) == 0 && !AllRound(corner);
    return m_vertexCensus.Count(VertexKey(c.after)) == 0 && !NormalNearAfter(c, c.afterBytes)
        && (WholeOwnVertexAfter(c) || WholeOwnVertexAfter(c, 24) || quadCornerAfter)
        && m_profile.UsualSizes().Usual(c.bytes);
}

// Rule 6 c: where prev and c carry two vertices each other carries, bit for
// bit, and their other two make a parallelogram with them (c's own corner is
// where the other three put it, to a few units in the last place), the
// corner only prev carries; null otherwise. Damage inside c's last vertex
// leaves a vertex made of two that no such quad has.
const unsigned char* CGridRuns::QuadCorner(const SalvageCandidate& c, const SalvageCandidate& prev)
{
    const auto vertex = [](const SalvageCandidate& r, int v) { return r.bytes + 12 + 12 * v; };
    int ownOfC = -1, ownOfPrev = -1, shared = 0;
    for (int v = 0; v < 3; ++v) {
        bool inPrev = false;
        for (int w = 0; w < 3; ++w)
            inPrev = inPrev || std::memcmp(vertex(c, v), vertex(prev, w), 12) == 0;
        if (inPrev)
            ++shared;
        else
            ownOfC = v;
    }
    for (int w = 0; w < 3; ++w) {
        bool inC = false;
        for (int v = 0; v < 3; ++v)
            inC = inC || std::memcmp(vertex(prev, w), vertex(c, v), 12) == 0;
        if (!inC)
            ownOfPrev = w;
    }
    if (shared != 2 || ownOfC < 0 || ownOfPrev < 0)
        return nullptr;
    float a[3], b[3], corner[3], own[3];
    const int first = ownOfC == 0 ? 1 : 0, second = ownOfC == 2 ? 1 : 2;
    std::memcpy(a, vertex(c, first), 12);
    std::memcpy(b, vertex(c, second), 12);
    std::memcpy(corner, vertex(prev, ownOfPrev), 12);
    std::memcpy(own, vertex(c, ownOfC), 12);
    for (int k = 0; k < 3; ++k) {
        const double expected = double(a[k]) + double(b[k]) - double(corner[k]);
        const double size = std::max({std::fabs(double(a[k])), std::fabs(double(b[k])), std::fabs(double(corner[k])),
                                      std::fabs(double(own[k]))});
        if (std::fabs(expected - double(own[k])) > 4 * size * 0x1p-23)
            return nullptr;
    }
    return vertex(prev, ownOfPrev);
}

// Whether every coordinate of the vertex at v is round (a zero low half).
bool CGridRuns::AllRound(const unsigned char* v)
{
    for (int k = 0; k < 3; ++k) {
        std::uint32_t f;
        std::memcpy(&f, v + 4 * k, 4);
        if ((f & 0xFFFFu) != 0)
            return false;
    }
    return true;
}

// Rule 6 c: the whole vertex after the next record's normal is one c carries,
// bit for bit, with a float that is not round (a zero low half). Read a
// float off, a record's bytes put mixed coordinates of two vertices there.
bool CGridRuns::WholeOwnVertexAfter(const SalvageCandidate& c, std::size_t at)
{
    if (c.afterBytes < at + 12)
        return false;
    for (int v = 0; v < 3; ++v) {
        const unsigned char* own = c.bytes + 12 + 12 * v;
        if (std::memcmp(c.after + at, own, 12) == 0 && !AllRound(own))
            return true;
    }
    return false;
}

// Rule 6 e: the fewer than 12 bytes after c, where the data ends, read as the
// first components of a normal: each whole float zero or of at most unit size
// (not subnormal), their squares' sum at most 1. The last bytes of a record,
// which a deletion near the end leaves there, are mostly a coordinate.
bool CGridRuns::NormalBegins(const SalvageCandidate& c)
{
    return FloatsBeginANormal(c.after, c.afterBytes);
}

// Rule 6 g: the long zero run after c starts less than 12 bytes after it, and
// the whole floats before it may begin a normal (as in rule 6 e).
bool CGridRuns::ZerosCutNormal(const SalvageCandidate& c)
{
    std::size_t start = c.afterBytes;
    while (start > 0 && c.after[start - 1] == 0)
        --start;
    return start < 12 && FloatsBeginANormal(c.after, start);
}

// Rule 6 f: the last vertex of c is one other candidates carry (counted
// twice): its bytes are the file's.
bool CGridRuns::LastVertexCarried(const SalvageCandidate& c) const
{
    return m_vertexCensus.Count(VertexKey(c.bytes + 36)) >= 2;
}

// Rule 1: zeros that ran from the last vertex's z on (its y intact) into a
// facet flat on z whose normal is that axis, exactly as some way gives it:
// had the original's z been another, no way would have given it an axis
// normal. Kept aside as a doubt the file's way vouches for, as zeroed first
// bytes are.
bool CGridRuns::LastZOnAxis(SalvageCandidate& c) const
{
    if (!c.needsLastVertex || !c.lastZOnly || !WaysCounted())
        return false;
    DescribeNormal(c);
    c.lastOnAxis = c.axisFacet && c.exactButZeroSigns && UnitAxis(c.bytes) == 2;
    return c.lastOnAxis;
}

// Rule 6 f: the last vertex of c is one other candidates carry, and no firm
// record of another grid starts inside it or the attribute: where one does,
// the damage ended there, and bytes of that record's normal (zeros, mostly)
// may have made a vertex of the mesh out of the first bytes of c's.
bool CGridRuns::LastVertexOwn(const SalvageCandidate& c)
{
    for (std::uint64_t q = c.position + 37; q < c.position + kRecord; ++q)
        if (Firm(At(q)))
            return false;
    return LastVertexCarried(c);
}

// Whether the strict test at the default precision keeps c.
bool CGridRuns::StrictPasses(SalvageCandidate& c) const
{
    DescribeNormal(c);
    return c.strictPasses;
}

// Rule 5 h: the strict test keeps c, its first component is at least 1/64 (or
// is -0), and its normal is as close to its vertices' and as near unit length as
// the file's strong records' (999 in 1000 of at least 256 so far, and within
// 2^-23, and two units in the last place of the first component): foreign
// bytes that reached only the first float's low bytes would
// show in its length or its direction, and those that reached more made a
// normal that misses by far. (Junk in a tiny component stays tiny; junk in
// the low bytes of -0 makes no ordinary number, and all four bytes of junk
// are 00 00 00 80 next to never.)
bool CGridRuns::TightStrict(SalvageCandidate& c) const
{
    if (m_strongRecords < kTightShown || !c.haveBefore || !StrictPasses(c))
        return false;
    float x;
    std::uint32_t bits;
    std::memcpy(&x, c.bytes, 4);
    std::memcpy(&bits, c.bytes, 4);
    // (A foreign low byte moves the first component by a whole number of its
    // units in the last place: within four of them a few in a hundred pass.)
    const float unit = std::fabs(x) >= 1.0f / 64 ? std::nextafter(std::fabs(x), 2.0f) - std::fabs(x) : 0.0f;
    const float tight = bits == 0x80000000u ? 1.0f / (1 << 23) : std::min(1.0f / (1 << 23), 4 * unit);
    // (-1 a byte early, after a zero byte, reads as -0 and then a tiny float
    // of its own last byte and a coordinate's low bytes: a component the
    // vertices' normal does not have.)
    if (bits == 0x80000000u && c.strayComponent)
        return false;
    // (No way of computing normals puts more than 1 on an axis: a foreign low
    // byte does.)
    std::uint32_t rest[2];
    std::memcpy(rest, c.bytes + 4, sizeof rest);
    if (((rest[0] | rest[1]) & 0x7FFFFFFFu) == 0 && std::fabs(x) > 1.0f)
        return false;
    return tight > 0.0f && c.angle >= 0.0f && c.angle <= std::min(tight, m_profile.StrayLimit(0, 999))
        && c.unitOff >= 0.0f && c.unitOff <= std::min(tight, m_profile.UnitLimit(0)) && !ProvedNearHead(c);
}

// The last bytes of a run's last record (rule 6).
CGridRuns::Tail CGridRuns::TailCheck(SalvageCandidate& cur) const
{
    DescribeNormal(cur);
    if (cur.zerosAfter)
        return Tail::Sound;  // rule 6 a
    // Beyond the attribute, a foreign byte would be in the last vertex.
    return Firm(&cur) || cur.exact ? Tail::IfFileAttribute : Tail::Doubtful;  // rule 6 b
}

// A weak record inside a run waits for a strong one after it (rule 4); some
// are doubts the file must vouch for (rule 11).
void CGridRuns::DecideWeak(Phase& phase, std::uint64_t p, const SalvageCandidate& cur, const SalvageCandidate* prev,
                           const SalvageCandidate* next)
{
    if (phase.pendingCount == 0) {
        phase.doubts.clear();
        phase.pendingAlong = true;
    }
    // (Rule 4: a normal that points nowhere near its vertices' proves nothing
    // of a run nothing anchored: 12 bytes on, a unit sphere's records read
    // its vertices as normals, and a shift by damage lines that ghost grid up
    // with real records after it. In a file whose own normals stray so, such
    // as one written with smoothed normals, the direction shows nothing.)
    phase.pendingAlong = phase.pendingAlong && (cur.direction || cur.zeroNormal || m_profile.NormalsStray());
    if (!DoubtsLive()) {
        // (Where the layout is intact only zeroed first bytes are in doubt,
        // rule 1.)
        if (cur.needsFileWay || cur.lastOnAxis)
            phase.doubts.push_back(DoubtOf(p, ZeroedPrefixDoubt(cur), cur));
        if (phase.pendingCount++ == 0)
            phase.pendingStart = p;
        return;
    }
    // (A splice sits between two real records of the mesh; a weak record
    // of an open or unwelded region mostly has weak neighbours.)
    // Where they are common, the file is made so; keeping them all would
    // cost memory in step with the records.
    m_manyWeakDoubts = m_manyWeakDoubts
        || (m_strongRecords >= kAngleSample && m_weakDoubts * 1000 >= m_strongRecords * kWeakDoubtsPerMille);
    // Once the file clearly has them (ghost grids' counted too), they
    // are no doubt: the file is not closed.
    m_openFile = m_openFile
        || (m_strongRecords >= kAngleSample && m_amidFirmAll * 1000 >= m_strongRecords * 2 * kAmidFirmPerMille);
    const bool lonely = !m_manyWeakDoubts && Lonely(cur);  // rule 11 f, g
    const bool betweenFirm = !m_openFile && !m_manyWeakDoubts && Firm(prev) && Firm(next);
    const bool longEdge = betweenFirm
        && LongEdgeAlone(cur, kSpliceEdge * std::max(LongestEdge(*prev), LongestEdge(*next)),
                         SharedEdgeBits(m_edgeCensus, cur));
    // (A deletion splices one record; the mesh's own long thin facets come
    // in clusters: two a firm record apart vouch for each other.)
    const bool clustered
        = longEdge && !lonely && phase.lastLongAmid != UINT64_MAX && p - phase.lastLongAmid <= 2 * kRecord;
    if (clustered)
        m_amidClustered.push_back(phase.lastLongAmid);
    if (longEdge && !lonely)
        phase.lastLongAmid = p;
    const bool amid = betweenFirm && (lonely || (longEdge && !clustered));
    const std::uint32_t what
        = m_profile.Doubts(cur, prev, next) | (amid ? kAmidFirm : 0) | (lonely ? kLonelyVertex : 0);
    if (what != 0)
        phase.doubts.push_back(DoubtOf(p, EveryEdgeShared(what, cur), cur));
    if (phase.pendingCount++ == 0)
        phase.pendingStart = p;
}

// What a strong record shows about its run and the file (rule 7 judges the
// file on its sure runs' records).
void CGridRuns::Learn(Phase& phase, SalvageCandidate& cur, bool headExposed, bool tailExposed)
{
    if (!tailExposed) {
        if (!phase.weight.haveAttribute) {
            phase.weight.haveAttribute = true;
            phase.weight.attribute = cur.Attribute();
        } else if (cur.Attribute() != phase.weight.attribute) {
            phase.weight.mixedAttributes = true;
        }
        if (phase.weight.latestInARow == 0 || cur.Attribute() != phase.weight.latestAttribute) {
            phase.weight.latestAttribute = cur.Attribute();
            phase.weight.latestInARow = 0;
        }
        ++phase.weight.latestInARow;
    }
    if (!headExposed) {
        ++(cur.zeroNormal ? phase.weight.zeroNormals : phase.weight.otherNormals);
        ++m_strongRecords;
        ++phase.weight.tally.strong;
        if (cur.angle >= 0.0f && cur.angle < 1.0f)
            ++(cur.against ? phase.weight.tally.against : phase.weight.tally.along);
        if (DoubtsLive()) {
            if (!cur.zeroNormal && !cur.proper)
                ++phase.weight.tally.degenerate;
            m_profile.Learn(cur, Firm(&cur));
        }
        // (Where the layout is intact they are worked out for this alone: past
        // the first records, one in kWaySample stands for the rest.)
        if (WaysCounted() && Firm(&cur) && cur.angle >= 0.0f
            && (DoubtsLive() || m_waysLooked++ < kWaysAll || m_waysLooked % kWaySample == 0)) {
            DescribeNormal(cur);
            ++phase.weight.tally.firm;
            for (int way = 0; way < 4; ++way)
                phase.weight.tally.ways[way] += cur.exactWays >> way & 1;
            if (cur.axisFacet) {
                ++phase.weight.tally.axisFacets;
                phase.weight.tally.axisExact += cur.exact;
                phase.weight.tally.axisSignless += cur.exactButZeroSigns;
                phase.weight.tally.axisFromOthers += cur.exactFromOthers;
                if (const std::uint8_t a = UnitAxis(cur.bytes); a < 3) {
                    ++phase.weight.tally.axisUnit[a];
                    phase.weight.tally.axisUnitExact[a] += cur.exact;
                    phase.weight.tally.axisUnitSignless[a] += cur.exactButZeroSigns;
                    phase.weight.tally.axisUnitFromOthers[a] += cur.exactFromOthers;
                    std::uint32_t unit;
                    std::memcpy(&unit, cur.bytes + 4 * a, 4);
                    ++phase.weight.tally.axisUnitBySign[2 * a + (unit >> 31)];
                    if (const std::uint8_t d = PlusZeroAxis(cur.bytes); d < 6)
                        ++phase.weight.tally.axisPlusZeros[d];
                    if (const std::uint8_t d = LastZeroPlus(cur.bytes); d < 6)
                        ++phase.weight.tally.axisLastPlus[d];
                }
            }
            CountZeros(cur.bytes, phase.weight.tally.zeroComponents, phase.weight.tally.minusZeros);
            if (cur.exactButZeroSigns && HasZeroComponent(cur.bytes)) {
                ++phase.weight.tally.signsShown;
                phase.weight.tally.signsExact += cur.exact;
                phase.weight.tally.signsFromOthers += cur.exactFromOthers;
            }
        }
    }
    m_profile.LearnSizes(cur);
}

// Decides the candidate at p once the one a grid step later is known.
void CGridRuns::Decide(std::uint64_t p)
{
    SalvageCandidate& cur = *At(p);
    SalvageCandidate* next = At(p + kRecord);
    const SalvageCandidate* prev = p >= kRecord ? At(p - kRecord) : nullptr;
    Phase& phase = m_phases[p % kRecord];

    // Rule 1. (Edges 1 and 2 are the last vertex's: b-c and c-a. Fewer zeros
    // to the end of the data than a record holds need only a last vertex that
    // others carry.)
    const auto zerosTook = [this](SalvageCandidate& c) {
        return (c.needsFileWay && !WaysCounted())
            || (c.needsLastVertex && (c.sharedEdges & 6) != 6 && !(c.shortZeroEnd && LastVertexCarried(c))
                && !LastZOnAxis(c))
            || (c.needsFirstVertex && (c.sharedEdges & 5) == 0);
    };
    if ((cur.needsZeroStyle && !(next && next->zeroNormal)) || zerosTook(cur)) {
        if (phase.open)
            CloseRun(phase);
        return;
    }
    // (A next record that zeros took is none: the run ends here, on the zeros
    // it runs into, rules 4 and 6 a.)
    if (next && zerosTook(*next))
        next = nullptr;
    const bool inRun = phase.open;                                           // the run holds p - 50
    const bool gridBefore = !inRun && p != kFirstRecord && GridBefore(cur);  // rule 5 e
    if (!phase.open) {
        phase.open = true;
        phase.start = p;
        phase.startAfterZeros = cur.zerosBefore && !cur.prefixZeroed;
        phase.countedEnd = p != kFirstRecord ? CountedEnd(cur) : 0;
        // (Rule 5 f: after zeros, which shift nothing, an exact normal proves the
        // whole record; junk bytes make no such normal. Rule 15 c: so it does
        // before a firm record, where a deletion took its neighbours, and so
        // does a normal as tight as the file's, rule 5 h.)
        // (Rules 1, 4: zeros that reached no byte of it but its normal's first
        // ones leave it on the grid too; the file judges those bytes.)
        phase.anchored = p == kFirstRecord
            || (cur.zerosBefore && (ZeroBorder(cur) || (!cur.prefixZeroed && ExactWhole(cur)))) || gridBefore
            || (!cur.prefixZeroed && Firm(next) && (ExactWhole(cur, true) || (!Firm(&cur) && TightStrict(cur))))
            || (cur.zerosBefore && !cur.prefixZeroed && Firm(next) && WeakAfterZeros(cur))
            || (!Firm(&cur) && Firm(next) && (StripBefore(cur) || AttributeBeforeWeak(cur, *next)));
    }
    if (p == kFirstRecord) {
        // The header ends here, whatever its bytes looked like on this grid.
        phase.anchored = true;
        phase.pendingCount = 0;
        phase.storedEnd = CountedEnd(cur);
    }
    ++phase.weight.length;
    const bool atDataEnd = m_facts.atEnd && p + kRecord == m_facts.dataEnd;
    const bool runEnds = !next && !atDataEnd;
    const bool last = runEnds || atDataEnd;
    if (runEnds && phase.anchored && phase.weight.length >= 2) {
        // (Junk inserted into the last vertex or the attribute of the record
        // after it leaves that record's first bytes after it; junk inserted
        // into its own, its own first bytes.)
        RunEnd& after = m_runEnds[m_runEndNext++ % std::size(m_runEnds)];
        after.at = p + kRecord;
        after.bytes = cur.afterBytes;
        after.lastFirm = Firm(&cur);
        after.firm = after.lastFirm && Firm(prev);
        std::memcpy(after.head, cur.after, cur.afterBytes);
        if (!Firm(&cur)) {
            RunEnd& own = m_runEnds[m_runEndNext++ % std::size(m_runEnds)];
            own.at = p;
            own.bytes = sizeof own.head;
            own.firm = own.lastFirm = false;
            std::memcpy(own.head, cur.bytes, sizeof own.head);
        }
    }

    const bool strong = Firm(&cur) || (Soup(&cur) && ((inRun && Soup(prev)) || Soup(next)));  // rules 2, 3
    const bool headExposed = !inRun && p != kFirstRecord;
    // (Rule 15 b: after a run's first record alone, the record before proves
    // nothing of the first bytes. What it shows of the file is learnt as
    // before.)
    const bool headUnprovedByGhost = !headExposed && inRun && phase.start + kRecord == p && GhostOfRunAhead(p);
    const bool headUnproved = headExposed || headUnprovedByGhost;
    // At the end of the data nothing followed that could have overwritten the
    // record, unless zeroing reached the end (an intact layout is kept as it is).
    const bool tailExposed = runEnds || (atDataEnd && cur.bytes[kRecord - 1] == 0 && !m_facts.intactLayout);
    // Rule 4: zeros that reached no byte but the attribute's end the run.
    // (Rule 1: so do zeros that took its last z, which its axis normal fixes.)
    const bool zerosEndRun
        = runEnds && !strong && (cur.zerosAfter || cur.attributeZeroed || cur.lastOnAxis) && ZeroBorder(cur);
    // Rule 6 c: the grid goes on after it; damage began in the next record.
    const bool normalAfter = runEnds && NormalAfter(cur, prev);
    const bool gridAfter = (normalAfter && VertexAfter(cur)) || (runEnds && ZeroNormalGridAfter(cur, prev));
    // Rule 6 g: zeros that start in the next record of its grid took what
    // would show it (c); what is left of its normal shows the grid going on,
    // and zeroing shifted nothing.
    // (So where the zeros start in its attribute, or hold its last z alone,
    // which its axis normal fixes, rule 1: they start no later than right
    // after it would.)
    const bool zerosCutNext = runEnds && !strong
        && ((cur.zerosAfter && ((normalAfter && !gridAfter) || ZerosCutNormal(cur)))
            || (DoubtsLive() && (cur.attributeZeroed || cur.lastOnAxis)));
    // Rule 6 i: the next record's normal is its own, a plane's, bit for bit;
    // the damage began right after it.
    const bool ownNormalNext
        = runEnds && !strong && !gridAfter && cur.direction && OwnNormalNext(cur) && StrictPasses(cur);
    // Rule 6 d: the data ends inside the next record of its grid, past that
    // record's normal. (Weak, its normal is judged as inside a run, rule 11.)
    // Rule 6 e: too few bytes after it to show that normal, but what there is
    // may begin one. (Weak, its normal is judged as in d.)
    // (In a file of zero normals, the record's own zero normal, whole, to the
    // end shows no less than fewer of its zeros would.)
    const bool ownZeroNormalToEnd
        = cur.zeroNormal && cur.afterBytes == 12 && std::memcmp(cur.after, cur.bytes, 12) == 0;
    const bool shortTail = cur.dataEndsAfter && (cur.afterBytes < 12 || ownZeroNormalToEnd) && NormalBegins(cur);
    const bool cutOffEnd = !strong && cur.dataEndsAfter && phase.anchored && (normalAfter || shortTail);
    // Rule 6 f: its last vertex is one other records carry, so only its
    // attribute may be the damage's, and its normal is its vertices'. (A
    // plane's ghosts carry each other's vertices too.)
    // Rule 6 h: so with a zero normal, where an edge of that vertex is
    // carried too and no reading 12 bytes either side shares an edge (zeros
    // inserted before a record read as such a record's normal and first
    // vertex). An edge to the first vertex alone proves nothing of a second
    // vertex at the origin.
    const bool lastVertexShown = runEnds && !strong && LastVertexOwn(cur)
        && (StrictPasses(cur)
            || (cur.zeroNormal && ((cur.sharedEdges & 2) != 0 || ((cur.sharedEdges & 4) != 0 && !MiddleAtOrigin(cur)))
                && cur.haveBefore && !SharingTwelveOff(cur)))
        && cur.haveBefore && !ProvedNear(cur, true);
    // (A run that reaches the end of the data shows where the file was cut off,
    // past the last whole record.)
    m_cutShown = m_cutShown || (runEnds && cur.dataEndsAfter && inRun && phase.anchored);

    // (Rule 4: the end of the data proves the grid of weak records nothing
    // anchored before it, as a firm record would; the last one is then a run's
    // last at the end of the data.)
    if (atDataEnd && !strong && AcceptUnanchored(phase, p)) {
        phase.anchored = true;
        phase.pendingCount = 0;
    }
    // Rule 8: alone on its grid (what comes before it in its run is not
    // kept), a weak record proves itself by an exact normal the strict test
    // keeps.
    const bool aloneExact = !strong && (!inRun || !phase.anchored) && !Firm(next) && ExactWhole(cur);
    // Where the file shows nothing, by an edge others carry and its normal
    // (rule 8); it anchors nothing, not being the run's. (In the first record
    // slot it is alone where nothing follows it on its grid.)
    const bool aloneShared = !strong && !aloneExact && (!phase.anchored || (p == kFirstRecord && !next)) && !Firm(next)
        && WeakByVertices(cur);
    // Rule 4: inside a run, after a strong record or an anchor, an exact normal
    // proves a weak record as shared edges would, so no strong record need
    // follow it (where the damage took its neighbours and the run ends on junk).
    // (Only where the layout is not intact, and only a normal with no zero in
    // its last two components: moving a vertex along an axis the normal has no
    // component on leaves it exact, and a splice's last bytes are the last
    // vertex's y and z.)
    const bool exactInRun = !strong && inRun && phase.anchored && DoubtsLive() && cur.exact && !Firm(next)
        && NoZeroAfterFirst(cur) && ExactWhole(cur);
    // Rule 5 c, weak: a zero first record whose first vertex is on an edge
    // another candidate carries (the damage ended before its vertices), before
    // a firm proper record with a zero normal, in a file that writes zero
    // normals: its zero normal is the file's whatever bytes made it.
    const bool weakZeroHead = !strong && headExposed && DoubtsLive() && cur.zeroNormal && (cur.sharedEdges & 5) != 0
        && Firm(next) && next->zeroNormal;
    if (weakZeroHead)
        DescribeNormal(*next);
    if (weakZeroHead && next->proper) {
        Accept(phase, p, 1, kNeedsZeroNormalFile);
        ++phase.weight.tally.weak;
        phase.anchored = true;
        phase.pendingCount = 0;
        return;
    }
    // (Rule 4: before any anchor, such a record waits with the run's weak
    // records too, in case a firm record follows them.)
    const bool keepPending = aloneShared && !phase.anchored;
    if (keepPending)
        DecideWeak(phase, p, cur, prev, next);
    if (!strong && !aloneExact && !aloneShared
        && !((atDataEnd || zerosEndRun || gridAfter || cutOffEnd || lastVertexShown || exactInRun || zerosCutNext
              || ownNormalNext)
             && phase.anchored)) {
        if (!last) {
            if (cur.needsFileWay || cur.lastOnAxis)
                DescribeNormal(cur);
            DecideWeak(phase, p, cur, prev, next);
            // (Rule 4: where no strong record comes after it, the run may end
            // on it as on a run's last record, rules 6 c and f, whatever
            // plausible bytes follow it on its grid: a splice that starts with
            // the next record's first bytes, or junk.)
            if (phase.anchored && cur.haveBefore) {
                const bool grid = (NormalAfter(cur, prev) && VertexAfter(cur)) || ZeroNormalGridAfter(cur, prev);
                if (grid || (LastVertexOwn(cur) && StrictPasses(cur) && !ProvedNear(cur, true))) {
                    phase.endAt = p;
                    phase.endNeeds = grid ? 0 : kNeedsFileAttribute | kPassesStrict;
                    phase.endAttribute = cur.Attribute();
                }
            }
        } else {
            // Rule 6 j: the run from the first record slot ends where the
            // stored count says the file's records end, and the data goes
            // on: the first of two files joined, if a second file's header
            // proves itself right after it (its count ends its run, rule 5 g).
            if (runEnds && phase.anchored && phase.pendingCount == 0 && phase.storedEnd == p + kRecord
                && !cur.zerosAfter && !cur.attributeZeroed && !cur.needsLastVertex) {
                CountedTail& tail = m_countedTail;
                tail = CountedTail{};
                tail.at = p;
                tail.attribute = cur.Attribute();
                tail.needs = kNeedsFileAttribute | (StrictPasses(cur) ? kPassesStrict : 0);
                if (DoubtsLive())
                    if (const std::uint32_t what = m_profile.Doubts(cur, prev, next)) {
                        tail.haveDoubt = true;
                        tail.doubt = DoubtOf(p, EveryEdgeShared(what, cur), cur);
                    }
            }
            CloseRun(phase);
        }
        return;
    }
    if (strong)
        Learn(phase, cur, headExposed, tailExposed);
    const Head head = strong && headUnproved && !gridBefore ? HeadCheck(cur, next) : Head::Sound;
    // (Rule 5 i: a run's end joins only the first firm record exposed after it.)
    if (headExposed && Firm(&cur))
        for (RunEnd& end : m_runEnds)
            end.bytes = end.at + kRecord < p ? 0 : end.bytes;
    if (head == Head::Doubtful) {
        // Its shared vertices still prove the grid; only its first bytes are in
        // doubt (rule 9). (But a sliver whose unit normal fits nothing, a float
        // before a record the strict test keeps, is that record's reading: an
        // upright facet's a float early, rule 15 e.)
        if (SliverBeforeStrict(cur)) {
            phase.pendingCount = 0;
            CloseRun(phase);
            return;
        }
        // (Rule 15 b: where the run's second record is the ghost of a run a
        // float or two ahead, the run's first record, weak, is alone: its
        // shared vertices and its normal prove it as they prove any record
        // alone, rule 8.)
        phase.ghostSecond = phase.ghostSecond || headUnprovedByGhost;
        SalvageCandidate* first = headUnprovedByGhost && phase.pendingCount == 1 && phase.pendingStart + kRecord == p
            ? At(phase.pendingStart)
            : nullptr;
        if (first && !Firm(first) && WeakByVertices(*first)) {
            Accept(phase, phase.pendingStart, 1, kVerticesOnly | kNeedsFileAttribute | kPassesStrict,
                   first->Attribute());
            if (DoubtsLive()) {
                DescribeNormal(*first);
                if (const std::uint32_t what = m_profile.Doubts(*first, nullptr, &cur))
                    m_doubts.Add(DoubtOf(phase.pendingStart, EveryEdgeShared(what, *first), *first));
            }
        }
        Accept(phase, p, 1, kBlocker);
        phase.anchored = true;
        phase.pendingCount = 0;
        if (last)
            CloseRun(phase);
        return;
    }
    Tail tail = tailExposed && !gridAfter ? TailCheck(cur) : Tail::Sound;
    // (At the end of the data, zeroing that reached the end but not the last
    // vertex's last byte left only the attribute in doubt.)
    const bool attributeAtEnd = atDataEnd && cur.bytes[kRecord - 3] != 0;
    if ((zerosEndRun || cutOffEnd || lastVertexShown || aloneShared || attributeAtEnd) && tail == Tail::Doubtful)
        tail = Tail::IfFileAttribute;  // (only the attribute may be zeroing's, or the cut's)
    // (Rule 6 g: where nothing else proves a weak record, its attribute needs
    // the file's.)
    if ((zerosCutNext || ownNormalNext)
        && !(atDataEnd || zerosEndRun || gridAfter || cutOffEnd || lastVertexShown || exactInRun))
        tail = Tail::IfFileAttribute;
    if (phase.anchored && phase.pendingCount != 0)
        AcceptPending(phase);
    else if (Firm(&cur) || aloneExact)
        AcceptUnanchored(phase, p);
    // (A record alone between junk bytes: rule 8.)
    const bool alone = head == Head::IfNoSureRun && !Firm(next);
    // (The header ends before the first record: there what proves its normal,
    // where no run is sure, is its direction.)
    const bool byVertices
        = head == Head::IfNoSureRunByVertices || (p == kFirstRecord && strong && !cur.strictPasses && ByVertices(cur));
    const std::uint8_t needs = (head == Head::IfZeroNormalFile ? kNeedsZeroNormalFile : 0)
        | (head == Head::IfNoSureRun ? kStrictOnly : 0) | (alone ? kAlone : 0)
        | (head == Head::IfNoSureRun && TightStrict(cur) ? kStrictTight : 0)
        | (head == Head::IfNoSureRunByVertices || aloneShared ? kVerticesOnly : 0)
        | (tail == Tail::IfFileAttribute ? kNeedsFileAttribute : 0)
        | (tail == Tail::IfFileAttribute && (cur.strictPasses || byVertices || aloneShared || ByVertices(cur))
               ? kPassesStrict
               : 0)
        | (tail == Tail::Doubtful ? kBlocker : 0);
    if (strong || tail != Tail::Doubtful) {
        Accept(phase, p, 1, needs, cur.Attribute());
        // (Where the layout is intact, only zeroed first bytes are in doubt.)
        if (DoubtsLive() || cur.needsFileWay || cur.lastOnAxis)
            DescribeNormal(cur);
        // (Weak, proved by its normal: a vertex no other candidate has is a
        // doubt as in a run's weak records, rule 11 g. An exact normal proves
        // nothing of a coordinate along which it has no component, such as the
        // bytes a splice brought into a flat facet's last vertex.)
        const bool lonely = exactInRun && DoubtsLive() && !m_manyWeakDoubts && Lonely(cur);
        if (exactInRun) {
            ++phase.weight.tally.weak;
            m_weakDoubts += lonely;
        }
        // (Rule 11 h: first bytes an exact normal proved that may be another
        // grid's record's are proved only by the file's way, as zeroed ones.)
        const std::uint32_t borrowed
            = DoubtsLive() && strong && headUnproved && !gridBefore && cur.exactButZeroSigns && !cur.zerosBefore
            ? BorrowedPrefix(cur)
            : 0;
        if (const std::uint32_t what = (DoubtsLive() ? m_profile.Doubts(cur, prev, next) : ZeroedPrefixDoubt(cur))
                | (lonely ? kLonelyVertex : 0)
                | (borrowed ? borrowed | (cur.axisFacet && cur.exactWays == 0xF ? kAxisExact : 0) : 0))
            m_doubts.Add(DoubtOf(p, EveryEdgeShared(what, cur), cur));
        if (head == Head::IfSignsFromOthers) {
            phase.signsDoubt = true;
            phase.firstSigns = DoubtOf(p, kSignsFromOthers, cur);
        }
    }
    if (!keepPending)
        phase.pendingCount = 0;
    phase.anchored = !aloneShared;
    if (last)
        CloseRun(phase);
}

}  // namespace kalvo::salvage

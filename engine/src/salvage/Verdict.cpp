// What the whole file vouches for: the records kept on conditions (an exposed
// end, a doubt) are written only where the file's sure runs show that it was
// written so (rules 7, 8, 11).
#include "salvage/ScanStages.h"

#include <algorithm>
#include <unordered_map>

namespace kalvo::salvage {
namespace {

// Weak records per thousand strong ones that show a mesh not closed.
constexpr std::uint64_t kClosedPerMille = 10;
// Firm records whose vertices share a coordinate that show how the file writes
// their normals (rule 1).
constexpr std::uint64_t kAxisFacetsShown = 256;
// Fewer show it too where every one of them does: a small file has few. Half
// as many, where every way of computing the record's normal gives its zeros
// as +0 too: both ways of writing them would have written +0 then.
constexpr std::uint64_t kAxisFacetsAllShown = 32;

// Whether all of n such records but those missing show how the file writes
// them: all but one in a thousand of many, or every one of a few.
bool AxisFacetsShow(std::uint64_t n, std::uint64_t missing, bool computedToo)
{
    if (n >= kAxisFacetsShown)
        return Rare(missing, n, 1);
    return n >= (computedToo ? kAxisFacetsAllShown / 2 : kAxisFacetsAllShown) && missing == 0;
}

// Whether x keeps its records without conditions and its run is not counted
// yet: what the file is like is judged on such runs, each once, not on ghost
// grids that lost their bytes (rule 7).
bool NewSureRun(const Stretch& x, std::vector<bool>& counted)
{
    if (x.needs != 0 || x.run >= counted.size() || counted[x.run])
        return false;
    counted[x.run] = true;
    return true;
}

void AddTally(Tally& file, const Tally& t)
{
    file.strong += t.strong;
    file.weak += t.weak;
    file.amidFirm += t.amidFirm;
    file.degenerate += t.degenerate;
    file.along += t.along;
    file.against += t.against;
    file.firm += t.firm;
    for (int way = 0; way < 4; ++way)
        file.ways[way] += t.ways[way];
    file.axisFacets += t.axisFacets;
    file.axisExact += t.axisExact;
    file.axisSignless += t.axisSignless;
    file.axisFromOthers += t.axisFromOthers;
    for (int a = 0; a < 3; ++a) {
        file.axisUnit[a] += t.axisUnit[a];
        file.axisUnitExact[a] += t.axisUnitExact[a];
        file.axisUnitSignless[a] += t.axisUnitSignless[a];
        file.axisUnitFromOthers[a] += t.axisUnitFromOthers[a];
    }
    for (int d = 0; d < 6; ++d) {
        file.axisUnitBySign[d] += t.axisUnitBySign[d];
        file.axisPlusZeros[d] += t.axisPlusZeros[d];
        file.axisLastPlus[d] += t.axisLastPlus[d];
    }
    file.zeroComponents += t.zeroComponents;
    file.minusZeros += t.minusZeros;
    file.signsShown += t.signsShown;
    file.signsExact += t.signsExact;
    file.signsFromOthers += t.signsFromOthers;
}

// The way of computing normals that all the sure runs' firm records but one in
// a thousand (or one) came out of; -1 where none did. (A ghost grid of a plane
// reads the vertices with the axes turned: its normals come out of no way, and
// it keeps no sure run.)
int FileWay(const Tally& file)
{
    int best = 0;
    for (int way = 1; way < 4; ++way)
        if (file.ways[way] > file.ways[best])
            best = way;
    return file.firm != 0 && Rare(file.firm - file.ways[best], file.firm, 1) ? best : -1;
}

// A closed, welded mesh has hardly any weak records and none with a vertex of
// its own: there, those are the splices (rule 11 f). (An open mesh's corners
// have such vertices, and so have meshes with unwelded or T-shaped seams. A
// file cut off inside a record lost the neighbours of the records on the cut's
// border in the mesh: what is left is open.)
bool ClosedFile(const Tally& file, const CGridRuns& runs)
{
    return !runs.OpenFile() && !runs.CutShown() && !runs.ManyWeakDoubts()
        && Rare(file.weak, file.strong, kClosedPerMille) && Rare(file.amidFirm, file.strong, kAmidFirmPerMille);
}

// The records in doubt that the file does not vouch for (rule 11), into dropped.
// Nothing was spliced where the layout is intact: there only zeroed first bytes
// are in doubt (rule 1).
void DropDoubts(const Tally& file, bool shown, bool closedFile, const ScanEvidence& evidence,
                const std::vector<std::uint64_t>& spliced, CPositionSet& dropped)
{
    const CSpillArray<Doubt>& doubts = evidence.runs.Doubts();
    if (doubts.Size() == 0)
        return;
    const CFileProfile& profile = evidence.profile;
    const float strayLimit = profile.StrayLimit(kAngleMargin, 999), aloneLimit = profile.StrayLimit(kAngleMargin, 990);
    const float unitLimit = profile.UnitLimit(kUnitMargin);
    const int exactWay = profile.ExactWay(1);
    // A file whose normals all point one way (but one in a thousand) wrote none
    // the other way. (A file with no sure run, every record alone between junk,
    // shows no way at all: rule 8.)
    const bool alongOnly = shown && Rare(file.against, file.along + file.against, 1);
    const bool againstOnly = shown && Rare(file.along, file.along + file.against, 1);
    const int fileWay = FileWay(file);
    // (Rule 1: where all the sure runs' firm records whose vertices share a
    // coordinate but one in a thousand carry that axis as their normal, so
    // did the original of such a record whose first bytes zeroing reached.)
    const bool axisFile
        = file.axisFacets >= kAxisFacetsShown && Rare(file.axisFacets - file.axisExact, file.axisFacets, 1);
    // (So in a file that writes every zero as +0, whatever sign the arithmetic
    // gives, where they carry it but for the signs of its zeros.)
    const bool zerosPlus = file.zeroComponents >= CFileProfile::kZerosShown && file.minusZeros == 0;
    const bool axisFileZerosPlus = file.axisFacets >= kAxisFacetsShown
        && Rare(file.axisFacets - file.axisSignless, file.axisFacets, 1) && zerosPlus;
    // (Zeroing that left a 1 on an axis could have taken only tiny components
    // from such a normal: where the axis facets whose normal has a 1 on that
    // axis all carry it, so did the original, whatever the file's other axis
    // facets carry, such as a double's rounding residue on its walls.)
    enum Carried { kExactly, kButSigns, kFromOthers };
    const auto unitAxisCarry = [&](std::uint8_t a, Carried how) {
        const std::uint64_t n = a < 3 ? file.axisUnit[a] : 0;
        const std::uint64_t carried = a >= 3 ? 0
            : how == kExactly                ? file.axisUnitExact[a]
            : how == kButSigns               ? file.axisUnitSignless[a]
                                             : file.axisUnitFromOthers[a];
        return n >= kAxisFacetsShown && Rare(n - carried, n, 1);
    };
    // (An exporter that takes the edges from the other vertices to the first,
    // v1 - v2 and v1 - v3, gets the same normals but for the signs of their
    // zeros: where the axis facets all carry those signs, and not the ones
    // the edges the other way give, so did the original.)
    const bool axisFileFromOthers = file.axisFacets >= kAxisFacetsShown
        && Rare(file.axisFacets - file.axisFromOthers, file.axisFacets, 1) && !axisFile;
    // (Some files write an axis normal's zeros as +0 by its direction, whatever
    // sign a way of computing it gives: where the axis facets whose normal has
    // that 1, of that sign, all carry +0 on the other axes, so did the
    // original of such a record whose zeros are +0.)
    const auto plusZerosFile = [&](std::uint8_t d, bool computedToo) {
        const std::uint64_t n = d < 6 ? file.axisUnitBySign[d] : 0;
        return AxisFacetsShow(n, n - (d < 6 ? file.axisPlusZeros[d] : 0), computedToo);
    };
    // (Where zeroing took only the first of the two zeros, and left the
    // other's sign, +0: some files write an axis normal's two zeros with one
    // sign, whatever signs the ways give. Where the axis facets of its
    // direction whose last zero is +0 all carry +0 on the first axis too, so
    // did the original.)
    const auto lastPlusFile = [&](std::uint8_t d, bool computedToo) {
        const std::uint64_t n = d < 6 ? file.axisLastPlus[d] : 0;
        return AxisFacetsShow(n, n - (d < 6 ? file.axisPlusZeros[d] : 0), computedToo);
    };
    const auto unitAxisFile = [&](std::uint8_t a, Carried how) {
        return unitAxisCarry(a, how) && (how != kButSigns || zerosPlus)
            && (how != kFromOthers || !unitAxisCarry(a, kExactly));
    };
    // (Rule 5 a: a file whose firm records all carry the signs of zero the
    // edges taken from the other vertices give, and not all those of the
    // edges taken the other way, takes them so.)
    const bool signsFromOthers = file.signsShown >= CFileProfile::kZerosShown
        && Rare(file.signsShown - file.signsFromOthers, file.signsShown, 1)
        && !Rare(file.signsShown - file.signsExact, file.signsShown, 1);
    const auto isSpliced = [&](const Doubt& d) {  // g
        return (d.what & kLonelyVertex) && std::binary_search(spliced.begin(), spliced.end(), d.at);
    };
    const auto unvouched = [&](const Doubt& d) {
        // (A normal some way gives bit for bit from the vertices is theirs,
        // however far float rounding turned or stretched it: a splice's normal
        // comes out of no way. Rule 11 c still asks for the file's way.)
        const bool computed = d.exactWays != 0;
        // (A file that shows no angle, length or way of computing normals judges
        // no record on them: what its few sure runs hold is chance, and a record
        // whose exact normal proved it is computed some other way than they were.)
        const bool judged = shown;
        // (A thin facet's normal computed before its vertices were rounded to
        // floats strays as far as the rounding turns it: a splice's does not,
        // but for a vertex of its own.)
        const bool rounded = (d.what & kRoundingTurn) && !(d.what & kLonelyVertex);
        // (A weak record between firm ones with a vertex of its own that is
        // made of two real ones at no cut is no splice: rule 11 f; one made so
        // is dropped as g drops it.)
        return ((d.what & kAmidFirm) && closedFile && !(d.what & kLonelyVertex) && !evidence.runs.AmidClustered(d.at))
            ||                                                 // f
            isSpliced(d) ||                                    // g
            ((d.what & kAgainst) && alongOnly && !rounded) ||  // e
            ((d.what & kAlong) && againstOnly && !rounded) ||  // e
            ((d.what & kStrays) && !computed && !rounded && judged
             && d.angle > ((d.what & kStraysAlone) ? aloneLimit : strayLimit))
            ||                                                                           // a
            ((d.what & kUnitStrays) && !computed && judged && d.unitOff > unitLimit) ||  // b
            ((d.what & kDegenerate) && !(d.what & (judged ? kLineCarried : kEveryEdgeShared)) && file.degenerate <= 1)
            ||                                                                                   // d
            ((d.what & kInexact) && judged && exactWay >= 0 && !(d.exactWays >> exactWay & 1));  // c
    };
    doubts.ForEach([&](const Doubt& d) {
        // (Rules 1 and 11 h: first bytes that zeroing may have written, or that
        // may be another record's, are proved only by the file's way; zeros
        // inserted into them are looked for only where the file shows its
        // normals. Rule 5 a: zero signs taken from the other vertices are
        // vouched for by the file's way of taking edges, or, for an axis
        // normal with +0 on the other axes, by the file's facets of its
        // direction, as zeroed first bytes are. Of the rest, what strict mode
        // keeps is dropped only on a showing.)
        if (((d.what & (kZeroedPrefix | kBorrowedPrefix)) && (shown || !(d.what & kInsertedZeros))
             && !(fileWay >= 0 && (d.exactWays >> fileWay & 1))
             && !((d.what & kAxisExact) && (axisFile || unitAxisFile(d.unitAxis, kExactly)))
             && !((d.what & kAxisSignless) && (axisFileZerosPlus || unitAxisFile(d.unitAxis, kButSigns)))
             && !((d.what & kAxisFromOthers) && (axisFileFromOthers || unitAxisFile(d.unitAxis, kFromOthers)))
             && !((d.what & kAxisPlusZeros) && plusZerosFile(d.plusZeroAxis, (d.what & kAxisExact) != 0))
             && !((d.what & kAxisLastPlus) && lastPlusFile(d.plusZeroAxis, (d.what & kAxisExact) != 0)))
            || ((d.what & kSignsFromOthers) && !signsFromOthers && !plusZerosFile(d.plusZeroAxis, false)
                && (shown || !d.strictPasses))
            || (!evidence.intactLayout && (d.strictPasses ? isSpliced(d) : unvouched(d))))
            dropped.Add(d.at);
        return true;
    });
}

}  // namespace

bool CVerdict::Decide(const CStretchList& list, CSourceWindow& window, const ScanEvidence& evidence,
                      CCommunicator& comm)
{
    const CGridRuns& runs = evidence.runs;
    m_runs = &runs;
    // What the sure runs hold. (Ghost grids turn a plane's normals round.)
    Tally file;
    std::uint64_t strongInSureRuns = 0, stretches = 0;
    std::vector<bool> counted(runs.WeightCount());
    list.ForEach([&](const Stretch& x) {
        ++stretches;
        if (NewSureRun(x, counted)) {
            const Tally& t = runs.Weight(x.run).tally;
            AddTally(file, t);
            if (t.strong >= 2)
                strongInSureRuns += t.strong;
        }
        return true;
    });
    // A file of records each alone between junk has no strong record in a run
    // that vouches for anything: there the strict test's word is taken, as
    // strict mode takes it (rule 8). Nor does a run of one strong record show
    // the file's angles, lengths, ways or pointing (its own bytes proved it):
    // one such record must not cost the records their direction proves.
    m_noSureRun = file.strong == 0;
    // (Nor do a few such runs that chance made among thousands of records
    // each alone: they hold fewer strong records than one in a hundred of the
    // stretches kept.)
    m_nothingShown = strongInSureRuns == 0 || strongInSureRuns * 100 < stretches;
    const bool closedFile = ClosedFile(file, runs);
    std::vector<std::uint64_t> spliced;
    if (!evidence.intactLayout && !FindSplicedVertices(window, list, closedFile, evidence, comm, spliced))
        return false;
    m_dropped = CPositionSet();
    DropDoubts(file, !m_nothingShown, closedFile, evidence, spliced, m_dropped);
    m_dropped.Finish();
    // What the sure runs are like once the records in doubt are dropped.
    // Strong records of the sure runs by their one attribute (0x10000: several).
    std::unordered_map<std::uint32_t, std::uint64_t> byAttribute;
    std::uint64_t zeroNormals = 0, otherNormals = 0;
    counted.assign(counted.size(), false);
    list.ForEach([&](const Stretch& x) {
        if (x.needs != 0 || ForEachPart(x, [](const Stretch&) { return false; }))
            return true;  // (nothing of it is left)
        if (NewSureRun(x, counted)) {
            const RunWeight r = runs.Weight(x.run);
            zeroNormals += r.zeroNormals;
            otherNormals += r.otherNormals;
            if (r.haveAttribute)
                byAttribute[r.mixedAttributes ? 0x10000u : r.attribute] += std::max<std::uint64_t>(r.tally.strong, 1);
        }
        return true;
    });
    // Rule 6 b. (Where every record is alone between junk, two records that
    // happen to follow each other on one grid make a sure run whose attribute
    // is junk: the file's is the one all but one in a thousand carry.)
    std::uint64_t total = 0, most = 0;
    std::uint32_t attribute = 0x10000u;
    for (const auto& [a, n] : byAttribute) {
        total += n;
        if (n > most || (n == most && a < attribute)) {
            most = n;
            attribute = a;
        }
    }
    m_oneAttribute = attribute < 0x10000u && Rare(total - most, total, 1);
    m_attribute = static_cast<std::uint16_t>(attribute);
    // Rule 5 c. (Ghost grids of a zero-normal plate have unit normals: a few per
    // cent.)
    m_zeroNormalFile = zeroNormals != 0 && otherNormals * 3 <= zeroNormals;
    return true;
}

// Rule 6 b: a sure run whose strong records all carry one attribute vouches
// for it in its own last record, whatever the rest of the file carries (two
// files joined); so do the run's last strong records where they all carry
// the last record's (a stretch of one colour ending there).
bool CVerdict::RunVouchesAttribute(const Stretch& x) const
{
    if (!m_runs || x.run == kNoWeight || x.run >= m_runs->WeightCount())
        return false;
    const RunWeight r = m_runs->Weight(x.run);
    return (r.haveAttribute && !r.mixedAttributes && r.attribute == x.attribute
            && r.tally.strong >= kRunAttributeSample)
        || (r.latestInARow >= kRunAttributeSample && r.latestAttribute == x.attribute);
}

bool CVerdict::Erased(const Stretch& x) const
{
    const bool attributeVouched = (m_oneAttribute && x.attribute == m_attribute)
        || ((x.needs & kNeedsFileAttribute) && RunVouchesAttribute(x))
        || ((m_noSureRun || (m_nothingShown && !m_oneAttribute)) && (x.needs & kPassesStrict));
    return (x.needs & kBlocker) || ((x.needs & kNeedsFileAttribute) && !attributeVouched)
        || ((x.needs & kNeedsZeroNormalFile) && !m_zeroNormalFile)
        // (Rule 5 h: where the file shows its normals, one as tight as theirs.)
        || ((x.needs & kStrictOnly) && !m_nothingShown && !(x.needs & kAlone)
            && !((x.needs & kStrictTight) && !m_nothingShown))
        || ((x.needs & kVerticesOnly) && !m_nothingShown);
}

}  // namespace kalvo::salvage

// What the whole file vouches for: the records kept on conditions (an exposed
// end, a doubt) are written only where the file's sure runs show that it was
// written so (rules 7, 8, 11).
#include "salvage/ScanStages.h"

#include <algorithm>

namespace kalvo::salvage {
namespace {

// Weak records per thousand strong ones that show a mesh not closed.
constexpr std::uint64_t kClosedPerMille = 10;

// The runs of the stretches that keep records without conditions, each once:
// what the file is like is judged on them, not on ghost grids that lost their
// bytes (rule 7).
std::vector<std::size_t> SureRuns(const std::vector<Stretch>& list, const std::vector<RunWeight>& weights)
{
    std::vector<bool> counted(weights.size());
    std::vector<std::size_t> runs;
    for (const Stretch& x : list)
        if (x.needs == 0 && x.run < counted.size() && !counted[x.run]) {
            counted[x.run] = true;
            runs.push_back(x.run);
        }
    return runs;
}

// What the runs that keep their records without conditions hold.
Tally FileTally(const std::vector<Stretch>& list, const std::vector<RunWeight>& weights)
{
    Tally file;
    for (std::size_t run : SureRuns(list, weights)) {
        const Tally& t = weights[run].tally;
        file.strong += t.strong;
        file.weak += t.weak;
        file.amidFirm += t.amidFirm;
        file.degenerate += t.degenerate;
        file.along += t.along;
        file.against += t.against;
        file.firm += t.firm;
        for (int way = 0; way < 4; ++way)
            file.ways[way] += t.ways[way];
    }
    return file;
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
// have such vertices, and so have meshes with unwelded or T-shaped seams.)
bool ClosedFile(const Tally& file, const CGridRuns& runs)
{
    return !runs.OpenFile() && !runs.ManyWeakDoubts() && Rare(file.weak, file.strong, kClosedPerMille)
        && Rare(file.amidFirm, file.strong, kAmidFirmPerMille);
}

// The records in doubt that the file does not vouch for (rule 11) leave the
// stretches (sorted by start) they stand in. Nothing was spliced where the
// layout is intact: there only zeroed first bytes are in doubt (rule 1).
void DropDoubted(std::vector<Stretch>& list, const ScanEvidence& evidence, const std::vector<std::uint64_t>& spliced)
{
    const std::vector<Doubt>& doubts = evidence.runs.Doubts();
    if (doubts.empty())
        return;
    const CFileProfile& profile = evidence.profile;
    const float strayLimit = profile.StrayLimit(kAngleMargin, 999), aloneLimit = profile.StrayLimit(kAngleMargin, 990);
    const float unitLimit = profile.UnitLimit(kUnitMargin);
    const int exactWay = profile.ExactWay(1);
    // (Ghost grids turn a plane's normals round.)
    const Tally file = FileTally(list, evidence.runs.Weights());
    const bool closedFile = ClosedFile(file, evidence.runs);
    // A file whose normals all point one way (but one in a thousand) wrote none
    // the other way. (A file with no strong record in a run of its own, every
    // record alone between junk, shows no way at all: rule 8.)
    const bool shown = file.strong != 0;
    const bool alongOnly = shown && Rare(file.against, file.along + file.against, 1);
    const bool againstOnly = shown && Rare(file.along, file.along + file.against, 1);
    const int fileWay = FileWay(file);
    const auto isSpliced = [&](const Doubt& d) {  // g
        return (d.what & kLonelyVertex) && std::binary_search(spliced.begin(), spliced.end(), d.at);
    };
    const auto unvouched = [&](const Doubt& d) {
        return ((d.what & kAmidFirm) && closedFile) ||                                                // f
            isSpliced(d) ||                                                                           // g
            ((d.what & kAgainst) && alongOnly) ||                                                     // e
            ((d.what & kAlong) && againstOnly) ||                                                     // e
            ((d.what & kStrays) && d.angle > ((d.what & kStraysAlone) ? aloneLimit : strayLimit)) ||  // a
            ((d.what & kUnitStrays) && d.unitOff > unitLimit) ||                                      // b
            ((d.what & kDegenerate) && file.degenerate <= 1) ||                                       // d
            ((d.what & kInexact) && exactWay >= 0 && !(d.exactWays >> exactWay & 1));                 // c
    };
    std::vector<std::uint64_t> dropped;
    for (const Doubt& d : doubts)
        // (Rule 1: first bytes that zeroing may have written are proved only by
        // the file's way. Of the rest, what strict mode keeps is dropped only on
        // a showing.)
        if (((d.what & kZeroedPrefix) && !(fileWay >= 0 && (d.exactWays >> fileWay & 1)))
            || (!evidence.intactLayout && (d.strictPasses ? isSpliced(d) : unvouched(d))))
            dropped.push_back(d.at);
    if (dropped.empty())
        return;
    std::sort(dropped.begin(), dropped.end());
    // Most stretches hold no dropped record and stay where they are; the
    // parts of the others follow them, and the two sorted lists are merged.
    std::vector<Stretch> parts;
    std::size_t untouched = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Stretch x = list[i];
        std::uint64_t from = x.start;
        const std::uint64_t end = x.start + kRecord * x.count;
        bool cut = false;
        for (auto it = std::lower_bound(dropped.begin(), dropped.end(), x.start); it != dropped.end() && *it < end;
             ++it) {
            if ((*it - x.start) % kRecord != 0)
                continue;  // a record of another grid
            if (*it > from) {
                Stretch part = x;
                part.start = from;
                part.count = (*it - from) / kRecord;
                parts.push_back(part);
            }
            from = *it + kRecord;
            cut = true;
        }
        if (!cut) {
            list[untouched++] = x;
        } else if (end > from) {
            Stretch part = x;
            part.start = from;
            part.count = (end - from) / kRecord;
            parts.push_back(part);
        }
    }
    list.resize(untouched);
    list.insert(list.end(), parts.begin(), parts.end());
    std::inplace_merge(list.begin(), list.end() - static_cast<std::ptrdiff_t>(parts.size()), list.end(),
                       [](const Stretch& x, const Stretch& y) { return x.start < y.start; });
}

}  // namespace

bool KeepVouched(std::vector<Stretch>& list, CSourceWindow& window, const ScanEvidence& evidence, CCommunicator& comm)
{
    const std::vector<RunWeight>& weights = evidence.runs.Weights();
    // A file of records each alone between junk has no strong record in a run
    // that vouches for anything: there the strict test's word is taken, as
    // strict mode takes it (rule 8).
    const Tally file = FileTally(list, weights);
    const bool noSureRun = file.strong == 0;
    std::vector<std::uint64_t> spliced;
    const bool going = evidence.intactLayout
        || FindSplicedVertices(window, list, ClosedFile(file, evidence.runs), evidence, comm, spliced);
    DropDoubted(list, evidence, spliced);
    bool haveAttribute = false, mixedAttributes = false;
    std::uint16_t attribute = 0;
    std::uint64_t zeroNormals = 0, otherNormals = 0;
    for (std::size_t run : SureRuns(list, weights)) {
        const RunWeight& r = weights[run];
        zeroNormals += r.zeroNormals;
        otherNormals += r.otherNormals;
        if (r.haveAttribute) {
            mixedAttributes |= r.mixedAttributes || (haveAttribute && r.attribute != attribute);
            haveAttribute = true;
            attribute = r.attribute;
        }
    }
    const bool oneAttribute = haveAttribute && !mixedAttributes;  // rule 6 b
    // Rule 5 c. (Ghost grids of a zero-normal plate have unit normals: a few per
    // cent.)
    const bool zeroNormalFile = zeroNormals != 0 && otherNormals * 3 <= zeroNormals;
    std::erase_if(list, [&](const Stretch& x) {
        const bool attributeVouched
            = (oneAttribute && x.attribute == attribute) || (noSureRun && (x.needs & kPassesStrict));
        return (x.needs & kBlocker) || ((x.needs & kNeedsFileAttribute) && !attributeVouched)
            || ((x.needs & kNeedsZeroNormalFile) && !zeroNormalFile)
            || ((x.needs & kStrictOnly) && !noSureRun && !(x.needs & kAlone));
    });
    return going;
}

}  // namespace kalvo::salvage

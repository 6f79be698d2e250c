// Disputes between grids (rule 14): records of different grids that overlap
// cannot all be real.
#include "salvage/ScanStages.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <queue>

namespace kalvo::salvage {

// Rule 14. A ghost's vertices, being permuted, share fewer edges and rarely
// have the stored normal's direction. A ghost can also continue a real run
// across a shift of the bytes, so runs are not compared as a whole but piece by
// piece, each piece with the same opponents throughout. Where the evidence is
// close, the longer run keeps the bytes: a ghost of a plane at constant height
// is the real geometry with its axes turned, exact normals and all, and only
// as long as the stretch it borrows.
namespace {

// Records read or claimed between two questions to the host.
constexpr std::uint64_t kRecordsPerQuestion = 1024;

// One group of stretches, sorted by start, each overlapping some other: the
// kept ones, sorted by start, into kept. (A piece contends only with the
// pieces it overlaps, so groups are settled one at a time, in order.) Returns
// false when the host stopped the scan.
bool SettleGroup(std::vector<Stretch>& all, CSourceWindow& window, const ScanEvidence& evidence,
                 const CFileProfile::Sizes& sizes, CCommunicator& comm, std::vector<Stretch>& kept)
{
    std::uint64_t work = 0;
    const auto stopped = [&] { return ++work % kRecordsPerQuestion == 0 && comm.QueryAbort(); };
    const auto end = [](const Stretch& x) { return x.start + kRecord * x.count; };

    // Record ranges [first, last) of each stretch that another stretch overlaps.
    std::map<std::size_t, std::vector<std::pair<std::uint64_t, std::uint64_t>>> disputed;
    std::vector<std::size_t> active;  // earlier stretches that reach past the current start
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Stretch& s = all[i];
        std::erase_if(active, [&](std::size_t t) { return end(all[t]) <= s.start; });
        for (std::size_t t : active) {
            const Stretch& o = all[t];
            disputed[i].push_back({0, std::min(s.count, (end(o) - s.start + kRecord - 1) / kRecord)});
            disputed[t].push_back(
                {(s.start - o.start) / kRecord, std::min(o.count, (end(s) - o.start + kRecord - 1) / kRecord)});
        }
        active.push_back(i);
    }

    struct Piece {
        Stretch part;
        std::uint64_t from, records;  // the piece with up to kContext records of its stretch on each side
        std::uint64_t evidence = 0;   // of those records
        int Level() const             // evidence per record, in steps of about 25 %
        {
            // As if 4 more records of middling evidence came with it: one
            // record's evidence alone says little.
            const double perRecord = (double(evidence) + 2.0 * 4) / (double(records) + 4);
            return static_cast<int>(std::floor(std::log(1.0 + perRecord) / std::log(1.25)));
        }
    };
    constexpr std::uint64_t kContext = 8;
    std::vector<Piece> pieces;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const Stretch& s = all[i];
        auto it = disputed.find(i);
        if (it == disputed.end()) {
            kept.push_back(s);
            continue;
        }
        // Cut at every end of every dispute: each piece then has the same
        // opponents throughout, and is weighed on its own.
        auto& ranges = it->second;
        std::vector<std::uint64_t> cuts = {0, s.count};
        for (const auto& [first, last] : ranges) {
            cuts.push_back(first);
            cuts.push_back(last);
        }
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        // A piece lies in a dispute where some range is open over it (every
        // range starts and ends at a cut): a long stretch that many short ones
        // overlap has as many ranges as pieces.
        std::vector<std::int64_t> opens(cuts.size() + 1);
        const auto cutIndex = [&](std::uint64_t x) {
            return static_cast<std::size_t>(std::lower_bound(cuts.begin(), cuts.end(), x) - cuts.begin());
        };
        for (const auto& [first, last] : ranges) {
            ++opens[cutIndex(first)];
            --opens[cutIndex(last)];
        }
        std::int64_t open = 0;
        for (std::size_t c = 0; c + 1 < cuts.size(); ++c) {
            const std::uint64_t first = cuts[c], last = cuts[c + 1];
            open += opens[c];
            const bool inDispute = open > 0;
            Stretch part = s;
            part.start = s.start + kRecord * first;
            part.count = last - first;
            if (!inDispute) {
                kept.push_back(part);
                continue;
            }
            const std::uint64_t from = first > kContext ? first - kContext : 0;
            const std::uint64_t to = std::min(s.count, last + kContext);
            pieces.push_back({part, s.start + kRecord * from, to - from});
        }
    }
    // The evidence of every disputed record, read in the order of the source.
    {
        using Cursor = std::pair<std::uint64_t, std::size_t>;  // next record, piece
        std::priority_queue<Cursor, std::vector<Cursor>, std::greater<>> next;
        for (std::size_t i = 0; i < pieces.size(); ++i)
            next.push({pieces[i].from, i});
        SalvageCandidate c;
        while (!next.empty()) {
            if (stopped())
                return false;
            const auto [at, i] = next.top();
            next.pop();
            std::size_t available, behind;
            const unsigned char* bytes = window.At(at, available, behind);
            if (available < kRecord)
                continue;
            EvaluateCandidate(bytes, behind, bytes + kRecord, available - kRecord, window.AtEnd(), c);
            if (c.plausible) {
                const unsigned overlapping = SameBytesCounted(evidence.census, c, at, bytes, behind, available,
                                                              window.AtEnd(), evidence.counted);
                pieces[i].evidence += SharedEdges(evidence.census, c, overlapping);
                pieces[i].evidence += (c.exact ? 2 : c.direction ? 1 : 0) + (sizes.Usual(c.bytes) ? 1 : 0);
            }
            if (at + kRecord < pieces[i].from + kRecord * pieces[i].records)
                next.push({at + kRecord, i});
        }
    }
    std::vector<std::size_t> order(pieces.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const Piece& x = pieces[a];
        const Piece& y = pieces[b];
        if (x.Level() != y.Level())
            return x.Level() > y.Level();
        // (Between runs of a record or two, a plausible neighbour of junk
        // bytes could make one longer: there the evidence decides first.)
        const bool longRun = std::max(x.part.runLength, y.part.runLength) > 2;
        if (longRun && x.part.runLength != y.part.runLength)
            return x.part.runLength > y.part.runLength;
        if (x.evidence * y.records != y.evidence * x.records)
            return x.evidence * y.records > y.evidence * x.records;
        return x.part.runLength > y.part.runLength;
    });
    std::map<std::uint64_t, std::uint64_t> claimed;  // start -> end of disputed bytes already kept
    for (std::size_t i : order) {
        const Stretch& s = pieces[i].part;
        std::uint64_t pieceStart = s.start, pieceCount = 0;
        auto flush = [&] {
            if (pieceCount != 0) {
                Stretch part = s;
                part.start = pieceStart;
                part.count = pieceCount;
                kept.push_back(part);
                claimed[pieceStart] = pieceStart + kRecord * pieceCount;
            }
        };
        for (std::uint64_t k = 0; k < s.count; ++k) {
            if (stopped())
                return false;
            const std::uint64_t at = s.start + kRecord * k;
            auto it = claimed.upper_bound(at + kRecord - 1);  // first interval starting after the record
            const bool overlaps = it != claimed.begin() && std::prev(it)->second > at;
            if (overlaps) {
                flush();
                pieceCount = 0;
                pieceStart = at + kRecord;
            } else {
                ++pieceCount;
            }
        }
        flush();
    }
    std::sort(kept.begin(), kept.end(), [](const Stretch& x, const Stretch& y) { return x.start < y.start; });
    return true;
}

}  // namespace

bool SettleDisputes(CStretchSorter& all, CSourceWindow& window, const ScanEvidence& evidence, CCommunicator& comm,
                    CStretchList& kept)
{
    const CFileProfile::Sizes sizes = evidence.profile.UsualSizes();
    window.Rewind();
    std::vector<Stretch> group, settled;
    std::uint64_t groupEnd = 0;
    bool going = true;
    const auto settle = [&] {
        if (group.size() == 1) {
            kept.Add(group[0]);
        } else if (!group.empty()) {
            // (The host is asked before every group, and as it is read and claimed.)
            settled.clear();
            going = !comm.QueryAbort() && SettleGroup(group, window, evidence, sizes, comm, settled);
            for (const Stretch& s : settled)
                kept.Add(s);
        }
        group.clear();
        return going;
    };
    all.ForEach([&](const Stretch& s) {
        if (s.start >= groupEnd && !settle())
            return false;
        group.push_back(s);
        groupEnd = std::max(groupEnd, s.start + kRecord * s.count);
        return true;
    });
    return going && settle();
}

}  // namespace kalvo::salvage

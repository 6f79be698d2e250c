// Disputes between grids (rule 14): records of different grids that overlap
// cannot all be real.
#include "salvage/ScanStages.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <queue>
#include <unordered_map>

namespace kalvo::salvage {

// Rule 14. A ghost's vertices, being permuted, share fewer edges and rarely
// have the stored normal's direction. A ghost can also continue a real run
// across a shift of the bytes, so runs are not compared as a whole but piece by
// piece, each piece with the same opponents throughout. Where the evidence is
// close, the longer run keeps the bytes: a ghost of a plane at constant height
// is the real geometry with its axes turned, exact normals and all, and only
// as long as the stretch it borrows.
//
// The pieces claim their bytes in one order of evidence, but a piece's claim
// depends only on the claims of the pieces it overlaps that come before it. So
// the stretches are read once in order of start, cut into pieces as soon as no
// later stretch can cut them again, and a piece claims as soon as those before
// it in its neighbourhood have: where a ghost grid overlaps the real one
// throughout a file, only the pieces near the reading point are held.
namespace {

// Records read or claimed between two questions to the host.
constexpr std::uint64_t kRecordsPerQuestion = 1024;
// Records of its stretch on each side that weigh with a piece.
constexpr std::uint64_t kContext = 8;
// Pieces held waiting for a claim before them beyond which those that can be
// weighed claim anyway, in their order among themselves: a chain of pieces
// each waiting for the next can only be that long. Real files come nowhere
// near it.
constexpr std::size_t kMostWaiting = std::size_t(1) << 16;

std::uint64_t End(const Stretch& x)
{
    return x.start + kRecord * x.count;
}

class CSettler {
public:
    CSettler(CSourceWindow& window, const ScanEvidence& evidence, CCommunicator& comm, CStretchList& kept)
        : m_window(window), m_evidence(evidence), m_sizes(evidence.profile.UsualSizes()), m_comm(comm), m_kept(kept),
          m_roundEvery(std::max<std::size_t>(1, SpillBudget() / 4))
    {
    }
    ~CSettler() { NoteDisputedPieces(m_mostPieces); }

    // Stretches in order of start. False when the host stopped the scan.
    bool Add(const Stretch& s)
    {
        if (Stopped())
            return false;
        m_frontier = s.start;
        Open fresh;
        fresh.s = s;
        fresh.cuts = {{0, 0}, {s.count, 0}};
        // Record ranges [first, last) of each stretch that another overlaps.
        std::erase_if(m_open, [&](Open& o) {
            if (End(o.s) > s.start)
                return false;
            Cut(o, o.s.count);
            return true;
        });
        for (Open& o : m_open) {
            AddRange(fresh, 0, std::min(s.count, (End(o.s) - s.start + kRecord - 1) / kRecord));
            AddRange(o, (s.start - o.s.start) / kRecord,
                     std::min(o.s.count, (End(s) - o.s.start + kRecord - 1) / kRecord));
        }
        m_open.push_back(std::move(fresh));
        // A later stretch starts after this one, so it cannot cut a record
        // that ends before this start.
        for (Open& o : m_open)
            Cut(o, std::min(o.s.count, (s.start - o.s.start) / kRecord));
        return Advance(false);
    }

    bool Finish()
    {
        for (Open& o : m_open)
            Cut(o, o.s.count);
        m_open.clear();
        m_frontier = UINT64_MAX;
        return Advance(true);
    }

private:
    struct Open {  // a stretch not yet cut into pieces to its end
        Stretch s;
        // Record -> ranges that start there less those that end, sorted; the
        // ones before head are cut.
        std::vector<std::pair<std::uint64_t, std::int64_t>> cuts;
        std::size_t head = 0;
        std::int64_t before = 0;  // ranges open over the records already cut
        std::uint64_t NextCut() const { return cuts[head].first; }
    };
    struct Piece {
        Stretch part;
        std::uint64_t stretchStart;
        std::uint64_t from, records;  // the piece with up to kContext records of its stretch on each side
        std::uint64_t evidence = 0;   // of those records
        // Of those, the records of its run before its stretch (RunBefore), and
        // their evidence: they count only where every one of them carries the
        // piece's attribute.
        std::uint64_t earlier = 0, earlierEvidence = 0;
        bool earlierAgree = true;
        bool weighed = false;  // all of them read
        bool claimed = false;
        int level = 0;
        std::uint32_t slot = 0;  // in a round's pieces by start
        int Level() const        // evidence per record, in steps of about 25 %
        {
            // As if 4 more records of middling evidence came with it: one
            // record's evidence alone says little.
            const double perRecord = (double(evidence) + 2.0 * 4) / (double(records) + 4);
            return static_cast<int>(std::floor(std::log(1.0 + perRecord) / std::log(1.25)));
        }
        std::uint64_t End() const { return salvage::End(part); }
    };

    bool Stopped() { return ++m_work % kRecordsPerQuestion == 0 && m_comm.QueryAbort(); }

    // The records of its run before x that weigh with it: a long run's last
    // record, alone in its stretch for want of the file's attribute, is
    // weighed with the run's records before it, as a record inside the run
    // is. (A ghost grid a float after a zero-normal plate's run ends with it,
    // its last record sharing an edge more where the damage took the real
    // one's neighbour.) Not in short runs: the first record of a run of two
    // proves nothing of the second's bytes. Nor where their attribute is not
    // its own (Read): foreign bytes there lose it the file's attribute, and
    // it would take bytes it is never written for.
    static std::uint64_t RunBefore(const Stretch& x)
    {
        return (x.needs & kNeedsFileAttribute) && !(x.needs & kBlocker) && x.count == 1 && x.runLength > kContext
            ? x.runLength - 1
            : 0;
    }

    static void AddRange(Open& o, std::uint64_t first, std::uint64_t last)
    {
        const auto add = [&](std::uint64_t at, std::int64_t change) {
            const auto it = std::lower_bound(o.cuts.begin() + o.head, o.cuts.end(), std::make_pair(at, INT64_MIN));
            if (it != o.cuts.end() && it->first == at)
                it->second += change;
            else
                o.cuts.insert(it, {at, change});
        };
        add(first, 1);
        add(last, -1);
    }

    // Makes the pieces of o up to record limit (no later range starts before
    // it): the undisputed ones are kept, the disputed ones wait for their
    // evidence.
    void Cut(Open& o, std::uint64_t limit)
    {
        while (o.head + 1 < o.cuts.size()) {
            const auto first = o.cuts.begin() + o.head;
            const auto next = std::next(first);
            if (next->first > limit)
                break;
            const std::int64_t open = o.before + first->second;
            Stretch part = o.s;
            part.start = o.s.start + kRecord * first->first;
            part.count = next->first - first->first;
            if (open > 0) {
                const std::uint64_t from = first->first > kContext ? first->first - kContext : 0;
                const std::uint64_t to = std::min(o.s.count, next->first + kContext);
                const std::uint64_t runBefore = first->first < kContext ? RunBefore(o.s) : 0;
                const std::uint64_t earlier = std::min(runBefore, kContext - (first->first - from));
                Piece p{part, o.s.start, o.s.start + kRecord * from - kRecord * earlier, to - from + earlier};
                p.earlier = earlier;
                m_reads.push({p.from, m_nextId});
                m_pieces.emplace(m_nextId++, p);
                ++m_made;
            } else {
                m_out.push_back(part);
            }
            o.before = open;
            ++o.head;
        }
        if (o.head > 16 && o.head * 2 > o.cuts.size()) {
            o.cuts.erase(o.cuts.begin(), o.cuts.begin() + o.head);
            o.head = 0;
        }
    }

    // Reads the evidence of the pieces, in the order of the source, up to
    // where a piece yet to be made may start.
    bool Read(std::uint64_t limit)
    {
        SalvageCandidate c;
        while (!m_reads.empty() && m_reads.top().first < limit) {
            if (Stopped())
                return false;
            const auto [at, id] = m_reads.top();
            m_reads.pop();
            Piece& p = m_pieces.at(id);
            // (Pieces of one stretch share records of their context: each
            // record is weighed once, for all of them in turn.)
            if (at != m_weighedAt) {
                m_weighedAt = at;
                std::size_t available, behind;
                const unsigned char* bytes = m_window.At(at, available, behind);
                m_weighedWhole = available >= kRecord;
                m_weight = 0;
                m_attribute = m_weighedWhole ? static_cast<std::uint16_t>(bytes[48] | (bytes[49] << 8)) : 0;
                if (m_weighedWhole) {
                    c.position = at;
                    c.sectorsUpTo = m_evidence.sectorsUpTo;
                    EvaluateCandidate(bytes, behind, bytes + kRecord, available - kRecord, m_window.AtEnd(), c);
                    if (c.plausible) {
                        const unsigned overlapping = SameBytesCounted(m_evidence.census, c, at, bytes, behind,
                                                                      available, m_window.AtEnd(), m_evidence.counted);
                        m_weight = SharedEdges(m_evidence.census, c, overlapping)
                            + (c.exact                                ? 2
                                   : c.direction && !c.strayComponent ? 1
                                                                      : 0)
                            + (m_sizes.Usual(c.bytes) ? 1 : 0);
                    }
                }
            }
            if (!m_weighedWhole) {
                p.earlierAgree = false;
                Weighed(p);
                continue;
            }
            if (at < p.stretchStart) {
                p.earlierEvidence += m_weight;
                p.earlierAgree = p.earlierAgree && m_attribute == p.part.attribute;
            } else {
                p.evidence += m_weight;
            }
            if (at + kRecord < p.from + kRecord * p.records)
                m_reads.push({at + kRecord, id});
            else
                Weighed(p);
        }
        return true;
    }

    static void Weighed(Piece& p)
    {
        p.weighed = true;
        if (p.earlierAgree) {
            p.evidence += p.earlierEvidence;
        } else {
            p.from += kRecord * p.earlier;
            p.records -= p.earlier;
        }
        p.level = p.Level();
    }

    // x claims its bytes before y.
    static bool Before(const Piece& x, const Piece& y)
    {
        if (x.level != y.level)
            return x.level > y.level;
        // (Between runs of a record or two, a plausible neighbour of junk
        // bytes could make one longer: there the evidence decides first.)
        const bool longRun = std::max(x.part.runLength, y.part.runLength) > 2;
        if (longRun && x.part.runLength != y.part.runLength)
            return x.part.runLength > y.part.runLength;
        if (x.evidence * y.records != y.evidence * x.records)
            return x.evidence * y.records > y.evidence * x.records;
        if (x.part.runLength != y.part.runLength)
            return x.part.runLength > y.part.runLength;
        // (Of two readings a float or two apart, each alone, the later: junk
        // before a record often makes tiny floats, which read as a normal's
        // first components in front of its first; what follows a record seldom
        // reads as a normal.)
        const std::uint64_t apart = std::max(x.part.start, y.part.start) - std::min(x.part.start, y.part.start);
        if (x.part.runLength <= 2 && (apart == 4 || apart == 8))
            return x.part.start > y.part.start;
        if (x.stretchStart != y.stretchStart)
            return x.stretchStart < y.stretchStart;
        return x.part.start < y.part.start;
    }

    bool Claim(Piece& p)
    {
        const Stretch& s = p.part;
        std::uint64_t pieceStart = s.start, pieceCount = 0;
        auto flush = [&] {
            if (pieceCount != 0) {
                Stretch part = s;
                part.start = pieceStart;
                part.count = pieceCount;
                m_out.push_back(part);
                m_claimed[pieceStart] = pieceStart + kRecord * pieceCount;
            }
        };
        for (std::uint64_t k = 0; k < s.count; ++k) {
            if (Stopped())
                return false;
            const std::uint64_t at = s.start + kRecord * k;
            auto it = m_claimed.upper_bound(at + kRecord - 1);  // first claim starting after the record
            if (it != m_claimed.begin() && std::prev(it)->second > at) {
                flush();
                pieceCount = 0;
                pieceStart = at + kRecord;
            } else {
                ++pieceCount;
            }
        }
        flush();
        p.claimed = true;
        return true;
    }

    // Reads what can be read; when enough pieces were made since the last
    // round (as many as it left waiting, so that the rounds take linear time),
    // or at the end, lets every piece claim whose neighbours before it have,
    // and hands on the kept stretches no later one can come before.
    bool Advance(bool last)
    {
        // Every piece over a byte before known is made.
        // (A piece of a stretch's first records may weigh up to kContext
        // records of its run before the stretch: RunBefore.)
        const auto before = [](std::uint64_t at) { return at > kRecord * kContext ? at - kRecord * kContext : 0; };
        std::uint64_t known = m_frontier, readable = before(m_frontier);
        for (const Open& o : m_open) {
            const std::uint64_t cut = o.NextCut();
            known = std::min(known, o.s.start + kRecord * cut);
            readable = std::min(readable, cut > kContext ? o.s.start + kRecord * (cut - kContext) : before(o.s.start));
        }
        if (!Read(readable))
            return false;
        m_mostPieces = std::max(m_mostPieces, m_pieces.size());
        if (!last && m_made < std::max(m_roundEvery, m_waiting))
            return true;
        m_made = 0;
        if (!Round(known, !last && m_pieces.size() > kMostWaiting))
            return false;
        m_waiting = m_pieces.size();
        std::uint64_t handable = known;
        for (const auto& [id, p] : m_pieces)
            handable = std::min(handable, p.part.start);
        while (!m_claimed.empty() && m_claimed.begin()->second <= handable)
            m_claimed.erase(m_claimed.begin());
        const auto byStart = [](const Stretch& x, const Stretch& y) { return x.start < y.start; };
        if (!std::is_sorted(m_out.begin(), m_out.end(), byStart))
            std::sort(m_out.begin(), m_out.end(), byStart);
        const auto ready = last
            ? m_out.end()
            : std::partition_point(m_out.begin(), m_out.end(), [&](const Stretch& x) { return x.start < handable; });
        for (auto it = m_out.begin(); it != ready; ++it)
            m_kept.Add(*it);
        m_out.erase(m_out.begin(), ready);
        return true;
    }

    // The pieces wholly before known that are weighed claim in their order,
    // each once no piece it overlaps that comes before it waits. (Forced: all
    // of them, whatever waits beyond.)
    bool Round(std::uint64_t known, bool forced)
    {
        std::vector<Piece*> byStart;
        byStart.reserve(m_pieces.size());
        for (auto& [id, p] : m_pieces)
            byStart.push_back(&p);
        std::sort(byStart.begin(), byStart.end(), [](const Piece* x, const Piece* y) {
            return x->part.start != y->part.start ? x->part.start < y->part.start : Before(*x, *y);
        });
        std::vector<std::vector<std::uint32_t>> overlapping(byStart.size());
        std::vector<std::uint32_t> active;
        for (std::uint32_t i = 0; i < byStart.size(); ++i) {
            byStart[i]->slot = i;
            std::erase_if(active, [&](std::uint32_t k) { return byStart[k]->End() <= byStart[i]->part.start; });
            for (std::uint32_t k : active) {
                overlapping[i].push_back(k);
                overlapping[k].push_back(i);
            }
            active.push_back(i);
        }
        std::vector<Piece*> ready;
        for (Piece* p : byStart)
            if (p->weighed && p->End() <= known)
                ready.push_back(p);
        std::sort(ready.begin(), ready.end(), [](const Piece* x, const Piece* y) { return Before(*x, *y); });
        for (Piece* p : ready) {
            bool waits = false;
            if (!forced)
                for (std::uint32_t k : overlapping[p->slot]) {
                    const Piece& q = *byStart[k];
                    waits = waits || (!q.claimed && (!q.weighed || Before(q, *p)));
                }
            if (!waits && !Claim(*p))
                return false;
        }
        std::erase_if(m_pieces, [](const auto& item) { return item.second.claimed; });
        return true;
    }

    CSourceWindow& m_window;
    const ScanEvidence& m_evidence;
    const CFileProfile::Sizes m_sizes;
    CCommunicator& m_comm;
    CStretchList& m_kept;
    const std::size_t m_roundEvery;  // pieces made between two rounds of claims, at least
    std::uint64_t m_work = 0;
    std::uint64_t m_frontier = 0;  // the start of the last stretch added
    std::vector<Open> m_open;
    std::unordered_map<std::uint64_t, Piece> m_pieces;  // made and not yet claimed, by id
    std::uint64_t m_nextId = 0;
    std::size_t m_made = 0, m_waiting = 0, m_mostPieces = 0;  // (m_waiting: left by the last round)
    using Cursor = std::pair<std::uint64_t, std::uint64_t>;   // next record, piece id
    std::priority_queue<Cursor, std::vector<Cursor>, std::greater<>> m_reads;
    std::uint64_t m_weighedAt = UINT64_MAX, m_weight = 0;  // the last record read, and its evidence
    std::uint16_t m_attribute = 0;                         // (and its attribute)
    bool m_weighedWhole = false;                           // (all its bytes were there)
    std::map<std::uint64_t, std::uint64_t> m_claimed;      // start -> end of disputed bytes already kept
    std::vector<Stretch> m_out;                            // kept, to hand on in order of start
};

}  // namespace

bool SettleDisputes(CStretchSorter& all, CSourceWindow& window, const ScanEvidence& evidence, CCommunicator& comm,
                    CStretchList& kept)
{
    window.Rewind();
    CSettler settler(window, evidence, comm, kept);
    return all.ForEach([&](const Stretch& s) { return settler.Add(s); }) && settler.Finish();
}

}  // namespace kalvo::salvage

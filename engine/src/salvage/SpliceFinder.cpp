// The splice finder (rule 11 g): a record cut by a deletion of 50 x n bytes
// inside a vertex has a vertex of its own, made of the first bytes of one
// real vertex and the last bytes of another.
#include "salvage/ScanStages.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <iterator>

namespace kalvo::salvage {
namespace {

// A vertex as two words: bytes 0..8 and 8..12.
struct VertexWords {
    std::uint64_t lo;
    std::uint64_t hi;
    explicit VertexWords(const unsigned char* v)
    {
        std::uint32_t h;
        std::memcpy(&lo, v, 8);
        std::memcpy(&h, v + 8, 4);
        hi = h;
    }
};

// The cuts: after byte 1 to 11. Those after byte 4 and 8 fall between two
// floats: only a weak record between firm ones in a closed mesh is asked
// about them (rule 11 f).
constexpr std::uint8_t kCuts[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
constexpr std::uint16_t kInnerCuts = 0x7FF & ~(1u << 3 | 1u << 7);

constexpr std::uint64_t LowBytes(unsigned n)  // mask of the first n bytes of a word
{
    return n >= 8 ? ~0ull : (1ull << (8 * n)) - 1;
}

// Keys of the bytes before the cut (side 0) and from the cut on (side 1).
// Every vertex of every record kept is keyed 54 times, so a key is two
// multiplications: a clash costs only a look at the sorted queries.
inline __attribute__((always_inline)) std::uint64_t CutKey(const VertexWords& w, unsigned cut, unsigned side)
{
    const std::uint64_t loMask = LowBytes(cut), hiMask = cut > 8 ? LowBytes(cut - 8) : 0;
    const std::uint64_t lo = side == 0 ? w.lo & loMask : w.lo & ~loMask;
    const std::uint64_t hi = side == 0 ? w.hi & hiMask : w.hi & ~hiMask;
    std::uint64_t h = (lo + 0x9E3779B97F4A7C15ull * (2 * cut + side + 1)) * 0xFF51AFD7ED558CCDull;
    h ^= (hi + (h >> 29)) * 0xC4CEB9FE1A85EC53ull;
    return h ^ (h >> 32);
}

// What the file's records show of their normals: how far from their vertices'
// normal they stray at most (rule 11 a), and which way they all point (e).
struct NormalFit {
    float strayLimit;
    bool alongOnly, againstOnly;
};

// Whether the record whose first 36 bytes are those of record, with last
// vertex w, would be one the file vouches for by its normal: a last vertex
// cut keeps the cut record's normal and first two vertices, so a vertex the
// record cannot have had is no splice's. (A zero normal, or vertices that
// make none, show nothing.)
bool CutRecordFits(const unsigned char* record, const unsigned char* w, const NormalFit& fit)
{
    unsigned char cut[kRecord] = {};
    std::memcpy(cut, record, 36);
    std::memcpy(cut + 36, w, 12);
    SalvageCandidate x;
    EvaluateCandidate(cut, 0, nullptr, 0, false, x);
    if (!x.plausible || x.angle < 0.0f)
        return true;
    return x.angle <= fit.strayLimit && !(fit.alongOnly && x.against) && !(fit.againstOnly && !x.against);
}

}  // namespace

// A splice's new vertex is the first bytes of one real vertex and the last
// bytes of another, cut inside a float; the vertices before it are the first
// record's, those after it the second's. Finds the lonely doubts that have a
// vertex of their own made so: for one cut, a record the list keeps has a
// vertex with its bytes before the cut (not all zero in the cut float) and
// another float there, joined by an edge to each vertex before it in the
// doubt, and one has its bytes from the cut on and another float there, joined
// to each vertex after it. (Where the first or last vertex is cut, one side
// has no vertex to be joined to, and its few bytes match some vertex by
// chance; asking there for a tie to the grid neighbour's vertices cost
// splices found and kept no real record more on the measured corpus.) Only the
// few records a damage leaves with a vertex of their own are asked about.
// A weak record between firm ones in a closed mesh (rule 11 f) is asked about
// a cut between two floats too: that is the splice 11 f fears, and a record
// none of whose vertices of its own is made so at any cut is no splice. So is
// one in a run nothing anchored before its firm record (no firm neighbour
// before it shows that no deletion ended there).
// Returns false when the host stopped the scan.
bool FindSplicedVertices(CSourceWindow& window, const CStretchList& list, bool closedFile, const ScanEvidence& evidence,
                         CCommunicator& comm, std::vector<std::uint64_t>& spliced)
{
    std::vector<std::uint64_t> lonely, strict, amid;
    evidence.runs.Doubts().ForEach([&](const Doubt& d) {
        if (d.what & kLonelyVertex) {
            lonely.push_back(d.at);
            if (d.strictPasses)
                strict.push_back(d.at);
            else if (((d.what & kAmidFirm) && closedFile) || (d.what & kUnanchored))
                amid.push_back(d.at);
        }
        return true;
    });
    if (lonely.empty())
        return true;
    std::sort(lonely.begin(), lonely.end());
    lonely.erase(std::unique(lonely.begin(), lonely.end()), lonely.end());
    std::sort(strict.begin(), strict.end());
    std::sort(amid.begin(), amid.end());

    struct Vertex {
        unsigned char bytes[12];
        std::uint64_t at;
        std::uint8_t index;            // in its record
        std::uint64_t others[3] = {};  // the hashes of the record's vertices
        std::uint16_t cuts[2] = {};    // bit c: side 0 or 1 of cut c is found
        std::uint16_t asked = kInnerCuts;
        unsigned char record[48];  // the doubt's normal and vertices
        // Where the first or last vertex is cut, the one-sided matches, by
        // the matched vertex's hash, and the vertices that make, with the
        // doubt's other two, a facet some record already has.
        std::vector<std::pair<std::uint64_t, std::uint16_t>> oneSided;
        std::vector<std::uint64_t> twinned;
    };
    std::vector<Vertex> vertices;
    window.Rewind();
    for (std::uint64_t at : lonely) {
        std::size_t available, behind;
        const unsigned char* bytes = window.At(at, available, behind);
        if (available < kRecord)
            break;
        std::uint64_t keys[3];
        std::uint8_t which[3];
        const std::uint8_t n = VertexKeys(bytes, keys, which);
        const bool anyCut = std::binary_search(amid.begin(), amid.end(), at);
        for (std::uint8_t v = 0; v < n; ++v)
            if (evidence.vertexCensus.Count(keys[v]) == 1) {  // (see CGridRuns::Lonely)
                Vertex& x = vertices.emplace_back();
                std::memcpy(x.bytes, bytes + 12 + 12 * which[v], 12);
                x.at = at;
                x.index = which[v];
                std::memcpy(x.record, bytes, sizeof x.record);
                if (anyCut)
                    x.asked = 0x7FF;
                for (int i = 0; i < 3; ++i)
                    x.others[i] = VertexHash(bytes + 12 + 12 * i);
            }
    }
    if (vertices.empty())
        return true;

    struct Query {
        std::uint64_t key;
        std::uint32_t vertex;
        std::uint8_t cut, side;
        bool operator<(const Query& o) const { return key < o.key; }
    };
    std::vector<Query> queries;
    queries.reserve(vertices.size() * std::size(kCuts) * 2);
    // Bytes every match needs (the first one or two before a cut, the last one
    // or two after it): most vertices fail on them, before any key is made.
    std::bitset<256> firstByte, lastByte;
    std::vector<bool> firstTwo(1u << 16), lastTwo(1u << 16);
    static const unsigned char kZeros[4] = {};
    for (std::uint32_t i = 0; i < vertices.size(); ++i) {
        const VertexWords w(vertices[i].bytes);
        for (std::uint8_t c = 0; c < std::size(kCuts); ++c) {
            const unsigned cut = kCuts[c], inFloat = cut % 4;
            // (Round numbers end in zero bytes: there the first bytes are
            // everybody's, and so are zeros and one byte after them, such as
            // the 00 00 C0 of 6 and -6. Where every cut is asked about, a
            // match there only drops what 11 f dropped anyway.)
            const unsigned roundBytes = inFloat > 1 ? inFloat - 1 : inFloat;
            if (!(vertices[i].asked & (1u << c))
                || (vertices[i].asked == kInnerCuts
                    && std::memcmp(vertices[i].bytes + 4 * (cut / 4), kZeros, roundBytes) == 0))
                continue;
            for (std::uint8_t side = 0; side < 2; ++side)
                queries.push_back({CutKey(w, cut, side), i, c, side});
            const unsigned char* b = vertices[i].bytes;
            if (cut == 1)
                firstByte.set(b[0]);
            else
                firstTwo[b[0] | b[1] << 8] = true;
            if (cut == 11)
                lastByte.set(b[11]);
            else
                lastTwo[b[10] | b[11] << 8] = true;
        }
    }
    std::sort(queries.begin(), queries.end());
    // Most vertices match no query: a bit per key hash first.
    std::size_t bits = 1u << 12;
    while (bits < queries.size() * 16)
        bits <<= 1;
    std::vector<std::uint64_t> filter(bits / 64);
    for (const Query& q : queries)
        filter[(q.key & (bits - 1)) >> 6] |= 1ull << (q.key & 63);

    const NormalFit fits{evidence.profile.StrayLimit(kAngleMargin, 999), evidence.profile.PointsAlongOnly(),
                         evidence.profile.PointsAgainstOnly()};
    window.Rewind();
    std::uint64_t read = 0;
    bool going = true;
    const bool done = list.ForEach([&](const Stretch& x) {
        for (std::uint64_t k = 0; k < x.count; ++k) {
            if (++read % 4096 == 0 && comm.QueryAbort())
                return going = false;
            std::size_t available, behind;
            const unsigned char* bytes = window.At(x.start + kRecord * k, available, behind);
            if (available < kRecord)
                break;
            for (int v = 0; v < 3; ++v) {
                const unsigned char* a = bytes + 12 + 12 * v;
                const bool first[2] = {firstByte[a[0]], firstTwo[a[0] | a[1] << 8]};
                const bool last[2] = {lastByte[a[11]], lastTwo[a[10] | a[11] << 8]};
                if (!(first[0] || first[1] || last[0] || last[1]))
                    continue;
                const VertexWords w(a);
                for (std::uint8_t c = 0; c < std::size(kCuts); ++c) {
                    const unsigned cut = kCuts[c], f = 4 * (cut / 4);
                    for (std::uint8_t side = 0; side < 2; ++side) {
                        if (side == 0 ? !first[cut == 1 ? 0 : 1] : !last[cut == 11 ? 0 : 1])
                            continue;
                        const std::uint64_t key = CutKey(w, cut, side);
                        if (!(filter[(key & (bits - 1)) >> 6] & (1ull << (key & 63))))
                            continue;
                        for (auto q = std::lower_bound(queries.begin(), queries.end(), Query{key, 0, 0, 0});
                             q != queries.end() && q->key == key; ++q) {
                            Vertex& m = vertices[q->vertex];
                            if (q->cut != c || q->side != side || (m.cuts[side] & (1u << c)))
                                continue;
                            const bool same = side == 0 ? std::memcmp(a, m.bytes, cut) == 0
                                                        : std::memcmp(a + cut, m.bytes + cut, 12 - cut) == 0;
                            // (Another float at a cut inside one; at a cut
                            // between two, another vertex: not the record's own.)
                            if (!same
                                || (cut % 4 != 0 ? std::memcmp(a + f, m.bytes + f, 4) : std::memcmp(a, m.bytes, 12))
                                    == 0)
                                continue;
                            // An edge to each vertex of the doubt on the same side of the
                            // cut. (Where every cut is asked about, to one: the records
                            // the deletion took were mostly the cut ones' neighbours,
                            // and their edges with them.)
                            const std::uint64_t h = VertexHash(a);
                            const int from = side == 0 ? 0 : m.index + 1, to = side == 0 ? m.index : 3;
                            // (A vertex of the doubt's own on that side would
                            // have repeated it in the record the cut took: a
                            // point, not a facet. A wall's corner straight
                            // above or below another matches so.)
                            bool repeats = false;
                            for (int j = from; j < to; ++j)
                                repeats = repeats || std::memcmp(a, m.record + 12 + 12 * j, 12) == 0;
                            if (repeats)
                                continue;
                            int tied = 0;
                            for (int j = from; j < to; ++j)
                                tied += evidence.census.Count(EdgeKey(h, m.others[j])) >= 1;
                            if (!(tied == to - from || (m.asked != kInnerCuts && tied >= 1))
                                || (side == 0 && m.index == 2 && !CutRecordFits(m.record, a, fits)))
                                continue;
                            // (The record the cut took or kept, the matched vertex with
                            // the doubt's two on its side, is a facet of the mesh: one
                            // that a record found here already has is not that one.)
                            if (to - from == 2) {
                                bool twin = true;
                                for (int j = from; j < to; ++j)
                                    twin = twin
                                        && (std::memcmp(bytes + 12 + 12 * ((v + 1) % 3), m.record + 12 + 12 * j, 12)
                                                == 0
                                            || std::memcmp(bytes + 12 + 12 * ((v + 2) % 3), m.record + 12 + 12 * j, 12)
                                                == 0);
                                if (twin)
                                    m.twinned.push_back(h);
                                else
                                    m.oneSided.emplace_back(h, static_cast<std::uint16_t>(side << 15 | c));
                                continue;
                            }
                            m.cuts[side] |= static_cast<std::uint16_t>(1u << c);
                        }
                    }
                }
            }
        }
        return true;
    });
    if (!done || !going)
        return false;
    // (Where the first or last vertex is cut, the side with no vertex to be
    // joined to matches by its few bytes alone. In a file cut off inside a
    // record, the records the lost tail left without neighbours have vertices
    // of their own, and such a chance match is no showing against a record
    // strict mode keeps.)
    const bool cutShown = evidence.runs.CutShown();
    for (Vertex& m : vertices) {
        std::sort(m.twinned.begin(), m.twinned.end());
        for (const auto& [h, sideCut] : m.oneSided)
            if (!std::binary_search(m.twinned.begin(), m.twinned.end(), h))
                m.cuts[sideCut >> 15] |= static_cast<std::uint16_t>(1u << (sideCut & 0x7FFF));
        const bool oneSided = m.index != 1;
        if ((m.cuts[0] & m.cuts[1])
            && !(oneSided && cutShown && std::binary_search(strict.begin(), strict.end(), m.at)))
            spliced.push_back(m.at);
    }
    std::sort(spliced.begin(), spliced.end());
    return true;
}

}  // namespace kalvo::salvage

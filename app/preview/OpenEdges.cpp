/*
 * Welds the corners of facets into an indexed mesh by exact bit match, then counts the edges that
 * exactly one facet uses. TVertexWelder sends each corner through TTable, which keeps only vertex
 * numbers in its slots and compares against the coordinates already in the welder's own vertex
 * vector, so each coordinate is stored once. WeldCorners feeds the welder in blocks so that Cancel
 * is polled between them. CountOpenEdges files every edge under its lower vertex, sorts each
 * bucket and reports edges that occur once; the positional overload welds first and passes on
 * Cancelled or TooLarge.
 */
#include "preview/OpenEdges.h"

#include <algorithm>
#include <cstring>

namespace {

uint64_t HashOf(const uint32_t* k)
{
    // The caller masks the result to the power-of-two table size; the final xor-shift folds high
    // bits into the low bits that the mask keeps.
    uint64_t h = (uint64_t(k[0]) * 0x9E3779B97F4A7C15ull) ^ (uint64_t(k[1]) * 0xC2B2AE3D27D4EB4Full)
        ^ (uint64_t(k[2]) * 0x165667B19E3779F9ull);
    return h ^ (h >> 29);
}

}  // namespace

// Open addressing over vertex numbers; the coordinates live once, in the
// mesh's vertex array, as the bits that were matched.
class TVertexWelder::TTable {
public:
    TTable(std::vector<float>& vertices, size_t expected) : FVertices(vertices)
    {
        // Doubling from 1024 keeps the size a power of two, which the masks in Insert and Grow
        // depend on; expected 5000 gives 16384 slots, the first power at or above 10000.
        size_t cap = 1024;
        while (cap < expected * 2)
            cap <<= 1;
        FSlots.assign(cap, 0);
    }

    uint32_t Insert(const uint32_t* k)
    {
        // Keeps the load at or below 70%, so a free slot always ends the probe loop; with 1024
        // slots, inserting the 717th vertex triggers the growth.
        if ((FCount + 1) * 10 > FSlots.size() * 7)
            Grow();
        const size_t mask = FSlots.size() - 1;
        for (size_t i = HashOf(k) & mask;; i = (i + 1) & mask) {
            const uint32_t s = FSlots[i];
            // A free slot means an unseen corner: its bits are appended to the vertex array and
            // the slot stores the count, which is the new 0-based number plus one.
            if (s == 0) {
                const size_t at = FVertices.size();
                FVertices.resize(at + 3);
                std::memcpy(&FVertices[at], k, 12);
                FSlots[i] = uint32_t(++FCount);
                return uint32_t(FCount - 1);
            }
            // Comparing bits rather than floats makes equal NaN patterns weld, while +0 and -0
            // differ unless the caller has already folded them.
            if (std::memcmp(&FVertices[size_t(s - 1) * 3], k, 12) == 0)
                return s - 1;
        }
    }

private:
    void Grow()
    {
        // Keys in the table are already distinct, so rehashing only has to look for a free slot
        // and never compares coordinates.
        std::vector<uint32_t> slots(FSlots.size() * 2, 0);
        const size_t mask = slots.size() - 1;
        for (uint32_t n = 0; n < FCount; ++n) {
            uint32_t k[3];
            std::memcpy(k, &FVertices[size_t(n) * 3], 12);
            size_t i = HashOf(k) & mask;
            while (slots[i] != 0)
                i = (i + 1) & mask;
            slots[i] = n + 1;
        }
        FSlots.swap(slots);
    }

    // Refers to the welder's FMesh.Vertices, so the table must be rebuilt whenever that vector is
    // moved out.
    std::vector<float>& FVertices;
    std::vector<uint32_t> FSlots;  // vertex number + 1; 0 is free
    size_t FCount = 0;
};

namespace {

bool Stop(const std::atomic<bool>* Cancel)
{
    return Cancel && Cancel->load(std::memory_order_relaxed);
}

void AppendVertex(std::vector<float>& out, const TIndexedMesh& mesh, uint32_t v)
{
    const float* p = &mesh.Vertices[size_t(v) * 3];
    out.insert(out.end(), p, p + 3);
}

}  // namespace

TVertexWelder::TVertexWelder(size_t ExpectedFacets)
{
    // A closed mesh has about half as many vertices as facets.
    FMesh.Vertices.reserve((ExpectedFacets / 2 + 16) * 3);
    FMesh.Indices.reserve(ExpectedFacets * 3);
    FTable = new TTable(FMesh.Vertices, ExpectedFacets / 2 + 1);
}

TVertexWelder::~TVertexWelder()
{
    delete FTable;
}

bool TVertexWelder::Add(const float* Corners, size_t FacetCount)
{
    // Checked before any corner is taken, so a refused batch leaves the mesh unchanged and every
    // index stays below the 32-bit range.
    if (FMesh.Indices.size() / 3 + FacetCount >= 0xFFFFFFFFull / 3)
        return false;
    for (size_t c = 0; c < FacetCount * 3; ++c) {
        uint32_t k[3];
        std::memcpy(k, Corners + c * 3, 12);
        for (uint32_t& bits : k)
            if (bits == 0x80000000u)
                bits = 0;  // -0 and +0 are one place
        FMesh.Indices.push_back(FTable->Insert(k));
    }
    return true;
}

TIndexedMesh TVertexWelder::Take()
{
    // The table is deleted first because it refers to FMesh.Vertices; a new table bound to the
    // emptied mesh keeps the welder usable, and shrink_to_fit drops the reserved slack.
    delete FTable;
    TIndexedMesh mesh = std::move(FMesh);
    FMesh = TIndexedMesh();
    FTable = new TTable(FMesh.Vertices, 0);
    mesh.Vertices.shrink_to_fit();
    return mesh;
}

TWeldResult WeldCorners(const float* Positions, size_t FacetCount, const std::atomic<bool>* Cancel)
{
    TWeldResult result;
    TVertexWelder welder(FacetCount);
    // Cancel is polled once per 65536 facets; 200000 facets become batches of 65536, 65536, 65536
    // and 3392.
    constexpr size_t Block = 1 << 16;
    for (size_t f = 0; f < FacetCount; f += Block) {
        if (Stop(Cancel)) {
            result.Cancelled = true;
            return result;
        }
        if (!welder.Add(Positions + f * 9, std::min(Block, FacetCount - f))) {
            result.TooLarge = true;
            return result;
        }
    }
    result.Mesh = welder.Take();
    return result;
}

TOpenEdgeCensus CountOpenEdges(const TIndexedMesh& Mesh, const std::atomic<bool>* Cancel)
{
    TOpenEdgeCensus census;
    const size_t vertices = Mesh.VertexCount();
    const size_t facets = Mesh.FacetCount();
    census.Vertices = vertices;

    // Every edge filed under its lower vertex (a counting sort), so that equal
    // edges meet in small buckets; linear in the number of facets.
    std::vector<uint32_t> start(vertices + 1, 0);
    // Runs twice with identical edges in identical order, first to size the buckets and then to
    // fill them; a degenerate edge with equal ends is skipped in both passes.
    auto forEachEdge = [&](auto&& fn) {
        for (size_t f = 0; f < facets; ++f) {
            const uint32_t* v = &Mesh.Indices[f * 3];
            for (int e = 0; e < 3; ++e) {
                const uint32_t a = v[e], b = v[(e + 1) % 3];
                if (a != b)
                    fn(std::min(a, b), std::max(a, b));
            }
        }
    };
    forEachEdge([&](uint32_t lo, uint32_t) { ++start[lo + 1]; });
    // Turns counts into bucket starts: counts 2, 0, 1 for vertices 0, 1, 2 give start 0, 2, 2, 3.
    for (size_t v = 0; v < vertices; ++v)
        start[v + 1] += start[v];
    std::vector<uint32_t> upper(start[vertices]);
    {
        // Write cursors, one per bucket, copied from the starts.
        std::vector<uint32_t> fill(start.begin(), start.end() - 1);
        forEachEdge([&](uint32_t lo, uint32_t hi) { upper[fill[lo]++] = hi; });
    }
    // Cancel is checked only once the bucketing is done.
    if (Stop(Cancel)) {
        census.Cancelled = true;
        return census;
    }

    for (size_t lo = 0; lo < vertices; ++lo) {
        uint32_t* first = upper.data() + start[lo];
        uint32_t* last = upper.data() + start[lo + 1];
        std::sort(first, last);
        for (uint32_t* run = first; run != last;) {
            uint32_t* next = run + 1;
            while (next != last && *next == *run)
                ++next;
            // A run of length one is an open edge; two facets, or three or more sharing one edge,
            // are not counted.
            if (next - run == 1) {
                ++census.OpenEdges;
                AppendVertex(census.Lines, Mesh, uint32_t(lo));
                AppendVertex(census.Lines, Mesh, *run);
            }
            run = next;
        }
    }
    return census;
}

TOpenEdgeCensus CountOpenEdges(const float* Positions, size_t FacetCount, const std::atomic<bool>* Cancel)
{
    TWeldResult welded = WeldCorners(Positions, FacetCount, Cancel);
    if (welded.Cancelled || welded.TooLarge) {
        TOpenEdgeCensus census;
        census.Cancelled = welded.Cancelled;
        census.TooLarge = welded.TooLarge;
        return census;
    }
    return CountOpenEdges(welded.Mesh, Cancel);
}

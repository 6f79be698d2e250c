/*
 * Builds a coarse mesh in two passes, each using an open-addressing hash table with linear probing
 * and a power-of-two size. The first pass puts every finite vertex in a grid cell and sums the
 * positions per cell, so each used cell becomes one vertex at their mean. The second pass maps
 * facet corners through that vertex map, drops facets with a missing or repeated corner, and keeps
 * one copy of each facet, recognised by its corners rotated to start at the smallest index. Both
 * tables double before they would pass 70% full.
 */
#include "preview/MeshLod.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Marks both an empty table slot and a vertex left out for a non-finite coordinate.
constexpr uint32_t None = std::numeric_limits<uint32_t>::max();

// Scrambles the bits so that masking the low bits still spreads neighbouring cell keys over the
// table.
uint64_t Mix(uint64_t h)
{
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    return h;
}

uint64_t TripleHash(const uint32_t* t)
{
    // Corner order changes the hash, so callers rotate a facet into one order before hashing it.
    return Mix(t[0] * 0x9E3779B97F4A7C15ull ^ (uint64_t(t[1]) << 32 | t[2]));
}

size_t TableSize(size_t expected)
{
    // Masking with size - 1 works as a modulo only because the size is a power of two. For
    // example, an expected 3000 gives 8192.
    size_t cap = 1024;
    while (cap < expected * 2)
        cap <<= 1;
    return cap;
}

}  // namespace

TIndexedMesh CoarseMesh(const TIndexedMesh& Mesh, const std::array<float, 3>& Min, const std::array<float, 3>& Max,
                        int CellsAcross)
{
    TIndexedMesh out;
    double extent = 0;
    for (int a = 0; a < 3; ++a)
        extent = std::max(extent, double(Max[a]) - double(Min[a]));
    if (!(extent > 0) || !std::isfinite(extent) || CellsAcross < 1)
        return out;
    // Every axis uses the same cell side, so cells are cubes. For example, a 10x4x2 box with
    // CellsAcross 5 gives side 2 and dims 6, 3 and 2.
    const double cell = extent / CellsAcross;
    uint64_t dims[3];
    for (int a = 0; a < 3; ++a)
        dims[a] = uint64_t((double(Max[a]) - double(Min[a])) / cell) + 1;

    // Grid cell -> merged vertex, through a table of the cells in use.
    const size_t vertices = Mesh.VertexCount();
    std::vector<uint32_t> merged(vertices, None);
    std::vector<uint64_t> cellKeys;
    // The first guess is bounded by both the vertex count and eight times CellsAcross squared; the
    // table grows later if needed.
    std::vector<uint32_t> slots(TableSize(std::min<size_t>(vertices, size_t(CellsAcross) * CellsAcross * 8)), None);
    std::vector<double> sums;
    std::vector<uint32_t> counts;
    for (size_t v = 0; v < vertices; ++v) {
        const float* p = &Mesh.Vertices[v * 3];
        if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]))
            continue;
        uint64_t index[3];
        for (int a = 0; a < 3; ++a)
            index[a] = std::min<uint64_t>(uint64_t(std::max(0.0, (double(p[a]) - Min[a]) / cell)), dims[a] - 1);
        const uint64_t key = index[0] + dims[0] * (index[1] + dims[1] * index[2]);
        // Growing before the insert keeps some slots None, so every probe loop below ends.
        if ((cellKeys.size() + 1) * 10 > slots.size() * 7) {
            std::vector<uint32_t> bigger(slots.size() * 2, None);
            for (uint32_t n = 0; n < cellKeys.size(); ++n) {
                size_t i = Mix(cellKeys[n]) & (bigger.size() - 1);
                while (bigger[i] != None)
                    i = (i + 1) & (bigger.size() - 1);
                bigger[i] = n;
            }
            slots.swap(bigger);
        }
        const size_t mask = slots.size() - 1;
        size_t i = Mix(key) & mask;
        while (slots[i] != None && cellKeys[slots[i]] != key)
            i = (i + 1) & mask;
        if (slots[i] == None) {
            slots[i] = uint32_t(cellKeys.size());
            cellKeys.push_back(key);
            sums.insert(sums.end(), 3, 0.0);
            counts.push_back(0);
        }
        const uint32_t m = slots[i];
        merged[v] = m;
        for (int a = 0; a < 3; ++a)
            sums[size_t(m) * 3 + a] += p[a];
        ++counts[m];
    }
    std::vector<uint32_t>().swap(slots);
    std::vector<uint64_t>().swap(cellKeys);

    out.Vertices.resize(counts.size() * 3);
    for (size_t m = 0; m < counts.size(); ++m)
        for (int a = 0; a < 3; ++a)
            out.Vertices[m * 3 + a] = float(sums[m * 3 + a] / counts[m]);
    std::vector<double>().swap(sums);

    // Facets that keep three merged corners, each once (in the turn it first came in).
    std::vector<uint32_t> seen(TableSize(std::max<size_t>(1024, counts.size() * 2)), None);
    const size_t facets = Mesh.FacetCount();
    for (size_t f = 0; f < facets; ++f) {
        uint32_t t[3] = {merged[Mesh.Indices[f * 3]], merged[Mesh.Indices[f * 3 + 1]], merged[Mesh.Indices[f * 3 + 2]]};
        // This drops corners of left-out vertices and facets that collapsed to a line or a point.
        if (t[0] == None || t[1] == None || t[2] == None || t[0] == t[1] || t[1] == t[2] || t[0] == t[2])
            continue;
        // Rotation keeps the winding: (5,2,9) becomes (2,9,5). The mirrored facet (2,5,9) stays a
        // distinct facet.
        std::rotate(t, std::min_element(t, t + 3), t + 3);
        if ((out.FacetCount() + 1) * 10 > seen.size() * 7) {
            std::vector<uint32_t> bigger(seen.size() * 2, None);
            for (uint32_t n = 0; n < out.FacetCount(); ++n) {
                const uint32_t* u = &out.Indices[size_t(n) * 3];
                size_t i = TripleHash(u) & (bigger.size() - 1);
                while (bigger[i] != None)
                    i = (i + 1) & (bigger.size() - 1);
                bigger[i] = n;
            }
            seen.swap(bigger);
        }
        const size_t mask = seen.size() - 1;
        size_t i = TripleHash(t) & mask;
        bool found = false;
        // The table holds facet numbers; a match compares the corners already stored in
        // out.Indices.
        while (seen[i] != None) {
            const uint32_t* u = &out.Indices[size_t(seen[i]) * 3];
            if (u[0] == t[0] && u[1] == t[1] && u[2] == t[2]) {
                found = true;
                break;
            }
            i = (i + 1) & mask;
        }
        if (found)
            continue;
        seen[i] = uint32_t(out.FacetCount());
        out.Indices.insert(out.Indices.end(), t, t + 3);
    }
    return out;
}

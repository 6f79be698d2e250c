// Welding corners into vertices, and the census of open edges: edges that
// exactly one facet uses. Corners are the same vertex when their coordinates
// have the same bits (with -0 taken as 0), so nothing depends on a tolerance.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

// Vertices (3 floats each) and facets as three vertex numbers each.
struct TIndexedMesh {
    std::vector<float> Vertices;
    std::vector<uint32_t> Indices;
    size_t FacetCount() const { return Indices.size() / 3; }
    size_t VertexCount() const { return Vertices.size() / 3; }
};

struct TWeldResult {
    TIndexedMesh Mesh;
    bool Cancelled = false;
    // More corners than 32-bit vertex numbers can tell apart.
    bool TooLarge = false;
};

// Welds facets as they come, so that a file can be welded while it is read.
class TVertexWelder {
public:
    // ExpectedFacets sizes the first table; more may come.
    explicit TVertexWelder(size_t ExpectedFacets);
    ~TVertexWelder();
    TVertexWelder(const TVertexWelder&) = delete;
    TVertexWelder& operator=(const TVertexWelder&) = delete;

    // 9 floats per facet. False once the vertex numbers would overflow; the
    // facets are not taken then.
    bool Add(const float* Corners, size_t FacetCount);
    // The mesh so far; the welder is empty afterwards.
    TIndexedMesh Take();

private:
    class TTable;
    TIndexedMesh FMesh;
    TTable* FTable;
};

// Positions: 9 floats per facet. Cancel (optional) is polled now and then.
TWeldResult WeldCorners(const float* Positions, size_t FacetCount, const std::atomic<bool>* Cancel = nullptr);

struct TOpenEdgeCensus {
    uint64_t OpenEdges = 0;
    uint64_t Vertices = 0;  // distinct corners
    // Two corners (6 floats) per open edge, ready for drawing as lines.
    std::vector<float> Lines;
    bool Cancelled = false;
    bool TooLarge = false;
};

// An edge whose two ends are one vertex (a degenerate facet's) is no edge and
// is not counted.
TOpenEdgeCensus CountOpenEdges(const TIndexedMesh& Mesh, const std::atomic<bool>* Cancel = nullptr);
// The same from corner positions, 9 floats per facet.
TOpenEdgeCensus CountOpenEdges(const float* Positions, size_t FacetCount, const std::atomic<bool>* Cancel = nullptr);

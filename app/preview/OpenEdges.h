// The census of open edges: edges that exactly one facet uses. Corners are the
// same vertex when their coordinates have the same bits (with -0 taken as 0),
// so the count does not depend on any tolerance.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

struct TOpenEdgeCensus {
    uint64_t OpenEdges = 0;
    uint64_t Vertices = 0;  // distinct corners
    // Two corners (6 floats) per open edge, ready for drawing as lines.
    std::vector<float> Lines;
    bool Cancelled = false;
    // More corners than 32-bit vertex numbers can tell apart: not counted.
    bool TooLarge = false;
};

// Positions: 9 floats per facet, as TStlMesh holds them. An edge whose two
// ends are one vertex (a degenerate facet's) is no edge and is not counted.
// Cancel (optional) is polled now and then.
TOpenEdgeCensus CountOpenEdges(const float* Positions, size_t FacetCount,
                               const std::atomic<bool>* Cancel = nullptr);

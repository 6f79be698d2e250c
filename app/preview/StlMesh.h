// A binary STL file read for display: welded into vertices and facets block by
// block as it is read, so that its corners are never all held at once.
#pragma once

#include "preview/OpenEdges.h"

#include <QString>

#include <array>
#include <atomic>
#include <cstdint>

enum class TStlLoadError {
    None,
    CannotRead,    // missing, unreadable, a read failed midway, or too large
    NotBinaryStl,  // shorter than a header, or a text STL
    NoFacets,
    Cancelled,
};

struct TStlMesh {
    TStlLoadError Error = TStlLoadError::None;
    uint64_t FacetCount = 0;
    // The count the header states, which a damaged file may contradict.
    uint64_t StatedFacetCount = 0;
    // Over the corners whose coordinates are all finite; zero when none is.
    std::array<float, 3> Min{};
    std::array<float, 3> Max{};
    // The stored normals are not kept: the view computes its own.
    TIndexedMesh Mesh;
};

// A header that claims more facets than the file holds is trusted only as far
// as whole records go; bytes after the stated records are ignored. Cancel
// (optional) is polled between blocks.
TStlMesh LoadBinaryStl(const QString& fileName, const std::atomic<bool>* Cancel = nullptr);

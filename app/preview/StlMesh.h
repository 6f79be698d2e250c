// A binary STL file read for display: the corner positions of every facet,
// three floats each, and the box they span.
#pragma once

#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

enum class TStlLoadError {
    None,
    CannotRead,    // missing, unreadable, or a read failed midway
    NotBinaryStl,  // shorter than a header, or a text STL
    NoFacets,
    Cancelled,
};

struct TStlMesh {
    // 9 floats per facet (three corners); the stored normals are not kept, the
    // view computes its own from the corners.
    std::vector<float> Positions;
    uint64_t FacetCount = 0;
    // The count the header states, which a damaged file may contradict.
    uint64_t StatedFacetCount = 0;
    // Over the finite coordinates only; both zero when there are none.
    std::array<float, 3> Min{};
    std::array<float, 3> Max{};
};

struct TStlLoadResult {
    TStlLoadError Error = TStlLoadError::None;
    std::shared_ptr<TStlMesh> Mesh;  // set when Error is None
};

// Reads the file in blocks straight into the corner array, so that memory
// stays near the size of the positions. A header that claims more facets
// than the file holds is trusted only as far as whole records go; bytes after
// the stated records are ignored. Cancel (optional) is polled between blocks.
TStlLoadResult LoadBinaryStl(const QString& fileName, const std::atomic<bool>* Cancel = nullptr);

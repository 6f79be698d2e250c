// A coarse stand-in for a large mesh, drawn while the view moves: corners are
// merged per cell of a grid over the mesh's box (each merged corner at the
// mean of its vertices), and facets that shrink to a line or a point vanish.
#pragma once

#include "preview/OpenEdges.h"

#include <array>

// CellsAcross cells along the box's longest side; an empty mesh where the
// box is empty or not finite.
TIndexedMesh CoarseMesh(const TIndexedMesh& Mesh, const std::array<float, 3>& Min, const std::array<float, 3>& Max,
                        int CellsAcross);

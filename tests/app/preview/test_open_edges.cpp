// The open-edge census: which edges exactly one facet uses.
#include "preview_fixtures.h"

#include "preview/OpenEdges.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

using namespace previewfixture;

namespace {

TOpenEdgeCensus Census(const TFacets& facets)
{
    // Nine floats per facet, three corners of x, y and z, which is the layout CountOpenEdges
    // reads.
    const std::vector<float> positions = Positions(facets);
    return CountOpenEdges(positions.data(), facets.size());
}

// The facets are taken by value, so the caller's list is left untouched.
TFacets Without(TFacets facets, size_t index)
{
    facets.erase(facets.begin() + std::ptrdiff_t(index));
    return facets;
}

// Two facets over the square (0,0)-(1,1) of z = 0, sharing the diagonal.
TFacets Square()
{
    return {TFacet{{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}}, TFacet{{{0, 0, 0}, {1, 1, 0}, {0, 1, 0}}}};
}

struct TCase {
    const char* Name;
    TFacets Facets;
    uint64_t OpenEdges;
};

std::vector<TCase> Cases()
{
    TFacets signedZero = Square();
    // -0.0 compares equal to 0.0, so the corner is still shared and only the square's four rim
    // edges are open.
    signedZero[1][0] = {-0.0f, -0.0f, 0.0f};  // the same corner as (0, 0, 0)
    TFacets oneUlpApart = Square();
    // Corners are matched by exact value, so one step apart breaks the shared diagonal: three open
    // edges per facet, six in all.
    oneUlpApart[1][1][0] = std::nextafter(1.0f, 2.0f);  // the diagonal's end, one step off
    TFacets fin = Square();                             // a third facet on the diagonal: used three times
    // The diagonal is now used three times and does not count as open, leaving the four rim edges
    // plus the fin's other two.
    fin.push_back(TFacet{{{0, 0, 0}, {1, 1, 0}, {0.5f, 0.5f, 1}}});
    TFacets needle = UnitCube();  // a zero-length edge is no edge
    // The zero-length edge is not counted, and the closed cube stays at zero open edges.
    needle.push_back(TFacet{{{0, 0, 0}, {0, 0, 0}, {1, 0, 0}}});

    return {
        {"ClosedCube", UnitCube(), 0},
        {"CubeWithOneFacetRemoved", Without(UnitCube(), 5), 3},
        {"CubeWithTwoNeighboursRemoved", Without(Without(UnitCube(), 1), 0), 4},
        {"SingleFacet", {UnitCube()[0]}, 3},
        {"TwoFacetsSharingAnEdge", Square(), 4},
        {"MinusZeroIsTheSameCorner", signedZero, 4},
        {"CornersOneStepApartAreNotWelded", oneUlpApart, 6},
        {"EdgeOfThreeFacetsIsNotOpen", fin, 6},
        {"NeedleFacetAddsNoOpenEdge", needle, 0},
        {"SubdividedClosedBox", Box({-3, 0, 1}, {5, 2, 4}, 7), 0},
        {"SubdividedBoxWithOneFacetRemoved", Without(Box({-3, 0, 1}, {5, 2, 4}, 7), 100), 3},
        {"Nothing", {}, 0},
    };
}

class OpenEdgeCounts : public ::testing::TestWithParam<TCase> {};

TEST_P(OpenEdgeCounts, Count)
{
    const TOpenEdgeCensus census = Census(GetParam().Facets);
    EXPECT_EQ(census.OpenEdges, GetParam().OpenEdges);
    // Each open edge is written as two corners of three floats, six floats per edge.
    EXPECT_EQ(census.Lines.size(), census.OpenEdges * 6);
    EXPECT_FALSE(census.Cancelled);
}

INSTANTIATE_TEST_SUITE_P(Meshes, OpenEdgeCounts, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.Name); });

using TSegment = std::pair<TCorner, TCorner>;

std::set<TSegment> Segments(const std::vector<float>& lines)
{
    // std::minmax orders each pair, so an edge matches no matter which way it was written.
    std::set<TSegment> out;
    for (size_t i = 0; i + 6 <= lines.size(); i += 6) {
        TCorner a{lines[i], lines[i + 1], lines[i + 2]}, b{lines[i + 3], lines[i + 4], lines[i + 5]};
        out.insert(std::minmax(a, b));
    }
    return out;
}

TEST(OpenEdgeLines, AreTheEdgesOfTheRemovedFacet)
{
    const TFacets cube = UnitCube();
    // Each of the cube's twelve facets is removed in turn, and the open edges must be exactly its
    // three edges.
    for (size_t removed = 0; removed < cube.size(); ++removed) {
        SCOPED_TRACE(removed);
        const TFacet& f = cube[removed];
        const std::set<TSegment> expected = {std::minmax(f[0], f[1]), std::minmax(f[1], f[2]), std::minmax(f[2], f[0])};
        EXPECT_EQ(Segments(Census(Without(cube, removed)).Lines), expected);
    }
}

TEST(OpenEdgeLines, OpenSheetHasItsRimAsBorder)
{
    // One face of a subdivided box is a 6 x 6 sheet: its rim is 24 edges long,
    // and every one of them lies on the sheet's outline.
    TFacets sheet;
    for (const TFacet& f : Box({0, 0, 0}, {6, 6, 6}, 6))
        if (f[0][2] == 6 && f[1][2] == 6 && f[2][2] == 6)
            sheet.push_back(f);
    // The top face is 6 by 6 squares of two facets each, which gives 72 facets and a rim of 4
    // times 6, 24 edges.
    ASSERT_EQ(sheet.size(), 72u);
    const TOpenEdgeCensus census = Census(sheet);
    EXPECT_EQ(census.OpenEdges, 24u);
    for (const auto& [a, b] : Segments(census.Lines)) {
        const bool onRim = (a[0] == b[0] && (a[0] == 0 || a[0] == 6)) || (a[1] == b[1] && (a[1] == 0 || a[1] == 6));
        EXPECT_TRUE(onRim) << a[0] << "," << a[1] << " - " << b[0] << "," << b[1];
    }
}

TEST(OpenEdgeCensusSize, SoupOfLooseFacetsOutgrowsTheFirstTable)
{
    // No corner shared: three times as many vertices as facets, far more than
    // the table is first sized for.
    TFacets soup;
    // The facets share no corner, so 20000 facets give 60000 vertices and 60000 open edges.
    for (int i = 0; i < 20000; ++i) {
        const float x = float(i);
        soup.push_back(TFacet{{{x, 0, 0}, {x, 1, 0}, {x, 0, 1}}});
    }
    const TOpenEdgeCensus census = Census(soup);
    EXPECT_EQ(census.Vertices, 60000u);
    EXPECT_EQ(census.OpenEdges, 60000u);
}

TEST(OpenEdgeCensusSize, CancelStopsIt)
{
    const std::vector<float> positions = Positions(Box({0, 0, 0}, {1, 1, 1}, 10));
    // With cancellation already requested, the census stops and returns no lines.
    std::atomic<bool> cancel{true};
    const TOpenEdgeCensus census = CountOpenEdges(positions.data(), positions.size() / 9, &cancel);
    EXPECT_TRUE(census.Cancelled);
    EXPECT_TRUE(census.Lines.empty());
}

}  // namespace

// The coarse stand-in drawn while a large mesh moves.
#include "preview/MeshLod.h"

namespace {

TIndexedMesh Welded(const TFacets& facets)
{
    const std::vector<float> positions = Positions(facets);
    // WeldCorners merges equal corners into an indexed mesh, which the coarse builder takes as
    // input.
    return WeldCorners(positions.data(), facets.size()).Mesh;
}

TEST(CoarseStandIn, KeepsTheShapeWithFarFewerFacets)
{
    // Each of the 6 faces has 48 by 48 squares of two facets, which gives 27648 facets.
    const TIndexedMesh fine = Welded(Box({0, 0, 0}, {12, 6, 3}, 48));  // 27648 facets
    const TIndexedMesh coarse = CoarseMesh(fine, {0, 0, 0}, {12, 6, 3}, 12);
    EXPECT_GT(coarse.FacetCount(), 0u);
    EXPECT_LT(coarse.FacetCount(), fine.FacetCount() / 10);
    // Still closed, and every merged corner inside the box, the box's corners reached.
    EXPECT_EQ(CountOpenEdges(coarse).OpenEdges, 0u);
    // The bounds start at plus and minus 1e9, so the first vertex replaces both.
    std::array<float, 3> lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (size_t v = 0; v < coarse.VertexCount(); ++v)
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], coarse.Vertices[v * 3 + a]);
            hi[a] = std::max(hi[a], coarse.Vertices[v * 3 + a]);
        }
    EXPECT_EQ(lo, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(hi, (std::array<float, 3>{12, 6, 3}));
    // Every index has to name an existing vertex.
    for (uint32_t i : coarse.Indices)
        EXPECT_LT(i, coarse.VertexCount());
}

TEST(CoarseStandIn, NothingForAnEmptyOrBrokenBox)
{
    const TIndexedMesh fine = Welded(UnitCube());
    const float inf = std::numeric_limits<float>::infinity();
    // A zero-size box, an infinite bound and an empty mesh each give no facets.
    EXPECT_EQ(CoarseMesh(fine, {0, 0, 0}, {0, 0, 0}, 10).FacetCount(), 0u);
    EXPECT_EQ(CoarseMesh(fine, {0, 0, 0}, {inf, 1, 1}, 10).FacetCount(), 0u);
    EXPECT_EQ(CoarseMesh(TIndexedMesh(), {0, 0, 0}, {1, 1, 1}, 10).FacetCount(), 0u);
}

}  // namespace

// Reading binary STL files for the preview, and what it says about files it cannot show.
#include "preview_fixtures.h"

#include "preview/StlMesh.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace previewfixture;

namespace {

// The corners again, facet by facet, from the welded vertices.
std::vector<float> Corners(const TIndexedMesh& mesh)
{
    std::vector<float> out;
    // Vertices holds x, y and z for each vertex in turn, so vertex v starts at v * 3; appending
    // them index by index yields the corners in the file's facet order.
    for (uint32_t v : mesh.Indices)
        out.insert(out.end(), mesh.Vertices.begin() + std::ptrdiff_t(v) * 3,
                   mesh.Vertices.begin() + std::ptrdiff_t(v) * 3 + 3);
    return out;
}

// Fixture giving each test its own temporary folder to write STL files into.
class StlMeshTest : public ::testing::Test {
protected:
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = FDir.filePath(name);
        EXPECT_TRUE(WriteFile(path, bytes));
        return path;
    }
    QTemporaryDir FDir;
};

TEST_F(StlMeshTest, ReadsCornersCountAndBoxButNotTheStoredNormals)
{
    // 2 x 2 cells per face gives 48 facets; only corner positions are compared, since the normals
    // stored in the file do not come back.
    const TFacets box = Box({-2, 0.5f, 3}, {4, 1.5f, 10}, 2);
    const TStlMesh result = LoadBinaryStl(Write("box.stl", StlBytes(box)));
    ASSERT_EQ(result.Error, TStlLoadError::None);
    EXPECT_EQ(result.FacetCount, box.size());
    EXPECT_EQ(result.StatedFacetCount, box.size());
    // Even after welding, the indices must give back every corner in file order.
    EXPECT_EQ(Corners(result.Mesh), Positions(box));
    EXPECT_EQ(result.Mesh.VertexCount(), 26u);  // welded: 6 faces of 3 x 3 grid points, shared along the rims
    // Min and Max are the smallest and largest corner coordinates on each axis.
    EXPECT_EQ(result.Min, (std::array<float, 3>{-2, 0.5f, 3}));
    EXPECT_EQ(result.Max, (std::array<float, 3>{4, 1.5f, 10}));
}

TEST_F(StlMeshTest, WeldsAcrossReadingBlocks)
{
    // More facets than one block of reading holds: corners shared between
    // blocks still become one vertex, and the box stays closed.
    const TFacets box = Box({0, 0, 0}, {1, 1, 1}, 60);  // 43200 facets
    const TStlMesh result = LoadBinaryStl(Write("big.stl", StlBytes(box)));
    ASSERT_EQ(result.Error, TStlLoadError::None);
    // The welded vertex count follows 6 x n x n + 2, which gives 26 for n = 2 above and 21602 here
    // for n = 60; a corner left unwelded between two blocks would raise this count and show up as
    // open edges below.
    EXPECT_EQ(result.Mesh.VertexCount(), size_t(6 * 60 * 60 + 2));
    EXPECT_EQ(Corners(result.Mesh), Positions(box));
    EXPECT_EQ(CountOpenEdges(result.Mesh).OpenEdges, 0u);
}

TEST_F(StlMeshTest, BoxLeavesOutCornersThatAreNotFinite)
{
    // The second facet's third corner is infinite in x and not a number in y.
    const TFacets facets
        = {TFacet{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
           TFacet{{{0, 0, 0}, {1, 0, 0}, {std::numeric_limits<float>::infinity(), std::nanf(""), 0.5f}}}};
    const TStlMesh result = LoadBinaryStl(Write("inf.stl", StlBytes(facets)));
    ASSERT_EQ(result.Error, TStlLoadError::None);
    EXPECT_EQ(result.FacetCount, 2u);
    // The whole non-finite corner is left out of the box, not only its bad coordinates: its finite
    // z of 0.5 does not reach Max, whose z stays 0, while both facets still count.
    EXPECT_EQ(result.Min, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(result.Max, (std::array<float, 3>{1, 1, 0}));
}

TEST_F(StlMeshTest, BinaryFileWhoseHeaderStartsWithSolidIsRead)
{
    // -1 for the stated count; the header text begins with "solid" like a text STL, yet the file
    // must still be read as binary.
    const QString path = Write("solid.stl", StlBytes(UnitCube(), -1, "solid exported by a binary writer"));
    const TStlMesh result = LoadBinaryStl(path);
    ASSERT_EQ(result.Error, TStlLoadError::None);
    EXPECT_EQ(result.FacetCount, 12u);
}

TEST_F(StlMeshTest, CountIsWhatTheFileHoldsWhereHeaderAndSizeDisagree)
{
    // Stated is the count written in the header, ExtraBytes grows the file when positive and cuts
    // it when negative, and Expected is the count the reader must report.
    struct {
        const char* Name;
        long long Stated;
        int ExtraBytes;
        uint64_t Expected;
    } cases[] = {
        {"header claims more than the file holds", 40, 20, 12},
        {"bytes after the stated records", 5, 0, 5},
        {"a torn last record", 12, -20, 11},
    };
    // With 84 bytes of header and count and 50 bytes per record, the reader keeps the smaller of
    // the stated count and the whole records present: 12 records plus 20 spare bytes gives 12, a
    // stated 5 over 12 records gives 5, and cutting 20 bytes leaves 11 whole records plus 30
    // bytes, so 11.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QByteArray bytes = StlBytes(UnitCube(), c.Stated);
        if (c.ExtraBytes > 0)
            bytes.append(c.ExtraBytes, 'x');
        else
            bytes.chop(-c.ExtraBytes);
        const TStlMesh result = LoadBinaryStl(Write("odd.stl", bytes));
        ASSERT_EQ(result.Error, TStlLoadError::None);
        EXPECT_EQ(result.FacetCount, c.Expected);
        // The stated count is reported as written, even where it differs from what was read.
        EXPECT_EQ(result.StatedFacetCount, uint64_t(c.Stated));
        const TFacets cube = UnitCube();
        // The facets read must be the first Expected facets of the cube, in order.
        EXPECT_EQ(Corners(result.Mesh), Positions(TFacets(cube.begin(), cube.begin() + std::ptrdiff_t(c.Expected))));
    }
}

TEST_F(StlMeshTest, FilesThatCannotBeShownGiveTheirReason)
{
    ASSERT_TRUE(QDir(FDir.path()).mkdir("folder.stl"));
    // Empty and 83-byte files are shorter than the 84 bytes of header and count, so they are not
    // binary STL; a stated count of 1000 with no records is NoFacets rather than a read error.
    struct {
        const char* Name;
        QString Path;
        TStlLoadError Expected;
    } cases[] = {
        {"missing", FDir.filePath("missing.stl"), TStlLoadError::CannotRead},
        {"a folder", FDir.filePath("folder.stl"), TStlLoadError::CannotRead},
        {"empty", Write("empty.stl", QByteArray()), TStlLoadError::NotBinaryStl},
        {"shorter than a header", Write("short.stl", QByteArray(83, 'a')), TStlLoadError::NotBinaryStl},
        {"text STL",
         Write("text.stl",
               "solid cube\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 1 0 0\n"
               "   vertex 0 1 0\n  endloop\n endfacet\nendsolid cube\n"),
         TStlLoadError::NotBinaryStl},
        {"zero facets", Write("zero.stl", StlBytes({})), TStlLoadError::NoFacets},
        {"count but no records", Write("hollow.stl", StlBytes({}, 1000)), TStlLoadError::NoFacets},
    };
    // Every failure leaves a zero count and no indices, whatever its reason.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TStlMesh result = LoadBinaryStl(c.Path);
        EXPECT_EQ(result.Error, c.Expected);
        EXPECT_EQ(result.FacetCount, 0u);
        EXPECT_TRUE(result.Mesh.Indices.empty());
    }
}

TEST_F(StlMeshTest, CancelStopsReading)
{
    const QString path = Write("box.stl", StlBytes(Box({0, 0, 0}, {1, 1, 1}, 4)));
    // The flag is already set when the call starts, so the read stops at its first check and
    // returns no mesh.
    std::atomic<bool> cancel{true};
    const TStlMesh result = LoadBinaryStl(path, &cancel);
    EXPECT_EQ(result.Error, TStlLoadError::Cancelled);
    EXPECT_TRUE(result.Mesh.Indices.empty());
}

}  // namespace

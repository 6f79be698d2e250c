// Reading binary STL files for the preview, and what it says about files it cannot show.
#include "preview_fixtures.h"

#include "preview/StlMesh.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace previewfixture;

namespace {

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
    const TFacets box = Box({-2, 0.5f, 3}, {4, 1.5f, 10}, 2);
    const TStlLoadResult result = LoadBinaryStl(Write("box.stl", StlBytes(box)));
    ASSERT_EQ(result.Error, TStlLoadError::None);
    ASSERT_TRUE(result.Mesh);
    EXPECT_EQ(result.Mesh->FacetCount, box.size());
    EXPECT_EQ(result.Mesh->StatedFacetCount, box.size());
    EXPECT_EQ(result.Mesh->Positions, Positions(box));
    EXPECT_EQ(result.Mesh->Min, (std::array<float, 3>{-2, 0.5f, 3}));
    EXPECT_EQ(result.Mesh->Max, (std::array<float, 3>{4, 1.5f, 10}));
}

TEST_F(StlMeshTest, BoxLeavesOutCornersThatAreNotFinite)
{
    const TFacets facets = {TFacet{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
                            TFacet{{{0, 0, 0}, {1, 0, 0}, {std::numeric_limits<float>::infinity(), std::nanf(""), 0.5f}}}};
    const TStlLoadResult result = LoadBinaryStl(Write("inf.stl", StlBytes(facets)));
    ASSERT_EQ(result.Error, TStlLoadError::None);
    EXPECT_EQ(result.Mesh->FacetCount, 2u);
    EXPECT_EQ(result.Mesh->Min, (std::array<float, 3>{0, 0, 0}));
    EXPECT_EQ(result.Mesh->Max, (std::array<float, 3>{1, 1, 0}));
}

TEST_F(StlMeshTest, BinaryFileWhoseHeaderStartsWithSolidIsRead)
{
    const QString path = Write("solid.stl", StlBytes(UnitCube(), -1, "solid exported by a binary writer"));
    const TStlLoadResult result = LoadBinaryStl(path);
    ASSERT_EQ(result.Error, TStlLoadError::None);
    EXPECT_EQ(result.Mesh->FacetCount, 12u);
}

TEST_F(StlMeshTest, CountIsWhatTheFileHoldsWhereHeaderAndSizeDisagree)
{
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QByteArray bytes = StlBytes(UnitCube(), c.Stated);
        if (c.ExtraBytes > 0)
            bytes.append(c.ExtraBytes, 'x');
        else
            bytes.chop(-c.ExtraBytes);
        const TStlLoadResult result = LoadBinaryStl(Write("odd.stl", bytes));
        ASSERT_EQ(result.Error, TStlLoadError::None);
        EXPECT_EQ(result.Mesh->FacetCount, c.Expected);
        EXPECT_EQ(result.Mesh->StatedFacetCount, uint64_t(c.Stated));
        EXPECT_EQ(result.Mesh->Positions.size(), c.Expected * 9);
    }
}

TEST_F(StlMeshTest, FilesThatCannotBeShownGiveTheirReason)
{
    ASSERT_TRUE(QDir(FDir.path()).mkdir("folder.stl"));
    struct {
        const char* Name;
        QString Path;
        TStlLoadError Expected;
    } cases[] = {
        {"missing", FDir.filePath("missing.stl"), TStlLoadError::CannotRead},
        {"a folder", FDir.filePath("folder.stl"), TStlLoadError::CannotRead},
        {"empty", Write("empty.stl", QByteArray()), TStlLoadError::NotBinaryStl},
        {"shorter than a header", Write("short.stl", QByteArray(83, 'a')), TStlLoadError::NotBinaryStl},
        {"text STL", Write("text.stl", "solid cube\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n   vertex 1 0 0\n"
                                        "   vertex 0 1 0\n  endloop\n endfacet\nendsolid cube\n"),
         TStlLoadError::NotBinaryStl},
        {"zero facets", Write("zero.stl", StlBytes({})), TStlLoadError::NoFacets},
        {"count but no records", Write("hollow.stl", StlBytes({}, 1000)), TStlLoadError::NoFacets},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TStlLoadResult result = LoadBinaryStl(c.Path);
        EXPECT_EQ(result.Error, c.Expected);
        EXPECT_FALSE(result.Mesh);
    }
}

TEST_F(StlMeshTest, CancelStopsReading)
{
    const QString path = Write("box.stl", StlBytes(Box({0, 0, 0}, {1, 1, 1}, 4)));
    std::atomic<bool> cancel{true};
    const TStlLoadResult result = LoadBinaryStl(path, &cancel);
    EXPECT_EQ(result.Error, TStlLoadError::Cancelled);
    EXPECT_FALSE(result.Mesh);
}

} // namespace

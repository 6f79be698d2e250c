// The census of stored normals that both meshwright and tarq read, on its own.
#include "cli_test_support.h"

#include "StlCensus.h"

using namespace clitest;
using meshwright::FileFacts;
using meshwright::FileFormat;
using meshwright::InspectFile;
using meshwright::InspectOptions;
using meshwright::SalvageWouldRecover;

namespace {

// The five kinds of stored normal the census tells apart.
enum class Kind { Exact, Imprecise, Reversed, Zero, Broken };

// One record of the given kind, built from an exact one of the same vertices.
Bytes RecordOf(Kind kind, unsigned seed)
{
    // Starts from a record whose first 12 bytes hold an exact normal as three floats.
    Bytes record = RandomRecords(1, seed)[0];
    float n[3];
    std::memcpy(n, record.data(), 12);
    switch (kind) {
    case Kind::Exact: break;
    case Kind::Imprecise: {
        // Off by about 1e-4, as single-precision exporters write them.
        n[0] += 1e-4f;
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (float& x : n)
            x /= length;
        break;
    }
    case Kind::Reversed:
        for (float& x : n)
            x = -x;
        break;
    case Kind::Zero: n[0] = n[1] = n[2] = 0; break;
    case Kind::Broken: {
        const float nan = std::nanf("");
        // Broken leaves the normal as it is and writes a NaN into bytes 20 to 23, past the normal.
        std::memcpy(record.data() + 20, &nan, 4);
        break;
    }
    }
    if (kind != Kind::Broken)
        std::memcpy(record.data(), n, 12);
    return record;
}

Bytes Mesh(const std::vector<std::pair<Kind, int>>& runs)
{
    std::vector<Bytes> records;
    // Seeds count up from 100, so every record differs and the file is the same on every run.
    unsigned seed = 100;
    for (const auto& [kind, count] : runs)
        for (int i = 0; i < count; ++i)
            records.push_back(RecordOf(kind, seed++));
    return Stl(records);
}

TEST(Census, CountsEveryKindOfStoredNormalOverTheWholeFileOrASample)
{
    TempDir dir;
    WriteFile(dir / "mixed.stl",
              Mesh({{Kind::Exact, 7}, {Kind::Imprecise, 5}, {Kind::Reversed, 4}, {Kind::Zero, 3}, {Kind::Broken, 2}}));
    const FileFacts whole = InspectFile((dir / "mixed.stl"), {meshwright::kAllRecords, {}});
    EXPECT_EQ(whole.format, FileFormat::Binary);
    EXPECT_EQ(whole.normals.sampled, 21u);
    EXPECT_EQ(whole.normals.exact, 7u);
    EXPECT_EQ(whole.normals.imprecise, 5u);
    EXPECT_EQ(whole.normals.reversed, 4u);
    EXPECT_EQ(whole.normals.zero, 3u);
    EXPECT_EQ(whole.normals.other, 2u);
    // Aligned counts every kind except broken: 7 + 5 + 4 + 3 = 19.
    EXPECT_EQ(whole.normals.Aligned(), 19u);
    EXPECT_TRUE(whole.normals.wholeFile);
    EXPECT_TRUE(whole.normals.StrictLosesMuch());

    // A sample of 10 reads from the start: the 7 exact records and the first 3 imprecise ones.
    const FileFacts sample = InspectFile((dir / "mixed.stl"), {10, {}});
    EXPECT_EQ(sample.normals.sampled, 10u);
    EXPECT_EQ(sample.normals.exact, 7u);
    EXPECT_EQ(sample.normals.imprecise, 3u);
    EXPECT_FALSE(sample.normals.wholeFile);
}

TEST(Census, AStopRequestEndsALongCensusAfterItsFirstBlock)
{
    TempDir dir;
    WriteFile(dir / "long.stl", Mesh({{Kind::Zero, 20000}, {Kind::Zero, 500}}));
    int asked = 0;
    // The stop callback answers true the first time it is asked. Of 20500 records, only the first
    // block of 20000 is counted and the census is marked partial.
    InspectOptions options{meshwright::kAllRecords, [&asked] { return ++asked > 0; }};
    const FileFacts facts = InspectFile((dir / "long.stl"), options);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(facts.normals.sampled, 20000u);
    EXPECT_FALSE(facts.normals.wholeFile);
}

TEST(Census, SalvageIsRecommendedOnlyWhenItRecoversClearlyMore)
{
    TempDir dir;
    WriteFile(dir / "hundred.stl", Mesh({{Kind::Exact, 60}, {Kind::Zero, 40}, {Kind::Broken, 9}}));
    const FileFacts facts = InspectFile((dir / "hundred.stl"), {meshwright::kAllRecords, {}});
    // 100 of the 109 records are aligned. Strict results from 0 to 95 recommend salvage for 100,
    // while 96 and above do not.
    ASSERT_EQ(facts.normals.Aligned(), 100u);
    struct {
        std::uint64_t strict;
        std::optional<std::uint64_t> recommended;
    } const cases[] = {{0, 100},           {60, 100}, {95, 100}, {96, std::nullopt}, {100, std::nullopt},
                       {130, std::nullopt}};  // more than on the grid: records were found off it
    for (const auto& c : cases)
        EXPECT_EQ(SalvageWouldRecover(c.strict, facts), c.recommended) << c.strict;

    // A file the engine cannot read at all is no case for salvage mode.
    WriteFile(dir / "text.stl", "solid a\n facet normal 0 0 1\n  outer loop\n   vertex 0 0 0\n endsolid a\n");
    const FileFacts text = InspectFile((dir / "text.stl"), {meshwright::kAllRecords, {}});
    EXPECT_EQ(text.format, FileFormat::TextStl);
    EXPECT_EQ(SalvageWouldRecover(0, text), std::nullopt);
    const FileFacts missing = InspectFile((dir / "absent.stl"));
    EXPECT_FALSE(missing.readError.empty());
    EXPECT_EQ(SalvageWouldRecover(0, missing), std::nullopt);

    // A strict repair that kept every record the grid has room for leaves
    // nothing to count.
    struct {
        std::uint64_t strict, bytes;
        bool worth;
    } const reads[] = {{0, 0, false},
                       {0, 84, false},
                       {0, 133, false},
                       {0, 134, true},
                       {99, 84 + 50 * 100, true},
                       {100, 84 + 50 * 100, false},
                       {100, 84 + 50 * 100 + 49, false},
                       {100, 84 + 50 * 101, true}};
    for (const auto& r : reads)
        EXPECT_EQ(meshwright::SalvageMayRecoverMore(r.strict, r.bytes), r.worth) << r.strict << " / " << r.bytes;
}

}  // namespace

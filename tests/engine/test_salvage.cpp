// The salvage mode through RunRepairJobEx: what it keeps, what it refuses, and
// the strict mode of the same entry.
#include "engine_test_support.h"
#include "salvage/EdgeCensus.h"
#include "salvage/SalvageScan.h"
#include "salvage/ScanStages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <limits>
#include <malloc.h>
#include <map>
#include <numeric>
#include <set>
#include <tuple>

using namespace enginetest;

namespace {

enum class Style { Exact, Reversed, Imprecise, Zero, Smoothed, Rounded, Nudged };

// A closed torus grid: every edge in two facets, every vertex written identically.
Mesh Torus(int rings, int sides, Style style, std::uint16_t attribute = 0, bool sliver = false)
{
    auto at = [&](int i, int j) {
        const double u = 2 * M_PI * i / rings, t = 2 * M_PI * j / sides;
        return std::array<float, 3>{static_cast<float>(20.5 + (11.0 + 4.0 * std::cos(t)) * std::cos(u)),
                                    static_cast<float>(-3.25 + (11.0 + 4.0 * std::cos(t)) * std::sin(u)),
                                    static_cast<float>(7.0 + 4.0 * std::sin(t))};
    };
    std::mt19937 rng(3);
    Mesh m;
    auto add = [&](std::array<float, 3> a, std::array<float, 3> b, std::array<float, 3> c, bool degenerate) {
        Facet f;
        std::copy(a.begin(), a.end(), f.v1);
        std::copy(b.begin(), b.end(), f.v2);
        std::copy(c.begin(), c.end(), f.v3);
        ExactNormal(f);
        if (degenerate)
            f.n[0] = f.n[1] = f.n[2] = 0.0f;
        switch (style) {
        case Style::Exact: break;
        case Style::Reversed:
            for (float& x : f.n)
                x = -x;
            break;
        case Style::Imprecise: {
            const double d[3] = {f.n[0] + 3e-4, f.n[1] - 2e-4, f.n[2] + 1e-4};
            const double l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            for (int i = 0; i < 3; ++i)
                f.n[i] = static_cast<float>(d[i] / l);
            break;
        }
        case Style::Zero: f.n[0] = f.n[1] = f.n[2] = 0.0f; break;
        case Style::Smoothed:
            f.n[0] = 0.6f;
            f.n[1] = 0.0f;
            f.n[2] = 0.8f;
            break;
        case Style::Rounded:  // four decimals, as a text file held them: lengths off 1 by up to 1e-4
            for (float& x : f.n)
                x = static_cast<float>(std::round(x * 1e4) / 1e4);
            break;
        case Style::Nudged: {  // off the exact normal by less than the default precision: no way computes it
            const double d[3] = {f.n[0] + 3e-7, f.n[1] - 2e-7, f.n[2] + 1e-7};
            const double l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            for (int i = 0; i < 3; ++i)
                f.n[i] = static_cast<float>(d[i] / l);
            break;
        }
        }
        f.attribute = attribute;
        m.facets.push_back(f);
    };
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < sides; ++j) {
            const auto a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
            add(a, b, c, false);
            if (sliver && i == rings / 2 && j == 0)
                add(a, c, c, true);  // a degenerate facet of the mesh itself
            add(a, c, d, false);
        }
    return m;
}

// A flat plate on a grid (of unit cells: integers) at height 0 and 1: zero bytes
// everywhere.
Mesh Plate(int cells, bool zeroNormals, float cell = 1.0f)
{
    Mesh m;
    auto add = [&](float ax, float ay, float bx, float by, float cx, float cy, float z) {
        Facet f{};
        const float v[3][3] = {{ax, ay, z}, {bx, by, z}, {cx, cy, z}};
        std::copy(v[0], v[0] + 3, f.v1);
        std::copy(v[1], v[1] + 3, f.v2);
        std::copy(v[2], v[2] + 3, f.v3);
        ExactNormal(f);
        if (zeroNormals)
            f.n[0] = f.n[1] = f.n[2] = 0.0f;
        m.facets.push_back(f);
    };
    for (int i = 0; i < cells; ++i)
        for (int j = 0; j < cells; ++j) {
            const float x0 = float(i) * cell, x1 = float(i + 1) * cell, y0 = float(j) * cell, y1 = float(j + 1) * cell;
            add(x0, y0, x1, y1, x1, y0, 0.0f);
            add(x0, y0, x0, y1, x1, y1, 0.0f);
            add(x0, y0, x1, y0, x1, y1, 1.0f);
            add(x0, y0, x1, y1, x0, y1, 1.0f);
        }
    return m;
}

// A box on an integer grid, its top and bottom quads cell by cell, with zero
// normals: a plate's bytes repeat a float off the grid wherever x is 0.
Mesh ZeroNormalBox(int cells)
{
    Mesh m;
    using V = std::array<float, 3>;
    const auto facet = [&](const V& a, const V& b, const V& c) {
        Facet f{};
        std::copy(a.begin(), a.end(), f.v1);
        std::copy(b.begin(), b.end(), f.v2);
        std::copy(c.begin(), c.end(), f.v3);
        m.facets.push_back(f);
    };
    const auto quad = [&](const V& a, const V& b, const V& c, const V& d) {
        facet(a, b, c);
        facet(a, c, d);
    };
    const float h = 2.0f, e = float(cells);
    for (int i = 0; i < cells; ++i)
        for (int j = 0; j < cells; ++j) {
            const float x0 = float(i), x1 = float(i + 1), y0 = float(j), y1 = float(j + 1);
            quad({x0, y0, h}, {x1, y0, h}, {x1, y1, h}, {x0, y1, h});
            quad({x0, y0, 0}, {x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0});
        }
    for (int i = 0; i < cells; ++i) {
        const float a = float(i), b = float(i + 1);
        quad({a, 0, 0}, {b, 0, 0}, {b, 0, h}, {a, 0, h});
        quad({b, e, 0}, {a, e, 0}, {a, e, h}, {b, e, h});
        quad({0, b, 0}, {0, a, 0}, {0, a, h}, {0, b, h});
        quad({e, a, 0}, {e, b, 0}, {e, b, h}, {e, a, h});
    }
    return m;
}

// The torus with two degenerate facets (lines) that carry their neighbour's
// unit normal, as some exporters write them.
Mesh TorusWithLines()
{
    Mesh m = Torus(40, 30, Style::Exact);
    for (std::size_t at : {std::size_t(900), std::size_t(100)}) {
        Facet line = m.facets[at];
        std::copy(line.v2, line.v2 + 3, line.v3);
        m.facets.insert(m.facets.begin() + static_cast<std::ptrdiff_t>(at + 1), line);
    }
    return m;
}

// The normal as some exporters compute it: single precision throughout, divided
// by the length.
void SinglePrecisionNormal(Facet& f)
{
    const float e1[3] = {f.v2[0] - f.v1[0], f.v2[1] - f.v1[1], f.v2[2] - f.v1[2]};
    const float e2[3] = {f.v3[0] - f.v1[0], f.v3[1] - f.v1[1], f.v3[2] - f.v1[2]};
    const float c[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    const float l = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    for (int i = 0; i < 3; ++i)
        f.n[i] = c[i] / l;
}

// A nearly flat closed pillow (heights off by up to 1e-3, the rim at zero)
// whose normals are computed the way some exporters do it: single precision
// throughout, divided by the length. The engine's own computation gives other
// low bits for many of them.
Mesh SinglePrecisionPillow(int cells)
{
    Mesh m;
    const auto z = [cells](int i, int j, float side) {
        const bool rim = i == 0 || j == 0 || i == cells || j == cells;
        return rim ? 0.0f : side * static_cast<float>(1e-3 * std::sin(1.7 * i + 0.3 * j * j));
    };
    auto add = [&](float side, int ax, int ay, int bx, int by, int cx, int cy) {
        Facet f{};
        // (Positions off the integer grid, so that the ways of rounding differ.)
        const auto x = [](int i, int j) { return static_cast<float>(i + 0.37 * std::sin(0.9 * j + i)); };
        const auto y = [](int i, int j) { return static_cast<float>(j + 0.29 * std::cos(1.3 * i - j)); };
        const float v[3][3] = {{x(ax, ay), y(ax, ay), z(ax, ay, side)},
                               {x(bx, by), y(bx, by), z(bx, by, side)},
                               {x(cx, cy), y(cx, cy), z(cx, cy, side)}};
        std::copy(v[0], v[0] + 3, f.v1);
        std::copy(v[1], v[1] + 3, f.v2);
        std::copy(v[2], v[2] + 3, f.v3);
        SinglePrecisionNormal(f);
        m.facets.push_back(f);
    };
    for (float side : {1.0f, -1.0f})
        for (int i = 0; i < cells; ++i)
            for (int j = 0; j < cells; ++j) {
                if (side > 0) {
                    add(side, i, j, i + 1, j, i + 1, j + 1);
                    add(side, i, j, i + 1, j + 1, i, j + 1);
                } else {
                    add(side, i, j, i + 1, j + 1, i + 1, j);
                    add(side, i, j, i, j + 1, i + 1, j + 1);
                }
            }
    return m;
}

// The first record from the given one on whose normal single precision gives
// bit for bit and the engine's first way does not.
std::size_t OnlySinglePrecisionGives(const Bytes& file, std::size_t from)
{
    for (std::size_t i = from; 84 + 50 * (i + 1) <= file.size(); ++i) {
        const std::size_t at = 84 + 50 * i;
        kalvo::SalvageCandidate c;
        kalvo::EvaluateCandidate(file.data() + at, at, file.data() + at + 50, file.size() - at - 50, true, c);
        if ((c.exactWays & 1) == 0 && (c.exactWays & 2) != 0)
            return i;
    }
    ADD_FAILURE() << "no record from " << from << " on that only single precision gives";
    return from;
}

// The pillow with two needles on the same three vertices (one each way round,
// so that every edge of both is shared) after facets k and k + 1: single
// precision gives their normals bit for bit, but rounding their short edges
// turned those normals far from the direction their vertices make, further
// than any other normal of the file strays.
Mesh PillowWithNeedles(std::size_t k)
{
    Mesh m = SinglePrecisionPillow(24);
    const Facet base = m.facets[k];
    const auto describe = [](const Facet& f) {
        const Bytes r = RecordBytes(f);
        kalvo::SalvageCandidate c;
        kalvo::EvaluateCandidate(r.data(), 0, r.data() + 50, 0, true, c);
        return c;
    };
    for (int step = 1; step < 4000; ++step) {
        Facet one = base, other = base;
        for (int i = 0; i < 3; ++i)  // near the middle of the edge v1 v3, a little above it
            one.v2[i] = static_cast<float>(0.5 * (base.v1[i] + base.v3[i]) + (i == 2 ? 1e-6 * step : 0.0));
        std::copy(base.v3, base.v3 + 3, other.v1);
        std::copy(base.v1, base.v1 + 3, other.v3);
        std::copy(one.v2, one.v2 + 3, other.v2);
        SinglePrecisionNormal(one);
        SinglePrecisionNormal(other);
        const kalvo::SalvageCandidate a = describe(one), b = describe(other);
        if ((a.exactWays & 2) && (b.exactWays & 2) && a.angle > 1e-4f && b.angle > 1e-4f) {
            m.facets.insert(m.facets.begin() + static_cast<std::ptrdiff_t>(k + 2), other);
            m.facets.insert(m.facets.begin() + static_cast<std::ptrdiff_t>(k + 1), one);
            return m;
        }
    }
    ADD_FAILURE() << "no needle whose rounded normal strays";
    return m;
}

// The torus (its normals a little off, as no way computes them) with two
// needles on the same three vertices after facet k, one each way round, so
// that every edge of both is shared. Their normals were computed before their
// vertex near the edge's middle was rounded to floats, which turned the needles' own normals
// far from those (turnedOver: the other way round).
Mesh TorusWithRoundedNeedles(std::size_t k, bool turnedOver)
{
    Mesh m = Torus(40, 30, Style::Imprecise);
    const Facet base = m.facets[k];
    double up[3];
    {
        Facet b = base;
        ExactNormal(b);
        std::copy(b.n, b.n + 3, up);
    }
    // (Off the middle of the edge, so that rounding moves the vertex.)
    for (int step = 1; step < 40000; ++step) {
        const double t = 0.3 + 0.01 * (step / 400);
        double middle[3];
        Facet one = base, other = base;
        for (int i = 0; i < 3; ++i) {
            middle[i] = (1.0 - t) * base.v1[i] + t * base.v3[i] + 1e-8 * (step % 400) * up[i];
            one.v2[i] = other.v2[i] = static_cast<float>(middle[i]);
        }
        std::copy(base.v3, base.v3 + 3, other.v1);
        std::copy(base.v1, base.v1 + 3, other.v3);
        // The needle's normal from the unrounded middle vertex.
        const double e1[3] = {middle[0] - base.v1[0], middle[1] - base.v1[1], middle[2] - base.v1[2]};
        const double e2[3]
            = {double(base.v3[0]) - base.v1[0], double(base.v3[1]) - base.v1[1], double(base.v3[2]) - base.v1[2]};
        double c[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
        const double l = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
        for (int i = 0; i < 3; ++i) {
            one.n[i] = static_cast<float>(c[i] / l);
            other.n[i] = -one.n[i];
        }
        const Bytes r = RecordBytes(one);
        kalvo::SalvageCandidate d;
        kalvo::EvaluateCandidate(r.data(), 0, r.data() + 50, 0, true, d);
        if (turnedOver ? d.against : !d.against && d.angle > 0.05f && d.angle < 0.5f) {
            m.facets.insert(m.facets.begin() + static_cast<std::ptrdiff_t>(k + 1), {one, other});
            return m;
        }
    }
    ADD_FAILURE() << "no needle that rounding turned so";
    return m;
}

std::vector<Bytes> Records(const Bytes& fixed)
{
    std::vector<Bytes> out;
    for (std::size_t at = 84; at + 50 <= fixed.size(); at += 50)
        out.emplace_back(fixed.begin() + static_cast<std::ptrdiff_t>(at),
                         fixed.begin() + static_cast<std::ptrdiff_t>(at + 50));
    return out;
}

std::vector<Bytes> Records(const Mesh& mesh)
{
    std::vector<Bytes> out;
    for (const Facet& f : mesh.facets)
        out.push_back(RecordBytes(f));
    return out;
}

// Each record as the index of the original it equals, -1 for one never in the file:
// a failure then reads as the records missed and the foreign ones.
std::vector<long> Which(const std::vector<Bytes>& records, const std::vector<Bytes>& originals)
{
    std::vector<long> out;
    for (const Bytes& r : records) {
        const auto it = std::find(originals.begin(), originals.end(), r);
        out.push_back(it == originals.end() ? -1 : static_cast<long>(it - originals.begin()));
    }
    return out;
}

std::vector<long> Which(const Bytes& fixed, const std::vector<Bytes>& originals)
{
    return Which(Records(fixed), originals);
}

// The records one list has and the other lacks, for a readable failure.
std::string Difference(const std::vector<long>& got, const std::vector<long>& expected)
{
    std::string text = "missing:";
    for (long i : expected)
        if (std::find(got.begin(), got.end(), i) == got.end())
            text.append(" ").append(std::to_string(i));
    text += "; not expected:";
    for (long i : got)
        if (std::find(expected.begin(), expected.end(), i) == expected.end())
            text.append(" ").append(std::to_string(i));
    return text;
}

std::uint32_t StoredCount(const Bytes& fixed)
{
    std::uint32_t n = 0;
    std::memcpy(&n, fixed.data() + 80, 4);
    return n;
}

std::int32_t RunEx(const std::string& source, const std::string& target, std::uint32_t mode, Recorder* recorder,
                   std::uint32_t version = 1, std::uint32_t size = KALVO_JOB_OPTIONS_V1_SIZE,
                   const std::u16string& epsilon = u"1e-6", const volatile std::int32_t* stopFlag = nullptr)
{
    fixtures::JobEx job(U16(source), U16(target), mode, recorder ? &Recorder::Callback : nullptr, recorder);
    job.Epsilon(epsilon).StopFlag(stopFlag);
    job.options.StructSize = size;
    job.options.Version = version;
    return job.Run();
}

class SalvageTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string src = dir.File("damaged.stl");
    std::string dst = dir.File("fixed.stl");

    Bytes Salvage(const Bytes& source, Recorder* recorder = nullptr)
    {
        WriteFile(src, source);
        Recorder local;
        RunEx(src, dst, KALVO_MODE_SALVAGE, recorder ? recorder : &local);
        return ReadFile(dst);
    }

    // Salvage writes of source exactly the records expected (indices of originals, in order).
    void ExpectSalvaged(const Bytes& source, const std::vector<Bytes>& originals, const std::vector<long>& expected)
    {
        const std::vector<long> got = Which(Salvage(source), originals);
        EXPECT_EQ(got, expected) << Difference(got, expected);
    }

    // Strict mode keeps no record of source; salvage keeps every record of mesh.
    void ExpectOnlySalvageKeepsThem(const Bytes& source, const Mesh& mesh)
    {
        WriteFile(src, source);
        const std::string strictTarget = dir.File("strict.stl");
        RunEx(src, strictTarget, KALVO_MODE_STRICT, nullptr);
        ASSERT_EQ(StoredCount(ReadFile(strictTarget)), 0u) << "strict mode keeps none";
        const std::vector<Bytes> all = Records(mesh), kept = Records(Salvage(source));
        EXPECT_TRUE(kept == all) << kept.size() << " of " << all.size() << " kept";
    }
};

// Intact files of every normal style real exporters write come out byte-identical.
struct StyleCase {
    const char* name;
    Style style;
    std::uint16_t attribute;
};
class SalvageIntactTest : public SalvageTest, public ::testing::WithParamInterface<StyleCase> {};

TEST_P(SalvageIntactTest, StructurallyIntactFileComesOutByteIdentical)
{
    const Mesh mesh = Torus(14, 9, GetParam().style, GetParam().attribute, true);
    const Bytes source = mesh.File();
    Recorder r;
    EXPECT_EQ(Salvage(source, &r), source);
    EXPECT_EQ(r.Of(EM_FACET_COUNT).at(0).number, mesh.facets.size());
}

INSTANTIATE_TEST_SUITE_P(
    Styles, SalvageIntactTest,
    ::testing::Values(StyleCase{"Exact", Style::Exact, 0}, StyleCase{"Reversed", Style::Reversed, 0},
                      StyleCase{"Imprecise", Style::Imprecise, 0}, StyleCase{"Zero", Style::Zero, 0},
                      StyleCase{"ZeroWithColour", Style::Zero, 0x7C1F}, StyleCase{"Smoothed", Style::Smoothed, 0xFFFF}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SalvageTest, StrictModeLosesWhatSalvageKeeps)
{
    const Bytes source = Torus(10, 8, Style::Zero).File();
    WriteFile(src, source);
    EXPECT_EQ(RunEx(src, dst, KALVO_MODE_STRICT, nullptr), 0);
    EXPECT_EQ(StoredCount(ReadFile(dst)), 0u);
    EXPECT_EQ(RunEx(src, dst, KALVO_MODE_SALVAGE, nullptr), 1);
    EXPECT_EQ(ReadFile(dst), source);
}

// Damage of every kind: what comes out is exactly the records that survived, in order.
struct DamageCase {
    const char* name;
    std::function<Mesh()> mesh;
    std::function<Bytes(const Bytes& file)> damage;
    std::function<std::vector<std::size_t>(const Bytes& file, std::size_t n)> survivors;  // indices expected
};

std::vector<std::size_t> AllBut(std::size_t n, std::set<std::size_t> lost)
{
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < n; ++i)
        if (!lost.count(i))
            out.push_back(i);
    return out;
}

// The same, as the indices Which gives.
std::vector<long> AllButIndices(std::size_t n, const std::set<std::size_t>& lost)
{
    std::vector<long> out;
    for (std::size_t i : AllBut(n, lost))
        out.push_back(static_cast<long>(i));
    return out;
}

// The survivors of a deletion that took the end of the record before record
// (or ran into record): all but that one, and record itself unless kept.
std::vector<long> AllButTheRecordBefore(std::size_t n, std::size_t record, bool kept)
{
    std::set<std::size_t> lost = {record - 1};
    if (!kept)
        lost.insert(record);
    return AllButIndices(n, lost);
}

class SalvageDamageTest : public SalvageTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(SalvageDamageTest, KeepsEverySurvivorAndNothingElse)
{
    const DamageCase& c = GetParam();
    const Mesh mesh = c.mesh();
    const std::vector<Bytes> originals = Records(mesh);
    std::vector<Bytes> expected;
    for (std::size_t i : c.survivors(mesh.File(), originals.size()))
        expected.push_back(originals[i]);
    const Bytes fixed = Salvage(c.damage(mesh.File()));
    EXPECT_EQ(Which(fixed, originals), Which(expected, originals))
        << Difference(Which(fixed, originals), Which(expected, originals));
    EXPECT_EQ(Records(fixed), expected);
    EXPECT_EQ(StoredCount(fixed), expected.size());
    EXPECT_EQ(fixed.size(), 84 + 50 * expected.size());
}

std::size_t kRec(std::size_t i)
{
    return 84 + 50 * i;
}

// The file with the 37 bytes deleted that end left bytes before record (the
// end of the record before, and past a few bytes the one before that), and,
// where flipBefore is not 0, a byte changed that many bytes before the record.
Bytes DeletedBefore(const Bytes& file, std::size_t record, std::size_t left, std::size_t flipBefore = 0)
{
    const std::size_t at = kRec(record);
    Bytes d = Erase(file, at - left - 37, at - left);
    if (flipBefore != 0)
        d[at - 37 - flipBefore] ^= 0x01;
    return d;
}

// The damage of a file whose data ends at byte end (a cut-off tail).
std::function<Bytes(const Bytes&)> DataEndsAt(std::size_t end)
{
    return [end](const Bytes& f) { return Bytes(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(end)); };
}

// Every record but the last survives.
std::vector<std::size_t> AllButTheLast(const Bytes&, std::size_t n)
{
    return AllBut(n, {n - 1});
}

// The records whose bytes zeroing [from, to) leaves as they were (zero bytes stay zero).
std::vector<std::size_t> Unchanged(const Bytes& file, std::size_t n, std::size_t from, std::size_t to)
{
    std::set<std::size_t> lost;
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t b = std::max(kRec(i), from); b < std::min(kRec(i) + 50, to); ++b)
            if (file[b] != 0)
                lost.insert(i);
    return AllBut(n, lost);
}

// The same, as the indices Which gives.
std::vector<long> UnchangedIndices(const Bytes& file, std::size_t n, std::size_t from, std::size_t to)
{
    std::vector<long> out;
    for (std::size_t i : Unchanged(file, n, from, to))
        out.push_back(static_cast<long>(i));
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SalvageDamageTest,
    ::testing::Values(
        // Two zero attribute bytes and a zero normal make a "record" 2 bytes early.
        DamageCase{
            "ZeroNormalsWithBytesInserted", [] { return Torus(12, 8, Style::Zero); },
            [](const Bytes& f) { return Insert(Insert(f, kRec(40), Bytes(7, 0)), kRec(100) + 7, Garbage(3, 1)); },
            [](const Bytes&, std::size_t n) { return AllBut(n, {}); }},
        // A plane at height 0 with zero normals: its bytes repeat 4 bytes off the grid.
        DamageCase{"PlaneAtZeroHeightWithGarbageInserted", [] { return Plate(6, true); },
                   [](const Bytes& f) { return Insert(f, kRec(20), Garbage(13, 2)); },
                   [](const Bytes&, std::size_t n) { return AllBut(n, {}); }},
        // A box of zero normals, 8 bytes deleted from the diagonal partner of a
        // bottom facet at x = 0: the grid 4 bytes on runs beside the real one to
        // the break, and its last reading there shares the edge the real last
        // record lost.
        DamageCase{"BoxOfZeroNormalsWithBytesDeletedAfterAFacetAtXZero", [] { return ZeroNormalBox(24); },
                   [](const Bytes& f) { return Erase(f, kRec(71) + 3, kRec(71) + 11); },
                   [](const Bytes&, std::size_t n) { return AllBut(n, {71}); }},
        // Normal lengths all over the tolerance: the file's own, none in doubt.
        DamageCase{"RoundedNormalsWithBytesDeleted", [] { return Torus(40, 30, Style::Rounded); },
                   [](const Bytes& f) { return Erase(f, kRec(1300) + 7, kRec(1300) + 7 + 150); },
                   [](const Bytes&, std::size_t n) {
                       return AllBut(n, {1300, 1301, 1302, 1303});
                   }},
        // Two are the file's own: a splice would make one.
        DamageCase{"LinesWithUnitNormalsAndBytesDeleted", [] { return TorusWithLines(); },
                   [](const Bytes& f) { return Erase(f, kRec(1500) + 20, kRec(1501) + 5); },
                   [](const Bytes&, std::size_t n) {
                       return AllBut(n, {1500, 1501});
                   }},
        // The record after the garbage is exposed: its normal, bit for bit what
        // the file's way of computing gives, proves its first bytes.
        DamageCase{"SinglePrecisionNormalsWithGarbageAtARecordStart", [] { return SinglePrecisionPillow(24); },
                   [](const Bytes& f) { return Insert(f, kRec(OnlySinglePrecisionGives(f, 600)), Garbage(13, 4)); },
                   [](const Bytes&, std::size_t n) { return AllBut(n, {}); }},
        // A needle's normal strays far, and alone, but the file's way of computing
        // normals gives it bit for bit: no splice makes that.
        DamageCase{"NeedlesWhoseNormalsTheFilesWayGivesWithGarbageInserted", [] { return PillowWithNeedles(500); },
                   [](const Bytes& f) { return Insert(f, kRec(900) + 17, Garbage(300, 4)); },
                   [](const Bytes&, std::size_t n) { return AllBut(n, {900}); }},
        // Rounding its vertices turned a needle's normal far, or over, but no
        // further than a vertex rounded across its height turns it: its vertices
        // are the mesh's, as a splice's new vertex is not.
        DamageCase{"NeedlesTurnedByRoundingWithBytesDeleted", [] { return TorusWithRoundedNeedles(500, false); },
                   [](const Bytes& f) { return Erase(f, kRec(1300) + 7, kRec(1300) + 7 + 150); },
                   [](const Bytes&, std::size_t n) {
                       return AllBut(n, {1300, 1301, 1302, 1303});
                   }},
        DamageCase{"NeedlesTurnedOverByRoundingWithBytesDeleted", [] { return TorusWithRoundedNeedles(500, true); },
                   [](const Bytes& f) { return Erase(f, kRec(1300) + 7, kRec(1300) + 7 + 150); },
                   [](const Bytes&, std::size_t n) {
                       return AllBut(n, {1300, 1301, 1302, 1303});
                   }},
        DamageCase{"ReversedNormalsWithBytesDeleted", [] { return Torus(12, 8, Style::Reversed); },
                   [](const Bytes& f) { return Erase(f, kRec(30) + 20, kRec(31) + 5); },
                   [](const Bytes&, std::size_t n) {
                       return AllBut(n, {30, 31});
                   }},
        // The first sector ends inside record 8 (84 + 8 x 50 = 484 < 512 < 534).
        DamageCase{"ZeroedSector", [] { return Torus(12, 8, Style::Imprecise); },
                   [](const Bytes& f) { return Zero(f, 1024, 1536); },
                   [](const Bytes& f, std::size_t n) { return Unchanged(f, n, 1024, 1536); }},
        DamageCase{"ZeroedSectorInZeroNormalMesh", [] { return Torus(12, 8, Style::Zero); },
                   [](const Bytes& f) { return Zero(f, 4096, 8192); },
                   [](const Bytes& f, std::size_t n) { return Unchanged(f, n, 4096, 8192); }},
        // Its neighbours zeroed, the first record after the zeros shares no
        // edge; its exact normal right after them proves it (the stored count
        // is gone too, so the layout proves nothing).
        DamageCase{"ZeroedSectorsBeforeARecordWithNoSharedEdge", [] { return Torus(40, 30, Style::Exact); },
                   [](const Bytes& f) {
                       Bytes b = Zero(f, 4096, 12288);
                       std::fill(b.begin() + 80, b.begin() + 84, 0);
                       return b;
                   },
                   [](const Bytes& f, std::size_t n) { return Unchanged(f, n, 4096, 12288); }},
        DamageCase{"CutInsideTheLastRecord", [] { return Torus(12, 8, Style::Exact); },
                   [](const Bytes& f) { return Bytes(f.begin(), f.end() - 20); }, AllButTheLast},
        DamageCase{"GarbageHeaderAndCount", [] { return Torus(12, 8, Style::Smoothed, 0xFFFF); },
                   [](const Bytes& f) {
                       Bytes b = f;
                       const Bytes g = Garbage(84, 3);
                       std::copy(g.begin(), g.end(), b.begin());
                       return b;
                   },
                   [](const Bytes&, std::size_t n) { return AllBut(n, {}); }},
        DamageCase{"SliverOfTheMeshKeptInsideDamagedFile", [] { return Torus(12, 8, Style::Exact, 0, true); },
                   [](const Bytes& f) { return Insert(f, kRec(150) + 17, Garbage(300, 4)); },
                   [](const Bytes&, std::size_t n) { return AllBut(n, {150}); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Every facet its own attribute word, as files with colours write them: the
// file's attribute proves no run's last bytes.
Mesh Coloured(Mesh mesh)
{
    for (std::size_t i = 0; i < mesh.facets.size(); ++i)
        mesh.facets[i].attribute = static_cast<std::uint16_t>(0x8000 | (i * 37));
    return mesh;
}

// A strip through the points at(0), at(1), ...: facet i is at(i), at(i + 1),
// at(i + 2), with the exact normal or a zero one.
template <class At> Mesh StripThrough(int facets, At at, bool exactNormals)
{
    Mesh m;
    for (int i = 0; i < facets; ++i) {
        Facet f{};
        const auto a = at(i), b = at(i + 1), c = at(i + 2);
        std::copy(a.begin(), a.end(), f.v1);
        std::copy(b.begin(), b.end(), f.v2);
        std::copy(c.begin(), c.end(), f.v3);
        if (exactNormals)
            ExactNormal(f);
        m.facets.push_back(f);
    }
    return m;
}

// A strip of facets, each sharing one edge with the one before it and one with
// the one after it: the last record before a cut keeps one shared edge. Wavy,
// or flat in the plane x = 5 (where a vertex's last coordinates can change
// without turning the normal).
Mesh Strip(int facets, bool wall = false)
{
    auto at = [wall](int i) {
        const int k = i / 2;
        if (wall)
            return i % 2 == 0 ? std::array<float, 3>{5.0f, float(k), 0.25f}
                              : std::array<float, 3>{5.0f, float(k) + 0.5f, 1.5f};
        return i % 2 == 0 ? std::array<float, 3>{float(k), 0.0f, static_cast<float>(std::sin(0.7 * k))}
                          : std::array<float, 3>{float(k) + 0.5f, 1.0f, static_cast<float>(std::cos(0.9 * k))};
    };
    return StripThrough(facets, at, true);
}

// The mesh with every normal zero, as some exporters write them.
Mesh ZeroNormals(Mesh m)
{
    for (Facet& f : m.facets)
        std::fill(f.n, f.n + 3, 0.0f);
    return m;
}

// A strip whose every other facet is written backwards, so that all wind the
// same way: each record after one of even index starts with the strip's
// newest vertex, then repeats that record's last.
Mesh OddFacetsBackwards(Mesh m)
{
    for (std::size_t i = 1; i < m.facets.size(); i += 2) {
        Facet& f = m.facets[i];
        for (int k = 0; k < 3; ++k)
            std::swap(f.v1[k], f.v3[k]);
    }
    return m;
}

// The zero-normal torus, then a wall's first quad of zero normals, and the
// first record of the next quad: each quad is two records that share a diagonal, the second
// ending on the corner that no record before carries (the wall's edge), and
// the next quad's first record starts at the corner only the first half
// carries. Its x and y are not round numbers. With otherDiagonal, a record
// on the quad's other diagonal comes between.
Mesh TorusThenZeroNormalWallQuads(bool otherDiagonal = false)
{
    Mesh m = Torus(12, 8, Style::Zero);
    using V = std::array<float, 3>;
    const auto corner = [](int k, float z) { return V{20.37f + 0.71f * float(k), -31.19f - 0.61f * float(k), z}; };
    const auto facet = [&](const V& a, const V& b, const V& c) {
        Facet f{};
        std::copy(a.begin(), a.end(), f.v1);
        std::copy(b.begin(), b.end(), f.v2);
        std::copy(c.begin(), c.end(), f.v3);
        m.facets.push_back(f);
    };
    facet(corner(0, -4.5f), corner(1, 1.5f), corner(1, -4.5f));
    facet(corner(1, 1.5f), corner(0, -4.5f), corner(0, 1.5f));
    if (otherDiagonal)
        facet(corner(1, 1.5f), corner(2, 1.5f), corner(1, -4.5f));
    facet(corner(1, -4.5f), corner(2, 1.5f), corner(2, -4.5f));
    return m;
}

// A strip of zero normals between the heights 0 and -3, as a bed's top and
// bottom edges: every other record ends in a vertex at z = 0 and a zero
// attribute, so its grid a float early reads zero normals and vertices
// (z, x, y) that the records after repeat. Its x and y are not round numbers.
Mesh ZeroNormalLedge(int facets)
{
    return StripThrough(
        facets,
        [](int i) {
            const float x = 0.3f * static_cast<float>(i) + 0.01f;
            return i % 2 == 0 ? std::array<float, 3>{x, 0.07f, 0.0f} : std::array<float, 3>{x, 1.7f, -3.0f};
        },
        false);
}

// A strip standing in the plane x = 5 on the ground: every other record ends
// in a vertex at z = 0 and a zero attribute, and the next one's normal,
// (1, 0, 0) or (-1, 0, 0), then reads a float early as (0, +-1, 0) too. Its
// y coordinates are not round numbers.
Mesh WallOnTheGround(int facets)
{
    auto at = [](int i) {
        const float y = 0.3f * static_cast<float>(i) + 0.01f;
        return i % 2 == 0 ? std::array<float, 3>{5.0f, y, 0.0f} : std::array<float, 3>{5.0f, y, 1.5f};
    };
    return StripThrough(facets, at, true);
}

// A strip through the points at(0), at(1), ... of one plane, every facet
// wound the same way and carrying the plane's normal bit for bit, as a plate's
// writer puts one plane's normal.
template <class At> Mesh PlaneStrip(int facets, At at, std::array<float, 3> normal)
{
    Mesh m;
    for (int i = 0; i < facets; ++i) {
        Facet f{};
        auto a = at(i), b = at(i + 1), c = at(i + 2);
        if (i % 2 == 0)
            std::swap(b, c);
        std::copy(a.begin(), a.end(), f.v1);
        std::copy(b.begin(), b.end(), f.v2);
        std::copy(c.begin(), c.end(), f.v3);
        std::copy(normal.begin(), normal.end(), f.n);
        m.facets.push_back(f);
    }
    return m;
}

// A strip lying on a tilted plane, each record's normal (0, 0.6, 0.8) bit for
// bit, and its first vertex one the record before carries. Its coordinates
// are not round numbers.
Mesh PlateStrip(int facets)
{
    auto at = [](int i) {
        const float y = i % 2 == 0 ? 0.07f : 1.7f;
        return std::array<float, 3>{0.3f * static_cast<float>(i) + 0.01f, y, -3.0f - 0.75f * y};
    };
    return PlaneStrip(facets, at, {0.0f, 0.6f, 0.8f});
}

// The same on a plane whose normal, (0.36, 0.48, 0.8), has no zero component.
Mesh TiltedPlaneStrip(int facets)
{
    auto at = [](int i) {
        const float a = 0.3f * static_cast<float>(i) + 0.01f, b = i % 2 == 0 ? 0.07f : 1.7f;
        return std::array<float, 3>{0.8f * a, 0.8f * b, -0.36f * a - 0.48f * b};
    };
    return PlaneStrip(facets, at, {0.36f, 0.48f, 0.8f});
}

// The mesh with every normal off its vertices' by about 3.7e-4 radians, as
// the imprecise torus writes them.
Mesh ImpreciseNormals(Mesh m)
{
    for (Facet& f : m.facets) {
        const double d[3] = {f.n[0] + 3e-4, f.n[1] - 2e-4, f.n[2] + 1e-4};
        const double l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        for (int i = 0; i < 3; ++i)
            f.n[i] = static_cast<float>(d[i] / l);
    }
    return m;
}

// A run's end next to damage whose bytes line up with its grid on the far
// side: damage that ended inside a record's normal leaves that record's three
// vertices right before the next one, and damage that began past a record's
// first vertex (or the end of the data there) leaves the record's normal and
// first vertex right after the one before it. Those run ends are kept, whatever
// their normals and attributes; nothing else of the damaged records is.
INSTANTIATE_TEST_SUITE_P(
    GridGoesOn, SalvageDamageTest,
    ::testing::Values(
        DamageCase{"CutEndsInsideANormalWithinThePrecision", [] { return Torus(12, 8, Style::Nudged); },
                   [](const Bytes& f) { return Erase(f, kRec(40) + 30, kRec(47) + 5); },
                   [](const Bytes&, std::size_t n) {
                       return AllBut(n, {40, 41, 42, 43, 44, 45, 46, 47});
                   }},
        DamageCase{"CutEndsInsideANormalOffThePrecision", [] { return Torus(12, 8, Style::Imprecise); },
                   [](const Bytes& f) { return Erase(f, kRec(70) + 33, kRec(72) + 11); },
                   [](const Bytes&, std::size_t n) {
                       return AllBut(n, {70, 71, 72});
                   }},
        // Damage that ended inside the record before: its last one or two
        // vertices are intact, after bytes that are neither a normal nor a
        // vertex.
        DamageCase{"CutEndsInsideTheSecondVertexBefore", [] { return Torus(12, 8, Style::Imprecise); },
                   [](const Bytes& f) { return Erase(f, kRec(95) + 7, kRec(99) + 30); },
                   [](const Bytes&, std::size_t n) {
                       return AllBut(n, {95, 96, 97, 98, 99});
                   }},
        DamageCase{"CutEndsInsideTheFirstVertexBefore", [] { return Torus(12, 8, Style::Imprecise); },
                   [](const Bytes& f) { return Erase(f, kRec(95) + 7, kRec(99) + 17); },
                   [](const Bytes&, std::size_t n) {
                       return AllBut(n, {95, 96, 97, 98, 99});
                   }},
        // Not where the vertices before are another record's first two, after
        // its normal: the record after them begins with that record's bytes.
        DamageCase{"CutLeavesTheFirstVerticesOfAnotherRecordBefore", [] { return Torus(12, 8, Style::Imprecise); },
                   [](const Bytes& f) { return Erase(f, kRec(88) + 38, kRec(99) + 4); },
                   [](const Bytes&, std::size_t n) {
                       std::set<std::size_t> lost;
                       for (std::size_t i = 88; i <= 99; ++i)
                           lost.insert(i);
                       return AllBut(n, lost);
                   }},
        // (Its one shared edge does not make it strong: only the bytes after it
        // prove it, the first 15 bytes of the next record.)
        DamageCase{"DataEndsInsideTheNextRecordOfAStrip", [] { return Strip(120); }, DataEndsAt(kRec(119) + 15),
                   AllButTheLast},
        // (Past the next record's normal, which reads a float early as a
        // normal too, the vertex it repeats proves the grid.)
        DamageCase{"DataEndsPastTheRepeatedVertexOfAWallOnTheGround", [] { return WallOnTheGround(120); },
                   DataEndsAt(kRec(119) + 24), AllButTheLast},
        DamageCase{"DataEndsInsideTheSecondVertexOfAWallOnTheGround", [] { return WallOnTheGround(120); },
                   DataEndsAt(kRec(119) + 33), AllButTheLast},
        // (In a file of zero normals, where the data ends inside the next
        // record's zero normal or right after it, those zeros are no less
        // than the first components of a normal fewer bytes show.)
        DamageCase{"DataEndsInsideTheNextZeroNormal", [] { return ZeroNormals(Strip(120)); },
                   DataEndsAt(kRec(119) + 11), AllButTheLast},
        DamageCase{"DataEndsRightAfterTheNextZeroNormal", [] { return ZeroNormals(Strip(120)); },
                   DataEndsAt(kRec(119) + 12), AllButTheLast},
        // (In a file of zero normals the next record's zero normal proves
        // nothing alone; before a whole vertex the record carries it shows
        // the grid going on.)
        DamageCase{"DataEndsPastTheRepeatedVertexOfAZeroNormalStrip", [] { return ZeroNormals(Strip(120)); },
                   DataEndsAt(kRec(119) + 30), AllButTheLast},
        // (So where the next record repeats the record's last vertex second,
        // after one of its own.)
        DamageCase{"DataEndsPastTheSecondVertexOfAZeroNormalStripWoundOneWay",
                   [] { return OddFacetsBackwards(ZeroNormals(Strip(120))); }, DataEndsAt(kRec(119) + 40),
                   AllButTheLast},
        // (So where the next record, a wall's next quad, starts at the corner
        // that only the record before carries, the two sharing a diagonal.
        // Both records of the last whole quad are weak: the cut took the
        // records that carry their upright edges.)
        DamageCase{"DataEndsPastTheFirstCornerOfTheNextQuadOfAZeroNormalWall",
                   [] { return TorusThenZeroNormalWallQuads(); }, DataEndsAt(kRec(194) + 27), AllButTheLast},
        // (Not where a deletion of a record's length inside the last vertex
        // made the record end in a vertex of two, before a record that starts
        // at that corner: no quad has that vertex. The quad's first record,
        // weak too, then ends its run with nothing after it to prove it.)
        DamageCase{"DeletionInTheLastVertexBeforeTheNextQuadOfAZeroNormalWall",
                   [] { return TorusThenZeroNormalWallQuads(true); },
                   [](const Bytes& f) {
                       const Bytes d = Erase(f, kRec(193) + 40, kRec(194) + 40);
                       return Bytes(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(kRec(194) + 27));
                   },
                   [](const Bytes&, std::size_t n) {
                       return AllBut(n, {192, 193, 194, 195});
                   }},
        // (Readings of the zero header count a plane's normal as a vertex;
        // before a vertex the record carries, its own normal is the next
        // record's all the same. Its last vertex, the strip's newest, no
        // other whole record carries.)
        DamageCase{"DataEndsPastTheRepeatedVertexOfAPlateAfterAZeroHeader", [] { return PlateStrip(120); },
                   [](const Bytes& f) {
                       Bytes b(f.begin(), f.begin() + kRec(118) + 24);
                       std::fill(b.begin(), b.begin() + 84, 0);
                       return b;
                   },
                   [](const Bytes&, std::size_t n) {
                       return AllBut(n, {n - 2, n - 1});
                   }},
        // (Zeros to the end right after the next record's normal make it read,
        // a float on, as a unit normal too; the record's own normal before
        // them still shows its grid going on. The stored count is gone, so
        // the layout proves nothing; the header is text, so no reading of
        // its zeros counts that normal as a vertex.)
        DamageCase{"ZerosStartPastTheNextNormalOfAPlate", [] { return PlateStrip(120); },
                   [](const Bytes& f) {
                       Bytes b = Zero(f, kRec(80) + 12, f.size());
                       std::fill(b.begin(), b.begin() + 80, 'h');
                       std::fill(b.begin() + 80, b.begin() + 84, 0);
                       return b;
                   },
                   [](const Bytes& f, std::size_t n) { return Unchanged(f, n, kRec(80) + 12, f.size()); }},
        // (So after the next record's axis normal where it is not the
        // record's own: a plate's corner top facet, weak (only its diagonal is
        // shared), before the next row's bottom one, whose (0, 0, -1) reads a
        // float on as (0, -1, 0) before the zeros.)
        DamageCase{"ZerosStartPastTheNextAxisNormalOfAPlate", [] { return Plate(8, false, 1.37f); },
                   [](const Bytes& f) {
                       Bytes b = Zero(f, kRec(32) + 12, kRec(48) + 7);
                       std::fill(b.begin(), b.begin() + 80, 'h');
                       std::fill(b.begin() + 80, b.begin() + 84, 0);
                       return b;
                   },
                   [](const Bytes& f, std::size_t n) { return Unchanged(f, n, kRec(32) + 12, kRec(48) + 7); }},
        // (A plane's normal with no zero component, the record's own bit for
        // bit, right after it shows its grid going on, whatever junk follows:
        // only a deletion of 50 x n bytes puts it there otherwise.)
        DamageCase{"JunkPastTheNextRecordsOwnNormalOfATiltedPlane", [] { return TiltedPlaneStrip(120); },
                   [](const Bytes& f) {
                       // (The records after it gone too, its last vertex is its own.)
                       Bytes d(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(kRec(80) + 12));
                       const Bytes junk = Garbage(23, 5);
                       d.insert(d.end(), junk.begin(), junk.end());
                       d.insert(d.end(), f.begin() + static_cast<std::ptrdiff_t>(kRec(83)), f.end());
                       return d;
                   },
                   // (Nor is the first record after the junk proved: its first vertex
                   // too is its own now.)
                   [](const Bytes&, std::size_t n) {
                       return AllBut(n, {80, 81, 82, 83});
                   }},
        // A weak last record is judged as a record inside its run is: its
        // normal strays as far as the file's do.
        DamageCase{"DataEndsInsideTheNextRecordOfAnImpreciseStrip", [] { return ImpreciseNormals(Strip(120)); },
                   DataEndsAt(kRec(119) + 15), AllButTheLast},
        // Too few bytes to show the next normal, but they may begin one, and
        // the strict test keeps the last record.
        DamageCase{"DataEndsAFewBytesIntoTheNextRecordOfAStrip", [] { return Strip(120); }, DataEndsAt(kRec(119) + 8),
                   AllButTheLast},
        // The same where the strict test keeps none: its normal is judged as a
        // weak record's inside a run is, as where more of the next record is
        // left.
        DamageCase{"DataEndsAFewBytesIntoTheNextRecordOfAnImpreciseStrip", [] { return ImpreciseNormals(Strip(120)); },
                   DataEndsAt(kRec(119) + 8), AllButTheLast},
        // A flat record whose last coordinate and attribute are zero, cut 3
        // bytes into the next record's zero first component: fewer zeros to
        // the end than a record holds are what a cut leaves, and its last
        // vertex is one another record carries (only one of that vertex's
        // edges is shared: the other is the plate's border).
        DamageCase{"DataEndsInZerosShorterThanARecordAfterAFlatRecord", [] { return Plate(6, false); },
                   DataEndsAt(kRec(141) + 3),
                   [](const Bytes&, std::size_t n) {
                       return AllBut(n, {141, 142, 143});
                   }},
        // A record's length of zeros or more to the end may be zeroing's: it
        // may have taken the last coordinate. Here that is the z of a flat
        // facet whose normal is the axis, as the file's way gives every
        // normal: that fixes it, and the record is kept.
        DamageCase{"DataEndsInZerosOfARecordsLengthAfterAFlatRecord", [] { return Plate(6, false); },
                   [](const Bytes& f) {
                       Bytes b(f.begin(), f.begin() + kRec(141) + 3);
                       b.resize(b.size() + 41, 0);
                       return b;
                   },
                   [](const Bytes&, std::size_t n) {
                       return AllBut(n, {141, 142, 143});
                   }},
        // Bytes lost inside the next record's normal: the last record before them
        // is weak (its edge with that record went with it), but its last vertex
        // is the first of the record after that, and the strict test keeps it.
        DamageCase{"BytesLostInsideTheNextNormalOfAStrip", [] { return Strip(120); },
                   [](const Bytes& f) { return Erase(f, kRec(61) + 2, kRec(61) + 12); },
                   [](const Bytes&, std::size_t n) { return AllBut(n, {61}); }},
        // Not where those bytes begin with a coordinate, as the last bytes of a
        // record that a deletion near the end left there do. (Normals a unit in
        // the last place off: an exact one would prove the record itself.)
        DamageCase{"FewBytesOfACoordinateAfterTheLastRecordOfAStrip",
                   [] {
                       Mesh m = Strip(120);
                       for (Facet& f : m.facets) {
                           float* big = std::max_element(f.n, f.n + 3,
                                                         [](float a, float b) { return std::fabs(a) < std::fabs(b); });
                           *big = std::nextafter(*big, 0.0f);
                       }
                       return m;
                   },
                   [](const Bytes& f) {
                       Bytes b(f.begin(), f.begin() + kRec(119) + 8);
                       const float coordinates[2] = {12.5f, 0.75f};
                       std::memcpy(b.data() + kRec(119), coordinates, 8);
                       return b;
                   },
                   [](const Bytes&, std::size_t n) {
                       return AllBut(n, {n - 2, n - 1});
                   }},
        // The next record's normal (1, 0, 0) also reads as a unit normal a
        // float or two early, after a subnormal made of the zero attribute
        // and the high bytes of a coordinate: no exporter writes that.
        DamageCase{"DataEndsInsideTheNextRecordOfAWall", [] { return Strip(30, true); }, DataEndsAt(kRec(29) + 15),
                   AllButTheLast},
        // The last record's last bytes are the next one's: in the plane of a
        // wall it still passes the strict test, but what follows it is no
        // record's start. (The next one lost its first two bytes, but the two
        // before them are zero as they were: the low bytes of a wall's
        // coordinate and of its normal. It reads whole, 8 bytes early.)
        DamageCase{"DataEndsAfterBytesDeletedInsideTheLastRecordsOfAWall", [] { return Strip(30, true); },
                   [](const Bytes& f) { return Erase(f, kRec(28) + 42, kRec(29) + 2); },
                   [](const Bytes&, std::size_t n) { return AllBut(n, {n - 2}); }},
        DamageCase{"DataEndsPastTheFirstVertexOfTheLastRecordColoured",
                   [] { return Coloured(Torus(12, 8, Style::Imprecise)); },
                   [](const Bytes& f) { return Bytes(f.begin(), f.end() - 20); }, AllButTheLast},
        // (The record after the junk is proved by the last vertex before it,
        // after the junk; the record the junk went into by nothing.)
        DamageCase{"JunkPastTheFirstVertexOfARecordColoured", [] { return Coloured(Torus(12, 8, Style::Imprecise)); },
                   [](const Bytes& f) { return Insert(f, kRec(40) + 30, Bytes(7, 0xFF)); },
                   [](const Bytes&, std::size_t n) { return AllBut(n, {40}); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The torus with a facet of ring 12 written among ring 4's: cut off at ring
// 12, the file keeps it with two vertices no other record has, between firm
// records, as a splice of a closed mesh looks.
Mesh TorusWithAFacetOfItsTailEarly()
{
    Mesh m = Torus(16, 10, Style::Imprecise);
    const Facet moved = m.facets[246];  // ring 12, cell 3
    m.facets.erase(m.facets.begin() + 246);
    m.facets.insert(m.facets.begin() + 90, moved);
    return m;  // ring 12 now starts at 241
}

// The torus with a record written at 90 whose first vertex is the first
// vertex of facet 100 but for its lowest byte, which is that of another vertex
// (not zero): with facet 100's other two vertices, swapped, it shares that
// facet's edge and passes the strict test. Its first vertex reads as the
// first byte of one real vertex and the rest of another joined to the record's
// other two, as a splice cut in its first vertex does, where facet 100 itself
// is not written (a splice took it); where it is, the record the cut would
// have kept is a facet the file already has, and no splice made it.
Mesh TorusWithANearTwinOfAVertex(bool twinWritten)
{
    Mesh m = Torus(16, 10, Style::Exact);
    const Facet f = m.facets[100];
    if (!twinWritten)
        m.facets.erase(m.facets.begin() + 100);
    Facet t = f;
    const auto lowByte = [](const float* v) {
        unsigned char b;
        std::memcpy(&b, v, 1);
        return b;
    };
    const auto other = std::find_if(m.facets.begin(), m.facets.end(), [&](const Facet& g) {
        return lowByte(g.v1) != 0 && lowByte(g.v1) != lowByte(f.v1);
    });
    const unsigned char low = lowByte(other->v1);
    std::memcpy(t.v1, &low, 1);
    std::copy(f.v3, f.v3 + 3, t.v2);
    std::copy(f.v2, f.v2 + 3, t.v3);
    ExactNormal(t);
    m.facets.insert(m.facets.begin() + 90, t);
    return m;
}

// A file cut off inside a record: what it lost opened its mesh, so a weak
// record whose neighbours were in the lost tail is no splice suspect there.
// Where the data ends on a record boundary, nothing shows a cut (a deletion
// of 50 x n bytes leaves the same), and it stays one; but no cut makes its
// vertices of its own of two real ones, and it is kept.
INSTANTIATE_TEST_SUITE_P(
    CutOff, SalvageDamageTest,
    ::testing::Values(DamageCase{"InsideARecordKeepsAWeakRecordWhoseNeighboursWereInTheTail",
                                 [] { return TorusWithAFacetOfItsTailEarly(); }, DataEndsAt(kRec(241) + 20),
                                 [](const Bytes&, std::size_t) { return AllBut(241, {}); }},
                      DamageCase{"OnARecordBoundaryKeepsAWeakRecordNoCutMakes",
                                 [] { return TorusWithAFacetOfItsTailEarly(); }, DataEndsAt(kRec(241)),
                                 [](const Bytes&, std::size_t) { return AllBut(241, {}); }},
                      // A chance match of a few bytes on one side of a first vertex is no
                      // showing against a record strict mode keeps, where the cut explains
                      // its vertex of its own; elsewhere it stays a splice suspect, unless
                      // the facet the cut would have kept is written.
                      DamageCase{"InsideARecordKeepsAStrictRecordWithAOneSidedSpliceMatch",
                                 [] { return TorusWithANearTwinOfAVertex(false); }, DataEndsAt(kRec(300) + 20),
                                 [](const Bytes&, std::size_t) { return AllBut(300, {}); }},
                      DamageCase{"OnARecordBoundaryDropsAStrictRecordWithAOneSidedSpliceMatch",
                                 [] { return TorusWithANearTwinOfAVertex(false); }, DataEndsAt(kRec(300)),
                                 [](const Bytes&, std::size_t) { return AllBut(300, {90}); }},
                      DamageCase{"OnARecordBoundaryKeepsARecordWhoseSpliceWouldRepeatAFacet",
                                 [] { return TorusWithANearTwinOfAVertex(true); }, DataEndsAt(kRec(300)),
                                 [](const Bytes&, std::size_t) { return AllBut(300, {}); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The zero-normal torus with a spike written after facet 90: its first
// edge, and a vertex no other record has, pulled out from the third. Weak,
// between firm records, in a closed mesh, as a splice looks; but no cut joins
// the first bytes of one real vertex to the last of another into that vertex.
Mesh TorusWithASpike()
{
    Mesh m = Torus(16, 10, Style::Zero);
    Facet spike = m.facets[90];
    for (int a = 0; a < 3; ++a)
        spike.v3[a] = 1.5f * spike.v3[a] - 0.5f * spike.v1[a];
    m.facets.insert(m.facets.begin() + 91, spike);
    return m;
}

// Junk inserted inside record 200, far from the record under test: the layout
// is no longer intact, so weak records are in doubt, and only record 200 is
// lost.
Bytes JunkInRecord200(const Bytes& f)
{
    return Insert(f, kRec(200) + 30, Bytes(7, 0xFF));
}

std::vector<std::size_t> AllButRecord200(const Bytes&, std::size_t n)
{
    return AllBut(n, {200});
}

// Damage of any kind but a deletion of 50 x n bytes splices nothing: a weak
// record with a vertex of its own that no cut makes of two real ones is the
// mesh's, closed or not. (Where a cut makes it, see the splice cases below.)
INSTANTIATE_TEST_SUITE_P(
    ClosedMesh, SalvageDamageTest,
    ::testing::Values(DamageCase{"JunkElsewhereKeepsAWeakRecordNoCutMakes", [] { return TorusWithASpike(); },
                                 JunkInRecord200, AllButRecord200},
                      DamageCase{"BytesLostElsewhereKeepAWeakRecordNoCutMakes", [] { return TorusWithASpike(); },
                                 [](const Bytes& f) {
                                     Bytes d = f;
                                     d.erase(d.begin() + static_cast<std::ptrdiff_t>(kRec(200) + 20),
                                             d.begin() + static_cast<std::ptrdiff_t>(kRec(200) + 33));
                                     return d;
                                 },
                                 AllButRecord200}),
    [](const auto& info) { return std::string(info.param.name); });

// The exact torus with a wall's two triangles written after facet 90, as
// platform exporters write a plate's walls: the wall stands at one x, its
// corners at y = +-Y (mirrored: the same low bytes) and two heights. Its
// lower corner at -Y is a vertex no other record has (the top face meets the
// wall elsewhere), so the first triangle is weak, between firm records, with
// a vertex of its own; its last vertex reads as the first bytes of the other
// triangle's corner at +Y (tied to its two other vertices by that triangle)
// and the sign byte and height of a torus vertex. But the triangle that cut
// would have taken, the first one's normal on the other triangle's vertices,
// points against them, where all of the file's records point along.
Mesh TorusWithAMirroredWall()
{
    Mesh m = Torus(16, 10, Style::Exact);
    // A torus vertex with y in a binade below -4: the wall's -Y shares its
    // sign byte (sign and high exponent bits), and its lower corner its z.
    const Facet& f = *std::find_if(m.facets.begin(), m.facets.end(), [](const Facet& g) { return g.v1[1] < -4.5f; });
    const float ty = f.v1[1], tz = f.v1[2];
    const float y = std::ilogb(ty + 0.25f) == std::ilogb(ty) ? -(ty + 0.25f) : -(ty - 0.25f);
    const float x = 60.125f, z0 = tz, z1 = tz - 3.0f;
    const auto facet = [&](std::array<float, 3> a, std::array<float, 3> b, std::array<float, 3> c) {
        Facet g{};
        std::copy(a.begin(), a.end(), g.v1);
        std::copy(b.begin(), b.end(), g.v2);
        std::copy(c.begin(), c.end(), g.v3);
        ExactNormal(g);
        return g;
    };
    const std::array<float, 3> a{x, y, z0}, b{x, -y, z1}, c{x, -y, z0}, d{x, y, z1};
    m.facets.insert(m.facets.begin() + 91, {facet(a, b, c), facet(b, a, d)});
    return m;
}

// The zero-normal torus with a facet written after facet 90 on its first two
// vertices and a third straight above or below its second: that corner's x
// and y, and the height of a vertex elsewhere in the torus. Weak, between firm
// records, in a closed mesh, its third vertex reads as the first two floats
// of its own second vertex and the last of that other vertex, cut between two
// floats; but the record the cut took would have repeated its second vertex.
Mesh TorusWithAnUprightCorner()
{
    Mesh m = Torus(16, 10, Style::Zero);
    Facet upright = m.facets[90];
    upright.v3[0] = upright.v2[0];
    upright.v3[1] = upright.v2[1];
    upright.v3[2] = std::find_if(m.facets.begin(), m.facets.end(), [&](const Facet& g) {
                        return std::fabs(g.v1[2] - upright.v2[2]) > 0.5f && std::fabs(g.v1[2] - upright.v1[2]) > 0.5f;
                    })->v1[2];
    m.facets.insert(m.facets.begin() + 91, upright);
    return m;
}

// A plate on a grid of 5 with a facet written after facet 90 whose second
// vertex's x is 2.5: the low bytes of 10 (two zero bytes, then 0x20) and the
// high byte of 5. Its vertex of its own reads as the first three bytes of a
// real vertex at x = 10 joined to its first vertex and the rest of its own
// second vertex's (x = 5) joined to its third, as a cut makes it; but the bytes
// before such a cut are a round number's, everybody's.
Mesh PlateWithARoundVertexOfItsOwn()
{
    Mesh m = Plate(8, false, 5.0f);
    Facet f = m.facets[4 * 9 + 1];  // cell (1, 1), x from 5 to 10: (5, 5), (5, 10), (10, 10)
    f.v2[0] = 2.5f;
    ExactNormal(f);
    m.facets.insert(m.facets.begin() + 91, f);
    return m;
}

// A vertex of its own that a cut would make of two real ones is no showing
// where the record the cut took could not have been one of the file's.
INSTANTIATE_TEST_SUITE_P(
    SpliceSuspect, SalvageDamageTest,
    ::testing::Values(DamageCase{"MirroredWallKeepsItsWeakTriangle", [] { return TorusWithAMirroredWall(); },
                                 JunkInRecord200, AllButRecord200},
                      DamageCase{"UprightCornerKeepsItsWeakTriangle", [] { return TorusWithAnUprightCorner(); },
                                 JunkInRecord200, AllButRecord200},
                      DamageCase{"RoundCoordinateKeepsAStrictRecord", [] { return PlateWithARoundVertexOfItsOwn(); },
                                 JunkInRecord200, AllButRecord200}),
    [](const auto& info) { return std::string(info.param.name); });

// The imprecise torus with two spikes written after facet 90 (each a facet
// with a vertex of its own pulled out from its third, its normal turned as
// the file's are): weak, no anchor before them, and the record after them
// firm.
Mesh TorusWithTwoSpikes()
{
    Mesh m = Torus(16, 10, Style::Imprecise);
    std::vector<Facet> spikes{m.facets[90], m.facets[91]};
    for (Facet& spike : spikes) {
        const Facet real = spike;
        for (int a = 0; a < 3; ++a)
            spike.v3[a] = 1.5f * spike.v3[a] - 0.5f * spike.v1[a];
        ExactNormal(spike);
        for (int a = 0; a < 3; ++a)  // (the real facet's normal is off its vertices' as much)
            spike.n[a] += real.n[a] - [&] {
                Facet exact = real;
                ExactNormal(exact);
                return exact.n[a];
            }();
    }
    m.facets.insert(m.facets.begin() + 91, spikes.begin(), spikes.end());
    return m;
}

// Weak records with a vertex of their own that follow a long zero run and
// end at a firm record: zeroing shifted nothing, so the first one's first
// bytes are the file's and the firm record proves their grid; they are no
// more a splice's than any run's weak records. (Junk elsewhere: the layout is
// not intact.)
INSTANTIATE_TEST_SUITE_P(AfterZeros, SalvageDamageTest,
                         ::testing::Values(DamageCase{"WeakRecordsWithVerticesOfTheirOwnBeforeAFirmOneAreKept",
                                                      [] { return TorusWithTwoSpikes(); },
                                                      [](const Bytes& f) {
                                                          return Insert(Zero(f, kRec(86), kRec(91)), kRec(200) + 30,
                                                                        Bytes(7, 0xFF));
                                                      },
                                                      [](const Bytes&, std::size_t n) {
                                                          return AllBut(n, {86, 87, 88, 89, 90, 200});
                                                      }}),
                         [](const auto& info) { return std::string(info.param.name); });

// The imprecise torus with long thin facets written between its facets from
// 500 on, one after each: the first edge of a facet of another cell each,
// turned round, and a vertex of the mesh far from it, its normal turned as the
// file's are. Each shares one
// edge and sits between firm records with an edge far longer than theirs, as
// a splice of records apart in a closed mesh does; but a deletion splices one
// record, and the mesh's own come in clusters.
Mesh TorusWithLongFacets(std::size_t count)
{
    Mesh m = Torus(40, 30, Style::Imprecise);
    Mesh thin;
    for (std::size_t i = 0; i < count; ++i) {
        const Facet& f = m.facets[500 + 2 * i];  // (cells apart: no two share an edge)
        Facet g{};
        std::copy(f.v2, f.v2 + 3, g.v1);
        std::copy(f.v1, f.v1 + 3, g.v2);
        std::copy(m.facets[1100].v1, m.facets[1100].v1 + 3, g.v3);
        ExactNormal(g);
        thin.facets.push_back(g);
    }
    thin = ImpreciseNormals(thin);
    for (std::size_t i = count; i-- > 0;)
        m.facets.insert(m.facets.begin() + static_cast<std::ptrdiff_t>(501 + i), thin.facets[i]);
    return m;
}

// The imprecise torus with a long thin facet written at 501, from a vertex
// of ring 8 to one of ring 9 far round it and one of ring 18, and at 801 the
// facet across its edge from ring 9 to ring 18, closed by that vertex's
// neighbour in ring 10. The first carries one edge of another record: weak,
// between firm records with an edge far longer than theirs, alone; but that
// long edge is carried, and no splice's is.
Mesh TorusWithLongFacetsAcrossAnEdge()
{
    Mesh m = Torus(40, 30, Style::Imprecise);
    const float* a = m.facets[500].v1;     // ring 8, side 10
    const float* b = m.facets[540].v1;     // ring 9, side 0
    const float* c = m.facets[600].v1;     // ring 10, side 0: b's neighbour
    const float* far = m.facets[1100].v1;  // ring 18, side 10
    Facet g{}, h{};
    std::copy(a, a + 3, g.v1);
    std::copy(b, b + 3, g.v2);
    std::copy(far, far + 3, g.v3);
    std::copy(far, far + 3, h.v1);
    std::copy(b, b + 3, h.v2);
    std::copy(c, c + 3, h.v3);
    ExactNormal(g);
    ExactNormal(h);
    Mesh thin;
    thin.facets = {g, h};
    thin = ImpreciseNormals(thin);
    m.facets.insert(m.facets.begin() + 800, thin.facets[1]);
    m.facets.insert(m.facets.begin() + 501, thin.facets[0]);
    return m;
}

INSTANTIATE_TEST_SUITE_P(
    LongFacets, SalvageDamageTest,
    ::testing::Values(DamageCase{"TwoAFirmRecordApartAreKept", [] { return TorusWithLongFacets(2); },
                                 [](const Bytes& f) { return Insert(f, kRec(1500) + 30, Bytes(7, 0xFF)); },
                                 [](const Bytes&, std::size_t n) { return AllBut(n, {1500}); }},
                      DamageCase{"OneAloneIsNot", [] { return TorusWithLongFacets(1); },
                                 [](const Bytes& f) { return Insert(f, kRec(1500) + 30, Bytes(7, 0xFF)); },
                                 [](const Bytes&, std::size_t n) {
                                     return AllBut(n, {501, 1500});
                                 }},
                      DamageCase{"OneAloneWhoseLongEdgeAnotherRecordCarriesIsKept",
                                 [] { return TorusWithLongFacetsAcrossAnEdge(); },
                                 [](const Bytes& f) { return Insert(f, kRec(1500) + 30, Bytes(7, 0xFF)); },
                                 [](const Bytes&, std::size_t n) { return AllBut(n, {1500}); }}),
    [](const auto& info) { return std::string(info.param.name); });

// Bytes lost next to a record boundary inside a run of records with shared
// vertices. The record on the far side of the break then reads a few bytes of
// its neighbour as its own (its first normal bytes, or its attribute word) and
// still looks perfect; it must not be written. Losing the record next to it is
// the price: which of the two got the foreign bytes shows nowhere.
struct EdgeLossCase {
    const char* name;
    Style style;
    bool colours;        // every facet its own attribute word
    std::size_t bytes;   // deleted
    bool atRecordStart;  // from the start of record k, else up to its end
};

class SalvageEdgeLossTest : public SalvageTest, public ::testing::WithParamInterface<EdgeLossCase> {};

TEST_P(SalvageEdgeLossTest, NoRecordMadeOfTwoAndAtMostTheNeighboursLost)
{
    const EdgeLossCase& c = GetParam();
    Mesh mesh = Torus(12, 8, c.style);
    if (c.colours)
        for (std::size_t i = 0; i < mesh.facets.size(); ++i)
            mesh.facets[i].attribute = static_cast<std::uint16_t>(0x8000 | (i * 37));
    const std::vector<Bytes> originals = Records(mesh);
    // Early in the file: the run after the break is the longer one.
    const std::size_t k = 40;
    Bytes source = mesh.File();
    const std::size_t from = c.atRecordStart ? kRec(k) : kRec(k) + 50 - c.bytes;
    source.erase(source.begin() + static_cast<std::ptrdiff_t>(from),
                 source.begin() + static_cast<std::ptrdiff_t>(from + c.bytes));
    const std::vector<long> got = Which(Salvage(source), originals);
    EXPECT_EQ(std::count(got.begin(), got.end(), -1L), 0) << "a record that was never in the file";
    std::vector<long> expected;  // every original but k-1, k and k+1, in order
    for (long i = 0; i < static_cast<long>(originals.size()); ++i)
        if (i < static_cast<long>(k) - 1 || i > static_cast<long>(k) + 1)
            expected.push_back(i);
    std::vector<long> outside;
    std::copy_if(got.begin(), got.end(), std::back_inserter(outside),
                 [&](long i) { return i < static_cast<long>(k) - 1 || i > static_cast<long>(k) + 1; });
    EXPECT_EQ(outside, expected) << Difference(outside, expected);
    EXPECT_TRUE(std::is_sorted(got.begin(), got.end()));
}

INSTANTIATE_TEST_SUITE_P(Cuts, SalvageEdgeLossTest,
                         ::testing::Values(EdgeLossCase{"OneByteAtStartImprecise", Style::Imprecise, false, 1, true},
                                           EdgeLossCase{"TwoBytesAtStartImprecise", Style::Imprecise, false, 2, true},
                                           EdgeLossCase{"OneByteAtEndImprecise", Style::Imprecise, false, 1, false},
                                           EdgeLossCase{"TwoBytesAtEndImprecise", Style::Imprecise, false, 2, false},
                                           EdgeLossCase{"TwoBytesAtStartSmoothed", Style::Smoothed, false, 2, true},
                                           EdgeLossCase{"TwoBytesAtEndSmoothed", Style::Smoothed, false, 2, false},
                                           EdgeLossCase{"TwoBytesAtStartExact", Style::Exact, false, 2, true},
                                           EdgeLossCase{"TwoBytesAtEndExact", Style::Exact, false, 2, false},
                                           EdgeLossCase{"OneByteAtStartColours", Style::Imprecise, true, 1, true},
                                           EdgeLossCase{"TwoBytesAtEndColours", Style::Imprecise, true, 2, false},
                                           EdgeLossCase{"TwoBytesAtEndZeroNormals", Style::Zero, false, 2, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Exactly a multiple of 50 bytes deleted: the grid stays in step, and the
// record the cut goes through is the first bytes of record k and the last of
// record k + m, inside a run of real records. It holds k's normal on vertices
// (some of them) of k + m and must not be written; every other record must be.
struct SpliceCase {
    const char* name;
    std::function<Mesh()> mesh;
    std::size_t k;
    std::size_t cut;      // byte of record k where the deletion starts
    std::size_t records;  // m: 50 x m bytes deleted
};

Mesh SpliceTorus(Style style)
{
    return Torus(16, 10, style);
}

// The torus with one vertex of every 33rd facet nudged by one unit in the last
// place, as unwelded seams leave them: a few weak records with a vertex of their
// own, so the mesh is not closed and weakness alone proves no splice.
Mesh UnweldedTorus(Style style)
{
    Mesh m = Torus(16, 10, style);
    for (std::size_t i = 5; i < m.facets.size(); i += 33)
        m.facets[i].v3[0] = std::nextafter(m.facets[i].v3[0], INFINITY);
    return m;
}

class SalvageSpliceTest : public SalvageTest, public ::testing::WithParamInterface<SpliceCase> {};

TEST_P(SalvageSpliceTest, RecordMadeOfTwoIsNotWrittenAndEveryOtherIs)
{
    const SpliceCase& c = GetParam();
    const Mesh mesh = c.mesh();
    const std::vector<Bytes> originals = Records(mesh);
    const std::size_t k = c.k;
    Bytes source = mesh.File();
    const auto from = source.begin() + static_cast<std::ptrdiff_t>(kRec(k) + c.cut);
    source.erase(from, from + static_cast<std::ptrdiff_t>(50 * c.records));
    const std::vector<long> got = Which(Salvage(source), originals);
    std::vector<long> expected;
    for (long i = 0; i < static_cast<long>(originals.size()); ++i)
        if (i < static_cast<long>(k) || i > static_cast<long>(k + c.records))
            expected.push_back(i);
    EXPECT_EQ(got, expected) << Difference(got, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cuts, SalvageSpliceTest,
    ::testing::Values(
        // The normal strays from the vertices' normal.
        SpliceCase{"InTheNormalExact", [] { return SpliceTorus(Style::Exact); }, 90, 2, 3},
        SpliceCase{"WholeNormalExact", [] { return SpliceTorus(Style::Exact); }, 90, 12, 5},
        SpliceCase{"WholeNormalImprecise", [] { return SpliceTorus(Style::Imprecise); }, 90, 12, 5},
        SpliceCase{"InTheFirstVertexReversed", [] { return SpliceTorus(Style::Reversed); }, 90, 18, 3},
        SpliceCase{"InTheSecondVertexExact", [] { return SpliceTorus(Style::Exact); }, 90, 30, 5},
        SpliceCase{"InTheSecondVertexImprecise", [] { return SpliceTorus(Style::Imprecise); }, 90, 30, 7},
        SpliceCase{"InTheThirdVertexImprecise", [] { return SpliceTorus(Style::Imprecise); }, 90, 41, 3},
        // Only the lowest byte of the first component is the other record's: the
        // direction is as good as the file's, the length is not.
        SpliceCase{"InTheNormalsLowByteImprecise", [] { return Torus(40, 30, Style::Imprecise); }, 1201, 1, 3},
        // The low bytes of a normal that differs from its neighbour's in the
        // last bits: only the file's way of computing normals tells. (With one
        // or two such bytes the normal stays within the default precision: strict
        // mode keeps that record, and so does salvage, see below.)
        SpliceCase{"InTheNormalsLowBytesSinglePrecision", [] { return SinglePrecisionPillow(24); }, 701, 3, 3},
        // A bottom facet's normal on a top facet's vertices: along the line, against the way.
        SpliceCase{"NormalOfTheOtherSideOfAPlate", [] { return Plate(6, false); }, 40, 12, 2},
        // No normal to go by: a vertex of its own in a closed, welded mesh.
        SpliceCase{"InTheSecondVertexZeroNormals", [] { return SpliceTorus(Style::Zero); }, 90, 30, 3},
        SpliceCase{"InTheThirdVertexZeroNormals", [] { return SpliceTorus(Style::Zero); }, 90, 43, 6},
        // Cut between two floats of a vertex: its first floats are one real vertex's,
        // the rest another's.
        SpliceCase{"BetweenTheFloatsOfTheSecondVertexZeroNormals", [] { return SpliceTorus(Style::Zero); }, 90, 32, 4},
        SpliceCase{"BetweenTheFloatsOfTheThirdVertexZeroNormals", [] { return SpliceTorus(Style::Zero); }, 90, 40, 2},
        // Whole vertices of two records: no vertex of its own, but an edge across the gap.
        SpliceCase{"AtTheSecondVertexZeroNormals", [] { return SpliceTorus(Style::Zero); }, 90, 24, 9},
        // Not closed: the cut vertex is the first bytes of one real vertex and the last of another,
        // each joined by edges to the vertices on its side of the cut.
        SpliceCase{"InTheSecondVertexUnweldedZeroNormals", [] { return UnweldedTorus(Style::Zero); }, 120, 31, 3}),
    [](const auto& info) { return std::string(info.param.name); });

// Where a splice cut between two vertices and the second record's last vertex
// is the first one's second, the record is a line with a unit normal: its one
// edge is real and shared, and no angle can be measured.
TEST_F(SalvageTest, SpliceThatMakesALineWithAUnitNormalIsNotWritten)
{
    Mesh mesh = Torus(40, 30, Style::Exact);
    const std::size_t k = 1201;
    const auto same = [](const float* a, const float* b) { return std::memcmp(a, b, 12) == 0; };
    std::size_t b = k + 1;
    while (b < mesh.facets.size() && !same(mesh.facets[b].v3, mesh.facets[k].v2))
        ++b;
    ASSERT_LT(b, mesh.facets.size());
    const Facet moved = mesh.facets[b];
    mesh.facets.erase(mesh.facets.begin() + static_cast<std::ptrdiff_t>(b));
    mesh.facets.insert(mesh.facets.begin() + static_cast<std::ptrdiff_t>(k + 3), moved);
    const std::vector<Bytes> originals = Records(mesh);
    Bytes source = mesh.File();
    const auto from = source.begin() + static_cast<std::ptrdiff_t>(kRec(k) + 36);
    source.erase(from, from + 150);
    const std::vector<long> got = Which(Salvage(source), originals);
    std::vector<long> expected;
    for (long i = 0; i < static_cast<long>(originals.size()); ++i)
        if (i < static_cast<long>(k) || i > static_cast<long>(k + 3))
            expected.push_back(i);
    EXPECT_EQ(got, expected) << Difference(got, expected);
}

// A strip of zero normals on a band of the unit sphere: 12 bytes on, every
// record's vertices read as unit normals, each the one the record after
// carries too.
Mesh UnitSphereZeroNormalStrip(int facets)
{
    return StripThrough(
        facets,
        [](int i) {
            const double lon = 0.05 * i, lat = i % 2 == 0 ? 0.1 : 0.2;
            return std::array<float, 3>{static_cast<float>(std::cos(lon) * std::cos(lat)),
                                        static_cast<float>(std::sin(lon) * std::cos(lat)),
                                        static_cast<float>(std::sin(lat))};
        },
        false);
}

// A deletion leaves the rest of a record, and the records after, on the grid
// of the record before read off its own: zero normals before the very vertices
// the record made of the two carries last (a zero-normal ledge read a float
// early: a deletion from the first vertex of a record into a record whose
// first vertex is at z = 0), or, 12 bytes on, a unit sphere strip's vertices
// as normals (a deletion from a record's last vertex into a record's normal).
// The record made of the two, whose zero normal fits anything, is foreign,
// whatever its neighbours show; the records away from the damage are all kept.
TEST_F(SalvageTest, DeletionOntoAGhostGridOfZeroNormalsWritesNoRecordMadeOfTwo)
{
    struct Case {
        const char* name;
        Mesh (*mesh)();
        std::size_t cutFrom, cutFromByte, cutTo, cutToByte;  // erased: [kRec(from) + byte, kRec(to) + byte)
        long keptBelow, keptAbove;                           // the records away from the damage
    };
    const Case cases[] = {
        {"zero-normal ledge a float early", [] { return ZeroNormalLedge(120); }, 60, 20, 70, 16, 59, 71},
        {"unit sphere strip 12 bytes on", [] { return UnitSphereZeroNormalStrip(120); }, 60, 40, 71, 2, 59, 72},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Mesh mesh = c.mesh();
        const std::vector<Bytes> originals = Records(mesh);
        const Bytes file = mesh.File();
        Bytes source(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(kRec(c.cutFrom) + c.cutFromByte));
        source.insert(source.end(), file.begin() + static_cast<std::ptrdiff_t>(kRec(c.cutTo) + c.cutToByte),
                      file.end());
        const std::vector<long> got = Which(Salvage(source), originals);
        EXPECT_EQ(std::count(got.begin(), got.end(), -1), 0);
        for (long i = 0; i < static_cast<long>(originals.size()); ++i) {
            if (i < c.keptBelow || i > c.keptAbove) {
                EXPECT_NE(std::find(got.begin(), got.end(), i), got.end()) << "record " << i;
            }
        }
    }
}

// An intact file whose stored count is wrong is no longer known to be intact,
// so a record with an odd normal is in doubt there. Strict mode keeps every
// record whose normal is within the default precision; salvage must not keep
// fewer for want of a proof that the record is spliced.
TEST_F(SalvageTest, WrongCountKeepsEveryRecordStrictModeKeeps)
{
    struct Odd {
        const char* name;
        void (*change)(Facet& f);  // leaves the normal within the default precision
    };
    const Odd odd[] = {
        {"normal one step off the exact one", [](Facet& f) { f.n[2] = std::nextafter(f.n[2], 2.0f); }},
        {"normal turned by 5e-7",
         [](Facet& f) {
             f.n[0] += 5e-7f;
             f.n[1] -= 5e-7f;
         }},
        {"normal 4e-7 longer",
         [](Facet& f) {
             for (float& x : f.n)
                 x *= 1.0f + 4e-7f;
         }},
    };
    for (const Odd& o : odd)
        for (const std::uint32_t count : {61u, 0u, 0xFFFFFFFFu}) {
            SCOPED_TRACE(std::string(o.name) + ", stored count " + std::to_string(count));
            Mesh mesh = Torus(5, 6, Style::Exact);
            ASSERT_EQ(mesh.facets.size(), 60u);
            o.change(mesh.facets[48]);
            Bytes source = mesh.File();
            std::memcpy(source.data() + 80, &count, 4);
            WriteFile(src, source);
            const std::string strictTarget = dir.File("strict.stl");
            RunEx(src, strictTarget, KALVO_MODE_STRICT, nullptr);
            ASSERT_EQ(Records(ReadFile(strictTarget)), Records(mesh))
                << "the fixture is a file strict mode keeps whole";
            EXPECT_EQ(Records(Salvage(source)), Records(mesh));
        }
}

// Junk, then weak records to the end of the data: the cells of a second
// torus's checkerboard, each cell's two facets sharing only their diagonal
// edge and every corner another cell's too (its diagonal neighbours'), as
// damage that took their neighbours leaves them. Nothing anchors their run,
// so each must show by its own normal that it is no ghost grid's, as a unit
// sphere's vertices read 12 bytes on are. That shows only where the file's
// normals follow their vertices; where the exporter wrote normals that stray
// (smoothed or stale), pointing elsewhere is what its records do, and the
// run but its exposed first record is kept.
TEST_F(SalvageTest, UnanchoredRunIsJudgedByHowTheFilesNormalsPoint)
{
    struct Case {
        const char* name;
        Style style;  // of the closed mesh before the junk
        bool kept;    // the weak records after it, but the first
    };
    const Case cases[] = {
        {"normals that stray throughout", Style::Smoothed, true},
        {"normals that follow their vertices", Style::Exact, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh = Torus(40, 30, c.style);
        const std::size_t closed = mesh.facets.size();
        const Mesh other = Torus(8, 6, Style::Exact);
        Mesh weak;
        for (std::size_t cell = 0; cell < 48; ++cell)
            if ((cell / 6 + cell % 6) % 2 == 0)
                for (std::size_t k : {2 * cell, 2 * cell + 1}) {
                    Facet f = other.facets[k];
                    for (float* v : {f.v1, f.v2, f.v3})
                        v[0] += 100.0f;  // away from the first torus
                    f.n[0] = 0.6f;       // smoothed: nowhere near the facet's own
                    f.n[1] = 0.0f;
                    f.n[2] = 0.8f;
                    weak.facets.push_back(f);
                }
        Bytes source = mesh.File();
        const std::uint32_t count = 0;
        std::memcpy(source.data() + 80, &count, 4);
        for (unsigned char junk : {0x91, 0x17, 0xC4, 0x5E, 0x08, 0xE3, 0x72})
            source.push_back(junk);
        const Bytes tail = weak.RecordsOnly();
        source.insert(source.end(), tail.begin(), tail.end());
        mesh.facets.insert(mesh.facets.end(), weak.facets.begin(), weak.facets.end());
        const std::vector<long> got = Which(Salvage(source), Records(mesh));
        std::vector<long> expected;
        for (long i = 0; i < static_cast<long>(closed); ++i)
            expected.push_back(i);
        if (c.kept)
            for (std::size_t i = 1; i < weak.facets.size(); ++i)
                expected.push_back(static_cast<long>(closed + i));
        EXPECT_EQ(got, expected) << Difference(got, expected);
    }
}

// A normal that strays far from its vertices' normal, in a file whose layout
// is intact: nothing can have been spliced, and it is the exporter's own.
TEST_F(SalvageTest, StrayNormalOfAnIntactFileIsKept)
{
    Mesh mesh = Torus(16, 10, Style::Exact);
    Facet& odd = mesh.facets[77];
    const float x = odd.n[0], y = odd.n[1];
    odd.n[0] = std::cos(0.3f) * x - std::sin(0.3f) * y;
    odd.n[1] = std::sin(0.3f) * x + std::cos(0.3f) * y;
    const Bytes source = mesh.File();
    EXPECT_EQ(Salvage(source), source);
}

// Every LF byte became CR LF: a record with an LF inside got a byte inserted
// and is lost; every other one survived, one byte further on per LF before it.
TEST_F(SalvageTest, TextModeTransferKeepsEveryRecordWithoutAnLineFeed)
{
    for (const Style style : {Style::Imprecise, Style::Zero, Style::Exact}) {
        const Mesh mesh = Torus(30, 20, style);
        const std::vector<Bytes> originals = Records(mesh);
        const Bytes file = mesh.File();
        Bytes source;
        for (unsigned char b : file) {
            if (b == 0x0A)
                source.push_back(0x0D);
            source.push_back(b);
        }
        std::vector<long> expected;
        for (long i = 0; i < static_cast<long>(originals.size()); ++i)
            if (std::find(originals[i].begin() + 1, originals[i].end(), 0x0A) == originals[i].end())
                expected.push_back(i);
        ASSERT_LT(expected.size(), originals.size() - 20);  // the fixture has line feeds to lose
        ExpectSalvaged(source, originals, expected);
    }
}

// A long zero run (an unreadable sector) that ends inside the first bytes of a
// record: the zeros took the low bytes of a tiny normal component, and what is
// left is exactly the normal the vertices give, though the file never had it.
// A record whose first bytes are zero right after a long zero run may have
// had other first bytes that zeroing overwrote; where the bytes prove that it
// did not, or the file's way of computing normals gives the normal bit for bit,
// the record is kept. So is the record before the zeros whose last vertex ends
// in zero bytes, where its edges prove that vertex.
TEST_F(SalvageTest, IntactRecordsNextToLongZeroRunsAreKept)
{
    // Normals of no exact way: a first component of -0 (its three low bytes
    // zero), the rest close to the vertices' normal.
    const auto minusZeroPlate = [] {
        Mesh m = Plate(6, false);
        for (Facet& f : m.facets) {
            f.n[0] = -0.0f;
            f.n[1] = f.n[2] > 0 ? 3e-7f : -3e-7f;
        }
        return m;
    };
    struct Case {
        const char* name;
        Mesh mesh;
        std::function<Bytes(const Bytes& file)> damage;
        std::function<std::vector<std::size_t>(const Bytes& file, std::size_t n)> survivors;
    };
    const std::size_t k = 61;
    const Case cases[] = {
        {"zeros inserted before a flat facet of a file of exact normals", Plate(6, false),
         [&](const Bytes& f) { return Insert(f, kRec(k), Bytes(4096, 0)); },
         [](const Bytes&, std::size_t n) { return AllBut(n, {}); }},
        {"zeros inserted before a first component of -0", minusZeroPlate(),
         [&](const Bytes& f) { return Insert(f, kRec(k), Bytes(50000, 0)); },
         [](const Bytes&, std::size_t n) { return AllBut(n, {}); }},
        // The layout stays intact: the file's way is needed there too.
        {"zeros that end inside a flat facet's zero bytes, layout intact", Plate(6, false),
         [&](const Bytes& f) { return Zero(f, kRec(k) - 200, kRec(k) + 4); },
         [&](const Bytes& f, std::size_t n) { return Unchanged(f, n, kRec(k) - 200, kRec(k) + 4); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Bytes> originals = Records(c.mesh);
        ASSERT_EQ(Bytes(originals[k].begin(), originals[k].begin() + 3), Bytes(3, 0)) << "the record starts with zeros";
        std::vector<long> expected;
        for (std::size_t i : c.survivors(c.mesh.File(), originals.size()))
            expected.push_back(static_cast<long>(i));
        ASSERT_EQ(std::count(expected.begin(), expected.end(), static_cast<long>(k)), 1);
        const std::vector<long> got = Which(Salvage(c.damage(c.mesh.File())), originals);
        EXPECT_EQ(got, expected) << Difference(got, expected);
    }
}

// Zeroing keeps the layout: a record of the file's own grid that the zeros did
// not reach is the file's, though the zeros took every record that shared its
// edges (it is weak) and it stands at its run's end. Strict mode keeps it.
TEST_F(SalvageTest, WeakRecordsNextToZeroedSectorsOfAnIntactLayoutAreKept)
{
    struct Case {
        const char* name;
        Style style;
        bool zerosBefore;  // the zeroed neighbours come before the record, else after it
    };
    const Case cases[] = {
        {"exact normals, zeros before", Style::Exact, true},
        {"exact normals, zeros after", Style::Exact, false},
        {"normals of no exact way, zeros before", Style::Nudged, true},
        {"normals of no exact way, zeros after", Style::Nudged, false},
    };
    const std::size_t k = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The records that share an edge with record k go right before (or
        // after) it, and are zeroed.
        const Mesh torus = Torus(12, 8, c.style);
        const Facet lone = torus.facets[k];
        const auto corners = [](const Facet& f) {
            return std::vector<std::array<float, 3>>{
                {f.v1[0], f.v1[1], f.v1[2]}, {f.v2[0], f.v2[1], f.v2[2]}, {f.v3[0], f.v3[1], f.v3[2]}};
        };
        const auto sharesAnEdge = [&](const Facet& f) {
            int same = 0;
            for (const auto& a : corners(f))
                for (const auto& b : corners(lone))
                    same += a == b ? 1 : 0;
            return same == 2;
        };
        std::vector<Facet> neighbours, rest;
        for (std::size_t i = 0; i < torus.facets.size(); ++i)
            if (i != k)
                (sharesAnEdge(torus.facets[i]) ? neighbours : rest).push_back(torus.facets[i]);
        ASSERT_EQ(neighbours.size(), 3u);
        Mesh mesh;
        mesh.facets.assign(rest.begin(), rest.begin() + k);
        if (c.zerosBefore)
            mesh.facets.insert(mesh.facets.end(), neighbours.begin(), neighbours.end());
        mesh.facets.push_back(lone);
        if (!c.zerosBefore)
            mesh.facets.insert(mesh.facets.end(), neighbours.begin(), neighbours.end());
        mesh.facets.insert(mesh.facets.end(), rest.begin() + k, rest.end());
        const std::size_t at = c.zerosBefore ? k + 3 : k;  // the lone record's index
        const std::size_t from = kRec(c.zerosBefore ? k : k + 1), to = from + 3 * 50;

        const Bytes file = mesh.File();
        const std::vector<Bytes> originals = Records(mesh);
        const std::vector<long> expected = UnchangedIndices(file, originals.size(), from, to);
        ASSERT_EQ(std::count(expected.begin(), expected.end(), static_cast<long>(at)), 1);
        const Bytes source = Zero(file, from, to);
        WriteFile(src, source);
        ASSERT_EQ(RunEx(src, dst, KALVO_MODE_STRICT, nullptr), 1);
        const std::vector<long> strict = Which(ReadFile(dst), originals);
        ASSERT_EQ(std::count(strict.begin(), strict.end(), static_cast<long>(at)), 1) << "strict mode keeps it";
        ExpectSalvaged(source, originals, expected);
    }
}

// The same with normals of no way and off the default precision: neither an
// exact normal nor the strict test shows the record, but one edge it shares
// with a record the zeros missed shows it a mesh's record, and the zeros
// shifted nothing on the file's own grid.
TEST_F(SalvageTest, WeakRecordWithASharedEdgeNextToZeroedSectorsOfAnIntactLayoutIsKept)
{
    const std::size_t k = 100;
    for (const bool zerosBefore : {true, false}) {
        SCOPED_TRACE(zerosBefore ? "zeros before" : "zeros after");
        const Mesh torus = Torus(12, 8, Style::Imprecise);
        const Facet lone = torus.facets[k];
        const auto corners = [](const Facet& f) {
            return std::vector<std::array<float, 3>>{
                {f.v1[0], f.v1[1], f.v1[2]}, {f.v2[0], f.v2[1], f.v2[2]}, {f.v3[0], f.v3[1], f.v3[2]}};
        };
        std::vector<Facet> neighbours, rest;
        for (std::size_t i = 0; i < torus.facets.size(); ++i) {
            int same = 0;
            for (const auto& a : corners(torus.facets[i]))
                for (const auto& b : corners(lone))
                    same += a == b ? 1 : 0;
            if (i != k)
                (same == 2 ? neighbours : rest).push_back(torus.facets[i]);
        }
        ASSERT_EQ(neighbours.size(), 3u);
        // Two neighbours and another record are zeroed; the third neighbour
        // lies far off.
        const std::vector<Facet> zeroed = {neighbours[0], neighbours[1], rest[k]};
        Mesh mesh;
        mesh.facets.assign(rest.begin(), rest.begin() + k);
        if (zerosBefore)
            mesh.facets.insert(mesh.facets.end(), zeroed.begin(), zeroed.end());
        mesh.facets.push_back(lone);
        if (!zerosBefore)
            mesh.facets.insert(mesh.facets.end(), zeroed.begin(), zeroed.end());
        mesh.facets.insert(mesh.facets.end(), rest.begin() + k + 1, rest.end());
        mesh.facets.push_back(neighbours[2]);
        const std::size_t at = zerosBefore ? k + 3 : k;  // the lone record's index
        const std::size_t from = kRec(zerosBefore ? k : k + 1), to = from + 3 * 50;

        const Bytes file = mesh.File();
        const std::vector<Bytes> originals = Records(mesh);
        const std::vector<long> expected = UnchangedIndices(file, originals.size(), from, to);
        ASSERT_EQ(std::count(expected.begin(), expected.end(), static_cast<long>(at)), 1);
        ExpectSalvaged(Zero(file, from, to), originals, expected);
    }
}

// Where the layout is intact the scan tests the file's grid first, and every
// offset only around a block where a grid slot holds no record. Damage that
// keeps the length breaks the grid in a place or two, or shifts a whole stretch
// off it (bytes inserted here, as many removed there): the grid-first lane must
// keep what testing every offset keeps, which is every record the damage did
// not reach but at most one next to each break, and nothing foreign.
TEST_F(SalvageTest, GridFirstLaneKeepsWhatTestingEveryOffsetKeeps)
{
    struct Case {
        const char* name;
        Style style;
        std::function<Bytes(const Bytes& file)> damage;
        std::vector<std::size_t> reached;  // records the damage changed
    };
    // Records 1000 and 3000 span the byte ranges the damage of each case reaches.
    const Case cases[] = {
        {"30 bytes removed, 30 inserted 2000 records on",
         Style::Exact,
         [](const Bytes& f) {
             return Insert(Erase(f, kRec(1000) + 7, kRec(1000) + 37), kRec(3000) + 11 - 30, Garbage(30, 7));
         },
         {1000, 3000}},
        {"30 bytes inserted, 30 removed 2000 records on",
         Style::Imprecise,
         [](const Bytes& f) {
             return Erase(Insert(f, kRec(1000) + 20, Garbage(30, 8)), kRec(3000) + 33, kRec(3000) + 63);
         },
         {1000, 3000}},
        {"2 zero bytes inserted in a file of zero normals, 2 removed later",
         Style::Zero,
         [](const Bytes& f) {
             return Erase(Insert(f, kRec(1000) + 48, Bytes(2, 0)), kRec(3000) + 32, kRec(3000) + 34);
         },
         {1000, 3000}},
        // The inserted bytes and the first bytes of record 1718 make a plausible
        // record on the last grid slot of block 20 (offsets 81920 to 86015):
        // only the break in the next block shows that record 1718 moved.
        {"20 bytes inserted at the last grid slot of a block, 20 removed later",
         Style::Exact,
         [](const Bytes& f) {
             const float head[5] = {0.0f, 0.0f, 1.0f, 1.5f, 2.5f};
             Bytes inserted(20);
             std::memcpy(inserted.data(), head, 20);
             return Erase(Insert(f, kRec(1718), inserted), kRec(3718) + 25, kRec(3718) + 45);
         },
         {1718, 3718}},
        {"a zeroed sector across two blocks",
         Style::Exact,
         [](const Bytes& f) { return Zero(f, 4096 * 12 - 256, 4096 * 12 + 256); },
         {}},
        {"a record overwritten with junk",
         Style::Smoothed,
         [](const Bytes& f) {
             Bytes b = f;
             const Bytes g = Garbage(50, 9);
             std::copy(g.begin(), g.end(), b.begin() + static_cast<std::ptrdiff_t>(kRec(1000)));
             return b;
         },
         {1000}},
    };
    struct LaneGuard {
        ~LaneGuard() { kalvo::UseSalvageGridLane(true); }
    } guard;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Mesh mesh = Torus(60, 40, c.style);
        const std::vector<Bytes> originals = Records(mesh);
        const Bytes source = c.damage(mesh.File());
        ASSERT_EQ(source.size(), mesh.File().size()) << "the layout stays intact";
        kalvo::UseSalvageGridLane(false);
        const std::vector<long> everyOffset = Which(Salvage(source), originals);
        kalvo::UseSalvageGridLane(true);
        const std::vector<long> got = Which(Salvage(source), originals);
        EXPECT_EQ(got, everyOffset) << Difference(got, everyOffset);
        EXPECT_EQ(std::count(got.begin(), got.end(), -1L), 0) << "a record that was never in the file";
        std::set<std::size_t> mayLose;
        std::vector<std::size_t> reached = c.reached;
        if (reached.empty())
            reached = AllBut(originals.size(), [&] {
                const std::vector<std::size_t> kept
                    = Unchanged(mesh.File(), originals.size(), 4096 * 12 - 256, 4096 * 12 + 256);
                return std::set<std::size_t>(kept.begin(), kept.end());
            }());
        for (std::size_t r : reached)
            for (std::size_t i = r - 1; i <= r + 1; ++i)
                mayLose.insert(i);
        std::vector<long> expected;
        for (std::size_t i : AllBut(originals.size(), mayLose))
            expected.push_back(static_cast<long>(i));
        std::vector<long> outside;
        std::copy_if(got.begin(), got.end(), std::back_inserter(outside),
                     [&](long i) { return i >= 0 && !mayLose.count(static_cast<std::size_t>(i)); });
        EXPECT_EQ(outside, expected) << Difference(outside, expected);
    }
}

// A record whose vertices are unit vectors has a plausible candidate 12 bytes
// on that reads two of them again: where the counting pass counted that
// candidate, one count of their edge is the same bytes; where it tested the
// file's grid alone, it never counted it, and none may be taken off.
TEST(SalvageSameBytes, OnlyACountedNeighbourCountsTheSameBytesTwice)
{
    Facet f{};
    const float v[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    std::copy(v[0], v[0] + 3, f.v1);
    std::copy(v[1], v[1] + 3, f.v2);
    std::copy(v[2], v[2] + 3, f.v3);
    f.n[2] = 1.0f;  // (the next record's normal bytes then make the candidate's third vertex the origin)
    Mesh mesh;
    mesh.facets.assign(3, f);
    const Bytes file = mesh.File();
    const std::size_t at = kRec(1);
    kalvo::SalvageCandidate c;
    kalvo::EvaluateCandidate(file.data() + at, at, file.data() + at + 50, file.size() - at - 50, true, c);
    kalvo::SalvageCandidate ghost;
    kalvo::EvaluateCandidate(file.data() + at + 12, at + 12, file.data() + at + 62, file.size() - at - 62, true, ghost);
    ASSERT_TRUE(c.plausible);
    ASSERT_TRUE(ghost.plausible) << "the candidate 12 bytes on may be a record";
    ASSERT_EQ(ghost.edgeKeys[0], c.edgeKeys[1]) << "and reads the same edge";
    kalvo::salvage::CEdgeCensus census;
    for (int twice = 0; twice < 2; ++twice)  // the record and another facet that carries its edges
        for (std::uint8_t e = 0; e < c.edges; ++e)
            census.Add(c.edgeKeys[e]);
    const auto sameBytes = [&](const kalvo::salvage::CCountedOffsets& counted) {
        return kalvo::salvage::SameBytesCounted(census, c, at, file.data() + at, at, file.size() - at, true, counted);
    };
    kalvo::salvage::CCountedOffsets everyOffset, gridOnly, gridAndBlock;
    gridOnly.CountGridOnly();
    gridAndBlock.CountGridOnly();
    gridAndBlock.MarkBlock(0);
    EXPECT_EQ(sameBytes(everyOffset), 2u);
    EXPECT_EQ(sameBytes(gridAndBlock), 2u);
    EXPECT_EQ(sameBytes(gridOnly), 0u);
}

// On an intact layout's unbroken grid the deciding pass skips what only long
// zero runs and the end of the data decide: for every record there it must
// describe exactly what the full test describes.
TEST(SalvageGridRecord, DescribedAsTheFullTestDescribesIt)
{
    Mesh crlf = RandomMesh(300, 3);
    for (std::size_t i = 0; i + 3 < crlf.facets.size(); i += 7) {  // CR LF pairs, and a CR last before an LF
        const unsigned char cr[4] = {0x0D, 0x0A, 0x40, 0x41};
        std::memcpy(&crlf.facets[i].v2[1], cr, 4);
        crlf.facets[i + 1].attribute = 0x0A0D;
        crlf.facets[i + 2].attribute = 0x0D00;
        std::memset(&crlf.facets[i + 3].n[0], 0x0A, 1);
    }
    std::size_t crlfs = 0, crsAtEnd = 0;
    const Mesh meshes[] = {Torus(12, 8, Style::Exact),
                           Torus(12, 8, Style::Zero, 0x7C1F),
                           Torus(12, 8, Style::Smoothed),
                           Torus(12, 8, Style::Reversed, 0, true),
                           Plate(6, true),
                           Plate(6, false),
                           TorusWithLines(),
                           crlf};
    for (const Mesh& mesh : meshes) {
        const Bytes file = mesh.File();
        for (std::size_t at = kRec(0); at + 50 + 177 <= file.size(); at += 50) {
            SCOPED_TRACE(at);
            kalvo::SalvageCandidate full, grid;
            kalvo::EvaluateCandidate(file.data() + at, at, file.data() + at + 50, file.size() - at - 50, true, full,
                                     true, false);
            ASSERT_TRUE(full.plausible);
            kalvo::salvage::EvaluateGridRecord(file.data() + at, file.data() + at + 50, file.size() - at - 50, grid);
            EXPECT_TRUE(grid.plausible);
            const auto fields = [](const kalvo::SalvageCandidate& c) {
                return std::make_tuple(c.zeroNormal, c.needsZeroStyle, c.needsFileWay, c.needsLastVertex,
                                       c.prefixZeroed, c.attributeZeroed, c.direction, c.crlf, c.crAtEnd, c.zerosBefore,
                                       c.zerosAfter, c.detailed, c.angle, c.unitOff, c.against, c.edges, c.evidence,
                                       c.shared, Bytes(c.bytes, c.bytes + 50),
                                       std::vector<std::uint64_t>(c.edgeKeys, c.edgeKeys + c.edges));
            };
            EXPECT_EQ(fields(grid), fields(full));
            crlfs += full.crlf ? 1 : 0;
            crsAtEnd += full.crAtEnd ? 1 : 0;
        }
    }
    EXPECT_GT(crlfs, 0u);
    EXPECT_GT(crsAtEnd, 0u);
}

TEST_F(SalvageTest, ZerosThatEndInsideANormalKeepNoRecordTheyChanged)
{
    Mesh mesh = Plate(6, false);
    for (Facet& f : mesh.facets)
        f.n[0] = 6.6e-7f;  // what some exporters write for an axis-aligned facet
    const std::vector<Bytes> originals = Records(mesh);
    const std::size_t k = 60;
    Bytes source = mesh.File();
    std::fill(source.begin() + static_cast<std::ptrdiff_t>(kRec(k) - 200),
              source.begin() + static_cast<std::ptrdiff_t>(kRec(k) + 4), 0);
    const std::vector<long> unchanged = UnchangedIndices(mesh.File(), originals.size(), kRec(k) - 200, kRec(k) + 4);
    ASSERT_EQ(std::count(unchanged.begin(), unchanged.end(), static_cast<long>(k)), 0);
    const std::vector<long> got = Which(Salvage(source), originals);
    EXPECT_EQ(got, unchanged) << Difference(got, unchanged);
}

// A torus of imprecise normals whose few flat facets carry their exact normal:
// a file whose normals come out of no one way.
Mesh TorusWithExactFlatFacets()
{
    Mesh mesh = Torus(40, 30, Style::Imprecise);
    for (Facet& f : mesh.facets)
        for (int a = 0; a < 3; ++a)
            if (f.v1[a] == f.v2[a] && f.v2[a] == f.v3[a])
                ExactNormal(f);
    return mesh;
}

// Every fourth facet of a plate from the second on, (x0, y0), (x0, y1),
// (x1, y1), started from (x1, y1): its vertices then compute a normal whose x
// is -0.
void StartFromTheLastCorner(Mesh& plate)
{
    for (std::size_t i = 1; i < plate.facets.size(); i += 4) {
        Facet& f = plate.facets[i];
        float v[3][3];
        std::copy(f.v1, f.v1 + 3, v[0]);
        std::copy(f.v2, f.v2 + 3, v[1]);
        std::copy(f.v3, f.v3 + 3, v[2]);
        std::copy(v[2], v[2] + 3, f.v1);
        std::copy(v[0], v[0] + 3, f.v2);
        std::copy(v[1], v[1] + 3, f.v3);
        ExactNormal(f);
    }
}

// Zeros that run into a flat facet's normal, whose first bytes were zero
// already, in a file whose normals come out of no one way: its facets whose
// vertices share a coordinate all carry that axis, as every way gives it, so
// the original did too and the record is kept. Where a few such facets carry a
// tiny component instead, zeroing may have taken one: the record is not kept.
TEST_F(SalvageTest, ZerosIntoAnAxisNormalKeepItWhereTheFilesAxisFacetsCarryTheAxis)
{
    const auto torusAndPlate = [](bool fewTilted) {
        Mesh m = TorusWithExactFlatFacets();
        Mesh plate = Plate(9, false);
        for (std::size_t i = 0; fewTilted && i < plate.facets.size(); i += 64)
            plate.facets[i].n[0] = 6.6e-7f;
        m.facets.insert(m.facets.end(), plate.facets.begin(), plate.facets.end());
        return m;
    };
    const std::size_t k = 2400 + 161;  // a plate facet, (0, 0, 1)
    struct Case {
        const char* name;
        bool fewTilted;
        bool zeroInPlace;  // else zeros inserted before it
        bool kept;
    };
    const Case cases[] = {
        {"zeroed in place, every axis facet carries the axis", false, true, true},
        {"zeros inserted, every axis facet carries the axis", false, false, true},
        {"zeroed in place, one axis facet in 64 tilted", true, true, false},
        {"zeros inserted, one axis facet in 64 tilted", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Mesh mesh = torusAndPlate(c.fewTilted);
        const std::vector<Bytes> originals = Records(mesh);
        ASSERT_EQ(Bytes(originals[k].begin(), originals[k].begin() + 10), Bytes(10, 0))
            << "(0, 0, 1) starts with zeros";
        const Bytes file = mesh.File();
        const std::size_t from = kRec(k) - 200, to = kRec(k) + 10;
        const Bytes source = c.zeroInPlace ? Zero(file, from, to) : Insert(file, kRec(k), Bytes(4096, 0));
        std::vector<long> expected = c.zeroInPlace ? UnchangedIndices(file, originals.size(), from, to)
                                                   : UnchangedIndices(file, originals.size(), 0, 0);
        if (!c.kept)
            expected.erase(std::find(expected.begin(), expected.end(), static_cast<long>(k)));
        ExpectSalvaged(source, originals, expected);
    }
}

// The same zeroing in a file that writes every zero as +0, whatever sign the
// arithmetic gives: a quarter of its flat facets' vertices compute a -0 (so no
// way gives the file's normals bit for bit), but for their zeros' signs every
// flat facet carries its axis, and the zeroed record's zeros are +0: so were
// the original's. Where the file also wrote one -0, or one flat facet in 64
// carries a tiny component, the zeros may have taken either: not kept. Walls
// whose normals carry a double's rounding residue say nothing of the flat
// facets, whose 1 is on another axis.
TEST_F(SalvageTest, ZerosIntoAnAxisNormalKeepItWhereTheFileWritesEveryZeroAsPlusZero)
{
    struct Case {
        const char* name;
        bool oneMinusZero;  // one flat facet written with the -0 its vertices give
        bool fewTilted;
        bool residueWalls;  // walls x = 40, 41 too, each normal (1, 1.79e-16, 0), a double's rounding residue
        bool kept;
    };
    const Case cases[] = {
        {"every zero written +0", false, false, false, true},
        {"one -0 written too", true, false, false, false},
        {"one flat facet in 64 tilted", false, true, false, false},
        {"walls with a rounding residue, every flat facet its axis", false, false, true, true},
    };
    const std::size_t k = 2400 + 161;  // a plate facet, (0, 0, 1)
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh = TorusWithExactFlatFacets();
        Mesh plate = Plate(9, false);
        StartFromTheLastCorner(plate);
        for (std::size_t i = 0; c.fewTilted && i < plate.facets.size(); i += 64)
            plate.facets[i].n[0] = 6.6e-7f;
        mesh.facets.insert(mesh.facets.end(), plate.facets.begin(), plate.facets.end());
        for (std::size_t i = 0; c.residueWalls && i < plate.facets.size(); ++i) {
            // (x, y, z) to (40 + z, x, y): a flat facet turned upright, whose
            // normal takes a tiny component no zeroing of a flat one's could.
            Facet w{};
            const Facet& f = plate.facets[i];
            for (auto [from, to] : {std::pair{f.v1, w.v1}, std::pair{f.v2, w.v2}, std::pair{f.v3, w.v3}}) {
                to[0] = 40.0f + from[2];
                to[1] = from[0];
                to[2] = from[1];
            }
            w.n[0] = f.n[2] < 0.0f ? -1.0f : 1.0f;
            w.n[1] = 1.79e-16f;
            mesh.facets.push_back(w);
        }
        for (std::size_t i = 0; i < mesh.facets.size(); ++i)
            for (float& x : mesh.facets[i].n)
                if (!(c.oneMinusZero && i == 2400 + 5))
                    x = x == 0.0f ? 0.0f : x;
        ASSERT_EQ(std::bit_cast<std::uint32_t>(mesh.facets[2400 + 5].n[0]) == 0x80000000u, c.oneMinusZero);
        const std::vector<Bytes> originals = Records(mesh);
        ASSERT_EQ(Bytes(originals[k].begin(), originals[k].begin() + 10), Bytes(10, 0))
            << "(0, 0, 1) starts with zeros";
        const Bytes file = mesh.File();
        const std::size_t from = kRec(k) - 200, to = kRec(k) + 10;
        std::vector<long> expected = UnchangedIndices(file, originals.size(), from, to);
        if (!c.kept)
            expected.erase(std::find(expected.begin(), expected.end(), static_cast<long>(k)));
        ExpectSalvaged(Zero(file, from, to), originals, expected);
    }
}

// A file that writes an axis normal's zeros as +0 by its direction, whatever
// signs its vertices give: the plate's upward facets all carry (+0, +0, 1),
// though a quarter of them compute (-0, +0, 1), and half its downward ones
// carry the -0 their vertices give. Zeros into an upward facet's normal took
// no -0 nor a tiny component then: the record is kept. Not where one upward
// facet in 64 carries a tiny component, nor for a downward facet, whose zeros
// may have been -0.
TEST_F(SalvageTest, ZerosIntoAnAxisNormalKeepItWhereTheFilesFacetsOfItsDirectionCarryPlusZeros)
{
    bool computesMinusZero = true;
    const auto torusAndPlate = [&](bool fewTilted) {
        Mesh m = TorusWithExactFlatFacets();
        Mesh plate = Plate(12, false);
        StartFromTheLastCorner(plate);  // (downward facets computing -0)
        for (std::size_t i = 3; i < plate.facets.size(); i += 4) {
            Facet& f = plate.facets[i];  // upward, (x0, y0), (x1, y1), (x0, y1): started from the last corner
            const Facet was = f;
            std::copy(was.v3, was.v3 + 3, f.v1);
            std::copy(was.v1, was.v1 + 3, f.v2);
            std::copy(was.v2, was.v2 + 3, f.v3);
            ExactNormal(f);
            computesMinusZero = computesMinusZero && std::bit_cast<std::uint32_t>(f.n[0]) == 0x80000000u;
            f.n[0] = 0.0f;
        }
        m.facets.insert(m.facets.end(), plate.facets.begin(), plate.facets.end());
        for (Facet& f : m.facets)  // (the torus's flat facets on top too)
            if (f.n[2] == 1.0f)
                f.n[0] = f.n[1] = 0.0f;
        for (std::size_t i = 0, upward = 0; fewTilted && i < plate.facets.size(); ++i)
            if (i % 4 >= 2 && upward++ % 64 == 0)
                m.facets[2400 + i].n[0] = 6.6e-7f;
        return m;
    };
    const std::size_t up = 2400 + 162, down = 2400 + 161;  // (0, 0, 1); (-0, 0, -1) computed and written
    struct Case {
        const char* name;
        std::size_t record;
        bool fewTilted;
        bool kept;
    };
    const Case cases[] = {
        {"an upward facet", up, false, true},
        {"an upward facet, one upward facet in 64 tilted", up, true, false},
        {"a downward facet", down, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Mesh mesh = torusAndPlate(c.fewTilted);
        ASSERT_TRUE(computesMinusZero);
        const std::vector<Bytes> originals = Records(mesh);
        const Bytes file = mesh.File();
        const std::size_t from = kRec(c.record) - 180, to = kRec(c.record) + 10;  // (from inside a record)
        ASSERT_EQ(Bytes(originals[c.record].begin() + 4, originals[c.record].begin() + 10), Bytes(6, 0));
        ASSERT_EQ(originals[c.record][3] == 0x80, c.record == down) << "only the downward facet carries -0";
        std::vector<long> expected = UnchangedIndices(file, originals.size(), from, to);
        const auto it = std::find(expected.begin(), expected.end(), static_cast<long>(c.record));
        if (!c.kept && it != expected.end())
            expected.erase(it);
        ExpectSalvaged(Zero(file, from, to), originals, expected);
    }
}

// A file that writes an axis normal's two zeros with one sign, +0 or -0,
// whatever signs its vertices give: half the plate's downward facets carry
// (+0, +0, -1), half (-0, -0, -1). Zeroing of whole sectors that ended 4 bytes
// into a (+0, +0, -1) record took its x alone and left its y, +0: every
// downward facet with +0 there carries +0 on x too, so did the original, and
// the record is kept. Not where the other half carry (-0, +0, -1): x's sign
// does not follow y's then.
TEST_F(SalvageTest, SectorZerosIntoAnAxisNormalKeepItWhereTheFilesFacetsWithItsLastZeroCarryItsFirst)
{
    struct Case {
        const char* name;
        bool yFollowsX;  // the -0 half carries (-0, -0, -1), else (-0, +0, -1)
        bool kept;
    };
    const Case cases[] = {
        {"both zeros of one sign", true, true},
        {"some -0 on x alone", false, false},
    };
    const std::size_t k = 2400 + 148;  // a downward plate facet, its record 4 bytes before a sector boundary
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh = TorusWithExactFlatFacets();
        for (Facet& f : mesh.facets)
            if (f.n[2] == -1.0f)
                f.n[0] = f.n[1] = 0.0f;
        Mesh plate = Plate(12, false);
        for (std::size_t i = 0; i < plate.facets.size(); ++i) {
            Facet& f = plate.facets[i];
            if (i % 4 == 0)
                f.n[0] = f.n[1] = 0.0f;
            else if (i % 4 == 1) {
                f.n[0] = -0.0f;
                f.n[1] = c.yFollowsX ? -0.0f : 0.0f;
            }
        }
        mesh.facets.insert(mesh.facets.end(), plate.facets.begin(), plate.facets.end());
        const std::vector<Bytes> originals = Records(mesh);
        const std::uint32_t normal[3] = {0, 0, 0xBF800000u};
        ASSERT_EQ(std::memcmp(originals[k].data(), normal, 12), 0) << "(+0, +0, -1)";
        const std::size_t to = kRec(k) + 4, from = to - 1024;
        ASSERT_EQ(to % 512, 0u);
        const Bytes file = mesh.File();
        std::vector<long> expected = UnchangedIndices(file, originals.size(), from, to);
        if (!c.kept)
            expected.erase(std::find(expected.begin(), expected.end(), static_cast<long>(k)));
        ExpectSalvaged(Zero(file, from, to), originals, expected);
    }
}

// The same plate alone, a small file: 72 upward facets, all carrying +0 on
// the other axes, show it as well as hundreds would, even for a record whose
// vertices compute -0; one of them tilted shows the file does not write them
// so. Half as many show it for a record whose vertices compute its +0 (every
// way of writing it gives +0 then), not for one whose vertices compute -0,
// and 8 show too little.
TEST_F(SalvageTest, ZerosIntoAnAxisNormalOfASmallFileKeepItWhereEveryFacetOfItsDirectionCarriesPlusZeros)
{
    const auto plate = [](int cells, bool oneTilted) {
        Mesh m = Plate(cells, false);
        StartFromTheLastCorner(m);  // (downward facets computing -0)
        for (std::size_t i = 3; i < m.facets.size(); i += 4) {
            Facet& f = m.facets[i];  // upward, started from the last corner: computes -0, written +0
            const Facet was = f;
            std::copy(was.v3, was.v3 + 3, f.v1);
            std::copy(was.v1, was.v1 + 3, f.v2);
            std::copy(was.v2, was.v2 + 3, f.v3);
            ExactNormal(f);
            f.n[0] = 0.0f;
        }
        if (oneTilted)
            m.facets[4 * (cells * cells - 1) + 2].n[0] = 6.6e-7f;
        return m;
    };
    struct Case {
        const char* name;
        int cells;
        std::size_t inCell;  // 2: its vertices compute (+0, +0, 1); 3: (-0, +0, 1)
        bool oneTilted;
        bool kept;
    };
    const Case cases[] = {
        {"72 upward facets, its vertices computing -0", 6, 3, false, true},
        {"72 upward facets, one tilted", 6, 3, true, false},
        {"32 upward facets, its vertices computing +0", 4, 2, false, true},
        {"32 upward facets, its vertices computing -0", 4, 3, false, false},
        {"32 upward facets, one tilted", 4, 2, true, false},
        {"8 upward facets", 2, 2, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Mesh mesh = plate(c.cells, c.oneTilted);
        const std::size_t record = 4 * static_cast<std::size_t>(c.cells * c.cells / 2) + c.inCell;
        Facet computed = mesh.facets[record];
        ExactNormal(computed);
        ASSERT_EQ(std::bit_cast<std::uint32_t>(computed.n[0]), c.inCell == 3 ? 0x80000000u : 0u);
        const std::vector<Bytes> originals = Records(mesh);
        const Bytes file = mesh.File();
        const std::size_t from = kRec(record) - 180, to = kRec(record) + 10;  // (from inside a record)
        ASSERT_EQ(Bytes(originals[record].begin(), originals[record].begin() + 10), Bytes(10, 0));
        std::vector<long> expected = UnchangedIndices(file, originals.size(), from, to);
        const auto it = std::find(expected.begin(), expected.end(), static_cast<long>(record));
        ASSERT_NE(it, expected.end());
        if (!c.kept)
            expected.erase(it);
        ExpectSalvaged(Zero(file, from, to), originals, expected);
    }
}

// The signs of zero that a flat facet's normal takes where the edges are taken
// from the other vertices to the first (v1 - v2, v1 - v3), as some exporters
// take them: the same normal as the other way but for those signs.
void ZeroSignsFromTheOtherVertices(Facet& f)
{
    const float a[3] = {f.v1[0] - f.v2[0], f.v1[1] - f.v2[1], f.v1[2] - f.v2[2]};
    const float b[3] = {f.v1[0] - f.v3[0], f.v1[1] - f.v3[1], f.v1[2] - f.v3[2]};
    const float c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    for (int i = 0; i < 3; ++i)
        if (f.n[i] == 0.0f && c[i] == 0.0f)
            f.n[i] = c[i];
}

// The torus of imprecise normals and a plate whose top cells are split along
// the other diagonal, each first from the corner on it at y1: (x0, y1),
// (x1, y0), (x1, y1) computes (-0, +0, 1), but (+0, +0, 1) with the edges
// taken from the other vertices to the first. Every upward facet carries
// (+0, +0, 1), the torus's too (tiltEvery: one in that many of the plate's,
// from the first, a tiny component instead); the downward ones carry what
// their vertices compute.
Mesh TorusAndPlateOfTheOtherDiagonal(std::size_t tiltEvery)
{
    Mesh m = TorusWithExactFlatFacets();
    const auto add = [&](std::array<float, 3> a, std::array<float, 3> b, std::array<float, 3> c) {
        Facet f{};
        std::copy(a.begin(), a.end(), f.v1);
        std::copy(b.begin(), b.end(), f.v2);
        std::copy(c.begin(), c.end(), f.v3);
        ExactNormal(f);
        m.facets.push_back(f);
    };
    for (int i = 0; i < 12; ++i)
        for (int j = 0; j < 12; ++j) {
            const float x0 = float(i), x1 = float(i + 1), y0 = float(j), y1 = float(j + 1);
            add({x0, y0, 0}, {x1, y1, 0}, {x1, y0, 0});
            add({x0, y0, 0}, {x0, y1, 0}, {x1, y1, 0});
            add({x0, y1, 1}, {x1, y0, 1}, {x1, y1, 1});
            add({x0, y0, 1}, {x1, y0, 1}, {x0, y1, 1});
        }
    for (Facet& f : m.facets)  // (the torus's flat facets on top too)
        if (f.n[2] == 1.0f)
            f.n[0] = f.n[1] = 0.0f;
    for (std::size_t i = 2400, upward = 0; tiltEvery != 0 && i < m.facets.size(); ++i)
        if (m.facets[i].n[2] == 1.0f && upward++ % tiltEvery == 0)
            m.facets[i].n[0] = 6.6e-7f;
    return m;
}

// A deletion that left only the attribute of the record before such an upward
// facet: its first bytes may be junk that left zeros, and the file does not
// show which way it takes its edges. Its upward facets all carry (+0, +0, 1),
// so the original did too: kept. Not where one upward facet in 64 carries a
// tiny component.
TEST_F(SalvageTest, FirstRecordAfterADeletionWithAnAxisNormalIsKeptWhereTheFilesFacetsOfItsDirectionCarryIt)
{
    struct Case {
        const char* name;
        std::size_t tiltEvery;
        bool kept;
    };
    const Case cases[] = {
        {"every upward facet (+0, +0, 1)", 0, true},
        {"one upward facet in 64 tilted", 64, false},
    };
    const std::size_t record = 2400 + 4 * 40 + 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Mesh mesh = TorusAndPlateOfTheOtherDiagonal(c.tiltEvery);
        Facet computed = mesh.facets[record], fromOthers = mesh.facets[record];
        ExactNormal(computed);
        ZeroSignsFromTheOtherVertices(fromOthers);
        ASSERT_TRUE(std::signbit(computed.n[0]) && !std::signbit(fromOthers.n[0]) && !std::signbit(fromOthers.n[1]));
        const std::vector<Bytes> originals = Records(mesh);
        ASSERT_EQ(Bytes(originals[record].begin(), originals[record].begin() + 12),
                  Bytes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x3F}));
        const std::size_t at = kRec(record);
        const std::vector<long> kept = Which(Salvage(Erase(mesh.File(), at - 2 - 37, at - 2)), originals);
        EXPECT_EQ(std::count(kept.begin(), kept.end(), -1), 0) << "foreign records written";
        EXPECT_EQ(std::count(kept.begin(), kept.end(), static_cast<long>(record)), c.kept ? 1 : 0);
    }
}

// The torus and plate of the tests above, every flat facet's zeros with the
// signs the edges taken from the other vertices give (fewTheOtherWay: one in
// 64 of those whose signs the two ways give differ keeps the other way's): a
// -0 on a quarter of the plate's facets that the other way gives +0, and the
// other way round. (mirrored: the plate's x and y swapped, which puts such a -0
// on y.)
Mesh TorusAndPlateWithEdgesFromTheOtherVertices(bool fewTheOtherWay, bool mirrored = false)
{
    Mesh mesh = TorusWithExactFlatFacets();
    Mesh plate = Plate(9, false);
    StartFromTheLastCorner(plate);
    for (Facet& f : plate.facets)
        if (mirrored) {
            for (float* v : {f.v1, f.v2, f.v3})
                std::swap(v[0], v[1]);
            ExactNormal(f);
        }
    mesh.facets.insert(mesh.facets.end(), plate.facets.begin(), plate.facets.end());
    std::size_t differing = 0;
    for (Facet& f : mesh.facets) {
        Facet g = f;
        ZeroSignsFromTheOtherVertices(g);
        if (std::memcmp(g.n, f.n, sizeof f.n) != 0 && fewTheOtherWay && differing++ % 64 == 0)
            continue;
        f = g;
    }
    return mesh;
}

// The same zeroing in a file that takes its edges from the other vertices: its
// flat facets carry the signs of zero that way gives (a -0 on a quarter of
// them that the other way gives +0, and the other way round), so the
// record's zeros are the original's where that way gives them +0 too. Where
// it gives a -0 there, zeroing took its sign: that record is not written.
// Where one flat facet in 64 carries the other way's signs, the file shows
// neither: the record is not kept.
TEST_F(SalvageTest, ZerosIntoAnAxisNormalKeepItWhereTheFilesEdgesFromTheOtherVerticesGiveItsZeros)
{
    struct Case {
        const char* name;
        std::size_t k;  // the record the zeros run into, 10 bytes deep
        bool fewTheOtherWay;
        bool kept;
    };
    const Case cases[] = {
        {"that way gives +0 there", 2400 + 161, false, true},
        {"that way gives the first component -0", 2400 + 160, false, false},
        {"one flat facet in 64 the other way", 2400 + 161, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Mesh mesh = TorusAndPlateWithEdgesFromTheOtherVertices(c.fewTheOtherWay);
        const std::vector<Bytes> originals = Records(mesh);
        ASSERT_EQ(std::bit_cast<std::uint32_t>(mesh.facets[c.k].n[0]) == 0x80000000u, c.k % 2 == 0);
        const Bytes file = mesh.File();
        const std::size_t from = kRec(c.k) - 200, to = kRec(c.k) + 10;
        std::vector<long> expected = UnchangedIndices(file, originals.size(), from, to);
        const bool survives = std::find(expected.begin(), expected.end(), static_cast<long>(c.k)) != expected.end();
        ASSERT_EQ(survives, c.k % 2 == 1);
        if (survives && !c.kept)
            expected.erase(std::find(expected.begin(), expected.end(), static_cast<long>(c.k)));
        ExpectSalvaged(Zero(file, from, to), originals, expected);
    }
}

// A deletion that ends right before a flat facet of that file whose normal
// has the -0 its edges taken from the other vertices give (the other way
// gives +0): exact that way, its shared vertices firm, the record is written
// where the file's records all carry their zeros so. Where one flat facet in
// 64 carries the other way's, that -0 may be foreign bytes: not written.
// (The -0 is on y: one on x proves itself, rule 5 h.)
TEST_F(SalvageTest, RunsFirstRecordIsProvedByTheSignsOfZeroOfTheFilesEdges)
{
    const std::size_t k = 2400 + 162;  // a plate facet, (0, -0, -1) mirrored
    for (const bool fewTheOtherWay : {false, true}) {
        SCOPED_TRACE(fewTheOtherWay ? "one flat facet in 64 the other way" : "every flat facet so");
        const Mesh mesh = TorusAndPlateWithEdgesFromTheOtherVertices(fewTheOtherWay, true);
        const std::vector<Bytes> originals = Records(mesh);
        ASSERT_EQ(std::bit_cast<std::uint32_t>(mesh.facets[k].n[0]), 0u);
        ASSERT_EQ(std::bit_cast<std::uint32_t>(mesh.facets[k].n[1]), 0x80000000u);
        std::vector<long> expected;
        for (std::size_t i = 0; i < originals.size(); ++i)
            if (i != k - 1 && (i != k || !fewTheOtherWay))
                expected.push_back(static_cast<long>(i));
        ExpectSalvaged(Erase(mesh.File(), kRec(k) - 20, kRec(k)), originals, expected);
    }
}

// A break that puts zero bytes of another record, or zeros inserted after a
// flat facet's first component, in front of the last bytes of its normal: the
// joined record reads the axis exactly, from bytes that are not its own. Where one flat facet in
// 64 carries a tiny component instead, the original may have been one (it was
// here): the record is not written. Where every flat facet carries the axis,
// so did the original, and the record is the original's.
TEST_F(SalvageTest, AxisNormalMadeOfTheRecordBeforeABreakIsWrittenOnlyWhereTheFileWritesAxesSo)
{
    enum class Join {
        // k - 3 whole, 5 bytes of k - 2 (its attribute's run ends inside k's
        // normal), then k from its eighth byte on
        AttributeInsideNormal,
        // 20 zeros inserted after k's first component
        ZerosInserted,
        // 20 zeros inserted between k and k + 1, an axis facet: k + 1 is whole
        ZerosBetween,
        // k's first component left before k + 1, the rest of k deleted: k + 1
        // is whole
        DeletedUpToTheNext,
    };
    struct Case {
        const char* name;
        bool fewTilted;  // one flat facet in 64, the joined one among them, carries a tiny component
        // Every zero written +0, where the joined facet's vertices, written
        // from another corner, compute a -0: the joined record is exact but
        // for the sign of that zero.
        bool zerosPlus;
        Join join;
        float tilt = 6.6e-7f;  // the tilted facets' x
        std::size_t tiltedEvery = 64;
        // k - 2 weak: the run before the break ends on a firm record after a
        // weak one
        bool weakBefore = false;
    };
    const Case cases[] = {
        {"one flat facet in 64 tilted, the joined one too", true, false, Join::AttributeInsideNormal},
        {"every flat facet an axis", false, false, Join::AttributeInsideNormal},
        {"every zero written +0, one flat facet in 64 tilted, the joined one too", true, true,
         Join::AttributeInsideNormal},
        {"zeros inserted, one flat facet in 64 tilted", true, false, Join::ZerosInserted},
        // (A double's rounding residue: tiny, but a whole float the file wrote.)
        {"zeros inserted, one flat facet in 64 tilted by a residue", true, false, Join::ZerosInserted, -7.6e-15f},
        {"zeros inserted, every flat facet an axis", false, false, Join::ZerosInserted},
        // (As the file's normals are: the strict test keeps neither the original
        // nor its neighbours.)
        {"zeros inserted, one flat facet in 16 tilted further than the strict test keeps", true, false,
         Join::ZerosInserted, 4.7e-6f, 16},
        {"zeros inserted after a weak facet and a firm one, one flat facet in 64 tilted", true, false,
         Join::ZerosInserted, 6.6e-7f, 64, true},
        {"zeros inserted between two records, one flat facet in 64 tilted", true, false, Join::ZerosBetween},
        {"a tilted facet's first component left before the next, one flat facet in 64 tilted", true, false,
         Join::DeletedUpToTheNext},
    };
    const std::size_t k = 2400 + 161;  // a plate facet, (0, 0, 1) or (tilt, 0, 1)
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh = TorusWithExactFlatFacets();
        Mesh plate = Plate(9, false);
        if (c.zerosPlus)
            StartFromTheLastCorner(plate);
        for (std::size_t i = 33; c.fewTilted && i < plate.facets.size(); i += c.tiltedEvery)
            plate.facets[i].n[0] = c.tilt;
        if (c.weakBefore) {
            // (Its corner off the diagonal moved within the plate's top: only
            // the diagonal is still shared.)
            Facet& f = plate.facets[159];
            f.v3[0] += 0.3f;
            f.v3[1] -= 0.1f;
        }
        mesh.facets.insert(mesh.facets.end(), plate.facets.begin(), plate.facets.end());
        if (c.zerosPlus) {
            Facet joined = mesh.facets[k];
            ExactNormal(joined);
            ASSERT_EQ(std::bit_cast<std::uint32_t>(joined.n[0]), 0x80000000u);
            for (Facet& f : mesh.facets)
                for (float& x : f.n)
                    x = x == 0.0f ? 0.0f : x;
        }
        const std::vector<Bytes> originals = Records(mesh);
        ASSERT_EQ(mesh.facets[k].n[0] != 0.0f, c.fewTilted);
        ASSERT_EQ(Bytes(originals[k - 2].begin(), originals[k - 2].begin() + 5), Bytes(5, 0));
        // Junk before k - 5 keeps the run that ends before k short, so that k
        // wins any bytes they share (a long run's last record would).
        Bytes joined;
        switch (c.join) {
        case Join::AttributeInsideNormal: joined = Erase(mesh.File(), kRec(k - 2) + 5, kRec(k) + 7); break;
        case Join::ZerosInserted: joined = Insert(mesh.File(), kRec(k) + 4, Bytes(20, 0)); break;
        case Join::ZerosBetween: joined = Insert(mesh.File(), kRec(k + 1), Bytes(20, 0)); break;
        case Join::DeletedUpToTheNext: joined = Erase(mesh.File(), kRec(k) + 4, kRec(k + 1)); break;
        }
        const Bytes source = Insert(joined, kRec(k - 5), Garbage(13, 5));
        const std::vector<long> got = Which(Salvage(source), originals);
        EXPECT_EQ(std::count(got.begin(), got.end(), -1), 0) << "foreign records written";
        if (c.join == Join::ZerosBetween || c.join == Join::DeletedUpToTheNext)
            EXPECT_EQ(std::count(got.begin(), got.end(), static_cast<long>(k + 1)), 1);
        else
            EXPECT_EQ(std::count(got.begin(), got.end(), static_cast<long>(k)), c.fewTilted ? 0 : 1);
        EXPECT_GE(got.size(), originals.size() - 4);
    }
}

// Zeros that ran into a flat facet's normal took bytes that were zero or not:
// where the file's facets whose vertices share a coordinate all carry a normal
// some way gives, the original came out of a way that gives the bytes the zeros
// left, and where every such way gives zeros before them, it had zeros there.
// A way whose normal differs in the bytes left (the inverse length's rounding
// makes 0.99999994) says nothing; a weak facet (one shared edge) after the
// zeros is judged so too, and is dropped where the file cannot vouch for it.
TEST_F(SalvageTest, ZerosIntoAFlatNormalKeepItWhereEveryWayThatGivesItsLastBytesGivesItsZeros)
{
    struct Case {
        const char* name;
        float cell;      // the plate's cell size
        bool turned;     // each plate facet's vertices turned one place: their normals' y is -0
        bool flap;       // a weak flat facet on the plate's border, after the zeros
        bool fewTilted;  // one plate facet in 64 carries a tiny component
        bool kept;
    };
    const Case cases[] = {
        {"the inverse length's way misses in the bytes left", 2.413f, false, false, false, true},
        {"a weak facet, its one edge shared", 1.0f, false, true, false, true},
        {"a weak facet where one flat facet in 64 is tilted", 1.0f, false, true, true, false},
        {"every way gives -0 where the zeros are", 1.0f, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh = TorusWithExactFlatFacets();
        Mesh plate = Plate(9, false, c.cell);
        for (Facet& f : plate.facets) {
            if (c.turned) {
                const Facet was = f;
                std::copy(was.v2, was.v2 + 3, f.v1);
                std::copy(was.v3, was.v3 + 3, f.v2);
                std::copy(was.v1, was.v1 + 3, f.v3);
                ExactNormal(f);
            }
        }
        for (std::size_t i = 0; c.fewTilted && i < plate.facets.size(); i += 64)
            plate.facets[i].n[0] = 6.6e-7f;
        const std::size_t k = mesh.facets.size() + (c.turned ? 160 : 161);  // (160 turned: (0, -0, 1))
        mesh.facets.insert(mesh.facets.end(), plate.facets.begin(), plate.facets.end());
        if (c.flap) {  // on the plate's border edge x = 9, outside it
            Facet f{};
            const float v[3][3] = {{9.0f, 0.0f, 0.0f}, {10.0f, 0.5f, 0.0f}, {9.0f, 1.0f, 0.0f}};
            std::copy(v[0], v[0] + 3, f.v1);
            std::copy(v[1], v[1] + 3, f.v2);
            std::copy(v[2], v[2] + 3, f.v3);
            ExactNormal(f);
            mesh.facets.insert(mesh.facets.begin() + static_cast<std::ptrdiff_t>(k), f);
        }
        const std::vector<Bytes> originals = Records(mesh);
        const Bytes file = mesh.File();
        ASSERT_TRUE(mesh.facets[k].n[0] == 0.0f && mesh.facets[k].n[1] == 0.0f) << "a flat normal";
        const std::size_t from = kRec(k) - 200, to = kRec(k) + 10;
        std::vector<long> expected = UnchangedIndices(file, originals.size(), from, to);
        const bool zeroedItsBytes = std::find(expected.begin(), expected.end(), static_cast<long>(k)) == expected.end();
        ASSERT_EQ(zeroedItsBytes, c.turned) << "zeroing changed a byte of it";
        if (!c.kept && !zeroedItsBytes)
            expected.erase(std::find(expected.begin(), expected.end(), static_cast<long>(k)));
        ExpectSalvaged(Zero(file, from, to), originals, expected);
    }
}

// Zeros from a flat facet's attribute on, whose last z and attribute were zero
// already, in the file of the test above: the zeros may have taken that z, but
// the facet's exact axis normal fixes it, as no way gives an axis normal to a
// last vertex off the plane. Where the file's axis facets all carry the axis,
// so did the original: the record is kept; where one in 64 carries a tiny
// component instead, the zeros may have taken the original's z: not kept.
TEST_F(SalvageTest, ZerosFromALastZThatTheAxisNormalFixesKeepItWhereTheFilesAxisFacetsCarryTheAxis)
{
    const std::size_t k = 2400 + 161;  // a plate facet, (0, 0, -1), its last vertex (5, 5, 0)
    for (const bool fewTilted : {false, true}) {
        SCOPED_TRACE(fewTilted ? "one axis facet in 64 tilted" : "every axis facet carries the axis");
        Mesh mesh = TorusWithExactFlatFacets();
        Mesh plate = Plate(9, false);
        for (std::size_t i = 0; fewTilted && i < plate.facets.size(); i += 64)
            plate.facets[i].n[0] = 6.6e-7f;
        mesh.facets.insert(mesh.facets.end(), plate.facets.begin(), plate.facets.end());
        ASSERT_EQ(mesh.facets[k].v3[2], 0.0f);
        ASSERT_NE(mesh.facets[k].v3[1], 0.0f);
        const std::vector<Bytes> originals = Records(mesh);
        const Bytes file = mesh.File();
        const std::size_t from = kRec(k) + 48, to = from + 4096;
        std::vector<long> expected = UnchangedIndices(file, originals.size(), from, to);
        ASSERT_NE(std::find(expected.begin(), expected.end(), static_cast<long>(k)), expected.end());
        if (fewTilted)
            expected.erase(std::find(expected.begin(), expected.end(), static_cast<long>(k)));
        ExpectSalvaged(Zero(file, from, to), originals, expected);
    }
}

// Zeroing of whole sectors begins and ends on multiples of 512. Where the
// layout is intact, the zeros a flat facet shares with a zeroed stretch on
// the far side of such a boundary are its own: the record is whole, though the
// file (a facet in 64 with a tiny first component) vouches for no zero
// normal bytes. Where the boundary falls inside the zeros, or the zeros hold
// no whole sector, they may have taken a tiny component: such a record is not
// written.
TEST_F(SalvageTest, ZerosBeyondTheSectorBoundaryNextToARecordAreItsOwn)
{
    Mesh mesh = Plate(12, false);
    for (std::size_t i = 0; i < mesh.facets.size(); i += 64)
        mesh.facets[i].n[0] = 6.6e-7f;
    const std::size_t n = mesh.facets.size();
    // The first facet but the tilted ones whose offset is `lo` to `hi` past a
    // multiple of 512, with room for two sectors either side.
    const auto atZero = [](std::size_t k) { return k % 4 < 2; };  // its last z and attribute zero
    const auto facetAt = [&](std::size_t lo, std::size_t hi, auto&& fits) {
        for (std::size_t k = 2048 / 50; kRec(k) + 2048 < kRec(n); ++k)
            if (k % 64 != 0 && kRec(k) % 512 >= lo && kRec(k) % 512 <= hi && fits(k))
                return k;
        return n;
    };
    // (The zeros reach into the record: the record before ends in zeros, the
    // one after begins with them.)
    const std::size_t after = facetAt(2, 6, [&](std::size_t k) { return atZero(k - 1); });
    const std::size_t before = facetAt(452, 462, atZero);
    const std::size_t cut = facetAt(508, 508, [](std::size_t) { return true; });
    const std::size_t shortRun = facetAt(2, 6, [&](std::size_t k) { return atZero(k - 1) && k != after; });
    ASSERT_LT(std::max({after, before, cut, shortRun}), n);
    mesh.facets[cut].n[0] = mesh.facets[shortRun].n[0] = 6.6e-7f;
    const std::size_t sectorBefore = kRec(after) / 512 * 512, sectorAfter = (kRec(before) + 511) / 512 * 512;
    struct Case {
        const char* name;
        std::size_t record, from, to;
        bool kept;  // else the zeros changed it, and it is not written
    };
    const Case cases[] = {
        {"two sectors end a few bytes before a record", after, sectorBefore - 1024, sectorBefore, true},
        {"two sectors start a few bytes after a record's last z", before, sectorAfter, sectorAfter + 1024, true},
        {"two sectors end inside a tiny first component", cut, kRec(cut) + 4 - 1024, kRec(cut) + 4, false},
        {"zeros that hold no whole sector end inside a tiny first component", shortRun,
         kRec(shortRun) / 512 * 512 - 300, kRec(shortRun) + 4, false},
    };
    const std::vector<Bytes> originals = Records(mesh);
    const Bytes file = mesh.File();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<long> expected = UnchangedIndices(file, originals.size(), c.from, c.to);
        ASSERT_EQ(std::count(expected.begin(), expected.end(), static_cast<long>(c.record)) == 1, c.kept)
            << "the zeros change the tilted records alone";
        ExpectSalvaged(Zero(file, c.from, c.to), originals, expected);
    }
    // The same in a file of more than a MiB, the sectors in its last MiB: the
    // first look at the grid reads up to them before the scan looks at where
    // the zeros that end the data begin.
    SCOPED_TRACE("a file of more than a MiB");
    Mesh big = Plate(80, false);
    for (std::size_t i = 0; i < big.facets.size(); i += 64)
        big.facets[i].n[0] = 6.6e-7f;
    const Bytes bigFile = big.File();
    ASSERT_GT(bigFile.size(), std::size_t(1) << 20);
    std::size_t last = big.facets.size() - 2048 / 50;
    while (last % 64 == 0 || kRec(last) % 512 < 2 || kRec(last) % 512 > 6 || !atZero(last - 1))
        --last;
    const std::size_t sector = kRec(last) / 512 * 512;
    ASSERT_GT(sector, bigFile.size() - (std::size_t(1) << 20));
    const std::vector<Bytes> bigOriginals = Records(big);
    const std::vector<std::size_t> unchanged = Unchanged(bigFile, bigOriginals.size(), sector - 1024, sector);
    ASSERT_EQ(std::count(unchanged.begin(), unchanged.end(), last), 1);
    // (Every record of the plate differs: a set tells the foreign ones.)
    const auto text = [](const Bytes& r) { return std::string(r.begin(), r.end()); };
    std::set<std::string> originalSet;
    for (const Bytes& r : bigOriginals)
        originalSet.insert(text(r));
    const std::vector<Bytes> kept = Records(Salvage(Zero(bigFile, sector - 1024, sector)));
    EXPECT_EQ(kept.size(), unchanged.size());
    EXPECT_EQ(std::count_if(kept.begin(), kept.end(), [&](const Bytes& r) { return originalSet.count(text(r)) == 0; }),
              0)
        << "foreign records";
    EXPECT_EQ(std::count(kept.begin(), kept.end(), bigOriginals[last]), 1);
}

// Weak records after a firm one, where the layout is not intact, run into
// zeros that start inside the last of them: in its zero attribute, or at the
// last z of a flat facet whose axis normal fixes that z. Zeroing shifts
// nothing, so the run ends on it as where the zeros start right after it;
// its attribute needs the file's, and zeros that took its last y leave it
// unproved.
TEST_F(SalvageTest, WeakRecordsBeforeZerosThatStartInTheirZeroTailEndTheirRun)
{
    struct Case {
        const char* name;
        bool plate;               // weak copies of a flat facet on z = 0, (0, 0, -1)
        std::uint16_t attribute;  // the file's, on every record
        std::size_t zerosFrom;    // into the last weak record
        std::size_t kept;         // of the three weak records
    };
    const Case cases[] = {
        {"zeros in a zero attribute", false, 0, 48, 3},
        {"zeros from a flat facet's last z", true, 0, 44, 3},
        {"zeros from a flat facet's last y", true, 0, 40, 2},
        {"the zeros took an attribute the file does not write", false, 0x0101, 48, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh = Torus(40, 30, Style::Exact, c.attribute);
        std::size_t firm = 500;
        if (c.plate) {
            mesh = TorusWithExactFlatFacets();
            const Mesh plate = Plate(9, false);
            mesh.facets.insert(mesh.facets.end(), plate.facets.begin(), plate.facets.end());
            firm = 2400 + 160;  // (a plate facet on z = 0)
        }
        for (std::size_t i = 0; i < 3; ++i) {  // each a copy of a facet with its last vertex moved
            Facet f = mesh.facets[firm + i];
            f.v3[0] += 0.37f;
            ExactNormal(f);
            if (!c.plate)
                f.n[0] = std::nextafter(f.n[0], 2.0f);  // (no exact normal proves it)
            mesh.facets.insert(mesh.facets.begin() + static_cast<std::ptrdiff_t>(firm + 1 + i), f);
        }
        if (c.plate) {
            ASSERT_EQ(mesh.facets[firm + 3].v3[2], 0.0f);
            ASSERT_EQ(mesh.facets[firm + 3].n[2], -1.0f);
        }
        const std::vector<Bytes> originals = Records(mesh);
        Bytes file = mesh.File();
        file[80] += 1;  // (the stored count: the layout is not intact)
        const std::size_t from = kRec(firm + 3) + c.zerosFrom, to = from + 4096;
        std::vector<long> expected = UnchangedIndices(file, originals.size(), from, to);
        std::erase_if(expected, [&](long i) { return i > static_cast<long>(firm + c.kept) && i <= long(firm + 3); });
        ExpectSalvaged(Zero(file, from, to), originals, expected);
    }
}

// Weak records (one edge shared) after a firm one wait for a strong record
// after them; where zeroing reached the next record's last vertex, that record
// is none, so their run ends on the zeros as at any zeroed stretch, and they
// are kept: zeroing shifted nothing and reached none of their bytes.
TEST_F(SalvageTest, WeakRecordsBeforeZerosThatTookTheNextRecordsLastVertexEndTheirRun)
{
    Mesh mesh = Torus(40, 30, Style::Exact);
    const std::size_t firm = 500;
    for (std::size_t i = 0; i < 3; ++i) {  // each a copy of a facet with its last vertex moved
        Facet f = mesh.facets[firm + i];
        f.v3[2] += 0.25f;
        ExactNormal(f);
        mesh.facets.insert(mesh.facets.begin() + static_cast<std::ptrdiff_t>(firm + 1 + i), f);
    }
    const std::vector<Bytes> originals = Records(mesh);
    const Bytes file = mesh.File();
    for (const std::size_t into : {std::size_t(40), std::size_t(44)}) {  // (its last vertex's x, its z)
        SCOPED_TRACE(into);
        const std::size_t from = kRec(firm + 4) + into, to = from + 4096;
        const std::vector<long> expected = UnchangedIndices(file, originals.size(), from, to);
        ASSERT_NE(std::find(expected.begin(), expected.end(), static_cast<long>(firm + 3)), expected.end());
        ExpectSalvaged(Zero(file, from, to), originals, expected);
    }
}

// A deletion from a flat facet's last vertex to the start of another record
// of the plate: the zeros of that record's normal make the last vertex's y and
// z, and (x, 0, 0) is a vertex of the plate's border, so the joined record's
// last vertex is carried by others. The record that starts inside it shows
// where the deletion ended: the joined record is not written, and that one is.
TEST_F(SalvageTest, LastVertexThatAFirmRecordOfAnotherGridStartsInsideProvesNothing)
{
    Mesh mesh = Torus(40, 30, Style::Exact);
    const Mesh plate = Plate(9, false);
    mesh.facets.insert(mesh.facets.end(), plate.facets.begin(), plate.facets.end());
    const std::size_t j = 2400 + (4 * 9 + 3) * 4;  // (4, 3, 0), (5, 4, 0), (5, 3, 0)
    const std::size_t m = j + 22;                  // a top facet, (0, 0, 1)
    const std::vector<Bytes> originals = Records(mesh);
    ASSERT_EQ(mesh.facets[j].v3[0], 5.0f);
    ASSERT_EQ(Bytes(originals[m].begin(), originals[m].begin() + 10), Bytes(10, 0));
    std::set<std::size_t> lost;
    for (std::size_t i = j; i < m; ++i)
        lost.insert(i);
    ExpectSalvaged(Erase(mesh.File(), kRec(j) + 40, kRec(m)), originals, AllButIndices(originals.size(), lost));
}

// A weak record (one edge shared: a copy of a facet with vertices moved in
// its plane, its imprecise normal as fit as the file's) right after zeros,
// with a firm record after it, where the layout is not intact: zeroing shifted
// nothing, so the bytes from the zeros on are the file's, on the firm
// record's grid. A record that shares no edge anchors nothing, but the firm
// record proves its grid all the same, and its vertices of its own are a
// splice's no more than an anchored run's weak records' are.
TEST_F(SalvageTest, WeakRecordRightAfterZerosBeforeAFirmOneIsKept)
{
    struct Case {
        const char* name;
        int zerosEnd;    // bytes after the weak record's start (before it, where negative)
        int moved;       // vertices moved
        bool minusZero;  // its normal's first component -0
    };
    const Case cases[] = {
        {"zeros end in the record before it", -10, 1, false},
        {"zeros end right before it", 0, 1, false},
        {"it shares no edge", -10, 2, false},
        // (zeroing left the sign byte of -0: it was -0)
        {"zeros end in the three low bytes of its first component, -0", 3, 1, true},
    };
    const std::size_t weak = 501;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh = Torus(40, 30, Style::Imprecise);
        Facet f = mesh.facets[weak - 1];
        for (int k = 0; k < 3; ++k) {  // (its edge v2 v3 is carried by a record the zeros did not reach)
            const float along = f.v2[k] - f.v3[k];
            f.v1[k] += 0.3f * along;
            if (c.moved == 2)
                f.v2[k] += 0.2f * along;
        }
        if (c.minusZero) {  // (v1 moved off v2 along x instead: the normal's x is zero)
            std::copy(f.v2, f.v2 + 3, f.v1);
            f.v1[0] += 0.3f;
            ExactNormal(f);
            f.n[0] = -0.0f;
        }
        mesh.facets.insert(mesh.facets.begin() + static_cast<std::ptrdiff_t>(weak), f);
        const std::vector<Bytes> originals = Records(mesh);
        Bytes file = mesh.File();
        file[80] += 1;  // (the stored count: the layout is not intact)
        const std::size_t to = static_cast<std::size_t>(static_cast<long>(kRec(weak)) + c.zerosEnd), from = to - 200;
        const std::vector<long> expected = UnchangedIndices(file, originals.size(), from, to);
        ExpectSalvaged(Zero(file, from, to), originals, expected);
    }
}

// Weak records (one edge shared) after a firm one, where the layout is not
// intact (a wrong stored count), run into zeros that start inside the next
// record of their grid: its first vertex, which would show the grid going on,
// is gone. Zeroing shifts nothing, so what is left of that record's normal
// before the zeros ends the run on the last weak record; bytes there that
// begin no normal do not.
TEST_F(SalvageTest, WeakRecordsBeforeZerosInsideTheNextRecordEndTheirRunOnWhatIsLeftOfItsNormal)
{
    struct Case {
        const char* name;
        std::size_t zerosFrom;  // into the record after the weak ones
        bool noNormal;          // its first float made 3.5
        bool otherAttribute;    // the last weak record's attribute not the file's
        std::size_t kept;       // of the three weak records
    };
    const Case cases[] = {
        {"zeros in its first vertex, after its whole normal", 16, false, false, 3},
        {"zeros in its normal's second float", 6, false, false, 3},
        {"zeros right after the last weak record", 0, false, false, 3},
        // (Each of the first two has the next one's normal and first vertex after it.)
        {"what is left before the zeros begins no normal", 6, true, false, 2},
        {"the last weak record carries another attribute", 16, false, true, 2},
    };
    const std::size_t firm = 500;
    Mesh mesh = Torus(40, 30, Style::Exact, 0x0101);  // (zeros right after a record miss its last byte)
    for (std::size_t i = 0; i < 3; ++i) {             // each a copy of a facet with its last vertex moved
        Facet f = mesh.facets[firm + i];
        f.v3[0] += 0.37f;
        ExactNormal(f);
        f.n[0] = std::nextafter(f.n[0], 2.0f);  // (no exact normal proves it)
        mesh.facets.insert(mesh.facets.begin() + static_cast<std::ptrdiff_t>(firm + 1 + i), f);
    }
    const std::vector<Bytes> originals = Records(mesh);
    Bytes file = mesh.File();
    file[80] += 1;  // (the stored count: the layout is not intact)
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes source = file;
        if (c.noNormal) {
            const float x = 3.5f;
            std::memcpy(source.data() + kRec(firm + 4), &x, 4);
        }
        if (c.otherAttribute)
            source[kRec(firm + 3) + 48] = 0x07;
        const std::size_t from = kRec(firm + 4) + c.zerosFrom, to = from + 4096;
        std::vector<long> expected = UnchangedIndices(source, originals.size(), from, to);
        std::erase_if(expected, [&](long i) { return i > static_cast<long>(firm + c.kept) && i <= long(firm + 4); });
        ExpectSalvaged(Zero(source, from, to), originals, expected);
    }
}

// Weak records (one edge shared) after a firm one wait for a strong record
// after them. Where none comes, because a plausible record of no mesh follows
// them on their grid and junk after it, the run ends on the last of them that
// can end a run: one the next record's normal and first vertex follow, or one
// whose last vertex other records carry and whose normal the strict test
// keeps. Those after it stay out; the record of no mesh never gets in.
TEST_F(SalvageTest, WeakRecordsBeforeAPlausibleRecordOfNoMeshEndTheirRunWhereOneCan)
{
    struct Case {
        const char* name;
        int moved;                   // the vertex moved off the mesh (0, 1 or 2)
        bool nextRecordsFirstBytes;  // else a whole record of no mesh follows them
        std::size_t kept;            // of the three
    };
    const Case cases[] = {
        {"the next record's normal and first vertex follow", 2, true, 3},
        {"its last vertex carried", 0, false, 3},
        // (Each of the first two has the next one's normal and first vertex after it.)
        {"nothing shows the last one ends the run", 2, false, 2},
    };
    const std::size_t firm = 500;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh = Torus(40, 30, Style::Exact);
        for (std::size_t i = 0; i < 3; ++i) {
            Facet f = mesh.facets[firm + i];
            (c.moved == 0 ? f.v1 : c.moved == 1 ? f.v2 : f.v3)[0] += 0.37f;
            ExactNormal(f);
            f.n[0] = std::nextafter(f.n[0], 2.0f);  // (the strict test keeps it; no exact normal proves it)
            mesh.facets.insert(mesh.facets.begin() + static_cast<std::ptrdiff_t>(firm + 1 + i), f);
        }
        const std::vector<Bytes> originals = Records(mesh);
        std::mt19937 rng(8);
        Facet stray = RandomFacet(rng);
        stray.n[0] = std::nextafter(stray.n[0], 2.0f);
        Bytes inserted = RecordBytes(stray);
        if (c.nextRecordsFirstBytes)
            std::copy(originals[firm + 4].begin(), originals[firm + 4].begin() + 24, inserted.begin());
        const Bytes junk = Garbage(13, 5);
        inserted.insert(inserted.end(), junk.begin(), junk.end());
        const Bytes source = Insert(mesh.File(), kRec(firm + 4), inserted);
        std::vector<long> expected;
        for (std::size_t i = 0; i < originals.size(); ++i)
            if (i <= firm + c.kept || i > firm + 3)
                expected.push_back(static_cast<long>(i));
        ExpectSalvaged(source, originals, expected);
    }
}

// Weak records (one edge shared each) right after junk, with nothing before
// them that anchors their run: a record that proves itself after them on their
// grid (a firm one, or one whose exact normal the strict test keeps), or the
// end of the data right after the last of them, proves the grid, so all but the first (whose first bytes the junk may
// have made) are kept; after zeros, which shift nothing, the first too. One with a vertex of its own is kept unless a
// cut, inside a float or between two, makes that vertex of two real ones (a deletion of 50 x n bytes would splice one
// so, and no firm neighbour before it shows otherwise). Where junk follows them, none is.
TEST_F(SalvageTest, WeakRecordsAfterJunkAreKeptButTheFirstWhereARecordThatProvesItselfFollows)
{
    enum Before { kJunk, kZeros };
    enum After { kFirm, kJunkAfter, kExactLastThenJunk, kDataEnd };
    struct Case {
        const char* name;
        Before before;
        After after;
        std::size_t weak;            // weak records after the junk
        std::set<std::size_t> kept;  // of the weak records (0: the first)
        std::size_t own = 99;        // the one with a vertex of its own
        bool spliced = false;        // (own) made of two real ones, as a cut makes it
    };
    const Case cases[] = {
        {"a firm record follows four of them", kJunk, kFirm, 4, {1, 2, 3}},
        {"a firm record follows two of them", kJunk, kFirm, 2, {1}},
        {"a firm record follows one", kJunk, kFirm, 1, {}},
        // (No cut makes it of two real ones: no more a splice's than an
        // anchored run's weak record is.)
        {"one of them has a vertex of its own", kJunk, kFirm, 4, {1, 2, 3}, 2},
        {"one of them has a vertex a cut makes of two real ones", kJunk, kFirm, 4, {1, 3}, 2, true},
        {"junk follows them", kJunk, kJunkAfter, 4, {}},
        {"the last one's exact normal proves it, junk follows", kJunk, kExactLastThenJunk, 4, {1, 2, 3}},
        {"zeros before them", kZeros, kFirm, 4, {0, 1, 2, 3}},
        {"the data ends after them", kJunk, kDataEnd, 4, {1, 2, 3}},
    };
    const std::size_t from = 500;  // the facets the weak records are made of
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh = Torus(40, 30, Style::Imprecise);
        Mesh weak;
        for (std::size_t i = 0; i < c.weak; ++i) {  // a facet's edge v2 v3 and a vertex of the mesh far from it
            Facet f = mesh.facets[from + i];
            std::copy(mesh.facets[from + 600 + 7 * i].v1, mesh.facets[from + 600 + 7 * i].v1 + 3, f.v1);
            if (i == c.own && c.spliced)  // (the far vertex's x and y's low byte, the rest the facet's own)
                std::memcpy(reinterpret_cast<unsigned char*>(f.v1) + 5,
                            reinterpret_cast<const unsigned char*>(mesh.facets[from + i].v1) + 5, 7);
            else if (i == c.own)
                f.v1[0] += 0.37f;
            ExactNormal(f);
            weak.facets.push_back(f);
        }
        // (A splice took the facet whose last bytes it kept: the file does not
        // have it elsewhere.)
        if (c.spliced)
            mesh.facets.erase(mesh.facets.begin() + static_cast<std::ptrdiff_t>(from + c.own));
        const Facet exact = weak.facets.back();
        weak = ImpreciseNormals(weak);  // (as the file's: no exact normal proves them)
        if (c.after == kExactLastThenJunk)
            weak.facets.back() = exact;
        // The record they follow. (At the end of the data: the torus's last.)
        const std::size_t at = c.after == kDataEnd ? mesh.facets.size() - 1 : from;
        mesh.facets.insert(mesh.facets.begin() + static_cast<std::ptrdiff_t>(at + 1), weak.facets.begin(),
                           weak.facets.end());
        const std::vector<Bytes> originals = Records(mesh);
        Bytes file = mesh.File();
        file[80] += 1;  // (the stored count: the layout is not intact)
        std::vector<long> expected = UnchangedIndices(file, originals.size(), kRec(at + 1) - 300, kRec(at + 1));
        std::size_t shift = 0;
        if (c.before == kZeros) {
            file = Zero(file, kRec(at + 1) - 300, kRec(at + 1));
        } else {
            expected = UnchangedIndices(file, originals.size(), 0, 0);
            file = Insert(file, kRec(at + 1), Garbage(7, 3));
            shift = 7;
        }
        if (c.after == kJunkAfter || c.after == kExactLastThenJunk) {
            file = Insert(file, kRec(at + 1 + c.weak) + shift, Garbage(9, 4));
            // (The first record after that junk too: nothing proves its imprecise normal.)
            std::erase(expected, static_cast<long>(at + 1 + c.weak));
        }
        std::erase_if(expected, [&](long i) {
            return i > static_cast<long>(at) && i <= static_cast<long>(at + c.weak) && !c.kept.count(i - at - 1);
        });
        ExpectSalvaged(file, originals, expected);
    }
}

// Zeros that end right before a zero-normal record whose first coordinate is
// round (3.0: two zero low bytes) run on into its first vertex. A vertex that
// an edge of another record carries is the mesh's, whatever zeros came before
// it, so the record is kept; where no edge of that vertex is carried, its
// bytes may be zeroing's and it is not.
TEST_F(SalvageTest, ZerosIntoARoundFirstVertexKeepTheRecordWhereAnEdgeOfItIsCarried)
{
    struct Case {
        const char* name;
        float z;  // the first vertex's height (the plate's is 0)
        bool kept;
    };
    const Case cases[] = {
        {"an edge of the vertex is carried", 0.0f, true},
        {"no edge of the vertex is carried", 7.0f, false},
    };
    const std::size_t k = 4 * (3 * 8 + 2);  // the cell at (3, 2): its first facet's first vertex (3, 2, 0)
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh = Plate(8, true);
        mesh.facets[k].v1[2] = c.z;
        const std::vector<Bytes> originals = Records(mesh);
        Bytes file = mesh.File();
        file[80] += 1;  // (the stored count: the layout is not intact)
        std::vector<long> expected = UnchangedIndices(file, originals.size(), kRec(k) - 270, kRec(k));
        if (!c.kept)
            std::erase(expected, static_cast<long>(k));
        ExpectSalvaged(Zero(file, kRec(k) - 270, kRec(k)), originals, expected);
    }
}

// A weak record with a zero normal ends its run before junk, in a file of zero
// normals: its last vertex on an edge another record carries proves its bytes
// up to the attribute (the file's), so it is kept; where no edge of that
// vertex is carried, it is not. Zeros inserted right after a record read on
// its grid as a zero normal, the next record's normal as a vertex and its
// first vertices after that, edges and all: nothing of them is written.
TEST_F(SalvageTest, WeakZeroNormalRecordEndsItsRunWhereAnEdgeOfItsLastVertexIsCarried)
{
    enum What { kFirstVertexMoved, kLastVertexMoved, kZerosInserted };
    struct Case {
        const char* name;
        What what;
        bool kept;  // the weak record
    };
    const Case cases[] = {
        {"its last vertex on an edge another record carries", kFirstVertexMoved, true},
        {"no edge of its last vertex is carried", kLastVertexMoved, false},
        {"twelve zero bytes inserted after a record", kZerosInserted, false},
    };
    const std::size_t at = 500;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh = Torus(40, 30, Style::Zero);
        if (c.what != kZerosInserted) {
            Facet f = mesh.facets[at];
            (c.what == kFirstVertexMoved ? f.v1 : f.v3)[0] += 0.37f;
            mesh.facets.insert(mesh.facets.begin() + static_cast<std::ptrdiff_t>(at + 1), f);
        }
        const std::vector<Bytes> originals = Records(mesh);
        Bytes file = mesh.File();
        file[80] += 1;  // (the stored count: the layout is not intact)
        std::vector<long> expected = UnchangedIndices(file, originals.size(), 0, 0);
        if (c.what == kZerosInserted) {
            file = Insert(file, kRec(at + 1), Bytes(12, 0));
        } else {
            file = Insert(file, kRec(at + 2), Garbage(9, 4));
            if (!c.kept)
                std::erase(expected, static_cast<long>(at + 1));
        }
        ExpectSalvaged(file, originals, expected);
    }
}

// The first test, sixteen offsets at a time on exponent bytes alone, must keep
// every offset the full test would keep: in records of every normal style,
// misaligned bytes, zeros and garbage.
// The first look at an intact layout tests eight grid slots at once: each answer
// must be the one-record test's, whichever of the eight places a record holds,
// for values at the edges of every test (ordinary numbers, the coordinate
// bound, the normal's length, zero normals of one sign, vertices all zero).
TEST(SalvagePlausible, EightAtOnceAnswerAsEachAlone)
{
    using Limits = std::numeric_limits<float>;
    const float inf = Limits::infinity();
    const float edges[] = {0.0f,
                           -0.0f,
                           Limits::denorm_min(),
                           -Limits::denorm_min(),
                           std::nextafter(Limits::min(), 0.0f),  // the largest subnormal
                           Limits::min(),
                           -Limits::min(),
                           1e8f,
                           -1e8f,
                           std::nextafter(1e8f, inf),
                           -std::nextafter(1e8f, inf),
                           std::nextafter(1e8f, 0.0f),
                           Limits::max(),
                           inf,
                           -inf,
                           Limits::quiet_NaN(),
                           -Limits::quiet_NaN(),
                           1.0f,
                           -1.0f,
                           0.75f};
    // Normal components whose square is just within or just beyond 1 +- 2e-3.
    std::vector<float> nearUnit;
    for (const double bound : {1.002, 0.998}) {
        const float x = static_cast<float>(std::sqrt(bound));
        for (float y = x, k = 0; k < 4; ++k, y = std::nextafter(y, 0.0f))
            nearUnit.push_back(y);
        for (float y = std::nextafter(x, inf), k = 0; k < 4; ++k, y = std::nextafter(y, inf))
            nearUnit.push_back(y);
    }
    const std::vector<Bytes> records = Records(RandomMesh(64, 9));
    std::mt19937 rng(17);
    const auto pick = [&rng](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
    const auto put
        = [](Bytes& record, std::size_t field, float value) { std::memcpy(record.data() + 4 * field, &value, 4); };
    std::size_t kept = 0, refused = 0;
    for (int group = 0; group < 4000; ++group) {
        Bytes eight;
        for (int k = 0; k < 8; ++k) {
            Bytes record = records[pick(records.size())];
            switch (pick(8)) {
            case 0: break;  // as it is
            case 1: put(record, pick(3), edges[pick(std::size(edges))]); break;
            case 2: put(record, 3 + pick(9), edges[pick(std::size(edges))]); break;
            case 3: {  // a normal along an axis, of about unit length
                const std::size_t axis = pick(3);
                for (std::size_t i = 0; i < 3; ++i)
                    put(record, i, i == axis ? nearUnit[pick(nearUnit.size())] * (pick(2) ? 1.0f : -1.0f) : 0.0f);
                break;
            }
            case 4:  // zero normals, of one sign or of mixed signs
                for (std::size_t i = 0; i < 3; ++i)
                    put(record, i, pick(4) == 0 ? -0.0f : 0.0f);
                break;
            case 5:
                for (std::size_t i = 0; i < 3; ++i)
                    put(record, i, -0.0f);
                break;
            case 6: {  // vertices all zero bytes, or all but one coordinate
                const std::size_t spared = pick(2) ? 3 + pick(9) : 99;
                for (std::size_t i = 3; i < 12; ++i)
                    if (i != spared)
                        put(record, i, 0.0f);
                break;
            }
            default:  // vertices all -0: not zero bytes
                for (std::size_t i = 3; i < 12; ++i)
                    put(record, i, -0.0f);
                break;
            }
            eight.insert(eight.end(), record.begin(), record.end());
        }
        unsigned expected = 0;
        for (unsigned k = 0; k < 8; ++k)
            expected |= static_cast<unsigned>(kalvo::salvage::PlausibleOnItsOwn(eight.data() + 50 * k)) << k;
        ASSERT_EQ(kalvo::salvage::PlausibleOnItsOwn8(eight.data()), expected) << "group " << group;
        ASSERT_EQ(kalvo::salvage::PlausibleOnItsOwn8Portable(eight.data()), expected) << "group " << group;
        kept += static_cast<std::size_t>(std::popcount(expected));
        refused += 8 - static_cast<std::size_t>(std::popcount(expected));
    }
    EXPECT_GT(kept, 8000u);
    EXPECT_GT(refused, 8000u);
}

TEST(SalvagePrefilter, KeepsEveryOffsetTheFullTestKeeps)
{
    Bytes data;
    std::size_t records = 0;
    for (const Style style : {Style::Exact, Style::Imprecise, Style::Reversed, Style::Zero, Style::Smoothed}) {
        const Mesh mesh = Torus(10, 7, style, 0x1234, true);
        records += mesh.facets.size();
        const Bytes file = mesh.File();
        data.insert(data.end(), file.begin(), file.end());
        const Bytes garbage = Garbage(997, static_cast<unsigned>(style) + 1);
        data.insert(data.end(), garbage.begin(), garbage.end());
        data.insert(data.end(), 300, 0);
    }
    const Mesh plateMesh = Plate(5, false);
    records += plateMesh.facets.size();
    const Bytes plate = plateMesh.File();
    data.insert(data.end(), plate.begin(), plate.end());
    data.insert(data.end(), 200, 0);  // room for the last offsets' reads
    std::size_t kept = 0;
    for (std::size_t at = 0; at + 64 + 49 + 200 <= data.size(); at += 64) {
        const std::uint64_t mask = kalvo::RecordPrefilter(data.data() + at, 64);
        for (unsigned i = 0; i < 64; ++i) {
            kalvo::SalvageCandidate c;
            const std::size_t p = at + i;
            kalvo::EvaluateCandidate(data.data() + p, p, data.data() + p + 50, data.size() - p - 50, true, c);
            if (c.plausible) {
                ++kept;
                EXPECT_TRUE((mask >> i) & 1u) << "offset " << p;
            }
        }
    }
    EXPECT_GE(kept, records);  // the records at least
}

// The vector test answers as the byte-by-byte one, for every count of offsets
// and wherever the bytes that decide it fall: random bytes (most offsets
// fail), bytes from the few values that decide it (top exponent bytes 0x3F,
// 0xBF, 0x00, 0x80 and their neighbours, zero vertices), and zeroed stretches
// with a byte or two set.
TEST(SalvagePrefilter, AnswersAsTheOffsetByOffsetTest)
{
    std::mt19937 rng(29);
    const unsigned char telling[] = {0x00, 0x80, 0x3F, 0xBF, 0x3E, 0x40, 0x7F, 0xFF, 0x01};
    for (int round = 0; round < 3000; ++round) {
        Bytes data(64 + 49 + 32);
        const int kind = round % 3;
        for (unsigned char& b : data)
            b = kind == 0 ? static_cast<unsigned char>(rng()) : kind == 1 ? telling[rng() % sizeof telling] : 0;
        if (kind == 2)
            for (int k = 0; k < 2; ++k)
                data[rng() % data.size()] = telling[rng() % sizeof telling];
        const unsigned n = 1 + static_cast<unsigned>(rng() % 64);
        const std::size_t at = rng() % 32;
        EXPECT_EQ(kalvo::RecordPrefilter(data.data() + at, n), kalvo::RecordPrefilterPortable(data.data() + at, n))
            << "round " << round << ", " << n << " offsets";
    }
}

// The line feeds and CR LF pairs of a stretch are counted as byte by byte, for
// any length and start, with the byte before it: LF and CR in runs, at the
// stretch's ends, and long stretches.
TEST(SalvageLineFeeds, CountedAsByteByByte)
{
    std::mt19937 rng(31);
    const unsigned char bytes[] = {0x0A, 0x0D, 0x00, 0x41};
    for (int round = 0; round < 2000; ++round) {
        const std::size_t n = round % 4 == 0 ? 9000 + rng() % 100 : rng() % 300;
        Bytes data(n + 1);
        const bool dense = round % 2 == 0;
        for (unsigned char& b : data)
            b = dense ? bytes[rng() % 4] : static_cast<unsigned char>(rng());
        const unsigned char before = bytes[rng() % 2];
        const auto wide = kalvo::salvage::CountLineFeeds(data.data() + 1, n, before);
        const auto narrow = kalvo::salvage::CountLineFeedsPortable(data.data() + 1, n, before);
        EXPECT_EQ(wide.feeds, narrow.feeds) << "round " << round << ", " << n << " bytes";
        EXPECT_EQ(wide.pairs, narrow.pairs) << "round " << round << ", " << n << " bytes";
    }
    Bytes lineEnds(20000);
    for (std::size_t i = 0; i < lineEnds.size(); ++i)
        lineEnds[i] = i % 2 == 0 ? 0x0D : 0x0A;
    const auto all = kalvo::salvage::CountLineFeeds(lineEnds.data(), lineEnds.size(), 0x0D);
    EXPECT_EQ(all.feeds, 10000u);
    EXPECT_EQ(all.pairs, 10000u);
}

// Zeroed stretches are where most offsets would pass on the normal alone: the
// first test turns away an offset whose vertices are all at the origin, and
// only that.
TEST(SalvagePrefilter, TurnsAwayOffsetsWhoseVerticesAreAllZero)
{
    struct Case {
        const char* name;
        std::size_t nonzeroAt;   // the one byte (after the unit normal at offset 0) that is not zero; 0: none
        std::uint64_t expected;  // bits of the first 64 offsets
    };
    // A unit normal (0, 0, 1) at offset 0: only offsets 0 and 8 read a normal of unit or zero size there.
    for (const Case& c : {Case{"AllZero", 0, 0}, Case{"LastVertexByte", 47, 0x1u}, Case{"FirstVertexByte", 12, 0x1u},
                          Case{"JustPastTheRecord", 48, 0}}) {
        Bytes data(64 + 49, 0);
        const float one = 1.0f;
        std::memcpy(data.data() + 8, &one, 4);
        if (c.nonzeroAt != 0)
            data[c.nonzeroAt] = 0x41;
        const std::uint64_t mask = kalvo::RecordPrefilter(data.data(), 64);
        EXPECT_EQ(mask & 0x1u, c.expected) << c.name;
        for (unsigned i = 0; i < 64; ++i)
            if ((mask >> i) & 1u) {
                kalvo::SalvageCandidate candidate;
                kalvo::EvaluateCandidate(data.data() + i, i, data.data() + i + 50, data.size() - i - 50, true,
                                         candidate);
                EXPECT_TRUE(
                    std::any_of(data.begin() + i + 12, data.begin() + i + 48, [](unsigned char b) { return b != 0; }))
                    << c.name << " offset " << i;
            }
    }
    const Bytes zeros(64 + 49, 0);
    EXPECT_EQ(kalvo::RecordPrefilter(zeros.data(), 64), 0u);
    EXPECT_EQ(kalvo::RecordPrefilter(zeros.data(), 13), 0u);
}

TEST_F(SalvageTest, GarbageAndZerosGiveNothing)
{
    for (const Bytes& source : {Garbage(300000, 9), Bytes(300000, 0)}) {
        WriteFile(src, source);
        Recorder r;
        EXPECT_EQ(RunEx(src, dst, KALVO_MODE_SALVAGE, &r), 0);
        const Bytes fixed = ReadFile(dst);
        EXPECT_EQ(fixed.size(), 84u);
        EXPECT_EQ(r.Of(EM_FACET_COUNT).at(0).number, 0u);
    }
}

// Every record followed by 1 to 13 junk bytes: no two records on one grid, so
// no run vouches for anything. Salvage keeps at least what strict mode keeps
// there, and nothing that was never in the file.
struct LoneCase {
    const char* name;
    Style style;
    std::uint16_t attribute;
    std::size_t atLeast;       // of the records
    std::size_t together = 0;  // the first records, with no junk between them: a run the file is sure of
    std::size_t three = 0;     // (unless 0) a record with no junk after it nor after the next: a chance run
};
class SalvageLoneRecordsTest : public SalvageTest, public ::testing::WithParamInterface<LoneCase> {};

TEST_P(SalvageLoneRecordsTest, KeepsWhatStrictModeKeeps)
{
    const Mesh mesh = Torus(14, 9, GetParam().style, GetParam().attribute);
    const Bytes file = mesh.File();
    Bytes source(file.begin(), file.begin() + 84);
    std::mt19937 rng(5);
    for (std::size_t at = 84; at < file.size(); at += 50) {
        source.insert(source.end(), file.begin() + static_cast<std::ptrdiff_t>(at),
                      file.begin() + static_cast<std::ptrdiff_t>(at + 50));
        const std::size_t k = (at - 84) / 50;
        if (k + 1 < GetParam().together || (GetParam().three != 0 && k - GetParam().three < 2))
            continue;
        const Bytes junk = Garbage(1 + rng() % 13, static_cast<unsigned>(at));
        source.insert(source.end(), junk.begin(), junk.end());
    }
    WriteFile(src, source);
    const std::string strictTarget = dir.File("strict.stl");
    RunEx(src, strictTarget, KALVO_MODE_STRICT, nullptr);
    const std::vector<Bytes> strict = Records(ReadFile(strictTarget));
    const std::vector<Bytes> salvaged = Records(Salvage(source));
    const std::vector<Bytes> originals = Records(mesh);
    // Searched as text: ordering vectors of bytes trips a false -Wstringop-overread in gcc 12.
    const auto text = [](const Bytes& r) { return std::string(r.begin(), r.end()); };
    std::set<std::string> known, kept;
    for (const Bytes& r : originals)
        known.insert(text(r));
    for (const Bytes& r : salvaged)
        kept.insert(text(r));
    for (const Bytes& r : salvaged)
        EXPECT_TRUE(known.count(text(r))) << "a record that was never in the file";
    std::size_t strictKeptToo = 0;
    for (const Bytes& r : strict)
        if (known.count(text(r))) {
            ++strictKeptToo;
            EXPECT_TRUE(kept.count(text(r))) << "a record strict mode keeps is lost";
        }
    EXPECT_GE(salvaged.size(), GetParam().atLeast);
    EXPECT_GE(salvaged.size(), strictKeptToo);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SalvageLoneRecordsTest,
    ::testing::Values(LoneCase{"ExactNormals", Style::Exact, 0, 14 * 9 * 2 - 2},
                      LoneCase{"ExactNormalsColourAttributes", Style::Exact, 0x7C1F, 14 * 9 * 2 - 2},
                      LoneCase{"NormalsWithinThePrecision", Style::Nudged, 0, 14 * 9 * 2 - 2},
                      // (A run the file is sure of: the strict test still proves
                      // the first bytes of a record alone between junk.)
                      LoneCase{"NormalsWithinThePrecisionAfterASureRun", Style::Nudged, 0, 14 * 9 * 2 - 2, 20},
                      // (Three records together, a sure run by chance that
                      // shows nothing of the file: its first record is proved
                      // as the records alone are.)
                      LoneCase{"NormalsWithinThePrecisionInAChanceRun", Style::Nudged, 0, 14 * 9 * 2 - 2, 0, 100}),
    [](const auto& info) { return std::string(info.param.name); });

// Two files joined: the second file's header and count lie between them.
struct JoinedCase {
    const char* name;
    Style secondStyle;
    std::uint32_t secondCount;  // as stored, 0: the true one
    bool secondFirstKept;
    bool firstInTwoColours = false;  // the first file's first half one attribute, the rest another
    bool firstEndsWeak = false;      // the first file's last record shares one edge, its normal of no way
    int firstCountOff = 0;           // added to the first file's stored count
};
class SalvageJoinedTest : public SalvageTest, public ::testing::WithParamInterface<JoinedCase> {};

TEST_P(SalvageJoinedTest, TwoFilesJoinedGiveTheRecordsOfBoth)
{
    // (The second file's attribute word ends in a zero byte, as zeroing to the
    // end of the data would leave it.)
    Mesh a = Torus(12, 8, Style::Exact);
    const Mesh b = Torus(9, 7, GetParam().secondStyle, 0x0034);
    if (GetParam().firstInTwoColours)
        for (std::size_t i = 0; i < a.facets.size(); ++i)
            a.facets[i].attribute = i < a.facets.size() / 2 ? 0x1F3C : 0x4E73;
    if (GetParam().firstEndsWeak) {  // (a copy of a facet with its last vertex moved)
        Facet f = a.facets.back();
        f.v3[0] += 0.37f;
        ExactNormal(f);
        f.n[0] = std::nextafter(f.n[0], 2.0f);
        a.facets.push_back(f);
    }
    Bytes first = a.File();
    const std::uint32_t firstCount = static_cast<std::uint32_t>(a.facets.size()) + GetParam().firstCountOff;
    std::memcpy(first.data() + 80, &firstCount, 4);
    Bytes second = b.File("second");
    if (GetParam().secondCount != 0)
        std::memcpy(second.data() + 80, &GetParam().secondCount, 4);
    Bytes joined = first;
    joined.insert(joined.end(), second.begin(), second.end());
    // The two files do not write one attribute, but each file's run carries
    // its own throughout (or the first file's run its last colour in its last
    // records): that vouches for the attribute word of its last record, which
    // what follows could have overwritten. The second file's
    // first record only where the count before it ends its records at the end
    // of the data: otherwise foreign zero bytes could have made its zero
    // normal, and the file as a whole does not write zero normals (or, of
    // normals no way gives, shifted its normal's first bytes). A weak last
    // record of the first file only where the second file's header proves
    // itself right where the first file's count ends its records: nothing
    // else shows that no damage reached its last vertex.
    std::vector<Bytes> expected = Records(a);
    for (const Bytes& r : Records(b))
        expected.push_back(r);
    if (!GetParam().secondFirstKept)
        expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(a.facets.size()));
    if (GetParam().firstEndsWeak && (GetParam().secondCount != 0 || GetParam().firstCountOff != 0))
        expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(a.facets.size() - 1));
    const Bytes fixed = Salvage(joined);
    std::vector<Bytes> all = Records(a);
    for (const Bytes& r : Records(b))
        all.push_back(r);
    EXPECT_EQ(Which(fixed, all), Which(expected, all)) << Difference(Which(fixed, all), Which(expected, all));
    EXPECT_EQ(Records(fixed), expected);
    EXPECT_TRUE(std::equal(first.begin(), first.begin() + 80, fixed.begin()));  // the first file's header
}

INSTANTIATE_TEST_SUITE_P(
    Counts, SalvageJoinedTest,
    ::testing::Values(JoinedCase{"CountAsWritten", Style::Zero, 0, true},
                      JoinedCase{"CountOneShort", Style::Zero, 9 * 7 * 2 - 1, false},
                      JoinedCase{"CountOneOver", Style::Zero, 9 * 7 * 2 + 1, false},
                      JoinedCase{"ImpreciseCountAsWritten", Style::Imprecise, 0, true},
                      JoinedCase{"ImpreciseCountOneShort", Style::Imprecise, 9 * 7 * 2 - 1, false},
                      JoinedCase{"FirstInTwoColours", Style::Zero, 0, true, true},
                      JoinedCase{"FirstEndsWeak", Style::Zero, 0, true, false, true},
                      JoinedCase{"FirstEndsWeakSecondCountOneShort", Style::Zero, 9 * 7 * 2 - 1, false, false, true},
                      JoinedCase{"FirstEndsWeakFirstCountOneOver", Style::Zero, 0, true, false, true, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Fins across the mesh (facets that share one edge with it and whose third
// vertex is another of its vertices, as walls between T-junctions are) are
// weak records. A deletion that took the strong records before a stretch of
// them leaves the first fin exposed, but the fins after it lie inside their
// run, which goes on into the mesh's strong records: no damage reached them.
// The normals are imprecise, so none proves itself.
TEST_F(SalvageTest, WeakRecordsAfterADeletionAreKeptUpToTheNextStrongRecord)
{
    const Mesh mesh = Torus(14, 9, Style::Exact);
    constexpr std::size_t kAt = 100, kFins = 12;
    std::vector<Facet> fins;
    for (std::size_t i = 0; i < kFins; ++i) {
        Facet f = mesh.facets[10 + 2 * i];
        std::copy(mesh.facets[70 + 2 * i].v3, mesh.facets[70 + 2 * i].v3 + 3, f.v3);
        ExactNormal(f);
        fins.push_back(f);
    }
    Mesh withFins = mesh;
    withFins.facets.insert(withFins.facets.begin() + kAt, fins.begin(), fins.end());
    withFins = ImpreciseNormals(withFins);
    const std::vector<Bytes> all = Records(withFins);
    // From inside the record 7 before the fins to 10 bytes before the first
    // (not 50 x n bytes: the grid moves).
    const Bytes fixed = Salvage(Erase(withFins.File(), kRec(kAt) - 323, kRec(kAt) - 10));
    const std::vector<long> got = Which(fixed, all);
    EXPECT_EQ(std::count(got.begin(), got.end(), -1L), 0) << "a record written that is no original";
    for (std::size_t i = 1; i < kFins; ++i)
        EXPECT_NE(std::find(got.begin(), got.end(), static_cast<long>(kAt + i)), got.end()) << "fin " << i;
    EXPECT_NE(std::find(got.begin(), got.end(), static_cast<long>(kAt + kFins)), got.end());
}

// Junk longer than one read, whose 4 KiB blocks hold no candidate, ending so that
// the next mesh's first record starts at or just after a multiple of 4096:
// that record must see the bytes before it as if every byte had been read (its
// smoothed normal is proved only by the zeros ending right before it).
TEST_F(SalvageTest, MeshAfterLongJunkIsReadWithTheBytesBeforeIt)
{
    struct Case {
        const char* name;
        bool zeros;             // else random bytes (the second mesh's normals then exact)
        std::size_t pastBlock;  // where its first record starts after a multiple of 4096
    };
    const Case cases[] = {
        {"zeros, at a block's start", true, 0},     {"zeros, 5 bytes in", true, 5},
        {"zeros, 49 bytes in", true, 49},           {"zeros, 100 bytes in", true, 100},
        {"zeros, 176 bytes in", true, 176},         {"zeros, 177 bytes in", true, 177},
        {"zeros, 300 bytes in", true, 300},         {"random bytes, at a block's start", false, 0},
        {"random bytes, 130 bytes in", false, 130},
    };
    const Mesh a = Torus(10, 8, Style::Imprecise);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Mesh b = Torus(9, 7, c.zeros ? Style::Smoothed : Style::Exact);
        Bytes file = a.File();
        const std::size_t start = (file.size() / 4096 + 300) * 4096 + c.pastBlock;  // (beyond the 1 MiB read)
        const Bytes junk = c.zeros ? Bytes(start - file.size(), 0) : Garbage(start - file.size(), 5);
        file.insert(file.end(), junk.begin(), junk.end());
        for (const Bytes& r : Records(b))
            file.insert(file.end(), r.begin(), r.end());
        std::vector<Bytes> expected = Records(a);
        for (const Bytes& r : Records(b))
            expected.push_back(r);
        const std::vector<long> got = Which(Salvage(file), expected);
        const std::vector<long> all = Which(expected, expected);
        EXPECT_EQ(got, all) << Difference(got, all);
    }
}

TEST_F(SalvageTest, MessagesFollowTheJobProtocol)
{
    const Mesh mesh = Torus(40, 30, Style::Exact);  // 2400 facets
    Bytes source = Insert(mesh.File(), kRec(500), Garbage(1000, 5));
    Recorder r;
    const Bytes fixed = Salvage(source, &r);
    const auto seq = r.Sequence();
    ASSERT_GE(seq.size(), 4u);
    EXPECT_EQ(seq[0], static_cast<std::uint32_t>(EM_PROGRESS));
    EXPECT_EQ(seq[1], static_cast<std::uint32_t>(EM_SOURCE_FILE));
    EXPECT_EQ(r.Of(EM_SOURCE_FILE).at(0).text, U16(src));
    const auto percents = r.Percents();
    EXPECT_EQ(percents.front(), 0u);
    EXPECT_EQ(percents.back(), 100u);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(r.Texts(EM_LOG),
              (std::vector<std::u16string>{u"Total count of processed facets: 1000.",
                                           u"Total count of processed facets: 2000.",
                                           u"Total count of processed facets: 2400.", u"Final data processing."}));
    EXPECT_EQ(r.Of(EM_FACET_COUNT).at(0).number, 2400u);
    EXPECT_EQ(StoredCount(fixed), 2400u);
    // Written record by record as the host sees it: every percent of the
    // writing third (a percent is 72 records here), once each.
    std::vector<std::uint32_t> writing;
    std::copy_if(percents.begin(), percents.end(), std::back_inserter(writing),
                 [](std::uint32_t p) { return p >= 67; });
    std::vector<std::uint32_t> everyPercent(34);
    std::iota(everyPercent.begin(), everyPercent.end(), 67u);
    EXPECT_EQ(writing, everyPercent);
    // Asked before every record candidate of both scanning passes, before every
    // 4 KiB of the source in them, and before every piece written (after every
    // message, at least every 1000 records).
    EXPECT_GE(r.abortQuestions, 2 * (2400 + source.size() / 4096) + 34);
    EXPECT_TRUE(r.Of(EM_ERROR).empty());
}

// A file whose every record slot holds a plausible record, with a length that
// fits its count, is written as it is without the passes: the host sees the
// writing third alone, and is asked about every 4 KiB it reads, not about
// every candidate.
TEST_F(SalvageTest, IntactFileIsWrittenWithoutThePasses)
{
    const Mesh mesh = Torus(40, 30, Style::Imprecise);  // 2400 facets
    Recorder r;
    const Bytes fixed = Salvage(mesh.File(), &r);
    EXPECT_EQ(Records(fixed), Records(mesh));
    const auto percents = r.Percents();
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.front(), 0u);
    EXPECT_EQ(percents.back(), 100u);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_TRUE(std::none_of(percents.begin(), percents.end(), [](std::uint32_t p) { return p > 0 && p < 66; }));
    EXPECT_EQ(r.Texts(EM_LOG),
              (std::vector<std::u16string>{u"Total count of processed facets: 1000.",
                                           u"Total count of processed facets: 2000.",
                                           u"Total count of processed facets: 2400.", u"Final data processing."}));
    EXPECT_LT(r.abortQuestions, 2400u);
}

// The first look at an intact layout writes the grid's slots as it tests them.
// Where a slot holds no record the passes run instead, and the target must
// hold exactly what they write and the host hear exactly what they say: in a
// file longer than a read chunk, so that the look's writing reached the file
// before the slot showed.
TEST_F(SalvageTest, FirstLookThatFailsLeavesWhatThePassesWrite)
{
    struct Case {
        const char* name;
        long junkAt;  // the record whose normal is made no unit normal; -1: none
    };
    const Case cases[] = {{"Intact", -1},         {"FirstSlot", 0},      {"Midway", 15000},
                          {"AfterAChunk", 21000}, {"LastButOne", 29998}, {"LastSlot", 29999}};
    struct Guard {
        ~Guard() { kalvo::UseSalvageWholeGrid(true); }
    } guard;
    const Mesh mesh = Torus(150, 100, Style::Imprecise);  // 30000 records, 1.5 MB
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes source = mesh.File();
        if (c.junkAt >= 0) {
            const float junk[3] = {2.0f, 2.0f, 2.0f};
            std::memcpy(source.data() + kRec(static_cast<std::size_t>(c.junkAt)), junk, sizeof junk);
        }
        Recorder withLook, passesOnly;
        const Bytes looked = Salvage(source, &withLook);
        kalvo::UseSalvageWholeGrid(false);
        const Bytes passed = Salvage(source, &passesOnly);
        kalvo::UseSalvageWholeGrid(true);
        EXPECT_EQ(looked, passed);
        EXPECT_GT(StoredCount(looked), 29990u);
        if (c.junkAt < 0) {
            EXPECT_EQ(looked, source);
        } else {
            EXPECT_EQ(WithoutQuestions(withLook.events), WithoutQuestions(passesOnly.events));
        }
    }
}

// A stop while the host is told of the records the first look wrote leaves the
// records it was told of, and no more, also where the look had written more
// than the writer holds.
TEST_F(SalvageTest, StopAfterTheFirstLookKeepsTheRecordsToldOf)
{
    const Bytes source = Torus(150, 100, Style::Exact).File();  // 30000 records
    WriteFile(src, source);
    for (const unsigned stopAt : {67u, 80u, 99u}) {
        SCOPED_TRACE(stopAt);
        Recorder r;
        r.abortWhen = [&r, stopAt](std::uint64_t) {
            const auto percents = r.Percents();
            return !percents.empty() && percents.back() >= stopAt;
        };
        EXPECT_EQ(RunEx(src, dst, KALVO_MODE_SALVAGE, &r), 1);
        const Bytes fixed = ReadFile(dst);
        const std::uint32_t stored = StoredCount(fixed);
        EXPECT_EQ(fixed.size(), 84u + 50u * stored);
        EXPECT_GT(stored, 0u);
        EXPECT_LT(stored, 30000u);
        EXPECT_TRUE(std::equal(fixed.begin() + 84, fixed.end(), source.begin() + 84));
        EXPECT_EQ(r.Of(EM_FACET_COUNT).at(0).number, stored);
        const auto logs = r.Texts(EM_LOG);
        ASSERT_GE(logs.size(), 2u);
        EXPECT_EQ(logs[logs.size() - 2], u"Total count of processed facets: " + U16(std::to_string(stored)) + u".");
    }
}

// A target that fills up: an error where the records do not fit, whether the
// first look's writing or the passes' meets the full disk first; a target
// with room for exactly the file takes it.
TEST_F(SalvageTest, FullTargetDuringTheFirstLookIsAnError)
{
    struct Case {
        const char* name;
        long junkAt;
        std::int64_t budget;
        bool fits;
    };
    const std::int64_t whole = 84 + 50 * 30000 + 4;  // the count is written again at the end
    const Case cases[] = {{"WholeGridNoRoom", -1, 84 + 50 * 5000, false},
                          {"WholeGridExactRoom", -1, whole, true},
                          {"LastRecordOneByteShort", -1, whole - 5, false},
                          {"BrokenAtTheEndNoRoom", 29999, 84 + 50 * 5000, false}};
    const Bytes source = Torus(150, 100, Style::Exact).File();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes damaged = source;
        if (c.junkAt >= 0) {
            const float junk[3] = {2.0f, 2.0f, 2.0f};
            std::memcpy(damaged.data() + kRec(static_cast<std::size_t>(c.junkAt)), junk, sizeof junk);
        }
        WriteFile(src, damaged);
        FaultScope faults;
        FaultyOs::writeBudget = c.budget;
        Recorder r;
        const std::int32_t result = RunEx(src, dst, KALVO_MODE_SALVAGE, &r);
        EXPECT_EQ(result, c.fits ? 1 : 0);
        EXPECT_EQ(r.Of(EM_ERROR).empty(), c.fits);
        if (c.fits) {
            EXPECT_EQ(ReadFile(dst), damaged);
        }
    }
}

TEST_F(SalvageTest, StopAtTheFirstQuestionLeavesAWellFormedEmptyFile)
{
    const Bytes source = Torus(12, 8, Style::Exact).File();
    WriteFile(src, source);
    Recorder r;
    r.abortWhen = [](std::uint64_t) { return true; };
    EXPECT_EQ(RunEx(src, dst, KALVO_MODE_SALVAGE, &r), 0);
    const Bytes fixed = ReadFile(dst);
    EXPECT_EQ(fixed.size(), 84u);
    EXPECT_TRUE(std::equal(source.begin(), source.begin() + 80, fixed.begin()));
    EXPECT_EQ(r.abortQuestions, 1u);
    EXPECT_EQ(r.Texts(EM_LOG), std::vector<std::u16string>{u"Final data processing."});
}

TEST_F(SalvageTest, MissingSourceMakesNoTarget)
{
    Recorder r;
    EXPECT_EQ(RunEx(dir.File("absent.stl"), dst, KALVO_MODE_SALVAGE, &r), 0);
    EXPECT_FALSE(std::filesystem::exists(dst));
    EXPECT_EQ(r.Sequence(), (std::vector<std::uint32_t>{EM_PROGRESS, EM_SOURCE_FILE, EM_FACET_COUNT, EM_PROGRESS}));
}

TEST_F(SalvageTest, TargetThatIsTheSourceLeavesTheSourceUntouched)
{
    const Bytes source = Torus(12, 8, Style::Zero).File();
    WriteFile(src, source);
    EXPECT_EQ(RunEx(src, src, KALVO_MODE_SALVAGE, nullptr), 0);
    EXPECT_EQ(ReadFile(src), source);
}

// The strict mode of the second entry is the first entry's job: same bytes, same messages.
TEST_F(SalvageTest, StrictModeEqualsTheFirstEntry)
{
    Mesh mesh = RandomMesh(1500, 4);
    Bytes source = Insert(mesh.File(), kRec(700) + 3, Garbage(77, 6));
    std::fill(source.begin() + 20480, source.begin() + 20992, 0);
    WriteFile(src, source);
    for (const std::u16string eps : {u"1e-6", u"abc", u"2.5e-4"}) {
        Recorder viaFirst, viaSecond;
        const std::string dstFirst = dir.File("first.stl"), dstSecond = dir.File("second.stl");
        const std::int32_t r1 = RunJob(U16(src), U16(dstFirst), &viaFirst, eps);
        const std::int32_t r2 = RunEx(src, dstSecond, KALVO_MODE_STRICT, &viaSecond, 1, KALVO_JOB_OPTIONS_V1_SIZE, eps);
        EXPECT_EQ(r1, r2);
        EXPECT_EQ(ReadFile(dstFirst), ReadFile(dstSecond));
        EXPECT_EQ(viaFirst.events, viaSecond.events);
        EXPECT_EQ(viaFirst.abortQuestions, viaSecond.abortQuestions);
    }
}

// A record the engine does not know is refused without a word and without a file.
struct RefusalCase {
    const char* name;
    std::uint32_t version, size, mode;
};
class SalvageRefusalTest : public SalvageTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(SalvageRefusalTest, RefusedWithResultZeroAndNoMessages)
{
    WriteFile(src, Torus(12, 8, Style::Exact).File());
    Recorder r;
    EXPECT_EQ(RunEx(src, dst, GetParam().mode, &r, GetParam().version, GetParam().size), 0);
    EXPECT_TRUE(r.events.empty());
    EXPECT_FALSE(std::filesystem::exists(dst));
}

INSTANTIATE_TEST_SUITE_P(
    Records, SalvageRefusalTest,
    ::testing::Values(RefusalCase{"UnknownVersion", 3, sizeof(KalvoJobOptions), KALVO_MODE_SALVAGE},
                      RefusalCase{"VersionZero", 0, KALVO_JOB_OPTIONS_V1_SIZE, KALVO_MODE_STRICT},
                      RefusalCase{"ShorterRecord", 1, KALVO_JOB_OPTIONS_V1_SIZE - 4, KALVO_MODE_SALVAGE},
                      RefusalCase{"LongerRecord", 1, KALVO_JOB_OPTIONS_V1_SIZE + 8, KALVO_MODE_STRICT},
                      RefusalCase{"FirstVersionOfTheSecondsSize", 1, sizeof(KalvoJobOptions), KALVO_MODE_STRICT},
                      RefusalCase{"SecondVersionOfTheFirstsSize", 2, KALVO_JOB_OPTIONS_V1_SIZE, KALVO_MODE_SALVAGE},
                      RefusalCase{"SecondVersionLonger", 2, sizeof(KalvoJobOptions) + 8, KALVO_MODE_STRICT},
                      RefusalCase{"UnknownMode", 1, KALVO_JOB_OPTIONS_V1_SIZE, 7},
                      RefusalCase{"UnknownModeSecondVersion", 2, sizeof(KalvoJobOptions), 7}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SalvageEntry, NullRecordsAreRefused)
{
    EXPECT_EQ(RunRepairJobEx(nullptr), 0);
    KalvoJobEx job{};
    EXPECT_EQ(RunRepairJobEx(&job), 0);
}

}  // namespace

// The bookkeeping that grows with the records of a source (stretches, run
// weights, doubts) is held to a budget per list; the rest goes to a temporary
// file, and what is written is what would be with everything in memory.
namespace {

// Every record followed by 1 to 13 junk bytes, the mesh copies times over: a
// run, and a stretch, per record.
Bytes LoneRecords(const Mesh& mesh, int copies)
{
    const Bytes file = mesh.File();
    Bytes source(file.begin(), file.begin() + 84);
    std::mt19937 rng(11);
    for (int copy = 0; copy < copies; ++copy)
        for (std::size_t at = 84; at + 50 <= file.size(); at += 50) {
            source.insert(source.end(), file.begin() + static_cast<std::ptrdiff_t>(at),
                          file.begin() + static_cast<std::ptrdiff_t>(at + 50));
            // (Two calls in one argument list would run in an order each
            // compiler picks: the fixture must not depend on it.)
            const std::size_t length = 1 + rng() % 13;
            const Bytes junk = Garbage(length, static_cast<unsigned>(rng()));
            source.insert(source.end(), junk.begin(), junk.end());
        }
    return source;
}

// Triangles that share no edge, each alone between junk bytes: every one is
// weak, and its exact normal is what proves it, as strict mode keeps it. On a
// unit sphere, a normal's and a vertex's floats read 4 or 8 bytes off are of
// unit length too, but no record there has an exact normal.
TEST_F(SalvageTest, WeakRecordsAloneBetweenJunkKeepTheirExactNormals)
{
    Mesh mesh;
    for (int i = 0; i < 40; ++i) {
        const auto at = [&](double u, double t) {
            return std::array<float, 3>{float(std::cos(u) * std::cos(t)), float(std::sin(u) * std::cos(t)),
                                        float(std::sin(t))};
        };
        const double u = 0.37 * i, t = -1.2 + 0.06 * i;
        const std::array<float, 3> v[3] = {at(u, t), at(u + 0.05, t), at(u, t + 0.05)};
        Facet f{};
        std::copy(v[0].begin(), v[0].end(), f.v1);
        std::copy(v[1].begin(), v[1].end(), f.v2);
        std::copy(v[2].begin(), v[2].end(), f.v3);
        ExactNormal(f);
        mesh.facets.push_back(f);
    }
    const Bytes source = LoneRecords(mesh, 1);
    WriteFile(src, source);
    const std::string strictTarget = dir.File("strict.stl");
    RunEx(src, strictTarget, KALVO_MODE_STRICT, nullptr);
    const std::vector<Bytes> all = Records(mesh), strict = Records(ReadFile(strictTarget));
    ASSERT_TRUE(strict == all) << "strict mode keeps every one, not " << strict.size() << " of " << all.size();
    const std::vector<Bytes> kept = Records(Salvage(source));
    EXPECT_TRUE(kept == all) << kept.size() << " of " << all.size() << " kept";
}

// Every record alone between junk bytes, its normal off its vertices' by more
// than the default precision (a little, or by tens of degrees as smoothed ones
// are), or zero: strict mode keeps none. Where no run of the file vouches for
// anything, shared vertices and a unit or zero normal prove a record; where
// one does, the file's ways would have to.
TEST_F(SalvageTest, RecordsAloneBetweenJunkAreProvedByTheirSharedVerticesWhereNoRunIsSure)
{
    for (const Style style : {Style::Imprecise, Style::Zero, Style::Smoothed}) {
        SCOPED_TRACE(style == Style::Zero           ? "zero normals"
                         : style == Style::Smoothed ? "smoothed"
                                                    : "imprecise normals");
        const Mesh mesh = Torus(30, 20, style);
        // Junk of 0xFF bytes: random junk can make a record a float or two off
        // whose normal happens to be of unit length, which rightly leaves the
        // real one unproved.
        const Bytes file = mesh.File();
        Bytes source(file.begin(), file.begin() + 84);
        for (std::size_t at = 84, k = 0; at + 50 <= file.size(); at += 50, ++k) {
            source.insert(source.end(), file.begin() + static_cast<std::ptrdiff_t>(at),
                          file.begin() + static_cast<std::ptrdiff_t>(at + 50));
            const Bytes before = Garbage(1 + k % 13, static_cast<unsigned>(k));
            source.insert(source.end(), before.begin(), before.end());
        }
        ExpectOnlySalvageKeepsThem(source, mesh);
        const std::vector<Bytes> all = Records(mesh);

        // The same with a run of the file after them, which proves nothing of
        // them. (In a file of zero normals such a run vouches for zero normals.)
        // Each record is kept once (the first one lone in the file's first
        // slot, or as the run's first); smoothed normals are all one, so the
        // run's first carries its next's normal bit for bit, which proves it
        // too: the first record is then written twice.
        if (style == Style::Zero)
            continue;
        Bytes withRun = source;
        withRun.insert(withRun.end(), file.begin() + 84, file.end());
        const std::vector<long> keptWithRun = Which(Salvage(withRun), all);
        EXPECT_EQ(std::count(keptWithRun.begin(), keptWithRun.end(), -1), 0) << "foreign records written";
        EXPECT_EQ(keptWithRun.size(), all.size() + (style == Style::Smoothed ? 1 : 0)) << "only the run's records";

        // One record that its own bytes prove, alone (an exact normal, and its
        // grid going on right after it: the next record's normal and first
        // vertex), shows nothing of the file: the others are still proved by
        // their direction. (Record 7 moves to the end with its exact normal.)
        const Bytes exact = Torus(30, 20, Style::Exact).File();
        Bytes withOne(file.begin(), file.begin() + 84);
        std::vector<Bytes> expected;
        for (std::size_t at = 84, k = 0; at + 50 <= file.size(); at += 50, ++k) {
            if (k == 7)
                continue;
            withOne.insert(withOne.end(), file.begin() + static_cast<std::ptrdiff_t>(at),
                           file.begin() + static_cast<std::ptrdiff_t>(at + 50));
            withOne.insert(withOne.end(), 1 + k % 13, 0xFF);
            expected.emplace_back(file.begin() + static_cast<std::ptrdiff_t>(at),
                                  file.begin() + static_cast<std::ptrdiff_t>(at + 50));
        }
        // Before it on its grid, a record of no mesh (what it shows is not
        // asked here).
        std::mt19937 rng(5);
        Bytes stray;
        AppendRecord(stray, RandomFacet(rng));
        withOne.insert(withOne.end(), stray.begin(), stray.end());
        withOne.insert(withOne.end(), exact.begin() + kRec(7), exact.begin() + kRec(8));
        withOne.insert(withOne.end(), file.begin() + kRec(8), file.begin() + kRec(8) + 24);
        withOne.insert(withOne.end(), 5, 0xFF);
        expected.emplace_back(exact.begin() + kRec(7), exact.begin() + kRec(8));
        std::vector<Bytes> keptWithOne = Records(Salvage(withOne));
        std::erase(keptWithOne, stray);
        EXPECT_TRUE(keptWithOne == expected) << keptWithOne.size() << " of " << expected.size() << " kept";
    }
}

// Records alone between junk, their normals reversed (strict mode keeps none)
// and computed in single precision, as some exporters do, but for two that the
// engine's first way gives and single precision does not. A file of records
// alone shows no way of computing normals: those two are kept with the rest.
TEST_F(SalvageTest, RecordsAloneBetweenJunkAreNotJudgedOnAWayTheFileDoesNotShow)
{
    Mesh mesh = Torus(40, 30, Style::Exact);
    std::size_t otherWay = 0;
    for (std::size_t i = 0; i < mesh.facets.size(); ++i) {
        Facet& f = mesh.facets[i];
        Facet single = f;
        SinglePrecisionNormal(single);
        if (otherWay < 2 && i > 700 * (otherWay + 1) && std::memcmp(single.n, f.n, sizeof f.n) != 0)
            ++otherWay;
        else
            f = single;
        for (float& x : f.n)
            x = -x;
    }
    ASSERT_EQ(otherWay, 2u);
    ExpectOnlySalvageKeepsThem(LoneRecords(mesh, 1), mesh);
}

// Twelve zero bytes inserted at the second vertex of a zero-normal plate's
// facet make it the origin and shift the original second vertex into the last
// place: the run ends there on a record whose last vertex the mesh carries, on
// the edge it shares with the first. Nothing proves the vertex at the origin,
// and the record is not written.
TEST_F(SalvageTest, ZeroNormalRunEndWithItsSecondVertexAtTheOriginIsNotWritten)
{
    const Mesh mesh = Plate(8, true);
    const std::size_t k = 4 * 27;  // a bottom facet of an inner cell
    const std::vector<Bytes> originals = Records(mesh);
    const Bytes source = Insert(mesh.File(), kRec(k) + 24, Bytes(12, 0));
    const std::vector<long> got = Which(Salvage(source), originals);
    EXPECT_EQ(std::count(got.begin(), got.end(), -1L), 0) << "foreign records written";
    EXPECT_GE(got.size(), originals.size() - 2);
}

// Every record of mesh after junk (1 to 13 bytes by turns) that ends in a
// tiny float: a float before each record, a ghost reads that float and the
// first two components of the normal as a normal.
Bytes AloneAfterATinyFloat(const Mesh& mesh)
{
    const Bytes file = mesh.File();
    Bytes source(file.begin(), file.begin() + 84);
    const float tiny = 1.5e-23f;
    for (std::size_t at = 84, k = 0; at + 50 <= file.size(); at += 50, ++k) {
        const Bytes before = Garbage(1 + k % 13, static_cast<unsigned>(k));
        source.insert(source.end(), before.begin(), before.end());
        source.insert(source.end(), reinterpret_cast<const unsigned char*>(&tiny),
                      reinterpret_cast<const unsigned char*>(&tiny + 1));
        source.insert(source.end(), file.begin() + static_cast<std::ptrdiff_t>(at),
                      file.begin() + static_cast<std::ptrdiff_t>(at + 50));
    }
    return source;
}

// A facet on the three corners, its vertices starting at corner first.
Facet StartingAt(const std::array<std::array<float, 3>, 3>& corners, unsigned first)
{
    Facet f{};
    std::copy(corners[first].begin(), corners[first].end(), f.v1);
    std::copy(corners[(first + 1) % 3].begin(), corners[(first + 1) % 3].end(), f.v2);
    std::copy(corners[(first + 2) % 3].begin(), corners[(first + 2) % 3].end(), f.v3);
    return f;
}

// Of a grid of cells x cells quads, two records each in order, those of the
// inner quads (every edge shared) are all among kept.
void ExpectInnerKept(const std::vector<long>& kept, int cells)
{
    std::vector<long> inner;
    for (int i = 1; i + 1 < cells; ++i)
        for (int j = 1; j + 1 < cells; ++j) {
            inner.push_back(2 * (i * cells + j));
            inner.push_back(2 * (i * cells + j) + 1);
        }
    std::vector<long> innerKept;
    std::copy_if(kept.begin(), kept.end(), std::back_inserter(innerKept),
                 [&](long i) { return std::binary_search(inner.begin(), inner.end(), i); });
    EXPECT_EQ(innerKept, inner) << Difference(innerKept, inner);
}

// A flat sheet at z = 7 of irregular triangles, whose every normal reads
// (0, 1, tiny), far off its vertices' (as smoothing or a careless exporter
// leaves them), each record alone after junk that ends in a tiny float. A
// float before each record a ghost reads that float and the normal's 0 and 1
// as a unit normal, and vertices that put 7 before two coordinates of a
// record vertex: where two records share an edge between their second and
// third vertices, their ghosts share one too, now and then (the normal's own
// tiny last component makes each ghost's first vertex its own). Every record
// that shares all its edges is kept, and no ghost.
TEST_F(SalvageTest, RecordAloneKeepsItsBytesAgainstAGhostThatSharesFewerEdges)
{
    constexpr int kCells = 14;
    const auto corner = [](int i, int j) {
        return std::array<float, 3>{static_cast<float>(3 * i + 1.1 * std::sin(0.9 * j + i)),
                                    static_cast<float>(3 * j + 0.9 * std::cos(1.3 * i - j)), 7.0f};
    };
    Mesh mesh;
    std::mt19937 rng(17);
    const auto add = [&](const std::array<float, 3>& a, const std::array<float, 3>& b, const std::array<float, 3>& c) {
        Facet f = StartingAt({a, b, c}, rng() % 3);  // (each record's vertices start anywhere round it)
        f.n[1] = 1.0f;
        f.n[2] = 1e-6f * static_cast<float>(mesh.facets.size() + 1);
        mesh.facets.push_back(f);
    };
    for (int i = 0; i < kCells; ++i)
        for (int j = 0; j < kCells; ++j) {
            add(corner(i, j), corner(i + 1, j), corner(i + 1, j + 1));
            add(corner(i, j), corner(i + 1, j + 1), corner(i, j + 1));
        }
    const Bytes source = AloneAfterATinyFloat(mesh);
    const std::vector<Bytes> all = Records(mesh);
    const std::vector<long> kept = Which(Salvage(source), all);
    EXPECT_EQ(std::count(kept.begin(), kept.end(), -1), 0) << "ghosts written";
    // The sheet's inner records share all three edges; those on its rim, fewer.
    ExpectInnerKept(kept, kCells);
}

// A flat upright wall of triangles (in the plane 0.6 x + 0.8 y = 9; rows of
// vertices at uneven heights, unevenly spaced along them), its normals turned 0.01 degrees off their vertices' in the
// plane z = 0 (strict mode keeps none), each record alone after junk that ends in a tiny float. A float before each
// record a ghost reads the tiny float and the normal's first two components as a unit normal, on vertices that put a
// height before two coordinates of a record vertex: a wall too, so its normal
// fits as well as the record's, and it carries an edge other ghosts carry now
// and then: one, where the record beside it shares all three. The wall's
// inner records are kept, and no ghost.
TEST_F(SalvageTest, UprightRecordAloneKeepsItsBytesAgainstAGhostThatSharesTwoEdgesFewer)
{
    constexpr int kCells = 14;
    const auto corner = [](int i, int j) {
        const double s = 3 * i + 1.1 * std::sin(0.9 * j + i), h = 3 * j + 0.9 * std::cos(1.3 * j);
        return std::array<float, 3>{static_cast<float>(5.4 + 0.8 * s), static_cast<float>(5.2 - 0.6 * s),
                                    static_cast<float>(h)};
    };
    Mesh mesh;
    std::mt19937 rng(23);
    const auto add = [&](const std::array<float, 3>& a, const std::array<float, 3>& b, const std::array<float, 3>& c) {
        Facet f = StartingAt({a, b, c}, rng() % 3);
        ExactNormal(f);
        const double turn = 2e-4, nx = f.n[0] * std::cos(turn) - f.n[1] * std::sin(turn),
                     ny = f.n[0] * std::sin(turn) + f.n[1] * std::cos(turn);
        f.n[0] = static_cast<float>(nx);
        f.n[1] = static_cast<float>(ny);
        f.n[2] = 0.0f;
        mesh.facets.push_back(f);
    };
    for (int i = 0; i < kCells; ++i)
        for (int j = 0; j < kCells; ++j) {
            add(corner(i, j), corner(i + 1, j), corner(i + 1, j + 1));
            add(corner(i, j), corner(i + 1, j + 1), corner(i, j + 1));
        }
    const Bytes source = AloneAfterATinyFloat(mesh);
    const std::vector<Bytes> all = Records(mesh);
    const std::vector<long> kept = Which(Salvage(source), all);
    EXPECT_EQ(std::count(kept.begin(), kept.end(), -1), 0) << "ghosts written";
    ExpectInnerKept(kept, kCells);
}

// The wall of a tube standing on z = 0, its normals turned 0.01 degrees off
// their vertices' in the plane z = 0 (strict mode keeps none). Each quad's
// first record has its first and last vertices one above the other, the last
// on the ground (but in quad raised, a hair above it), and its second on the
// ground.
Mesh WallOnTheGround(int raised = -1, int sides = 40)
{
    const auto at = [sides](int i, float z) {
        const double a = 2 * M_PI * i / sides;
        return std::array<float, 3>{static_cast<float>(30.0 + 12.5 * std::cos(a)),
                                    static_cast<float>(-8.0 + 12.5 * std::sin(a)), z};
    };
    Mesh mesh;
    const auto add = [&](const std::array<float, 3>& a, const std::array<float, 3>& b, const std::array<float, 3>& c) {
        Facet f{};
        std::copy(a.begin(), a.end(), f.v1);
        std::copy(b.begin(), b.end(), f.v2);
        std::copy(c.begin(), c.end(), f.v3);
        ExactNormal(f);
        const double turn = 2e-4, nx = f.n[0] * std::cos(turn) - f.n[1] * std::sin(turn),
                     ny = f.n[0] * std::sin(turn) + f.n[1] * std::cos(turn);
        f.n[0] = static_cast<float>(nx);
        f.n[1] = static_cast<float>(ny);
        f.n[2] = 0.0f;
        mesh.facets.push_back(f);
    };
    for (int i = 0; i < sides; ++i) {
        add(at(i, 4.5f), at(i + 1, 0.0f), at(i, i == raised ? 0x1p-48f : 0.0f));
        add(at(i, 4.5f), at(i + 1, 4.5f), at(i + 1, 0.0f));
    }
    return mesh;
}

// Each record of the wall alone after junk that ends in a tiny float. A float
// before a quad's first record a ghost reads the float and the normal's first
// two components as a unit normal, and two vertices only: (0, x, y) of the
// first vertex twice, and the second one's. The ghosts of two records of a
// quad carry that one edge, so each ghost shares all its edges; the records
// share two each.
TEST_F(SalvageTest, UprightRecordAloneKeepsItsBytesAgainstADegenerateGhost)
{
    const Mesh mesh = WallOnTheGround();
    const Bytes source = AloneAfterATinyFloat(mesh);
    ExpectOnlySalvageKeepsThem(source, mesh);
}

// The same wall where the vertex under the first vertex of one quad stands a
// hair above the ground, that record's normal within the default precision of
// its vertices' (strict mode keeps it), each record alone after junk that ends
// in a tiny float. Its ghost a float early is a sliver of two vertices whose
// unit normal fits nothing, and which shares its one edge as the record does:
// it proves nothing of its first bytes, yet must not hold the record's bytes
// against it. The record is kept, as strict mode keeps it, and no ghost.
TEST_F(SalvageTest, SliverAFloatBeforeARecordStrictModeKeepsDoesNotBlockIt)
{
    constexpr int kRaised = 3;
    Mesh mesh = WallOnTheGround(kRaised, 200);
    Facet& raised = mesh.facets[2 * kRaised];
    ExactNormal(raised);
    const double turn = 3e-7, nx = raised.n[0] * std::cos(turn) - raised.n[1] * std::sin(turn),
                 ny = raised.n[0] * std::sin(turn) + raised.n[1] * std::cos(turn);
    raised.n[0] = static_cast<float>(nx);
    raised.n[1] = static_cast<float>(ny);
    raised.n[2] = 0.0f;
    const Bytes source = AloneAfterATinyFloat(mesh);
    WriteFile(src, source);
    const std::string strictTarget = dir.File("strict.stl");
    RunEx(src, strictTarget, KALVO_MODE_STRICT, nullptr);
    const std::vector<Bytes> all = Records(mesh);
    ASSERT_EQ(Which(ReadFile(strictTarget), all), std::vector<long>{2 * kRaised}) << "strict mode keeps it alone";
    const std::vector<long> kept = Which(Salvage(source), all);
    EXPECT_EQ(std::count(kept.begin(), kept.end(), -1), 0) << "ghosts written";
    EXPECT_EQ(std::count(kept.begin(), kept.end(), 2 * kRaised), 1) << "the record strict mode keeps lost";
}

// Records alone between junk, each an upright facet whose normal points along
// its vertices' but 0.01 degrees off (strict mode keeps none), read a float
// early by a ghost that shares an edge fewer than the record or as many:
// - a wall of two rows of quads on the ground, each quad's first record with
//   its last two vertices one above the other, after junk that ends in a zero
//   float's first three bytes and the byte 0x80: a float early, that -0 and
//   the normal's first two components read as a unit normal that is zero where
//   the ghost's vertices' normal is, on vertices that are the record's
//   mirrored, so that it points against them. Its twins carry two of its
//   edges, where the record of the lower row shares all three;
// - the wall on the ground of one row where the vertex under one quad's first
//   vertex stands a hair above the ground (a vertex of its own: that record
//   shares one edge), after junk that ends in a tiny float: a float early, a
//   line of two with a unit normal that fits nothing, whose one edge its
//   quad twin's reading carries.
// Neither ghost is the grid of a plane turned, and each record is kept.
struct FloatEarlyRivalCase {
    const char* name;
    bool mirrored;  // the first kind, else the second
    // (In the first kind, a record on the edge at the top of the first quad
    // right before it, only those four bytes between them: the ghost, firm,
    // is that record's run's second, and no proof of its run.)
    bool finBefore = false;
};
class SalvageFloatEarlyRivalTest : public SalvageTest, public ::testing::WithParamInterface<FloatEarlyRivalCase> {};

TEST_P(SalvageFloatEarlyRivalTest, GhostAFloatEarlyIsNoRivalToARecordAlongItsVertices)
{
    constexpr int kSides = 60, kRaised = 3;
    const auto turned = [](Facet f) {
        ExactNormal(f);
        const double turn = 2e-4, nx = f.n[0] * std::cos(turn) - f.n[1] * std::sin(turn),
                     ny = f.n[0] * std::sin(turn) + f.n[1] * std::cos(turn);
        f.n[0] = static_cast<float>(nx);
        f.n[1] = static_cast<float>(ny);
        f.n[2] = 0.0f;
        return f;
    };
    Mesh mesh;
    std::vector<std::size_t> expected;  // the records that must be kept
    Bytes source;
    if (GetParam().mirrored) {
        const auto at = [](int i, float z) {
            const double a = 2 * M_PI * i / kSides;
            return std::array<float, 3>{static_cast<float>(4.1 + 70.0 * std::cos(a)),
                                        static_cast<float>(139.9 + 70.0 * std::sin(a)), z};
        };
        const auto add
            = [&](const std::array<float, 3>& a, const std::array<float, 3>& b, const std::array<float, 3>& c) {
                  Facet f{};
                  std::copy(a.begin(), a.end(), f.v1);
                  std::copy(b.begin(), b.end(), f.v2);
                  std::copy(c.begin(), c.end(), f.v3);
                  mesh.facets.push_back(turned(f));
              };
        for (int i = 0; i < kSides; ++i) {
            expected.push_back(mesh.facets.size());
            add(at(i, 3.0f), at(i + 1, 0.0f), at(i + 1, 3.0f));
            add(at(i, 3.0f), at(i, 0.0f), at(i + 1, 0.0f));
        }
        // (The upper row's quads split along the other diagonal, their
        // records starting at their right-hand side: read a float early, none
        // carries the ghost's third edge.)
        for (int i = 0; i < kSides; ++i) {
            add(at(i + 1, 3.0f), at(i + 1, 6.0f), at(i, 3.0f));
            add(at(i + 1, 6.0f), at(i, 6.0f), at(i, 3.0f));
        }
        std::vector<std::size_t> order(mesh.facets.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        if (GetParam().finBefore) {
            // (Upright, on the top edge of the first quad, its third vertex
            // its own: one edge shared.)
            const std::array<float, 3> a = at(0, 3.0f), b = at(1, 3.0f);
            add(b, a, {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, 5.0f});
            expected.push_back(mesh.facets.size() - 1);
            order.insert(order.begin(), mesh.facets.size() - 1);
            order.pop_back();
        }
        const Bytes file = mesh.File();
        source.assign(file.begin(), file.begin() + 84);
        for (std::size_t k = 0; k < order.size(); ++k) {
            if (!GetParam().finBefore || k != 1) {
                const std::size_t j = order[k];
                const Bytes before = Garbage(1 + j % 9, static_cast<unsigned>(j));
                source.insert(source.end(), before.begin(), before.end());
            }
            // (Before the fin, a NaN: nothing reads a float early there.)
            if (GetParam().finBefore && k == 0)
                source.insert(source.end(), {0xFF, 0xFF, 0xFF, 0x7F});
            else
                source.insert(source.end(), {0x00, 0x00, 0x00, 0x80});
            const auto record = file.begin() + static_cast<std::ptrdiff_t>(84 + 50 * order[k]);
            source.insert(source.end(), record, record + 50);
        }
    } else {
        mesh = WallOnTheGround(kRaised, 200);
        expected.push_back(2 * kRaised);
        source = AloneAfterATinyFloat(mesh);
    }
    WriteFile(src, source);
    const std::string strictTarget = dir.File("strict.stl");
    RunEx(src, strictTarget, KALVO_MODE_STRICT, nullptr);
    ASSERT_EQ(StoredCount(ReadFile(strictTarget)), 0u) << "strict mode keeps none";
    const std::vector<long> kept = Which(Salvage(source), Records(mesh));
    EXPECT_EQ(std::count(kept.begin(), kept.end(), -1), 0) << "ghosts written";
    for (const std::size_t k : expected)
        EXPECT_EQ(std::count(kept.begin(), kept.end(), static_cast<long>(k)), 1) << "record " << k << " lost";
}

INSTANTIATE_TEST_SUITE_P(Ghosts, SalvageFloatEarlyRivalTest,
                         ::testing::Values(FloatEarlyRivalCase{"MirroredSharingAnEdgeFewer", true},
                                           FloatEarlyRivalCase{"LineSharingAsMany", false},
                                           FloatEarlyRivalCase{"MirroredAfterAWeakRecordOnItsGrid", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A run's first record right after damage, on a wall of two rows of quads
// standing on the ground, each quad's first record with its first two
// vertices one above the other, the normals turned 0.01 degrees off their
// vertices' (strict mode keeps none): the record before it on its grid ends
// in a vertex at z = 0 and a zero attribute, so read a float early its own
// normal, whose last component is zero, is a unit normal too, on its
// coordinates turned. The record's first bytes are proved
// - where junk inserted into the normal of the record before left its three
//   vertices, by its grid showing before it;
// - where zeros were inserted right before it, each quad's two records
//   carrying one normal, by the next record's normal, the record's bit for
//   bit. The zero normal read 12 bytes before the reading a float early
//   reads two of that reading's vertices, so that it carries an edge, where
//   the record carries three.
// That reading is no other grid's beside either proof: the record is kept,
// and nothing is written but the survivors.
struct OwnNormalEarlyCase {
    const char* name;
    bool quadNormals;  // each quad's second record carries its first's normal
    std::function<Bytes(const Bytes&, std::size_t first)> damage;
    bool beforeLost = true;  // the damage took the record before
};
class SalvageOwnNormalEarlyTest : public SalvageTest, public ::testing::WithParamInterface<OwnNormalEarlyCase> {};

TEST_P(SalvageOwnNormalEarlyTest, FirstRecordAfterDamageKeepsItsBytesBesideItsOwnNormalAFloatEarly)
{
    const OwnNormalEarlyCase& c = GetParam();
    constexpr int kSides = 60;
    constexpr std::size_t kFirst = 20;  // the run's first record: a quad's first
    const auto at = [](int i, float z) {
        const double a = 2 * M_PI * i / kSides;
        return std::array<float, 3>{static_cast<float>(4.1 + 70.0 * std::cos(a)),
                                    static_cast<float>(139.9 + 70.0 * std::sin(a)), z};
    };
    // (A quad's two records turned alike carry one normal: its second is
    // turned further where they must not.)
    const auto facet
        = [](const std::array<float, 3>& a, const std::array<float, 3>& b, const std::array<float, 3>& d, double turn) {
              Facet f{};
              std::copy(a.begin(), a.end(), f.v1);
              std::copy(b.begin(), b.end(), f.v2);
              std::copy(d.begin(), d.end(), f.v3);
              ExactNormal(f);
              const double nx = f.n[0] * std::cos(turn) - f.n[1] * std::sin(turn),
                           ny = f.n[0] * std::sin(turn) + f.n[1] * std::cos(turn);
              f.n[0] = static_cast<float>(nx);
              f.n[1] = static_cast<float>(ny);
              f.n[2] = 0.0f;
              return f;
          };
    Mesh mesh;
    const double second = c.quadNormals ? 2e-4 : 3e-4;
    for (int i = 0; i < kSides; ++i) {
        mesh.facets.push_back(facet(at(i, 3.0f), at(i, 0.0f), at(i + 1, 3.0f), 2e-4));
        mesh.facets.push_back(facet(at(i + 1, 3.0f), at(i, 0.0f), at(i + 1, 0.0f), second));
    }
    for (int i = 0; i < kSides; ++i) {
        mesh.facets.push_back(facet(at(i + 1, 3.0f), at(i + 1, 6.0f), at(i, 3.0f), 2e-4));
        mesh.facets.push_back(facet(at(i + 1, 6.0f), at(i, 6.0f), at(i, 3.0f), second));
    }
    const Bytes file = mesh.File();
    const auto first = file.begin() + static_cast<std::ptrdiff_t>(kRec(kFirst));
    ASSERT_EQ(std::count(first - 4, first, 0), 4);
    ASSERT_EQ(c.quadNormals, std::equal(first, first + 12, first + 50));
    const std::vector<Bytes> all = Records(mesh);
    WriteFile(src, file);
    const std::string strictTarget = dir.File("strict.stl");
    RunEx(src, strictTarget, KALVO_MODE_STRICT, nullptr);
    ASSERT_EQ(StoredCount(ReadFile(strictTarget)), 0u) << "strict mode keeps none";
    const std::vector<long> kept = Which(Salvage(c.damage(file, kFirst)), all);
    EXPECT_EQ(std::count(kept.begin(), kept.end(), static_cast<long>(kFirst)), 1) << "the run's first record lost";
    const std::vector<long> survivors
        = AllButIndices(all.size(), c.beforeLost ? std::set<std::size_t>{kFirst - 1} : std::set<std::size_t>{});
    EXPECT_EQ(kept, survivors) << Difference(kept, survivors);
}

INSTANTIATE_TEST_SUITE_P(Ghosts, SalvageOwnNormalEarlyTest,
                         ::testing::Values(OwnNormalEarlyCase{"GridBefore", false,
                                                              [](const Bytes& f, std::size_t first) {
                                                                  return Insert(f, kRec(first - 1) + 5, Garbage(7, 3));
                                                              }},
                                           OwnNormalEarlyCase{"SameNormalAfterZeros", true,
                                                              [](const Bytes& f, std::size_t first) {
                                                                  return Insert(f, kRec(first), Bytes(12, 0));
                                                              },
                                                              false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The same wall where the vertex under the first vertex of one quad stands a
// hair above the ground, as an exporter's rounding leaves it: a vertex of its
// own, so that record shares one edge, as its ghost does. Right after a strong
// record with the tiny float alone between them, the ghost is on that record's
// grid, the last record of a run of two; among hundreds of records alone, such
// a run shows nothing of the file. Where the file shows nothing, a degenerate
// record with a unit normal proves itself only as a line of three vertices
// whose every edge others carry: the ghost, a line of two, is not written.
TEST_F(SalvageTest, UprightRecordWithAVertexOfItsOwnLeavesItsDegenerateGhostUnwritten)
{
    constexpr int kRaised = 3;
    const Mesh mesh = WallOnTheGround(kRaised, 200);
    const Bytes file = mesh.File();
    // (The raised record right after record 1, a quad's second.)
    std::vector<std::size_t> order{0, 1, 2 * kRaised};
    for (std::size_t i = 2; i < mesh.facets.size(); ++i)
        if (i != 2 * kRaised)
            order.push_back(i);
    Bytes source(file.begin(), file.begin() + 84);
    const float tiny = 1.5e-23f;
    for (std::size_t k = 0; k < order.size(); ++k) {
        // (Records 9 to 11 follow each other, as chance leaves a few records
        // together here and there: the attribute they share is the file's.)
        if (k != 10 && k != 11) {
            const Bytes before = Garbage(k == 2 ? 0 : 1 + k % 13, static_cast<unsigned>(k));
            source.insert(source.end(), before.begin(), before.end());
            source.insert(source.end(), reinterpret_cast<const unsigned char*>(&tiny),
                          reinterpret_cast<const unsigned char*>(&tiny + 1));
        }
        const auto at = file.begin() + static_cast<std::ptrdiff_t>(84 + 50 * order[k]);
        source.insert(source.end(), at, at + 50);
    }
    const std::vector<long> kept = Which(Salvage(source), Records(mesh));
    EXPECT_EQ(std::count(kept.begin(), kept.end(), -1), 0) << "ghosts written";
}

// Quads on a torus's surface that touch at their corners only, as the black
// squares of a chessboard, each split along a diagonal: every record shares
// that one edge, and its other two vertices are corners of the quads beside
// it, but where the rings end (border: two of its corners no other quad has).
// Normals off their vertices' by more than the default precision but little,
// or zero.
Mesh Chessboard(Style style, std::vector<bool>& border)
{
    constexpr int kRings = 24, kSides = 16;
    const auto at = [](int i, int j) {
        const double u = 2 * M_PI * i / kRings, t = 2 * M_PI * j / kSides;
        return std::array<float, 3>{static_cast<float>(20.5 + (11.0 + 4.0 * std::cos(t)) * std::cos(u)),
                                    static_cast<float>(-3.25 + (11.0 + 4.0 * std::cos(t)) * std::sin(u)),
                                    static_cast<float>(7.0 + 4.0 * std::sin(t))};
    };
    Mesh mesh;
    const auto add = [&](const std::array<float, 3>& a, const std::array<float, 3>& b, const std::array<float, 3>& c,
                         bool onBorder) {
        Facet f{};
        std::copy(a.begin(), a.end(), f.v1);
        std::copy(b.begin(), b.end(), f.v2);
        std::copy(c.begin(), c.end(), f.v3);
        ExactNormal(f);
        if (style == Style::Zero) {
            f.n[0] = f.n[1] = f.n[2] = 0.0f;
        } else {
            const double d[3] = {f.n[0] + 3e-4, f.n[1] - 2e-4, f.n[2] + 1e-4};
            const double l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            for (int k = 0; k < 3; ++k)
                f.n[k] = static_cast<float>(d[k] / l);
        }
        mesh.facets.push_back(f);
        border.push_back(onBorder);
    };
    // (The rings do not close: the first and last quads of a side have
    // corners no other quad has.)
    for (int i = 0; i + 1 < kRings; ++i)
        for (int j = 0; j < kSides; ++j)
            if ((i + j) % 2 == 0) {
                const bool onBorder = i == 0 || i + 2 >= kRings;
                add(at(i, j), at(i + 1, j), at(i + 1, j + 1), onBorder);
                add(at(i, j), at(i + 1, j + 1), at(i, j + 1), onBorder);
            }
    return mesh;
}

// Each record of the chessboard alone between junk: strict mode keeps none.
// Where the file shows nothing, one shared edge and the normal prove a record;
// a zero normal proves it too, even with a vertex no other record carries (the
// rim's corners, as at an unwelded seam).
class SalvageWeakAloneTest : public SalvageTest, public ::testing::WithParamInterface<Style> {};

TEST_P(SalvageWeakAloneTest, RecordsSharingOneEdgeAreKeptWhereTheFileShowsNothing)
{
    std::vector<bool> border;
    const Mesh mesh = Chessboard(GetParam(), border);
    ASSERT_TRUE(std::count(border.begin(), border.end(), true) != 0);
    ExpectOnlySalvageKeepsThem(LoneRecords(mesh, 1), mesh);
}

INSTANTIATE_TEST_SUITE_P(Normals, SalvageWeakAloneTest, ::testing::Values(Style::Imprecise, Style::Zero),
                         [](const auto& info) {
                             return std::string(info.param == Style::Zero ? "Zero" : "AlongTheirVertices");
                         });

// Before every record of the chessboard junk that ends in 12 zero bytes: the
// reading 12 bytes early has a zero normal, the record's normal for a vertex of
// its own, and the record's first two vertices, whose edge others carry. That
// reading is never written: where the record's normal points along its
// vertices', the record is kept; where it points elsewhere, as smoothed
// normals do, nothing proves either. (Each normal is made a little different,
// as a mesh's are: a normal that many records carry reads as a vertex that
// many readings carry.)
TEST_F(SalvageTest, ZerosTwelveBytesBeforeARecordMakeNoRecordOfItsNormalAndVertices)
{
    for (const bool along : {true, false}) {
        SCOPED_TRACE(along ? "normals along their vertices'" : "normals pointing elsewhere");
        std::vector<bool> border;
        Mesh mesh = Chessboard(Style::Imprecise, border);
        for (std::size_t k = 0; k < mesh.facets.size(); ++k) {
            Facet& f = mesh.facets[k];
            if (!along) {
                f.n[0] = 0.6f;
                f.n[1] = 0.8f;
                f.n[2] = 0.0f;
            }
            f.n[2] += 1e-7f * static_cast<float>(k);
        }
        const Bytes file = mesh.File();
        Bytes source(file.begin(), file.begin() + 84);
        for (std::size_t at = 84, k = 0; at + 50 <= file.size(); at += 50, ++k) {
            const Bytes junk = Garbage(1 + k % 5, static_cast<unsigned>(k));
            source.insert(source.end(), junk.begin(), junk.end());
            source.insert(source.end(), 12, 0);
            source.insert(source.end(), file.begin() + static_cast<std::ptrdiff_t>(at),
                          file.begin() + static_cast<std::ptrdiff_t>(at + 50));
        }
        const std::vector<long> kept = Which(Salvage(source), Records(mesh));
        EXPECT_EQ(std::count(kept.begin(), kept.end(), -1), 0) << "readings 12 bytes early written";
        if (along) {
            EXPECT_EQ(kept.size(), mesh.facets.size());
        }
    }
}

// A flat strip on z = 3 between a lower border (y = 0, its points in line)
// and an upper one; lines on the lower border carry the strip's normal
// (0, 0, 1), as exporters leave them where a polygon's points are in line.
struct BorderStrip {
    static constexpr int kPoints = 24;
    static std::array<float, 3> Lower(int i) { return {1.5f + 2.5f * i + 0.25f * (i % 3), 0.0f, 3.0f}; }
    static std::array<float, 3> Upper(int i) { return {1.5f + 2.5f * i, 4.0f + 0.5f * (i % 2), 3.0f}; }

    Mesh mesh;
    void Add(const std::array<float, 3>& a, const std::array<float, 3>& b, const std::array<float, 3>& c, bool line)
    {
        Facet f{};
        std::copy(a.begin(), a.end(), f.v1);
        std::copy(b.begin(), b.end(), f.v2);
        std::copy(c.begin(), c.end(), f.v3);
        if (line)
            f.n[2] = 1.0f;
        else
            ExactNormal(f);
        mesh.facets.push_back(f);
    }
    // The strip's two facets between points i and i + 1 of both borders.
    void AddCell(int i)
    {
        Add(Lower(i), Lower(i + 1), Upper(i), false);
        Add(Lower(i + 1), Upper(i + 1), Upper(i), false);
    }
};

// A flat strip on z = 3 whose lower border's vertices are also fanned from
// its first one by records whose three vertices lie on that border's line, as
// exporters leave them where a polygon's points are in line: a unit normal on
// vertices that make none. Each record alone between junk: the file shows
// nothing, so it vouches for no degenerate record, but a line whose three
// edges others carry proves itself as any record its shared vertices prove.
// (The fan's last line has an edge nothing else carries.)
TEST_F(SalvageTest, LinesOfThreeVerticesAloneBetweenJunkAreKeptWhereOthersCarryEveryEdge)
{
    BorderStrip strip;
    for (int i = 0; i + 1 < BorderStrip::kPoints; ++i)
        strip.AddCell(i);
    std::vector<std::size_t> lines;
    for (int i = 1; i + 1 < BorderStrip::kPoints; ++i) {
        lines.push_back(strip.mesh.facets.size());
        strip.Add(BorderStrip::Lower(0), BorderStrip::Lower(i + 1), BorderStrip::Lower(i), true);
    }
    const Mesh& mesh = strip.mesh;
    const std::vector<long> kept = Which(Salvage(LoneRecords(mesh, 1)), Records(mesh));
    EXPECT_EQ(std::count(kept.begin(), kept.end(), -1), 0) << "foreign records written";
    EXPECT_EQ(kept, AllButIndices(mesh.facets.size(), {lines.back()}));
}

// The same border, a file of one run whose count is wrong: one line of three
// points on the border, with its neighbours' unit normal, between the strip's
// records, and a facet below the border that carries the line's long edge (or
// none: the strip carries its two short ones). The file writes no other
// degenerate record, but the line's edges are the mesh's: a splice makes no
// such line (a vertex of one record and two of another in one line, where
// the mesh joins them by edges, lie on one of its straight borders or seams,
// and the splice's bytes would have to meet at a vertex's first byte).
TEST_F(SalvageTest, LineOfThreeVerticesWhoseEdgesOthersCarryIsKeptInAFileWithNoOtherLine)
{
    constexpr int kPoints = 24;
    const auto lower = [](int i) { return std::array<float, 3>{1.5f + 2.5f * i + 0.25f * (i % 3), 0.0f, 3.0f}; };
    const auto upper = [](int i) { return std::array<float, 3>{1.5f + 2.5f * i, 4.0f + 0.5f * (i % 2), 3.0f}; };
    for (const bool longEdgeCarried : {true, false}) {
        SCOPED_TRACE(longEdgeCarried ? "every edge carried" : "its two short edges carried");
        Mesh mesh;
        const auto add = [&](const std::array<float, 3>& a, const std::array<float, 3>& b,
                             const std::array<float, 3>& c, bool line) {
            Facet f{};
            std::copy(a.begin(), a.end(), f.v1);
            std::copy(b.begin(), b.end(), f.v2);
            std::copy(c.begin(), c.end(), f.v3);
            if (line)
                f.n[2] = 1.0f;
            else
                ExactNormal(f);
            mesh.facets.push_back(f);
        };
        for (int i = 0; i + 1 < kPoints; ++i) {
            add(lower(i), lower(i + 1), upper(i), false);
            add(lower(i + 1), upper(i + 1), upper(i), false);
            if (i == 10)
                add(lower(0), lower(2), lower(1), true);
        }
        if (longEdgeCarried)
            add(lower(0), std::array<float, 3>{2.5f, -3.0f, 3.0f}, lower(2), false);
        Bytes source = mesh.File();
        const std::uint32_t count = 0;
        std::memcpy(source.data() + 80, &count, 4);
        EXPECT_EQ(Which(Salvage(source), Records(mesh)), AllButIndices(mesh.facets.size(), {}));
    }
}

// Lines of two vertices (a facet's last vertex its second, with its
// neighbour's unit normal), each record alone between junk: the file shows
// nothing, and an upright facet read a float early is such a line whose one
// edge its twin's reading carries. That reading's first vertex begins with the
// facet's normal's last component, of at most unit size; a line whose first
// coordinate is larger is no such reading, and its carried edge proves it.
// Moved so that one line's first vertex sits at x = 0.5, that line proves
// nothing.
TEST_F(SalvageTest, LinesOfTwoVerticesAloneBetweenJunkAreKeptWhereNoNormalCouldBeTheirFirstCoordinate)
{
    const Mesh lines = TorusWithLines();
    const std::size_t first = 101, second = 902;  // the lines, after the records they copy
    ASSERT_EQ(std::memcmp(lines.facets[first].v2, lines.facets[first].v3, 12), 0);
    ASSERT_EQ(std::memcmp(lines.facets[second].v2, lines.facets[second].v3, 12), 0);
    EXPECT_EQ(Which(Salvage(LoneRecords(lines, 1)), Records(lines)), AllButIndices(lines.facets.size(), {}));

    Mesh moved = lines;
    const float shift = 0.5f - lines.facets[first].v1[0];
    for (Facet& f : moved.facets)
        for (float* v : {f.v1, f.v2, f.v3})
            v[0] += shift;
    ASSERT_LE(std::fabs(moved.facets[first].v1[0]), 1.0f);
    ASSERT_GT(std::fabs(moved.facets[second].v1[0]), 1.0f);
    EXPECT_EQ(Which(Salvage(LoneRecords(moved, 1)), Records(moved)), AllButIndices(moved.facets.size(), {first}));
}

// Points among them (three vertices the same, as a facet that collapsed in
// export is written, with a zero normal or, in a file of unit normals, its
// neighbour's), each at a corner of the board: such a record has no edge, and
// its vertex, which other records carry, and its normal are all there is to
// prove it. A point whose vertex no other record has proves nothing.
TEST_F(SalvageTest, PointsAloneBetweenJunkAreKeptWhereOtherRecordsCarryTheirVertex)
{
    for (const Style style : {Style::Zero, Style::Exact}) {
        SCOPED_TRACE(style == Style::Zero ? "zero normals" : "unit normals");
        std::vector<bool> border;
        Mesh mesh = Chessboard(style, border);
        std::vector<Bytes> points;
        for (std::size_t i = 40; i < 48; ++i) {
            // (The first and second corners of the first facets of four quads.)
            const Facet& quad = mesh.facets[i / 2 * 4];
            Facet point{};
            std::copy(quad.n, quad.n + 3, point.n);
            const float* corner = i % 2 == 0 ? quad.v1 : quad.v2;
            for (float* v : {point.v1, point.v2, point.v3})
                std::copy(corner, corner + 3, v);
            points.push_back(RecordBytes(point));
            mesh.facets.push_back(point);
        }
        Facet stray = mesh.facets.back();
        for (float* v : {stray.v1, stray.v2, stray.v3}) {
            v[0] = 101.5f;
            v[1] = -7.25f;
            v[2] = 3.125f;
        }
        mesh.facets.push_back(stray);
        const std::vector<Bytes> kept = Records(Salvage(LoneRecords(mesh, 1)));
        for (const Bytes& point : points)
            EXPECT_EQ(std::count(kept.begin(), kept.end(), point), 1) << "a point at a corner lost";
        EXPECT_EQ(std::count(kept.begin(), kept.end(), RecordBytes(stray)), 0) << "a point no record vouches for";
    }
}

// Such a record vouches for nothing after it on its grid: where a run of a
// zero-normal mesh goes on after it, behind a record that a deletion of 50 x n
// bytes made of two (a zero normal, and vertices half of one record and half
// of another), that record waits for a strong record before it as before.
TEST_F(SalvageTest, WeakRecordAloneAnchorsNoRunAfterIt)
{
    std::vector<bool> border;
    Mesh board = Chessboard(Style::Zero, border);
    const Bytes torus = Torus(30, 20, Style::Zero).File();
    // A record of the board's middle last, then the splice and the torus.
    const std::ptrdiff_t middle = static_cast<std::ptrdiff_t>(board.facets.size() / 2);
    const Bytes w = RecordBytes(board.facets[static_cast<std::size_t>(middle)]);
    board.facets.erase(board.facets.begin() + middle);
    Bytes source = LoneRecords(board, 1);
    source.insert(source.end(), w.begin(), w.end());
    const std::size_t splice = source.size();
    source.insert(source.end(), torus.begin() + kRec(10), torus.begin() + kRec(10) + 18);
    source.insert(source.end(), torus.begin() + kRec(12) + 18, torus.end());
    const Bytes spliced(source.begin() + static_cast<std::ptrdiff_t>(splice),
                        source.begin() + static_cast<std::ptrdiff_t>(splice + 50));
    const std::vector<Bytes> kept = Records(Salvage(source));
    EXPECT_EQ(std::count(kept.begin(), kept.end(), spliced), 0) << "the record made of two written";
}

// A wall at x = 2, each record alone after junk that ends in tiny floats. A
// float or two before each record a ghost reads them and the normal's 1 as a
// normal, and the record's vertices turned as a wall: shared edges, a
// direction that fits and the strict test alike. (Normals with the other sign
// of zero than any way of computing gives are exact on neither.)
struct GhostCase {
    const char* name;
    std::size_t filler;  // junk bytes before the tiny floats: none, or 1 to 13 by turns
    std::vector<float> tiny;
    bool exact;            // the normals as computed, not with the other sign of zero
    double turn = 0.0;     // radians the normals are turned in the plane z = 0 (as smoothing leaves them)
    float residue = 0.0f;  // the normals' second component, where their vertices' is zero (double rounding)
};
class SalvageGhostTest : public SalvageTest, public ::testing::WithParamInterface<GhostCase> {};

TEST_P(SalvageGhostTest, RecordKeepsItsBytesAgainstItsGhost)
{
    Mesh mesh;
    for (const Facet& f : Plate(6, false).facets) {
        Facet w{};
        for (int i = 0; i < 3; ++i) {
            const float* from[3] = {f.v1, f.v2, f.v3};
            float* to[3] = {w.v1, w.v2, w.v3};
            to[i][0] = from[i][2] + 2.0f;
            to[i][1] = from[i][0];
            to[i][2] = from[i][1];
        }
        ExactNormal(w);
        for (float& x : w.n)
            if (x == 0.0f && !GetParam().exact)
                x = std::signbit(x) ? 0.0f : -0.0f;
        if (GetParam().residue != 0.0f)
            w.n[1] = GetParam().residue;
        if (GetParam().turn != 0.0) {
            w.n[1] = static_cast<float>(std::sin(GetParam().turn));
            w.n[0] = static_cast<float>(std::copysign(std::cos(GetParam().turn), w.n[0]));
        }
        mesh.facets.push_back(w);
    }
    const Bytes file = mesh.File();
    Bytes source(file.begin(), file.begin() + 84);
    const std::vector<float>& tiny = GetParam().tiny;
    for (std::size_t at = 84, k = 0; at + 50 <= file.size(); at += 50, ++k) {
        if (GetParam().filler != 0) {
            const Bytes before = Garbage(1 + k % GetParam().filler, static_cast<unsigned>(k));
            source.insert(source.end(), before.begin(), before.end());
        }
        source.insert(source.end(), reinterpret_cast<const unsigned char*>(tiny.data()),
                      reinterpret_cast<const unsigned char*>(tiny.data() + tiny.size()));
        source.insert(source.end(), file.begin() + static_cast<std::ptrdiff_t>(at),
                      file.begin() + static_cast<std::ptrdiff_t>(at + 50));
    }
    const std::vector<Bytes> all = Records(mesh);
    const std::vector<long> kept = Which(Salvage(source), all);
    EXPECT_EQ(std::count(kept.begin(), kept.end(), -1), 0) << "ghosts written";
    // Every record whose edges other records all carry (the plate's border
    // ones may be weak). (Where the normals are turned, or both readings carry
    // a stray component, a record and its ghost weigh alike: of two readings a
    // float or two apart, the later keeps the bytes.)
    const auto vertex = [](const float* v) { return std::array<float, 3>{v[0], v[1], v[2]}; };
    std::map<std::pair<std::array<float, 3>, std::array<float, 3>>, int> edges;
    const auto edgeOf = [&](const float* a, const float* b) {
        return std::make_pair(std::min(vertex(a), vertex(b)), std::max(vertex(a), vertex(b)));
    };
    for (const Facet& f : mesh.facets)
        for (const auto& e : {edgeOf(f.v1, f.v2), edgeOf(f.v2, f.v3), edgeOf(f.v3, f.v1)})
            ++edges[e];
    std::vector<long> firm;
    for (std::size_t i = 0; i < mesh.facets.size(); ++i) {
        const Facet& f = mesh.facets[i];
        if (edges[edgeOf(f.v1, f.v2)] + edges[edgeOf(f.v2, f.v3)] + edges[edgeOf(f.v3, f.v1)] == 6)
            firm.push_back(static_cast<long>(i));
    }
    ASSERT_GT(firm.size(), all.size() / 2);
    std::vector<long> firmKept;
    std::copy_if(kept.begin(), kept.end(), std::back_inserter(firmKept),
                 [&](long i) { return std::binary_search(firm.begin(), firm.end(), i); });
    EXPECT_EQ(firmKept, firm) << Difference(firmKept, firm);
}

INSTANTIATE_TEST_SUITE_P(Junk, SalvageGhostTest,
                         ::testing::Values(
                             // 8 bytes before: only its normal's tiny components tell the ghost.
                             GhostCase{"TwoTinyFloatsAfterOthers", 13, {1.5e-23f, -2.5e-9f}, false},
                             // 4 bytes before, and nothing else: the ghost also goes on from the
                             // record before it on its grid, as if its first bytes were proved.
                             GhostCase{"OneTinyFloatRightAfterTheRecordBefore", 0, {1.5e-23f}, true},
                             // Normals turned 20 degrees: neither reading points along its
                             // vertices', and each has a component its vertices' normal lacks.
                             GhostCase{"OneTinyFloatBeforeTurnedNormals", 13, {1.5e-23f}, true, 0.35},
                             // Normals with a rounding residue where their vertices' normal is
                             // zero, and junk 8 bytes before that ends in a small float: the
                             // ghost's normal fits its vertices within a third of a degree, with
                             // a stray component far larger than the record's.
                             GhostCase{
                                 "SmallFloatBeforeNormalsWithAResidue", 13, {-4e-32f, -5.75e-3f}, true, 0.0, -3e-16f}),
                         [](const auto& info) { return std::string(info.param.name); });

// Records alone between junk, with a few pairs that follow each other on one
// grid: those are the file's sure runs, and one of them carries another
// attribute (junk that happened to follow a record). The file's attribute is
// still the one all the others carry, and every record alone keeps its own.
TEST_F(SalvageTest, OneSureRunWithAnotherAttributeLeavesTheFileItsAttribute)
{
    const Mesh mesh = Torus(30, 20, Style::Exact);
    const Bytes file = mesh.File();
    Bytes source(file.begin(), file.begin() + 84);
    std::vector<Bytes> expected;
    for (std::size_t at = 84, k = 0; at + 50 <= file.size(); at += 50, ++k) {
        Bytes record(file.begin() + static_cast<std::ptrdiff_t>(at),
                     file.begin() + static_cast<std::ptrdiff_t>(at + 50));
        if (k == 400)
            record[48] = 0x0D, record[49] = 0x5C;  // (the first of the pair 400, 401)
        source.insert(source.end(), record.begin(), record.end());
        if (k % 100 != 0)  // (pairs 100-101, 200-201, 300-301, 400-401)
            source.insert(source.end(), 1 + k % 13, 0xFF);
        if (k != 400)
            expected.push_back(record);
    }
    std::vector<Bytes> kept = Records(Salvage(source));
    std::erase_if(kept, [](const Bytes& r) { return r[48] == 0x0D && r[49] == 0x5C; });
    EXPECT_TRUE(kept == expected) << kept.size() << " of " << expected.size() << " kept";
}

// A file with colour attributes, its records alone between junk but for one
// run of three that chance put on one grid: that run shows nothing of a file of
// a thousand records alone, and each record keeps its own attribute as strict
// mode keeps it.
TEST_F(SalvageTest, OneChanceRunAmongRecordsAloneLeavesThemTheirColours)
{
    Mesh mesh = Torus(30, 20, Style::Exact);
    for (std::size_t i = 0; i < mesh.facets.size(); ++i)
        mesh.facets[i].attribute = static_cast<std::uint16_t>(0x8000 | (i * 2654435761u >> 17));
    const Bytes file = mesh.File();
    Bytes source(file.begin(), file.begin() + 84);
    for (std::size_t at = 84, k = 0; at + 50 <= file.size(); at += 50, ++k) {
        source.insert(source.end(), file.begin() + static_cast<std::ptrdiff_t>(at),
                      file.begin() + static_cast<std::ptrdiff_t>(at + 50));
        if (k != 500 && k != 501)  // (the run 500, 501, 502)
            source.insert(source.end(), 1 + k % 13, 0xFF);
    }
    const std::vector<Bytes> all = Records(mesh), kept = Records(Salvage(source));
    EXPECT_TRUE(kept == all) << kept.size() << " of " << all.size() << " kept";
}

// The wall of a closed tube: every facet upright (its normal's last component
// exactly zero), each normal turned about 0.01 degrees off its vertices' in the
// wall's plane, so that strict mode keeps none. With sameStart, both facets of
// a quad start at its lower left corner; else the second starts across.
Mesh TubeWall(int sides, int rings, bool sameStart)
{
    Mesh m;
    auto at = [&](int i, int k) {
        const double a = 2 * M_PI * i / sides;
        // (Each side's own heights, none zero: a reading a float early, which
        // puts the normal's zero before a vertex's two first floats, seldom
        // repeats.)
        return std::array<float, 3>{static_cast<float>(30.0 + 12.5 * std::cos(a)),
                                    static_cast<float>(-8.0 + 12.5 * std::sin(a)),
                                    static_cast<float>(0.11 + 2.5 * k + 0.37 * (i % sides))};
    };
    auto add = [&](const std::array<float, 3>& a, const std::array<float, 3>& b, const std::array<float, 3>& c) {
        Facet f{};
        std::copy(a.begin(), a.end(), f.v1);
        std::copy(b.begin(), b.end(), f.v2);
        std::copy(c.begin(), c.end(), f.v3);
        ExactNormal(f);
        const double turn = 2e-4, nx = f.n[0] * std::cos(turn) - f.n[1] * std::sin(turn),
                     ny = f.n[0] * std::sin(turn) + f.n[1] * std::cos(turn);
        f.n[0] = static_cast<float>(nx);
        f.n[1] = static_cast<float>(ny);
        f.n[2] = 0.0f;
        m.facets.push_back(f);
    };
    for (int i = 0; i < sides; ++i)
        for (int k = 0; k < rings; ++k) {
            add(at(i, k), at(i + 1, k), at(i + 1, k + 1));
            if (sameStart)
                add(at(i, k), at(i + 1, k + 1), at(i, k + 1));
            else
                add(at(i + 1, k + 1), at(i, k + 1), at(i, k));
        }
    return m;
}

// Two plates standing upright at x = 0 and x = 1, their normals (-1, r, r') or
// (1, r, r') with a double's rounding residue r, r' of their own on each facet
// (no way computes them). Zeros inserted before such a record run into the
// two low bytes of its first component: with tiny others, a first component
// of exactly 1 leaves only zeros for them (every way of computing gives 1 or
// just under it, whose high bytes differ), so the zeros took nothing and the
// record is kept. Zeros into its third byte would have taken the 1.
TEST_F(SalvageTest, ZerosIntoTheLowBytesOfAnExactAxisOneWithTinyOthersTookNothing)
{
    Mesh mesh = Plate(8, false);
    for (std::size_t i = 0; i < mesh.facets.size(); ++i) {
        Facet& f = mesh.facets[i];
        for (float* v : {f.v1, f.v2, f.v3})
            std::rotate(v, v + 2, v + 3);  // (x, y, z) -> (z, x, y)
        ExactNormal(f);
        ASSERT_EQ(std::fabs(f.n[0]), 1.0f);
        f.n[1] = -7.5e-17f * float(1 + i % 7);
        f.n[2] = -1.6e-31f * float(1 + i % 5);
    }
    const std::vector<Bytes> originals = Records(mesh);
    const Bytes file = mesh.File();
    const std::size_t k = 4 * 27 + 2;
    ASSERT_EQ(Bytes(originals[k].begin(), originals[k].begin() + 2), Bytes(2, 0));
    struct Case {
        const char* name;
        std::size_t zeroed;  // of its first bytes
        bool kept;
    };
    const Case cases[] = {
        {"zeros into its first two bytes", 2, true},
        {"zeros into its first three bytes", 3, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes source = Insert(file, kRec(k), Bytes(300, 0));
        std::fill_n(source.begin() + static_cast<std::ptrdiff_t>(kRec(k) + 300), c.zeroed, 0);
        const std::vector<long> got = Which(Salvage(source), originals);
        EXPECT_EQ(std::count(got.begin(), got.end(), -1), 0) << "foreign records written";
        EXPECT_EQ(std::count(got.begin(), got.end(), static_cast<long>(k)), c.kept ? 1 : 0);
        EXPECT_GE(got.size(), originals.size() - 2);
    }
}

// Junk inserted right before a record whose normal no way computes, but that
// is as close to its vertices' normal and as near unit length as every normal
// of the file (its largest component a unit in the last place short): the
// strict test keeps it, and a foreign low byte in its first component, or
// bytes that reached further, would show in its length or direction. Where
// the first component's units in the last place are finer than the normals'
// errors, a foreign low byte moves it by too few of them (in a tiny one, junk
// stays tiny); where
// a low byte of it is foreign and the strict test still keeps it, the length
// shows it; in a file whose normals stray further, nothing is tight enough.
TEST_F(SalvageTest, StrictFirstRecordAfterJunkIsKeptWhereItsNormalIsAsTightAsTheFiles)
{
    const auto oneUlpShort = [](Facet& f) {
        float* big = std::max_element(f.n, f.n + 3, [](float a, float b) { return std::fabs(a) < std::fabs(b); });
        *big = std::nextafter(*big, 0.0f);
    };
    const auto describe = [](const Bytes& r) {
        kalvo::SalvageCandidate c;
        kalvo::EvaluateCandidate(r.data(), 0, r.data() + 50, 0, true, c);
        return c;
    };
    const auto firstFrom = [](const Bytes& r) {
        float x;
        std::memcpy(&x, r.data(), 4);
        return std::fabs(x);
    };
    struct Case {
        const char* name;
        Style style;
        float low, high;   // the size of the record's first component
        int lowByteStep;   // added to the record's first byte (a foreign low byte)
        bool alone;        // a facet whose vertices no other has, before a firm record
        std::size_t from;  // records before it (of which the file's normals are learnt)
        bool kept;
        bool axis = false;  // (alone) upright, its normal (1, 0, 0)
    };
    const Case cases[] = {
        {"normals a unit in the last place short", Style::Exact, 0.5f, 1.1f, 0, false, 1300, true},
        {"the same after 300 records", Style::Exact, 0.5f, 1.1f, 0, false, 300, true},
        {"the same after 100 records", Style::Exact, 0.5f, 1.1f, 0, false, 100, false},
        {"a tiny first component", Style::Exact, 0.0f, 1.0f / 64, 0, false, 1300, false},
        {"a first component of finer units than the normal's error", Style::Exact, 1.0f / 64, 1.0f / 32, 0, false, 1300,
         false},
        {"a foreign low byte the strict test keeps", Style::Exact, 0.5f, 1.1f, 6, false, 1300, false},
        {"normals that stray by 3e-7", Style::Nudged, 0.5f, 1.1f, 0, false, 1300, false},
        {"a facet of its own before a firm record", Style::Exact, 0.5f, 1.1f, 0, true, 1300, true},
        {"a facet of its own with a foreign low byte", Style::Exact, 0.5f, 1.1f, 6, true, 1300, false},
        // (No way of computing normals puts more than 1 on an axis.)
        {"an upright facet of its own, a foreign low byte a unit past 1", Style::Exact, 0.5f, 1.1f, 1, true, 1300,
         false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh = Torus(40, 30, c.style);
        if (c.style == Style::Exact)
            std::for_each(mesh.facets.begin(), mesh.facets.end(), oneUlpShort);
        const auto unfit = [&](const Bytes& r) {
            return (describe(r).exact && !c.axis) || firstFrom(r) < c.low || firstFrom(r) >= c.high
                || (c.lowByteStep != 0 && r[0] > 200);
        };
        std::size_t k = c.from;
        if (c.alone) {
            for (;; ++k) {
                ASSERT_LT(k, mesh.facets.size());
                Facet own = mesh.facets[k];
                for (float* v : {own.v1, own.v2, own.v3})
                    v[0] = c.axis ? 100.0f : v[0] + 100.0f;
                ExactNormal(own);
                if (!c.axis)
                    oneUlpShort(own);
                if (!unfit(RecordBytes(own)) && describe(RecordBytes(own)).strictPasses) {
                    mesh.facets.insert(mesh.facets.begin() + static_cast<std::ptrdiff_t>(k), own);
                    break;
                }
            }
        }
        const std::vector<Bytes> originals = Records(mesh);
        while (k < originals.size() && unfit(originals[k]))
            ++k;
        ASSERT_LT(k, originals.size());
        ASSERT_TRUE(describe(originals[k]).strictPasses);
        Bytes source = Insert(mesh.File(), kRec(k), Garbage(13, 7));
        const std::size_t at = kRec(k) + 13;
        source[at] = static_cast<unsigned char>(source[at] + c.lowByteStep);
        const Bytes changed(source.begin() + static_cast<std::ptrdiff_t>(at),
                            source.begin() + static_cast<std::ptrdiff_t>(at + 50));
        if (c.lowByteStep != 0) {
            ASSERT_TRUE(describe(changed).strictPasses) << "the strict test keeps the changed record";
        }
        std::vector<long> expected = UnchangedIndices(mesh.File(), originals.size(), 0, 0);
        if (!c.kept)
            expected.erase(std::find(expected.begin(), expected.end(), static_cast<long>(k)));
        ExpectSalvaged(source, originals, expected);
    }
}

// A plate whose exporter writes every zero component of its normals as +0,
// where the way of computing them gives -0 for some (its facets start at
// another corner): junk before such a record. Foreign bytes that left the
// rest exact changed only a zero's sign, and where the file writes no -0 the
// original's was +0 as well; so its shared vertices and its normal prove it.
// Not where the file writes -0 too (a splice of 50 x n bytes brings another
// record's -0 before the rest of a record's normal), nor where a nonzero
// component is a unit in the last place off.
TEST_F(SalvageTest, FirstRecordAfterJunkWhoseNormalIsExactButForTheSignsOfItsZerosIsKept)
{
    struct Case {
        const char* name;
        std::size_t into;  // bytes of the record before that come after the junk
        bool ulpOff;       // its largest component a unit in the last place short
        bool minusZeros;   // the other records keep the signs of their zeros as computed
        bool kept;
    };
    const Case cases[] = {
        {"junk right before it", 0, false, false, true},
        {"junk inside the record before it", 6, false, false, true},
        {"a normal a unit in the last place off", 0, true, false, false},
        {"a file that writes -0 too", 0, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh = Plate(6, false);
        std::size_t k = 0;
        for (std::size_t i = 0; i < mesh.facets.size(); ++i) {
            Facet& f = mesh.facets[i];
            Facet turned = f;
            std::copy(f.v2, f.v2 + 3, turned.v1);
            std::copy(f.v3, f.v3 + 3, turned.v2);
            std::copy(f.v1, f.v1 + 3, turned.v3);
            ExactNormal(turned);
            f = turned;
            const bool minusZero = std::any_of(f.n, f.n + 3, [](float x) { return x == 0.0f && std::signbit(x); });
            if (k == 0 && i >= 60 && minusZero)
                k = i;
        }
        ASSERT_NE(k, 0u);
        for (std::size_t i = 0; i < mesh.facets.size(); ++i)
            if (!c.minusZeros || i == k)
                for (float& x : mesh.facets[i].n)
                    if (x == 0.0f)
                        x = 0.0f;
        if (c.ulpOff)
            mesh.facets[k].n[2] = std::nextafter(mesh.facets[k].n[2], 0.0f);
        const std::vector<Bytes> originals = Records(mesh);
        kalvo::SalvageCandidate d;
        kalvo::EvaluateCandidate(originals[k].data(), 0, originals[k].data() + 50, 0, true, d);
        ASSERT_TRUE(d.strictPasses && !d.exact);
        const Bytes source = Insert(mesh.File(), kRec(k) - c.into, Garbage(13, 7));
        std::set<std::size_t> lost;
        if (!c.kept)
            lost.insert(k);
        if (c.into != 0)
            lost.insert(k - 1);  // (split by the junk)
        const std::vector<long> expected = AllButIndices(originals.size(), lost);
        ExpectSalvaged(source, originals, expected);
    }
}

// Junk inserted into a record of a file whose normals no way computes and the
// strict test refuses: the record after the junk is proved by the record the
// junk split, whose first bytes end the run before the junk and whose last
// ones come right before it, joined again. Random junk and zeros (too few to
// prove anything of themselves), split anywhere from the last vertex's last
// float to its first byte; not where a byte of the split record's tail is
// not its own.
TEST_F(SalvageTest, RecordAfterJunkInsertedIntoTheOneBeforeIsProvedByJoiningThatOne)
{
    struct Case {
        const char* name;
        std::size_t into;  // bytes of the split record after the junk
        bool zeros;
        bool tampered;  // a byte of those changed
        bool kept;
    };
    const Case cases[] = {
        {"3 bytes", 3, false, false, true},
        {"6 bytes", 6, false, false, true},
        {"10 bytes", 10, false, false, true},
        {"13 bytes", 13, false, false, true},
        {"6 bytes after zeros", 6, true, false, true},
        {"a byte changed", 10, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Mesh mesh = Torus(40, 30, Style::Imprecise);
        const std::vector<Bytes> originals = Records(mesh);
        const std::size_t k = 1200;  // split
        const std::size_t at = kRec(k + 1) - c.into;
        Bytes source = Insert(mesh.File(), at, c.zeros ? Bytes(40, 0) : Garbage(40, 9));
        if (c.tampered)
            source[at + 40 + c.into - 4] ^= 0x10;
        std::set<std::size_t> lost = {k};  // (split by the junk)
        if (!c.kept)
            lost.insert(k + 1);
        const std::vector<long> expected = AllButIndices(originals.size(), lost);
        ExpectSalvaged(source, originals, expected);
    }
}

// Junk right before a facet of its own (before a firm record) whose normal no
// way computes, with a first component of zero where its vertices' normal has
// one: -0 is kept (junk in its low bytes makes no ordinary number, and four
// bytes of junk are 00 00 00 80 next to never but where they are -1 a byte
// early, below), +0 is not (a coordinate of 0 and a zero attribute word
// before it read so).
TEST_F(SalvageTest, StrictFirstRecordAfterJunkWithAFirstComponentOfMinusZeroIsKept)
{
    for (const bool minus : {true, false}) {
        SCOPED_TRACE(minus ? "-0" : "+0");
        Mesh mesh = Torus(40, 30, Style::Exact);
        for (Facet& f : mesh.facets)
            f.n[2] = std::nextafter(f.n[2], 0.0f);  // (no way computes them: no file way)
        Facet own{};
        const float p[3] = {150.5f, 20.25f, 10.125f};
        for (int i = 0; i < 3; ++i) {
            own.v1[i] = p[i];
            own.v2[i] = p[i] + (i == 0 ? 2.0f : 0.0f);  // an edge along x: the normal's x is zero
            own.v3[i] = p[i] + (i == 0 ? 0.5f : i == 1 ? 1.25f : 0.75f);
        }
        ExactNormal(own);
        own.n[0] = minus ? -0.0f : 0.0f;
        own.n[2] = std::nextafter(own.n[2], 0.0f);
        const std::size_t k = 1300;
        mesh.facets.insert(mesh.facets.begin() + static_cast<std::ptrdiff_t>(k), own);
        const std::vector<Bytes> originals = Records(mesh);
        kalvo::SalvageCandidate d;
        kalvo::EvaluateCandidate(originals[k].data(), 0, originals[k].data() + 50, 0, true, d);
        ASSERT_TRUE(d.strictPasses && !d.exact);
        std::vector<long> expected = UnchangedIndices(mesh.File(), originals.size(), 0, 0);
        if (!minus)
            expected.erase(std::find(expected.begin(), expected.end(), static_cast<long>(k)));
        ExpectSalvaged(Insert(mesh.File(), kRec(k), Garbage(13, 7)), originals, expected);
    }
}

// -1 a byte early, after a zero byte, reads as -0, and its last byte and the
// low bytes of a coordinate after it as a tiny float: bytes that a deletion
// left before a flat facet's last normal component read as (-0, tiny, -1),
// which the strict test keeps and which fits the facet far more closely than
// the file's normals do. A component its vertices' normal does not have shows
// them foreign.
TEST_F(SalvageTest, MinusZeroOfAnAxisOneAByteEarlyProvesNoFirstRecord)
{
    Mesh mesh = Torus(40, 30, Style::Exact);
    const std::size_t k = mesh.facets.size() + 4 * 40;  // a plate facet (0, 0, -1)
    const Mesh plate = Plate(9, false);
    mesh.facets.insert(mesh.facets.end(), plate.facets.begin(), plate.facets.end());
    const std::vector<Bytes> originals = Records(mesh);
    ASSERT_EQ(Bytes(originals[k].begin(), originals[k].begin() + 12),
              (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xBF}));
    Bytes junk = Garbage(13, 7);
    for (unsigned char b : {0x00, 0x00, 0x00, 0x80, 0xBF, 0x8E, 0x5F, 0x10})
        junk.push_back(b);
    const Bytes source = Insert(Erase(mesh.File(), kRec(k), kRec(k) + 8), kRec(k), junk);
    const std::size_t at = kRec(k) + junk.size() - 8;
    kalvo::SalvageCandidate d;
    kalvo::EvaluateCandidate(source.data() + at, 0, source.data() + at + 50, 0, true, d);
    ASSERT_TRUE(d.plausible && d.strictPasses && !d.exactButZeroSigns) << "(-0, 4.4e-29, -1), the strict test keeps it";
    std::vector<long> expected = UnchangedIndices(mesh.File(), originals.size(), 0, 0);
    expected.erase(std::find(expected.begin(), expected.end(), static_cast<long>(k)));
    ExpectSalvaged(source, originals, expected);
}

// A deletion that ran from the normal of the next record: the record before it
// is a facet of its own (its neighbours are not in the file), weak, and its run
// ends on it. Its exact normal proves it as shared edges would; one that no way
// computes proves nothing there, nor does an exact one with no component along
// an axis (an upright facet's last vertex could have moved up or down).
TEST_F(SalvageTest, WeakRecordWithAnExactNormalEndsItsRunWhereTheDamageTookTheNext)
{
    enum class Own { Exact, NoWayComputes, UprightExact };
    for (const Own kind : {Own::Exact, Own::NoWayComputes, Own::UprightExact}) {
        SCOPED_TRACE(kind == Own::Exact               ? "exact normal"
                         : kind == Own::NoWayComputes ? "a normal no way computes"
                                                      : "an exact normal of an upright facet");
        Mesh mesh = Torus(40, 30, Style::Exact);
        const std::size_t k = 1300;
        Facet own = mesh.facets[k];
        for (float* v : {own.v1, own.v2, own.v3})
            v[0] += 100.0f;
        if (kind == Own::UprightExact) {
            // (Moving its last vertex up or down leaves the normal as it is.)
            std::copy(own.v1, own.v1 + 3, own.v2);
            own.v2[2] += 2.0f;
            own.v3[2] = own.v1[2];
        }
        ExactNormal(own);
        if (kind == Own::NoWayComputes)
            own.n[0] = std::nextafter(own.n[0], 0.0f);
        mesh.facets.insert(mesh.facets.begin() + static_cast<std::ptrdiff_t>(k), own);
        const std::vector<Bytes> originals = Records(mesh);
        const std::size_t from = kRec(k + 1) + 6, length = 20 * 50 + 6;
        Bytes source = mesh.File();
        source.erase(source.begin() + static_cast<std::ptrdiff_t>(from),
                     source.begin() + static_cast<std::ptrdiff_t>(from + length));
        std::set<std::size_t> lost;
        for (std::size_t i = k + 1; i <= k + 21; ++i)
            lost.insert(i);
        if (kind != Own::Exact)
            lost.insert(k);
        const std::vector<long> expected = AllButIndices(originals.size(), lost);
        ExpectSalvaged(source, originals, expected);
    }
}

// Records alone between junk: before an upright facet (a normal whose last
// component is zero), the junk's last float and the first two of the normal
// read as a unit normal 4 bytes early. That reading is no plane's ghost grid
// (nor a record of the mesh) where no other candidate carries an edge of it,
// or where its normal is not zero where its vertices' normal is exactly zero
// (the junk's float in front of a wall's reading, whose first two vertices
// share their last two coordinates). Either way every record is proved by its
// direction.
struct FloatEarlyCase {
    const char* name;
    std::array<unsigned char, 4> tail;  // the junk's last four bytes
    bool sameStart;                     // the reading a float early shares an edge
};
class SalvageFloatEarlyTest : public SalvageTest, public ::testing::WithParamInterface<FloatEarlyCase> {};

TEST_P(SalvageFloatEarlyTest, AReadingAFloatEarlyLeavesTheDirectionProof)
{
    const Mesh mesh = TubeWall(24, 6, GetParam().sameStart);
    const Bytes file = mesh.File();
    Bytes source(file.begin(), file.begin() + 84);
    for (std::size_t at = 84, k = 0; at + 50 <= file.size(); at += 50, ++k) {
        source.insert(source.end(), 1 + k % 9, 0xFF);
        source.insert(source.end(), GetParam().tail.begin(), GetParam().tail.end());
        source.insert(source.end(), file.begin() + static_cast<std::ptrdiff_t>(at),
                      file.begin() + static_cast<std::ptrdiff_t>(at + 50));
    }
    source.insert(source.end(), 3, 0xFF);
    ExpectOnlySalvageKeepsThem(source, mesh);
}

INSTANTIATE_TEST_SUITE_P(
    Junk, SalvageFloatEarlyTest,
    ::testing::Values(FloatEarlyCase{"ZeroFloatNoSharedEdge", {0x00, 0x00, 0x00, 0x00}, false},
                      FloatEarlyCase{"TinyFloatNoSharedEdge", {0x01, 0x02, 0x03, 0x04}, false},  // about 1.5e-36
                      FloatEarlyCase{"TinyFloatSharedEdge", {0x01, 0x02, 0x03, 0x04}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Records alone between junk, but for two runs of three whose middle record is
// a line that carries its neighbour's unit normal (the file so shows such
// records), and one record followed by a single tiny float before the next.
// That next one is an upright facet with a vertical edge and its last vertex
// on the floor, one edge shared, a normal that strict mode keeps but not bit
// for bit: read a float early it is a line with a unit normal whose one edge
// another such reading carries, right where the first record's grid goes on.
TEST_F(SalvageTest, LineAFloatBeforeAWeakRecordAfterARecordAloneIsNotWritten)
{
    Mesh mesh = TorusWithLines();
    const auto upright = [](float top) {
        Facet f{};
        const float v[3][3] = {{50.0f, 60.0f, 5.0f}, {52.0f, 61.0f, 0.0f}, {50.0f, 60.0f, top}};
        std::copy(v[0], v[0] + 3, f.v1);
        std::copy(v[1], v[1] + 3, f.v2);
        std::copy(v[2], v[2] + 3, f.v3);
        ExactNormal(f);
        // (Turned 3e-7 radians in its plane's normal's plane z = 0.)
        const double nx = f.n[0] - 3e-7 * f.n[1], ny = f.n[1] + 3e-7 * f.n[0];
        f.n[0] = static_cast<float>(nx);
        f.n[1] = static_cast<float>(ny);
        return f;
    };
    const std::size_t first = mesh.facets.size();
    mesh.facets.push_back(upright(3.0f));
    mesh.facets.push_back(upright(7.0f));
    const std::vector<Bytes> all = Records(mesh);
    Bytes source(84, 0);
    std::mt19937 rng(5);
    const float tiny = 1.5e-23f;
    const auto tinyFloat = [&] {
        source.insert(source.end(), reinterpret_cast<const unsigned char*>(&tiny),
                      reinterpret_cast<const unsigned char*>(&tiny + 1));
    };
    const auto junk = [&] {
        const Bytes bytes = Garbage(1 + rng() % 13, static_cast<unsigned>(rng()));
        source.insert(source.end(), bytes.begin(), bytes.end());
    };
    for (std::size_t k = 0; k < first; ++k) {
        source.insert(source.end(), all[k].begin(), all[k].end());
        if (k == 100 || k == 101 || k == 901 || k == 902)
            continue;  // (the runs 100-102 and 901-903, lines in the middle)
        if (k == 500) {
            tinyFloat();
            source.insert(source.end(), all[first].begin(), all[first].end());
        }
        junk();
    }
    junk();
    tinyFloat();
    source.insert(source.end(), all[first + 1].begin(), all[first + 1].end());
    junk();
    const std::vector<long> kept = Which(Salvage(source), all);
    EXPECT_EQ(std::count(kept.begin(), kept.end(), -1), 0) << "foreign records written";
    EXPECT_GE(kept.size(), first - 2) << "the torus's records alone";
}

// Bytes deleted from a closed mesh with exact normals, as many as put the grid
// a float off: the first whole record after the deletion has lost two of its
// mesh neighbours (every other one when it is the second of its quad), so
// one edge of it is shared. Its exact normal, which the strict test keeps,
// proves it, and with it its run's claim on its bytes: a grid a float before
// it would read them otherwise.
// In a file of zero normals, the first record after a deletion whose only
// shared edge left joins its first vertex to its last (the damage took the
// neighbours across its other two) is kept before a firm record: its vertices
// are past the damage, and its zero normal is the file's.
TEST_F(SalvageTest, WeakZeroFirstRecordWhoseFirstVertexIsSharedIsKeptInAFileOfZeroNormals)
{
    const int rings = 40, sides = 30;
    const Mesh mesh = Torus(rings, sides, Style::Zero);
    const std::vector<Bytes> all = Records(mesh);
    const std::size_t head = 2 * (10 * sides + 5);  // (a, b, c): a-b is shared with head - 1, b-c further on
    const std::size_t across = 2 * (11 * sides + 5) + 1;
    // Zeroed first (50 bytes are no long zero run), then 10 bytes of head - 1.
    const Bytes source = Erase(Zero(mesh.File(), kRec(across), kRec(across + 1)), kRec(head) - 10, kRec(head));
    const std::vector<long> kept = Which(Salvage(source), all);
    std::vector<long> expected;
    for (std::size_t i = 0; i < all.size(); ++i)
        if (i != head - 1 && i != across)
            expected.push_back(static_cast<long>(i));
    EXPECT_EQ(kept, expected) << Difference(kept, expected);
}

TEST_F(SalvageTest, WeakFirstRecordAfterADeletionIsProvedByItsExactNormal)
{
    const Mesh mesh = Torus(40, 30, Style::Exact);
    const Bytes file = mesh.File();
    const std::vector<Bytes> all = Records(mesh);
    for (std::size_t first = 400; first < 404; ++first) {
        SCOPED_TRACE("deleted from record " + std::to_string(first) + "'s attribute on");
        const std::size_t at = 84 + 50 * first + 48;
        const Bytes source = Erase(file, at, at + 50 * 70 + 46);  // 70 records and 46 bytes
        const std::vector<long> kept = Which(Salvage(source), all);
        EXPECT_EQ(std::count(kept.begin(), kept.end(), -1), 0) << "foreign records written";
        // (The deletion cuts through the records first and first + 71.)
        std::vector<long> untouched;
        for (std::size_t i = 0; i < all.size(); ++i)
            if (i < first || i >= first + 72)
                untouched.push_back(static_cast<long>(i));
        std::vector<long> keptUntouched;
        std::copy_if(kept.begin(), kept.end(), std::back_inserter(keptUntouched),
                     [&](long i) { return std::binary_search(untouched.begin(), untouched.end(), i); });
        EXPECT_EQ(keptUntouched, untouched) << Difference(keptUntouched, untouched);
    }
}

// Three bytes of junk stand where the facet before a plate's first facet k
// was. Facet k, weak (the junk took the facet across its diagonal, and its
// left edge is the plate's border), is proved by its exact normal before the
// firm facet after it. The reading two floats after it, (-1, 0, 0) from k's
// last normal component and first vertex at x = y = 0, is exact too (its
// vertices share k's z), but nothing carries its edges: it is no ghost grid.
TEST_F(SalvageTest, WeakFirstRecordBeforeAFirmOneIsProvedByItsExactNormalBesideAReadingWhoseEdgesNothingCarries)
{
    Mesh mesh = Torus(40, 30, Style::Exact);
    const std::size_t k = mesh.facets.size() + 1;  // (0, 0, 5), (0, 1, 5), (1, 1, 5): (0, 0, -1)
    Mesh plate = Plate(9, false);
    for (Facet& f : plate.facets)
        for (float* v : {f.v1, f.v2, f.v3})
            v[2] += 5.0f;
    mesh.facets.insert(mesh.facets.end(), plate.facets.begin(), plate.facets.end());
    ASSERT_TRUE(mesh.facets[k].v1[0] == 0.0f && mesh.facets[k].v1[1] == 0.0f && mesh.facets[k].n[2] == -1.0f);
    const std::vector<Bytes> originals = Records(mesh);
    const Bytes source = Insert(Erase(mesh.File(), kRec(k - 1), kRec(k)), kRec(k - 1), Bytes{0x12, 0x34, 0x56});
    const std::size_t at = kRec(k - 1) + 3;  // k
    kalvo::SalvageCandidate c;
    kalvo::EvaluateCandidate(source.data() + at + 8, 0, source.data() + at + 58, 0, true, c);
    ASSERT_TRUE(c.plausible && c.exact) << "the reading two floats after k";
    std::vector<long> expected = UnchangedIndices(mesh.File(), originals.size(), 0, 0);
    expected.erase(std::find(expected.begin(), expected.end(), static_cast<long>(k - 1)));
    ExpectSalvaged(source, originals, expected);
}

// A deletion that ended inside the last vertex of the record before a run's
// first one, in a file whose normals no way computes and whose lengths stray
// as much as a foreign low byte moves them (four decimals): the torus writes
// each facet with a vertex of the one before it last, so that vertex's y and
// z right before the attribute word (or its z alone, not a round number) are
// the record's own bytes, and the damage ended before them. Not where only
// the attribute is left or a byte of them is foreign, nor where the deletion
// of 12 or 24 bytes ended a byte into the record: there the record before
// it, read a whole number of floats off, puts its second or first vertex,
// one of the record's, right before it (and its normal 38 or 26 bytes before
// it).
TEST_F(SalvageTest, FirstRecordAfterADeletionIsProvedByTheVertexItSharesWithTheRecordBefore)
{
    struct Case {
        const char* name;
        std::size_t record;
        std::size_t left;  // bytes of the record before left after 37 deleted (0: 12 deleted, a byte into it)
        bool zChanged;     // a byte of that z changed
        bool kept;
    };
    const Case cases[] = {
        {"y and z of the last vertex left", 1203, 10, false, true},
        {"its z alone left", 1203, 6, false, true},
        {"the record after, its z alone left", 1204, 6, false, true},
        {"the attribute alone left", 1203, 2, false, false},
        {"a byte of z changed", 1203, 10, true, false},
        {"12 bytes that end a byte into it", 1204, 0, false, false},
        {"24 bytes that end a byte into it", 1205, 0, false, false},
    };
    const Mesh mesh = Torus(40, 30, Style::Rounded);
    const Bytes file = mesh.File();
    const std::vector<Bytes> originals = Records(mesh);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t at = kRec(c.record);
        Bytes source;
        if (c.left != 0) {
            source = DeletedBefore(file, c.record, c.left, c.zChanged ? 5 : 0);
        } else {
            const std::size_t deleted = c.record % 2 == 0 ? 12 : 24;
            source = Erase(file, at + 1 - deleted, at + 1);
            ASSERT_NE(file[at + 1 - deleted - 1], file[at]) << "the record's first byte is foreign";
        }
        ExpectSalvaged(source, originals, AllButTheRecordBefore(originals.size(), c.record, c.kept));
    }
}

// A deletion that left only the attribute of the record before a run's first
// one, in a file whose normals no way computes and whose lengths stray as much
// as a foreign low byte moves them (four decimals): the torus writes each quad
// as two facets in a row, one normal for both, so a first record whose next
// carries its normal bit for bit has its own first bytes. Not where the next
// is another quad's, nor where the deletion ended a byte into the record (its
// first byte then foreign, the normal no longer its twin's).
TEST_F(SalvageTest, FirstRecordAfterADeletionIsProvedByTheNormalItSharesWithTheNextRecord)
{
    struct Case {
        const char* name;
        std::size_t record;
        bool intoIt;  // the deletion ended a byte into the record
        bool kept;
    };
    const Case cases[] = {
        {"a quad's first half", 1204, false, true},
        {"a quad's second half", 1205, false, false},
        {"a quad's first half, its first byte foreign", 1204, true, false},
    };
    const Mesh mesh = Torus(40, 30, Style::Rounded);
    const Bytes file = mesh.File();
    const std::vector<Bytes> originals = Records(mesh);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Bytes(originals[c.record].begin(), originals[c.record].begin() + 12)
                      == Bytes(originals[c.record + 1].begin(), originals[c.record + 1].begin() + 12),
                  c.record % 2 == 0)
            << "a quad's halves carry one normal";
        const std::size_t at = kRec(c.record);
        const Bytes source = c.intoIt ? Erase(file, at + 1 - 37, at + 1) : DeletedBefore(file, c.record, 2);
        ASSERT_TRUE(!c.intoIt || file[at - 37] != file[at]) << "the record's first byte is foreign";
        ExpectSalvaged(source, originals, AllButTheRecordBefore(originals.size(), c.record, c.kept));
    }
}

// The same deletion before a strip's record, which shares one edge only (the
// one it shared with the record before went with that record) and whose normal
// no way computes: the record before ended in a vertex of this one, so the
// damage ended before its first bytes, and the firm record after it proves its
// grid. Not where only the attribute is left or a byte of that vertex changed.
TEST_F(SalvageTest, WeakFirstRecordAfterADeletionIsProvedByTheVertexItSharesWithTheRecordBefore)
{
    struct Case {
        const char* name;
        std::size_t left;  // bytes of the record before left after 37 deleted
        bool zChanged;     // a byte of that vertex's z changed
        double off;        // how far the record's own normal is turned off its vertices'
        bool kept;
    };
    const Case cases[] = {
        {"y and z of the last vertex left", 10, false, 3e-7, true},
        {"its z alone left", 6, false, 3e-7, true},
        {"the attribute alone left", 2, false, 3e-7, false},
        {"a byte of z changed", 10, true, 3e-7, false},
        {"its normal off the strict test's precision", 10, false, 3e-4, false},
    };
    const std::size_t record = 61;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // (Off the exact normal by less than the default precision, as in the
        // nudged torus: the strict test keeps them, and no way computes them.)
        Mesh mesh = Strip(120);
        for (std::size_t i = 0; i < mesh.facets.size(); ++i) {
            Facet& f = mesh.facets[i];
            const double off = i == record ? c.off : 3e-7;
            const double d[3] = {f.n[0] + off, f.n[1] - 2 * off / 3, f.n[2] + off / 3};
            const double l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            for (int k = 0; k < 3; ++k)
                f.n[k] = static_cast<float>(d[k] / l);
        }
        const Bytes file = mesh.File();
        const std::vector<Bytes> originals = Records(mesh);
        const Bytes source = DeletedBefore(file, record, c.left, c.zChanged ? 5 : 0);
        ExpectSalvaged(source, originals, AllButTheRecordBefore(originals.size(), record, c.kept));
    }
}

// The same deletion before a quad's second half, whose next record is another
// quad's, in a file whose records all carry one attribute word: where no byte
// of it is zero, 0xFF or 0x80 (what floats' bytes, and so junk, mostly are),
// that word right before the record shows the record before it ended there. Not
// for an attribute of all ones, nor where a byte of the word left is foreign.
TEST_F(SalvageTest, FirstRecordAfterADeletionIsProvedByTheAttributeOfTheRecordBefore)
{
    struct Case {
        const char* name;
        std::uint16_t attribute;
        bool changed;  // a byte of the word left changed
        bool kept;
    };
    const Case cases[] = {
        {"an attribute of no common byte", 0x4E73, false, true},
        {"an attribute of all ones", 0xFFFF, false, false},
        {"a byte of the word changed", 0x4E73, true, false},
    };
    const std::size_t record = 1205;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Mesh mesh = Torus(40, 30, Style::Rounded, c.attribute);
        const Bytes file = mesh.File();
        const std::vector<Bytes> originals = Records(mesh);
        ASSERT_NE(Bytes(originals[record].begin(), originals[record].begin() + 12),
                  Bytes(originals[record + 1].begin(), originals[record + 1].begin() + 12))
            << "the next record is another quad's";
        const Bytes source = DeletedBefore(file, record, 2, c.changed ? 1 : 0);
        ExpectSalvaged(source, originals, AllButTheRecordBefore(originals.size(), record, c.kept));
    }
}

// The same deletion before a strip's record, which shares one edge only and
// whose normal is turned off its vertices' beyond the strict test's
// precision, in a file whose records all carry one attribute word: that word
// right before it, no byte of it zero, 0xFF or 0x80, shows the record before
// ended there, and the firm record after it proves its grid. Not for an
// attribute of all ones, nor where a byte of the word left is foreign, nor
// where the record after it carries another word.
TEST_F(SalvageTest, WeakFirstRecordAfterADeletionIsProvedByTheAttributeOfTheRecordBefore)
{
    struct Case {
        const char* name;
        std::uint16_t attribute;
        bool changed;    // a byte of the word left changed
        bool nextOther;  // the record after carries another word
        bool kept;
    };
    const Case cases[] = {
        {"an attribute of no common byte", 0x4E73, false, false, true},
        {"an attribute of all ones", 0xFFFF, false, false, false},
        {"a byte of the word changed", 0x4E73, true, false, false},
        {"the record after of another word", 0x4E73, false, true, false},
    };
    const std::size_t record = 61;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh = Strip(120);
        for (std::size_t i = 0; i < mesh.facets.size(); ++i) {
            Facet& f = mesh.facets[i];
            const double off = 3e-4;
            const double d[3] = {f.n[0] + off, f.n[1] - 2 * off / 3, f.n[2] + off / 3};
            const double l = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            for (int k = 0; k < 3; ++k)
                f.n[k] = static_cast<float>(d[k] / l);
            f.attribute = c.nextOther && i == record + 1 ? 0x5A3C : c.attribute;
        }
        const Bytes file = mesh.File();
        const std::vector<Bytes> originals = Records(mesh);
        const Bytes source = DeletedBefore(file, record, 2, c.changed ? 1 : 0);
        const std::vector<long> kept = Which(Salvage(source), originals);
        EXPECT_EQ(std::count(kept.begin(), kept.end(), -1), 0) << "foreign records written";
        EXPECT_EQ(std::count(kept.begin(), kept.end(), static_cast<long>(record)), c.kept ? 1 : 0);
        // (The last record before the deletion ends its run on bytes its
        // strayed normal does not vouch for: only the runs' inner records and
        // those after the record count here.)
        for (std::size_t i = 0; i < originals.size(); ++i) {
            if (i < record - 2 || i > record) {
                EXPECT_EQ(std::count(kept.begin(), kept.end(), static_cast<long>(i)), 1) << "record " << i;
            }
        }
    }
}

// A deletion that began inside the first vertex of the record after a run's
// last one, and took the records after it that share its edges but the one
// before: the record is weak, and the census no longer counts what is left of
// that vertex. The torus writes each facet's first vertex first again in the
// facet after it, so the next record's normal and the first floats of its
// first vertex (x and y, or x alone) show its grid going on right after the
// record: the damage began past its last bytes. Not where only the normal is
// left, nor where a byte of x is foreign.
TEST_F(SalvageTest, LastRecordBeforeADeletionIsProvedByTheVertexItSharesWithTheRecordAfter)
{
    struct Case {
        const char* name;
        std::size_t left;  // bytes of the next record left before the deletion
        bool xChanged;     // a byte of its x changed
        bool kept;
    };
    const Case cases[] = {
        {"x and y of its first vertex left", 20, false, true},
        {"x alone left", 16, false, true},
        {"the normal alone left", 12, false, false},
        {"a byte of x changed", 20, true, false},
    };
    const Mesh mesh = Torus(40, 30, Style::Rounded);
    const Bytes file = mesh.File();
    const std::vector<Bytes> originals = Records(mesh);
    const std::size_t k = 1202;  // (a, b, c), before (a, c, d): its edge b-c is shared a ring on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t from = kRec(k + 1) + c.left;
        Bytes source = Erase(file, from, from + 50 * 70 + 13);
        if (c.xChanged)
            source[kRec(k + 1) + 12 + 1] ^= 0x01;
        const std::vector<long> kept = Which(Salvage(source), originals);
        EXPECT_EQ(std::count(kept.begin(), kept.end(), -1), 0) << "foreign records written";
        EXPECT_EQ(std::count(kept.begin(), kept.end(), static_cast<long>(k)), c.kept ? 1 : 0);
        // (The deletion cuts through the records k + 1 to k + 71.)
        for (std::size_t i = 0; i < originals.size(); ++i) {
            if (i < k || i > k + 71) {
                EXPECT_EQ(std::count(kept.begin(), kept.end(), static_cast<long>(i)), 1) << "record " << i;
            }
        }
    }
}

// Meshes with the damage that leaves disputes between grids (a plate's ghost
// grids), doubts (splices of 50 x n byte deletions) and runs of every length.
Bytes DamagedMeshes()
{
    Bytes torus = Torus(40, 30, Style::Exact).File();
    torus = Erase(torus, kRec(1300) + 7, kRec(1300) + 7 + 150);
    torus = Erase(torus, kRec(900) + 20, kRec(901) + 5);
    torus = Insert(torus, kRec(300), Garbage(13, 2));
    torus = Insert(torus, kRec(1800) + 17, Garbage(300, 4));
    const Bytes plate = Plate(12, false).File();
    Bytes source = torus;
    const Bytes junk = Garbage(777, 9);
    source.insert(source.end(), junk.begin(), junk.end());
    source.insert(source.end(), plate.begin() + 84, plate.end());
    return source;
}

struct SpillCase {
    const char* name;
    Bytes (*source)();
    std::size_t atLeast;  // records written
};

class SalvageSpillTest : public SalvageTest, public ::testing::WithParamInterface<SpillCase> {
protected:
    void SetUp() override { kalvo::TakeSalvageSpillUseForTests(); }
    void TearDown() override
    {
        kalvo::SetSalvageSpillBudgetForTests(0);
        kalvo::FailSalvageSpillForTests(kalvo::SalvageSpillFailure::None);
    }
};

}  // namespace

TEST_P(SalvageSpillTest, SpilledBeyondTheBudgetWritesWhatMemoryWould)
{
    const Bytes source = GetParam().source();
    const Bytes held = Salvage(source);
    const kalvo::SalvageSpillUse heldUse = kalvo::TakeSalvageSpillUseForTests();
    EXPECT_FALSE(heldUse.spilled) << "the default budget holds a small source in memory";
    ASSERT_GE(StoredCount(held), GetParam().atLeast);

    for (std::size_t budget : {2u, 7u, 64u}) {
        kalvo::SetSalvageSpillBudgetForTests(budget);
        const Bytes spilled = Salvage(source);
        const kalvo::SalvageSpillUse use = kalvo::TakeSalvageSpillUseForTests();
        EXPECT_TRUE(use.spilled) << budget;
        EXPECT_LT(use.mostHeld, budget) << "a list held more than its budget";
        EXPECT_TRUE(spilled == held) << "budget " << budget << ": " << StoredCount(spilled) << " records written, "
                                     << StoredCount(held) << " in memory";
    }
}

// A temporary file that cannot be made, or stops taking bytes, leaves the rest
// in memory: nothing is lost.
TEST_P(SalvageSpillTest, FailingTemporaryFileKeepsEveryRecordInMemory)
{
    const Bytes source = GetParam().source();
    const Bytes held = Salvage(source);
    for (const auto failure : {kalvo::SalvageSpillFailure::Create, kalvo::SalvageSpillFailure::Write}) {
        kalvo::SetSalvageSpillBudgetForTests(5);
        kalvo::FailSalvageSpillForTests(failure);
        kalvo::TakeSalvageSpillUseForTests();
        Recorder r;
        const Bytes fixed = Salvage(source, &r);
        const kalvo::SalvageSpillUse use = kalvo::TakeSalvageSpillUseForTests();
        EXPECT_TRUE(fixed == held) << static_cast<int>(failure) << ": " << StoredCount(fixed) << " records written, "
                                   << StoredCount(held) << " in memory";
        EXPECT_GE(use.mostHeld, 5u) << "the lists went on in memory";
        EXPECT_EQ(use.spilled, failure == kalvo::SalvageSpillFailure::Write);
        EXPECT_TRUE(r.Of(EM_ERROR).empty());
    }
}

// What was written to the temporary file and cannot be read back is an error
// the host hears of, not a file with fewer records.
TEST_P(SalvageSpillTest, UnreadableTemporaryFileIsAnError)
{
    kalvo::SetSalvageSpillBudgetForTests(5);
    kalvo::FailSalvageSpillForTests(kalvo::SalvageSpillFailure::Read);
    Recorder r;
    Salvage(GetParam().source(), &r);
    EXPECT_FALSE(r.Of(EM_ERROR).empty());
    EXPECT_EQ(r.Of(EM_FACET_COUNT).at(0).number, 0u);
}

INSTANTIATE_TEST_SUITE_P(Sources, SalvageSpillTest,
                         ::testing::Values(SpillCase{"LoneRecords",
                                                     [] { return LoneRecords(Torus(30, 20, Style::Exact), 1); },
                                                     30 * 20 * 2 - 2},
                                           SpillCase{"DamagedMeshes", DamagedMeshes, 2000}),
                         [](const auto& info) { return std::string(info.param.name); });

// The job's heap, sampled whenever it asks whether to stop, does not grow with
// the number of lone records (a source of the same mesh 16 times over has the
// same edges to count).
TEST_F(SalvageTest, HeapOfLoneRecordsStaysWithinTheBudget)
{
    struct Peak {
        std::size_t bytes = 0;
        static std::int32_t Callback(std::uint32_t message, std::uintptr_t, void* context)
        {
            if (message == EM_QUERY_ABORT) {
                const struct mallinfo2 m = mallinfo2();
                auto* self = static_cast<Peak*>(context);
                self->bytes = std::max(self->bytes, m.uordblks + m.hblkhd);
            }
            return 0;
        }
    };
    const auto peak = [&](int copies) {
        WriteFile(src, LoneRecords(Torus(30, 20, Style::Exact), copies));
        Peak p;
        fixtures::JobEx job(U16(src), U16(dst), KALVO_MODE_SALVAGE, &Peak::Callback, &p);
        job.Version1().Run();  // (asks the host whether to stop)
        EXPECT_GE(StoredCount(ReadFile(dst)), std::uint32_t(copies) * (30 * 20 * 2 - 2));
        return p.bytes;
    };
    kalvo::SetSalvageSpillBudgetForTests(64);
    const std::size_t one = peak(1), many = peak(16);
    kalvo::SetSalvageSpillBudgetForTests(0);
    // (Held in memory, the 15 more copies' stretches alone would be 576 KB.)
    EXPECT_LT(many, one + 200 * 1024) << one << " bytes for one copy, " << many << " for 16";
}

// A plate whose ghost grid overlaps the real one throughout: repeated, its
// disputes chain along the whole source, yet only the pieces near the reading
// point wait for their claims, and every record is still written.
TEST_F(SalvageTest, DisputesOfARepeatedPlateHoldOnlyTheirNeighbourhood)
{
    const Mesh plate = Plate(12, false);
    const Bytes records = plate.File();
    const auto run = [&](int copies) {
        Bytes source = StlHeader(0);
        for (int i = 0; i < copies; ++i)
            source.insert(source.end(), records.begin() + 84, records.end());
        kalvo::TakeSalvageSpillUseForTests();
        const Bytes fixed = Salvage(source);
        EXPECT_EQ(StoredCount(fixed), copies * plate.facets.size()) << copies << " copies";
        return kalvo::TakeSalvageSpillUseForTests().mostDisputed;
    };
    kalvo::SetSalvageSpillBudgetForTests(64);
    const std::size_t one = run(1), many = run(64);
    kalvo::SetSalvageSpillBudgetForTests(0);
    ASSERT_GT(one, 0u) << "the plate's ghost grid is disputed";
    // (Settled all at once, 64 copies would hold 64 times as many.)
    EXPECT_LT(many, 8 * one) << one << " pieces held for one copy, " << many << " for 64";
}

// Settling the disputes of a large source takes seconds: the host is asked
// along the way (about once for every 1024 records read or claimed), and once
// it says stop, the settling ends without asking again.
TEST_F(SalvageTest, SettlingTheDisputesAsksTheHostAndStopsWhenTold)
{
    using namespace kalvo;
    using namespace kalvo::salvage;
    const Mesh plate = Plate(12, false);
    const Bytes records = plate.File();
    Bytes source = StlHeader(0);
    constexpr int kCopies = 32;
    for (int i = 0; i < kCopies; ++i)
        source.insert(source.end(), records.begin() + 84, records.end());
    WriteFile(src, source);
    const std::uint64_t facets = kCopies * plate.facets.size();

    struct Host {
        std::uint64_t asked = 0, stopAt = 0;  // 0: never stop
        static std::int32_t Callback(std::uint32_t message, std::uintptr_t, void* context)
        {
            auto* self = static_cast<Host*>(context);
            return message == EM_QUERY_ABORT && ++self->asked == self->stopAt ? 1 : 0;
        }
    };
    // Two grids 4 bytes apart over the whole source, in stretches of 8 records.
    const auto settle = [&](Host& host, CStretchList& kept) {
        CFileEx file;
        EXPECT_TRUE(file.Open(U16(src).c_str(), CFile::modeRead | CFile::shareDenyWrite));
        CSourceWindow window(file);
        CEdgeCensus census, vertexCensus;
        CFileProfile profile;
        SourceFacts facts;
        CGridRuns runs(census, vertexCensus, profile, facts);
        CCountedOffsets counted;
        const ScanEvidence evidence{census, vertexCensus, profile, runs, counted, false, 0};
        CStretchSorter all;
        for (std::uint64_t k = 0; k + 8 <= facets; k += 8)
            for (std::uint64_t shift : {0, 4})
                if (84 + shift + kRec(k + 8) <= source.size())
                    all.Add(Stretch{84 + shift + kRec(k), 8, facets});
        CCommunicator comm(&Host::Callback, &host);
        return SettleDisputes(all, window, evidence, comm, kept);
    };

    Host whole;
    CStretchList wholeKept;
    ASSERT_TRUE(settle(whole, wholeKept));
    std::uint64_t keptRecords = 0;
    wholeKept.ForEach([&](const Stretch& s) {
        keptRecords += s.count;
        return true;
    });
    EXPECT_GT(keptRecords, facets / 2) << "each disputed record goes to one grid";
    EXPECT_GE(whole.asked, 2 * facets / 1024) << "both grids' records are read and claimed";

    Host stopped;
    stopped.stopAt = whole.asked / 2;
    CStretchList stoppedKept;
    EXPECT_FALSE(settle(stopped, stoppedKept));
    EXPECT_EQ(stopped.asked, stopped.stopAt);
}

// A census that grows (giving back the old table's slots as it moves them)
// counts exactly what one as large from the start counts, up to and past
// being full.
TEST(SalvageCensus, GrowingCountsWhatStartingAtTheLargestSizeCounts)
{
    constexpr std::size_t kMax = std::size_t(1) << 18;  // (the last two doublings: mapped tables)
    kalvo::salvage::CEdgeCensus grown(kMax), started(kMax, kMax);
    EXPECT_EQ(started.Slots(), kMax);
    std::mt19937_64 rng(17);
    std::vector<std::uint64_t> keys;
    for (std::size_t i = 0; i < kMax; ++i)  // more keys than three quarters of the slots
        keys.push_back(rng() | (i == 0 ? 0 : 1));
    for (int round = 0; round < 3; ++round)  // counts of 1, 2 and 3 for what fits
        for (std::size_t i = 0; i < keys.size(); i += 1 + round)
            for (auto* census : {&grown, &started})
                census->Add(keys[i]);
    EXPECT_TRUE(grown.Full());
    EXPECT_TRUE(started.Full());
    EXPECT_EQ(grown.Slots(), kMax);
    std::size_t counted = 0;
    for (std::uint64_t key : keys) {
        ASSERT_EQ(grown.Count(key), started.Count(key)) << key;
        counted += grown.Count(key) != 0 ? 1 : 0;
    }
    EXPECT_EQ(counted, kMax / 4 * 3) << "a full census counts no new key";
}

// The records in doubt the verdict drops are held in sorted, delta-coded
// blocks, merged as the writer goes up through the source: every query sees
// exactly what a sorted list holds in its range, across blocks and repeats,
// where ranges overlap, and where a query goes back.
TEST(SalvagePositionSet, QueriesSeeWhatASortedListHolds)
{
    std::mt19937_64 rng(7);
    kalvo::salvage::CPositionSet set;
    std::vector<std::uint64_t> all;
    for (int i = 0; i < 200000; ++i) {  // three blocks and part of a fourth
        const std::uint64_t at = 84 + rng() % 5000000;
        for (int copies = i % 7 == 0 ? 2 : 1; copies > 0; --copies) {
            all.push_back(at);
            set.Add(at);
        }
    }
    set.Finish();
    std::sort(all.begin(), all.end());
    const auto expect = [&](std::uint64_t from, std::uint64_t to) {
        std::vector<std::uint64_t> got;
        set.ForEachIn(from, to, [&](std::uint64_t at) {
            got.push_back(at);
            return true;
        });
        const std::vector<std::uint64_t> want(std::lower_bound(all.begin(), all.end(), from),
                                              std::lower_bound(all.begin(), all.end(), to));
        EXPECT_EQ(got, want) << "[" << from << ", " << to << ")";
    };
    for (std::uint64_t from = 0; from < 5100000; from += 37000)
        expect(from, from + 50000);
    expect(1000, 400000);
    expect(0, 6000000);
    expect(4999000, 4999000);
    // A query stopped at its first position leaves the rest for the next.
    std::uint64_t first = 0;
    set.ForEachIn(2000000, 2100000, [&](std::uint64_t at) {
        first = at;
        return false;
    });
    EXPECT_EQ(first, *std::lower_bound(all.begin(), all.end(), 2000000u));
    expect(2000000, 2100000);
}

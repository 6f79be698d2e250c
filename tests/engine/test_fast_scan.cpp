// The engine's scan against the literal one, step by step through the same
// reader: four 12-byte reads per candidate, a step back after every reject,
// the literal flag-reading facet test. Any difference in bytes, messages or
// abort questions is a fault of the fast path.
#include "Communicator.h"
#include "FacetBatch.h"
#include "FacetTest.h"
#include "FileEx.h"
#include "reference_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>

using namespace enginetest;
using kalvo::CFile;
using kalvo::CFileEx;

namespace {

struct LiteralResult {
    Bytes target;
    std::vector<Event> events;
};

// The whole job as written, reading through CFileEx exactly as the rules say.
LiteralResult LiteralJob(const std::string& path, float epsilon, std::uint64_t stopAtQuestion)
{
    LiteralResult r;
    ReferenceEvents out{r.events};
    const auto progress = [&](std::uint8_t p) { out.Progress(p); };
    const auto countLine = [&](std::uint32_t n) { out.CountLine(n); };
    progress(0);
    r.events.push_back({EM_SOURCE_FILE, 0, U16(path)});
    CFileEx source;
    if (!source.Open(U16(path).c_str(), CFile::modeRead | CFile::shareDenyWrite))
        throw std::runtime_error("cannot open " + path);
    r.target.assign(84, 0);
    source.Read(r.target.data(), 80);
    const std::uint64_t total = source.GetLength();
    source.Seek(0, CFile::begin);
    std::uint32_t count = 0;
    std::uint64_t questions = 0;
    for (;;) {
        r.events.push_back({EM_QUERY_ABORT});
        if (++questions == stopAtQuestion)
            break;
        const std::uint64_t p = source.GetPosition();
        unsigned char rec[50];
        if (source.Read(rec, 12) < 12 || source.Read(rec + 12, 12) < 12 || source.Read(rec + 24, 12) < 12
            || source.Read(rec + 36, 12) < 12)
            break;
        if (LiteralFacetPasses(rec, epsilon)) {
            ++count;
            rec[48] = rec[49] = 0;
            source.Read(rec + 48, 2);
            r.target.insert(r.target.end(), rec, rec + 50);
            if (count % 1000 == 0)
                countLine(count);
        } else {
            source.Seek(static_cast<std::int64_t>(p + 1), CFile::begin);
        }
        if (total != 0)
            progress(
                static_cast<std::uint8_t>(static_cast<unsigned>(double(source.GetPosition()) * 100.0 / double(total))));
    }
    if (count % 1000 != 0)
        countLine(count);
    r.events.push_back({EM_LOG, 0, u"Final data processing."});
    for (int i = 0; i < 4; ++i)
        r.target[80 + i] = static_cast<unsigned char>(count >> (8 * i));
    r.events.push_back({EM_FACET_COUNT, count});
    progress(100);
    return r;
}

// A damaged file: runs of records (some with near-miss or wrong normals),
// garbage, zero runs, copies of record fragments, a cut tail.
Bytes DamagedFile(std::mt19937& rng)
{
    Bytes out = StlHeader(static_cast<std::uint32_t>(rng()));
    const int pieces = 5 + static_cast<int>(rng() % 30);
    for (int i = 0; i < pieces; ++i) {
        switch (rng() % 6) {
        case 0:
        case 1: {
            const Mesh m = RandomMesh(1 + rng() % 400, static_cast<unsigned>(rng()));
            for (Facet f : m.facets) {
                if (rng() % 20 == 0)
                    f.n[rng() % 3] = std::nextafter(f.n[rng() % 3], 2.0f);
                if (rng() % 50 == 0)
                    f.n[rng() % 3] += 1e-6f;
                AppendRecord(out, f);
            }
            break;
        }
        case 2: {
            const std::size_t n = rng() % 5000;
            for (std::size_t k = 0; k < n; ++k)
                out.push_back(static_cast<unsigned char>(rng()));
            break;
        }
        case 3: out.insert(out.end(), rng() % 9000, 0); break;
        case 4:
            if (out.size() > 200) {  // a fragment of what came before
                const std::size_t from = rng() % (out.size() - 100);
                const std::size_t len = 1 + rng() % 99;
                out.insert(out.end(), out.begin() + static_cast<std::ptrdiff_t>(from),
                           out.begin() + static_cast<std::ptrdiff_t>(from + len));
            }
            break;
        default: out.insert(out.end(), 1 + rng() % 7, static_cast<unsigned char>(rng())); break;
        }
    }
    if (rng() % 2)
        out.erase(out.end() - static_cast<std::ptrdiff_t>(std::min<std::size_t>(out.size(), rng() % 60)), out.end());
    return out;
}

// Up to maxSpots - 1 small unreadable spots in the file at path (size bytes),
// some smaller than a sector: which bytes read as zeros then depends on where
// each window refill starts. (Inside a FaultScope.)
void PlantUnreadableSpots(std::mt19937& rng, const std::string& path, std::size_t size, unsigned maxSpots)
{
    FaultyOs::watchedPath = path;
    FaultyOs::sectorSize = rng() % 2 ? 512 : 4096;
    const int spots = static_cast<int>(rng() % maxSpots);
    for (int i = 0; i < spots; ++i) {
        const std::uint64_t at = rng() % (size + 1);
        FaultyOs::badRanges.push_back({at, at + 1 + rng() % 700});
    }
}

TEST(FastScan, MatchesTheLiteralScanOnDamagedFilesWithUnreadableSectors)
{
    TempDir dir;
    const std::string src = dir.File("damaged.stl"), dst = dir.File("fixed.stl");
    std::mt19937 rng(424242);
    const float epsilons[] = {1e-6f, 1e-5f, 1e-3f, 0.5f, 1e30f, -1e-3f, 1e-40f};
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        const Bytes file = DamagedFile(rng);
        WriteFile(src, file);
        FaultScope faults;
        PlantUnreadableSpots(rng, src, file.size(), 4);
        const float eps = epsilons[rng() % std::size(epsilons)];
        const std::uint64_t stopAt = rng() % 4 == 0 ? 1 + rng() % (file.size() + 90) : 0;
        char text[32];
        std::snprintf(text, sizeof text, "%.9g", static_cast<double>(eps));
        const std::u16string epsText(text, text + std::strlen(text));
        ASSERT_EQ(kalvo::ParseEpsilon(epsText.c_str()), eps);

        const LiteralResult literal = LiteralJob(src, eps, stopAt);
        const JobResult fast = Repair(src, dst, epsText, [&](std::uint64_t q) { return q == stopAt; });
        ASSERT_EQ(ReadFile(dst), literal.target);
        ASSERT_EQ(fast.recorder.events, literal.events);
    }
}

TEST(FastScan, VectorPrefilterEqualsThePortableOneAndNeverRejectsAPass)
{
    std::mt19937 rng(99);
    Bytes buffer(64 + 48 + 64);
    for (float eps : {1e-6f, 1e-3f, 0.3f, 2.0f, 1e30f}) {
        const kalvo::NormalPrefilter filter(eps);
        for (int round = 0; round < 4500; ++round) {
            // Random bytes; records at random offsets; or floats at the edges
            // of the exponent ranges the vector filter reads first, NaNs and
            // infinities among them, at any byte alignment.
            for (auto& b : buffer)
                b = static_cast<unsigned char>(rng());
            if (round % 3 == 2) {
                static const float edges[] = {0.0f,
                                              0.49999997f,
                                              0.5f,
                                              0.5773f,
                                              0.8f,
                                              1.0f,
                                              1.0000001f,
                                              1.9999999f,
                                              2.0f,
                                              3.0f,
                                              1e-40f,
                                              std::numeric_limits<float>::infinity(),
                                              std::numeric_limits<float>::quiet_NaN()};
                // Sparse edges among small values, or edges everywhere.
                const unsigned sparseness = rng() % 2 ? 8 : 1;
                const std::size_t shift = rng() % 4;
                for (std::size_t at = shift; at + 4 <= buffer.size(); at += 4) {
                    const float magnitude = rng() % sparseness == 0 ? edges[rng() % std::size(edges)] : 0.01f;
                    const float v = (rng() % 2 ? -1.0f : 1.0f) * magnitude;
                    std::memcpy(buffer.data() + at, &v, sizeof v);
                }
            } else if (round % 3 == 1) {
                const Bytes rec = RecordBytes(RandomMesh(1, static_cast<unsigned>(rng())).facets[0]);
                std::copy(rec.begin(), rec.end(), buffer.begin() + static_cast<std::ptrdiff_t>(rng() % 64));
            }
            const unsigned n = 1 + rng() % 64;
            const std::uint64_t vector = filter.Mask(buffer.data(), n);
            ASSERT_EQ(vector, filter.MaskPortable(buffer.data(), n));
            ASSERT_EQ(filter.FirstMayPass(buffer.data(), n), vector == 0 ? n : std::uint64_t(__builtin_ctzll(vector)));
            for (unsigned k = 0; k < n; ++k) {
                ASSERT_EQ((vector >> k) & 1, filter.MayPass(buffer.data() + k) ? 1u : 0u);
                if (LiteralFacetPasses(buffer.data() + k, eps)) {
                    ASSERT_TRUE(filter.MayPass(buffer.data() + k)) << "a passing candidate was filtered out";
                }
            }
        }
    }
}

// A facet whose unit normal has three, two or one sizeable components (near
// a diagonal, a face diagonal or an axis, the axes in any order), with each
// stored component moved by up to epsilon, outwards or inwards: the stored
// normal's length is then as far from 1 as a pass allows.
Bytes EdgeOfEpsilon(std::mt19937& rng, float eps)
{
    Facet f{};
    std::uniform_real_distribution<float> jitter(-1e-3f, 1e-3f);
    static const float corners[3][3][3] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},   // normal along (1, 1, 1)
                                           {{1, 0, 0}, {1, 1, 0}, {0, 0, 1}},   // along (1, 0, 1)
                                           {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};  // along (0, 0, 1)
    const auto& kind = corners[rng() % 3];
    int axes[3] = {0, 1, 2};
    std::shuffle(std::begin(axes), std::end(axes), rng);
    float* vertices[3] = {f.v1, f.v2, f.v3};
    for (int v = 0; v < 3; ++v)
        for (int i = 0; i < 3; ++i)
            vertices[v][axes[i]] = kind[v][i] + jitter(rng);
    ExactNormal(f);
    const bool outwards = rng() % 2;
    for (float& x : f.n) {
        // The last float whose rounded distance from u is still epsilon or less.
        const float u = x;
        const float towards = (u > 0) == outwards ? 2.0f : -2.0f;
        float y = u + std::copysign(eps * (1.0f - 0x1p-20f), towards);
        while (std::fabs(y - u) > eps)
            y = std::nextafter(y, u);
        for (int step = 0; step < 64 && std::fabs(std::nextafter(y, towards) - u) <= eps; ++step)
            y = std::nextafter(y, towards);
        x = y;
    }
    return RecordBytes(f);
}

// Anything the scan's first look lets through it must let through, wherever a
// pass lies in the block, and the first candidate it allows is the first one
// the portable mask allows, over long blocks too.
TEST(FastScan, FirstLookKeepsEveryPassAtTheEdgeOfEpsilon)
{
    std::mt19937 rng(4711);
    for (float eps : {1e-6f, 1e-4f, 1e-2f, 0.2f, 0.7f}) {
        const kalvo::NormalPrefilter filter(eps);
        unsigned passes = 0;
        for (int round = 0; round < 400; ++round) {
            Bytes buffer(2000 + 48);
            // Zeros, random bytes, or floats at the edges of what the first
            // look reads of them, at any alignment.
            for (auto& b : buffer)
                b = round % 3 == 0 ? 0 : static_cast<unsigned char>(rng());
            if (round % 3 == 2) {
                static const float edges[]
                    = {0.03125f, 0.0312f, 0.0946f,    0.49999997f, 0.5f,       0.5773f, 0.98828125f, 0.9882812f, 0.99f,
                       1.0f,     1.001f,  1.0078125f, 1.0078124f,  1.9999999f, 2.0f,    0.0f,        1e-40f};
                const std::size_t shift = rng() % 4;
                for (std::size_t i = shift; i + 4 <= buffer.size(); i += 4) {
                    const float v = (rng() % 2 ? -1.0f : 1.0f) * edges[rng() % std::size(edges)];
                    std::memcpy(buffer.data() + i, &v, sizeof v);
                }
            }
            const std::size_t at = rng() % 2000;
            const Bytes rec = EdgeOfEpsilon(rng, eps);
            std::copy(rec.begin(), rec.end(), buffer.begin() + static_cast<std::ptrdiff_t>(at));
            const bool pass = LiteralFacetPasses(buffer.data() + at, eps);
            passes += pass;
            if (pass) {
                ASSERT_TRUE(filter.MayPass(buffer.data() + at)) << eps << " at " << at;
            }
            const std::uint64_t n = 1 + rng() % 2000;
            std::uint64_t first = n;
            for (std::uint64_t k = 0; k < n && first == n; k += 64) {
                const std::uint64_t mask
                    = filter.MaskPortable(buffer.data() + k, static_cast<unsigned>(std::min<std::uint64_t>(64, n - k)));
                if (mask != 0)
                    first = k + static_cast<unsigned>(__builtin_ctzll(mask));
            }
            for (unsigned level = 0; level < kalvo::NormalPrefilter::FirstMayPassLevels(); ++level)
                ASSERT_EQ(filter.FirstMayPassAt(level, buffer.data(), n), first)
                    << eps << " n " << n << " way " << level;
        }
        EXPECT_GT(passes, 100u) << "too few records pass at " << eps << " to show anything";
    }
}

// Eight and sixteen records on the grid at once, against the four-at-a-time test and the
// literal one: exact records, stored normals a few steps off, numbers that are
// NaN, infinite, subnormal or zero, degenerate facets, vertices whose cross
// product overflows or underflows, and plain random bytes.
TEST(FastScan, EightAndSixteenRecordsAtOnceGiveTheLiteralTestsResults)
{
    std::mt19937 rng(2024);
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              1e-40f,
                              std::numeric_limits<float>::denorm_min(),
                              -std::nextafter(std::numeric_limits<float>::min(), 0.0f),
                              -0.0f,
                              0.0f,
                              std::numeric_limits<float>::max(),
                              std::numeric_limits<float>::min(),
                              1e-20f,
                              1e30f};
    unsigned passed = 0, failed = 0;
    for (float eps : {1e-6f, 1e-3f, 0.5f, 1e30f, -1e-3f, 1e-40f}) {
        for (int round = 0; round < 1500; ++round) {
            Bytes buffer(16 * 50 + 16);
            for (int k = 0; k < 16; ++k) {
                Facet f = RandomFacet(rng);
                float* numbers = f.n;  // n, v1, v2, v3 lie one after the other
                switch (rng() % 7) {
                case 0: break;
                case 1: {
                    float& x = f.n[rng() % 3];
                    for (int steps = static_cast<int>(rng() % 7) - 3; steps != 0; steps += steps > 0 ? -1 : 1)
                        x = std::nextafter(x, steps > 0 ? 2.0f : -2.0f);
                    break;
                }
                case 2: f.n[rng() % 3] += (rng() % 2 ? 1.0f : -1.0f) * eps; break;
                case 3: numbers[rng() % 12] = specials[rng() % std::size(specials)]; break;
                case 4: std::memcpy(f.v2, f.v1, sizeof f.v1); break;
                case 5: {
                    const float scale = rng() % 2 ? 1e18f : 1e-18f;
                    for (int i = 3; i < 12; ++i)
                        numbers[i] *= scale;
                    ExactNormal(f);
                    break;
                }
                default:
                    for (int i = 0; i < 12; ++i) {
                        const std::uint32_t bits = static_cast<std::uint32_t>(rng());
                        std::memcpy(&numbers[i], &bits, 4);
                    }
                    break;
                }
                const Bytes rec = RecordBytes(f);
                std::copy(rec.begin(), rec.end(), buffer.begin() + 50 * k);
            }
            const unsigned wide = kalvo::FacetPasses8(buffer.data(), eps);
            ASSERT_EQ(wide, kalvo::FacetPasses8Portable(buffer.data(), eps)) << eps;
            const unsigned wider = kalvo::FacetPasses16(buffer.data(), eps);
            ASSERT_EQ(wider, kalvo::FacetPasses16Portable(buffer.data(), eps)) << eps;
            ASSERT_EQ(wider & 0xFF, wide) << eps;
            for (int k = 0; k < 16; ++k) {
                const bool literal = LiteralFacetPasses(buffer.data() + 50 * k, eps);
                ASSERT_EQ((wider >> k) & 1, literal ? 1u : 0u) << "record " << k << " at " << eps;
                (literal ? passed : failed) += 1;
            }
        }
    }
    EXPECT_GT(passed, 10000u);
    EXPECT_GT(failed, 10000u);
}

// Runs of thousands of records, across windows and count lines, cut by junk,
// zeros and records that just miss, with unreadable spots.
Bytes LongRunsFile(std::mt19937& rng)
{
    Bytes out = StlHeader(static_cast<std::uint32_t>(rng()));
    const int pieces = 2 + static_cast<int>(rng() % 5);
    for (int i = 0; i < pieces; ++i) {
        Mesh m = RandomMesh(500 + rng() % 3000, static_cast<unsigned>(rng()));
        for (Facet& f : m.facets) {
            if (rng() % 400 == 0)
                f.n[rng() % 3] = std::nextafter(f.n[rng() % 3], 2.0f);
            if (rng() % 900 == 0)
                f.n[0] = f.n[1] = f.n[2] = 0.0f;
            AppendRecord(out, f);
        }
        switch (rng() % 3) {
        case 0: {
            const Bytes junk = Garbage(1 + rng() % 3000, static_cast<unsigned>(rng()));
            out.insert(out.end(), junk.begin(), junk.end());
            break;
        }
        case 1: out.insert(out.end(), 1 + rng() % 9000, 0); break;
        default: out.insert(out.end(), 1 + rng() % 49, static_cast<unsigned char>(rng())); break;
        }
    }
    if (rng() % 2)
        out.erase(out.end() - static_cast<std::ptrdiff_t>(std::min<std::size_t>(out.size(), rng() % 60)), out.end());
    return out;
}

struct FlagRun {
    Bytes target;
    std::vector<Event> events;
};

// A job in the lane of a host with its own stop flag; onEvent sees each message.
FlagRun OwnFlagJob(const std::string& src, const std::string& dst, const std::u16string& eps,
                   const volatile std::int32_t* flag, std::function<void(const Event&)> onEvent = {})
{
    struct Context {
        Recorder recorder;
        std::function<void(const Event&)> onEvent;
    } context{{}, std::move(onEvent)};
    const EngineCallback callback = [](std::uint32_t message, std::uintptr_t param, void* c) -> std::int32_t {
        auto* ctx = static_cast<Context*>(c);
        Recorder::Callback(message, param, &ctx->recorder);
        if (ctx->onEvent)
            ctx->onEvent(ctx->recorder.events.back());
        return 0;
    };
    fixtures::JobEx job(U16(src), U16(dst), KALVO_MODE_STRICT, callback, &context);
    job.Epsilon(eps).StopFlag(flag);
    job.Run();
    return {ReadFile(dst), context.recorder.events};
}

// Without a question per candidate the scan keeps runs of records many at a
// time; bytes and messages must still be the literal scan's.
TEST(FastScan, OwnStopFlagLaneMatchesTheLiteralScan)
{
    TempDir dir;
    const std::string src = dir.File("damaged.stl"), dst = dir.File("fixed.stl");
    std::mt19937 rng(8080);
    const float epsilons[] = {1e-6f, 1e-5f, 1e-3f, 0.5f, 1e30f};
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const Bytes file = round % 3 == 0 ? DamagedFile(rng) : LongRunsFile(rng);
        WriteFile(src, file);
        FaultScope faults;
        PlantUnreadableSpots(rng, src, file.size(), 3);
        const float eps = epsilons[rng() % std::size(epsilons)];
        char text[32];
        std::snprintf(text, sizeof text, "%.9g", static_cast<double>(eps));
        const std::u16string epsText(text, text + std::strlen(text));

        const LiteralResult literal = LiteralJob(src, eps, 0);
        const std::int32_t never = 0;
        const FlagRun fast = OwnFlagJob(src, dst, epsText, &never);
        ASSERT_EQ(fast.target, literal.target);
        ASSERT_EQ(fast.events, WithoutQuestions(literal.events));
    }
}

// A flag set while the host is told something stops the scan before the next
// candidate: after the count line for 2000 records, or the first 37 %, the
// target holds exactly the records before that point.
TEST(FastScan, OwnStopFlagStopsRightAfterTheMessageThatSetIt)
{
    TempDir dir;
    const std::string src = dir.File("intact.stl"), dst = dir.File("fixed.stl");
    const Mesh mesh = RandomMesh(5000, 99);
    const Bytes file = mesh.File();
    WriteFile(src, file);
    std::uint32_t atPercent = 0;
    for (std::uint32_t k = 1; k <= 5000 && atPercent == 0; ++k)
        if (static_cast<unsigned>(double(84 + 50 * k) * 100.0 / double(file.size())) >= 37)
            atPercent = k;
    struct Case {
        std::uint32_t message;
        std::uint32_t number;  // the percent, or the how-manieth count line
        std::uint32_t kept;
    };
    for (const Case c : {Case{EM_LOG, 2, 2000}, Case{EM_PROGRESS, 37, atPercent}}) {
        std::int32_t flag = 0;
        std::uint32_t lines = 0;
        const FlagRun run = OwnFlagJob(src, dst, u"1e-6", &flag, [&](const Event& e) {
            if (e.message == EM_LOG)
                ++lines;
            if (e.message == c.message && (c.message == EM_LOG ? lines : e.number) == c.number)
                __atomic_store_n(&flag, 1, __ATOMIC_RELAXED);
        });
        ASSERT_EQ(run.target.size(), 84u + 50u * c.kept) << c.message;
        EXPECT_TRUE(std::equal(run.target.begin() + 84, run.target.end(), file.begin() + 84));
        std::uint32_t stored = 0;
        std::memcpy(&stored, run.target.data() + 80, 4);
        EXPECT_EQ(stored, c.kept);
    }
}

}  // namespace

namespace {

// A record across the end of the first window whose last number is +0: where
// the file ends before its last byte, the short read ends the scan and the
// record is not kept, however the bytes on both sides of the window's end
// are put together; where the file holds all 48 bytes it is kept, with zeros
// for the attribute bytes the file lacks.
TEST(FastScan, ARecordAcrossAWindowsEndCutByTheEndOfTheFile)
{
    TempDir dir;
    const std::string src = dir.File("cut.stl"), dst = dir.File("fixed.stl");
    std::mt19937 rng(77);
    Facet f = RandomFacet(rng);
    f.v3[2] = 0.0f;
    ExactNormal(f);
    const Bytes record = RecordBytes(f);
    ASSERT_EQ(record[47], 0);
    constexpr std::size_t kAt = 65536 - 20;  // the first window holds bytes 0 to 65535
    for (std::size_t cut : {47u, 48u, 49u, 50u}) {
        SCOPED_TRACE(cut);
        Bytes file = StlHeader(1);
        file.resize(kAt, 0);
        file.insert(file.end(), record.begin(), record.begin() + static_cast<std::ptrdiff_t>(cut));
        WriteFile(src, file);
        const LiteralResult literal = LiteralJob(src, 1e-6f, 0);
        const std::int32_t never = 0;
        const FlagRun fast = OwnFlagJob(src, dst, u"1e-6", &never);
        EXPECT_EQ(fast.target, literal.target);
        EXPECT_EQ(fast.events, WithoutQuestions(literal.events));
        EXPECT_EQ(literal.target.size(), cut < 48 ? 84u : 134u);
    }
}

}  // namespace

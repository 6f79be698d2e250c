// Scan throughput of whole repair jobs through RunRepairJob, and of both modes
// through RunRepairJobEx with the host's stop flag, in MB of source per second,
// next to the page-cache read rate of the same file in the same run.
//
// Inputs are generated once into $KALVO_BENCH_DIR (default: a folder under the
// system's temporary directory) and read from the page cache. The fixed file
// goes to $KALVO_BENCH_OUT (default /dev/shm, memory like the page cache but
// without the disk writeback that would make later runs wait on earlier ones).
#include "common/JobBlock.h"
#include "fixtures/Job.h"
#include "fixtures/Stl.h"
#include "kalvo/kalvo.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
constexpr std::size_t kFacets = 2'000'000;       // about 100 MB of records
constexpr std::size_t kPlainSize = 100'000'000;  // zero and random inputs

fs::path BenchDir()
{
    const char* env = std::getenv("KALVO_BENCH_DIR");
    fs::path dir = env && *env ? fs::path(env) : fs::temp_directory_path() / "kalvo-bench";
    fs::create_directories(dir);
    return dir;
}

void WriteAll(const fs::path& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Facet records whose stored normal is exactly the one the engine computes: a
// soup of unrelated facets, no edge shared.
std::vector<unsigned char> IntactRecords()
{
    const fixtures::Bytes records = fixtures::Records(fixtures::RandomFacets(kFacets, 42, 50.0f, false));
    return std::vector<unsigned char>(records.begin(), records.end());
}

std::vector<unsigned char> Header(std::uint32_t count)
{
    const fixtures::Bytes header = fixtures::Header("kalvo benchmark mesh", count);
    return std::vector<unsigned char>(header.begin(), header.end());
}

// A closed, welded mesh as exporters write one: a torus grid of 2,000,000
// facets, every edge in two of them, every vertex written the same way each
// time, exact normals. Salvage mode weighs such a file quite unlike a soup.
std::vector<unsigned char> MeshFile()
{
    constexpr int kRings = 1000, kSides = static_cast<int>(kFacets / 2 / kRings);
    const auto at = [](int i, int j, float* p) {
        const double u = 2 * M_PI * (i % kRings) / kRings, t = 2 * M_PI * (j % kSides) / kSides;
        p[0] = static_cast<float>(120.5 + (80.0 + 30.0 * std::cos(t)) * std::cos(u));
        p[1] = static_cast<float>(-13.25 + (80.0 + 30.0 * std::cos(t)) * std::sin(u));
        p[2] = static_cast<float>(47.0 + 30.0 * std::sin(t));
    };
    std::vector<unsigned char> file = Header(kFacets);
    file.reserve(fixtures::kHeaderSize + fixtures::kRecordSize * kFacets);
    const auto add = [&](int i0, int j0, int i1, int j1, int i2, int j2) {
        fixtures::Facet f;
        at(i0, j0, f.v[0]);
        at(i1, j1, f.v[1]);
        at(i2, j2, f.v[2]);
        fixtures::SetExactNormal(f);
        fixtures::AppendRecord(file, f);
    };
    for (int i = 0; i < kRings; ++i)
        for (int j = 0; j < kSides; ++j) {
            add(i, j, i + 1, j, i + 1, j + 1);
            add(i, j, i + 1, j + 1, i, j + 1);
        }
    return file;
}

struct Inputs {
    fs::path intact, zeros, random, garbage, mesh;
};

const Inputs& GetInputs()
{
    static const Inputs inputs = [] {
        const fs::path dir = BenchDir();
        Inputs in{dir / "intact.stl", dir / "zeros.bin", dir / "random.bin", dir / "garbage.stl", dir / "mesh.stl"};
        const bool ready = fs::exists(in.intact) && fs::exists(in.zeros) && fs::exists(in.random)
            && fs::exists(in.garbage) && fs::exists(in.mesh) && fs::file_size(in.zeros) == kPlainSize;
        if (!ready) {
            const std::vector<unsigned char> records = IntactRecords();
            std::vector<unsigned char> file = Header(kFacets);
            file.insert(file.end(), records.begin(), records.end());
            WriteAll(in.intact, file);
            // The same records with 7 garbage bytes after every 1000th.
            std::vector<unsigned char> damaged = Header(kFacets);
            std::mt19937 rng(7);
            for (std::size_t i = 0; i < kFacets; ++i) {
                damaged.insert(damaged.end(), records.begin() + 50 * i, records.begin() + 50 * (i + 1));
                if (i % 1000 == 999)
                    for (int k = 0; k < 7; ++k)
                        damaged.push_back(static_cast<unsigned char>(rng()));
            }
            WriteAll(in.garbage, damaged);
            WriteAll(in.zeros, std::vector<unsigned char>(kPlainSize, 0));
            std::vector<unsigned char> noise(kPlainSize);
            std::mt19937_64 r64(1);
            for (std::size_t i = 0; i + 8 <= noise.size(); i += 8) {
                const std::uint64_t x = r64();
                std::memcpy(&noise[i], &x, 8);
            }
            WriteAll(in.random, noise);
            WriteAll(in.mesh, MeshFile());
        }
        return in;
    }();
    return inputs;
}

std::atomic<bool> g_stop{false};

std::int32_t Callback(std::uint32_t message, std::uintptr_t, void*)
{
    if (message == EM_QUERY_ABORT)
        return g_stop.load(std::memory_order_relaxed) ? 1 : 0;
    return 0;
}

std::u16string U16(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

fs::path OutputDir()
{
    const char* env = std::getenv("KALVO_BENCH_OUT");
    if (env && *env)
        return env;
    std::error_code ec;
    return fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : BenchDir();
}

void RunJob(benchmark::State& state, const fs::path& source, EngineCallback callback = &Callback)
{
    const std::u16string src = U16(source.string());
    const fs::path out = OutputDir() / "kalvo-bench_fixed.stl";
    const std::u16string dst = U16(out.string());
    const std::u16string eps = u"1e-6";
    TOptionsStruct options{};
    options.wLangID = 1033;
    options.lpszEpsilon = eps.c_str();
    RepairJob job{src.c_str(), &options, 0, dst.c_str(), callback, nullptr};
    const std::uint64_t size = fs::file_size(source);
    for (auto _ : state) {
        const auto block = common::ScrambleJobBlock(job, RepairJobKey);
        benchmark::DoNotOptimize(RunRepairJob(block.data()));
    }
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(size) * static_cast<double>(state.iterations()),
                                                benchmark::Counter::kIsRate);
    fs::remove(out);
}

// The second entry with the host's own stop flag, as meshwright runs it: no abort
// questions; strict or salvage mode.
void RunJobEx(benchmark::State& state, const fs::path& source, std::uint32_t mode)
{
    const fs::path out = OutputDir() / "kalvo-bench_fixed.stl";
    static const std::int32_t stop = 0;
    fixtures::JobEx job(U16(source.string()), U16(out.string()), mode, &Callback);
    job.StopFlag(&stop);
    const std::uint64_t size = fs::file_size(source);
    for (auto _ : state)
        benchmark::DoNotOptimize(job.Run());
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(size) * static_cast<double>(state.iterations()),
                                                benchmark::Counter::kIsRate);
    fs::remove(out);
}

// What the page cache delivers: sequential 1 MiB reads of the same file, like cat.
void ReadFile(benchmark::State& state, const fs::path& source)
{
    std::vector<char> buffer(1 << 20);
    const std::uint64_t size = fs::file_size(source);
    for (auto _ : state) {
        const int fd = ::open(source.c_str(), O_RDONLY);
        while (::read(fd, buffer.data(), buffer.size()) > 0) {}
        ::close(fd);
    }
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(size) * static_cast<double>(state.iterations()),
                                                benchmark::Counter::kIsRate);
}

void BM_PageCacheRead(benchmark::State& s)
{
    ReadFile(s, GetInputs().intact);
}
void BM_PageCacheReadZeros(benchmark::State& s)
{
    ReadFile(s, GetInputs().zeros);
}
void BM_PageCacheReadRandom(benchmark::State& s)
{
    ReadFile(s, GetInputs().random);
}
void BM_PageCacheReadMesh(benchmark::State& s)
{
    ReadFile(s, GetInputs().mesh);
}

// What writing the fixed file of an intact input costs by itself: the same
// bytes written to the same place in the writer's chunk size.
void BM_PageCacheWrite(benchmark::State& state)
{
    const fs::path out = OutputDir() / "kalvo-bench_write.bin";
    const std::uint64_t size = fs::file_size(GetInputs().intact);
    std::vector<char> buffer(1 << 18, 'x');
    for (auto _ : state) {
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (std::uint64_t done = 0; done < size; done += buffer.size())
            if (::write(fd, buffer.data(),
                        static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), size - done)))
                < 0)
                break;
        ::close(fd);
    }
    fs::remove(out);
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(size) * static_cast<double>(state.iterations()),
                                                benchmark::Counter::kIsRate);
}

// The floor a host's callback sets on damaged data, where every byte offset is
// a candidate and costs one abort question: the same calls and nothing else,
// one per byte of a 100 MB input.
__attribute__((noinline)) std::uint64_t AskRepeatedly(EngineCallback cb, std::uint64_t n)
{
    std::uint64_t i = 0;
    while (i < n && cb(EM_QUERY_ABORT, 0, nullptr) == 0)
        ++i;
    return i;
}
void BM_AbortQuestionsOnly(benchmark::State& state)
{
    EngineCallback volatile cb = &Callback;
    for (auto _ : state)
        benchmark::DoNotOptimize(AskRepeatedly(cb, kPlainSize));
    state.counters["MB/s"] = benchmark::Counter(
        static_cast<double>(kPlainSize) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
// Silent jobs (no callback): the scan's own rate.
void BM_RepairZerosSilent(benchmark::State& s)
{
    RunJob(s, GetInputs().zeros, nullptr);
}
void BM_RepairRandomSilent(benchmark::State& s)
{
    RunJob(s, GetInputs().random, nullptr);
}
void BM_RepairIntact(benchmark::State& s)
{
    RunJob(s, GetInputs().intact);
}
void BM_RepairZeros(benchmark::State& s)
{
    RunJob(s, GetInputs().zeros);
}
void BM_RepairRandom(benchmark::State& s)
{
    RunJob(s, GetInputs().random);
}
void BM_RepairGarbageEvery1000(benchmark::State& s)
{
    RunJob(s, GetInputs().garbage);
}

// Both modes through the stop flag, each input next to its read rate: the
// facet soup, the welded mesh, zeros and random bytes.
void BM_StopFlagStrictIntact(benchmark::State& s)
{
    RunJobEx(s, GetInputs().intact, KALVO_MODE_STRICT);
}
void BM_StopFlagSalvageIntact(benchmark::State& s)
{
    RunJobEx(s, GetInputs().intact, KALVO_MODE_SALVAGE);
}
void BM_StopFlagStrictZeros(benchmark::State& s)
{
    RunJobEx(s, GetInputs().zeros, KALVO_MODE_STRICT);
}
void BM_StopFlagSalvageZeros(benchmark::State& s)
{
    RunJobEx(s, GetInputs().zeros, KALVO_MODE_SALVAGE);
}
void BM_StopFlagStrictRandom(benchmark::State& s)
{
    RunJobEx(s, GetInputs().random, KALVO_MODE_STRICT);
}
void BM_StopFlagSalvageRandom(benchmark::State& s)
{
    RunJobEx(s, GetInputs().random, KALVO_MODE_SALVAGE);
}
void BM_StopFlagStrictMesh(benchmark::State& s)
{
    RunJobEx(s, GetInputs().mesh, KALVO_MODE_STRICT);
}
void BM_StopFlagSalvageMesh(benchmark::State& s)
{
    RunJobEx(s, GetInputs().mesh, KALVO_MODE_SALVAGE);
}

BENCHMARK(BM_PageCacheRead)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_StopFlagStrictIntact)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_StopFlagSalvageIntact)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_PageCacheReadMesh)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_StopFlagStrictMesh)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_StopFlagSalvageMesh)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_PageCacheReadZeros)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_StopFlagStrictZeros)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_StopFlagSalvageZeros)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_PageCacheReadRandom)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_StopFlagStrictRandom)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_StopFlagSalvageRandom)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_PageCacheWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_RepairIntact)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_RepairGarbageEvery1000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_RepairZeros)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_RepairRandom)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_AbortQuestionsOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_RepairZerosSilent)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_RepairRandomSilent)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

}  // namespace

BENCHMARK_MAIN();

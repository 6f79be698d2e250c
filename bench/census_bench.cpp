// What the census of stored normals costs after a strict repair (tarq and
// meshwright read the whole source once more), next to the strict repair of
// the same file through RunRepairJob, both in MB of source per second.
//
// The input, 1 million facets (50 MB) of which three in four carry a zero,
// reversed or imprecise normal, is generated once into $KALVO_BENCH_DIR
// (default: a folder under the system's temporary directory) and read from
// the page cache; the fixed file goes to /dev/shm.
#include "StlCensus.h"
#include "kalvo/kalvo.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
constexpr std::size_t kFacets = 1'000'000;

fs::path Input()
{
    const char* env = std::getenv("KALVO_BENCH_DIR");
    const fs::path dir = env && *env ? fs::path(env) : fs::temp_directory_path() / "kalvo-bench";
    fs::create_directories(dir);
    const fs::path path = dir / "census_imperfect.stl";
    if (fs::exists(path) && fs::file_size(path) == 84 + 50 * kFacets)
        return path;
    std::vector<unsigned char> out(80, ' ');
    const std::uint32_t count = kFacets;
    out.insert(out.end(), reinterpret_cast<const unsigned char*>(&count),
               reinterpret_cast<const unsigned char*>(&count) + 4);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> coordinate(-50.0f, 50.0f);
    for (std::size_t i = 0; i < kFacets; ++i) {
        float v[9];
        for (float& x : v)
            x = coordinate(rng);
        const float e1[3] = {v[3] - v[0], v[4] - v[1], v[5] - v[2]};
        const float e2[3] = {v[6] - v[0], v[7] - v[1], v[8] - v[2]};
        float n[3] = {static_cast<float>(double(e1[1]) * e2[2] - double(e2[1]) * e1[2]),
                      static_cast<float>(double(e2[0]) * e1[2] - double(e1[0]) * e2[2]),
                      static_cast<float>(double(e1[0]) * e2[1] - double(e2[0]) * e1[1])};
        const float len
            = std::sqrt(static_cast<float>(double(n[1]) * n[1] + double(n[0]) * n[0] + double(n[2]) * n[2]));
        for (float& x : n)
            x = i % 4 == 2 ? 0.0f : (i % 4 == 3 ? -x / len : x / len + (i % 4 == 1 ? 1e-3f : 0.0f));
        unsigned char record[50] = {};
        std::memcpy(record, n, 12);
        std::memcpy(record + 12, v, 36);
        out.insert(out.end(), record, record + 50);
    }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    return path;
}

void BM_CensusOfTheWholeFile(benchmark::State& state)
{
    const std::string path = Input().string();
    meshwright::InspectOptions options;
    options.censusRecords = meshwright::kAllRecords;
    for (auto _ : state) {
        const meshwright::FileFacts facts = meshwright::InspectFile(path, options);
        if (facts.normals.sampled != kFacets)
            state.SkipWithError("the census did not count every record");
        benchmark::DoNotOptimize(facts.normals.exact);
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(84 + 50 * kFacets));
}

void BM_StrictRepairOfTheSameFile(benchmark::State& state)
{
    const std::string path = Input().string();
    const std::u16string source(path.begin(), path.end());
    const std::u16string target = u"/dev/shm/census_bench_fixed.stl";
    TOptionsStruct options{};
    options.wLangID = 0x0409;
    options.lpszEpsilon = u"1e-6";
    for (auto _ : state) {
        RepairJob job{source.c_str(), &options, 0, target.c_str(), nullptr, nullptr};
        unsigned char block[sizeof job];
        std::memcpy(block, &job, sizeof block);
        for (unsigned char& b : block)
            b ^= RepairJobKey;
        if (RunRepairJob(block) != 1)
            state.SkipWithError("the strict repair wrote nothing");
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(84 + 50 * kFacets));
    std::remove("/dev/shm/census_bench_fixed.stl");
}

BENCHMARK(BM_CensusOfTheWholeFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StrictRepairOfTheSameFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

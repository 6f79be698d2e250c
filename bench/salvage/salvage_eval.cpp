// salvage_eval: recall and precision of the strict and the salvage mode per kind
// of damage, on real binary STL files found under the given folders and on
// generated meshes.
//
//   recall    = original records recovered byte-exact / original records that
//               survived intact in the damaged file
//   precision = written records equal to an original record / records written
//   foreign   = salvage records written that equal no original record
//
// Usage: salvage_eval [--real DIR]... [--seeds N] [--first-seed S] [--write DIR] [--speed MB] [--no-generated] [--only
// NAME] [--kind KIND] [--explain] [--missed] [--lost]
//                     [--small] [--except KIND] [--min-recall PCT] [--max-foreign N] [--max-splices N]
//                     [--not-below-strict] [--max-below-strict N]
// (--write keeps the damaged files, and every original as NAME.orig; --only measures the meshes whose name holds NAME;
// --kind measures the damage kinds whose name holds KIND; --explain shows where the bytes of every foreign record came
// from;
// --missed shows where the survivors strict mode kept and salvage did not lie, and how far from the damage (--lost:
// every survivor salvage did not keep, with bytes changed in place counted as damage too, and every file short of
// its survivors or of strict mode's, not only the first twelve per kind);
// --small measures small generated meshes only; --except leaves out the kinds whose name holds KIND; the run fails
// (status 1) when a kind's salvage recall is below --min-recall, when more records equal to no original than
// --max-foreign are written in a kind other than deletions of 50 x n bytes (where no rule can tell every splice),
// when more than --max-splices are written there, or, with --not-below-strict, when salvage keeps fewer survivors
// of a file than strict mode does (with --max-below-strict, more than N fewer, summed over the files of every kind))
// Without --real, /usr/share is searched (e.g. after installing the Debian
// packages cura and assimp-testmodels).
#include "kalvo/kalvo.h"
#include "salvage_corpus.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>
#include <unordered_map>

using namespace salvagebench;
namespace fs = std::filesystem;

namespace {

struct ByteHash {
    std::size_t operator()(const Bytes& b) const
    {
        return std::hash<std::string_view>()({reinterpret_cast<const char*>(b.data()), b.size()});
    }
};

void WriteAll(const std::string& path, const Bytes& b)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

Bytes ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::u16string U16(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

std::int32_t Quiet(std::uint32_t, std::uintptr_t, void*)
{
    return 0;
}

// One job through the second entry; returns the fixed file's bytes and the time taken.
Bytes RunMode(std::uint32_t mode, const std::string& source, const std::string& target, double* seconds = nullptr)
{
    const std::u16string src = U16(source), dst = U16(target), eps = u"1e-6";
    KalvoJobOptions options{};
    // (The first version's record: the measure also runs against earlier engines.)
    options.StructSize = KALVO_JOB_OPTIONS_V1_SIZE;
    options.Version = 1;
    options.Mode = mode;
    options.wLangID = 1033;
    options.lpszEpsilon = eps.c_str();
    KalvoJobEx job{src.c_str(), &options, dst.c_str(), &Quiet, nullptr};
    const auto t0 = std::chrono::steady_clock::now();
    RunRepairJobEx(&job);
    if (seconds)
        *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return ReadAll(target);
}

constexpr double kFileRecallGoal = 99.9;  // per cent of a file's survivors

struct Tally {
    std::uint64_t files = 0, intact = 0, recovered = 0, written = 0, correct = 0, identical = 0;
    std::uint64_t belowStrict = 0;  // (salvage) survivors strict recovered and salvage did not, over the files
    // The lowest recall of one file, and the files below 99.9 %: an average
    // over many records hides a small file that lost a few.
    double worstFile = 100.0;
    std::uint64_t filesBelow = 0;
    void Add(const Tally& o)
    {
        worstFile = std::min(worstFile, o.worstFile);
        filesBelow += o.filesBelow;
        files += o.files;
        intact += o.intact;
        recovered += o.recovered;
        written += o.written;
        correct += o.correct;
        identical += o.identical;
        belowStrict += o.belowStrict;
    }
    double Recall() const { return intact ? 100.0 * recovered / intact : 100.0; }
    double Precision() const { return written ? 100.0 * correct / written : 100.0; }
};

bool g_explain = false;
std::string g_explaining;  // the damaged file whose foreign records are shown

// Where the bytes of a written record that equals no original came from: pieces
// of originals (record number and byte), zeroed or inserted bytes.
void ExplainForeign(const Originals& originals, const Damaged& d, const Bytes& r)
{
    const auto hit = std::search(d.bytes.begin(), d.bytes.end(), r.begin(), r.end());
    if (hit == d.bytes.end())
        return;
    const std::size_t p = static_cast<std::size_t>(hit - d.bytes.begin());
    std::printf("    %s: foreign at %zu:", g_explaining.c_str(), p);
    std::size_t k = 0;
    while (k < 50) {
        const std::int64_t o = d.origin[p + k];
        const bool same = o >= 0 && d.bytes[p + k] == originals.joined[static_cast<std::size_t>(o)];
        std::size_t e = k + 1;
        while (e < 50) {
            const std::int64_t oe = d.origin[p + e];
            const bool se = oe >= 0 && d.bytes[p + e] == originals.joined[static_cast<std::size_t>(oe)];
            if (se != same || (o < 0) != (oe < 0) || (o >= 0 && oe != o + static_cast<std::int64_t>(e - k)))
                break;
            ++e;
        }
        if (o < 0)
            std::printf(" [%zu,%zu) inserted", k, e);
        else if (!same)
            std::printf(" [%zu,%zu) changed", k, e);
        else
            std::printf(" [%zu,%zu) rec %lld+%lld", k, e, static_cast<long long>((o - 84) / 50),
                        static_cast<long long>((o - 84) % 50));
        k = e;
    }
    float f[12];
    std::memcpy(f, r.data(), 48);
    const double e1[3] = {double(f[6]) - f[3], double(f[7]) - f[4], double(f[8]) - f[5]};
    const double e2[3] = {double(f[9]) - f[3], double(f[10]) - f[4], double(f[11]) - f[5]};
    const double c[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    const double cl = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    const double nl = std::sqrt(double(f[0]) * f[0] + double(f[1]) * f[1] + double(f[2]) * f[2]);
    std::printf("  n=(%g,%g,%g) cos=%.6f |n|-1=%.2g\n", f[0], f[1], f[2],
                cl > 0 && nl > 0 ? (c[0] * f[0] + c[1] * f[1] + c[2] * f[2]) / (cl * nl) : 0.0, nl - 1);
}

// Records of the damaged file made of the first bytes of one original record
// and the last bytes of another, on the grid of the first: what a deletion of
// 50 x n bytes leaves where it cut through a record.
std::uint64_t CountSplices(const Originals& originals, const Damaged& d)
{
    std::unordered_map<Bytes, std::int64_t, ByteHash> known;
    for (Bytes& r : AllRecords(originals))
        ++known[std::move(r)];
    std::uint64_t n = 0;
    for (std::size_t p = 0; p + 50 <= d.bytes.size(); ++p) {
        const std::int64_t o = d.origin[p];
        if (o < 84 || (o - 84) % 50 != 0)
            continue;
        bool joined = false, whole = true;
        for (std::size_t k = 1; k < 50 && whole; ++k) {
            whole = d.origin[p + k] >= 0;
            joined = joined || d.origin[p + k] != o + static_cast<std::int64_t>(k);
        }
        if (whole && joined
            && !known.count(Bytes(d.bytes.begin() + static_cast<std::ptrdiff_t>(p),
                                  d.bytes.begin() + static_cast<std::ptrdiff_t>(p + 50))))
            ++n;
    }
    return n;
}

// How far from unit length the stored normals of a file's records are: the
// largest, and the one 999 in 1000 stay within (zero normals left out).
void ShowNormalLengths(const Originals& originals)
{
    std::vector<double> off;
    for (const Bytes& r : AllRecords(originals)) {
        float n[3];
        std::memcpy(n, r.data(), 12);
        const double l = std::sqrt(double(n[0]) * n[0] + double(n[1]) * n[1] + double(n[2]) * n[2]);
        if (l > 0)
            off.push_back(std::fabs(l - 1));
    }
    if (off.empty())
        return;
    std::sort(off.begin(), off.end());
    std::printf("    %s: normals off unit length by up to %.2g (999 in 1000: %.2g)\n", g_explaining.c_str(), off.back(),
                off[off.size() * 999 / 1000]);
}

bool g_missed = false;
bool g_lost = false;
// What --lost adds about a record: how many of its edges another survivor carries.
std::function<std::string(const Bytes&)> g_annotate;

// Where the survivors strict mode kept and salvage did not lie in the damaged
// file: offset, original record, and how far the nearest damaged byte is
// before and after (bytes never in the originals or out of their order).
// Returns their offsets, comma-separated.
std::string ShowMissed(const Damaged& d, const Bytes& strictOut, const Bytes& salvageOut, bool quiet = false,
                       const Originals* originals = nullptr)
{
    std::string where;  // their offsets
    std::unordered_map<Bytes, std::int64_t, ByteHash> kept;
    for (std::size_t at = 84; at + 50 <= salvageOut.size(); at += 50)
        ++kept[Bytes(salvageOut.begin() + static_cast<std::ptrdiff_t>(at),
                     salvageOut.begin() + static_cast<std::ptrdiff_t>(at + 50))];
    // (With the originals, bytes changed in place, e.g. zeroed, count as damage too.)
    const auto broken = [&](std::size_t i) {
        return d.origin[i] < 0 || (i > 0 && d.origin[i - 1] >= 0 && d.origin[i] != d.origin[i - 1] + 1)
            || (originals && d.bytes[i] != originals->joined[static_cast<std::size_t>(d.origin[i])]);
    };
    for (std::size_t at = 84; at + 50 <= strictOut.size(); at += 50) {
        const Bytes r(strictOut.begin() + static_cast<std::ptrdiff_t>(at),
                      strictOut.begin() + static_cast<std::ptrdiff_t>(at + 50));
        auto it = kept.find(r);
        if (it != kept.end() && it->second > 0) {
            --it->second;
            continue;
        }
        const auto hit = std::search(d.bytes.begin(), d.bytes.end(), r.begin(), r.end());
        if (hit == d.bytes.end())
            continue;
        const std::size_t p = static_cast<std::size_t>(hit - d.bytes.begin());
        const std::int64_t o = d.origin[p];
        if (o < 0)
            continue;  // strict's own foreign record
        std::size_t before = 0, after = 0;
        while (before < p && !broken(p - before))
            ++before;
        while (p + 50 + after < d.bytes.size() && !broken(p + 50 + after))
            ++after;
        if (!quiet)
            std::printf(
                "    %s: missed at %zu (original %lld, record %lld%s), damage %zu bytes before, %zu after%s%s\n",
                g_explaining.c_str(), p, static_cast<long long>(o), static_cast<long long>((o - 84) / 50),
                (o - 84) % 50 ? " off grid" : "", before, after, p + 50 + after >= d.bytes.size() ? " (end)" : "",
                g_annotate ? g_annotate(r).c_str() : "");
        if (!where.empty())
            where += ',';
        where += std::to_string(p);
    }
    return where;
}

Tally Measure(const Originals& originals, const Damaged& damaged, const Bytes& output, bool explain = false)
{
    Tally t;
    t.files = 1;
    std::unordered_map<Bytes, std::int64_t, ByteHash> survivors, known;
    for (Bytes& r : IntactRecords(originals, damaged))
        ++survivors[std::move(r)];
    for (Bytes& r : AllRecords(originals))
        ++known[std::move(r)];
    for (const auto& [r, n] : survivors)
        t.intact += static_cast<std::uint64_t>(n);
    if (output.size() >= 84)
        for (std::size_t at = 84; at + 50 <= output.size(); at += 50) {
            Bytes r(output.begin() + static_cast<std::ptrdiff_t>(at),
                    output.begin() + static_cast<std::ptrdiff_t>(at + 50));
            ++t.written;
            if (known.count(r))
                ++t.correct;
            else if (explain)
                ExplainForeign(originals, damaged, r);
            auto it = survivors.find(r);
            if (it != survivors.end() && it->second > 0) {
                --it->second;
                ++t.recovered;
            }
        }
    t.identical = output == damaged.bytes ? 1 : 0;
    t.worstFile = t.Recall();
    t.filesBelow = t.Recall() < kFileRecallGoal ? 1 : 0;
    return t;
}

void SpeedTest(std::size_t megabytes, const std::string& dir)
{
    const int rings = static_cast<int>(std::sqrt(megabytes * 1e6 / 100.0));
    const Mesh big = GenerateTorus("speed", rings, rings, NormalStyle::Imprecise, 0, 0, 5);
    Originals o;
    o.Add(big);
    std::mt19937 rng(11);
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"intact", big.file}, {"damaged (mixed)", Damage(o, DamageKind::Mixed, big, rng).bytes}, {"random bytes", {}}};
    cases[2].bytes.resize(big.file.size());
    for (auto& b : cases[2].bytes)
        b = static_cast<unsigned char>(rng());
    std::printf("\nSpeed (%.1f MB sources, page cache, wall time):\n", big.file.size() / 1e6);
    for (const Case& c : cases) {
        const std::string src = dir + "/speed.stl", dst = dir + "/speed_fixed.stl";
        WriteAll(src, c.bytes);
        double strict = 0, salvage = 0;
        RunMode(KALVO_MODE_STRICT, src, dst, &strict);
        RunMode(KALVO_MODE_SALVAGE, src, dst, &salvage);
        std::printf("  %-16s strict %6.2f s   salvage %6.2f s (%.0f MB/s)\n", c.name, strict, salvage,
                    c.bytes.size() / 1e6 / salvage);
        fs::remove(src);
        fs::remove(dst);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> realFolders;
    int seeds = 2, firstSeed = 0;
    std::string writeDir;
    std::size_t speedMb = 0;
    bool generated = true;
    std::string only, kindFilter;
    bool small = false;
    double minRecall = -1;
    long long maxForeign = -1, maxSplices = -1;
    long long maxBelowStrict = -1;
    std::string except;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--real" && i + 1 < argc)
            realFolders.push_back(argv[++i]);
        else if (a == "--seeds" && i + 1 < argc)
            seeds = std::max(1, std::atoi(argv[++i]));
        else if (a == "--first-seed" && i + 1 < argc)
            firstSeed = std::max(0, std::atoi(argv[++i]));
        else if (a == "--write" && i + 1 < argc)
            writeDir = argv[++i];
        else if (a == "--speed" && i + 1 < argc)
            speedMb = static_cast<std::size_t>(std::atol(argv[++i]));
        else if (a == "--kind" && i + 1 < argc)
            kindFilter = argv[++i];
        else if (a == "--explain")
            g_explain = true;
        else if (a == "--missed")
            g_missed = true;
        else if (a == "--lost")
            g_lost = true;
        else if (a == "--small")
            small = true;
        else if (a == "--min-recall" && i + 1 < argc)
            minRecall = std::atof(argv[++i]);
        else if (a == "--max-foreign" && i + 1 < argc)
            maxForeign = std::atoll(argv[++i]);
        else if (a == "--max-splices" && i + 1 < argc)
            maxSplices = std::atoll(argv[++i]);
        else if (a == "--not-below-strict")
            maxBelowStrict = 0;
        else if (a == "--max-below-strict" && i + 1 < argc)
            maxBelowStrict = std::atoll(argv[++i]);
        else if (a == "--except" && i + 1 < argc)
            except = argv[++i];
        else if (a == "--no-generated")
            generated = false;
        else if (a == "--only" && i + 1 < argc)
            only = argv[++i];
        else {
            std::fprintf(
                stderr,
                "usage: %s [--real DIR]... [--seeds N] [--first-seed S] [--write DIR] [--speed MB] "
                "[--no-generated] [--only NAME] [--kind KIND] [--explain] [--missed] [--lost] [--small] [--except "
                "KIND] [--min-recall PCT] [--max-foreign N] [--max-splices N] [--not-below-strict] "
                "[--max-below-strict N]\n",
                argv[0]);
            return 2;
        }
    }
    if (realFolders.empty() && !small)
        realFolders.push_back("/usr/share");

    std::vector<Mesh> meshes = FindRealMeshes(realFolders);
    const std::size_t realCount = meshes.size();
    if (small) {
        // Every normal style and shape, a few thousand records each: seconds, not minutes.
        meshes.push_back(GenerateTorus("torus-exact", 30, 20, NormalStyle::Exact, 0, 3, 1));
        meshes.push_back(GenerateTorus("torus-imprecise", 24, 16, NormalStyle::Imprecise, 0, 2, 2));
        meshes.push_back(GenerateTorus("torus-reversed", 24, 16, NormalStyle::Reversed, 0, 2, 3));
        meshes.push_back(GenerateTorus("torus-zero-attr", 24, 16, NormalStyle::Zero, 0x7C1F, 2, 5));
        meshes.push_back(GenerateTorus("torus-smoothed-attr", 24, 16, NormalStyle::Smoothed, 0xFFFF, 2, 6));
        meshes.push_back(GeneratePlate("plate-exact", 12, NormalStyle::Exact, 7));
        meshes.push_back(GenerateUnitSphere("unit-sphere-zero", 16, NormalStyle::Zero, 10));
    } else if (generated) {
        meshes.push_back(GenerateTorus("torus-exact", 60, 40, NormalStyle::Exact, 0, 6, 1));
        meshes.push_back(GenerateTorus("torus-imprecise", 50, 30, NormalStyle::Imprecise, 0, 4, 2));
        meshes.push_back(GenerateTorus("torus-reversed", 50, 30, NormalStyle::Reversed, 0, 4, 3));
        meshes.push_back(GenerateTorus("torus-zero", 60, 40, NormalStyle::Zero, 0, 6, 4));
        meshes.push_back(GenerateTorus("torus-zero-attr", 40, 30, NormalStyle::Zero, 0x7C1F, 3, 5));
        meshes.push_back(GenerateTorus("torus-smoothed-attr", 40, 30, NormalStyle::Smoothed, 0xFFFF, 3, 6));
        meshes.push_back(GeneratePlate("plate-exact", 24, NormalStyle::Exact, 7));
        meshes.push_back(GeneratePlate("plate-zero", 24, NormalStyle::Zero, 8));
        meshes.push_back(GenerateUnitSphere("unit-sphere-exact", 30, NormalStyle::Exact, 9));
        meshes.push_back(GenerateUnitSphere("unit-sphere-zero", 30, NormalStyle::Zero, 10));
    }
    std::printf("Corpus: %zu real binary STL files, %zu generated meshes, %d seed(s) per damage kind\n", realCount,
                meshes.size() - realCount, seeds);
    if (meshes.empty())
        return 1;

    const std::string dir = (fs::temp_directory_path() / ("salvage-eval-" + std::to_string(getpid()))).string();
    fs::create_directories(dir);
    if (!writeDir.empty()) {
        fs::create_directories(writeDir);
        // The originals beside the damaged files, so that a change's outputs can be checked record by record.
        for (const Mesh& mesh : meshes)
            WriteAll(writeDir + "/" + mesh.name + ".orig", mesh.file);
    }

    std::map<DamageKind, Tally> strictBy, salvageBy;
    std::map<DamageKind, std::vector<std::string>> misses;
    double salvageSeconds = 0;
    std::uint64_t splices = 0;
    std::uint64_t salvageBytes = 0;
    for (DamageKind kind : AllKinds()) {
        if (!kindFilter.empty() && std::string(KindName(kind)).find(kindFilter) == std::string::npos)
            continue;
        if (!except.empty() && std::string(KindName(kind)).find(except) != std::string::npos)
            continue;
        for (std::size_t m = 0; m < meshes.size(); ++m) {
            if (!only.empty() && meshes[m].name.find(only) == std::string::npos)
                continue;
            for (int s = firstSeed; s < firstSeed + (kind == DamageKind::None ? 1 : seeds); ++s) {
                std::mt19937 rng(static_cast<unsigned>(1000003 * m + 7919 * s + static_cast<unsigned>(kind)));
                Originals o;
                o.Add(meshes[m]);
                const Damaged d = Damage(o, kind, meshes[(m + 1) % meshes.size()], rng);
                const std::string src = dir + "/damaged.stl", dst = dir + "/fixed.stl";
                WriteAll(src, d.bytes);
                if (!writeDir.empty())
                    WriteAll(writeDir + "/" + meshes[m].name + "." + std::to_string(static_cast<int>(kind)) + "."
                                 + std::to_string(s) + ".stl",
                             d.bytes);
                const Bytes strictOut = RunMode(KALVO_MODE_STRICT, src, dst);
                const Tally strict = Measure(o, d, strictOut);
                double seconds = 0;
                g_explaining = std::string(KindName(kind)) + ", " + meshes[m].name + " seed " + std::to_string(s);
                const Bytes salvageOut = RunMode(KALVO_MODE_SALVAGE, src, dst, &seconds);
                Tally salvage = Measure(o, d, salvageOut, g_explain);
                if (strict.recovered > salvage.recovered) {
                    salvage.belowStrict = strict.recovered - salvage.recovered;
                    if (g_missed) {
                        ShowMissed(d, strictOut, salvageOut);
                    }
                }
                if (g_lost && salvage.recovered < salvage.intact) {
                    // Every survivor salvage did not write, laid out as a fixed file would be.
                    Bytes survivors(84, 0);
                    std::map<std::string, int> edges;
                    const auto edgeKeys = [](const Bytes& r) {
                        std::vector<std::string> keys;
                        for (int a = 0; a < 3; ++a) {
                            std::string u(reinterpret_cast<const char*>(r.data()) + 12 + 12 * a, 12),
                                v(reinterpret_cast<const char*>(r.data()) + 12 + 12 * ((a + 1) % 3), 12);
                            keys.push_back(u < v ? u + v : v + u);
                        }
                        return keys;
                    };
                    for (const Bytes& r : IntactRecords(o, d)) {
                        survivors.insert(survivors.end(), r.begin(), r.end());
                        for (const std::string& k : edgeKeys(r))
                            ++edges[k];
                    }
                    std::unordered_map<Bytes, std::int64_t, ByteHash> strictKept;
                    for (std::size_t at = 84; at + 50 <= strictOut.size(); at += 50)
                        ++strictKept[Bytes(strictOut.begin() + static_cast<std::ptrdiff_t>(at),
                                           strictOut.begin() + static_cast<std::ptrdiff_t>(at + 50))];
                    g_annotate = [&](const Bytes& r) {
                        int shared = 0;
                        for (const std::string& k : edgeKeys(r))
                            shared += edges[k] >= 2 ? 1 : 0;
                        float n[3];
                        std::memcpy(n, r.data(), sizeof n);
                        char normal[96];
                        std::snprintf(normal, sizeof normal, ", normal (%.9g, %.9g, %.9g)", n[0], n[1], n[2]);
                        return ", " + std::to_string(shared) + " edges shared"
                            + (strictKept.count(r) ? ", strict kept it" : "") + normal;
                    };
                    ShowMissed(d, survivors, salvageOut, false, &o);
                    g_annotate = nullptr;
                }
                salvageSeconds += seconds;
                if (g_explain && salvage.written != salvage.correct)
                    ShowNormalLengths(o);
                if (kind == DamageKind::DeletedRecords)
                    splices += CountSplices(o, d);
                salvageBytes += d.bytes.size();
                strictBy[kind].Add(strict);
                salvageBy[kind].Add(salvage);
                if (salvage.recovered != salvage.intact || salvage.correct != salvage.written
                    || (kind == DamageKind::None && !salvage.identical))
                    misses[kind].push_back(
                        meshes[m].name + " seed " + std::to_string(s) + ": "
                        + std::to_string(salvage.intact - salvage.recovered) + " missed of "
                        + std::to_string(salvage.intact) + ", " + std::to_string(salvage.written - salvage.correct)
                        + " foreign" + (salvage.Recall() < 99.9 ? " (below 99.9 %)" : "")
                        + (salvage.belowStrict ? ", " + std::to_string(salvage.belowStrict) + " below strict"
                                               : std::string()));
            }
        }
    }

    std::printf("\n%-22s %6s %10s | %8s %9s | %8s %9s %8s %8s %8s %6s\n", "damage kind", "files", "survivors",
                "strict R", "strict P", "salv. R", "salv. P", "foreign", "<strict", "worst", "<99.9");
    Tally strictAll, salvageAll;
    for (DamageKind kind : AllKinds()) {
        const Tally& a = strictBy[kind];
        const Tally& b = salvageBy[kind];
        strictAll.Add(a);
        salvageAll.Add(b);
        if (b.files == 0)
            continue;
        std::printf(
            "%-22s %6llu %10llu | %7.3f%% %8.3f%% | %7.3f%% %8.3f%% %8llu %8llu %7.2f%% %6llu\n", KindName(kind),
            static_cast<unsigned long long>(b.files), static_cast<unsigned long long>(b.intact), a.Recall(),
            a.Precision(), b.Recall(), b.Precision(), static_cast<unsigned long long>(b.written - b.correct),
            static_cast<unsigned long long>(b.belowStrict), b.worstFile, static_cast<unsigned long long>(b.filesBelow));
    }
    std::printf("%-22s %6llu %10llu | %7.3f%% %8.3f%% | %7.3f%% %8.3f%% %8llu %8llu %7.2f%% %6llu\n", "all",
                static_cast<unsigned long long>(salvageAll.files), static_cast<unsigned long long>(salvageAll.intact),
                strictAll.Recall(), strictAll.Precision(), salvageAll.Recall(), salvageAll.Precision(),
                static_cast<unsigned long long>(salvageAll.written - salvageAll.correct),
                static_cast<unsigned long long>(salvageAll.belowStrict), salvageAll.worstFile,
                static_cast<unsigned long long>(salvageAll.filesBelow));
    std::printf(
        "(<strict: survivors strict mode recovered and salvage did not, summed over the files where salvage kept "
        "fewer; worst: the lowest salvage recall of one file; <99.9: files below 99.9 %%)\n");
    std::printf("\nIntact files byte-identical: strict %llu of %llu, salvage %llu of %llu\n",
                static_cast<unsigned long long>(strictBy[DamageKind::None].identical),
                static_cast<unsigned long long>(strictBy[DamageKind::None].files),
                static_cast<unsigned long long>(salvageBy[DamageKind::None].identical),
                static_cast<unsigned long long>(salvageBy[DamageKind::None].files));
    if (splices)
        std::printf("Records made of two in the files of 50 x n byte deletions: %llu; written: %llu\n",
                    static_cast<unsigned long long>(splices),
                    static_cast<unsigned long long>(salvageBy[DamageKind::DeletedRecords].written
                                                    - salvageBy[DamageKind::DeletedRecords].correct));
    std::printf("Salvage throughput over the corpus: %.1f MB/s\n", salvageBytes / 1e6 / salvageSeconds);
    for (auto& [kind, list] : misses) {
        // Foreign records first: they are the faults; missed ones may be the rules' price.
        std::stable_partition(list.begin(), list.end(),
                              [](const std::string& line) { return line.find(" 0 foreign") == std::string::npos; });
        std::printf("\nSalvage shortfalls, %s:\n", KindName(kind));
        for (std::size_t i = 0; i < list.size() && (g_explain || g_lost || i < 12); ++i)
            std::printf("  %s\n", list[i].c_str());
        if (!g_explain && !g_lost && list.size() > 12)
            std::printf("  ... %zu more\n", list.size() - 12);
    }
    if (speedMb)
        SpeedTest(speedMb, dir);
    fs::remove_all(dir);

    int status = 0;
    for (const auto& [kind, b] : salvageBy) {
        if (b.files == 0)
            continue;
        if (minRecall >= 0 && b.Recall() < minRecall) {
            std::printf("FAIL: %s: salvage recall %.3f%% is below %.3f%%\n", KindName(kind), b.Recall(), minRecall);
            status = 1;
        }
        const std::uint64_t foreign = b.written - b.correct;
        const long long allowed = kind == DamageKind::DeletedRecords ? maxSplices : maxForeign;
        if (allowed >= 0 && foreign > static_cast<std::uint64_t>(allowed)) {
            std::printf("FAIL: %s: %llu records written that equal no original (at most %lld)\n", KindName(kind),
                        static_cast<unsigned long long>(foreign), allowed);
            status = 1;
        }
        if (maxBelowStrict == 0 && b.belowStrict != 0) {
            std::printf("FAIL: %s: salvage kept %llu fewer survivors than strict mode\n", KindName(kind),
                        static_cast<unsigned long long>(b.belowStrict));
            status = 1;
        }
    }
    if (maxBelowStrict > 0 && salvageAll.belowStrict > static_cast<std::uint64_t>(maxBelowStrict)) {
        std::printf("FAIL: salvage kept %llu fewer survivors than strict mode (at most %lld)\n",
                    static_cast<unsigned long long>(salvageAll.belowStrict), maxBelowStrict);
        status = 1;
    }
    return status;
}

// A whole engine job on the fuzzer's bytes as the source file. Whatever the
// bytes, the job ends and its target is a well-formed binary STL: the source's
// first 80 bytes, a count, and exactly that many 50-byte records.
#pragma once

#include "common/JobBlock.h"
#include "fixtures/Job.h"
#include "kalvo/kalvo.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace fuzzjob {

// Progress callback given to both jobs: it ignores its arguments and returns 0 on every call.
inline std::int32_t Quiet(std::uint32_t, std::uintptr_t, void*)
{
    return 0;
}

// The narrow paths are for this file's own reads and writes; the UTF-16 copies are what the jobs
// take.
struct Paths {
    std::string source, target;
    std::u16string source16, target16;
};

// Widens byte by byte, which is right only for ASCII, as these mkdtemp paths are.
inline std::u16string Ascii16(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

inline const Paths& Scratch()
{
    // Built once per process, so every run reuses one directory and overwrites the same two files.
    static const Paths paths = [] {
        std::string pattern = "/tmp/meshwright-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        Paths p;
        p.source = pattern + "/source.stl";
        p.target = pattern + "/target.stl";
        p.source16 = Ascii16(p.source);
        p.target16 = Ascii16(p.target);
        return p;
    }();
    return paths;
}

inline void WriteSource(const std::uint8_t* data, std::size_t size)
{
    FILE* f = std::fopen(Scratch().source.c_str(), "wb");
    if (!f || (size && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0)
        std::abort();
}

// The target's 80 header bytes must match the source's first 80, zero-padded: a 10-byte source
// needs zeros at bytes 10 to 79.
inline void CheckTarget(const std::uint8_t* data, std::size_t size, std::int32_t result)
{
    std::ifstream in(Scratch().target, std::ios::binary);
    const std::vector<unsigned char> out{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (out.size() < 84)
        __builtin_trap();
    for (std::size_t i = 0; i < 80; ++i)
        if (out[i] != (i < size ? data[i] : 0))
            __builtin_trap();
    std::uint32_t count;
    std::memcpy(&count, out.data() + 80, 4);
    // 50ull keeps the size in 64 bits; a count of 3 needs exactly 234 bytes, and a result of 1
    // must come with a nonzero count.
    if (out.size() != 84 + 50ull * count || (result == 1) != (count != 0))
        __builtin_trap();
}

inline void RunStrict(const std::uint8_t* data, std::size_t size)
{
    WriteSource(data, size);
    const std::u16string epsilon = u"1e-6";
    TOptionsStruct options{};
    options.wLangID = 1033;
    options.lpszEpsilon = epsilon.c_str();
    // The options and job hold pointers into epsilon and Scratch(), which outlive RunRepairJob.
    RepairJob job{};
    job.SourcePath = Scratch().source16.c_str();
    job.Options = &options;
    job.TargetPath = Scratch().target16.c_str();
    job.Callback = &Quiet;
    CheckTarget(data, size, RunRepairJob(common::ScrambleJobBlock(job, RepairJobKey).data()));
}

inline void RunSalvage(const std::uint8_t* data, std::size_t size)
{
    WriteSource(data, size);
    const fixtures::JobEx job(Scratch().source16, Scratch().target16, KALVO_MODE_SALVAGE, &Quiet);
    CheckTarget(data, size, job.Run());
}

}  // namespace fuzzjob

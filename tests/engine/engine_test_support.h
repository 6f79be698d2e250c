// Fixtures for the engine's tests: temporary folders, STL builders, a recording
// host callback and an operating-system seam that injects faults.
#pragma once

#include "common/JobBlock.h"
#include "fixtures/Job.h"
#include "fixtures/Stl.h"
#include "kalvo/kalvo.h"
#include "framework/OsApi.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace enginetest {

using Bytes = std::vector<unsigned char>;

class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "kalvo-test-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(m_path, ec);
    }
    std::string File(const std::string& name) const { return (m_path / name).string(); }
    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

inline void WriteFile(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::u16string U16(const std::string& s)
{
    return std::u16string(s.begin(), s.end());  // test paths are ASCII
}

struct Facet {
    float n[3], v1[3], v2[3], v3[3];
    std::uint16_t attribute = 0;
};

// The same facet in the shared fixtures' terms, which encode and check it.
inline fixtures::Facet Shared(const Facet& f)
{
    fixtures::Facet out;
    std::memcpy(out.n, f.n, sizeof f.n);
    std::memcpy(out.v[0], f.v1, sizeof f.v1);
    std::memcpy(out.v[1], f.v2, sizeof f.v2);
    std::memcpy(out.v[2], f.v3, sizeof f.v3);
    out.attribute = f.attribute;
    return out;
}

inline Facet FromShared(const fixtures::Facet& f)
{
    Facet out;
    std::memcpy(out.n, f.n, sizeof out.n);
    std::memcpy(out.v1, f.v[0], sizeof out.v1);
    std::memcpy(out.v2, f.v[1], sizeof out.v2);
    std::memcpy(out.v3, f.v[2], sizeof out.v3);
    out.attribute = f.attribute;
    return out;
}

inline void AppendRecord(Bytes& out, const Facet& f)
{
    fixtures::AppendRecord(out, Shared(f));
}

inline Bytes RecordBytes(const Facet& f)
{
    Bytes out;
    AppendRecord(out, f);
    return out;
}

// The unit normal exactly as the normal test computes it, so d is 0 on every axis.
inline void ExactNormal(Facet& f)
{
    fixtures::ExactUnitNormal(f.v1, f.v2, f.v3, f.n);
}

// A facet with an exact normal and ordinary coordinates, different for every seed.
inline Facet RandomFacet(std::mt19937& rng)
{
    return FromShared(fixtures::RandomFacet(rng, 100.0f));
}

inline Bytes StlHeader(std::uint32_t storedCount, const std::string& text = "binary test mesh")
{
    const fixtures::Bytes header = fixtures::Header(text, storedCount);
    return Bytes(header.begin(), header.end());
}

struct Mesh {
    std::vector<Facet> facets;
    Bytes RecordsOnly() const
    {
        Bytes out;
        for (const Facet& f : facets)
            AppendRecord(out, f);
        return out;
    }
    Bytes File(const std::string& header = "binary test mesh") const
    {
        Bytes out = StlHeader(static_cast<std::uint32_t>(facets.size()), header);
        const Bytes records = RecordsOnly();
        out.insert(out.end(), records.begin(), records.end());
        return out;
    }
};

inline Mesh RandomMesh(std::size_t n, unsigned seed = 1)
{
    std::mt19937 rng(seed);
    Mesh m;
    for (std::size_t i = 0; i < n; ++i)
        m.facets.push_back(RandomFacet(rng));
    return m;
}

// Damage as it looks: bytes inserted at an offset, a range deleted or zeroed, noise.
using fixtures::Erase;
using fixtures::Insert;
using fixtures::Zero;
inline Bytes Garbage(std::size_t n, unsigned seed)
{
    return fixtures::Garbage<Bytes>(n, seed);
}

// One message as the host saw it.
struct Event {
    std::uint32_t message;
    std::uint32_t number = 0;  // percent or facet count
    std::u16string text{};
    bool operator==(const Event&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Event& e)
{
    os << "{" << e.message << ", " << e.number;
    if (!e.text.empty())
        os << ", \"" << std::string(e.text.begin(), e.text.end()) << "\"";
    return os << "}";
}

// Records every message; answers the abort question from a rule.
struct Recorder {
    std::vector<Event> events;
    std::uint64_t abortQuestions = 0;
    std::function<bool(std::uint64_t question)> abortWhen;  // question counts from 1

    static std::int32_t Callback(std::uint32_t message, std::uintptr_t param, void* context)
    {
        auto* self = static_cast<Recorder*>(context);
        Event e{message, 0, {}};
        switch (message) {
        case EM_QUERY_ABORT:
            ++self->abortQuestions;
            self->events.push_back(e);
            return self->abortWhen && self->abortWhen(self->abortQuestions) ? 1 : 0;
        case EM_PROGRESS: e.number = *reinterpret_cast<const std::uint8_t*>(param); break;
        case EM_FACET_COUNT: e.number = *reinterpret_cast<const std::uint32_t*>(param); break;
        default: e.text = reinterpret_cast<const char16_t*>(param); break;
        }
        self->events.push_back(e);
        return 0;
    }

    std::vector<Event> Of(std::uint32_t message) const
    {
        std::vector<Event> out;
        for (const Event& e : events)
            if (e.message == message)
                out.push_back(e);
        return out;
    }
    std::vector<std::u16string> Texts(std::uint32_t message) const
    {
        std::vector<std::u16string> out;
        for (const Event& e : Of(message))
            out.push_back(e.text);
        return out;
    }
    std::vector<std::uint32_t> Percents() const
    {
        std::vector<std::uint32_t> out;
        for (const Event& e : Of(EM_PROGRESS))
            out.push_back(e.number);
        return out;
    }
    std::vector<std::uint32_t> Sequence() const
    {
        std::vector<std::uint32_t> out;
        for (const Event& e : events)
            out.push_back(e.message);
        return out;
    }
};

// The messages of a run but the abort questions: what a host that owns its
// stop flag sees of the same job.
inline std::vector<Event> WithoutQuestions(const std::vector<Event>& events)
{
    std::vector<Event> out;
    for (const Event& e : events)
        if (e.message != EM_QUERY_ABORT)
            out.push_back(e);
    return out;
}

struct JobResult {
    std::int32_t result;
    Recorder recorder;
};

// Runs a job through the scrambled entry, as a host does.
inline std::int32_t RunJob(const std::u16string& source, const std::u16string& target, Recorder* recorder,
                           const std::u16string& epsilon = u"1e-6", std::uint16_t lang = 1033)
{
    TOptionsStruct options{};
    options.wLangID = lang;
    options.lpszEpsilon = epsilon.c_str();
    RepairJob job{};
    job.SourcePath = source.c_str();
    job.Options = &options;
    job.TargetPath = target.c_str();
    job.Callback = recorder ? &Recorder::Callback : nullptr;
    job.Context = recorder;
    return RunRepairJob(common::ScrambleJobBlock(job, RepairJobKey).data());
}

inline JobResult Repair(const std::string& source, const std::string& target, const std::u16string& epsilon = u"1e-6",
                        std::function<bool(std::uint64_t)> abortWhen = {})
{
    JobResult r;
    r.recorder.abortWhen = std::move(abortWhen);
    r.result = RunJob(U16(source), U16(target), &r.recorder, epsilon);
    return r;
}

// The seam with faults: reads of chosen file ranges fail with EIO (per read call
// that starts inside a range), reads may be capped, seeks and writes may fail.
struct FaultyOs {
    struct Range {
        std::uint64_t begin, end;
    };
    static inline std::vector<Range> badRanges;  // in the file named by watchedPath
    static inline std::string watchedPath;
    static inline int watchedFd = -1;
    static inline std::size_t readCap = 0;  // 0: no cap
    static inline bool failSeeks = false;
    static inline std::int64_t writeBudget = -1;  // bytes the target may take; -1: unlimited
    static inline int writeErrno = ENOSPC;
    static inline unsigned sectorSize = 0;  // 0: the real query
    static inline bool failAllocation = false;
    static inline std::vector<std::size_t> readSizes;  // sizes asked of the watched file
    static inline int failStatusCommand = 0;           // F_GETFL or F_SETFL fails with EIO; 0: none

    static void Reset()
    {
        badRanges.clear();
        watchedPath.clear();
        watchedFd = -1;
        readCap = 0;
        failSeeks = false;
        writeBudget = -1;
        writeErrno = ENOSPC;
        sectorSize = 0;
        failAllocation = false;
        readSizes.clear();
        failStatusCommand = 0;
    }

    static int Open(const char* path, int flags, mode_t mode)
    {
        const int fd = kalvo::os::Real().open(path, flags, mode);
        if (fd >= 0 && !watchedPath.empty() && watchedPath == path)
            watchedFd = fd;
        return fd;
    }
    static ssize_t Read(int fd, void* buffer, size_t count)
    {
        if (fd == watchedFd) {
            readSizes.push_back(count);
            const off_t at = ::lseek(fd, 0, SEEK_CUR);
            for (const Range& r : badRanges)
                if (static_cast<std::uint64_t>(at) < r.end && static_cast<std::uint64_t>(at) + count > r.begin) {
                    errno = EIO;
                    return -1;
                }
            if (readCap != 0 && count > readCap)
                count = readCap;
        }
        return ::read(fd, buffer, count);
    }
    static off_t Seek(int fd, off_t offset, int whence)
    {
        if (failSeeks && fd == watchedFd) {
            errno = EINVAL;
            return -1;
        }
        return ::lseek(fd, offset, whence);
    }
    static ssize_t Write(int fd, const void* buffer, size_t count)
    {
        if (writeBudget >= 0 && fd != watchedFd) {
            if (writeBudget == 0) {
                errno = writeErrno;
                return -1;
            }
            count = std::min<std::size_t>(count, static_cast<std::size_t>(writeBudget));
            writeBudget -= static_cast<std::int64_t>(count);
        }
        return ::write(fd, buffer, count);
    }
    static unsigned SectorSize(int fd) { return sectorSize ? sectorSize : kalvo::os::Real().sectorSize(fd); }
    static void* Allocate(size_t size) { return failAllocation ? nullptr : kalvo::os::Real().allocate(size); }
    static int StatusFlags(int fd, int command, int flags)
    {
        if (failStatusCommand != 0 && command == failStatusCommand) {
            errno = EIO;
            return -1;
        }
        return kalvo::os::Real().statusFlags(fd, command, flags);
    }

    static const kalvo::os::Api& Api()
    {
        static const kalvo::os::Api api = [] {
            kalvo::os::Api a = kalvo::os::Real();
            a.open = Open;
            a.read = Read;
            a.lseek = Seek;
            a.write = Write;
            a.sectorSize = SectorSize;
            a.allocate = Allocate;
            a.statusFlags = StatusFlags;
            return a;
        }();
        return api;
    }
};

// Installs the faulty seam for one test and restores the real one after it.
struct FaultScope {
    FaultScope()
    {
        FaultyOs::Reset();
        kalvo::os::Install(&FaultyOs::Api());
    }
    ~FaultScope()
    {
        kalvo::os::Install(nullptr);
        FaultyOs::Reset();
    }
};

}  // namespace enginetest

#include "salvage/Spill.h"

#include "framework/Exceptions.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace kalvo::salvage {
namespace {

// 64 Ki items: 2 MiB of stretches per list.
constexpr std::size_t kDefaultBudget = std::size_t(1) << 16;
std::atomic<std::size_t> g_budget{kDefaultBudget};
std::atomic<std::size_t> g_peakHeld{0};
std::atomic<bool> g_spilled{false};
std::atomic<SalvageSpillFailure> g_failure{SalvageSpillFailure::None};

int MakeTemporaryFile()
{
    if (g_failure == SalvageSpillFailure::Create)
        return -1;
    const char* dir = std::getenv("TMPDIR");
    std::string path = (dir && *dir ? std::string(dir) : std::string("/tmp")) + "/meshwright-salvage-XXXXXX";
    const int fd = ::mkstemp(path.data());
    if (fd >= 0)
        ::unlink(path.c_str());  // (gone with the descriptor, whatever ends the job)
    return fd;
}

}  // namespace

}  // namespace kalvo::salvage

namespace kalvo {

void SetSalvageSpillBudgetForTests(std::size_t items)
{
    salvage::g_budget = items != 0 ? items : salvage::kDefaultBudget;
}

void FailSalvageSpillForTests(SalvageSpillFailure failure)
{
    salvage::g_failure = failure;
}

SalvageSpillUse TakeSalvageSpillUseForTests()
{
    return {salvage::g_peakHeld.exchange(0), salvage::g_spilled.exchange(false)};
}

}  // namespace kalvo

namespace kalvo::salvage {

std::size_t SpillBudget()
{
    return g_budget;
}

void NoteHeldInMemory(std::size_t items, bool spilled)
{
    std::size_t peak = g_peakHeld.load(std::memory_order_relaxed);
    while (items > peak && !g_peakHeld.compare_exchange_weak(peak, items, std::memory_order_relaxed)) {}
    if (spilled)
        g_spilled.store(true, std::memory_order_relaxed);
}

void CSpillFile::Reset()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_failed = false;
    m_size = 0;
}

bool CSpillFile::Append(const void* data, std::size_t size)
{
    if (m_failed)
        return false;
    if (m_fd < 0 && (m_fd = MakeTemporaryFile()) < 0) {
        m_failed = true;
        return false;
    }
    const char* p = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = m_size != 0 && g_failure == SalvageSpillFailure::Write
            ? (errno = EIO, -1)
            : ::pwrite(m_fd, p + done, size - done, static_cast<off_t>(m_size + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // (A full disk: what was written of this block is ignored.)
            m_failed = true;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    m_size += size;
    return true;
}

void CSpillFile::Read(std::uint64_t offset, void* data, std::size_t size) const
{
    char* p = static_cast<char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = g_failure == SalvageSpillFailure::Read
            ? (errno = EIO, -1)
            : ::pread(m_fd, p + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw CFileException(CFileException::hardIO, n < 0 ? errno : 0);
        done += static_cast<std::size_t>(n);
    }
}

void CStretchSorter::Add(const Stretch& s)
{
    ++m_total;
    m_memory.push_back(s);
    if (m_memory.size() >= SpillBudget() && !m_failed) {
        std::sort(m_memory.begin(), m_memory.end(),
                  [](const Stretch& x, const Stretch& y) { return x.start < y.start; });
        const std::uint64_t offset = m_file.Size();
        if (m_file.Append(m_memory.data(), m_memory.size() * sizeof(Stretch))) {
            m_chunks.push_back({offset, m_memory.size(), 0});
            m_memory.clear();
            Cascade();
        } else {
            m_failed = true;  // (keeps going in memory)
        }
    }
    NoteHeldInMemory(m_memory.size(), !m_chunks.empty());
}

// The chunks read at once stay few: kFanIn chunks of one level are merged into
// one of the next (each stretch is written once per level).
void CStretchSorter::Cascade()
{
    while (m_chunks.size() >= kFanIn && m_chunks[m_chunks.size() - kFanIn].level == m_chunks.back().level) {
        const std::size_t first = m_chunks.size() - kFanIn;
        const std::uint64_t offset = m_file.Size();
        std::uint64_t count = 0;
        std::vector<Stretch> block;
        block.reserve(kBlock);
        bool written = true;
        const auto flush = [&] {
            written = written && m_file.Append(block.data(), block.size() * sizeof(Stretch));
            count += block.size();
            block.clear();
            return written;
        };
        Merge(first, false, [&](const Stretch& x) {
            block.push_back(x);
            return block.size() < kBlock || flush();
        });
        if (!written || !flush()) {
            m_failed = true;  // (the chunks merged are still whole)
            return;
        }
        const unsigned level = m_chunks.back().level + 1;
        m_chunks.resize(first);
        m_chunks.push_back({offset, count, level});
    }
}

void CStretchSorter::Clear()
{
    m_memory.clear();
    m_chunks.clear();
    m_file.Reset();
    m_total = 0;
    m_failed = false;
}

bool CStretchSorter::ForEach(const std::function<bool(const Stretch&)>& f)
{
    std::sort(m_memory.begin(), m_memory.end(), [](const Stretch& x, const Stretch& y) { return x.start < y.start; });
    return Merge(0, true, f);
}

bool CStretchSorter::Merge(std::size_t first, bool withMemory, const std::function<bool(const Stretch&)>& f)
{
    if (first == m_chunks.size()) {
        if (withMemory)
            for (const Stretch& s : m_memory)
                if (!f(s))
                    return false;
        return true;
    }
    // Each chunk is read a block at a time; the stretches in memory are the
    // last reader's.
    struct Reader {
        std::vector<Stretch> block;
        std::size_t at = 0;
        std::uint64_t next = 0;  // of the chunk's stretches, the first not in block
    };
    const std::size_t chunks = m_chunks.size() - first;
    std::vector<Reader> readers(chunks + (withMemory ? 1 : 0));
    const auto refill = [&](std::size_t r) {
        Reader& x = readers[r];
        if (r == chunks) {
            if (x.next == 0) {
                x.block = std::move(m_memory);  // (given back below)
                x.next = x.block.size();
                x.at = 0;
            }
            return;
        }
        x.at = 0;
        const Chunk& c = m_chunks[first + r];
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, c.count - x.next));
        x.block.resize(n);
        if (n != 0)
            m_file.Read(c.offset + x.next * sizeof(Stretch), x.block.data(), n * sizeof(Stretch));
        x.next += n;
    };
    using Head = std::pair<std::uint64_t, std::size_t>;  // start, reader
    std::priority_queue<Head, std::vector<Head>, std::greater<>> heads;
    for (std::size_t r = 0; r < readers.size(); ++r) {
        refill(r);
        if (!readers[r].block.empty())
            heads.push({readers[r].block[0].start, r});
    }
    bool going = true;
    while (going && !heads.empty()) {
        const std::size_t r = heads.top().second;
        heads.pop();
        Reader& x = readers[r];
        going = f(x.block[x.at]);
        if (++x.at == x.block.size())
            refill(r);
        if (x.at < x.block.size())
            heads.push({x.block[x.at].start, r});
    }
    if (withMemory)
        m_memory = std::move(readers.back().block);  // (the last reader holds it whole)
    return going;
}

}  // namespace kalvo::salvage

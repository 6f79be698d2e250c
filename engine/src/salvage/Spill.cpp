/*
 * Keeps long lists of stretches and sets of positions from holding everything in memory at once.
 * CStretchList and CStretchSorter hold stretches up to a shared item budget, then write them out
 * compactly to an unlinked temporary file. The list keeps arrival order as one continuous stream.
 * The sorter sorts each full batch by start, writes it as a chunk, and merges chunks of one level
 * in groups of kFanIn; ForEach then merges every chunk with the sorted remainder in memory.
 * CPositionSet seals sorted, delta-encoded blocks in memory and walks them in order through a heap
 * of cursors. Global atomics hold the budget, a failure tests can inject, and peaks of use that
 * tests read and reset.
 */
#include "salvage/Spill.h"

#include "framework/Exceptions.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace kalvo::salvage {
namespace {

// 64 Ki items: 2 MiB of stretches per list.
constexpr std::size_t kDefaultBudget = std::size_t(1) << 16;
// Counted in stretches and shared by every list and sorter; tests may change it.
std::atomic<std::size_t> g_budget{kDefaultBudget};
// Highest count of stretches held in memory by any list or sorter since tests last took it.
std::atomic<std::size_t> g_peakHeld{0};
std::atomic<bool> g_spilled{false};
// Highest count passed to NoteDisputedPieces since tests last took it.
std::atomic<std::size_t> g_peakDisputed{0};
std::atomic<SalvageSpillFailure> g_failure{SalvageSpillFailure::None};

// The file is created under TMPDIR, or /tmp when that is unset or empty, and unlinked at once so
// only the descriptor keeps it alive. Returns -1 on failure, including an injected Create failure.
int MakeTemporaryFile()
{
    if (g_failure == SalvageSpillFailure::Create)
        return -1;
    const char* dir = std::getenv("TMPDIR");
    std::string path = (dir && *dir ? std::string(dir) : std::string("/tmp")) + "/meshwright-salvage-XXXXXX";
    // mkstemp rewrites the XXXXXX in place, so it needs the writable buffer of path.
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
    // Zero restores the default budget.
    salvage::g_budget = items != 0 ? items : salvage::kDefaultBudget;
}

void FailSalvageSpillForTests(SalvageSpillFailure failure)
{
    salvage::g_failure = failure;
}

SalvageSpillUse TakeSalvageSpillUseForTests()
{
    // Each exchange reads and resets in one step, so every test sees only the use since the
    // previous take.
    return {salvage::g_peakHeld.exchange(0), salvage::g_spilled.exchange(false), salvage::g_peakDisputed.exchange(0)};
}

}  // namespace kalvo

namespace kalvo::salvage {

std::size_t SpillBudget()
{
    return g_budget;
}

// Scales the budget to items of itemBytes bytes so the same memory is allowed, but never more
// items than the budget. Items twice the size of a Stretch get half the budget. The result is at
// least 1, and itemBytes of 0 counts as 1.
std::size_t SpillItems(std::size_t itemBytes)
{
    const std::size_t budget = g_budget;
    return std::max<std::size_t>(1, std::min(budget, budget * sizeof(Stretch) / std::max<std::size_t>(itemBytes, 1)));
}

void NoteHeldInMemory(std::size_t items, bool spilled)
{
    std::size_t peak = g_peakHeld.load(std::memory_order_relaxed);
    // On failure compare_exchange_weak reloads peak, so the loop rechecks whether items is still
    // higher; the peak only ever rises.
    while (items > peak && !g_peakHeld.compare_exchange_weak(peak, items, std::memory_order_relaxed)) {}
    if (spilled)
        g_spilled.store(true, std::memory_order_relaxed);
}

void NoteDisputedPieces(std::size_t pieces)
{
    std::size_t peak = g_peakDisputed.load(std::memory_order_relaxed);
    while (pieces > peak && !g_peakDisputed.compare_exchange_weak(peak, pieces, std::memory_order_relaxed)) {}
}

// Closing the descriptor removes the unlinked file. Clearing the failure lets the next Append
// create a fresh file.
void CSpillFile::Reset()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_failed = false;
    m_size = 0;
}

// The file is created on the first append. Once an append has failed, every later one fails
// without trying again.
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
        // An injected write failure spares the first block (m_size is 0), so a file exists before
        // the failure comes.
        const ssize_t n = m_size != 0 && g_failure == SalvageSpillFailure::Write
            ? (errno = EIO, -1)
            : ::pwrite(m_fd, p + done, size - done, static_cast<off_t>(m_size + done));
        if (n < 0 && errno == EINTR)
            continue;
        // A return of 0 also counts as failure, or the loop could spin forever. m_size does not
        // advance, so reads never reach a partly written block.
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

// Throws CFileException with errno, or with 0 when pread hit the end of the file before size
// bytes.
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

namespace {

// Writes 7 bits per byte, low bits first; a set high bit means more bytes follow. 300 becomes
// 0xAC, 0x02.
void PutNumber(std::uint64_t x, std::vector<unsigned char>& out)
{
    for (; x >= 0x80; x >>= 7)
        out.push_back(static_cast<unsigned char>(x | 0x80));
    out.push_back(static_cast<unsigned char>(x));
}

// No bound is checked: the whole number must already be in the buffer. p is left just past it.
std::uint64_t TakeNumber(const unsigned char*& p)
{
    std::uint64_t x = 0;
    for (unsigned shift = 0;; shift += 7) {
        const unsigned char b = *p++;
        x |= std::uint64_t(b & 0x7F) << shift;
        if (!(b & 0x80))
            return x;
    }
}

}  // namespace

void EncodeStretch(const Stretch& s, std::uint64_t& previousStart, std::vector<unsigned char>& out)
{
    // Starts are stored as differences, small when stretches come in order of start. A smaller
    // start wraps modulo 2^64 and still decodes, only in more bytes.
    PutNumber(s.start - previousStart, out);
    PutNumber(s.count, out);
    PutNumber(s.runLength, out);
    // Shifted by one so kNoWeight encodes as 0; the decoder subtracts the one back.
    PutNumber(s.run == kNoWeight ? 0 : std::uint64_t(s.run) + 1, out);
    out.push_back(s.needs);
    PutNumber(s.attribute, out);
    previousStart = s.start;
}

bool CEncodedStretches::Next(Stretch& s)
{
    constexpr std::size_t kRead = std::size_t(1) << 13;
    // Refills when fewer than kMostEncoded unread bytes remain and the chunk has more, dropping
    // the bytes already used first. A stretch encoded in no more than kMostEncoded bytes then
    // decodes from whole bytes.
    if (m_buffer.size() - m_at < kMostEncoded && m_next < m_end) {
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_at));
        m_at = 0;
        // At most 8 KiB per read, never past the end of the chunk.
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(kRead, m_end - m_next));
        const std::size_t kept = m_buffer.size();
        m_buffer.resize(kept + n);
        m_file.Read(m_next, m_buffer.data() + kept, n);
        m_next += n;
    }
    if (m_at >= m_buffer.size())
        return false;
    const unsigned char* p = m_buffer.data() + m_at;
    s.start = m_previousStart + TakeNumber(p);
    s.count = TakeNumber(p);
    s.runLength = TakeNumber(p);
    const std::uint64_t run = TakeNumber(p);
    s.run = run == 0 ? kNoWeight : static_cast<std::uint32_t>(run - 1);
    s.needs = *p++;
    s.attribute = static_cast<std::uint16_t>(TakeNumber(p));
    m_previousStart = s.start;
    m_at = static_cast<std::size_t>(p - m_buffer.data());
    return true;
}

void CStretchList::Add(const Stretch& s)
{
    m_memory.push_back(s);
    // Once the budget is reached, all of memory is written as one block. After a failed append,
    // stretches stay in memory and the list grows past the budget.
    if (m_memory.size() >= SpillBudget() && !m_failed) {
        std::vector<unsigned char> bytes;
        // The deltas carry on from the last block, so the file is one stream. The base moves only
        // when the append succeeds, so a failed block cannot shift it.
        std::uint64_t previous = m_previousStart;
        for (const Stretch& x : m_memory)
            EncodeStretch(x, previous, bytes);
        if (m_file.Append(bytes.data(), bytes.size())) {
            m_previousStart = previous;
            m_memory.clear();
        } else {
            m_failed = true;  // (keeps going in memory)
        }
    }
    NoteHeldInMemory(m_memory.size(), m_file.Size() != 0);
}

bool CStretchSorter::Write(const std::vector<Stretch>& sorted, unsigned level)
{
    std::vector<unsigned char> bytes;
    // Each chunk starts its deltas at zero, so it can be read alone from its offset.
    std::uint64_t previous = 0;
    for (const Stretch& x : sorted)
        EncodeStretch(x, previous, bytes);
    const std::uint64_t offset = m_file.Size();
    if (!m_file.Append(bytes.data(), bytes.size()))
        return false;
    m_chunks.push_back({offset, bytes.size(), level});
    return true;
}

void CStretchSorter::Add(const Stretch& s)
{
    // Counts every stretch added, whether it is held in memory or written out.
    ++m_total;
    m_memory.push_back(s);
    if (m_memory.size() >= SpillBudget() && !m_failed) {
        std::sort(m_memory.begin(), m_memory.end(),
                  [](const Stretch& x, const Stretch& y) { return x.start < y.start; });
        if (Write(m_memory, 0)) {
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
    // With a kFanIn of 4, four level-0 chunks become one level-1 chunk. The level-1 chunk that
    // makes four such chunks then merges into a level-2 chunk in the same loop.
    while (m_chunks.size() >= kFanIn && m_chunks[m_chunks.size() - kFanIn].level == m_chunks.back().level) {
        const std::size_t first = m_chunks.size() - kFanIn;
        const std::uint64_t offset = m_file.Size();
        std::vector<unsigned char> bytes;
        std::uint64_t previous = 0;
        bool written = true;
        const auto flush = [&] {
            written = written && m_file.Append(bytes.data(), bytes.size());
            bytes.clear();
            return written;
        };
        Merge(first, false, [&](const Stretch& x) {
            EncodeStretch(x, previous, bytes);
            // Output is written every 8 KiB so a merge does not build up in memory. A failed write
            // returns false, which stops Merge.
            return bytes.size() < (std::size_t(1) << 13) || flush();
        });
        // The last flush writes the tail that did not reach 8 KiB.
        if (!written || !flush()) {
            m_failed = true;  // (the chunks merged are still whole)
            return;
        }
        const unsigned level = m_chunks.back().level + 1;
        // The merged chunks' bytes stay in the file but are no longer listed.
        m_chunks.resize(first);
        m_chunks.push_back({offset, m_file.Size() - offset, level});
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

// Stops early and returns false as soon as f does.
bool CStretchSorter::ForEach(const std::function<bool(const Stretch&)>& f)
{
    std::sort(m_memory.begin(), m_memory.end(), [](const Stretch& x, const Stretch& y) { return x.start < y.start; });
    return Merge(0, true, f);
}

// Merges by a min-heap of (start, reader). Equal starts go to the lower reader index, so earlier
// chunks come before later ones and memory comes last.
bool CStretchSorter::Merge(std::size_t first, bool withMemory, const std::function<bool(const Stretch&)>& f)
{
    // Each chunk is read a block at a time, and the stretches in memory after
    // them; the head of each is in heads.
    std::vector<CEncodedStretches> chunks;
    chunks.reserve(m_chunks.size() - first);
    for (std::size_t c = first; c < m_chunks.size(); ++c)
        chunks.emplace_back(m_file, m_chunks[c].offset, m_chunks[c].size);
    // The reader whose index equals the number of chunks stands for the stretches in memory.
    const std::size_t fromMemory = chunks.size();
    std::vector<Stretch> current(chunks.size() + 1);
    std::size_t memoryAt = 0;
    const auto next = [&](std::size_t r) {
        if (r < fromMemory)
            return chunks[r].Next(current[r]);
        if (!withMemory || memoryAt >= m_memory.size())
            return false;
        current[r] = m_memory[memoryAt++];
        return true;
    };
    using Head = std::pair<std::uint64_t, std::size_t>;  // start, reader
    std::priority_queue<Head, std::vector<Head>, std::greater<>> heads;
    for (std::size_t r = 0; r <= fromMemory; ++r)
        if (next(r))
            heads.push({current[r].start, r});
    while (!heads.empty()) {
        const std::size_t r = heads.top().second;
        heads.pop();
        if (!f(current[r]))
            return false;
        if (next(r))
            heads.push({current[r].start, r});
    }
    return true;
}

void CPositionSet::Add(std::uint64_t at)
{
    m_open.push_back(at);
    if (m_open.size() >= kBlockPositions)
        Seal();
    // Marks any walk that Rewind has set up as out of date.
    m_started = false;
}

void CPositionSet::Finish()
{
    Seal();
    m_open.shrink_to_fit();
}

// Each block is sorted only within itself, so a walk must merge the blocks. Values are stored as
// differences from the one before.
void CPositionSet::Seal()
{
    if (m_open.empty())
        return;
    std::sort(m_open.begin(), m_open.end());
    std::vector<unsigned char> bytes;
    std::uint64_t previous = 0;
    for (const std::uint64_t at : m_open) {
        PutNumber(at - previous, bytes);
        previous = at;
    }
    bytes.shrink_to_fit();
    m_blocks.push_back(std::move(bytes));
    m_open.clear();
}

// Seal never stores an empty block, so each block yields a first value for its cursor.
void CPositionSet::Rewind() const
{
    m_heap.clear();
    for (std::uint32_t b = 0; b < m_blocks.size(); ++b) {
        const unsigned char* p = m_blocks[b].data();
        const std::uint64_t value = TakeNumber(p);
        m_heap.push_back({value, b, static_cast<std::size_t>(p - m_blocks[b].data())});
    }
    std::make_heap(m_heap.begin(), m_heap.end(), Later);
    m_started = true;
}

// pop_heap moves the front cursor to the back. It steps to its next value by adding the stored
// difference, or is dropped when its block is used up, and then goes back into the heap.
void CPositionSet::PopAdvance() const
{
    std::pop_heap(m_heap.begin(), m_heap.end(), Later);
    Cursor& c = m_heap.back();
    const std::vector<unsigned char>& bytes = m_blocks[c.block];
    if (c.next >= bytes.size()) {
        m_heap.pop_back();
        return;
    }
    const unsigned char* p = bytes.data() + c.next;
    c.value += TakeNumber(p);
    c.next = static_cast<std::size_t>(p - bytes.data());
    std::push_heap(m_heap.begin(), m_heap.end(), Later);
}

}  // namespace kalvo::salvage

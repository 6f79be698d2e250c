// The bookkeeping that grows with the records of a source: beyond a fixed
// budget it goes to an unlinked temporary file, so that a source of millions
// of lone records (a stretch each) keeps the job's memory bounded. Where no
// temporary file can be made, written or read back, it stays in memory.
#pragma once

#include "salvage/ScanCommon.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <queue>
#include <type_traits>
#include <vector>

namespace kalvo::salvage {

// Items held in memory by one list before the older ones go to its file.
std::size_t SpillBudget();
// The same for a list of larger items: no more bytes than the budget's
// stretches take.
std::size_t SpillItems(std::size_t itemBytes);
// What the lists held in memory (see SalvageMemoryForTests).
void NoteHeldInMemory(std::size_t items, bool spilled);
// The most disputed pieces the disputes held at once.
void NoteDisputedPieces(std::size_t pieces);

// An unlinked temporary file in $TMPDIR (or /tmp), appended to and read back
// at any offset. Nothing is made before the first Append. What was written
// but cannot be read back is a file error (CFileException): the job reports
// it rather than write less than it found.
class CSpillFile {
public:
    CSpillFile() = default;
    CSpillFile(const CSpillFile&) = delete;
    CSpillFile& operator=(const CSpillFile&) = delete;
    ~CSpillFile() { Reset(); }
    // Closes (and so removes) the file.
    void Reset();

    // False where nothing was written (the file keeps its former size).
    bool Append(const void* data, std::size_t size);
    void Read(std::uint64_t offset, void* data, std::size_t size) const;
    std::uint64_t Size() const { return m_size; }

private:
    int m_fd = -1;
    bool m_failed = false;
    std::uint64_t m_size = 0;
};

// An append-only array whose older items go to a temporary file, a budget at
// a time; read back in order or one at a time.
template <class T> class CSpillArray {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    void Add(const T& item)
    {
        // (Reserved once: growing by doubling would hold up to twice the budget.)
        const std::size_t budget = SpillItems(sizeof(T));
        if (m_memory.capacity() < budget && !m_failed)
            m_memory.reserve(budget);
        m_memory.push_back(item);
        if (m_memory.size() >= budget && !m_failed) {
            if (m_file.Append(m_memory.data(), m_memory.size() * sizeof(T))) {
                m_inFile += m_memory.size();
                m_memory.clear();
            } else {
                m_failed = true;  // (keeps going in memory)
            }
        }
        NoteHeldInMemory(m_memory.size(), m_inFile != 0);
    }
    std::uint64_t Size() const { return m_inFile + m_memory.size(); }
    T Get(std::uint64_t i) const
    {
        if (i >= m_inFile)
            return m_memory[static_cast<std::size_t>(i - m_inFile)];
        T item;
        m_file.Read(i * sizeof(T), &item, sizeof(T));
        return item;
    }
    // Calls f for every item in order while it returns true; false where f
    // stopped.
    template <class F> bool ForEach(F f) const
    {
        std::vector<T> block(std::min<std::uint64_t>(m_inFile, kBlock));
        for (std::uint64_t i = 0; i < m_inFile; i += block.size()) {
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), m_inFile - i));
            m_file.Read(i * sizeof(T), block.data(), n * sizeof(T));
            for (std::size_t k = 0; k < n; ++k)
                if (!f(block[k]))
                    return false;
        }
        for (const T& item : m_memory)
            if (!f(item))
                return false;
        return true;
    }
    void Clear()
    {
        m_memory.clear();
        m_inFile = 0;
        m_file.Reset();
        m_failed = false;
    }

private:
    static constexpr std::size_t kBlock = 1024;
    std::vector<T> m_memory;
    CSpillFile m_file;
    std::uint64_t m_inFile = 0;
    bool m_failed = false;
};

// Stretches sorted by start, as they go to a file: each field a variable
// number of bytes, the start as the step from the one before (a lone record's
// stretch takes about 7 bytes instead of 32).
constexpr std::size_t kMostEncoded = 40;
void EncodeStretch(const Stretch& s, std::uint64_t& previousStart, std::vector<unsigned char>& out);
// Reads the stretches encoded in bytes [offset, offset + size) of a file.
class CEncodedStretches {
public:
    CEncodedStretches(const CSpillFile& file, std::uint64_t offset, std::uint64_t size)
        : m_file(file), m_next(offset), m_end(offset + size)
    {
    }
    bool Next(Stretch& s);

private:
    const CSpillFile& m_file;
    std::uint64_t m_next, m_end;  // the bytes not yet in the buffer
    std::vector<unsigned char> m_buffer;
    std::size_t m_at = 0;
    std::uint64_t m_previousStart = 0;
};

// Stretches appended in order of start and read back in order: beyond the
// budget, the older ones encoded in a temporary file.
class CStretchList {
public:
    void Add(const Stretch& s);
    // Calls f for every stretch in order while it returns true; false where f
    // stopped.
    template <class F> bool ForEach(F f) const
    {
        CEncodedStretches stored(m_file, 0, m_file.Size());
        for (Stretch s; stored.Next(s);)
            if (!f(s))
                return false;
        for (const Stretch& s : m_memory)
            if (!f(s))
                return false;
        return true;
    }

private:
    std::vector<Stretch> m_memory;
    CSpillFile m_file;
    std::uint64_t m_previousStart = 0;  // of the last stretch in the file
    bool m_failed = false;
};

// Stretches added in any order and read back sorted by start (starts are
// distinct: a record belongs to one run). A budget at a time is sorted and
// written as a chunk; reading merges the chunks.
class CStretchSorter {
public:
    void Add(const Stretch& s);
    std::uint64_t Size() const { return m_total; }
    void Clear();
    // Calls f for every stretch in order of start while it returns true;
    // false where f stopped.
    bool ForEach(const std::function<bool(const Stretch&)>& f);

private:
    static constexpr std::size_t kFanIn = 64;
    struct Chunk {
        std::uint64_t offset, size;  // bytes in the file
        unsigned level;              // merged from kFanIn chunks of the level below
    };
    // Encodes the stretches (sorted) as a chunk at the end of the file.
    bool Write(const std::vector<Stretch>& sorted, unsigned level);
    void Cascade();
    // Merges the chunks from first on (and the stretches in memory, sorted)
    // into f, in order of start, while it returns true.
    bool Merge(std::size_t first, bool withMemory, const std::function<bool(const Stretch&)>& f);

    std::vector<Stretch> m_memory;
    CSpillFile m_file;
    std::vector<Chunk> m_chunks;
    std::uint64_t m_total = 0;
    bool m_failed = false;
};

// Positions added in any order, read back in ascending order by queries that
// go up through the source: sorted blocks, each delta-coded (a byte or two a
// position, where a list of them holds eight), merged as they are read.
class CPositionSet {
public:
    void Add(std::uint64_t at);
    void Finish();  // after the last Add
    // Calls f(at) for each position in [from, to), ascending, as often as it
    // was added, while f returns true. A query whose from lies below the last
    // one's starts over.
    template <class F> void ForEachIn(std::uint64_t from, std::uint64_t to, F f) const
    {
        if (!m_started || from < m_lastFrom)
            Rewind();
        m_lastFrom = from;
        while (!m_heap.empty() && m_heap.front().value < from)
            PopAdvance();
        if (m_heap.empty() || m_heap.front().value >= to)
            return;
        // (Read on a copy: the next query may start inside this range.)
        const std::vector<Cursor> saved = m_heap;
        while (!m_heap.empty() && m_heap.front().value < to && f(m_heap.front().value))
            PopAdvance();
        m_heap = saved;
    }

private:
    struct Cursor {
        std::uint64_t value;
        std::uint32_t block;
        std::size_t next;  // the byte after value's code
    };
    static bool Later(const Cursor& a, const Cursor& b) { return a.value > b.value; }
    void Rewind() const;
    void PopAdvance() const;
    void Seal();

    static constexpr std::size_t kBlockPositions = std::size_t(1) << 16;
    std::vector<std::uint64_t> m_open;  // the block being filled
    std::vector<std::vector<unsigned char>> m_blocks;
    mutable std::vector<Cursor> m_heap;  // a min-heap by value
    mutable std::uint64_t m_lastFrom = 0;
    mutable bool m_started = false;
};

}  // namespace kalvo::salvage

// How many candidates carry each edge and each vertex (rule 2), and the
// lookups the deciding pass and the disputes make in it.
#pragma once

#include "salvage/ScanCommon.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kalvo::salvage {

// Zeroed 64-bit slots. A large table is a mapping of its own, so that the
// slots already read while it is moved to a larger one can be given back.
class CCensusSlots {
public:
    CCensusSlots() = default;
    explicit CCensusSlots(std::size_t n);
    CCensusSlots(const CCensusSlots&) = delete;
    CCensusSlots& operator=(const CCensusSlots&) = delete;
    CCensusSlots(CCensusSlots&& o) noexcept { swap(o); }
    CCensusSlots& operator=(CCensusSlots&& o) noexcept
    {
        swap(o);
        return *this;
    }
    ~CCensusSlots();
    void swap(CCensusSlots& o) noexcept
    {
        std::swap(m_data, o.m_data);
        std::swap(m_size, o.m_size);
        std::swap(m_mapped, o.m_mapped);
        std::swap(m_released, o.m_released);
    }
    // Gives back the whole pages of the slots below the given one (of a
    // mapping); they are not read again.
    void Release(std::size_t below);
    std::uint64_t& operator[](std::size_t i) { return m_data[i]; }
    const std::uint64_t& operator[](std::size_t i) const { return m_data[i]; }
    std::size_t size() const { return m_size; }

private:
    std::uint64_t* m_data = nullptr;
    std::size_t m_size = 0;
    bool m_mapped = false;
    std::size_t m_released = 0;  // bytes given back from the start
};

// How many candidate records carry each edge (an unordered pair of vertex byte
// patterns): 0, 1, 2, or 3 for "three or more". One 64-bit slot per edge: the
// top 62 bits of its hash and a 2-bit count, open addressing from the top bits,
// so that the table can grow by itself: it starts small and doubles when three
// quarters full, up to maxSlots; full at that size, it counts no new keys.
class CEdgeCensus {
public:
    static constexpr std::size_t kMinSlots = std::size_t(1) << 12;

    // (startSlots: where the table starts, up to maxSlots.)
    explicit CEdgeCensus(std::size_t maxSlots = kMinSlots, std::size_t startSlots = kMinSlots);
    void Add(std::uint64_t key)
    {
        const std::uint64_t tag = Tag(key);
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = Home(key);; i = (i + 1) & mask) {
            std::uint64_t& slot = m_slots[i];
            if (slot == 0) {
                if (m_used >= m_limit) {
                    if (m_slots.size() >= m_maxSlots)
                        return;
                    Grow();
                    Add(key);
                    return;
                }
                slot = tag | 1u;
                ++m_used;
                return;
            }
            if ((slot & ~std::uint64_t(3)) == tag) {
                if ((slot & 3u) < 3u)
                    ++slot;
                return;
            }
        }
    }
    unsigned Count(std::uint64_t key) const
    {
        const std::uint64_t tag = Tag(key);
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = Home(key);; i = (i + 1) & mask) {
            const std::uint64_t slot = m_slots[i];
            if (slot == 0)
                return 0;
            if ((slot & ~std::uint64_t(3)) == tag)
                return static_cast<unsigned>(slot & 3u);
        }
    }
    void Prefetch(std::uint64_t key) const { __builtin_prefetch(&m_slots[Home(key)]); }
    std::size_t Slots() const { return m_slots.size(); }
    bool Full() const { return m_used >= m_limit && m_slots.size() >= m_maxSlots; }

private:
    static std::uint64_t Tag(std::uint64_t key) { return (key & ~std::uint64_t(3)) != 0 ? key & ~std::uint64_t(3) : 4; }
    std::size_t Home(std::uint64_t key) const { return static_cast<std::size_t>(key >> m_shift); }
    void Grow();

    CCensusSlots m_slots;
    unsigned m_shift;  // 64 - log2(slots)
    std::size_t m_maxSlots;
    std::size_t m_used = 0;
    std::size_t m_limit;
};

// The offsets whose candidates the counting pass counted: all of them, or,
// where the layout is intact, the slots of the file's grid and every offset of
// the 4 KiB blocks (4096 offsets from a multiple of 4096) marked, a bit each.
class CCountedOffsets {
public:
    static constexpr std::size_t kBlock = 4096;

    void CountGridOnly() { m_gridOnly = true; }
    bool GridOnly() const { return m_gridOnly; }
    void MarkBlock(std::uint64_t b)
    {
        if (m_every.size() <= b / 64)
            m_every.resize(b / 64 + 1);
        m_every[b / 64] |= std::uint64_t(1) << (b % 64);
    }
    // Every offset of block b was counted.
    bool EveryOffset(std::uint64_t b) const
    {
        return !m_gridOnly || (b / 64 < m_every.size() && (m_every[b / 64] >> (b % 64) & 1) != 0);
    }
    static bool GridSlot(std::uint64_t position)
    {
        return position >= kFirstRecord && (position - kFirstRecord) % kRecord == 0;
    }
    bool Counted(std::uint64_t position) const { return EveryOffset(position / kBlock) || GridSlot(position); }

private:
    bool m_gridOnly = false;
    std::vector<std::uint64_t> m_every;
};

// Bit i: the census counted edge i of c a second time from the same bytes, in
// the candidate 12 bytes before it or 12 bytes after it (where counted says it
// counted that candidate at all). at: c's bytes, at position in the source,
// with behind bytes before them and available from them on.
unsigned SameBytesCounted(const CEdgeCensus& census, const SalvageCandidate& c, std::uint64_t position,
                          const unsigned char* at, std::size_t behind, std::size_t available, bool atEnd,
                          const CCountedOffsets& counted);

// How many edges of c that may count as evidence the census shows carried by
// another candidate too: counted at least twice, or three times where bit i of
// overlapping says that edge i was counted twice from the same bytes.
inline unsigned SharedEdges(const CEdgeCensus& census, const SalvageCandidate& c, unsigned overlapping = 0)
{
    unsigned shared = 0;
    for (std::uint8_t e = 0; e < c.edges; ++e)
        if (c.evidence & (1u << e))
            shared += census.Count(c.edgeKeys[e]) >= 2u + ((overlapping >> e) & 1u) ? 1 : 0;
    return shared;
}

// SharedEdges, but no more than two of three: what tells a strong record from
// a weak one (rule 2), without asking the census about the third edge where
// the first two are shared.
inline unsigned SharedEdgesToTwo(const CEdgeCensus& census, const SalvageCandidate& c, unsigned overlapping = 0)
{
    unsigned shared = 0;
    for (std::uint8_t e = 0; e < c.edges && !(c.edges == 3 && shared == 2); ++e)
        if (c.evidence & (1u << e))
            shared += census.Count(c.edgeKeys[e]) >= 2u + ((overlapping >> e) & 1u) ? 1 : 0;
    return shared;
}

// Bit i: edge i of c counts as shared (as SharedEdges counts them).
inline std::uint8_t SharedEdgeBits(const CEdgeCensus& census, const SalvageCandidate& c, unsigned overlapping = 0)
{
    std::uint8_t bits = 0;
    for (std::uint8_t e = 0; e < c.edges; ++e)
        if ((c.evidence & (1u << e)) && census.Count(c.edgeKeys[e]) >= 2u + ((overlapping >> e) & 1u))
            bits |= static_cast<std::uint8_t>(1u << e);
    return bits;
}

}  // namespace kalvo::salvage

#include "salvage/EdgeCensus.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace kalvo::salvage {

CCensusSlots::CCensusSlots(std::size_t n) : m_size(n)
{
    // (From 1 MiB on, a mapping of its own: untouched until written, and given
    // back in pieces.)
    if (n * sizeof(std::uint64_t) >= (std::size_t(1) << 20)) {
        void* p
            = ::mmap(nullptr, n * sizeof(std::uint64_t), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p != MAP_FAILED) {
            m_data = static_cast<std::uint64_t*>(p);
            m_mapped = true;
            return;
        }
    }
    m_data = static_cast<std::uint64_t*>(std::calloc(n, sizeof(std::uint64_t)));
    if (!m_data)
        throw std::bad_alloc();
}

CCensusSlots::~CCensusSlots()
{
    if (m_mapped) {
        if (m_released < m_size * sizeof(std::uint64_t))
            ::munmap(reinterpret_cast<char*>(m_data) + m_released, m_size * sizeof(std::uint64_t) - m_released);
    } else {
        std::free(m_data);
    }
}

void CCensusSlots::Release(std::size_t below)
{
    if (!m_mapped)
        return;
    static const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    const std::size_t end = below * sizeof(std::uint64_t) / page * page;
    if (end > m_released) {
        ::munmap(reinterpret_cast<char*>(m_data) + m_released, end - m_released);
        m_released = end;
    }
}

CEdgeCensus::CEdgeCensus(std::size_t maxSlots, std::size_t startSlots) : m_maxSlots(std::max(maxSlots, kMinSlots))
{
    const std::size_t start = std::clamp(std::bit_floor(startSlots), kMinSlots, m_maxSlots);
    m_slots = CCensusSlots(start);
    m_shift = 64 - static_cast<unsigned>(std::countr_zero(start));
    m_limit = start / 4 * 3;
}

// Twice the slots, every key moved to its new home (its top bits are kept).
void CEdgeCensus::Grow()
{
    CCensusSlots old(m_slots.size() * 2);
    old.swap(m_slots);
    --m_shift;
    m_limit = m_slots.size() / 4 * 3;
    const std::size_t mask = m_slots.size() - 1;
    // The old slots are read in order and the keys' homes keep their order, so
    // the new table is written from its start as the old one is given back: a
    // doubling never holds both whole.
    constexpr std::size_t kReleaseStep = std::size_t(1) << 15;
    for (std::size_t k = 0; k < old.size(); ++k) {
        if (k % kReleaseStep == 0)
            old.Release(k);
        if (const std::uint64_t slot = old[k]; slot != 0) {
            std::size_t i = Home(slot);
            while (m_slots[i] != 0)
                i = (i + 1) & mask;
            m_slots[i] = slot;
        }
    }
}

// The candidate 12 bytes before c has c's first and second vertex as its
// second and third; the one 12 bytes after it has c's second and third as its
// first and second. Bytes read twice are not a second facet (rule 2).
unsigned SameBytesCounted(const CEdgeCensus& census, const SalvageCandidate& c, std::uint64_t position,
                          const unsigned char* at, std::size_t behind, std::size_t available, bool atEnd,
                          const CCountedOffsets& counted)
{
    if (c.edges != 3)
        return 0;  // the shared pairs exist only between three different vertices
    unsigned bits = 0;
    SalvageCandidate other;
    const auto carries = [&](const SalvageCandidate& o, std::uint64_t key) {
        return o.plausible && std::find(o.edgeKeys, o.edgeKeys + o.edges, key) != o.edgeKeys + o.edges;
    };
    // Only where the count is exactly 2 does a second count from the same bytes
    // matter.
    const auto mayRecord = [](const unsigned char* b) { return RecordPrefilter(b, 1) != 0; };
    if (behind >= 12 && counted.Counted(position - 12) && census.Count(c.edgeKeys[0]) == 2 && mayRecord(at - 12)) {
        other.position = position - 12;
        other.sectorsUpTo = c.sectorsUpTo;
        EvaluateCandidate(at - 12, behind - 12, at + kRecord - 12, available - kRecord + 12, atEnd, other, false);
        if (carries(other, c.edgeKeys[0]))
            bits |= 1u;  // edge a-b
    }
    if (available >= kRecord + 12 && counted.Counted(position + 12) && census.Count(c.edgeKeys[1]) == 2
        && mayRecord(at + 12)) {
        other.position = position + 12;
        other.sectorsUpTo = c.sectorsUpTo;
        EvaluateCandidate(at + 12, behind + 12, at + kRecord + 12, available - kRecord - 12, atEnd, other, false);
        if (carries(other, c.edgeKeys[1]))
            bits |= 2u;  // edge b-c
    }
    return bits;
}

}  // namespace kalvo::salvage

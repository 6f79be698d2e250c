#include "preview/OpenEdges.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace {

using TKey = std::array<uint32_t, 3>;

TKey KeyOf(const float* p)
{
    TKey k;
    std::memcpy(k.data(), p, 12);
    for (uint32_t& bits : k)
        if (bits == 0x80000000u)
            bits = 0;  // -0 and +0 are one place
    return k;
}

uint64_t HashOf(const TKey& k)
{
    uint64_t h = (uint64_t(k[0]) * 0x9E3779B97F4A7C15ull) ^ (uint64_t(k[1]) * 0xC2B2AE3D27D4EB4Full)
        ^ (uint64_t(k[2]) * 0x165667B19E3779F9ull);
    return h ^ (h >> 29);
}

// Open addressing over vertex numbers; the keys live once, in Keys.
class TWeldTable {
public:
    explicit TWeldTable(size_t expected)
    {
        size_t cap = 1024;
        while (cap < expected * 2)
            cap <<= 1;
        FSlots.assign(cap, 0);
    }

    uint32_t Insert(const TKey& k)
    {
        if ((Keys.size() + 1) * 10 > FSlots.size() * 7)
            Grow();
        const size_t mask = FSlots.size() - 1;
        for (size_t i = HashOf(k) & mask;; i = (i + 1) & mask) {
            const uint32_t s = FSlots[i];
            if (s == 0) {
                Keys.push_back(k);
                FSlots[i] = uint32_t(Keys.size());
                return uint32_t(Keys.size() - 1);
            }
            if (Keys[s - 1] == k)
                return s - 1;
        }
    }

    void Release() { std::vector<uint32_t>().swap(FSlots); }

    std::vector<TKey> Keys;

private:
    void Grow()
    {
        std::vector<uint32_t> slots(FSlots.size() * 2, 0);
        const size_t mask = slots.size() - 1;
        for (uint32_t n = 0; n < Keys.size(); ++n) {
            size_t i = HashOf(Keys[n]) & mask;
            while (slots[i] != 0)
                i = (i + 1) & mask;
            slots[i] = n + 1;
        }
        FSlots.swap(slots);
    }

    std::vector<uint32_t> FSlots;  // vertex number + 1; 0 is free
};

bool Stop(const std::atomic<bool>* Cancel)
{
    return Cancel && Cancel->load(std::memory_order_relaxed);
}

void AppendCorner(std::vector<float>& out, const TKey& k)
{
    for (uint32_t bits : k)
        out.push_back(std::bit_cast<float>(bits));
}

} // namespace

TOpenEdgeCensus CountOpenEdges(const float* Positions, size_t FacetCount, const std::atomic<bool>* Cancel)
{
    TOpenEdgeCensus census;
    if (FacetCount == 0)
        return census;
    if (FacetCount >= 0xFFFFFFFFull / 3) {
        census.TooLarge = true;
        return census;
    }

    // A closed mesh has about half as many vertices as facets.
    TWeldTable weld(FacetCount / 2 + 1);
    std::vector<uint32_t> corners(FacetCount * 3);
    for (size_t c = 0; c < corners.size(); ++c) {
        if ((c & 0xFFFFF) == 0 && Stop(Cancel)) {
            census.Cancelled = true;
            return census;
        }
        corners[c] = weld.Insert(KeyOf(Positions + c * 3));
    }
    weld.Release();
    const size_t vertices = weld.Keys.size();
    census.Vertices = vertices;

    // Every edge filed under its lower vertex (a counting sort), so that equal
    // edges meet in small buckets; linear in the number of facets.
    std::vector<uint32_t> start(vertices + 1, 0);
    auto forEachEdge = [&](auto&& fn) {
        for (size_t f = 0; f < FacetCount; ++f) {
            const uint32_t* v = &corners[f * 3];
            for (int e = 0; e < 3; ++e) {
                const uint32_t a = v[e], b = v[(e + 1) % 3];
                if (a != b)
                    fn(std::min(a, b), std::max(a, b));
            }
        }
    };
    forEachEdge([&](uint32_t lo, uint32_t) { ++start[lo + 1]; });
    for (size_t v = 0; v < vertices; ++v)
        start[v + 1] += start[v];
    std::vector<uint32_t> upper(start[vertices]);
    {
        std::vector<uint32_t> fill(start.begin(), start.end() - 1);
        forEachEdge([&](uint32_t lo, uint32_t hi) { upper[fill[lo]++] = hi; });
    }
    std::vector<uint32_t>().swap(corners);
    if (Stop(Cancel)) {
        census.Cancelled = true;
        return census;
    }

    for (size_t lo = 0; lo < vertices; ++lo) {
        uint32_t* first = upper.data() + start[lo];
        uint32_t* last = upper.data() + start[lo + 1];
        std::sort(first, last);
        for (uint32_t* run = first; run != last;) {
            uint32_t* next = run + 1;
            while (next != last && *next == *run)
                ++next;
            if (next - run == 1) {
                ++census.OpenEdges;
                AppendCorner(census.Lines, weld.Keys[lo]);
                AppendCorner(census.Lines, weld.Keys[*run]);
            }
            run = next;
        }
    }
    return census;
}

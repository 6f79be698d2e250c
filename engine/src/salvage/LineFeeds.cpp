// The line feeds of a stretch, and those with a carriage return before them:
// what tells a text-mode transfer (rule 10). Every byte of the source may be
// looked at, so sixty-four at a time where the processor can.
#include "salvage/ScanCommon.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KALVO_WIDE_LINE_FEEDS 1
#endif

namespace kalvo {
namespace {

using namespace salvage;

// Counts each LF, and as a pair each LF whose previous byte is CR, taking before as the byte ahead
// of at[0]; for example, before CR and bytes LF, 'a', CR, LF give two feeds and two pairs.
LineFeeds CountNarrow(const unsigned char* at, std::size_t n, unsigned char before)
{
    LineFeeds out;
    for (std::size_t i = 0; i < n; ++i)
        if (at[i] == kLF) {
            ++out.feeds;
            out.pairs += (i == 0 ? before : at[i - 1]) == kCR;
        }
    return out;
}

#if defined(KALVO_WIDE_LINE_FEEDS)

#define KALVO_WIDE __attribute__((target("avx2,popcnt")))

KALVO_WIDE LineFeeds CountAvx2(const unsigned char* at, std::size_t n, unsigned char before)
{
    // Below 65 bytes no full 64-byte group follows the first byte.
    if (n < 65)
        return CountNarrow(at, n, before);
    // Byte 0 is counted narrowly so that each group's CR load at at + i - 1 stays inside the
    // buffer.
    LineFeeds out = CountNarrow(at, 1, before);
    const __m256i lf = _mm256_set1_epi8(static_cast<char>(kLF)), cr = _mm256_set1_epi8(static_cast<char>(kCR));
    std::size_t i = 1;
    // Groups of 64 start at 1: for n = 200 they start at 1, 65 and 129, and bytes 193 to 199 are
    // left for the tail.
    for (; i + 64 <= n; i += 64) {
        const __m256i f0 = _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + i)), lf);
        const __m256i f1 = _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + i + 32)), lf);
        const __m256i any = _mm256_or_si256(f0, f1);
        if (_mm256_testz_si256(any, any))
            continue;  // (zeros, and most of any stretch)
        // The CR loads start one byte earlier, so bit k of crs marks a CR just before byte k of
        // the group, and feeds & crs counts the pairs.
        const __m256i c0 = _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + i - 1)), cr);
        const __m256i c1 = _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + i + 31)), cr);
        const std::uint64_t feeds = static_cast<std::uint32_t>(_mm256_movemask_epi8(f0))
            | static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(f1))) << 32;
        const std::uint64_t crs = static_cast<std::uint32_t>(_mm256_movemask_epi8(c0))
            | static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(c1))) << 32;
        out.feeds += static_cast<std::uint64_t>(_mm_popcnt_u64(feeds));
        out.pairs += static_cast<std::uint64_t>(_mm_popcnt_u64(feeds & crs));
    }
    // The tail's preceding byte is the last byte of the wide part.
    const LineFeeds rest = CountNarrow(at + i, n - i, at[i - 1]);
    out.feeds += rest.feeds;
    out.pairs += rest.pairs;
    return out;
}

#undef KALVO_WIDE

using Counter = LineFeeds (*)(const unsigned char*, std::size_t, unsigned char);

Counter ChooseCounter()
{
    // The processor is checked once, during static initialization, before g_count is first used.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? CountAvx2 : CountNarrow;
}

const Counter g_count = ChooseCounter();

#else

constexpr auto g_count = CountNarrow;

#endif

}  // namespace

LineFeeds salvage::CountLineFeeds(const unsigned char* at, std::size_t n, unsigned char before)
{
    return g_count(at, n, before);
}

// Always the byte-by-byte count, whatever the processor.
LineFeeds salvage::CountLineFeedsPortable(const unsigned char* at, std::size_t n, unsigned char before)
{
    return CountNarrow(at, n, before);
}

}  // namespace kalvo

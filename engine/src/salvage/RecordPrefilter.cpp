// The byte test that turns away most offsets before the full test of a
// candidate: thirty-two or sixteen offsets at a time, on the bytes alone.
#include "salvage/SalvageScan.h"

#include <algorithm>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace kalvo {
namespace {

// Bit i set: some byte of the vertices of the offset i of at[0..n) (bytes
// i + 12 .. i + 48) is not zero. at must have n + 49 bytes.
std::uint64_t VerticesNotAllZero(const unsigned char* at, unsigned n)
{
    // Bit j: byte 12 + j is not zero, for the n + 36 bytes the offsets read.
    const unsigned bytes = n + 36;
    unsigned __int128 nonzero = 0;
    unsigned j = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; j + 16 <= bytes; j += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 12 + j));
        const unsigned zeros = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)));
        nonzero |= static_cast<unsigned __int128>(~zeros & 0xFFFFu) << j;
    }
#endif
    for (; j < bytes; ++j)
        nonzero |= static_cast<unsigned __int128>(at[12 + j] != 0) << j;
    // Widen every bit to the 36 bytes after it: windows of 2, 4, ... 32, and 4
    // more.
    unsigned __int128 w = nonzero | (nonzero >> 1);
    w |= w >> 2;
    const unsigned __int128 four = w;
    w |= w >> 4;
    w |= w >> 8;
    w |= w >> 16;
    const std::uint64_t any = static_cast<std::uint64_t>(w | (four >> 32));
    return n < 64 ? any & ((std::uint64_t(1) << n) - 1) : any;
}

// Whether some byte of the vertices of the offset at (bytes 12 .. 48) is not zero.
bool VertexBytesNotAllZero(const unsigned char* at)
{
#if defined(__SSE2__)
    const __m128i any = _mm_or_si128(_mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 12)),
                                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 28))),
                                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 32)));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) != 0xFFFF;
#else
    return std::any_of(at + 12, at + 48, [](unsigned char b) { return b != 0; });
#endif
}

// A unit normal has every component below 2 and one of at least 1/sqrt(3) in
// size, so the top seven exponent bits (byte 3 of each float, sign masked) are
// at most 0x3F with one equal to 0x3F; a zero normal has them all zero. Bytes
// alone, sixteen offsets at a time. Zeroed stretches pass that test at every
// offset, but with all three vertices at the origin they are no record.
std::uint64_t NormalTopsNarrow(const unsigned char* at, unsigned n)
{
    std::uint64_t mask = 0;
#if defined(__SSE2__)
    const __m128i exponentBits = _mm_set1_epi8(0x7F), unitTop = _mm_set1_epi8(0x3F), zero = _mm_setzero_si128();
    for (unsigned g = 0; g < n; g += 16) {
        const auto top = [&](unsigned component) {
            return _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + g + 4 * component + 3)),
                                 exponentBits);
        };
        const __m128i largest = _mm_max_epu8(_mm_max_epu8(top(0), top(1)), top(2));
        const __m128i ok = _mm_or_si128(_mm_cmpeq_epi8(largest, unitTop), _mm_cmpeq_epi8(largest, zero));
        mask |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(ok))) << g;
    }
#else
    for (unsigned i = 0; i < n; ++i) {
        const unsigned largest = std::max({at[i + 3] & 0x7Fu, at[i + 7] & 0x7Fu, at[i + 11] & 0x7Fu});
        if (largest == 0x3F || largest == 0)
            mask |= std::uint64_t(1) << i;
    }
#endif
    return n < 64 ? mask & ((std::uint64_t(1) << n) - 1) : mask;
}

#if defined(__x86_64__) || defined(__i386__)

// The same, thirty-two offsets at a time: on random bytes this test is most of
// what salvage spends.
#define KALVO_WIDE __attribute__((target("avx2")))

KALVO_WIDE inline __m256i Load32(const unsigned char* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

KALVO_WIDE std::uint64_t NormalTopsAvx2(const unsigned char* at, unsigned n)
{
    const __m256i exponentBits = _mm256_set1_epi8(0x7F), unitTop = _mm256_set1_epi8(0x3F),
                  zero = _mm256_setzero_si256();
    std::uint64_t mask = 0;
    for (unsigned g = 0; g < n; g += 32) {
        const __m256i x = _mm256_and_si256(Load32(at + g + 3), exponentBits);
        const __m256i y = _mm256_and_si256(Load32(at + g + 7), exponentBits);
        const __m256i z = _mm256_and_si256(Load32(at + g + 11), exponentBits);
        const __m256i largest = _mm256_max_epu8(_mm256_max_epu8(x, y), z);
        const __m256i ok = _mm256_or_si256(_mm256_cmpeq_epi8(largest, unitTop), _mm256_cmpeq_epi8(largest, zero));
        mask |= static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(ok))) << g;
    }
    return n < 64 ? mask & ((std::uint64_t(1) << n) - 1) : mask;
}

#undef KALVO_WIDE

using NormalTops = std::uint64_t (*)(const unsigned char*, unsigned);

NormalTops ChooseNormalTops()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? NormalTopsAvx2 : NormalTopsNarrow;
}

const NormalTops g_normalTops = ChooseNormalTops();

#else

constexpr auto g_normalTops = NormalTopsNarrow;

#endif

}  // namespace

std::uint64_t RecordPrefilter(const unsigned char* at, unsigned n)
{
#if defined(__SSE2__)
    if (n == 64) {
        // A zeroed stretch: every offset passes on its normal and fails on its vertices.
        __m128i any = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        for (unsigned k = 16; k < 64 + 48; k += 16)
            any = _mm_or_si128(any, _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + k)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) == 0xFFFF)
            return 0;
    }
#endif
    std::uint64_t mask = g_normalTops(at, n);
    // (In random bytes one offset in 170 passes: its own 36 bytes are quicker
    // to look at than every offset's.)
    std::uint64_t fifth = mask;
    for (int k = 0; k < 4; ++k)
        fifth &= fifth - 1;
    if (fifth != 0)
        return mask & VerticesNotAllZero(at, n);
    for (std::uint64_t left = mask; left != 0; left &= left - 1) {
        const unsigned i = static_cast<unsigned>(std::countr_zero(left));
        if (!VertexBytesNotAllZero(at + i))
            mask &= ~(std::uint64_t(1) << i);
    }
    return mask;
}

std::uint64_t RecordPrefilterPortable(const unsigned char* at, unsigned n)
{
    std::uint64_t mask = 0;
    for (unsigned i = 0; i < n; ++i) {
        const unsigned largest = std::max({at[i + 3] & 0x7Fu, at[i + 7] & 0x7Fu, at[i + 11] & 0x7Fu});
        const bool vertices = std::any_of(at + i + 12, at + i + 48, [](unsigned char b) { return b != 0; });
        if ((largest == 0x3F || largest == 0) && vertices)
            mask |= std::uint64_t(1) << i;
    }
    return mask;
}

}  // namespace kalvo

// Rule 1's tests of a record's own bytes for eight slots of a grid at once: the
// intact file's first look tests every slot of the file. With 256-bit vectors
// where the processor has them (chosen once at run time), in integer and exact
// double arithmetic, so every answer is PlausibleOnItsOwn's.
#include "salvage/ScanCommon.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define KALVO_WIDE_PLAUSIBLE 1
#endif

namespace kalvo {
namespace {

using namespace salvage;

unsigned PlausibleOnItsOwn8Narrow(const unsigned char* first)
{
    unsigned bits = 0;
    for (unsigned k = 0; k < 8; ++k)
        bits |= static_cast<unsigned>(PlausibleOnItsOwn(first + kRecord * k)) << k;
    return bits;
}

#if defined(KALVO_WIDE_PLAUSIBLE)

#define KALVO_WIDE __attribute__((target("avx2")))

// The four rows of each 128-bit half turned into four columns.
KALVO_WIDE inline void Transpose(__m256i (&r)[4])
{
    const __m256 r0 = _mm256_castsi256_ps(r[0]), r1 = _mm256_castsi256_ps(r[1]);
    const __m256 r2 = _mm256_castsi256_ps(r[2]), r3 = _mm256_castsi256_ps(r[3]);
    const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpackhi_ps(r0, r1);
    const __m256 t2 = _mm256_unpacklo_ps(r2, r3), t3 = _mm256_unpackhi_ps(r2, r3);
    r[0] = _mm256_castps_si256(_mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0)));
    r[1] = _mm256_castps_si256(_mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2)));
    r[2] = _mm256_castps_si256(_mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0)));
    r[3] = _mm256_castps_si256(_mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2)));
}

// All-ones where the magnitude's bits m are of an ordinary float (zero or
// normal) no larger than limit's bits.
KALVO_WIDE inline __m256i OrdinaryUpTo(__m256i m, std::int32_t limit)
{
    const __m256i notSubnormal = _mm256_or_si256(_mm256_cmpgt_epi32(m, _mm256_set1_epi32(0x007FFFFF)),
                                                 _mm256_cmpeq_epi32(m, _mm256_setzero_si256()));
    return _mm256_andnot_si256(_mm256_cmpgt_epi32(m, _mm256_set1_epi32(limit)), notSubnormal);
}

// Bit k set where |l2 - 1| is within the unit tolerance (l2 of records k, or
// k + 4 for the high half).
KALVO_WIDE inline unsigned NearUnit(__m256d l2)
{
    const __m256d absMask = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFFll));
    const __m256d off = _mm256_and_pd(_mm256_sub_pd(l2, _mm256_set1_pd(1.0)), absMask);
    return static_cast<unsigned>(_mm256_movemask_pd(_mm256_cmp_pd(off, _mm256_set1_pd(kUnitTolerance), _CMP_LE_OQ)));
}

// Bit k set where lane k is all ones.
KALVO_WIDE inline unsigned Lanes(__m256i m)
{
    return static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(m)));
}

// x x + y y + z z in double, in that order (the products are exact).
KALVO_WIDE inline __m256d SquaredLength(__m128 x, __m128 y, __m128 z)
{
    const __m256d dx = _mm256_cvtps_pd(x), dy = _mm256_cvtps_pd(y), dz = _mm256_cvtps_pd(z);
    return _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy)), _mm256_mul_pd(dz, dz));
}

KALVO_WIDE unsigned PlausibleOnItsOwn8Avx2(const unsigned char* first)
{
    // Record k in lane k of the low half, record k + 4 in lane k of the high half.
    __m256i a[4], b[4], c[4];
    for (unsigned k = 0; k < 4; ++k) {
        const auto* low = reinterpret_cast<const __m128i*>(first + kRecord * k);
        const auto* high = reinterpret_cast<const __m128i*>(first + kRecord * (k + 4));
        a[k] = _mm256_loadu2_m128i(high, low);
        b[k] = _mm256_loadu2_m128i(high + 1, low + 1);
        c[k] = _mm256_loadu2_m128i(high + 2, low + 2);
    }
    Transpose(a);  // nx ny nz v1x
    Transpose(b);  // v1y v1z v2x v2y
    Transpose(c);  // v2z v3x v3y v3z

    const __m256i zero = _mm256_setzero_si256();
    const __m256i magnitude = _mm256_set1_epi32(0x7FFFFFFF);
    // A zero normal has one sign throughout.
    const __m256i minusZero = _mm256_set1_epi32(static_cast<std::int32_t>(0x80000000u));
    const __m256i zeroNormal = _mm256_or_si256(
        _mm256_cmpeq_epi32(_mm256_or_si256(_mm256_or_si256(a[0], a[1]), a[2]), zero),
        _mm256_and_si256(_mm256_and_si256(_mm256_cmpeq_epi32(a[0], minusZero), _mm256_cmpeq_epi32(a[1], minusZero)),
                         _mm256_cmpeq_epi32(a[2], minusZero)));
    __m256i normalOrdinary = _mm256_set1_epi32(-1);
    for (unsigned i = 0; i < 3; ++i)
        normalOrdinary = _mm256_and_si256(normalOrdinary, OrdinaryUpTo(_mm256_and_si256(a[i], magnitude), 0x7F7FFFFF));
    const __m256 nx = _mm256_castsi256_ps(a[0]), ny = _mm256_castsi256_ps(a[1]), nz = _mm256_castsi256_ps(a[2]);
    const unsigned nearUnit
        = NearUnit(SquaredLength(_mm256_castps256_ps128(nx), _mm256_castps256_ps128(ny), _mm256_castps256_ps128(nz)))
        | NearUnit(
              SquaredLength(_mm256_extractf128_ps(nx, 1), _mm256_extractf128_ps(ny, 1), _mm256_extractf128_ps(nz, 1)))
            << 4;

    // The nine coordinates: ordinary, within the limit, not all zero bytes.
    std::int32_t limit;
    std::memcpy(&limit, &kMaxCoordinate, 4);
    const __m256i coordinates[] = {a[3], b[0], b[1], b[2], b[3], c[0], c[1], c[2], c[3]};
    __m256i within = _mm256_set1_epi32(-1), any = zero;
    for (const __m256i& v : coordinates) {
        within = _mm256_and_si256(within, OrdinaryUpTo(_mm256_and_si256(v, magnitude), limit));
        any = _mm256_or_si256(any, v);
    }
    within = _mm256_andnot_si256(_mm256_cmpeq_epi32(any, zero), within);

    return (Lanes(zeroNormal) | (Lanes(normalOrdinary) & nearUnit)) & Lanes(within);
}

#undef KALVO_WIDE

using Plausible8 = unsigned (*)(const unsigned char*);

Plausible8 ChoosePlausible8()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? PlausibleOnItsOwn8Avx2 : PlausibleOnItsOwn8Narrow;
}

const Plausible8 g_plausible8 = ChoosePlausible8();

#else

constexpr auto g_plausible8 = PlausibleOnItsOwn8Narrow;

#endif

}  // namespace

unsigned salvage::PlausibleOnItsOwn8(const unsigned char* first)
{
    return g_plausible8(first);
}

unsigned salvage::PlausibleOnItsOwn8Portable(const unsigned char* first)
{
    return PlausibleOnItsOwn8Narrow(first);
}

}  // namespace kalvo

// FacetPasses for eight or sixteen records on the 50-byte grid at once. With
// 256-bit or 512-bit vectors (chosen once at run time) the steps are
// FacetPasses4's, lane by lane:
// the same IEEE operations in the same order, no fused multiply-add, so every
// result is FacetPasses's own.
#include "FacetBatch.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Runs FacetPasses on eight or sixteen records spaced 50 bytes apart, and returns one verdict bit
// per record (bit k for record k). On x86 builds the widest path the processor supports is chosen
// once, during static initialization: AVX2 for eight records, AVX-512 for sixteen. Any other
// processor or build falls back to pairs of FacetPasses4 calls. Both wide paths load the records,
// transpose them into twelve per-field columns, and repeat FacetPasses4's arithmetic lane by lane.
// Rounding failures narrow an okBits mask step by step, while NaN, infinite and subnormal values
// are tracked separately and applied once at the end.
#define KALVO_WIDE_FACETS 1
#endif

namespace kalvo {
namespace {

// Only the first 48 bytes of each record are read: twelve floats for the normal and three
// vertices. The 2-byte tail is never touched. For example, record 3 starts at first + 150.
constexpr unsigned kStride = 50;

// This is the reference form. FacetPasses8Portable exposes it so the AVX2 path can be compared
// against it record by record.
unsigned FacetPasses8Narrow(const unsigned char* first, float epsilon)
{
    const unsigned char* const low[4] = {first, first + kStride, first + 2 * kStride, first + 3 * kStride};
    const unsigned char* const high[4]
        = {first + 4 * kStride, first + 5 * kStride, first + 6 * kStride, first + 7 * kStride};
    // The shift binds tighter than the bitwise or. So only the second call's bits move up to bits
    // 4-7, and records 4-7 land in bits 4-7.
    return FacetPasses4(low, epsilon) | FacetPasses4(high, epsilon) << 4;
}

#if defined(KALVO_WIDE_FACETS)

// These functions may use AVX2 even though the rest of the build does not assume it. They are
// reached only through ChoosePasses8, after the processor has been checked.
#define KALVO_WIDE __attribute__((target("avx2")))

// Whether every float a lane has been shown is ordinary (not NaN, infinite or
// subnormal), kept as the largest magnitude's bits (NaNs and infinities are
// the largest) and the smallest of the magnitudes' bits less one (subnormals
// are the smallest but zero, which wraps round to the largest).
struct Ordinaries8 {
    // largest starts at zero and smallestLessOne at all-ones, so the first Show sets both. Zero
    // magnitudes wrap to 0xFFFFFFFF under the subtraction and never lower the minimum. For
    // example, the subnormal magnitude 0x00000001 is stored as 0.
    __m256i largest, smallestLessOne;
};

KALVO_WIDE inline void Show(Ordinaries8& o, __m256 v)
{
    const __m256i magnitude = _mm256_and_si256(_mm256_castps_si256(v), _mm256_set1_epi32(0x7FFFFFFF));
    o.largest = _mm256_max_epu32(o.largest, magnitude);
    o.smallestLessOne = _mm256_min_epu32(o.smallestLessOne, _mm256_sub_epi32(magnitude, _mm256_set1_epi32(1)));
}

// All-ones in the lanes that were shown ordinary floats only.
KALVO_WIDE inline __m256i AllOrdinary(const Ordinaries8& o)
{
    // A magnitude above 0x7F7FFFFF (the bits of the largest finite float) is infinity or NaN. A
    // signed compare works here because the sign bit was cleared in Show.
    const __m256i special = _mm256_cmpgt_epi32(o.largest, _mm256_set1_epi32(0x7F7FFFFF));
    // AVX2 has no unsigned compare, so min(x, 0x007FFFFE) == x tests x <= 0x007FFFFE. That means
    // the magnitude is between 1 and 0x007FFFFF, which is the subnormal range.
    const __m256i subnormal
        = _mm256_cmpeq_epi32(_mm256_min_epu32(o.smallestLessOne, _mm256_set1_epi32(0x007FFFFE)), o.smallestLessOne);
    return _mm256_xor_si256(_mm256_or_si256(special, subnormal), _mm256_set1_epi32(-1));
}

// Lanes 0-3 (records 0-3) and 4-7 (records 4-7) widened to double.
KALVO_WIDE inline __m256d Low(__m256 v)
{
    return _mm256_cvtps_pd(_mm256_castps256_ps128(v));
}
KALVO_WIDE inline __m256d High(__m256 v)
{
    return _mm256_cvtps_pd(_mm256_extractf128_ps(v, 1));
}

// Bit k set when double lane k is zero or not tiny.
KALVO_WIDE inline unsigned NotTiny(__m256d d)
{
    // A lane passes if it is exactly zero or its magnitude reaches kTinyBound. movemask_pd yields
    // four bits, one per record in that half.
    const __m256d absMask = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFFll));
    return static_cast<unsigned>(_mm256_movemask_pd(
        _mm256_or_pd(_mm256_cmp_pd(d, _mm256_setzero_pd(), _CMP_EQ_OQ),
                     _mm256_cmp_pd(_mm256_and_pd(d, absMask), _mm256_set1_pd(detail::kTinyBound), _CMP_GE_OQ))));
}

KALVO_WIDE inline __m256d Cross(__m256d p, __m256d q, __m256d r, __m256d s)
{
    return _mm256_sub_pd(_mm256_mul_pd(p, q), _mm256_mul_pd(r, s));
}

// y y + x x + z z, in that order.
KALVO_WIDE inline __m256d SquaredSum(__m256d y, __m256d x, __m256d z)
{
    return _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(y, y), _mm256_mul_pd(x, x)), _mm256_mul_pd(z, z));
}

// Eight doubles (records 0-3 in low, 4-7 in high) rounded to float, with
// RoundToFloat's conditions: lanes that fail are cleared from okBits.
KALVO_WIDE inline __m256 RoundToFloat8(__m256d low, __m256d high, unsigned& okBits)
{
    // cvtpd_ps rounds each lane under the current rounding mode, as the scalar conversion does.
    // The low half gives records 0-3 and the high half gives records 4-7.
    const __m256 f = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(low)), _mm256_cvtpd_ps(high), 1);
    const __m256 absF = _mm256_and_ps(f, _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF)));
    const __m256 finite = _mm256_cmp_ps(absF, _mm256_set1_ps(std::numeric_limits<float>::infinity()), _CMP_NEQ_UQ);
    // NotTiny(high) is shifted by four so records 4-7 line up with bits 4-7 of okBits.
    okBits &= (NotTiny(low) | NotTiny(high) << 4) & static_cast<unsigned>(_mm256_movemask_ps(finite));
    return f;
}

// Quotient's conditions, lane by lane.
KALVO_WIDE inline __m256 Quotient8(__m256 c, __m256 divisor, unsigned& okBits)
{
    const __m256 u = _mm256_div_ps(c, divisor);
    const __m256 a = _mm256_and_ps(u, _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF)));
    const __m256 minimum = _mm256_set1_ps(std::numeric_limits<float>::min());
    const __m256 zero = _mm256_setzero_ps();
    // A quotient is accepted when its magnitude lies strictly above the smallest normal float and
    // at or below the largest. It is also accepted when it is zero because the numerator was zero.
    const __m256 fine
        = _mm256_or_ps(_mm256_and_ps(_mm256_cmp_ps(a, minimum, _CMP_GT_OQ),
                                     _mm256_cmp_ps(a, _mm256_set1_ps(std::numeric_limits<float>::max()), _CMP_LE_OQ)),
                       _mm256_and_ps(_mm256_cmp_ps(a, zero, _CMP_EQ_OQ), _mm256_cmp_ps(c, zero, _CMP_EQ_OQ)));
    unsigned bits = static_cast<unsigned>(_mm256_movemask_ps(fine));
    unsigned atMinimum = static_cast<unsigned>(_mm256_movemask_ps(_mm256_cmp_ps(a, minimum, _CMP_EQ_OQ)));
    // A magnitude of exactly the smallest normal float can come from a true quotient on either
    // side of that bound. So each such lane is decided in double by comparing |c| against
    // kTinyBound times the divisor.
    if (atMinimum != 0) {  // rare: the exact quotient decides
        alignas(32) float cs[8], ds[8];
        _mm256_store_ps(cs, c);
        _mm256_store_ps(ds, divisor);
        // Each pass takes the lowest set lane and then clears it. For example, atMinimum = 0b1010
        // visits i = 1, then i = 3.
        for (; atMinimum != 0; atMinimum &= atMinimum - 1) {
            const int i = __builtin_ctz(atMinimum);
            if (std::fabs(static_cast<double>(cs[i])) >= detail::kTinyBound * static_cast<double>(ds[i]))
                bits |= 1u << i;
        }
    }
    okBits &= bits;
    return u;
}

// The four rows of each 128-bit half turned into four columns.
KALVO_WIDE inline void Transpose(__m256 (&r)[4])
{
    // This is a 4x4 transpose inside each 128-bit half. Afterward, r[f] lane k holds field f of
    // record k in the low half and of record k + 4 in the high half.
    const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]), t1 = _mm256_unpackhi_ps(r[0], r[1]);
    const __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]), t3 = _mm256_unpackhi_ps(r[2], r[3]);
    r[0] = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
    r[1] = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
    r[2] = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
    r[3] = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
}

KALVO_WIDE unsigned FacetPasses8Avx2(const unsigned char* first, float epsilon)
{
    // An epsilon that is NaN, infinite or subnormal fails every record, just as FacetPasses4 ands
    // Ordinary(eps) into every lane.
    if (!IsOrdinary(epsilon))
        return 0;
    // Record k in lane k of the low half, record k + 4 in lane k of the high half.
    __m256 a[4], b[4], c[4];
    for (unsigned k = 0; k < 4; ++k) {
        const auto* low = reinterpret_cast<const float*>(first + kStride * k);
        const auto* high = reinterpret_cast<const float*>(first + kStride * (k + 4));
        // The low half is record k and the high half is record k + 4. a, b and c take floats 0-3,
        // 4-7 and 8-11.
        a[k] = _mm256_loadu2_m128(high, low);
        b[k] = _mm256_loadu2_m128(high + 4, low + 4);
        c[k] = _mm256_loadu2_m128(high + 8, low + 8);
    }
    Transpose(a);  // nx ny nz v1x
    Transpose(b);  // v1y v1z v2x v2y
    Transpose(c);  // v2z v3x v3y v3z
    Ordinaries8 shown{_mm256_setzero_si256(), _mm256_set1_epi32(-1)};
    // Every input float is recorded so that AllOrdinary can reject any lane that held a special
    // value.
    for (unsigned k = 0; k < 4; ++k) {
        Show(shown, a[k]);
        Show(shown, b[k]);
        Show(shown, c[k]);
    }
    const __m256 nx = a[0], ny = a[1], nz = a[2], v1x = a[3], v1y = b[0], v1z = b[1], v2x = b[2], v2y = b[3],
                 v2z = c[0], v3x = c[1], v3y = c[2], v3z = c[3];

    const __m256 e1x = _mm256_sub_ps(v2x, v1x), e1y = _mm256_sub_ps(v2y, v1y), e1z = _mm256_sub_ps(v2z, v1z);
    const __m256 e2x = _mm256_sub_ps(v3x, v1x), e2y = _mm256_sub_ps(v3y, v1y), e2z = _mm256_sub_ps(v3z, v1z);
    const __m256 edges[] = {e1x, e1y, e1z, e2x, e2y, e2z};
    // A difference of two ordinary floats can still overflow to infinity or become subnormal. That
    // is why the edges are recorded as well.
    for (const __m256& e : edges)
        Show(shown, e);

    // Rounding and quotient verdicts narrow okBits. Ordinariness is applied only at the end, which
    // gives the same result because every condition is anded.
    unsigned okBits = 0xFF;
    // A product of two floats is exact in double, so only the subtraction and the final narrowing
    // round. This matches FacetPasses4's cross step.
    const __m256 cx = RoundToFloat8(Cross(Low(e1y), Low(e2z), Low(e2y), Low(e1z)),
                                    Cross(High(e1y), High(e2z), High(e2y), High(e1z)), okBits);
    const __m256 cy = RoundToFloat8(Cross(Low(e2x), Low(e1z), Low(e1x), Low(e2z)),
                                    Cross(High(e2x), High(e1z), High(e1x), High(e2z)), okBits);
    const __m256 cz = RoundToFloat8(Cross(Low(e1x), Low(e2y), Low(e2x), Low(e1y)),
                                    Cross(High(e1x), High(e2y), High(e2x), High(e1y)), okBits);

    // The terms are added as y, x, z, in the same order as FacetPasses4, so the rounding is
    // identical.
    const __m256 squared
        = RoundToFloat8(SquaredSum(Low(cy), Low(cx), Low(cz)), SquaredSum(High(cy), High(cx), High(cz)), okBits);
    // A zero squared length would make every quotient a division by zero, so those lanes are
    // dropped here.
    okBits &= static_cast<unsigned>(_mm256_movemask_ps(_mm256_cmp_ps(squared, _mm256_setzero_ps(), _CMP_NEQ_UQ)));
    const __m256 length = _mm256_sqrt_ps(squared);

    const __m256 ux = Quotient8(cx, length, okBits), uy = Quotient8(cy, length, okBits),
                 uz = Quotient8(cz, length, okBits);

    const __m256 eps = _mm256_set1_ps(epsilon);
    const __m256 absMask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
    const __m256 differences[] = {_mm256_sub_ps(nx, ux), _mm256_sub_ps(ny, uy), _mm256_sub_ps(nz, uz)};
    __m256i ok = _mm256_set1_epi32(-1);
    for (const __m256& d : differences) {
        // A NaN difference passes the unordered compare below. It is rejected here instead,
        // together with infinite and subnormal differences.
        Show(shown, d);
        // !(eps < |d|)
        ok = _mm256_and_si256(ok, _mm256_castps_si256(_mm256_cmp_ps(eps, _mm256_and_ps(d, absMask), _CMP_NLT_UQ)));
    }
    ok = _mm256_and_si256(ok, AllOrdinary(shown));
    return okBits & static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(ok)));
}

#undef KALVO_WIDE

// AVX512DQ is required as well as AVX512F for the 256-bit extract and insert used by Low, High and
// RoundToFloat16.
#define KALVO_WIDER __attribute__((target("avx512f,avx512dq")))

// GCC 12's 512-bit intrinsics pass an undefined vector through where no lane
// is masked off, which it then reports as maybe used uninitialized.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// The same steps sixteen records at a time, with masks for the lanes' verdicts.

struct Ordinaries16 {
    __m512i largest, smallestLessOne;
};

KALVO_WIDER inline void Show(Ordinaries16& o, __m512 v)
{
    const __m512i magnitude = _mm512_and_si512(_mm512_castps_si512(v), _mm512_set1_epi32(0x7FFFFFFF));
    o.largest = _mm512_max_epu32(o.largest, magnitude);
    o.smallestLessOne = _mm512_min_epu32(o.smallestLessOne, _mm512_sub_epi32(magnitude, _mm512_set1_epi32(1)));
}

KALVO_WIDER inline __mmask16 AllOrdinary(const Ordinaries16& o)
{
    const __mmask16 special = _mm512_cmpgt_epu32_mask(o.largest, _mm512_set1_epi32(0x7F7FFFFF));
    // AVX-512 compares unsigned directly: a magnitude less one at or below 0x007FFFFE means a
    // subnormal value was seen.
    const __mmask16 subnormal = _mm512_cmple_epu32_mask(o.smallestLessOne, _mm512_set1_epi32(0x007FFFFE));
    return static_cast<__mmask16>(~(special | subnormal));
}

// Records 0-7 and 8-15 widened to double.
KALVO_WIDER inline __m512d Low(__m512 v)
{
    return _mm512_cvtps_pd(_mm512_castps512_ps256(v));
}
KALVO_WIDER inline __m512d High(__m512 v)
{
    return _mm512_cvtps_pd(_mm512_extractf32x8_ps(v, 1));
}

KALVO_WIDER inline unsigned NotTiny(__m512d d)
{
    // Each mask covers eight doubles, so it holds eight records' bits.
    return _mm512_cmp_pd_mask(d, _mm512_setzero_pd(), _CMP_EQ_OQ)
        | _mm512_cmp_pd_mask(_mm512_abs_pd(d), _mm512_set1_pd(detail::kTinyBound), _CMP_GE_OQ);
}

KALVO_WIDER inline __m512d Cross(__m512d p, __m512d q, __m512d r, __m512d s)
{
    return _mm512_sub_pd(_mm512_mul_pd(p, q), _mm512_mul_pd(r, s));
}

KALVO_WIDER inline __m512d SquaredSum(__m512d y, __m512d x, __m512d z)
{
    return _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(y, y), _mm512_mul_pd(x, x)), _mm512_mul_pd(z, z));
}

KALVO_WIDER inline __m512 RoundToFloat16(__m512d low, __m512d high, unsigned& okBits)
{
    const __m512 f = _mm512_insertf32x8(_mm512_castps256_ps512(_mm512_cvtpd_ps(low)), _mm512_cvtpd_ps(high), 1);
    const __mmask16 finite
        = _mm512_cmp_ps_mask(_mm512_abs_ps(f), _mm512_set1_ps(std::numeric_limits<float>::infinity()), _CMP_NEQ_UQ);
    // NotTiny(high) is shifted by eight because records 8-15 come from the high doubles.
    okBits &= (NotTiny(low) | NotTiny(high) << 8) & finite;
    return f;
}

KALVO_WIDER inline __m512 Quotient16(__m512 c, __m512 divisor, unsigned& okBits)
{
    const __m512 u = _mm512_div_ps(c, divisor);
    const __m512 a = _mm512_abs_ps(u);
    const __m512 minimum = _mm512_set1_ps(std::numeric_limits<float>::min());
    const __m512 zero = _mm512_setzero_ps();
    // The conditions are the same as Quotient8's, with masks in place of movemask.
    unsigned bits = (_mm512_cmp_ps_mask(a, minimum, _CMP_GT_OQ)
                     & _mm512_cmp_ps_mask(a, _mm512_set1_ps(std::numeric_limits<float>::max()), _CMP_LE_OQ))
        | (_mm512_cmp_ps_mask(a, zero, _CMP_EQ_OQ) & _mm512_cmp_ps_mask(c, zero, _CMP_EQ_OQ));
    unsigned atMinimum = _mm512_cmp_ps_mask(a, minimum, _CMP_EQ_OQ);
    if (atMinimum != 0) {  // rare: the exact quotient decides
        alignas(64) float cs[16], ds[16];
        _mm512_store_ps(cs, c);
        _mm512_store_ps(ds, divisor);
        for (; atMinimum != 0; atMinimum &= atMinimum - 1) {
            const int i = __builtin_ctz(atMinimum);
            if (std::fabs(static_cast<double>(cs[i])) >= detail::kTinyBound * static_cast<double>(ds[i]))
                bits |= 1u << i;
        }
    }
    okBits &= bits;
    return u;
}

// The transpose is done within each of the four 128-bit lanes. LoadColumn arranges the rows so the
// result is ordered by record.
KALVO_WIDER inline void Transpose(__m512 (&r)[4])
{
    const __m512 t0 = _mm512_unpacklo_ps(r[0], r[1]), t1 = _mm512_unpackhi_ps(r[0], r[1]);
    const __m512 t2 = _mm512_unpacklo_ps(r[2], r[3]), t3 = _mm512_unpackhi_ps(r[2], r[3]);
    r[0] = _mm512_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
    r[1] = _mm512_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
    r[2] = _mm512_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
    r[3] = _mm512_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
}

// kLane is 4 × 50 / 4 = 50 floats, which is four records. For example, with k = 1 and at = 4,
// lanes 0-3 take floats 4-7 of records 1, 5, 9 and 13. After the transpose, float i belongs to
// record i.
KALVO_WIDER inline __m512 LoadColumn(const unsigned char* first, unsigned k, unsigned at)
{
    // 128-bit lane j holds record 4 j + k, so that after the transposition
    // float i is record i's.
    const auto* base = reinterpret_cast<const float*>(first + kStride * k) + at;
    constexpr unsigned kLane = 4 * kStride / sizeof(float);
    __m512 v = _mm512_castps128_ps512(_mm_loadu_ps(base));
    v = _mm512_insertf32x4(v, _mm_loadu_ps(base + kLane), 1);
    v = _mm512_insertf32x4(v, _mm_loadu_ps(base + 2 * kLane), 2);
    return _mm512_insertf32x4(v, _mm_loadu_ps(base + 3 * kLane), 3);
}

KALVO_WIDER unsigned FacetPasses16Avx512(const unsigned char* first, float epsilon)
{
    if (!IsOrdinary(epsilon))
        return 0;
    __m512 a[4], b[4], c[4];
    // a, b and c are filled from float offsets 0, 4 and 8 of each record, the same split as the
    // eight-record path.
    for (unsigned k = 0; k < 4; ++k) {
        a[k] = LoadColumn(first, k, 0);
        b[k] = LoadColumn(first, k, 4);
        c[k] = LoadColumn(first, k, 8);
    }
    Transpose(a);  // nx ny nz v1x
    Transpose(b);  // v1y v1z v2x v2y
    Transpose(c);  // v2z v3x v3y v3z
    Ordinaries16 shown{_mm512_setzero_si512(), _mm512_set1_epi32(-1)};
    for (unsigned k = 0; k < 4; ++k) {
        Show(shown, a[k]);
        Show(shown, b[k]);
        Show(shown, c[k]);
    }
    const __m512 nx = a[0], ny = a[1], nz = a[2], v1x = a[3], v1y = b[0], v1z = b[1], v2x = b[2], v2y = b[3],
                 v2z = c[0], v3x = c[1], v3y = c[2], v3z = c[3];

    const __m512 e1x = _mm512_sub_ps(v2x, v1x), e1y = _mm512_sub_ps(v2y, v1y), e1z = _mm512_sub_ps(v2z, v1z);
    const __m512 e2x = _mm512_sub_ps(v3x, v1x), e2y = _mm512_sub_ps(v3y, v1y), e2z = _mm512_sub_ps(v3z, v1z);
    const __m512 edges[] = {e1x, e1y, e1z, e2x, e2y, e2z};
    for (const __m512& e : edges)
        Show(shown, e);

    // Sixteen bits, one for each record.
    unsigned okBits = 0xFFFF;
    const __m512 cx = RoundToFloat16(Cross(Low(e1y), Low(e2z), Low(e2y), Low(e1z)),
                                     Cross(High(e1y), High(e2z), High(e2y), High(e1z)), okBits);
    const __m512 cy = RoundToFloat16(Cross(Low(e2x), Low(e1z), Low(e1x), Low(e2z)),
                                     Cross(High(e2x), High(e1z), High(e1x), High(e2z)), okBits);
    const __m512 cz = RoundToFloat16(Cross(Low(e1x), Low(e2y), Low(e2x), Low(e1y)),
                                     Cross(High(e1x), High(e2y), High(e2x), High(e1y)), okBits);

    const __m512 squared
        = RoundToFloat16(SquaredSum(Low(cy), Low(cx), Low(cz)), SquaredSum(High(cy), High(cx), High(cz)), okBits);
    okBits &= _mm512_cmp_ps_mask(squared, _mm512_setzero_ps(), _CMP_NEQ_UQ);
    const __m512 length = _mm512_sqrt_ps(squared);

    const __m512 ux = Quotient16(cx, length, okBits), uy = Quotient16(cy, length, okBits),
                 uz = Quotient16(cz, length, okBits);

    const __m512 eps = _mm512_set1_ps(epsilon);
    const __m512 differences[] = {_mm512_sub_ps(nx, ux), _mm512_sub_ps(ny, uy), _mm512_sub_ps(nz, uz)};
    for (const __m512& d : differences) {
        Show(shown, d);
        // If d is NaN this compare passes, but the Show just before it rejects that lane at the
        // end.
        okBits &= _mm512_cmp_ps_mask(eps, _mm512_abs_ps(d), _CMP_NLT_UQ);  // !(eps < |d|)
    }
    return okBits & AllOrdinary(shown);
}

#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

#undef KALVO_WIDER

using Passes8 = unsigned (*)(const unsigned char*, float);

Passes8 ChoosePasses8()
{
    // This sets up the processor data that __builtin_cpu_supports reads. It is needed because this
    // call runs during static initialization.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? FacetPasses8Avx2 : FacetPasses8Narrow;
}

// Chosen once. Every FacetPasses8 and FacetPasses16Narrow call goes through this pointer
// afterward.
const Passes8 g_passes8 = ChoosePasses8();

#else

// Builds for other processors always take the two-FacetPasses4 path.
constexpr auto g_passes8 = FacetPasses8Narrow;

#endif

// Sixteen records as two eights, each eight as wide as the processor allows.
unsigned FacetPasses16Narrow(const unsigned char* first, float epsilon)
{
    // The first eight records go to bits 0-7. The second eight start at 400 bytes and go to bits
    // 8-15.
    return g_passes8(first, epsilon) | g_passes8(first + 8 * kStride, epsilon) << 8;
}

#if defined(KALVO_WIDE_FACETS)

using Passes16 = unsigned (*)(const unsigned char*, float);

Passes16 ChoosePasses16()
{
    __builtin_cpu_init();
    // Both features are checked because FacetPasses16Avx512 is compiled for both.
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") ? FacetPasses16Avx512
                                                                                   : FacetPasses16Narrow;
}

const Passes16 g_passes16 = ChoosePasses16();

#else

constexpr auto g_passes16 = FacetPasses16Narrow;

#endif

}  // namespace

unsigned FacetPasses8(const unsigned char* first, float epsilon)
{
    return g_passes8(first, epsilon);
}

unsigned FacetPasses8Portable(const unsigned char* first, float epsilon)
{
    return FacetPasses8Narrow(first, epsilon);
}

unsigned FacetPasses16(const unsigned char* first, float epsilon)
{
    return g_passes16(first, epsilon);
}

unsigned FacetPasses16Portable(const unsigned char* first, float epsilon)
{
    // Uses only FacetPasses8Narrow, never g_passes8, so its result does not depend on which wide
    // path was chosen.
    return FacetPasses8Narrow(first, epsilon) | FacetPasses8Narrow(first + 8 * kStride, epsilon) << 8;
}

}  // namespace kalvo

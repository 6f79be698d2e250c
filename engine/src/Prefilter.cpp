// The stored-normal prefilter over a block of consecutive byte offsets, with
// vector instructions where the processor has them (chosen once at run time).
#include "FacetTest.h"

#include <algorithm>
#include <cstring>
#include <immintrin.h>
#include <vector>

namespace kalvo {
namespace {

std::uint64_t MaskScalar(const unsigned char* p, unsigned n, const NormalPrefilter& f)
{
    std::uint64_t mask = 0;
    for (unsigned k = 0; k < n; ++k)
        mask |= static_cast<std::uint64_t>(f.MayPass(p + k)) << k;
    return mask;
}

// The candidates of mask whose stored normal has a length that may pass.
std::uint64_t WithLength(std::uint64_t mask, const unsigned char* p, const NormalPrefilter& f)
{
    for (std::uint64_t left = mask; left != 0; left &= left - 1) {
        const unsigned k = static_cast<unsigned>(__builtin_ctzll(left));
        if (!f.LengthMayPass(p + k))
            mask &= ~(std::uint64_t(1) << k);
    }
    return mask;
}

// The float at byte offsets 0, 1, 2 and 3 of a 16-byte load, one per lane.
#define KALVO_SHIFTED_FLOATS 0, 1, 2, 3, 1, 2, 3, 4, 2, 3, 4, 5, 3, 4, 5, 6

__attribute__((target("ssse3"))) inline __m128 AbsShifted(const unsigned char* at, __m128i shuffle, __m128 absMask)
{
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    return _mm_and_ps(_mm_castsi128_ps(_mm_shuffle_epi8(bytes, shuffle)), absMask);
}

__attribute__((target("ssse3"))) std::uint64_t MaskSsse3(const unsigned char* p, unsigned n, const NormalPrefilter& f)
{
    const float lo = f.Lowest(), hi = f.Highest();
    const __m128i shuffle = _mm_setr_epi8(KALVO_SHIFTED_FLOATS);
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 vlo = _mm_set1_ps(lo), vhi = _mm_set1_ps(hi);
    std::uint64_t mask = 0;
    unsigned k = 0;
    for (; k + 4 <= n; k += 4) {
        const __m128 m
            = _mm_max_ps(_mm_max_ps(AbsShifted(p + k, shuffle, absMask), AbsShifted(p + k + 4, shuffle, absMask)),
                         AbsShifted(p + k + 8, shuffle, absMask));
        const __m128 ok = _mm_and_ps(_mm_cmpge_ps(m, vlo), _mm_cmple_ps(m, vhi));
        mask |= static_cast<std::uint64_t>(_mm_movemask_ps(ok)) << k;
    }
    mask = WithLength(mask, p, f);
    if (k < n)
        mask |= MaskScalar(p + k, n - k, f) << k;
    return mask;
}

// Lane 0 holds offsets at..at+3, lane 1 offsets at+4..at+7.
__attribute__((target("avx2"))) inline __m256 AbsShifted8(const unsigned char* at, __m256i shuffle, __m256 absMask)
{
    const __m256i bytes
        = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(at + 4), reinterpret_cast<const __m128i*>(at));
    return _mm256_and_ps(_mm256_castsi256_ps(_mm256_shuffle_epi8(bytes, shuffle)), absMask);
}

// When [lo, hi] lies within [0.5, 2), a candidate can pass only if the top
// byte of one stored component (its sign and seven exponent bits) says "in
// [0.5, 2)", and either none says "2 or more" or one is a NaN or an infinity
// (a NaN drops out of the maximum, and what it was compared with with it).
// Those bytes are tested 32 at a time; the float test then runs only where
// they allow, which in zeros and random bytes is almost nowhere. The result
// is the float test's own, bit for bit.
// Of the 32 top bytes at at: bit i of in when byte i says "in [0.5, 2)", of
// above when "2 or more", of special when "NaN or infinity".
struct TopBytes {
    std::uint64_t in = 0, above = 0, special = 0;
};

__attribute__((target("avx2"))) inline void ClassifyTopBytes(const unsigned char* at, unsigned shift, TopBytes& out)
{
    const __m256i low7 = _mm256_set1_epi8(0x7F);
    const __m256i unit = _mm256_set1_epi8(0x3F);
    const __m256i top = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), low7);
    const auto bits = [](int m) { return static_cast<std::uint64_t>(static_cast<std::uint32_t>(m)); };
    out.in |= bits(_mm256_movemask_epi8(_mm256_cmpeq_epi8(top, unit))) << shift;
    out.above |= bits(_mm256_movemask_epi8(_mm256_cmpgt_epi8(top, unit))) << shift;
    out.special |= bits(_mm256_movemask_epi8(_mm256_cmpeq_epi8(top, low7))) << shift;
}

// Bit k set when bit k, k + 4 or k + 8 of the 96-bit word (high:low) is set.
inline std::uint64_t AnyOfThree(std::uint64_t low, std::uint64_t high)
{
    return low | low >> 4 | high << 60 | low >> 8 | high << 56;
}

__attribute__((target("avx2"))) std::uint64_t ExponentMaskAvx2(const unsigned char* p, unsigned n)
{
    // Component c of candidate k has its top byte at p + k + 4c + 3; bytes
    // p + 3 .. p + n + 10 are needed, read in whole 32-byte loads that stay
    // within the last candidate's 48 bytes.
    TopBytes low, high;
    ClassifyTopBytes(p + 3, 0, low);
    if (n > 24)
        ClassifyTopBytes(p + 35, 32, low);
    if (n > 56)
        ClassifyTopBytes(p + 67, 0, high);
    const std::uint64_t all = n == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << n) - 1;
    return AnyOfThree(low.in, high.in) & (~AnyOfThree(low.above, high.above) | AnyOfThree(low.special, high.special))
        & all;
}

// Few survivors of the exponent bytes are cheaper one by one than eight lanes at a time.
inline std::uint64_t SurvivorsOneByOne(std::uint64_t may, const unsigned char* p, const NormalPrefilter& f)
{
    std::uint64_t mask = 0;
    for (; may != 0; may &= may - 1) {
        const unsigned k = static_cast<unsigned>(__builtin_ctzll(may));
        mask |= static_cast<std::uint64_t>(f.MayPass(p + k)) << k;
    }
    return mask;
}

inline bool ExponentBytesApply(const NormalPrefilter& f)
{
    return f.Lowest() >= 0.5f && f.Highest() < 2.0f;
}

__attribute__((target("avx2"))) std::uint64_t MaskAvx2(const unsigned char* p, unsigned n, const NormalPrefilter& f)
{
    if (ExponentBytesApply(f)) {
        const std::uint64_t may = ExponentMaskAvx2(p, n);
        if (__builtin_popcountll(may) <= 6)
            return SurvivorsOneByOne(may, p, f);
    }
    const __m256i shuffle = _mm256_setr_epi8(KALVO_SHIFTED_FLOATS, KALVO_SHIFTED_FLOATS);
    const __m256 absMask = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
    const __m256 vlo = _mm256_set1_ps(f.Lowest()), vhi = _mm256_set1_ps(f.Highest());
    std::uint64_t mask = 0;
    unsigned k = 0;
    for (; k + 8 <= n; k += 8) {
        const __m256 m = _mm256_max_ps(
            _mm256_max_ps(AbsShifted8(p + k, shuffle, absMask), AbsShifted8(p + k + 4, shuffle, absMask)),
            AbsShifted8(p + k + 8, shuffle, absMask));
        const __m256 ok = _mm256_and_ps(_mm256_cmp_ps(m, vlo, _CMP_GE_OQ), _mm256_cmp_ps(m, vhi, _CMP_LE_OQ));
        mask |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm256_movemask_ps(ok))) << k;
    }
    mask = WithLength(mask, p, f);
    if (k < n)
        mask |= MaskScalar(p + k, n - k, f) << k;
    return mask;
}

// Whether any top byte among the 520 from at + 3 (those of 512 candidates)
// says "in [0.5, 2)". Zeroed sectors stop here.
__attribute__((target("avx2"))) inline bool AnyInUnitRange512(const unsigned char* at)
{
    const __m256i low7 = _mm256_set1_epi8(0x7F), unit = _mm256_set1_epi8(0x3F);
    __m256i any = _mm256_setzero_si256();
    for (unsigned i = 0; i < 17; ++i) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 3 + 32 * i));
        any = _mm256_or_si256(any, _mm256_cmpeq_epi8(_mm256_and_si256(bytes, low7), unit));
    }
    return !_mm256_testz_si256(any, any);
}

// ExponentMaskAvx2 of the eight blocks of 64 candidates at at, at + 64, ...,
// each top byte classified once, handed to visit(b, mask) in order until it
// says stop; reads at most 547 bytes from at. Returns whether any mask was
// not empty.
template <class Visit>
__attribute__((target("avx2"))) inline bool ExponentMasks512(const unsigned char* at, Visit&& visit)
{
    TopBytes low;
    ClassifyTopBytes(at + 3, 0, low);
    ClassifyTopBytes(at + 35, 32, low);
    std::uint64_t any = 0;
    for (unsigned b = 0; b < 8; ++b) {
        TopBytes high;
        ClassifyTopBytes(at + 64 * b + 67, 0, high);
        if (b < 7)
            ClassifyTopBytes(at + 64 * b + 99, 32, high);
        const std::uint64_t mask = AnyOfThree(low.in, high.in)
            & (~AnyOfThree(low.above, high.above) | AnyOfThree(low.special, high.special));
        any |= mask;
        if (mask != 0 && visit(b, mask))
            break;
        low = high;
    }
    return any != 0;
}

// Where the length test allows only stored normals within 0.2 % of unit
// length, a candidate can pass only if no stored component is 2 or more, and
// either one lies in [0.988, 1.008) by its top two bytes, or two are 2^-5 or
// more: when the largest is below 0.99 the others make up at least 0.018 of
// the squared length, so one of them is at least 0.094 (and the largest is
// at least 0.57). Random bytes get through once in about a thousand offsets,
// the exponent bytes alone let one in 160 through.
// Of the 32 top bytes at at: bit i of above when byte i says "2 or more", of
// mid when "2^-5 or more", of nearOne when the two bytes at + i - 1 .. at + i
// say "in [0.988, 1.008)".
struct TopPairs {
    std::uint64_t above = 0, mid = 0, nearOne = 0;
};

__attribute__((target("avx2"))) inline void ClassifyTopPairs(const unsigned char* at, unsigned shift, TopPairs& out)
{
    const __m256i unit = _mm256_set1_epi8(0x3F);
    const __m256i top
        = _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), _mm256_set1_epi8(0x7F));
    // The byte below: 0x7D to 0x80 (unsigned), as offsets 0 to 3 from 0x7D.
    const __m256i below
        = _mm256_sub_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at - 1)), _mm256_set1_epi8(0x7D));
    const __m256i belowNearOne = _mm256_cmpeq_epi8(_mm256_min_epu8(below, _mm256_set1_epi8(3)), below);
    const auto bits = [](int m) { return static_cast<std::uint64_t>(static_cast<std::uint32_t>(m)); };
    out.above |= bits(_mm256_movemask_epi8(_mm256_cmpgt_epi8(top, unit))) << shift;
    out.mid |= bits(_mm256_movemask_epi8(_mm256_cmpgt_epi8(top, _mm256_set1_epi8(0x3C)))) << shift;
    out.nearOne |= bits(_mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(top, unit), belowNearOne))) << shift;
}

// Bit k set when bit k + s of the 128-bit word (high:low) is set, 0 < s < 64.
inline std::uint64_t Shifted(std::uint64_t low, std::uint64_t high, unsigned s)
{
    return low >> s | high << (64 - s);
}

// The test above for the eight blocks of 64 candidates at at, at + 64, ...,
// handed to visit(b, mask) in order until it says stop; reads the bytes
// at + 2 .. at + 546. Returns whether any top byte said "2^-5 or more" (zeros
// say none).
template <class Visit>
__attribute__((target("avx2"))) inline bool NearOneMasks512(const unsigned char* at, Visit&& visit)
{
    TopPairs low;
    ClassifyTopPairs(at + 3, 0, low);
    ClassifyTopPairs(at + 35, 32, low);
    std::uint64_t anyMid = low.mid;
    for (unsigned b = 0; b < 8; ++b) {
        TopPairs high;
        ClassifyTopPairs(at + 64 * b + 67, 0, high);
        if (b < 7)
            ClassifyTopPairs(at + 64 * b + 99, 32, high);
        const std::uint64_t m0 = low.mid, m1 = Shifted(low.mid, high.mid, 4), m2 = Shifted(low.mid, high.mid, 8);
        const std::uint64_t mask = ~AnyOfThree(low.above, high.above)
            & (AnyOfThree(low.nearOne, high.nearOne) | (m0 & m1) | (m0 & m2) | (m1 & m2));
        anyMid |= high.mid;
        if (mask != 0 && visit(b, mask))
            break;
        low = high;
    }
    return anyMid != 0;
}

// The first of a block's exponent-byte survivors (mask, block b of the chunk at
// at) that may pass, or 512.
inline unsigned FirstSurvivor(const unsigned char* at, unsigned b, std::uint64_t mask, const NormalPrefilter& f)
{
    for (; mask != 0; mask &= mask - 1) {
        const unsigned j = 64 * b + static_cast<unsigned>(__builtin_ctzll(mask));
        if ((static_cast<unsigned>(f.LargestMayPass(at + j)) & static_cast<unsigned>(f.LengthMayPass(at + j))) != 0)
            return j;
    }
    return 512;
}

__attribute__((target("avx2"))) std::uint64_t FirstAvx2(const unsigned char* p, std::uint64_t n,
                                                        const NormalPrefilter& f)
{
    std::uint64_t k = 0;
    if (ExponentBytesApply(f)) {
        // Chunks of 512 candidates, whose last one's 48 bytes reach past what
        // the chunk reads. Where the last chunk showed nothing that could grow
        // into a pass (zeros), the next is first asked the cheaper question alone.
        bool askFirst = true;
        const bool nearOne = f.LengthNearOne();
        for (; k + 512 <= n; k += 512) {
            const unsigned char* const at = p + k;
            if (askFirst && !AnyInUnitRange512(at))
                continue;
            // Block by block: the next record is often a few offsets on.
            unsigned first = 512;
            const auto visit = [&](unsigned b, std::uint64_t mask) {
                first = FirstSurvivor(at, b, mask, f);
                return first < 512;
            };
            askFirst = nearOne ? !NearOneMasks512(at, visit) : !ExponentMasks512(at, visit);
            if (first < 512)
                return k + first;
        }
    }
    for (; k < n; k += 64) {
        if (const std::uint64_t mask = MaskAvx2(p + k, static_cast<unsigned>(std::min<std::uint64_t>(64, n - k)), f))
            return k + static_cast<unsigned>(__builtin_ctzll(mask));
    }
    return n;
}

#undef KALVO_SHIFTED_FLOATS

using MaskFunction = std::uint64_t (*)(const unsigned char*, unsigned, const NormalPrefilter&);
using FirstFunction = std::uint64_t (*)(const unsigned char*, std::uint64_t, const NormalPrefilter&);

std::uint64_t FirstByMask(const unsigned char* p, std::uint64_t n, const NormalPrefilter& f)
{
    for (std::uint64_t k = 0; k < n; k += 64) {
        if (const std::uint64_t mask = f.Mask(p + k, static_cast<unsigned>(std::min<std::uint64_t>(64, n - k))))
            return k + static_cast<unsigned>(__builtin_ctzll(mask));
    }
    return n;
}

MaskFunction ChooseMask()
{
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return MaskAvx2;
    if (__builtin_cpu_supports("ssse3"))
        return MaskSsse3;
    return MaskScalar;
}

const MaskFunction g_mask = ChooseMask();
// Each level the processor offers, the best first.
std::vector<FirstFunction> FirstLevels()
{
    __builtin_cpu_init();
    std::vector<FirstFunction> levels;
    if (__builtin_cpu_supports("avx2"))
        levels.push_back(FirstAvx2);
    levels.push_back(FirstByMask);
    return levels;
}

const std::vector<FirstFunction> g_firstLevels = FirstLevels();
const FirstFunction g_first = g_firstLevels.front();

}  // namespace

std::uint64_t NormalPrefilter::Mask(const unsigned char* candidates, unsigned n) const
{
    return g_mask(candidates, n, *this);
}

std::uint64_t NormalPrefilter::MaskPortable(const unsigned char* candidates, unsigned n) const
{
    return MaskScalar(candidates, n, *this);
}

std::uint64_t NormalPrefilter::FirstMayPass(const unsigned char* candidates, std::uint64_t n) const
{
    return g_first(candidates, n, *this);
}

unsigned NormalPrefilter::FirstMayPassLevels()
{
    return static_cast<unsigned>(g_firstLevels.size());
}

std::uint64_t NormalPrefilter::FirstMayPassAt(unsigned level, const unsigned char* candidates, std::uint64_t n) const
{
    return g_firstLevels[std::min<std::size_t>(level, g_firstLevels.size() - 1)](candidates, n, *this);
}

}  // namespace kalvo

// One offset of the source as a facet record: is it plausible (rule 1), which
// edges does it carry (rule 2), and how does its normal compare with its
// vertices' (rules 5, 11).
#include "salvage/ScanCommon.h"

#include "FacetTest.h"

#include <algorithm>
#include <cmath>

namespace kalvo {
using namespace salvage;

namespace {

// Whether two 12-byte vertices are the same bytes (memcmp of so few bytes is a
// call the compiler does not inline).
bool SameVertex(const unsigned char* a, const unsigned char* b)
{
    std::uint64_t a8, b8;
    std::uint32_t a4, b4;
    std::memcpy(&a8, a, 8);
    std::memcpy(&b8, b, 8);
    std::memcpy(&a4, a + 8, 4);
    std::memcpy(&b4, b + 8, 4);
    return ((a8 ^ b8) | (a4 ^ b4)) == 0;
}

bool AtOrigin(const unsigned char* v)
{
    std::uint64_t v8;
    std::uint32_t v4;
    std::memcpy(&v8, v, 8);
    std::memcpy(&v4, v + 8, 4);
    return (v8 | v4) == 0;
}

std::uint32_t Bits(float f)
{
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// The edges from v1, to the other vertices (v2 - v1, v3 - v1) or, as some
// exporters take them, from them (v1 - v2, v1 - v3). Either gives the same
// cross product but for the signs of its zero components: a difference of
// equal coordinates is +0 both ways.
void EdgesFromV1(const Vec3& v1, const Vec3& v2, const Vec3& v3, bool fromOthers, float e1[3], float e2[3])
{
    if (fromOthers) {
        const float a[3] = {v1.x - v2.x, v1.y - v2.y, v1.z - v2.z}, b[3] = {v1.x - v3.x, v1.y - v3.y, v1.z - v3.z};
        std::memcpy(e1, a, sizeof a);
        std::memcpy(e2, b, sizeof b);
    } else {
        const float a[3] = {v2.x - v1.x, v2.y - v1.y, v2.z - v1.z}, b[3] = {v3.x - v1.x, v3.y - v1.y, v3.z - v1.z};
        std::memcpy(e1, a, sizeof a);
        std::memcpy(e2, b, sizeof b);
    }
}

// The unit normal of the vertices rounded as the strict normal test rounds it.
bool UnitNormal(const Vec3& v1, const Vec3& v2, const Vec3& v3, float u[3], bool fromOthers = false)
{
    float e1[3], e2[3];
    EdgesFromV1(v1, v2, v3, fromOthers, e1, e2);
    const float c[3] = {static_cast<float>(double(e1[1]) * e2[2] - double(e2[1]) * e1[2]),
                        static_cast<float>(double(e2[0]) * e1[2] - double(e1[0]) * e2[2]),
                        static_cast<float>(double(e1[0]) * e2[1] - double(e2[0]) * e1[1])};
    const float squared = static_cast<float>(double(c[1]) * c[1] + double(c[0]) * c[0] + double(c[2]) * c[2]);
    if (!(squared > 0.0f) || std::isinf(squared))
        return false;
    const double length = std::sqrt(squared);
    for (int i = 0; i < 3; ++i)
        u[i] = static_cast<float>(c[i] / length);
    return true;
}

// Whether n is bit for bit u or its negation.
// (zeroSigns: a zero component of either sign matches a zero of the other.)
bool SameOrNegated(const float n[3], const float u[3], bool zeroSigns)
{
    const auto same
        = [zeroSigns](float a, float b) { return Bits(a) == Bits(b) || (zeroSigns && a == 0.0f && b == 0.0f); };
    return (same(n[0], u[0]) && same(n[1], u[1]) && same(n[2], u[2]))
        || (same(n[0], -u[0]) && same(n[1], -u[1]) && same(n[2], -u[2]));
}

// The ways of computing a unit normal from three float vertices; u is the
// first way's (UnitNormal), dc and dl the cross product of the edges from v1
// and its length in double precision, all with the edges taken alike
// (fromOthers, see EdgesFromV1). Exporters differ: single precision
// throughout, with a division or a multiplication by the inverse length, or
// double precision throughout; each file sticks to its own. have[i]: the i-th
// way gives a normal.
void WayNormals(const Vec3& v1, const Vec3& v2, const Vec3& v3, const float u[3], const double dc[3], double dl,
                float ways[4][3], bool have[4], bool fromOthers = false)
{
    std::memcpy(ways[0], u, sizeof ways[0]);
    have[0] = true;
    float e1[3], e2[3];
    EdgesFromV1(v1, v2, v3, fromOthers, e1, e2);
    const float c[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    const float length = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    have[1] = have[2] = length > 0.0f && std::isfinite(length);
    if (have[1]) {
        const float inverse = 1.0f / length;
        for (int i = 0; i < 3; ++i) {
            ways[1][i] = c[i] / length;
            ways[2][i] = c[i] * inverse;
        }
    }
    have[3] = dl > 0.0 && std::isfinite(dl);
    if (have[3])
        for (int i = 0; i < 3; ++i)
            ways[3][i] = static_cast<float>(dc[i] / dl);
}

// The ways (bit i: the i-th of WayNormals) by which the stored normal n comes
// out bit for bit, or its negation (zeroSigns: but for the signs of zeros).
std::uint8_t ExactWays(const float n[3], const float ways[4][3], const bool have[4], bool zeroSigns = false)
{
    std::uint8_t bits = 0;
    for (int way = 0; way < 4; ++way)
        if (have[way] && SameOrNegated(n, ways[way], zeroSigns))
            bits |= static_cast<std::uint8_t>(1u << way);
    return bits;
}

// Rule 1: some way (or its negation) gives the bytes of the normal n that
// follow its first zeroed bytes, and every one that does gives zeros in those
// too. Whichever way the original came out of, it had these bytes.
// (zeroSigns: each way's zero components taken as +0, as a file that writes
// every zero so has them.)
bool ZeroedBytesComputed(const unsigned char* n, std::size_t zeroed, const float ways[4][3], const bool have[4],
                         bool zeroSigns = false)
{
    bool some = false;
    for (int way = 0; way < 4; ++way) {
        if (!have[way])
            continue;
        for (const float sign : {1.0f, -1.0f}) {
            float w[3] = {sign * ways[way][0], sign * ways[way][1], sign * ways[way][2]};
            if (zeroSigns)
                for (float& x : w)
                    x = x == 0.0f ? 0.0f : x;
            unsigned char b[12];
            std::memcpy(b, w, sizeof b);
            if (std::memcmp(b + zeroed, n + zeroed, 12 - zeroed) != 0)
                continue;
            for (std::size_t i = 0; i < zeroed; ++i)
                if (b[i] != 0)
                    return false;
            some = true;
        }
    }
    return some;
}

// Bit 8 i + 7 set where byte i of x is zero.
std::uint64_t ZeroBytes(std::uint64_t x)
{
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    return ~(((x & kLow7) + kLow7) | x | kLow7);
}

bool HasCrLf(const unsigned char* bytes, std::size_t size)
{
    constexpr std::uint64_t kCRs = 0x0101010101010101ull * kCR, kLFs = 0x0101010101010101ull * kLF;
    std::size_t i = 0;
    for (; i + 9 <= size; i += 8) {
        std::uint64_t here, next;
        std::memcpy(&here, bytes + i, 8);
        std::memcpy(&next, bytes + i + 1, 8);
        if ((ZeroBytes(here ^ kCRs) & ZeroBytes(next ^ kLFs)) != 0)
            return true;
    }
    for (; i + 1 < size; ++i)
        if (bytes[i] == kCR && bytes[i + 1] == kLF)
            return true;
    return false;
}

// Zero bytes from at on, at most limit of the size there are.
std::size_t ZerosFrom(const unsigned char* at, std::size_t size, std::size_t limit)
{
    const std::size_t n = std::min(size, limit);
    std::size_t i = 0;
    while (i + 8 <= n) {
        std::uint64_t w;
        std::memcpy(&w, at + i, 8);
        if (w != 0)
            break;
        i += 8;
    }
    while (i < n && at[i] == 0)
        ++i;
    return i;
}

// Zero bytes right before at, at most limit of the size there are.
std::size_t ZerosBefore(const unsigned char* at, std::size_t size, std::size_t limit)
{
    const std::size_t n = std::min(size, limit);
    std::size_t i = 0;
    while (i < n && at[-1 - static_cast<std::ptrdiff_t>(i)] == 0)
        ++i;
    return i;
}

// How many zero bytes the record at bytes ends in.
std::size_t TrailingZeros(const unsigned char* bytes)
{
    std::size_t n = 0;
    while (n < kRecord && bytes[kRecord - 1 - n] == 0)
        ++n;
    return n;
}

// Rule 1: zeroing of whole sectors (unreadable or zeroed ones) begins and
// ends on multiples of 512 in the file's offsets, and covers one at least.
// Where nothing was inserted or removed since (the layout is intact, and the
// record lies on the file's grid), of a long zero run that holds such a whole
// sector, only the zeros on the sectors' side of the boundary next to the
// record may be zeroing's; the rest, fewer than a record's bytes (the data's
// own zeros beside a sector are few), are the record's own and its
// neighbour's. Zeros to the end of the data are no sector's (an unwritten tail
// ends anywhere): only a run that starts before sectorsUpTo ends inside the
// data.
bool OnSectorOffsets(const SalvageCandidate& c)
{
    return c.position < c.sectorsUpTo && c.position >= kFirstRecord && (c.position - kFirstRecord) % kRecord == 0;
}

// Of the first `leading` bytes of the record at bytes (behind bytes before it
// may be read), zeros that continue a long zero run, those zeroing may have
// written: up to the last multiple of 512 not above the run's end, where the
// 512 bytes before it are zeros too.
std::size_t SectorZeroedHead(const SalvageCandidate& c, const unsigned char* bytes, std::size_t behind,
                             std::size_t leading)
{
    if (!OnSectorOffsets(c) || leading >= kRecord)
        return leading;
    const std::uint64_t boundary = (c.position + leading) / kSector * kSector;
    if (boundary < kSector || c.position + leading - boundary > kNearZeros)
        return leading;
    const std::size_t before = static_cast<std::size_t>(c.position + kSector - boundary);  // zeros the sector needs
    if (ZerosBefore(bytes, behind, before) < before)
        return leading;
    return boundary <= c.position ? 0 : static_cast<std::size_t>(boundary - c.position);
}

// Of the last `trailing` bytes of the record, zeros that a long zero run
// continues (into the afterSize bytes at after), those zeroing may have
// written: from the first multiple of 512 not below the run's start on, where
// the 512 bytes from it are zeros too.
std::size_t SectorZeroedTail(const SalvageCandidate& c, const unsigned char* after, std::size_t afterSize,
                             std::size_t trailing)
{
    const std::uint64_t end = c.position + kRecord;
    if (!OnSectorOffsets(c) || trailing >= kRecord || end - trailing >= c.sectorsUpTo)
        return trailing;
    const std::uint64_t boundary = (end - trailing + kSector - 1) / kSector * kSector;
    if (boundary - (end - trailing) > kNearZeros)
        return trailing;
    const std::size_t beyond = static_cast<std::size_t>(boundary + kSector - end);  // zeros the sector needs
    if (ZerosFrom(after, afterSize, beyond) < beyond)
        return trailing;
    return boundary >= end ? 0 : static_cast<std::size_t>(end - boundary);
}

// Where in the first kNearZeros + 1 bytes of at[0..size) a run of at least
// kLongZero zero bytes starts (or zeros that reach the end of the data); -1 if
// none does.
long LongZerosStartNear(const unsigned char* at, std::size_t size, bool atEnd)
{
    // Such a run would cover at[64], unless the data ends before it.
    if (size > 64 && at[64] != 0)
        return -1;
    for (std::size_t i = 0; i <= kNearZeros && i < size;) {
        if (at[i] != 0) {
            ++i;
            continue;
        }
        const std::size_t run = ZerosFrom(at + i, size - i, kLongZero);
        if (run >= kLongZero || (atEnd && i + run == size))
            return static_cast<long>(i);
        i += run;
    }
    return atEnd && size == 0 ? 0 : -1;
}

// A run of at least kLongZero zero bytes ends within the kNearZeros + 1 bytes
// before at (behind bytes before it may be read).
bool LongZerosEndNear(const unsigned char* at, std::size_t behind)
{
    // Such a run would cover at[-64].
    if (behind < kLongZero || at[-64] != 0)
        return false;
    for (std::size_t i = 0; i <= kNearZeros && i < behind;) {
        if (at[-1 - static_cast<std::ptrdiff_t>(i)] != 0) {
            ++i;
            continue;
        }
        const std::size_t run = ZerosBefore(at - i, behind - i, kLongZero);
        if (run >= kLongZero)
            return true;
        i += run;
    }
    return false;
}

// The cross product of the edges from v1 (fromOthers: see EdgesFromV1), in
// double precision; returns its length.
double DoubleCross(const Vec3& v1, const Vec3& v2, const Vec3& v3, double c[3], bool fromOthers = false)
{
    const auto d = [fromOthers](float to, float from) { return fromOthers ? double(from) - to : double(to) - from; };
    const double e1[3] = {d(v2.x, v1.x), d(v2.y, v1.y), d(v2.z, v1.z)};
    const double e2[3] = {d(v3.x, v1.x), d(v3.y, v1.y), d(v3.z, v1.z)};
    c[0] = e1[1] * e2[2] - e1[2] * e2[1];
    c[1] = e1[2] * e2[0] - e1[0] * e2[2];
    c[2] = e1[0] * e2[1] - e1[1] * e2[0];
    return std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
}

// What the decision needs of the record's own bytes (and the byte after it),
// and of its normal's direction.
void DescribeBytes(const unsigned char* bytes, const unsigned char* after, std::size_t afterSize, SalvageCandidate& out)
{
    float f[12];
    std::memcpy(f, bytes, 48);
    const Vec3 n{f[0], f[1], f[2]}, v1{f[3], f[4], f[5]}, v2{f[6], f[7], f[8]}, v3{f[9], f[10], f[11]};
    out.crlf = HasCrLf(bytes, kRecord);  // rule 10
    out.crAtEnd = bytes[kRecord - 1] == kCR && afterSize != 0 && after[0] == kLF;
    std::memcpy(out.bytes, bytes, kRecord);
    out.detailed = false;

    out.direction = false;
    out.strayComponent = false;
    out.angle = -1.0f;
    out.unitOff = -1.0f;
    out.against = false;
    if (!out.zeroNormal) {
        double c[3];
        const double cl = DoubleCross(v1, v2, v3, c);
        const double nl = std::sqrt(double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z);
        out.unitOff = static_cast<float>(std::fabs(nl - 1.0));
        if (cl > 0.0 && std::isfinite(cl)) {
            const double cosine = (c[0] * n.x + c[1] * n.y + c[2] * n.z) / (cl * nl);
            out.direction = std::fabs(cosine) >= kAlongCos;
            // (Vertices that share a coordinate make the other two components
            // zero whatever the way of computing; a float or two of other
            // bytes in front of such a record's normal read as tiny ones.)
            out.strayComponent
                = (c[0] == 0.0 && n.x != 0.0f) || (c[1] == 0.0 && n.y != 0.0f) || (c[2] == 0.0 && n.z != 0.0f);
            // (The chord 2 sin(angle / 2): within 4 % of the angle up to a radian, and no arc cosine.)
            out.angle = static_cast<float>(std::sqrt(2.0 * std::max(0.0, 1.0 - std::fabs(cosine))));
            out.against = cosine < 0.0;
        }
    }
}

// What the decision needs beyond plausibility and edges, but the normal's
// details (see DescribeNormal).
void Describe(const unsigned char* bytes, std::size_t behind, const unsigned char* after, std::size_t afterSize,
              bool atEnd, SalvageCandidate& out)
{
    const std::size_t zerosBefore = ZerosFrom(bytes, kRecord, kRecord) + ZerosBefore(bytes, behind, kLongZero);
    out.zerosBefore = zerosBefore >= kLongZero || LongZerosEndNear(bytes, behind);  // rule 5 b
    // Zeroing that starts right after the record may have taken its last zero
    // bytes too (rule 6 a), unless it began on a sector boundary after them
    // (rule 1).
    const long zerosStart = LongZerosStartNear(after, afterSize, atEnd);
    out.zerosAfter = zerosStart > 0
        || (zerosStart == 0
            && (bytes[kRecord - 1] != 0 || SectorZeroedTail(out, after, afterSize, TrailingZeros(bytes)) == 0));
    DescribeBytes(bytes, after, afterSize, out);
}

// Edges between different vertices, each once. The origin is where zeroed
// bytes put a vertex, so an edge that ends there is no evidence (rule 2).
void Edges(const unsigned char* bytes, bool ab, bool bc, bool ca, bool za, SalvageCandidate& out)
{
    const unsigned char* va = bytes + 12;
    const unsigned char* vb = bytes + 24;
    const unsigned char* vc = bytes + 36;
    const bool zb = AtOrigin(vb);
    const bool zc = AtOrigin(vc);
    const std::uint64_t ha = VertexHash(va), hb = VertexHash(vb), hc = VertexHash(vc);
    out.edges = 0;
    out.evidence = 0;
    auto edge = [&out](std::uint64_t h1, bool z1, std::uint64_t h2, bool z2) {
        if (!z1 && !z2)
            out.evidence |= static_cast<std::uint8_t>(1u << out.edges);
        out.edgeKeys[out.edges++] = EdgeKey(h1, h2);
    };
    if (ab && bc) {
        // one point: no edge at all
    } else if (ab) {
        edge(hb, zb, hc, zc);
    } else if (bc || ca) {
        edge(ha, za, hb, zb);
    } else {
        edge(ha, za, hb, zb);
        edge(hb, zb, hc, zc);
        edge(hc, zc, ha, za);
    }
    out.shared = 0;
}

}  // namespace

std::uint8_t salvage::VertexKeys(const unsigned char* bytes, std::uint64_t keys[3], std::uint8_t at[3])
{
    std::uint8_t n = 0;
    for (std::uint8_t i = 0; i < 3; ++i) {
        const unsigned char* v = bytes + 12 + 12 * i;
        bool repeated = AtOrigin(v);
        for (int j = 0; j < i && !repeated; ++j)
            repeated = SameVertex(v, bytes + 12 + 12 * j);
        if (!repeated) {
            if (at)
                at[n] = i;
            keys[n++] = VertexKey(v);
        }
    }
    return n;
}

void salvage::DescribeNormal(SalvageCandidate& out)
{
    if (out.detailed)
        return;
    out.detailed = true;
    const unsigned char* bytes = out.bytes;
    float f[12];
    std::memcpy(f, bytes, 48);
    const bool ab = SameVertex(bytes + 12, bytes + 24);
    const bool bc = SameVertex(bytes + 24, bytes + 36);
    const bool ca = SameVertex(bytes + 36, bytes + 12);
    const Vec3 n{f[0], f[1], f[2]}, v1{f[3], f[4], f[5]}, v2{f[6], f[7], f[8]}, v3{f[9], f[10], f[11]};
    float u[3];
    const bool proper = UnitNormal(v1, v2, v3, u);
    out.exact = false;
    out.exactButZeroSigns = false;
    out.exactWays = 0;
    out.zeroedComputed = out.zeroedComputedButSigns = false;
    out.exactFromOthers = out.zeroedComputedFromOthers = false;
    out.axisFacet = proper
        && ((v1.x == v2.x && v2.x == v3.x) || (v1.y == v2.y && v2.y == v3.y) || (v1.z == v2.z && v2.z == v3.z));
    if (!out.zeroNormal && proper) {  // rule 5 a
        double c[3];
        const double cl = DoubleCross(v1, v2, v3, c);
        float ways[4][3];
        bool have[4];
        WayNormals(v1, v2, v3, u, c, cl, ways, have);
        out.exactWays = ExactWays(f, ways, have);
        out.exact = out.exactWays != 0;
        out.exactButZeroSigns = out.exact || ExactWays(f, ways, have, true) != 0;
        const std::size_t zeroed = ZerosFrom(bytes, 12, 12);
        if (out.needsFileWay) {
            out.zeroedComputed = ZeroedBytesComputed(bytes, zeroed, ways, have);
            out.zeroedComputedButSigns = out.zeroedComputed || ZeroedBytesComputed(bytes, zeroed, ways, have, true);
        }
        // (The signs of a normal's zero components show how the file takes
        // the edges, rules 1 and 5 a.)
        if (out.exactButZeroSigns && (f[0] == 0.0f || f[1] == 0.0f || f[2] == 0.0f)) {
            float ur[3];
            double cr[3];
            UnitNormal(v1, v2, v3, ur, true);
            const double clr = DoubleCross(v1, v2, v3, cr, true);
            WayNormals(v1, v2, v3, ur, cr, clr, ways, have, true);
            out.exactFromOthers = ExactWays(f, ways, have) != 0;
            if (out.needsFileWay)
                out.zeroedComputedFromOthers = ZeroedBytesComputed(bytes, zeroed, ways, have);
        }
    }
    out.proper = proper && !ab && !bc && !ca;
    out.strictPasses = AllOrdinary(bytes) && NormalTest(n, v1, v2, v3, COptions::kDefaultEpsilon);
}

// The square of the longest edge of c.
double salvage::LongestEdge(const SalvageCandidate& c)
{
    float f[9];
    std::memcpy(f, c.bytes + 12, 36);
    double longest = 0;
    for (int a = 0; a < 3; ++a) {
        const int b = (a + 1) % 3;
        const double dx = double(f[3 * a]) - f[3 * b], dy = double(f[3 * a + 1]) - f[3 * b + 1],
                     dz = double(f[3 * a + 2]) - f[3 * b + 2];
        longest = std::max(longest, dx * dx + dy * dy + dz * dz);
    }
    return longest;
}

bool salvage::TurnedByRounding(const SalvageCandidate& c)
{
    float f[12];
    std::memcpy(f, c.bytes, 48);
    const Vec3 n{f[0], f[1], f[2]}, v1{f[3], f[4], f[5]}, v2{f[6], f[7], f[8]}, v3{f[9], f[10], f[11]};
    double cross[3];
    const double cl = DoubleCross(v1, v2, v3, cross);
    const double nl = std::sqrt(double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z);
    if (!(cl > 0.0) || !std::isfinite(cl) || !(nl > 0.0))
        return false;
    const double longest = std::sqrt(LongestEdge(c));
    float largest = 0.0f;
    for (int i = 3; i < 12; ++i)
        largest = std::max(largest, std::fabs(f[i]));
    int exponent = 0;
    std::frexp(largest, &exponent);
    // A unit in the last place of the largest coordinate over the facet's
    // lowest altitude: rounding a vertex tilts the facet about as far. Where
    // it moves a vertex further than the facet is high, it can turn the facet
    // any way, over too.
    const double turn = std::ldexp(1.0, exponent - 24) * longest / cl;
    const double cosine = (cross[0] * n.x + cross[1] * n.y + cross[2] * n.z) / (cl * nl);
    return turn >= 1.0 || std::acos(std::clamp(cosine, -1.0, 1.0)) <= std::asin(turn);
}

void salvage::EvaluateGridRecord(const unsigned char* bytes, const unsigned char* after, std::size_t afterSize,
                                 SalvageCandidate& out)
{
    std::uint32_t nb[3];
    std::memcpy(nb, bytes, 12);
    out.plausible = true;
    out.zeroNormal = (nb[0] | nb[1] | nb[2]) == 0 || (nb[0] == 0x80000000u && nb[1] == nb[0] && nb[2] == nb[0]);
    out.needsZeroStyle = out.needsFileWay = out.needsLastVertex = out.needsFirstVertex = out.shortZeroEnd = false;
    out.lastZOnly = out.lastOnAxis = false;
    out.prefixZeroed = out.attributeZeroed = false;
    out.zeroedHead = 0;
    out.zerosBefore = out.zerosAfter = false;
    DescribeBytes(bytes, after, afterSize, out);
    const unsigned char* va = bytes + 12;
    const unsigned char* vb = bytes + 24;
    const unsigned char* vc = bytes + 36;
    Edges(bytes, SameVertex(va, vb), SameVertex(vb, vc), SameVertex(vc, va), AtOrigin(va), out);
}

namespace {

// Rule 1's tests of a record's bytes alone: twelve ordinary numbers, the
// coordinates within 1e8, the normal zero (with one sign throughout: (0, 0, -0)
// is what a (0, 0, 1) normal one byte on gives) or of unit length, and the
// vertices not all at the origin. ab, bc, ca: which vertices are the same.
bool LocallyPlausible(const unsigned char* bytes, bool& zeroNormal, bool& ab, bool& bc, bool& ca)
{
    float f[12];
    std::memcpy(f, bytes, 48);
    // The normal first: it rejects almost every offset that is not a record.
    std::uint32_t nb[3];
    std::memcpy(nb, bytes, 12);
    zeroNormal = (nb[0] | nb[1] | nb[2]) == 0 || (nb[0] == 0x80000000u && nb[1] == nb[0] && nb[2] == nb[0]);
    if (!zeroNormal) {
        if (!IsOrdinary(f[0]) || !IsOrdinary(f[1]) || !IsOrdinary(f[2]))
            return false;  // (and a zero normal of mixed signs fails the length test)
        const double l2 = double(f[0]) * f[0] + double(f[1]) * f[1] + double(f[2]) * f[2];
        if (std::fabs(l2 - 1.0) > kUnitTolerance)
            return false;
    }
    for (int i = 3; i < 12; ++i)
        if (!IsOrdinary(f[i]) || std::fabs(f[i]) > kMaxCoordinate)
            return false;
    ab = SameVertex(bytes + 12, bytes + 24);
    bc = SameVertex(bytes + 24, bytes + 36);
    ca = SameVertex(bytes + 36, bytes + 12);
    return !(ab && bc && AtOrigin(bytes + 12));  // (all at the origin: what a zeroed stretch looks like)
}

}  // namespace

bool salvage::PlausibleOnItsOwn(const unsigned char* bytes)
{
    bool zeroNormal, ab, bc, ca;
    return LocallyPlausible(bytes, zeroNormal, ab, bc, ca);
}

void EvaluateCandidate(const unsigned char* bytes, std::size_t behind, const unsigned char* after,
                       std::size_t afterSize, bool atEnd, SalvageCandidate& out, bool full, bool normal)
{
    // Rule 1.
    out.plausible = false;
    bool zeroNormal, ab, bc, ca;
    if (!LocallyPlausible(bytes, zeroNormal, ab, bc, ca))
        return;

    out.needsZeroStyle = false;
    out.needsFileWay = false;
    out.needsLastVertex = false;
    out.needsFirstVertex = false;
    out.shortZeroEnd = false;
    out.lastZOnly = out.lastOnAxis = false;
    out.attributeZeroed = false;
    // Leading zeros that continue a long zero run may be damage, not data
    // (rule 1), but those after the sector boundary where zeroing ended.
    const std::size_t leading = ZerosFrom(bytes, kRecord, kRecord);
    const std::size_t zerosBefore = leading + ZerosBefore(bytes, behind, kLongZero);
    const std::size_t zeroedHead
        = leading != 0 && zerosBefore >= kLongZero ? SectorZeroedHead(out, bytes, behind, leading) : 0;
    // A first component of zero whose three low bytes at most zeroing may have
    // written: it left the sign byte, so it was a zero of that sign, or of size
    // 2^-126 with its exponent's low bit set, which no unit normal of float
    // vertices has (the rest were subnormal: no record). Its first bytes are
    // then the record's, as after zeros that end before it.
    // So are the two low bytes of a first component of 1 whose others are zero
    // or tiny: the high bytes zeroing left make 1, and only zeros below them do.
    std::uint32_t first;
    std::memcpy(&first, bytes, 4);
    out.prefixZeroed = zeroedHead != 0 && !(zeroedHead <= 3 && (first & 0x7FFFFFFFu) == 0)
        && !(zeroedHead <= 2 && AxisOneFirst(bytes));
    out.zeroedHead = out.prefixZeroed ? static_cast<std::uint8_t>(std::min<std::size_t>(zeroedHead, kRecord)) : 0;
    if (out.prefixZeroed) {
        // Zeros into the first vertex leave its bytes unknown, but where an
        // edge of it is shared (a vertex that another record carries with its
        // neighbour is no zeroing's work: a round coordinate's low bytes are
        // zero). Into the second, they are unknown.
        if (zeroedHead > 12) {
            if (zeroedHead >= 24 || ab || ca)
                return;
            out.needsFirstVertex = true;
        }
        // A normal whose first bytes were zeroed is still of unit length where
        // they were the low bytes of a tiny component, and then even equals the
        // vertices' normal while the stored one did not. A zero normal is kept
        // only in a file of zero normals; another only where it is bit for bit
        // what the file's way of computing normals gives (the original was
        // too, from the same vertices).
        if (zeroNormal)
            out.needsZeroStyle = true;
        else
            out.needsFileWay = true;
    }
    // Trailing zeros that a long zero run continues: only the attribute may be
    // in it, or the last vertex where both its edges prove its bytes (a vertex
    // that other records carry too is not zeroing's work). Those before the
    // sector boundary where zeroing began are the record's own (rule 1).
    const std::size_t trailing = TrailingZeros(bytes);
    const std::size_t zerosAfter = ZerosFrom(after, afterSize, kLongZero);
    // (At the end of the data itself the end-of-data rule decides.)
    const bool zerosToTheEnd = atEnd && afterSize != 0 && zerosAfter == afterSize;
    const std::size_t zeroedTail = trailing != 0 && (trailing + zerosAfter >= kLongZero || zerosToTheEnd)
        ? SectorZeroedTail(out, after, afterSize, trailing)
        : 0;
    if (zeroedTail > 2) {
        if (zeroedTail >= 14 || ab || bc || ca)
            return;
        out.needsLastVertex = true;
        out.lastZOnly = zeroedTail <= 6;
        // (Fewer than a record's bytes of zeros to the end: a cut leaves that
        // of a zero coordinate, attribute and first component as likely.)
        out.shortZeroEnd = trailing + zerosAfter < kRecord;
    } else if (zeroedTail != 0) {
        out.attributeZeroed = true;
    }

    out.plausible = true;
    out.zeroNormal = zeroNormal;
    if (full) {
        Describe(bytes, behind, after, afterSize, atEnd, out);
        if (normal)
            DescribeNormal(out);
    }
    Edges(bytes, ab, bc, ca, AtOrigin(bytes + 12), out);
}

}  // namespace kalvo

#include "salvage/FileProfile.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kalvo::salvage {
namespace {

// A normal this far from its vertices' normal is weighed against the file's
// own.
constexpr float kStrayAngle = 1.0f / 16384;
// A normal this far from unit length is weighed against the file's own: float
// arithmetic normalizes to within a few units in the last place (1.2e-7 each);
// a splice that took the low bytes of another normal is further off.
constexpr float kStrayUnit = 1.0f / (1 << 22);

// The value perMille of a thousand binned values stay within (the upper end
// of its bin, bins as AngleBin makes them), times 2^margin; infinite for none.
float BinLimit(const std::array<std::uint64_t, kAngleBins>& bins, int margin, unsigned perMille)
{
    std::uint64_t total = 0;
    for (std::uint64_t n : bins)
        total += n;
    if (total == 0)
        return INFINITY;
    int usual = 0;
    for (std::uint64_t below = 0; usual + 1 < kAngleBins && (below + bins[usual]) * 1000 < total * perMille;)
        below += bins[usual++];
    return std::ldexp(1.0f, usual - 30 + margin);
}

}  // namespace

void CFileProfile::Learn(const SalvageCandidate& c, bool firm)
{
    if (c.angle >= 0.0f && c.angle < 1.0f)
        ++(c.against ? m_against : m_along);
    if (c.angle < 0.0f)
        return;
    ++(firm ? m_angles : m_soupAngles)[AngleBin(c.angle)];
    ++m_unitOffs[AngleBin(c.unitOff)];
    // (Only firm records: a ghost grid of unit-size coordinates passes the
    // soup rule with normals no way computes.)
    if (firm) {
        ++m_exactCounted;
        for (int way = 0; way < kWays; ++way)
            m_exactCounts[way] += c.exactWays >> way & 1;
        CountZeros(c.bytes, m_zeroComponents, m_minusZeros);
        m_zeroSignsShown += c.exactButZeroSigns && HasZeroComponent(c.bytes);
    }
    // Until the file's angles are known, every stray normal is weighed in the end
    // (rule 12).
    if (++m_anglesCounted % kAngleSample == 0) {
        m_exactWay = ExactWay(19);
        m_strayFlag = StrayLimit(kAngleMargin - 2, 999);
        m_strayFlagAlone = StrayLimit(kAngleMargin - 2, 990);
        m_unitFlag = UnitLimit(kUnitMargin - 2);
        m_normalsStray = StrayLimit(0, 990) > kAlongChord;
    }
}

void CFileProfile::LearnSizes(const SalvageCandidate& c)
{
    for (int i = 12; i < 48; i += 4)
        if ((c.bytes[i + 3] & 0x7F) != 0 || c.bytes[i + 2] != 0)
            ++m_exponents[((c.bytes[i + 3] & 0x7F) << 1) | (c.bytes[i + 2] >> 7)];
}

float CFileProfile::StrayLimit(int margin, unsigned perMille) const
{
    std::uint64_t total = 0, soup = 0;
    for (int i = 0; i < kAngleBins; ++i) {
        total += m_angles[i];
        soup += m_soupAngles[i];
    }
    // (Where the coordinates are of unit size, a ghost grid 4 bytes off reads
    // vertices as normals and passes the soup rule: only a soup's records speak
    // for the soup.)
    return BinLimit(total >= soup ? m_angles : m_soupAngles, margin, perMille);
}

int CFileProfile::ExactWay(unsigned perMille) const
{
    int best = 0;
    for (int way = 1; way < kWays; ++way)
        if (m_exactCounts[way] > m_exactCounts[best])
            best = way;
    return m_exactCounted != 0 && Rare(m_exactCounted - m_exactCounts[best], m_exactCounted, perMille) ? best : -1;
}

float CFileProfile::UnitLimit(int margin) const
{
    return BinLimit(m_unitOffs, margin, 999);
}

// Whether the normal of cur strays far enough to be weighed in the end, and
// whether it strays alone (its grid neighbours' normals 2^margin times closer).
std::uint8_t CFileProfile::Strays(const SalvageCandidate& cur, const SalvageCandidate* prev,
                                  const SalvageCandidate* next) const
{
    if (!(cur.angle > kStrayAngle))
        return 0;
    // Unknown where a neighbour is missing or has a zero normal.
    const auto angle = [](const SalvageCandidate* c) { return c && c->angle >= 0.0f ? c->angle : INFINITY; };
    const bool alone = cur.angle > std::ldexp(std::max(angle(prev), angle(next)), kAngleMargin);
    if (alone && cur.angle > m_strayFlagAlone)
        return kStrays | kStraysAlone;
    return cur.angle > m_strayFlag ? kStrays : 0;
}

std::uint32_t CFileProfile::Doubts(const SalvageCandidate& cur, const SalvageCandidate* prev,
                                   const SalvageCandidate* next) const
{
    std::uint32_t what = Strays(cur, prev, next) | ZeroedPrefixDoubt(cur);  // rules 11 a, 1
    if (cur.unitOff > std::max(m_unitFlag, kStrayUnit))
        what |= kUnitStrays;  // rule 11 b
    if (!cur.zeroNormal && !cur.proper)
        what |= kDegenerate;  // rule 11 d
    // Rule 11 c. (Until the file's way is known, any record some way misses.)
    if (cur.angle >= 0.0f
        && (m_exactWay >= 0 ? !(cur.exactWays >> m_exactWay & 1)
                            : m_anglesCounted < kAngleSample && cur.exactWays != kAllWays))
        what |= kInexact;
    if (cur.angle >= 0.0f && cur.angle < 1.0f) {  // rule 11 e (beyond a radian the angle alone tells)
        // (Where both ways are common, the file vouches for both: no doubt to
        // keep.)
        const bool early = m_along + m_against < kAngleSample;
        if (cur.against && (early || m_against * 20 < m_along))
            what |= kAgainst;
        else if (!cur.against && (early || m_along * 20 < m_against))
            what |= kAlong;
    }
    if ((what & (kStrays | kAgainst | kAlong)) && TurnedByRounding(cur))
        what |= kRoundingTurn;
    return what;
}

CFileProfile::Sizes::Sizes(const std::uint64_t (&exponents)[256])
{
    std::uint64_t total = 0, below = 0;
    for (std::uint64_t n : exponents)
        total += n;
    while (m_lowest < 255 && (below + exponents[m_lowest]) * 20 <= total)
        below += exponents[m_lowest++];
    std::uint64_t above = 0;
    while (m_highest > 0 && (above + exponents[m_highest]) * 20 <= total)
        above += exponents[m_highest--];
    m_lowest = std::max(0, m_lowest - 8);
    m_highest = std::min(255, m_highest + 8);
}

bool CFileProfile::Sizes::Usual(const unsigned char* bytes) const
{
    for (int i = 12; i < 48; i += 4) {
        const int exponent = ((bytes[i + 3] & 0x7F) << 1) | (bytes[i + 2] >> 7);
        if ((exponent != 0 || (bytes[i + 2] & 0x7F) != 0 || bytes[i + 1] != 0 || bytes[i] != 0)
            && (exponent < m_lowest || exponent > m_highest))
            return false;
    }
    return true;
}

}  // namespace kalvo::salvage

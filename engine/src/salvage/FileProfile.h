// What the file's strong records show about how it was written: how far their
// normals stray from their vertices' normals, how far from unit length they
// are, which way of computing normals they came out of, which way they point,
// and the sizes of their coordinates. A record that differs is kept aside as a
// doubt the whole file must vouch for (rules 11, 12).
#pragma once

#include "salvage/ScanCommon.h"

#include <array>
#include <cstdint>

namespace kalvo::salvage {

constexpr int kAngleMargin = 5;  // bins: 32 times as far as the file's normals stray (rule 11 a)
constexpr int kUnitMargin = 4;   // bins: 16 times as far off as the file's normals (rule 11 b)

// The doubt of a record whose first bytes continue a long zero run (rule 1),
// for a described candidate: where its vertices share a coordinate and every
// way that gives the bytes zeroing did not reach gives its zeros too (the
// axis, the signs of its zeros too), a file whose such records all come out
// of some way vouches for it; so does a file that writes every zero as +0,
// where such records all come out of some way but for their zeros' signs and
// this record's zeros are +0; so does a file whose such records with the 1 of
// this record's normal all carry +0 on the other axes, where this record does;
// so does one whose such records with a +0 where zeroing left this record's
// last zero all carry +0 on its first axis too.
inline std::uint32_t ZeroedPrefixDoubt(const SalvageCandidate& c)
{
    if (c.lastOnAxis)
        return kZeroedPrefix | (c.exact ? kAxisExact : 0)
            | (c.exactButZeroSigns && ZerosPlus(c.bytes) ? kAxisSignless : 0)
            | (c.exactFromOthers ? kAxisFromOthers : 0);
    if (!c.needsFileWay)
        return 0;
    const bool plusZeros = c.axisFacet && c.zeroedComputedButSigns && PlusZeroAxis(c.bytes) < 6;
    return kZeroedPrefix | (c.axisFacet && c.zeroedComputed ? kAxisExact : 0)
        | (c.axisFacet && c.zeroedComputedButSigns && ZerosPlus(c.bytes) ? kAxisSignless : 0)
        | (c.axisFacet && c.zeroedComputedFromOthers ? kAxisFromOthers : 0) | (plusZeros ? kAxisPlusZeros : 0)
        | (plusZeros && LastZeroPlus(c.bytes) < 6 && c.zeroedHead <= 7 ? kAxisLastPlus : 0);
}

class CFileProfile {
public:
    // A strong record whose first bytes are proved (not the exposed first
    // record of a run); firm: strong by its shared edges, not by the soup rule.
    void Learn(const SalvageCandidate& c, bool firm);
    // Any strong record: the sizes of its coordinates.
    void LearnSizes(const SalvageCandidate& c);

    // What the file must vouch for before cur is written (rule 11 a to e, as
    // far as the file is known so far: rule 12).
    std::uint32_t Doubts(const SalvageCandidate& cur, const SalvageCandidate* prev, const SalvageCandidate* next) const;

    // The angle that perMille of a thousand strong records' normals stay within
    // (the upper end of its bin), times 2^margin; infinite before any strong
    // record.
    float StrayLimit(int margin, unsigned perMille) const;
    // How far from unit length 999 in 1000 strong records' normals stay (the
    // upper end of its bin), times 2^margin; infinite before any strong record.
    float UnitLimit(int margin) const;
    // The way of computing normals (see ExactWays) that the normals of all
    // firm records but perMille in a thousand (or one) came out of bit for
    // bit; -1 where none did.
    int ExactWay(unsigned perMille) const;
    // Whether the firm records write every zero component of their normals as
    // +0 (at least kZerosShown of them so far, and no -0): an exporter's own
    // convention, whatever sign the ways of computing them give.
    bool ZerosWrittenPlus() const { return m_zeroComponents >= kZerosShown && m_minusZeros == 0; }
    // Whether the firm records whose normal has a zero component and is exact
    // but for the signs of zeros are kZerosShown so far: the file shows how
    // it signs its zeros.
    bool ZeroSignsShown() const { return m_zeroSignsShown >= kZerosShown; }
    static constexpr std::uint64_t kZerosShown = 32;
    // Whether one in a hundred of the file's strong records' normals (1024 at
    // least) point further from their vertices' normal than a record's that
    // points along it (smoothed or stale normals): there a normal's direction
    // proves nothing of its record (rule 4).
    bool NormalsStray() const { return m_normalsStray; }
    // Whether the strong records' normals point against their vertices'
    // normal, 19 in 20 of them so far and kZerosShown at least (rule 15 f:
    // otherwise along, as most exporters write them; a ghost or two learnt
    // before any real record must not turn that round).
    bool PointsAgainst() const { return m_against >= kZerosShown && m_against > 19 * m_along; }
    // Whether all of them but one in a thousand (kZerosShown at least) point
    // along their vertices' normal, or against it (rule 11 e).
    bool PointsAlongOnly() const { return m_along >= kZerosShown && Rare(m_against, m_along + m_against, 1); }
    bool PointsAgainstOnly() const { return m_against >= kZerosShown && Rare(m_along, m_along + m_against, 1); }
    // Whether the coordinates of a record are of the sizes the strong records'
    // have: a grid one to three bytes off turns bytes of the mantissa into
    // exponents, far outside them (rule 14).
    class Sizes {
    public:
        explicit Sizes(const std::uint64_t (&exponents)[256]);
        bool Usual(const unsigned char* bytes) const;

    private:
        int m_lowest = 0, m_highest = 255;
    };
    Sizes UsualSizes() const { return Sizes(m_exponents); }

private:
    static constexpr int kWays = 4;
    static constexpr std::uint8_t kAllWays = (1u << kWays) - 1;

    std::uint8_t Strays(const SalvageCandidate& cur, const SalvageCandidate* prev, const SalvageCandidate* next) const;

    // Exponents of the strong records' coordinates other than zero: the file's
    // range of sizes.
    std::uint64_t m_exponents[256] = {};
    // How far the strong records' normals stray from their vertices' normals:
    // records strong by their edges, and by the soup rule alone.
    std::array<std::uint64_t, kAngleBins> m_angles{}, m_soupAngles{};
    std::uint64_t m_anglesCounted = 0;
    float m_strayFlag = 0.0f,
          m_strayFlagAlone = 0.0f;  // records beyond them are weighed in the end
    // How far from unit length the strong records' normals are, binned as angles.
    std::array<std::uint64_t, kAngleBins> m_unitOffs{};
    float m_unitFlag = 0.0f;  // records beyond it are weighed in the end
    bool m_normalsStray = false;
    // How many firm records have normals that came out of each way of
    // computing them, and the way nearly all did so far (-1: none, or not
    // known yet).
    std::array<std::uint64_t, kWays> m_exactCounts{};
    std::uint64_t m_exactCounted = 0;
    int m_exactWay = -1;
    std::uint64_t m_zeroComponents = 0, m_minusZeros = 0;  // of the firm records' normals
    std::uint64_t m_zeroSignsShown = 0;                    // (see ZeroSignsShown)
    std::uint64_t m_along = 0,
                  m_against = 0;  // strong records whose normal points along or against their vertices' normal
};

}  // namespace kalvo::salvage

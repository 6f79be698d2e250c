// What the stages of the salvage scan share: sizes, hashes, the read window
// and the records' bookkeeping. The rules cited are those of README.md here.
#pragma once

#include "salvage/SalvageScan.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace kalvo::salvage {

constexpr std::uint32_t kRecord = CSTLFile5::kRecordSize;
constexpr std::uint64_t kFirstRecord = CSTLFile5::kHeaderSize + 4;
constexpr std::uint32_t kLongZero = 128;
// Zeroing that ends (or starts) at most this many bytes away counts as next to
// a record.
constexpr std::size_t kNearZeros = kRecord - 1;
// Zeroing of whole sectors begins and ends on multiples of this (rule 1).
constexpr std::size_t kSector = 512;
// (A record next to a long zero run looks for a whole sector of it, rule 1.)
constexpr std::size_t kLookahead = kRecord + 2 * kSector;
constexpr std::size_t kLookbehind = kNearZeros + 2 * kSector;
constexpr std::size_t kChunk = std::size_t(1) << 20;
constexpr unsigned char kCR = 0x0D, kLF = 0x0A;
// Rule 1's bounds: how far a stored normal's squared length may be from 1, and
// the largest magnitude of a coordinate.
constexpr double kUnitTolerance = 2e-3;
constexpr float kMaxCoordinate = 1e8f;
// Strong records of one run that must all carry its attribute before it vouches
// for its last record's (rule 6 b).
constexpr std::uint64_t kRunAttributeSample = 8;
constexpr std::uint64_t kAngleSample = 1024;  // strong records between two looks at the file's angles (rule 12)
// A normal points along its vertices' normal (or against it) within this
// cosine, about 2.6 degrees; kAlongChord is that angle's chord, as angles are
// kept (2 sin(angle / 2)).
constexpr double kAlongCos = 0.999;
constexpr float kAlongChord = 0.0447214f;
// Weak records between firm ones with a vertex of their own, per thousand
// strong records, that show a file made so (rule 11 f).
constexpr std::uint64_t kAmidFirmPerMille = 2;

// Angles between stored normals and their vertices' normals, binned: bin b
// holds the angles below 2^(b - 30) radians.
constexpr int kAngleBins = 32;

inline int AngleBin(float angle)
{
    if (!(angle > 0.0f))
        return 0;
    return std::clamp(std::ilogb(angle) + 31, 0, kAngleBins - 1);
}

// Whether every zero component of the normal at bytes is +0.
inline bool ZerosPlus(const unsigned char* bytes)
{
    std::uint32_t n[3];
    std::memcpy(n, bytes, sizeof n);
    return n[0] != 0x80000000u && n[1] != 0x80000000u && n[2] != 0x80000000u;
}

// Adds the zero components of the normal at bytes to zeros, and those that are
// -0 to minus.
inline void CountZeros(const unsigned char* bytes, std::uint64_t& zeros, std::uint64_t& minus)
{
    for (int i = 0; i < 3; ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, bytes + 4 * i, 4);
        zeros += (bits & 0x7FFFFFFFu) == 0;
        minus += bits == 0x80000000u;
    }
}

// Whether the normal at bytes has a zero component, of either sign.
inline bool HasZeroComponent(const unsigned char* bytes)
{
    std::uint64_t zeros = 0, minus = 0;
    CountZeros(bytes, zeros, minus);
    return zeros != 0;
}

// The axis (0 to 2) on which the normal at bytes has a component of exactly 1
// or -1; 3 where it has none.
inline std::uint8_t UnitAxis(const unsigned char* bytes)
{
    for (std::uint8_t a = 0; a < 3; ++a) {
        std::uint32_t bits;
        std::memcpy(&bits, bytes + 4 * a, 4);
        if ((bits & 0x7FFFFFFFu) == 0x3F800000u)
            return a;
    }
    return 3;
}

// The axis and sign (2 a, or 2 a + 1 for -1) on which the normal at bytes is
// exactly 1 or -1, its other two components +0; 6 where there is none.
inline std::uint8_t PlusZeroAxis(const unsigned char* bytes)
{
    std::uint32_t n[3];
    std::memcpy(n, bytes, sizeof n);
    for (std::uint8_t a = 0; a < 3; ++a)
        if ((n[a] & 0x7FFFFFFFu) == 0x3F800000u && n[(a + 1) % 3] == 0 && n[(a + 2) % 3] == 0)
            return static_cast<std::uint8_t>(2 * a + (n[a] >> 31));
    return 6;
}

// The axis and sign (as PlusZeroAxis gives them) of a normal exactly 1 or -1
// on y or z whose last other component (z, or y) is +0, whatever its first;
// 6 where there is none.
inline std::uint8_t LastZeroPlus(const unsigned char* bytes)
{
    std::uint32_t n[3];
    std::memcpy(n, bytes, sizeof n);
    if ((n[1] & 0x7FFFFFFFu) == 0x3F800000u && n[2] == 0)
        return static_cast<std::uint8_t>(2 + (n[1] >> 31));
    if ((n[2] & 0x7FFFFFFFu) == 0x3F800000u && n[1] == 0)
        return static_cast<std::uint8_t>(4 + (n[2] >> 31));
    return 6;
}

// At most perMille of a thousand, or a single one (the splice itself, in a
// small file).
inline bool Rare(std::uint64_t count, std::uint64_t total, std::uint64_t perMille)
{
    return count <= 1 || count * 1000 <= total * perMille;
}

// Whether the normal at b has a first component of 1 in size exactly and two
// others zero or tiny (not subnormal). Unit length then leaves that 1 a unit
// in the last place at most to stray, and every way of computing normals gives
// 1 or just under it, whose high bytes differ: its low bytes are zeros
// (rule 1).
inline bool AxisOneFirst(const unsigned char* b)
{
    float n[3];
    std::memcpy(n, b, sizeof n);
    const auto tiny = [](float x) {
        return x == 0.0f || (std::fabs(x) >= std::numeric_limits<float>::min() && std::fabs(x) < 0x1p-20f);
    };
    return std::fabs(n[0]) == 1.0f && tiny(n[1]) && tiny(n[2]);
}

inline std::uint64_t Mix(std::uint64_t x)
{
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 31;
    return x;
}

inline std::uint64_t VertexHash(const unsigned char* v)
{
    std::uint64_t a;
    std::uint32_t b;
    std::memcpy(&a, v, 8);
    std::memcpy(&b, v + 8, 4);
    return Mix(a ^ Mix(b + 0x9E3779B97F4A7C15ull));
}

inline std::uint64_t EdgeKey(std::uint64_t ha, std::uint64_t hb)
{
    if (ha > hb)
        std::swap(ha, hb);
    return Mix(ha * 0x9E3779B97F4A7C15ull + std::rotl(hb, 29));
}

// The vertex census key of the 12 bytes at v.
inline std::uint64_t VertexKey(const unsigned char* v)
{
    return Mix(VertexHash(v) ^ 0x5851F42D4C957F2Dull);
}

// Whether the 50 bytes at bytes pass rule 1's tests of a record's own bytes
// (all of them, where no long zero run is near).
bool PlausibleOnItsOwn(const unsigned char* bytes);
// The same of the eight records at first, first + 50, ... first + 350 (bit k:
// the record at first + 50 k), with vectors where the processor has them; the
// portable one tests them one by one.
unsigned PlausibleOnItsOwn8(const unsigned char* first);
unsigned PlausibleOnItsOwn8Portable(const unsigned char* first);

// The LF bytes of at[0..n), and of them those after a CR (before: the byte
// before at[0]); with vectors where the processor has them.
struct LineFeeds {
    std::uint64_t feeds = 0, pairs = 0;
};
LineFeeds CountLineFeeds(const unsigned char* at, std::size_t n, unsigned char before);
LineFeeds CountLineFeedsPortable(const unsigned char* at, std::size_t n, unsigned char before);

// The vertex census keys of the record at bytes: its different vertices off
// the origin (which of the three each is, in at). Returns how many.
std::uint8_t VertexKeys(const unsigned char* bytes, std::uint64_t keys[3], std::uint8_t at[3] = nullptr);

// EvaluateCandidate (full, without the normal's details) of a record the
// counting pass found plausible on an intact layout's unbroken grid: no long
// zero run comes within reach of it (any holds a whole grid slot, which
// would have broken the grid), and the data goes on for more than a
// candidate looks at after it.
void EvaluateGridRecord(const unsigned char* bytes, const unsigned char* after, std::size_t afterSize,
                        SalvageCandidate& out);

// The details of a described candidate's normal (proper, exact, exactWays,
// strictPasses), from its bytes, once.
void DescribeNormal(SalvageCandidate& out);

// The square of the longest edge of c.
double LongestEdge(const SalvageCandidate& c);

// Whether the stored normal is within what rounding the vertices to floats can
// turn the normal of a facet that thin (rule 11 a, e).
bool TurnedByRounding(const SalvageCandidate& c);

// What is odd about a record the grid accepted, that is written only if the
// whole file vouches for it (rule 11): a bit each.
constexpr std::uint32_t kStrays = 1;         // (a) its normal strays from its vertices' normal
constexpr std::uint32_t kStraysAlone = 2;    // (a, with kStrays) its grid neighbours' normals stray far less
constexpr std::uint32_t kAmidFirm = 4;       // (f) weak, between two records whose edges are shared
constexpr std::uint32_t kAlong = 8;          // (e) its normal points along its vertices' normal
constexpr std::uint32_t kAgainst = 16;       // (e) its normal points against it
constexpr std::uint32_t kLonelyVertex = 32;  // (f, g) weak, with a vertex no other candidate has
constexpr std::uint32_t kUnitStrays = 64;    // (b) its normal's length is further from 1 than the file's usually are
constexpr std::uint32_t kDegenerate = 128;   // (d) a unit normal on vertices that make none
// (c) its normal is not bit for bit what the file's way of computing them gives
constexpr std::uint32_t kInexact = 256;
// (rule 1) its first bytes continue a long zero run: only the file's way proves them
constexpr std::uint32_t kZeroedPrefix = 512;
// (with kZeroedPrefix) its vertices share a coordinate; every way giving its last bytes gives its zeros
// (with kBorrowedPrefix) its vertices share a coordinate and every way gives its normal
constexpr std::uint32_t kAxisExact = 1024;
// (h) a run's first record whose first bytes may be the last of a record of another grid
constexpr std::uint32_t kBorrowedPrefix = 2048;
// (with kDegenerate) three different vertices, all three edges carried, or a point whose vertex others carry
constexpr std::uint32_t kEveryEdgeShared = 4096;
// (with kZeroedPrefix) as kAxisExact, but for the signs of the zeros, which are all +0
constexpr std::uint32_t kAxisSignless = 8192;
// (with kBorrowedPrefix) zeros inserted after its first bytes may have made those of its normal: only a file
// that shows its normals judges it (where records lie alone between junk, junk rejoins so by chance)
constexpr std::uint32_t kInsertedZeros = 16384;
// (with kZeroedPrefix) as kAxisExact, with the edges taken from the other vertices to the first
constexpr std::uint32_t kAxisFromOthers = 32768;
// (rule 5 a) a run's first record exact but for the signs of its zeros, which are those of the edges taken from
// the other vertices: only a file whose records carry their zeros so proves them
constexpr std::uint32_t kSignsFromOthers = 65536;
// (f, with kLonelyVertex) in a run nothing anchored before the firm record after it: no firm neighbour
// before it shows that no deletion of 50 x n bytes ended there, so every cut is asked about (g)
constexpr std::uint32_t kUnanchored = 131072;
// (with kZeroedPrefix) its vertices share a coordinate, and its normal is that axis with +0 on the other two
constexpr std::uint32_t kAxisPlusZeros = 262144;
// (with kDegenerate) a line of three different vertices two of whose edges others carry at least
constexpr std::uint32_t kLineCarried = 524288;
// (with kAxisPlusZeros) zeroing took its first component alone and left the sign of its other zero, +0
constexpr std::uint32_t kAxisLastPlus = 1048576;
// (a, e) its normal is within what rounding its vertices to floats turns a facet that thin by
constexpr std::uint32_t kRoundingTurn = 2097152;
struct Doubt {
    std::uint64_t at;
    std::uint32_t what;
    float angle;
    float unitOff;
    std::uint8_t exactWays;
    bool strictPasses;          // strict mode keeps it: only a showing that it is spliced drops it (rule 11)
    std::uint8_t unitAxis;      // UnitAxis of its normal
    std::uint8_t plusZeroAxis;  // PlusZeroAxis of its normal
};

// What a one-record stretch still needs to be written.
enum StretchNeeds : std::uint8_t {
    kNeedsFileAttribute = 1,   // its attribute word: only the file's own attribute vouches for it (rule 6 b)
    kNeedsZeroNormalFile = 2,  // its zero normal: only a file of zero normals vouches for it (rule 5 c)
    kBlocker = 4,              // never written: a real record in doubt, whose bytes no other grid may take (rule 9)
    // Where no run of the file keeps its records without conditions (rule 8):
    kStrictOnly = 8,  // its first bytes are proved by the strict test alone (rule 5 d)
    kPassesStrict
    = 16,         // (with kNeedsFileAttribute) the strict test keeps it, or its shared vertices prove it (rule 8)
    kAlone = 32,  // (with kStrictOnly) no firm record follows it on its grid (rule 8)
    kVerticesOnly = 64,  // its first bytes are proved by its shared vertices and its normal's form alone (rule 8)
    kStrictTight
    = 128,  // (with kStrictOnly) its normal is as close and as unit as the file's, its first float not tiny (rule 5 h)
};
// A run's weight is kept only where one of its stretches keeps its records
// without conditions: only such runs speak for the file (rule 7).
constexpr std::uint32_t kNoWeight = UINT32_MAX;
struct Stretch {  // records at start, start + 50, ... of one run
    std::uint64_t start;
    std::uint64_t count;
    std::uint64_t runLength;        // its run's plausible records (rule 14 weighs them)
    std::uint32_t run = kNoWeight;  // its run's weight, where needs is 0
    std::uint8_t needs = 0;
    std::uint16_t attribute = 0;
};

struct Tally {  // of a run's accepted records
    std::uint64_t strong = 0, weak = 0,
                  amidFirm = 0;  // (amidFirm: weak, between firm records)
    std::uint64_t along = 0,
                  against = 0;     // strong records whose normal points along or against
    std::uint64_t degenerate = 0;  // records with a unit normal on vertices that make none
    // Firm records, and how many of their normals came out of each way of
    // computing them bit for bit (see ExactWays).
    std::uint64_t firm = 0;
    std::uint64_t ways[4] = {};
    // Of those firm records, the ones whose vertices share a coordinate, and of
    // them those whose normal some way gives (the axis itself: rule 1).
    std::uint64_t axisFacets = 0, axisExact = 0, axisSignless = 0;  // (axisSignless: exact but for zeros' signs)
    std::uint64_t axisFromOthers = 0;  // exact with the edges taken from the other vertices to the first
    // Of them, by axis, those whose normal's component on it is exactly 1 or
    // -1, and how many of those are exact, and exact but for the signs of
    // their zeros.
    std::uint64_t axisUnit[3] = {}, axisUnitExact[3] = {}, axisUnitSignless[3] = {}, axisUnitFromOthers[3] = {};
    // Of them, by axis and sign (2 a, or 2 a + 1 for -1), and of those, the ones
    // whose other two components are +0 (see PlusZeroAxis).
    std::uint64_t axisUnitBySign[6] = {}, axisPlusZeros[6] = {};
    // Of them, by axis and sign, those whose last zero component (the one after
    // the other, see LastZeroPlus) is +0.
    std::uint64_t axisLastPlus[6] = {};
    // The zero components of the firm records' normals, and of them those that are -0.
    std::uint64_t zeroComponents = 0, minusZeros = 0;
    // The firm records whose normal has a zero component and is exact but for
    // the signs of zeros, and of them those exact, and exact with the edges
    // taken from the other vertices to the first.
    std::uint64_t signsShown = 0, signsExact = 0, signsFromOthers = 0;
};
struct RunWeight {             // what a run holds
    std::uint64_t length = 0;  // plausible records
    std::uint64_t zeroNormals = 0, otherNormals = 0;
    Tally tally;
    bool haveAttribute = false, mixedAttributes = false;
    std::uint16_t attribute = 0;
    // The attribute of the run's latest strong records, and how many in a row
    // carry it (a stretch of one colour).
    std::uint16_t latestAttribute = 0;
    std::uint64_t latestInARow = 0;
};

// What the driver learns about the source and the stages read.
struct SourceFacts {
    bool intactLayout = false;  // length = header + count + 50 x stored count
    // A plausible record's first bytes continue a long zero run (rule 1): the
    // file's way of computing normals is needed even where the layout is intact.
    bool zeroedPrefix = false;
    bool atEnd = false;  // the deciding pass reached the end of the data
    std::uint64_t dataEnd = 0;
    // Where the layout is intact, where the zeros that end the data begin (its
    // length where its last byte is not zero; 0 where that was not found):
    // zero runs before it may be whole sectors' (rule 1).
    std::uint64_t sectorsUpTo = 0;
};

// The source in 1 MiB steps through the job's reader, so that unreadable
// sectors arrive as zeros exactly as in the strict scan. Positions only grow;
// the kLookbehind bytes before a position stay at hand.
class CSourceWindow {
public:
    explicit CSourceWindow(CFileEx& source) : m_source(source), m_buffer(kChunk + kLookahead + kLookbehind) {}

    void Rewind()
    {
        m_source.Seek(0, CFile::begin);
        m_base = 0;
        m_size = 0;
        m_end = false;
    }
    // Bytes from position on (at least want, at most kChunk + kLookahead, when
    // the data has them); behind: how many bytes before it are at hand.
    const unsigned char* At(std::uint64_t position, std::size_t& available, std::size_t& behind,
                            std::size_t want = kLookahead)
    {
        if (position + want > m_base + m_size && !m_end) {
            if (position > m_base + m_size) {
                m_source.Seek(static_cast<std::int64_t>(position), CFile::begin);
                m_base = position;
                m_size = 0;
            }
            Fill(std::max(m_base, position >= kLookbehind ? position - kLookbehind : 0));
        }
        available = position < m_base + m_size ? static_cast<std::size_t>(m_base + m_size - position) : 0;
        behind = static_cast<std::size_t>(position - m_base);
        return m_buffer.data() + (position - m_base);
    }
    // Passes over the bytes up to position: the next At is at position, with
    // the bytes before it at hand as if every byte had been read in turn.
    void Skip(std::uint64_t position)
    {
        if (m_end || position <= m_base + m_size)
            return;
        const std::uint64_t from = position >= kLookbehind ? position - kLookbehind : 0;
        if (from > m_base + m_size) {
            m_source.Seek(static_cast<std::int64_t>(from), CFile::begin);
            m_base = from;
            m_size = 0;
        }
        Fill(std::max(m_base, from));
    }
    // The reader has returned the last bytes of the data.
    bool AtEnd() const { return m_end; }

private:
    // Keeps the bytes from `from` on and reads on after them.
    void Fill(std::uint64_t from)
    {
        const std::size_t keep = static_cast<std::size_t>(m_base + m_size - from);
        std::memmove(m_buffer.data(), m_buffer.data() + (from - m_base), keep);
        m_base = from;
        const std::size_t asked = m_buffer.size() - keep;
        const unsigned got = m_source.Read(m_buffer.data() + keep, static_cast<unsigned>(asked));
        m_size = keep + got;
        if (got < asked)
            m_end = true;
    }

    CFileEx& m_source;
    std::vector<unsigned char> m_buffer;
    std::uint64_t m_base = 0;
    std::size_t m_size = 0;
    bool m_end = false;
};

}  // namespace kalvo::salvage

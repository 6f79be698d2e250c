/*
 * Reads a binary STL in fixed blocks of records, hands each block's corners to a sink and keeps
 * the box of the finite corners. ReadBinaryStl checks the header, settles the facet count, lets
 * Ready accept it, then loops reading, unpacking and sinking each block. LoadBinaryStl supplies a
 * welder as Ready and its Add as Sink, turns allocation failures into CannotRead, and takes the
 * welded mesh at the end. Any error ends the read at once and leaves the rest of the result at its
 * defaults.
 */
#include "preview/StlMesh.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// An 80-byte header followed by a 4-byte facet count; each record is 12 bytes of normal, 36 of
// corners and two more bytes.
constexpr qint64 HeaderSize = 84;
constexpr qint64 RecordSize = 50;
// A block of 32768 records is 1638400 bytes and 294912 floats; both buffers are reused for every
// block.
constexpr qint64 RecordsPerBlock = 1 << 15;

uint32_t ReadLE32(const unsigned char* p)
{
    // Assembled byte by byte, so the count reads as little-endian on any host.
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// A text file starts with "solid" and never has the size its count implies;
// a binary header may start with "solid" too, so both are needed.
bool LooksLikeText(const QByteArray& header, qint64 fileSize, uint64_t stated)
{
    const bool solid = header.startsWith("solid");
    // Reached only after a full header was read, so the size is at least 84: a header starting
    // with "solid" and stating 10 facets is binary at 584 bytes and text at 585.
    return solid && uint64_t(fileSize - HeaderSize) != stated * RecordSize;
}

// What the header and the size tell, and the blocks of corners one by one.
struct TReadInfo {
    uint64_t Facets = 0;
    uint64_t Stated = 0;
    std::array<float, 3> Min{};
    std::array<float, 3> Max{};
};

// Sink(corners, facets) gets each block, 9 floats per facet; Ready(info) is
// told the count before the first block and may refuse it (returns false).
template <typename ReadyFn, typename SinkFn>
TStlLoadError ReadBinaryStl(const QString& fileName, const std::atomic<bool>* Cancel, TReadInfo& info, ReadyFn&& Ready,
                            SinkFn&& Sink)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return TStlLoadError::CannotRead;
    const qint64 size = file.size();
    const QByteArray header = file.read(HeaderSize);
    // A file shorter than a header with no read error is NotBinaryStl; a failed read is
    // CannotRead.
    if (header.size() != HeaderSize)
        return size < HeaderSize && file.error() == QFileDevice::NoError ? TStlLoadError::NotBinaryStl
                                                                         : TStlLoadError::CannotRead;
    info.Stated = ReadLE32(reinterpret_cast<const unsigned char*>(header.constData()) + 80);
    if (LooksLikeText(header, size, info.Stated))
        return TStlLoadError::NotBinaryStl;
    // A damaged header is trusted only as far as whole records go: stated 1000 with 30000 bytes
    // after the header gives 600 facets.
    const uint64_t whole = uint64_t(std::max<qint64>(0, size - HeaderSize) / RecordSize);
    info.Facets = std::min(info.Stated, whole);
    if (info.Facets == 0)
        return TStlLoadError::NoFacets;
    // Vertex numbers are 32 bits wide; such a file would not fit in memory anyway.
    if (info.Facets >= 0xFFFFFFFFull / 3 || !Ready(info))
        return TStlLoadError::CannotRead;

    // Starting at plus and minus infinity lets the first finite corner set both bounds; an axis
    // with none keeps lo above hi, and Min and Max stay zero there.
    float lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
        lo[a] = std::numeric_limits<float>::infinity();
        hi[a] = -std::numeric_limits<float>::infinity();
    }
    std::vector<unsigned char> block(RecordsPerBlock * RecordSize);
    std::vector<float> corners(RecordsPerBlock * 9);
    uint64_t done = 0;
    while (done < info.Facets) {
        if (Cancel && Cancel->load(std::memory_order_relaxed))
            return TStlLoadError::Cancelled;
        const qint64 n = qint64(std::min<uint64_t>(RecordsPerBlock, info.Facets - done));
        const qint64 want = n * RecordSize;
        qint64 got = 0;
        // A read may return fewer bytes than asked; zero or less means an error or a file that
        // ended early.
        while (got < want) {
            const qint64 r = file.read(reinterpret_cast<char*>(block.data()) + got, want - got);
            if (r <= 0)
                return TStlLoadError::CannotRead;
            got += r;
        }
        float* out = corners.data();
        for (qint64 i = 0; i < n; ++i, out += 9) {
            // 12 bytes of stored normal, then the three corners.
            std::memcpy(out, block.data() + i * RecordSize + 12, 36);
            for (int c = 0; c < 9; c += 3) {
                const float* p = out + c;
                // Non-finite corners are left out of the box only; they still go to Sink.
                if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]))
                    continue;
                for (int a = 0; a < 3; ++a) {
                    lo[a] = std::min(lo[a], p[a]);
                    hi[a] = std::max(hi[a], p[a]);
                }
            }
        }
        if (!Sink(corners.data(), size_t(n)))
            return TStlLoadError::CannotRead;
        done += uint64_t(n);
    }
    for (int a = 0; a < 3; ++a) {
        if (lo[a] <= hi[a]) {
            info.Min[a] = lo[a];
            info.Max[a] = hi[a];
        }
    }
    return TStlLoadError::None;
}

}  // namespace

TStlMesh LoadBinaryStl(const QString& fileName, const std::atomic<bool>* Cancel)
{
    TStlMesh result;
    TReadInfo info;
    std::unique_ptr<TVertexWelder> welder;
    // Ready creates the welder only once the facet count is known, sized to that count; an
    // allocation failure becomes CannotRead.
    result.Error = ReadBinaryStl(
        fileName, Cancel, info,
        [&](const TReadInfo& known) {
            try {
                welder = std::make_unique<TVertexWelder>(known.Facets);
            } catch (const std::bad_alloc&) {
                return false;
            }
            return true;
        },
        [&](const float* corners, size_t facets) {
            try {
                // Add refuses on index overflow and bad_alloc is caught, so both end the read as
                // CannotRead.
                return welder->Add(corners, facets);
            } catch (const std::bad_alloc&) {
                return false;
            }
        });
    if (result.Error != TStlLoadError::None)
        return result;
    result.FacetCount = info.Facets;
    result.StatedFacetCount = info.Stated;
    result.Min = info.Min;
    result.Max = info.Max;
    // welder is set here, since a None result means Ready returned true.
    result.Mesh = welder->Take();
    return result;
}

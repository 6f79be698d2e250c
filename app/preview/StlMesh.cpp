#include "preview/StlMesh.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr qint64 HeaderSize = 84;
constexpr qint64 RecordSize = 50;
constexpr qint64 RecordsPerBlock = 1 << 15;

uint32_t ReadLE32(const unsigned char* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// A text file starts with "solid" and never has the size its count implies;
// a binary header may start with "solid" too, so both are needed.
bool LooksLikeText(const QByteArray& header, qint64 fileSize, uint64_t stated)
{
    const bool solid = header.startsWith("solid");
    return solid && uint64_t(fileSize - HeaderSize) != stated * RecordSize;
}

} // namespace

TStlLoadResult LoadBinaryStl(const QString& fileName, const std::atomic<bool>* Cancel)
{
    TStlLoadResult result;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        result.Error = TStlLoadError::CannotRead;
        return result;
    }
    const qint64 size = file.size();
    const QByteArray header = file.read(HeaderSize);
    if (header.size() != HeaderSize) {
        result.Error = size < HeaderSize && file.error() == QFileDevice::NoError ? TStlLoadError::NotBinaryStl
                                                                                   : TStlLoadError::CannotRead;
        return result;
    }
    const uint64_t stated = ReadLE32(reinterpret_cast<const unsigned char*>(header.constData()) + 80);
    if (LooksLikeText(header, size, stated)) {
        result.Error = TStlLoadError::NotBinaryStl;
        return result;
    }
    const uint64_t whole = uint64_t(std::max<qint64>(0, size - HeaderSize) / RecordSize);
    const uint64_t facets = std::min(stated, whole);
    if (facets == 0) {
        result.Error = TStlLoadError::NoFacets;
        return result;
    }

    auto mesh = std::make_shared<TStlMesh>();
    mesh->StatedFacetCount = stated;
    try {
        mesh->Positions.resize(facets * 9);
    } catch (const std::bad_alloc&) {
        result.Error = TStlLoadError::CannotRead;
        return result;
    }
    float lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
        lo[a] = std::numeric_limits<float>::infinity();
        hi[a] = -std::numeric_limits<float>::infinity();
    }

    std::vector<unsigned char> block(RecordsPerBlock * RecordSize);
    float* out = mesh->Positions.data();
    uint64_t done = 0;
    while (done < facets) {
        if (Cancel && Cancel->load(std::memory_order_relaxed)) {
            result.Error = TStlLoadError::Cancelled;
            return result;
        }
        const qint64 n = qint64(std::min<uint64_t>(RecordsPerBlock, facets - done));
        const qint64 want = n * RecordSize;
        qint64 got = 0;
        while (got < want) {
            const qint64 r = file.read(reinterpret_cast<char*>(block.data()) + got, want - got);
            if (r <= 0) {
                result.Error = TStlLoadError::CannotRead;
                return result;
            }
            got += r;
        }
        for (qint64 i = 0; i < n; ++i) {
            // 12 bytes of stored normal, then the three corners.
            std::memcpy(out, block.data() + i * RecordSize + 12, 36);
            for (int c = 0; c < 9; c += 3) {
                const float* p = out + c;
                if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]))
                    continue;
                for (int a = 0; a < 3; ++a) {
                    lo[a] = std::min(lo[a], p[a]);
                    hi[a] = std::max(hi[a], p[a]);
                }
            }
            out += 9;
        }
        done += uint64_t(n);
    }
    for (int a = 0; a < 3; ++a) {
        if (lo[a] <= hi[a]) {
            mesh->Min[a] = lo[a];
            mesh->Max[a] = hi[a];
        }
    }
    mesh->FacetCount = facets;
    result.Mesh = std::move(mesh);
    return result;
}

// Small meshes for the preview's tests, as facet lists and as binary STL files.
#pragma once

#include "fixtures/Stl.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace previewfixture {

using TCorner = std::array<float, 3>;
using TFacet = std::array<TCorner, 3>;
using TFacets = std::vector<TFacet>;

// An axis-aligned box from lo to hi, each face split into n x n squares of two
// facets, wound outwards. Closed: every edge belongs to two facets.
inline TFacets Box(TCorner lo, TCorner hi, int n = 1)
{
    TFacets out;
    // axis: the face's normal axis; side 0 = lo, 1 = hi
    for (int axis = 0; axis < 3; ++axis) {
        const int u = (axis + 1) % 3, v = (axis + 2) % 3;
        for (int side = 0; side < 2; ++side) {
            for (int i = 0; i < n; ++i) {
                for (int j = 0; j < n; ++j) {
                    auto at = [&](int a, int b) {
                        TCorner c;
                        c[axis] = side ? hi[axis] : lo[axis];
                        c[u] = lo[u] + (hi[u] - lo[u]) * float(a) / float(n);
                        c[v] = lo[v] + (hi[v] - lo[v]) * float(b) / float(n);
                        return c;
                    };
                    const TCorner p00 = at(i, j), p10 = at(i + 1, j), p11 = at(i + 1, j + 1), p01 = at(i, j + 1);
                    // (u, v, axis) is right-handed, so u-then-v faces +axis.
                    if (side) {
                        out.push_back({p00, p10, p11});
                        out.push_back({p00, p11, p01});
                    } else {
                        out.push_back({p00, p11, p10});
                        out.push_back({p00, p01, p11});
                    }
                }
            }
        }
    }
    return out;
}

inline TFacets UnitCube()
{
    return Box({0, 0, 0}, {1, 1, 1});
}

inline std::vector<float> Positions(const TFacets& facets)
{
    std::vector<float> out;
    for (const TFacet& f : facets)
        for (const TCorner& c : f)
            out.insert(out.end(), c.begin(), c.end());
    return out;
}

// A binary STL; the header states statedCount (the real count when negative).
inline QByteArray StlBytes(const TFacets& facets, long long statedCount = -1,
                           const QByteArray& header = QByteArray(80, ' '))
{
    fixtures::Bytes out = header.left(80).leftJustified(80, ' ').toStdString();
    out += fixtures::U32(uint32_t(statedCount < 0 ? facets.size() : size_t(statedCount)));
    for (const TFacet& f : facets) {
        fixtures::Facet record;
        std::fill(std::begin(record.n), std::end(record.n), 9.0f);  // a stored normal the preview must not use
        for (int i = 0; i < 3; ++i)
            std::copy(f[i].begin(), f[i].end(), record.v[i]);
        fixtures::AppendRecord(out, record);
    }
    return QByteArray::fromStdString(out);
}

inline bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

}  // namespace previewfixture

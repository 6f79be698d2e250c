// Small binary STL files for the window's tests: a header, a facet count and
// records whose stored normal is exactly the unit normal of their vertices,
// optionally with damage between them.
#pragma once

#include "fixtures/Stl.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

namespace stlfixture {

inline void AppendUInt32(QByteArray& out, uint32_t v)
{
    out.append(QByteArray::fromStdString(fixtures::U32(v)));
}

// One 50-byte record with random vertices and the normal the engine computes.
inline QByteArray RandomRecord(std::mt19937& rng)
{
    return QByteArray::fromStdString(fixtures::Record(fixtures::RandomFacet(rng, 50.0f, false)));
}

// A damaged file: header, a wrong stored count, and Facets records with
// GarbageBytes of noise before each.
inline QByteArray DamagedStl(int Facets, int GarbageBytes = 7, unsigned Seed = 1)
{
    std::mt19937 rng(Seed);
    QByteArray out(80, ' ');
    std::memcpy(out.data(), "meshwright test mesh", 20);
    AppendUInt32(out, 0xFFFFFFFFu);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int i = 0; i < Facets; ++i) {
        for (int g = 0; g < GarbageBytes; ++g)
            out.append(static_cast<char>(byte(rng)));
        out.append(RandomRecord(rng));
    }
    return out;
}

// An intact file as some exporters write it: of every four records one has the
// exact normal of its vertices, the others an imprecise, a zero and a reversed one.
inline QByteArray ImperfectNormalStl(int Facets, unsigned Seed = 5)
{
    std::mt19937 rng(Seed);
    QByteArray out(80, ' ');
    std::memcpy(out.data(), "meshwright imperfect normals", 28);
    AppendUInt32(out, uint32_t(Facets));
    for (int i = 0; i < Facets; ++i) {
        QByteArray record = RandomRecord(rng);
        float n[3];
        std::memcpy(n, record.constData(), 12);
        switch (i % 4) {
        case 0: break;
        case 1: {
            n[0] += 1e-3f;
            const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            for (float& x : n)
                x /= length;
            break;
        }
        case 2: n[0] = n[1] = n[2] = 0.0f; break;
        case 3:
            for (float& x : n)
                x = -x;
            break;
        }
        std::memcpy(record.data(), n, 12);
        out.append(record);
    }
    return out;
}

inline bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

}  // namespace stlfixture

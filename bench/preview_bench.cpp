// The mesh preview on a large file: time to the first frame, frames per second
// while orbiting, time to count the open edges, peak memory. Needs a display
// with OpenGL; on a machine without one:
//   xvfb-run -a -s "-screen 0 1280x1024x24" preview_bench [FACETS] [FRAMES]
// FACETS (default 2000000) facets of a torus with a small hole are written to
// a temporary file first.
#include "preview/MeshLod.h"
#include "preview/MeshView.h"
#include "preview/PreviewForm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <sys/resource.h>
#include <vector>

namespace {

// Writes a binary STL torus with a small hole to a temporary folder, opens it in the mesh preview
// and reports how fast and how large the preview is. main counts buffer swaps through the view's
// frameSwapped signal, then pumps the event loop until the first full-detail frame and the
// open-edge count have both arrived, or 120 s pass. It then orbits for a set number of frames,
// reports resident memory from /proc/self/statm and peak memory from getrusage, times a few still
// full-detail frames, deletes the form and times reading, coarsening and the open-edge census on
// their own.
long PeakMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// Processor time of all threads so far, which a busy machine does not inflate.
double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // User plus system time, with the two microsecond fields summed before dividing by 1e6 so a
    // carry between them is not lost.
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long CurrentMiB()
{
    // statm gives total and resident sizes in pages; only the resident field is used, and a failed
    // parse reports 0.
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    // Pages to MiB: with 4096-byte pages, 25600 resident pages give 25600 × 4 / 1024 = 100 MiB.
    return resident * (sysconf(_SC_PAGESIZE) / 1024) / 1024;
}

// A torus of rings x segments quads, two facets each, minus a few facets.
bool WriteTorus(const QString& path, long facets, long& written)
{
    // Chooses about three times as many segments as rings: for 2000000 facets, segments =
    // round(sqrt(3000000)) = 1732 and rings = 1000000 / 1732 = 577.
    const long segments = std::lround(std::sqrt(double(facets) / 2 * 3));
    const long rings = std::max(3L, facets / 2 / segments);
    const long holeFacets = 20;
    // The count in the header is what is actually written, so it can differ from the request: 577
    // × 1732 × 2 − 20 = 1998708 for the default.
    written = rings * segments * 2 - holeFacets;
    FILE* f = std::fopen(path.toLocal8Bit().constData(), "wb");
    if (!f)
        return false;
    char header[80] = "preview bench torus";
    std::fwrite(header, 1, 80, f);
    const uint32_t count = uint32_t(written);
    std::fwrite(&count, 4, 1, f);
    auto at = [&](long i, long j, float* out) {
        // The modulo wraps the last column and row back onto the first, so neighbouring facets
        // share bit-identical vertices and the torus is closed except for the hole.
        const double u = 2 * M_PI * double(i % segments) / segments, v = 2 * M_PI * double(j % rings) / rings;
        out[0] = float((30 + 10 * std::cos(v)) * std::cos(u));
        out[1] = float((30 + 10 * std::cos(v)) * std::sin(u));
        out[2] = float(10 * std::sin(v));
    };
    std::vector<char> buffer;
    long skipped = 0;
    for (long j = 0; j < rings; ++j) {
        buffer.clear();
        for (long i = 0; i < segments; ++i) {
            float p[4][3];
            at(i, j, p[0]);
            at(i + 1, j, p[1]);
            at(i + 1, j + 1, p[2]);
            at(i, j + 1, p[3]);
            const int tris[2][3] = {{0, 1, 2}, {0, 2, 3}};
            for (const auto& t : tris) {
                // The hole is the first 20 triangles of ring rings / 4, that is both triangles of
                // its first 10 quads.
                if (skipped < holeFacets && j == rings / 4 && i < holeFacets) {
                    ++skipped;
                    continue;
                }
                // A 50-byte record: a 12-byte normal left at zero, three 12-byte vertices from
                // offset 12, and a zero 2-byte attribute.
                char record[50] = {};
                for (int k = 0; k < 3; ++k)
                    std::memcpy(record + 12 + 12 * k, p[t[k]], 12);
                buffer.insert(buffer.end(), record, record + 50);
            }
        }
        // One write per ring, so the buffer never holds more than one ring of records.
        std::fwrite(buffer.data(), 1, buffer.size(), f);
    }
    // Success is reported only if fclose returns 0.
    return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const long facets = argc > 1 ? std::atol(argv[1]) : 2000000;
    const int frames = argc > 2 ? std::atoi(argv[2]) : 60;
    if (!MeshViewOpenGLAvailable()) {
        std::fprintf(stderr, "no OpenGL 3.3 on this display (platform %s)\n", qPrintable(QApplication::platformName()));
        return 2;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("torus.stl"));
    long written = 0;
    if (!WriteTorus(path, facets, written)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    const long before = CurrentMiB();
    // 84 bytes of header and count plus 50 per facet; the vertex figure counts three float
    // triples, 36 bytes, per facet.
    std::printf("file: %ld facets, %.1f MB; vertex data %.1f MB\n", written, (84 + 50.0 * written) / 1e6,
                36.0 * written / 1e6);

    QElapsedTimer clock;
    clock.start();
    const double cpuStart = CpuSeconds();
    double cpuFirstFrame = 0;
    TPreviewForm* form = ShowMeshPreview(nullptr, path);
    TMeshView* view = form->View();
    qint64 firstFrame = -1, firstDetailed = -1, counted = -1;
    long swaps = 0;
    QObject::connect(view, &QOpenGLWidget::frameSwapped, [&] {
        ++swaps;
        // The first frame is the first swap after the view has a mesh; a full-detail frame may
        // come later.
        if (firstFrame < 0 && view->HasMesh()) {
            firstFrame = clock.elapsed();
            cpuFirstFrame = CpuSeconds() - cpuStart;
        }
        if (firstDetailed < 0 && view->HasMesh() && view->LastFrameDetailed())
            firstDetailed = clock.elapsed();
    });
    QObject::connect(form, &TPreviewForm::Counted, [&] { counted = clock.elapsed(); });
    // Each pass handles events for at most 5 ms and then sleeps 200 µs; on timeout the missing
    // times stay at −1 in the report.
    while ((firstDetailed < 0 || counted < 0) && clock.elapsed() < 120000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    std::printf(
        "first frame: %lld ms (processor time %.0f ms); first frame of the full mesh: %lld ms; open edges (%llu) "
        "counted: %lld ms\n",
        firstFrame, cpuFirstFrame * 1000, firstDetailed, (unsigned long long)form->OpenEdgeCount(), counted);
    // The open-edge lines arrive after the first frame: let them be drawn.
    const long settled = swaps + 2;
    while (swaps < settled) {
        view->update();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    const long start = swaps;
    QElapsedTimer orbit;
    orbit.start();
    const double cpuOrbit = CpuSeconds();
    for (int i = 0; i < frames; ++i) {
        view->Orbit(3.0f, i % 2 ? 1.0f : -1.0f);
        // Waits for exactly one swap per orbit step, so the rate counts frames actually drawn.
        const long target = start + i + 1;
        while (swaps < target)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    const double seconds = orbit.nsecsElapsed() / 1e9;
    std::printf(
        "orbiting: %d frames in %.2f s = %.1f frames per second (view %dx%d); processor time %.0f ms per frame\n",
        frames, seconds, frames / seconds, view->width(), view->height(), (CpuSeconds() - cpuOrbit) * 1000 / frames);
    // Resident size is read once before malloc_trim(0) hands free heap back to the system and once
    // after, separating memory in use from freed memory not yet returned.
    const long now = CurrentMiB();
    malloc_trim(0);
    std::printf("memory: resident before %ld MiB, now %ld MiB (%ld MiB after returning free heap), peak %ld MiB\n",
                before, now, CurrentMiB(), PeakMiB());
    // Detailed frames alone, as when the view stands still.
    QElapsedTimer still;
    still.start();
    const int stillFrames = 5;
    for (int i = 0; i < stillFrames; ++i) {
        const long target = swaps + 1;
        view->update();
        // A swap alone is not enough: the loop waits until the frame drawn is a full-detail one.
        while (swaps < target || !view->LastFrameDetailed())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    std::printf("full mesh: %.0f ms per frame\n", still.nsecsElapsed() / 1e6 / stillFrames);
    // Deleting the form first keeps the preview's own work out of the stage timings below.
    delete form;

    // The stages of the work behind the first frame, one by one.
    QElapsedTimer stage;
    stage.start();
    TStlMesh read = LoadBinaryStl(path);
    // restart returns the milliseconds since the last start and begins the next stage.
    const qint64 tRead = stage.restart();
    const TIndexedMesh coarse = CoarseMesh(read.Mesh, read.Min, read.Max, 160);
    const qint64 tCoarse = stage.restart();
    const TOpenEdgeCensus census = CountOpenEdges(read.Mesh);
    const qint64 tCensus = stage.restart();
    std::printf(
        "stages: read and weld %lld ms (%zu vertices), stand-in %lld ms (%zu facets), open edges %lld ms (%llu)\n",
        tRead, read.Mesh.VertexCount(), tCoarse, coarse.FacetCount(), tCensus, (unsigned long long)census.OpenEdges);
    return firstFrame >= 0 ? 0 : 1;
}

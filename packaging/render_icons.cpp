// Build-time tool: paints the program icon with the program's own artwork code
// and writes it as PNG files for the hicolor icon theme.
//   render_icons OUT_DIR ICON_NAME SIZE...
// writes OUT_DIR/<SIZE>x<SIZE>/apps/ICON_NAME.png for each SIZE.
#include "mainwindow/Artwork.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s OUT_DIR ICON_NAME SIZE...\n", argv[0]);
        return 2;
    }
    // No display at build time; painting into pixmaps needs none.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString outDir = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromLocal8Bit(argv[2]);
    for (int i = 3; i < argc; ++i) {
        bool ok = false;
        const int size = QString::fromLatin1(argv[i]).toInt(&ok);
        if (!ok || size < 8 || size > 1024) {
            std::fprintf(stderr, "render_icons: bad size '%s'\n", argv[i]);
            return 2;
        }
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(outDir).arg(size);
        const QString file = folder + u'/' + name + QStringLiteral(".png");
        const QImage image = PaintProgramIcon(size).toImage();
        if (image.size() != QSize(size, size) || !QDir().mkpath(folder) || !image.save(file, "PNG")) {
            std::fprintf(stderr, "render_icons: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}

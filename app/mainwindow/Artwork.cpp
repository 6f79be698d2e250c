/*
 * Draws the program's artwork with QPainter in code rather than loading image files: the header
 * band, the banner and maker-logo pixmaps, the window icon and small line glyphs. PaintMark draws
 * the shared hexagon emblem. The banner, icon and logo each size it in proportion to their height
 * and pass their own line, fill and mended colours from Palette. Each function paints into a fresh
 * transparent pixmap and returns it, except the header band, which paints into the caller's
 * painter.
 */
#include "mainwindow/Artwork.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRect>

#include <array>
#include <cmath>

namespace {

// The mark: a hexagon cut into six triangles, one of them lifted out and put
// back, the picture of a mesh being mended.
void PaintMark(QPainter& p, const QPointF& centre, double radius, const QColor& line, const QColor& fill,
               const QColor& mended)
{
    // An angle of 60i−90 degrees puts corner 0 straight up in y-down screen coordinates, with the
    // others following clockwise. For radius 10 at the origin, corner 0 is (0,−10) and corner 1 is
    // (8.66,−5).
    std::array<QPointF, 6> corner;
    for (int i = 0; i < 6; ++i) {
        const double angle = M_PI / 180.0 * (60.0 * i - 90.0);
        corner[i] = centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
    }
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 6; ++i) {
        QPainterPath tri;
        tri.moveTo(centre);
        tri.lineTo(corner[i]);
        tri.lineTo(corner[(i + 1) % 6]);
        tri.closeSubpath();
        // Triangle 1, between corners 1 and 2, keeps the mended colour's own alpha. The others get
        // an alpha of 0.35, 0.45 or 0.55 by i%3, which overrides the fill colour's alpha: i=0 and
        // 3 get 0.35, 4 gets 0.45, 2 and 5 get 0.55.
        QColor c = i == 1 ? mended : fill;
        if (i != 1)
            c.setAlphaF(0.35 + 0.1 * (i % 3));
        p.fillPath(tri, c);
    }
    // The stroke is radius/11 wide but never under 1 pixel. For the 256-pixel icon the radius is
    // 87.04, which gives about 7.9 pixels.
    QPen pen(line, std::max(1.0, radius / 11.0));
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // The outlines are drawn after all six fills so the strokes lie on top of the translucent
    // triangles.
    for (int i = 0; i < 6; ++i) {
        p.drawLine(centre, corner[i]);
        p.drawLine(corner[i], corner[(i + 1) % 6]);
    }
}

}  // namespace

void PaintHeaderBackground(QPainter& Painter, const QRect& Rect)
{
    QLinearGradient band(Rect.topLeft(), Rect.bottomRight());
    band.setColorAt(0.0, Palette::HeaderTop);
    band.setColorAt(1.0, Palette::HeaderBottom);
    Painter.fillRect(Rect, band);
    // A faint mesh of lines across the right half gives the band some depth.
    Painter.save();
    Painter.setRenderHint(QPainter::Antialiasing);
    // An alpha of 18 out of 255 is about 7% white, so the lattice barely shows over the gradient.
    QColor line(255, 255, 255, 18);
    Painter.setPen(QPen(line, 1));
    const int step = 36;
    // x starts at a third of the width and runs past the right edge by one height, so the
    // left-leaning diagonals that start beyond the edge still cross the band. For width 600 and
    // height 80, x takes 200, 236, … 668: 14 steps and 28 lines.
    for (int x = Rect.width() / 3; x < Rect.right() + Rect.height(); x += step) {
        Painter.drawLine(QPointF(x, Rect.top()), QPointF(x - Rect.height(), Rect.bottom()));
        Painter.drawLine(QPointF(x, Rect.top()), QPointF(x + Rect.height(), Rect.bottom()));
    }
    // Restores the pen and render hint from before the save, so the caller's painter leaves this
    // function in the state it arrived in.
    Painter.restore();
}

QPixmap PaintBanner(const QSize& Size)
{
    QPixmap pixmap(Size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    // The mark is centred one radius in from a 20-pixel margin, and the text starts 14 pixels past
    // the mark's circle. For height 80, the radius is 25.6, the centre is at 45.6 and textLeft is
    // 85.
    const double radius = Size.height() * 0.32;
    PaintMark(p, QPointF(20 + radius, Size.height() / 2.0), radius, QColor(255, 255, 255, 230), Palette::AccentLight,
              Palette::Success.lighter(130));

    QFont title(QStringLiteral("DejaVu Sans"));
    title.setPixelSize(int(Size.height() * 0.36));
    title.setBold(true);
    // A PercentageSpacing of 102 spreads the letters 2% wider than normal.
    title.setLetterSpacing(QFont::PercentageSpacing, 102);
    p.setFont(title);
    p.setPen(Qt::white);
    const int textLeft = int(20 + 2 * radius + 14);
    p.drawText(QRect(textLeft, 0, Size.width() - textLeft, Size.height()), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("Meshwright"));
    return pixmap;
}

QPixmap PaintProgramIcon(int Size)
{
    QPixmap pixmap(Size, Size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient tile(0, 0, Size, Size);
    tile.setColorAt(0.0, Palette::Accent.lighter(115));
    tile.setColorAt(1.0, Palette::HeaderTop);
    QPainterPath rounded;
    // The tile is inset by 1 pixel on each side so its antialiased edge stays inside the pixmap.
    // Its corner radius is 20% of the size, which is 51.2 for 256.
    rounded.addRoundedRect(QRectF(1, 1, Size - 2, Size - 2), Size * 0.2, Size * 0.2);
    p.fillPath(rounded, tile);
    PaintMark(p, QPointF(Size / 2.0, Size / 2.0), Size * 0.34, QColor(255, 255, 255, 235), Palette::AccentLight,
              Palette::Success.lighter(125));
    return pixmap;
}

QPixmap PaintMakerLogo(const QSize& Size)
{
    QPixmap pixmap(Size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    // Unlike the banner, the logo draws its lines in Accent and its text in HeaderTop, and the
    // text starts 10 pixels past the mark's circle.
    const double radius = Size.height() * 0.36;
    PaintMark(p, QPointF(radius + 2, Size.height() / 2.0), radius, Palette::Accent, Palette::Accent.lighter(150),
              Palette::Success);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(int(Size.height() * 0.4));
    font.setBold(true);
    p.setFont(font);
    p.setPen(Palette::HeaderTop);
    const int left = int(2 * radius + 10);
    p.drawText(QRect(left, 0, Size.width() - left, Size.height()), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("meshwright"));
    return pixmap;
}

QIcon PaintGlyph(TGlyph Glyph, const QColor& Color, int Size)
{
    QPixmap pixmap(Size * 2, Size * 2);  // drawn at twice the size for smooth edges
    // With a device pixel ratio of 2, Size counts logical pixels, so the coordinates in s below
    // fill Size×Size while the buffer has twice as many pixels each way. For Size 16, the buffer
    // is 32×32.
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = Size;
    // Round caps and joins let short strokes and the About dot come out rounded. The width is s/9,
    // about 1.8 logical pixels at size 16.
    QPen pen(Color, s / 9.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (Glyph) {
    case TGlyph::Repair: {
        // A wrench.
        QPainterPath path;
        path.moveTo(s * 0.22, s * 0.78);
        path.lineTo(s * 0.58, s * 0.42);
        p.drawPath(path);
        // The wrench's ring centre lies about 0.11·s from the handle's end, inside the 0.17·s
        // radius, so the handle meets the ring.
        p.drawEllipse(QPointF(s * 0.66, s * 0.34), s * 0.17, s * 0.17);
        break;
    }
    case TGlyph::Batch:
        // Three stacked sheets.
        p.drawRoundedRect(QRectF(s * 0.28, s * 0.16, s * 0.52, s * 0.44), 1.5, 1.5);
        p.drawLine(QPointF(s * 0.2, s * 0.3), QPointF(s * 0.2, s * 0.7));
        p.drawLine(QPointF(s * 0.2, s * 0.7), QPointF(s * 0.66, s * 0.7));
        p.drawLine(QPointF(s * 0.12, s * 0.42), QPointF(s * 0.12, s * 0.84));
        p.drawLine(QPointF(s * 0.12, s * 0.84), QPointF(s * 0.54, s * 0.84));
        break;
    case TGlyph::Options: {
        // A gear: a ring with eight teeth.
        for (int i = 0; i < 8; ++i) {
            const double a = M_PI / 4 * i;
            p.drawLine(QPointF(s / 2 + std::cos(a) * s * 0.26, s / 2 + std::sin(a) * s * 0.26),
                       QPointF(s / 2 + std::cos(a) * s * 0.4, s / 2 + std::sin(a) * s * 0.4));
        }
        p.drawEllipse(QPointF(s / 2, s / 2), s * 0.24, s * 0.24);
        p.drawEllipse(QPointF(s / 2, s / 2), s * 0.07, s * 0.07);
        break;
    }
    case TGlyph::About:
        p.drawEllipse(QPointF(s / 2, s / 2), s * 0.38, s * 0.38);
        p.drawLine(QPointF(s / 2, s * 0.46), QPointF(s / 2, s * 0.7));
        p.setBrush(Color);
        p.drawPoint(QPointF(s / 2, s * 0.31));
        break;
    case TGlyph::Search:
        p.drawEllipse(QPointF(s * 0.42, s * 0.42), s * 0.24, s * 0.24);
        p.drawLine(QPointF(s * 0.6, s * 0.6), QPointF(s * 0.84, s * 0.84));
        break;
    case TGlyph::Help: {
        p.drawEllipse(QPointF(s / 2, s / 2), s * 0.4, s * 0.4);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(int(s * 0.56));
        font.setBold(true);
        p.setFont(font);
        // The text rectangle is 2% taller than the glyph, which nudges the question mark slightly
        // down inside the circle.
        p.drawText(QRectF(0, 0, s, s * 1.02), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    case TGlyph::Follow:
        // Three joined dots: share and follow.
        p.drawLine(QPointF(s * 0.3, s * 0.5), QPointF(s * 0.7, s * 0.26));
        p.drawLine(QPointF(s * 0.3, s * 0.5), QPointF(s * 0.7, s * 0.74));
        // The brush fills the three dots, which are drawn after the lines so they cover the lines'
        // ends.
        p.setBrush(Color);
        p.drawEllipse(QPointF(s * 0.28, s * 0.5), s * 0.12, s * 0.12);
        p.drawEllipse(QPointF(s * 0.72, s * 0.25), s * 0.12, s * 0.12);
        p.drawEllipse(QPointF(s * 0.72, s * 0.75), s * 0.12, s * 0.12);
        break;
    case TGlyph::Feedback: {
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(s * 0.12, s * 0.16, s * 0.76, s * 0.52), s * 0.14, s * 0.14);
        p.drawPath(bubble);
        p.drawLine(QPointF(s * 0.34, s * 0.68), QPointF(s * 0.26, s * 0.86));
        p.drawLine(QPointF(s * 0.26, s * 0.86), QPointF(s * 0.5, s * 0.68));
        break;
    }
    case TGlyph::Folder: {
        QPainterPath folder;
        folder.moveTo(s * 0.12, s * 0.3);
        folder.lineTo(s * 0.4, s * 0.3);
        folder.lineTo(s * 0.48, s * 0.4);
        folder.lineTo(s * 0.88, s * 0.4);
        folder.lineTo(s * 0.88, s * 0.8);
        folder.lineTo(s * 0.12, s * 0.8);
        folder.closeSubpath();
        p.drawPath(folder);
        break;
    }
    }
    // Ends painting before the pixmap is wrapped in the icon, so every stroke is finished on it.
    p.end();
    return QIcon(pixmap);
}

/*
 * Fits a caption into a box by trying pixel sizes from the font's own down to a minimum, and
 * paints TCaptionButton's caption with the result. CurrentFit keeps the button's own font on one
 * line when the text holds no line break and fits the width of the box from CaptionRect; otherwise
 * it calls FitCaption on that box. paintEvent draws the chosen lines and font through the button's
 * style.
 */
#include "support/CaptionFit.h"

#include <QFontMetrics>
#include <QStyleOptionButton>
#include <QStylePainter>

TCaptionFit FitCaption(const QString& Caption, const QFont& Font, int Width, int Height, int MinPixelSize)
{
    TCaptionFit fit;
    QFont font = Font;
    // A font set in points has no pixel size (pixelSize() is -1), so the count starts at three
    // quarters of its line height; for example, a 16-pixel line height starts at 12.
    int size = Font.pixelSize() > 0 ? Font.pixelSize() : QFontMetrics(Font).height() * 3 / 4;
    for (; size >= MinPixelSize; --size) {
        font.setPixelSize(size);
        const QFontMetrics metrics(font);
        QStringList lines;
        // A size at which BreakLines gives up is skipped for the next smaller one.
        if (!BreakLines(metrics, Caption, Width, lines))
            continue;
        // Counting down, the first size whose lines stack within Height is the largest that fits.
        if (lines.size() * metrics.height() <= Height) {
            fit.Lines = lines;
            fit.Font = font;
            fit.Fits = true;
            return fit;
        }
    }
    // Nothing fits: the smallest size, on as few lines as it takes.
    font.setPixelSize(MinPixelSize);
    // Fits stays false here, and the caller still gets lines and a font to draw with.
    BreakLines(QFontMetrics(font), Caption, Width, fit.Lines);
    fit.Font = font;
    return fit;
}

QRect TCaptionButton::CaptionRect() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    QRect box = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    if (!icon().isNull())
        box.setLeft(box.left() + iconSize().width() + 4);
    return box;
}

TCaptionFit TCaptionButton::CurrentFit() const
{
    const QRect box = CaptionRect();
    // Wrapped or shrunk only when one line in the button's own font does not fit.
    const QFontMetrics metrics(font());
    if (!text().contains(u'\n') && CaptionWidth(metrics, text()) <= box.width()) {
        TCaptionFit fit;
        fit.Lines = QStringList{text()};
        fit.Font = font();
        // One line may still be taller than the box; Fits then reports false without shrinking.
        fit.Fits = metrics.height() <= box.height();
        return fit;
    }
    return FitCaption(text(), font(), box.width(), box.height());
}

void TCaptionButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const TCaptionFit fit = CurrentFit();
    // Only the style option carries the fitted lines; text() keeps the caption unchanged.
    option.text = fit.Lines.join(u'\n');
    painter.setFont(fit.Font);
    // The style measures with the fitted font, not the widget's.
    option.fontMetrics = QFontMetrics(fit.Font);
    painter.drawControl(QStyle::CE_PushButton, option);
}

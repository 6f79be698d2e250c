#include "support/CaptionFit.h"

#include <QFontMetrics>
#include <QStyleOptionButton>
#include <QStylePainter>

QString CaptionShownText(const QString& Caption)
{
    QString shown;
    shown.reserve(Caption.size());
    for (qsizetype i = 0; i < Caption.size(); ++i) {
        if (Caption[i] == u'&' && i + 1 < Caption.size()) {
            ++i;
        }
        shown += Caption[i];
    }
    return shown;
}

int CaptionWidth(const QFontMetrics& Metrics, const QString& Caption)
{
    int widest = 0;
    for (const QString& line : CaptionShownText(Caption).split(u'\n'))
        widest = std::max(widest, Metrics.horizontalAdvance(line));
    return widest;
}

namespace {

// The pieces a line may end after: a word with the blanks or the separator
// that follow it.
QStringList Pieces(const QString& paragraph, const QString& breakAfter)
{
    QStringList pieces;
    QString piece;
    for (qsizetype i = 0; i < paragraph.size(); ++i) {
        const QChar c = paragraph[i];
        piece += c;
        const bool next = i + 1 < paragraph.size();
        const bool blankEnds = c.isSpace() && (!next || !paragraph[i + 1].isSpace());
        if (blankEnds || (breakAfter.contains(c) && next && !paragraph[i + 1].isSpace())) {
            pieces << piece;
            piece.clear();
        }
    }
    if (!piece.isEmpty())
        pieces << piece;
    return pieces;
}

} // namespace

bool BreakLines(const QFontMetrics& Metrics, const QString& Text, int Width, QStringList& Lines,
                const QString& BreakAfter, bool AllowCut)
{
    Lines.clear();
    bool fits = true;
    // Measured as shown, so that a mnemonic mark takes no room.
    const auto width = [&](const QString& s) { return Metrics.horizontalAdvance(CaptionShownText(s)); };
    for (const QString& paragraph : Text.split(u'\n')) {
        QString line;
        for (QString piece : Pieces(paragraph, BreakAfter)) {
            if (line.isEmpty() || width(line + piece.trimmed()) <= Width) {
                line += piece;
            } else {
                Lines << line.trimmed();
                line = piece;
            }
            // A word wider than the box: cut where it must, when allowed.
            while (width(line.trimmed()) > Width) {
                if (!AllowCut) {
                    fits = false;
                    break;
                }
                qsizetype keep = line.size() - 1;
                while (keep > 1 && width(line.left(keep)) > Width)
                    --keep;
                Lines << line.left(keep);
                line = line.mid(keep);
            }
        }
        Lines << line.trimmed();
    }
    return fits;
}

TCaptionFit FitCaption(const QString& Caption, const QFont& Font, int Width, int Height, int MinPixelSize)
{
    TCaptionFit fit;
    QFont font = Font;
    int size = Font.pixelSize() > 0 ? Font.pixelSize() : QFontMetrics(Font).height() * 3 / 4;
    for (; size >= MinPixelSize; --size) {
        font.setPixelSize(size);
        const QFontMetrics metrics(font);
        QStringList lines;
        if (!BreakLines(metrics, Caption, Width, lines))
            continue;
        if (lines.size() * metrics.height() <= Height) {
            fit.Lines = lines;
            fit.Font = font;
            fit.Fits = true;
            return fit;
        }
    }
    // Nothing fits: the smallest size, on as few lines as it takes.
    font.setPixelSize(MinPixelSize);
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
    option.text = fit.Lines.join(u'\n');
    painter.setFont(fit.Font);
    option.fontMetrics = QFontMetrics(fit.Font);
    painter.drawControl(QStyle::CE_PushButton, option);
}

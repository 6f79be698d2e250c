#include "platform/TextBreak.h"

#include <QFontMetrics>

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

}  // namespace

bool BreakLines(const QFontMetrics& Metrics, const QString& Text, int Width, QStringList& Lines,
                const QString& BreakAfter, bool AllowCut)
{
    Lines.clear();
    bool fits = true;
    // Measured as shown, so that a mnemonic mark takes no room.
    const auto width = [&](const QString& s) { return Metrics.horizontalAdvance(CaptionShownText(s)); };
    for (const QString& paragraph : Text.split(u'\n')) {
        QString line;
        // Separators break only a word that does not fit a line by itself.
        QStringList pieces;
        for (const QString& word : Pieces(paragraph, QString()))
            pieces << (width(word.trimmed()) > Width ? Pieces(word, BreakAfter) : QStringList{word});
        for (QString piece : pieces) {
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

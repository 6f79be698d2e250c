// Captions that show whole in the space their control has: translations run
// longer than the English texts the controls were laid out for.
#pragma once

#include <QFont>
#include <QPushButton>
#include <QString>
#include <QStringList>

class QFontMetrics;

// The caption as shown: mnemonic marks removed ("&&" shows one "&").
QString CaptionShownText(const QString& Caption);

// Width of the widest line of Caption as shown.
int CaptionWidth(const QFontMetrics& Metrics, const QString& Caption);

// Breaks Text into lines no wider than Width. Lines break after blanks and
// after the characters in BreakAfter (path separators, say), never inside a
// word; a word wider than Width alone is cut only when AllowCut is set.
// Paragraphs ("\n") stay apart. False when some word does not fit.
bool BreakLines(const QFontMetrics& Metrics, const QString& Text, int Width, QStringList& Lines,
                const QString& BreakAfter = QString(), bool AllowCut = false);

// How a caption is put into a box of Width x Height: its lines and font.
struct TCaptionFit {
    QStringList Lines;  // as shown, mnemonic marks kept
    QFont Font;
    bool Fits = false;
};

// The largest font from Font's size down to MinPixelSize at which Caption fits
// the box, on one line where it can, else broken at blanks.
TCaptionFit FitCaption(const QString& Caption, const QFont& Font, int Width, int Height, int MinPixelSize = 8);

// A push button whose caption always shows whole: wrapped at blanks and in a
// smaller font when the button is too small for it on one line. text() stays
// the caption, so its accessible name and its mnemonic are those of the caption.
class TCaptionButton : public QPushButton {
public:
    using QPushButton::QPushButton;

    // The lines and font the caption is drawn with at the button's present size.
    TCaptionFit CurrentFit() const;
    // The box the caption is drawn in.
    QRect CaptionRect() const;

protected:
    void paintEvent(QPaintEvent* e) override;
};

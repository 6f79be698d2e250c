// Captions that show whole in the space their control has: translations run
// longer than the English texts the controls were laid out for.
#pragma once

#include <QFont>
#include <QPushButton>
#include <QString>
#include <QStringList>

#include "platform/TextBreak.h"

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

// Text broken into lines for a given width, as captions and message boxes
// show it: at blanks and at chosen separators, never inside a word.
#pragma once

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

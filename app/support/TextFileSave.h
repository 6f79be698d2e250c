// Saving text files people read (logs, reports): UTF-8, every line ended by
// this platform's line end, and an existing file replaced only by a complete
// new one.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The file's bytes: each line in UTF-8 followed by "\n"; nothing for no lines.
QByteArray TextFileBytes(const QStringList& Lines);

// Writes Lines to FileName through a temporary file in the same folder that is
// renamed over the target at the end, so a failure (no space, no permission, a
// size limit) leaves an existing file as it was. A link is followed: the file
// it points to is replaced. An existing file keeps its permissions. On failure
// returns false and puts the system's reason into Reason.
bool SaveTextFile(const QString& FileName, const QStringList& Lines, QString& Reason);

// The short-lived thread of a silent download: it fetches one file and ends.
#pragma once

#include "update/UpdateTransfer.h"

#include <QString>
#include <QThread>

#include <cstdint>

class TDownloadThread : public QThread {
    Q_OBJECT
public:
    // The thread does not free itself when it ends; the creator does. MaxBytes
    // bounds the file (larger files fail). FileName must exist already.
    TDownloadThread(const QString& URL, const QString& FileName, bool CreateSuspended,
                    int64_t MaxBytes = MaxReleaseNotesSize);
    ~TDownloadThread() override;

    // Read only after the thread has ended.
    bool GetResult() const { return FResult; }
    const QString& GetError() const { return FError; }

protected:
    void run() override { Execute(); }
    void Execute();

private:
    QString FURL;
    QString FFileName;
    int64_t FMaxBytes;
    bool FResult = false;
    QString FError;
};

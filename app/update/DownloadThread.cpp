/*
 * Runs one silent download on a QThread into a file that already exists and keeps its result for
 * the creator.
 */
#include "update/DownloadThread.h"

TDownloadThread::TDownloadThread(const QString& URL, const QString& FileName, bool CreateSuspended, int64_t MaxBytes)
    : FURL(URL), FFileName(FileName), FMaxBytes(MaxBytes)
{
    InitTransfers();
    if (!CreateSuspended)
        start();
}

TDownloadThread::~TDownloadThread()
{
    requestInterruption();
    wait();
}

void TDownloadThread::Execute()
{
    const TTransferResult result = DownloadToFile(FURL, FFileName, FMaxBytes, TTargetMode::Existing,
                                                  [this](int64_t, bool) { return !isInterruptionRequested(); });
    FResult = result.Ok;
    FError = result.Error;
}

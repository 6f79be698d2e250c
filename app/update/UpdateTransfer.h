// Fetching the update files: a plain HTTPS GET into a file, with the server's
// certificate and host name checked against the system's certificate store.
// Anything else (another scheme, a redirect to one, an untrusted server, a
// server error, a file too big, a stall) is a failed transfer.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

struct TTransferLimits {
    int ConnectSeconds = 30;
    // Longest wait for the next byte; time spent in a question to the user does not count.
    int StallSeconds = 60;
};

// Size limits of the three files.
inline constexpr int64_t MaxUpdateInfoSize = 64 * 1024;
inline constexpr int64_t MaxReleaseNotesSize = 1024 * 1024;
inline constexpr int64_t MaxInstallerSize = int64_t(2) * 1024 * 1024 * 1024;

inline constexpr int MaxUpdateRedirects = 5;

struct TTransferResult {
    bool Ok = false;
    bool Aborted = false;
    int64_t Bytes = 0;
    QString Error;  // for the developer's log; the user sees the caller's message
};

// Called on every turn of the transfer, on the calling thread: Bytes so far
// and whether data arrived since the last call. False stops the transfer.
using TTransferPump = std::function<bool(int64_t Bytes, bool NewData)>;

enum class TTargetMode {
    Existing,   // write into a file that already exists (emptied first)
    CreateNew,  // create the file; fail when the name is taken
};

// Fetches URL into FileName. A file created here is removed again when the
// transfer fails; an existing one is left (emptied or partly written) for its
// owner to delete.
TTransferResult DownloadToFile(const QString& URL, const QString& FileName, int64_t MaxBytes, TTargetMode Mode,
                               const TTransferPump& Pump);

// Whether URL is one the transfer would try at all (an https address with a host).
bool IsAllowedUpdateURL(const QString& URL);

// The limits every transfer uses; tests shorten them.
TTransferLimits TransferLimits();
TTransferLimits SetTransferLimits(const TTransferLimits& limits);

// Must run once before any thread transfers; later calls do nothing.
void InitTransfers();

/*
 * Fetches one https address with libcurl into a file. DownloadToFile opens the target and hands
 * its descriptor to Transfer. Transfer drives a multi handle in a polling loop: WriteData appends
 * chunks under the size cap, the loop watches for stalls, and an optional pump reports progress
 * and can stop it. Each transfer copies the mutex-guarded limits once at its start.
 */
#include "update/UpdateTransfer.h"

#include <QByteArray>
#include <QUrl>

#include <curl/curl.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

std::mutex LimitsLock;
// Replaced with SetTransferLimits; a running transfer keeps the copy it took.
TTransferLimits Limits;

// Shared between WriteData and the loop in Transfer, which reads Bytes to notice progress and
// TooLarge to name the failure.
struct TSink {
    int Fd = -1;
    int64_t Bytes = 0;
    int64_t MaxBytes = 0;
    bool TooLarge = false;
    bool WriteFailed = false;
};

size_t WriteData(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<TSink*>(user);
    const size_t length = size * count;
    // A short return makes libcurl fail with a write error. For example, with MaxBytes 100, Bytes
    // 90 and a 20-byte chunk, 110 > 100, so nothing is written and TooLarge is set.
    if (sink->Bytes + static_cast<int64_t>(length) > sink->MaxBytes) {
        sink->TooLarge = true;
        return 0;
    }
    size_t done = 0;
    // write may take only part of a chunk or be interrupted by a signal; the loop retries until
    // all of it is written.
    while (done < length) {
        const ssize_t n = ::write(sink->Fd, data + done, length - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            sink->WriteFailed = true;
            return 0;
        }
        done += static_cast<size_t>(n);
    }
    sink->Bytes += static_cast<int64_t>(length);
    return length;
}

// libcurl reads no certificate-store variables itself (only its command-line
// tool does), so both usual ones are honoured here.
QByteArray CertificateStoreOverride()
{
    for (const char* name : {"CURL_CA_BUNDLE", "SSL_CERT_FILE"}) {
        const QByteArray value = qgetenv(name);
        if (!value.isEmpty())
            return value;
    }
    return QByteArray();
}

struct TEasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct TMultiDeleter {
    void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct TListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

QString CurlText(CURLcode code, const char* detail)
{
    QString text = QString::fromUtf8(curl_easy_strerror(code));
    if (detail && *detail)
        text += QStringLiteral(": ") + QString::fromUtf8(detail);
    return text;
}

TTransferResult Transfer(const QString& URL, int fd, int64_t MaxBytes, const TTransferPump& Pump)
{
    TTransferResult result;
    const TTransferLimits limits = TransferLimits();
    std::unique_ptr<CURL, TEasyDeleter> easy(curl_easy_init());
    std::unique_ptr<CURLM, TMultiDeleter> multi(curl_multi_init());
    if (!easy || !multi) {
        result.Error = QStringLiteral("the transfer library could not start");
        return result;
    }
    TSink sink{fd, 0, MaxBytes};
    char errorText[CURL_ERROR_SIZE] = {};
    const QByteArray url = URL.toUtf8();
    const QByteArray store = CertificateStoreOverride();
    // The file is fetched afresh, never from a cache on the way.
    std::unique_ptr<curl_slist, TListDeleter> headers(
        curl_slist_append(curl_slist_append(nullptr, "Cache-Control: no-cache"), "Pragma: no-cache"));

    CURL* e = easy.get();
    curl_easy_setopt(e, CURLOPT_URL, url.constData());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, long(MaxUpdateRedirects));
    // The server's certificate chain and host name are checked, with TLS 1.2 as the lowest
    // version.
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    if (!store.isEmpty())
        curl_easy_setopt(e, CURLOPT_CAINFO, store.constData());
    // HTTP statuses of 400 and up fail the transfer instead of writing an error page into the
    // file.
    curl_easy_setopt(e, CURLOPT_FAILONERROR, 1L);
    // libcurl raises no signals, since transfers also run on worker threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, long(limits.ConnectSeconds));
    // Refuses early when the server announces a larger size; WriteData catches sizes that are not
    // announced.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(MaxBytes));
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &WriteData);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorText);
    curl_multi_add_handle(multi.get(), e);

    const auto stall = std::chrono::seconds(limits.StallSeconds);
    auto lastData = Clock::now();
    int64_t seen = 0;
    // Starting at -1 makes the first pump call report data even at 0 bytes: Pump(0, true), then
    // Pump(0, false) while nothing arrives.
    int64_t reported = -1;
    int running = 1;
    bool stalled = false;
    for (;;) {
        const CURLMcode perform = curl_multi_perform(multi.get(), &running);
        if (perform != CURLM_OK) {
            result.Error = QString::fromUtf8(curl_multi_strerror(perform));
            break;
        }
        if (sink.Bytes != seen) {
            seen = sink.Bytes;
            lastData = Clock::now();
        }
        if (Pump) {
            const auto before = Clock::now();
            const bool go = Pump(sink.Bytes, sink.Bytes != reported);
            reported = sink.Bytes;
            // A question answered slowly is no stall of the server.
            if (Clock::now() - before > std::chrono::milliseconds(500))
                lastData = Clock::now();
            if (!go) {
                result.Aborted = true;
                break;
            }
        }
        // Checked after the pump, so the final byte count is reported before the loop ends.
        if (!running)
            break;
        // For example, with StallSeconds 30, half a minute without new bytes ends the transfer.
        if (Clock::now() - lastData > stall) {
            stalled = true;
            break;
        }
        // Waits for socket activity for at most 50 ms with a pump, keeping its window responsive,
        // or 100 ms without one.
        curl_multi_poll(multi.get(), nullptr, 0, Pump ? 50 : 100, nullptr);
    }

    // Only a transfer that finished by itself is read here; a stall or an abort gets its reason in
    // the branches below.
    if (!running && !result.Aborted && result.Error.isEmpty()) {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi.get(), &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            const CURLcode code = message->data.result;
            long status = 0;
            curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
            // A write refused by WriteData shows up as a libcurl error, so TooLarge names the
            // cause. A completed transfer also needs status 200, so 204 or 206 fail.
            if (code != CURLE_OK)
                result.Error
                    = sink.TooLarge ? QStringLiteral("the file is larger than allowed") : CurlText(code, errorText);
            else if (status != 200)
                result.Error = QStringLiteral("the server answered %1").arg(status);
            else
                result.Ok = true;
        }
        if (!result.Ok && result.Error.isEmpty())
            result.Error = QStringLiteral("the transfer ended without a result");
    } else if (stalled) {
        result.Error = QStringLiteral("no data for %1 seconds").arg(limits.StallSeconds);
    } else if (result.Aborted) {
        result.Error = QStringLiteral("aborted");
    }
    curl_multi_remove_handle(multi.get(), e);
    result.Bytes = sink.Bytes;
    return result;
}

}  // namespace

bool IsAllowedUpdateURL(const QString& URL)
{
    const QUrl url(URL, QUrl::StrictMode);
    return url.isValid() && url.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) == 0
        && !url.host().isEmpty();
}

TTransferResult DownloadToFile(const QString& URL, const QString& FileName, int64_t MaxBytes, TTargetMode Mode,
                               const TTransferPump& Pump)
{
    InitTransfers();
    TTransferResult result;
    if (!IsAllowedUpdateURL(URL)) {
        result.Error = QStringLiteral("only https addresses are fetched");
        return result;
    }
    const QByteArray path = FileName.toLocal8Bit();
    // Never through a link: the temporary folder is shared with other users.
    int flags = O_WRONLY | O_CLOEXEC | O_NOFOLLOW;
    // With CreateNew, O_EXCL makes open fail on any existing file or link at the path. With
    // Existing there is no O_CREAT, so open only truncates a file already there. The 0600 mode
    // applies only on creation.
    flags |= Mode == TTargetMode::CreateNew ? (O_CREAT | O_EXCL) : O_TRUNC;
    const int fd = ::open(path.constData(), flags, 0600);
    if (fd < 0) {
        result.Error = QString::fromLocal8Bit(std::strerror(errno));
        return result;
    }
    result = Transfer(URL, fd, MaxBytes, Pump);
    // A close error is reported as the failure, even after a completed transfer.
    if (::close(fd) != 0 && result.Ok) {
        result.Ok = false;
        result.Error = QString::fromLocal8Bit(std::strerror(errno));
    }
    // Only a file this call created is removed; an existing target stays, possibly partly written.
    if (!result.Ok && Mode == TTargetMode::CreateNew)
        ::unlink(path.constData());
    return result;
}

TTransferLimits TransferLimits()
{
    std::lock_guard lock(LimitsLock);
    return Limits;
}

TTransferLimits SetTransferLimits(const TTransferLimits& limits)
{
    std::lock_guard lock(LimitsLock);
    const TTransferLimits previous = Limits;
    Limits = limits;
    return previous;
}

void InitTransfers()
{
    static std::once_flag once;
    // curl_global_init must run before any handle is made; call_once runs it once and makes
    // concurrent first calls wait for it.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

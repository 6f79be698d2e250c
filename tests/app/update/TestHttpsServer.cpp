#include "TestHttpsServer.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <QDir>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdio>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

void Check(bool ok, const char* what)
{
    // Any failed setup step throws, so a test fails at construction instead of using a half-built
    // server.
    if (!ok)
        throw std::runtime_error(std::string("test server: ") + what);
}

void AddExtension(X509* certificate, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    // The context names the issuer, which key-identifier extensions read from; X509_add_ext keeps
    // its own copy, so the built extension is freed here.
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    Check(extension != nullptr, "extension");
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

X509* NewCertificate(EVP_PKEY* key, const char* commonName, long serial)
{
    X509* certificate = X509_new();
    // Version value 2 means X.509 version 3, which the extensions need; validity starts an hour
    // back and lasts one day.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial);
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    return certificate;
}

long NextSerial()
{
    // Every certificate gets a distinct serial, and the first call returns 1001.
    static std::atomic<long> serial{1000};
    return ++serial;
}

void Sleep(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

const char* Reason(int status)
{
    // Supplies the reason phrase for the status line; codes not listed get "Status".
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    default: return "Status";
    }
}

}  // namespace

TTestAuthority::TTestAuthority()
{
    FKey = EVP_EC_gen("P-256");
    Check(FKey != nullptr, "authority key");
    FCertificate = NewCertificate(FKey, "Meshwright Test Authority", NextSerial());
    // Issuer equal to subject makes the certificate self-signed; the subject key identifier lets
    // server certificates point back to it.
    X509_set_issuer_name(FCertificate, X509_get_subject_name(FCertificate));
    AddExtension(FCertificate, FCertificate, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(FCertificate, FCertificate, NID_key_usage, "critical,keyCertSign,cRLSign");
    AddExtension(FCertificate, FCertificate, NID_subject_key_identifier, "hash");
    Check(X509_sign(FCertificate, FKey, EVP_sha256()) > 0, "authority signature");

    // mkdtemp replaces the XXXXXX in place, so the name is copied back after the call.
    FFolder = QDir::tempPath() + QStringLiteral("/meshwright-test-ca-XXXXXX");
    QByteArray folder = FFolder.toLocal8Bit();
    Check(::mkdtemp(folder.data()) != nullptr, "authority folder");
    FFolder = QString::fromLocal8Bit(folder);
    FCertificateFile = FFolder + QStringLiteral("/ca.pem");
    FILE* file = std::fopen(FCertificateFile.toLocal8Bit().constData(), "w");
    Check(file != nullptr, "authority file");
    PEM_write_X509(file, FCertificate);
    std::fclose(file);
}

TTestAuthority::~TTestAuthority()
{
    QDir(FFolder).removeRecursively();
    X509_free(FCertificate);
    EVP_PKEY_free(FKey);
}

ssl_ctx_st* TTestAuthority::NewServerContext() const
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    Check(key != nullptr, "server key");
    X509* certificate = NewCertificate(key, "127.0.0.1", NextSerial());
    X509_set_issuer_name(certificate, X509_get_subject_name(FCertificate));
    AddExtension(certificate, FCertificate, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(certificate, FCertificate, NID_key_usage, "critical,digitalSignature");
    AddExtension(certificate, FCertificate, NID_ext_key_usage, "serverAuth");
    AddExtension(certificate, FCertificate, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    AddExtension(certificate, FCertificate, NID_authority_key_identifier, "keyid:always");
    Check(X509_sign(certificate, FKey, EVP_sha256()) > 0, "server signature");

    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    Check(context != nullptr, "server context");
    Check(SSL_CTX_use_certificate(context, certificate) == 1, "server certificate");
    Check(SSL_CTX_use_PrivateKey(context, key) == 1, "server private key");
    // The context holds its own references to the certificate and key, so the local ones are
    // released; the caller owns the returned context and frees it with SSL_CTX_free.
    X509_free(certificate);
    EVP_PKEY_free(key);
    return context;
}

TTestHttpsServer::TTestHttpsServer(const TTestAuthority* Authority)
{
    // A client that hangs up mid-answer must not end the test program.
    std::signal(SIGPIPE, SIG_IGN);
    // Without an authority, FContext stays null and the server speaks plain HTTP, as Url shows.
    if (Authority)
        FContext = Authority->NewServerContext();
    FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    Check(FListen >= 0, "socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname reads back into FPort.
    address.sin_port = 0;
    Check(::bind(FListen, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0, "bind");
    Check(::listen(FListen, 16) == 0, "listen");
    socklen_t length = sizeof address;
    ::getsockname(FListen, reinterpret_cast<sockaddr*>(&address), &length);
    FPort = ntohs(address.sin_port);
    // The acceptor starts last, once the socket and FPort are ready.
    FAcceptor = std::thread([this] { AcceptLoop(); });
}

TTestHttpsServer::~TTestHttpsServer()
{
    // The acceptor is joined first, so no connection thread is added after the swap. The threads
    // are joined outside FLock because Serve takes that lock, and setting FStop ends hanging
    // routes so their threads can finish.
    FStop = true;
    FAcceptor.join();
    ::close(FListen);
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(FLock);
        connections.swap(FConnections);
    }
    for (std::thread& connection : connections)
        connection.join();
    if (FContext)
        SSL_CTX_free(FContext);
}

void TTestHttpsServer::Route(const QByteArray& Path, const TTestRoute& Route)
{
    std::lock_guard lock(FLock);
    // A later call for the same path replaces the earlier route; serving threads read routes under
    // the same lock.
    FRoutes[Path] = Route;
}

QString TTestHttpsServer::Url(const QByteArray& Path) const
{
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(FContext ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(FPort)
        .arg(QString::fromLatin1(Path));
}

QStringList TTestHttpsServer::Requests() const
{
    std::lock_guard lock(FLock);
    // Returns a copy, so callers can read it while connections still record paths.
    return FRequests;
}

void TTestHttpsServer::AcceptLoop()
{
    while (!FStop) {
        pollfd waiting{FListen, POLLIN, 0};
        // The 20 ms poll timeout makes the loop check FStop at least that often instead of
        // blocking in accept.
        if (::poll(&waiting, 1, 20) <= 0)
            continue;
        const int fd = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        std::lock_guard lock(FLock);
        // Each connection gets its own thread, kept so that the destructor can join it.
        FConnections.emplace_back([this, fd] { Serve(fd); });
    }
}

void TTestHttpsServer::Serve(int fd)
{
    // Bounded waits, so that a client that went away never holds the test.
    timeval timeout{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    SSL* ssl = nullptr;
    if (FContext) {
        ssl = SSL_new(FContext);
        SSL_set_fd(ssl, fd);
        // A failed TLS handshake ends the connection before any request is read or recorded.
        if (SSL_accept(ssl) != 1) {
            SSL_free(ssl);
            ::close(fd);
            return;
        }
    }
    auto receive = [&](char* buffer, int size) {
        return ssl ? SSL_read(ssl, buffer, size) : static_cast<int>(::recv(fd, buffer, size, 0));
    };
    auto send = [&](const char* data, int size) {
        while (size > 0) {
            // Writes may be partial, so sending loops until every byte is out; MSG_NOSIGNAL stops
            // a closed peer from raising SIGPIPE on plain sockets.
            const int n = ssl ? SSL_write(ssl, data, size) : static_cast<int>(::send(fd, data, size, MSG_NOSIGNAL));
            if (n <= 0)
                return false;
            data += n;
            size -= n;
        }
        return true;
    };

    QByteArray request;
    char buffer[4096];
    // Reading stops at the blank line that ends the headers, after 16384 bytes, or when the
    // connection closes or times out; any request body is left unread.
    while (!request.contains("\r\n\r\n") && request.size() < 16384) {
        const int n = receive(buffer, sizeof buffer);
        if (n <= 0)
            break;
        request.append(buffer, n);
    }
    // The path is the second word of the request line, so "GET /file HTTP/1.1" gives "/file".
    const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
    if (words.size() >= 2) {
        const QByteArray path = words[1];
        TTestRoute route;
        // Unrouted paths get a 404 with an empty body; every parsed path is recorded, routed or
        // not.
        route.Status = 404;
        {
            std::lock_guard lock(FLock);
            FRequests.push_back(QString::fromLatin1(path));
            const auto found = FRoutes.find(path);
            if (found != FRoutes.end())
                route = found->second;
        }
        if (route.Hang) {
            // A hanging route holds the connection open without any answer until the server stops.
            while (!FStop)
                Sleep(10);
        } else {
            QByteArray head = "HTTP/1.1 " + QByteArray::number(route.Status) + ' ' + Reason(route.Status) + "\r\n";
            head += "Content-Length: " + QByteArray::number(route.Body.size()) + "\r\n";
            if (!route.Location.isEmpty())
                head += "Location: " + route.Location + "\r\n";
            head += "Connection: close\r\n\r\n";
            bool ok = send(head.constData(), head.size());
            // A ChunkSize of zero or less sends the body in one piece, and the max with 1 keeps
            // the step above zero. For a 10-byte body with ChunkSize 4 the sends are 4, 4 and 2
            // bytes, with ChunkDelayMs between them.
            const int chunk = route.ChunkSize > 0 ? route.ChunkSize : std::max<int>(1, route.Body.size());
            for (qsizetype at = 0; ok && at < route.Body.size() && !FStop; at += chunk) {
                ok = send(route.Body.constData() + at,
                          static_cast<int>(std::min<qsizetype>(chunk, route.Body.size() - at)));
                if (route.ChunkDelayMs > 0)
                    Sleep(route.ChunkDelayMs);
            }
        }
    }
    if (ssl) {
        // Sends the TLS close notice before the socket is closed.
        SSL_shutdown(ssl);
        SSL_free(ssl);
    }
    ::close(fd);
}

int UnusedLocalPort()
{
    // Binding port 0 on loopback and then closing gives a port the kernel handed out and on which
    // nothing listens once the socket is closed.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

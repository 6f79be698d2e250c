// A small HTTPS (or plain HTTP) server on 127.0.0.1 for the update tests, with
// a certificate authority made when the test runs. Every connection is served
// on a thread of its own and ends when the server is destroyed.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct ssl_ctx_st;
struct x509_st;
struct evp_pkey_st;

// A certificate authority of its own, and server certificates it issues for 127.0.0.1.
class TTestAuthority {
public:
    TTestAuthority();
    ~TTestAuthority();
    TTestAuthority(const TTestAuthority&) = delete;
    TTestAuthority& operator=(const TTestAuthority&) = delete;

    // The authority's certificate as a PEM file, for a client to trust.
    QString CertificateFile() const { return FCertificateFile; }

    // A server context whose certificate this authority signed.
    ssl_ctx_st* NewServerContext() const;

private:
    evp_pkey_st* FKey = nullptr;
    x509_st* FCertificate = nullptr;
    QString FCertificateFile;
    QString FFolder;
};

struct TTestRoute {
    int Status = 200;
    QByteArray Body;
    QByteArray Location;   // sent with a redirect status
    int ChunkSize = 0;     // above 0: the body trickles in pieces of this size
    int ChunkDelayMs = 0;  // with this pause after each
    bool Hang = false;     // the request is read and nothing is ever answered

    static TTestRoute File(const QByteArray& body, int status = 200)
    {
        TTestRoute route;
        route.Status = status;
        route.Body = body;
        return route;
    }
    static TTestRoute Redirect(const QByteArray& location)
    {
        TTestRoute route;
        route.Status = 302;
        route.Location = location;
        return route;
    }
    static TTestRoute Trickle(const QByteArray& body, int chunkSize, int delayMs)
    {
        TTestRoute route = File(body);
        route.ChunkSize = chunkSize;
        route.ChunkDelayMs = delayMs;
        return route;
    }
    static TTestRoute Hanging()
    {
        TTestRoute route;
        route.Hang = true;
        return route;
    }
};

class TTestHttpsServer {
public:
    // Without an authority the server speaks plain HTTP.
    explicit TTestHttpsServer(const TTestAuthority* Authority);
    ~TTestHttpsServer();
    TTestHttpsServer(const TTestHttpsServer&) = delete;
    TTestHttpsServer& operator=(const TTestHttpsServer&) = delete;

    void Route(const QByteArray& Path, const TTestRoute& Route);
    QString Url(const QByteArray& Path) const;
    int Port() const { return FPort; }
    // The paths of every request read so far, in order.
    QStringList Requests() const;

private:
    void AcceptLoop();
    void Serve(int fd);

    ssl_ctx_st* FContext = nullptr;
    int FListen = -1;
    int FPort = 0;
    std::atomic<bool> FStop{false};
    std::thread FAcceptor;
    mutable std::mutex FLock;
    std::vector<std::thread> FConnections;
    std::map<QByteArray, TTestRoute> FRoutes;
    QStringList FRequests;
};

// A port on 127.0.0.1 where nothing listens.
int UnusedLocalPort();

#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

/// An HTTPS server on 127.0.0.1 with a self-signed certificate for that address, made afresh when the
/// server starts (so no client can trust it). Answers every GET and POST with 200 and the given body.
class TlsServer
{
public:
    explicit TlsServer(const QByteArray &body = "{}");
    ~TlsServer();
    TlsServer(const TlsServer &) = delete;
    TlsServer &operator=(const TlsServer &) = delete;

    /// "https://127.0.0.1:PORT"
    QString baseUrl() const;
    /// Requests that got past the TLS handshake.
    int requests() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

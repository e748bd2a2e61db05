#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

/// A TCP server on 127.0.0.1 that answers each connection with a script of raw bytes and pauses: the
/// replies that no well-behaved HTTP server sends (cut off, trickled, stalled, wrongly encoded), and a
/// listener that never accepts. The destructor stops it and joins its threads, also mid-script.
class RawServer
{
public:
    struct Step
    {
        int pauseMs = 0; ///< waited before the bytes are sent
        QByteArray bytes;
    };
    struct Script
    {
        QList<Step> steps;
        bool holdOpen = false; ///< after the last step, keep the connection open (silent) until stopped
    };
    /// Chooses the script from the request's head (request line and headers).
    using Handler = std::function<Script(const QByteArray &requestHead)>;

    explicit RawServer(Handler handler);
    ~RawServer();
    RawServer(const RawServer &) = delete;
    RawServer &operator=(const RawServer &) = delete;

    /// A listener whose queue of connections is full: connecting to it never completes.
    static std::unique_ptr<RawServer> neverAccepting();

    /// "http://127.0.0.1:PORT"
    QString baseUrl() const;
    int port() const;
    /// Connections accepted so far.
    int connections() const;
    /// Script steps sent in full so far, over all connections.
    int stepsSent() const;
    /// Connections the client closed while the server still had steps to send or held them open.
    int hangUps() const;

    /// An HTTP/1.1 reply head: the status line as given ("HTTP/1.1 200 OK"), the headers, a blank line.
    static QByteArray head(const QByteArray &statusLine, const QList<QByteArray> &headers);
    /// A whole reply with a Content-Length of the body, sent at once.
    static Script reply(const QByteArray &statusLine, const QByteArray &body,
        const QByteArray &contentType = "application/json", const QList<QByteArray> &headers = {});
    /// The head at once, then the body in pieces of pieceBytes, each after a pause.
    static Script trickle(const QByteArray &body, int pieceBytes, int pauseMs);
    /// A 200 reply with a body longer than is ever sent: the head and three pieces at once, then a piece of
    /// 2 KiB every 250 ms, a pace that no read or speed limit of the program cuts, for `seconds`; then the
    /// server closes the connection itself. A client that hangs up before is counted in hangUps().
    static Script steadyStream(int seconds);

private:
    RawServer();
    struct Private;
    std::unique_ptr<Private> d;
};

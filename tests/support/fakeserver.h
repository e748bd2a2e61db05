#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

/// An HTTP server on 127.0.0.1 for tests and the offline demo: answers GET and POST from a table of
/// canned replies (or a handler), records every request, and runs on a thread of its own. The
/// destructor stops the server and joins its threads, also while replies are stalled.
class FakeServer
{
public:
    struct Reply
    {
        Reply(int status = 200, QByteArray body = {})
            : status(status)
            , body(std::move(body))
        { }
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
        /// Compress the body and send Content-Encoding.
        enum class Encoding { Identity, Gzip, Deflate } encoding = Encoding::Identity;
        bool onlyIfAccepted = true; ///< compress only when the request's Accept-Encoding offers it
        int delayMs = 0; ///< wait this long before answering
        bool stall = false; ///< send the headers and part of the body, then nothing more until stopped
        bool held = false; ///< answer only once the test calls openGate() (or the server stops)
        int trickleMs = 0; ///< send the body in 8 pieces, pausing this long before each
        QMap<QByteArray, QByteArray> headers; ///< extra reply headers
    };
    struct Request
    {
        QString method;
        QString path; ///< decoded path, without the query
        QString query; ///< the raw query string after "?", as sent
        QMap<QString, QString> headers; ///< names in lower case, e.g. "accept-encoding"
        QByteArray body;
    };
    using Handler = std::function<std::optional<Reply>(const Request &)>;

    /// Listens on 127.0.0.1: on `port`, or on a free port when it is 0. Throws std::runtime_error when it
    /// cannot bind.
    explicit FakeServer(int port = 0);
    ~FakeServer();
    FakeServer(const FakeServer &) = delete;
    FakeServer &operator=(const FakeServer &) = delete;

    /// "http://127.0.0.1:PORT"
    QString baseUrl() const;
    int port() const;

    /// The reply for one exact path (the query is ignored), for GET and POST alike.
    void setReply(const QString &path, const Reply &reply);
    /// Successive requests of the path get successive replies; the last one repeats.
    void setReplySequence(const QString &path, const QList<Reply> &replies);
    /// Asked first for every request; std::nullopt falls through to the replies set per path.
    void setHandler(Handler handler);
    /// Unknown paths answer 404 {"error":"Not Found"}.

    QList<Request> requests() const;
    int requestCount(const QString &path) const;
    /// Stalled replies (Reply::stall) that have sent the first half of their body and wait.
    int stalledReplies() const;
    /// Held replies (Reply::held) waiting for openGate().
    int heldReplies() const;
    /// Lets every held reply go, those waiting and those to come.
    void openGate();
    /// Polls until the path has been asked count times; for tests only.
    bool waitForRequests(const QString &path, int count, int timeoutMs) const;

    /// Stops serving and joins the server thread; the destructor calls it too.
    void stop();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

/// data compressed with zlib's deflate: windowBits 31 gives gzip, 15 HTTP's "deflate" (a zlib stream),
/// -15 bare deflate data.
QByteArray Deflated(const QByteArray &data, int windowBits);

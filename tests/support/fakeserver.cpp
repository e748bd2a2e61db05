/*
 * Runs an httplib server on a thread of its own and answers each request from a handler or from
 * canned replies per path. GET and POST both end in Private::handle(), which records the request,
 * lets replyFor() choose a reply, waits if the reply is held or delayed, and then hands httplib
 * the body, whole, in pieces or stalled half-way. One mutex guards the tables, the recorded
 * requests and the gate, and the condition variable lets stop() and openGate() wake waiting
 * replies. The constructor returns only once the server runs, and stop() must wake the waiting
 * replies before it joins the thread.
 */
#include "fakeserver.h"

#include <httplib.h>
#include <zlib.h>

#include <QElapsedTimer>
#include <condition_variable>
#include <QThread>
#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

// Compares whole coding names without regard to case and ignores parameters: "GZIP;q=0.5, br"
// offers gzip but not deflate. A missing header offers nothing.
bool offers(const httplib::Request &req, const char *coding)
{
    const QByteArray accepted = QByteArray::fromStdString(req.get_header_value("Accept-Encoding")).toLower();
    for (const QByteArray &item : accepted.split(',')) {
        if (item.split(';').first().trimmed() == coding)
            return true;
    }
    return false;
}

// The largest request body taken; a larger one is answered 413.
constexpr size_t MaxRequestBody = 1024 * 1024;

} // namespace

// Shared between the test's thread and httplib's worker threads. The counters are atomic so that
// the accessors can read them without the mutex.
struct FakeServer::Private
{
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::atomic<bool> stopping { false };
    std::atomic<int> stalled { 0 };
    std::atomic<int> held { 0 };
    bool gateOpen = false; // under mutex
    std::condition_variable wake; // with mutex: stopping or the gate opening

    mutable std::mutex mutex;
    QMap<QString, QList<Reply>> replies;
    QMap<QString, int> answered;
    Handler handler;
    QList<Request> requests;

    void handle(const httplib::Request &req, httplib::Response &res, const std::string &requestBody);
    std::optional<Reply> replyFor(const Request &request);
    // Waits ms (until the server stops when negative); false when the server is stopping.
    bool pause(int ms);
    // Waits for openGate(); false when the server is stopping.
    bool waitForGate();
};

// openGate() wakes this wait too; the predicate then sends it back to sleep for the rest of its
// time, so only stopping cuts a pause short.
bool FakeServer::Private::pause(int ms)
{
    std::unique_lock lock(mutex);
    if (ms < 0)
        wake.wait(lock, [this] { return stopping.load(); });
    else
        wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping.load(); });
    return !stopping;
}

bool FakeServer::Private::waitForGate()
{
    std::unique_lock lock(mutex);
    // Counted under the mutex before the wait begins: a test that sees heldReplies() rise knows
    // the request has got this far.
    ++held;
    wake.wait(lock, [this] { return stopping || gateOpen; });
    --held;
    return !stopping;
}

std::optional<FakeServer::Reply> FakeServer::Private::replyFor(const Request &request)
{
    Handler h;
    {
        // The handler is copied and called without the lock, because the mutex is not recursive: a
        // handler that calls requests() or setReply() would otherwise deadlock. Several workers
        // may run it at once.
        std::lock_guard lock(mutex);
        h = handler;
    }
    if (h) {
        if (auto reply = h(request))
            return reply;
    }
    std::lock_guard lock(mutex);
    const auto it = replies.constFind(request.path);
    if (it == replies.constEnd() || it->isEmpty())
        return std::nullopt;
    // The count goes on past the end of the list while the index is capped: with two replies, four
    // requests get entries 0, 1, 1 and 1. Requests answered by the handler do not advance it.
    const int index = answered[request.path]++;
    return it->at(std::min<qsizetype>(index, it->size() - 1));
}

void FakeServer::Private::handle(const httplib::Request &req, httplib::Response &res, const std::string &requestBody)
{
    Request request;
    request.method = QString::fromStdString(req.method);
    request.path = QString::fromStdString(req.path);
    const auto question = req.target.find('?');
    if (question != std::string::npos)
        request.query = QString::fromStdString(req.target.substr(question + 1));
    for (const auto &[name, value] : req.headers)
        request.headers.insert(QString::fromStdString(name).toLower(), QString::fromStdString(value));
    request.body = QByteArray::fromStdString(requestBody);
    {
        // Recorded before any waiting, so requestCount() and waitForRequests() already see a
        // request whose reply is still held or delayed.
        std::lock_guard lock(mutex);
        requests.append(request);
    }

    Reply notFound;
    notFound.status = 404;
    notFound.body = R"({"error":"Not Found"})";
    const Reply reply = replyFor(request).value_or(notFound);
    // The gate comes first and the delay starts after it opens. Either wait returns false when the
    // server is stopping, and the request then ends with 503.
    if ((reply.held && !waitForGate()) || (reply.delayMs > 0 && !pause(reply.delayMs))) {
        res.status = 503;
        return;
    }

    res.status = reply.status;
    for (auto it = reply.headers.constBegin(); it != reply.headers.constEnd(); ++it)
        res.set_header(it.key().toStdString(), it.value().toStdString());

    // The content providers below run after this function has returned, so they share ownership of
    // the body instead of pointing into the local reply.
    auto body = std::make_shared<std::string>(reply.body.toStdString());
    if (reply.encoding != Reply::Encoding::Identity && !reply.body.isEmpty()) {
        const bool gzip = reply.encoding == Reply::Encoding::Gzip;
        if (!reply.onlyIfAccepted || offers(req, gzip ? "gzip" : "deflate")) {
            *body = Deflated(reply.body, gzip ? 31 : 15).toStdString();
            res.set_header("Content-Encoding", gzip ? "gzip" : "deflate");
        }
    }
    const std::string contentType = reply.contentType.toStdString();

    if (reply.stall) {
        // Announces the whole length, sends half of it and then waits for the server to stop.
        const size_t total = std::max<size_t>(body->size(), 2);
        // Padding to two bytes lets half of the body be at least one byte: an empty body is
        // announced as 2 bytes and sends 1.
        if (body->size() < total)
            body->resize(total, ' ');
        // httplib calls the provider again with a higher offset until the announced length is
        // sent. The first call writes half; the second blocks until stop() and returns false,
        // which breaks off the reply.
        res.set_content_provider(total, contentType, [this, body](size_t offset, size_t, httplib::DataSink &sink) {
            if (offset == 0) {
                const bool written = sink.write(body->data(), body->size() / 2);
                if (written)
                    ++stalled;
                return written;
            }
            pause(-1);
            return false;
        });
        return;
    }
    if (body->empty()) {
        res.set_content(std::string(), contentType);
        return;
    }
    // A provider with a known length keeps httplib from compressing the body on its own.
    const int trickleMs = reply.trickleMs;
    // Rounded up so that eight pieces at most cover the body: 100 bytes go out as seven pieces of
    // 13 and one of 9, while 20 bytes need only seven pieces.
    const size_t piece = trickleMs > 0 ? (body->size() + 7) / 8 : body->size();
    res.set_content_provider(body->size(), contentType,
        [this, body, trickleMs, piece](size_t offset, size_t length, httplib::DataSink &sink) {
            if (trickleMs > 0 && !pause(trickleMs))
                return false;
            return sink.write(body->data() + offset, std::min(length, piece));
        });
}

FakeServer::FakeServer(int port)
    : d(std::make_unique<Private>())
{
    d->server.Get(".*", [this](const httplib::Request &req, httplib::Response &res) { d->handle(req, res, req.body); });
    // The body is read here, not by httplib, which would refuse a form of more than 8 KiB on its own.
    d->server.Post(
        ".*", [this](const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &read) {
            std::string body;
            read([&](const char *data, size_t length) {
                body.append(data, length);
                return true;
            });
            d->handle(req, res, body);
        });
    d->server.set_payload_max_length(MaxRequestBody);
    // One request per connection: no idle keep-alive connection can hold up stop().
    d->server.set_keep_alive_max_count(1);
    if (port == 0)
        d->port = d->server.bind_to_any_port("127.0.0.1");
    else if (d->server.bind_to_port("127.0.0.1", port))
        d->port = port;
    // Checked before the thread starts: a throw here leaves no running thread behind in Private.
    if (d->port <= 0)
        throw std::runtime_error("FakeServer: cannot listen on 127.0.0.1 port " + std::to_string(port));
    d->thread = std::thread([this] { d->server.listen_after_bind(); });
    // stop() before the loop runs would be lost, so wait until it does.
    while (!d->server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeServer::~FakeServer()
{
    stop();
}

void FakeServer::stop()
{
    if (!d->thread.joinable())
        return;
    {
        // Setting the flag under the mutex keeps a worker from checking it, missing the
        // notification below and then sleeping on.
        std::lock_guard lock(d->mutex);
        d->stopping = true;
    }
    d->wake.notify_all();
    d->server.stop();
    // The listening thread ends only after its workers have finished, so this join relies on the
    // wake-up above. Afterwards the thread is no longer joinable, which makes a second stop()
    // return at once.
    d->thread.join();
}

QString FakeServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(d->port);
}

int FakeServer::port() const
{
    return d->port;
}

void FakeServer::setReply(const QString &path, const Reply &reply)
{
    setReplySequence(path, { reply });
}

void FakeServer::setReplySequence(const QString &path, const QList<Reply> &replies)
{
    std::lock_guard lock(d->mutex);
    d->replies.insert(path, replies);
    // Forgetting the count makes a new sequence start at its first reply. An empty list makes the
    // path unknown again.
    d->answered.remove(path);
}

void FakeServer::setHandler(Handler handler)
{
    std::lock_guard lock(d->mutex);
    // A request that has already copied the old handler still finishes with it.
    d->handler = std::move(handler);
}

QList<FakeServer::Request> FakeServer::requests() const
{
    std::lock_guard lock(d->mutex);
    return d->requests;
}

int FakeServer::stalledReplies() const
{
    return d->stalled;
}

int FakeServer::heldReplies() const
{
    return d->held;
}

void FakeServer::openGate()
{
    {
        std::lock_guard lock(d->mutex);
        d->gateOpen = true;
    }
    d->wake.notify_all();
}

int FakeServer::requestCount(const QString &path) const
{
    std::lock_guard lock(d->mutex);
    return int(
        std::count_if(d->requests.cbegin(), d->requests.cend(), [&](const Request &r) { return r.path == path; }));
}

bool FakeServer::waitForRequests(const QString &path, int count, int timeoutMs) const
{
    QElapsedTimer timer;
    timer.start();
    while (requestCount(path) < count) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(5);
    }
    return true;
}

QByteArray Deflated(const QByteArray &data, int windowBits)
{
    z_stream zs {};
    if (deflateInit2(&zs, Z_BEST_SPEED, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2 failed");
    // deflateBound() gives the largest possible result, so a single deflate() call with Z_FINISH
    // can complete the stream; the buffer is then cut to the bytes really written.
    QByteArray out(qsizetype(deflateBound(&zs, uLong(data.size()))), '\0');
    zs.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef *>(out.data());
    zs.avail_out = uInt(out.size());
    const int rc = deflate(&zs, Z_FINISH);
    out.resize(qsizetype(zs.total_out));
    // Released before the result is checked, so that the throw below does not leak zlib's state.
    deflateEnd(&zs);
    if (rc != Z_STREAM_END)
        throw std::runtime_error("deflate failed");
    return out;
}

#include "rawserver.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

// The mutex guards openSockets and connectionThreads once the accept thread runs. Finished
// connection threads stay in the list until the destructor joins them.
struct RawServer::Private
{
    Handler handler;
    int listener = -1;
    int port = 0;
    std::atomic<bool> stopping { false };
    std::atomic<int> accepted { 0 };
    std::atomic<int> stepsSent { 0 };
    std::atomic<int> hangUps { 0 };
    std::thread acceptThread;
    std::mutex mutex;
    std::vector<std::thread> connectionThreads;
    std::vector<int> openSockets; // of connections under way, and the never-accepting listener's fillers

    // Waits ms (forever when negative) unless the server stops or the client hangs up; false then. A
    // client's hang-up is counted.
    bool pause(int fd, int ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!stopping) {
            // Slices of at most 20 ms bound how long a stop goes unnoticed; a pause of 50 ms takes
            // about three of them.
            int wait = 20;
            if (ms >= 0) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    end - std::chrono::steady_clock::now()).count();
                if (left <= 0)
                    return true;
                wait = int(std::min<long long>(left, 20));
            }
            // POLLRDHUP reports a client that closed its sending side without reading from the
            // socket. Plain incoming data does not end the pause, as POLLIN is not asked for.
            pollfd p { fd, POLLRDHUP, 0 };
            if (::poll(&p, 1, wait) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR))) {
                ++hangUps;
                return false;
            }
        }
        return false;
    }

    static bool sendAll(int fd, const QByteArray &bytes)
    {
        qsizetype sent = 0;
        while (sent < bytes.size()) {
            // send() may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write
            // to a closed connection into an error instead of a SIGPIPE, which would end the test
            // process.
            const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            sent += n;
        }
        return true;
    }

    // Reads up to the end of the request's head (the blank line) and as much of its body as it declares.
    static QByteArray readRequest(int fd)
    {
        QByteArray data;
        char buf[4096];
        qsizetype bodyNeeded = -1;
        while (true) {
            pollfd p { fd, POLLIN, 0 };
            // Two seconds without data end the reading, and the caller gets whatever has arrived.
            if (::poll(&p, 1, 2000) <= 0)
                break;
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            data.append(buf, n);
            const qsizetype end = data.indexOf("\r\n\r\n");
            if (end < 0)
                continue;
            // The head is parsed once, when its blank line first appears. Without a Content-Length
            // the body counts as empty.
            if (bodyNeeded < 0) {
                bodyNeeded = 0;
                for (const QByteArray &line : data.left(end).split('\n')) {
                    if (line.toLower().startsWith("content-length:"))
                        bodyNeeded = line.mid(15).trimmed().toLongLong();
                }
            }
            // With the blank line at offset 96 and a declared body of 20 bytes, reading ends at
            // 120 bytes and the first 100 are returned. The body is still taken off the socket,
            // since closing with unread input can reset the connection and cost the client the
            // reply.
            if (data.size() >= end + 4 + bodyNeeded)
                return data.left(end + 4);
        }
        return data;
    }

    void serve(int fd)
    {
        // Runs on the connection's own thread, so the handler may be called by several connections
        // at once.
        const Script script = handler(readRequest(fd));
        for (const Step &step : script.steps) {
            if ((step.pauseMs > 0 && !pause(fd, step.pauseMs)) || !sendAll(fd, step.bytes))
                break;
            // Counts steps handed to the kernel in full, which does not mean that the client has
            // read them.
            ++stepsSent;
        }
        if (script.holdOpen)
            pause(fd, -1);
        // Removing and closing happen under one lock; otherwise the destructor could shut down a
        // descriptor number that has been given to something else meanwhile.
        std::lock_guard lock(mutex);
        std::erase(openSockets, fd);
        ::close(fd);
    }

    void acceptLoop()
    {
        while (!stopping) {
            pollfd p { listener, POLLIN, 0 };
            if (::poll(&p, 1, 20) <= 0)
                continue;
            const int fd = ::accept(listener, nullptr, nullptr);
            if (fd < 0)
                continue;
            ++accepted;
            // The socket is registered before its thread can reach the removal in serve(), which
            // needs the same mutex.
            std::lock_guard lock(mutex);
            openSockets.push_back(fd);
            connectionThreads.emplace_back([this, fd] { serve(fd); });
        }
    }
};

RawServer::RawServer()
    : d(std::make_unique<Private>())
{
    // Port 0 lets the kernel pick a free port, which getsockname() reads back. Listening is left
    // to the callers because they need different backlogs.
    d->listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    if (d->listener < 0 || ::bind(d->listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0
        || ::getsockname(d->listener, reinterpret_cast<sockaddr *>(&addr), &length) != 0)
        throw std::runtime_error("RawServer: cannot bind to 127.0.0.1");
    d->port = ntohs(addr.sin_port);
}

RawServer::RawServer(Handler handler)
    : RawServer()
{
    d->handler = std::move(handler);
    // The delegated constructor has completed by now, so a throw here still runs the destructor,
    // which closes the listener.
    if (::listen(d->listener, 16) != 0)
        throw std::runtime_error("RawServer: cannot listen");
    d->acceptThread = std::thread([this] { d->acceptLoop(); });
}

std::unique_ptr<RawServer> RawServer::neverAccepting()
{
    std::unique_ptr<RawServer> server(new RawServer());
    // A backlog of 0 holds one finished handshake; with it taken by connections of our own, the kernel
    // drops every further connection request, and the client waits for its time-out.
    if (::listen(server->d->listener, 0) != 0)
        throw std::runtime_error("RawServer: cannot listen");
    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(quint16(server->d->port));
    // The sockets are non-blocking, so connect() returns at once even for those that find the
    // queue full. They stay open in openSockets to keep the queue occupied until the destructor.
    for (int i = 0; i < 3; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            break;
        ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        server->d->openSockets.push_back(fd);
    }
    // Let the handshakes of the fillers finish before a client comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return server;
}

RawServer::~RawServer()
{
    d->stopping = true;
    // Joined first, so that no connection is added while the lists below are walked.
    if (d->acceptThread.joinable())
        d->acceptThread.join();
    {
        // Wake connections blocked in a send to a client that stopped reading.
        std::lock_guard lock(d->mutex);
        for (const int fd : d->openSockets)
            ::shutdown(fd, SHUT_RDWR);
    }
    // The lock is released by now, since each connection takes it to remove its socket before
    // ending.
    for (std::thread &t : d->connectionThreads)
        t.join();
    for (const int fd : d->openSockets)
        ::close(fd); // the never-accepting listener's fillers
    ::close(d->listener);
}

QString RawServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(d->port);
}

int RawServer::port() const
{
    return d->port;
}

int RawServer::connections() const
{
    return d->accepted;
}

int RawServer::stepsSent() const
{
    return d->stepsSent;
}

int RawServer::hangUps() const
{
    return d->hangUps;
}

QByteArray RawServer::head(const QByteArray &statusLine, const QList<QByteArray> &headers)
{
    QByteArray out = statusLine + "\r\n";
    for (const QByteArray &header : headers)
        out += header + "\r\n";
    return out + "\r\n";
}

RawServer::Script RawServer::reply(const QByteArray &statusLine, const QByteArray &body, const QByteArray &contentType,
    const QList<QByteArray> &headers)
{
    QList<QByteArray> all = headers;
    all << "Content-Type: " + contentType << "Content-Length: " + QByteArray::number(body.size())
        << "Connection: close";
    return { { { 0, head(statusLine, all) + body } }, false };
}

RawServer::Script RawServer::trickle(const QByteArray &body, int pieceBytes, int pauseMs)
{
    Script script;
    script.steps.append({ 0,
        head("HTTP/1.1 200 OK",
            { "Content-Type: application/json", "Content-Length: " + QByteArray::number(body.size()),
                "Connection: close" }) });
    // pieceBytes has to be positive for the loop to advance. Ten bytes in pieces of 4 give 4, 4
    // and 2, each after a pause, behind the head that goes out at once.
    for (qsizetype i = 0; i < body.size(); i += pieceBytes)
        script.steps.append({ pauseMs, body.mid(i, pieceBytes) });
    return script;
}

RawServer::Script RawServer::steadyStream(int seconds)
{
    constexpr int PieceBytes = 2048;
    constexpr int PauseMs = 250;
    // For 2 seconds this is 8 pieces: three go out at once and 8 follow at 250 ms each. The head
    // announces 12 pieces, 24576 bytes, but only 11 are sent, so the client does not see a
    // complete body.
    const int pieces = seconds * 1000 / PauseMs;
    Script script;
    script.steps.append({ 0,
        head("HTTP/1.1 200 OK",
            { "Content-Type: application/json",
                "Content-Length: " + QByteArray::number(qint64(pieces + 4) * PieceBytes), "Connection: close" }) });
    const QByteArray piece(PieceBytes, ' ');
    for (int i = 0; i < pieces + 3; ++i)
        script.steps.append({ i < 3 ? 0 : PauseMs, piece });
    return script;
}

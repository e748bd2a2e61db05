// fake-coingecko: an offline stand-in for CoinGecko's public API (and the maker's two form handlers)
// on 127.0.0.1, for the demo and for trying the program without a network.

#include "support/fakemaker.h"
#include "support/fakeserver.h"
#include "support/samplereplies.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QUrlQuery>

#include <cstdio>
#include <iostream>
#include <mutex>
#include <pthread.h>
#include <signal.h>

namespace {

using Reply = FakeServer::Reply;

// The codes marketChart() accepts. They must be in lower case, since the request's currency is
// lowered before the lookup.
const QSet<QString> Currencies = { "usd", "eur", "gbp", "cad", "try", "btc", "bnb" };

Reply json(int status, const QByteArray &body)
{
    Reply r;
    r.status = status;
    r.body = body;
    r.encoding = Reply::Encoding::Gzip; // only when the request offers it
    return r;
}

// Requests may be answered on several threads at once: the catalogue is built under call_once and
// the rate limit's times are kept under a mutex. The limit itself has no lock, so it's set before
// the server starts.
class CoinGecko
{
public:
    /// At most perMinute CoinGecko requests in any minute (0: no limit); beyond that "429 Too Many Requests"
    /// with a Retry-After of the seconds until the oldest one is a minute old, as the real service does.
    void setRateLimit(int perMinute) { m_perMinute = perMinute; }

    // Returns nothing for a path it doesn't know, and main() then asks the maker's handler. The
    // limit is checked before the path, so an unknown path under /api/v3/ uses up a place too.
    std::optional<Reply> answer(const FakeServer::Request &request)
    {
        const QString path = request.path;
        // The test for a limit above 0 is needed here: with 0, overLimit() would find no room and
        // read the first entry of an empty list.
        if (path.startsWith(QLatin1String("/api/v3/")) && m_perMinute > 0) {
            if (std::optional<Reply> refused = overLimit())
                return refused;
        }
        if (path == QLatin1String("/api/v3/coins/list"))
            return json(200, coinList());
        if (path == QLatin1String("/api/v3/coins/markets")) {
            // Called for its side effect: m_coins is empty until the catalogue has been built.
            coinList();
            const SampleReplies::MarketsAnswer answer
                = SampleReplies::demoMarkets(request.query, m_coins, QDateTime::currentMSecsSinceEpoch());
            return json(answer.status, answer.body);
        }
        static const QString prefix = QStringLiteral("/api/v3/coins/");
        static const QString suffix = QStringLiteral("/market_chart");
        // The size test asks for an id of at least one character. "/api/v3/coins/market_chart"
        // passes the other two tests because prefix and suffix share a slash, but the id's length
        // would come out as -1.
        if (path.startsWith(prefix) && path.endsWith(suffix) && path.size() > prefix.size() + suffix.size())
            return marketChart(path.mid(prefix.size(), path.size() - prefix.size() - suffix.size()), request.query);
        return std::nullopt;
    }

private:
    // The first caller builds both the list and the map, while others wait in call_once. After
    // that both are only read, so they need no lock.
    QByteArray coinList()
    {
        std::call_once(m_once, [this] {
            m_list = SampleReplies::demoCoinList();
            for (const SampleReplies::Coin &c : SampleReplies::demoCoinRecords())
                m_coins.insert(c.id, c);
        });
        return m_list;
    }

    // Checks the coin first (404), then the currency (400), then the range (401) and last whether
    // days is a number (400). A request with several errors gets the first of these.
    Reply marketChart(const QString &id, const QString &query)
    {
        coinList();
        if (!m_coins.contains(id))
            return json(404, R"({"error":"coin not found"})");
        const QUrlQuery q(query);
        const QString currency = q.queryItemValue("vs_currency", QUrl::FullyDecoded).toLower();
        const QString daysText = q.queryItemValue("days", QUrl::FullyDecoded);
        if (!Currencies.contains(currency))
            return json(400, R"({"error":"invalid vs_currency"})");
        bool ok = false;
        const double days = daysText.toDouble(&ok);
        // "max" is no number and has to be named. 365 is still allowed, 366 is refused.
        if (daysText == QLatin1String("max") || (ok && days > 365)) {
            return json(401,
                R"({"error":{"status":{"error_code":10012,"error_message":"Your request exceeds the )"
                R"(allowed time range. Public API users are limited to querying historical data )"
                R"(within the past 365 days."}}})");
        }
        if (!ok)
            return json(400, R"({"error":"invalid days"})");
        // Fractions and values below one day give one day's fine-grained points.
        const int wholeDays = days < 1 ? 1 : int(days);
        return json(200, SampleReplies::demoMarketChart(id, currency, wholeDays, QDateTime::currentMSecsSinceEpoch()));
    }

    // Keeps a sliding minute. An empty result means the request is admitted and already recorded,
    // so this must be called just once per request.
    std::optional<Reply> overLimit()
    {
        // Counting and appending happen under one lock; otherwise two threads could both take the
        // last free place.
        std::lock_guard lock(m_limitMutex);
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // Times are appended in order, so the oldest stand first and the loop can stop at the
        // first recent one. An entry exactly 60000 ms old no longer counts.
        while (!m_recent.isEmpty() && now - m_recent.first() >= 60000)
            m_recent.removeFirst();
        if (m_recent.size() < m_perMinute) {
            m_recent.append(now);
            return std::nullopt;
        }
        Reply r = json(429, R"({"status":{"error_code":429,"error_message":"You've exceeded the Rate Limit."}})");
        // Rounds up to whole seconds, so that a client that waits as told isn't refused for coming
        // early. If the oldest is 12300 ms old, 47700 remain, and (47700 + 999) / 1000 gives 48.
        r.headers.insert("Retry-After", QByteArray::number((60000 - (now - m_recent.first()) + 999) / 1000));
        return r;
    }

    int m_perMinute = 0;
    std::mutex m_limitMutex;
    QList<qint64> m_recent; // times of the requests answered in the last minute
    std::once_flag m_once;
    QByteArray m_list;
    QHash<QString, SampleReplies::Coin> m_coins; // the catalogue by id
};

} // namespace

int main(int argc, char *argv[])
{
    // Every thread started from here on blocks these; main takes them with sigwait().
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // A new thread inherits its creator's signal mask, so this has to come before the server
    // exists. Unblocked, either signal would end the process at once and server.stop() would not
    // run.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication app(argc, argv);
    int port = 0;
    QString offeredVersion;
    int rateLimit = 0;
    const QStringList args = app.arguments();
    // An option that needs a value but stands last fails its size test and ends in the usage text
    // with exit code 2.
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--port") && i + 1 < args.size()) {
            bool ok = false;
            port = args[++i].toInt(&ok);
            if (!ok || port < 0 || port > 65535) {
                std::cerr << "fake-coingecko: bad port " << args[i].toStdString() << '\n';
                return 2;
            }
        } else if (args[i] == QLatin1String("--offer-version") && i + 1 < args.size()) {
            offeredVersion = args[++i];
        } else if (args[i] == QLatin1String("--rate-limit") && i + 1 < args.size()) {
            // toInt() gives 0 for text that is no number, so such a value, like a negative one,
            // means no limit.
            rateLimit = std::max(0, args[++i].toInt());
        } else {
            std::cerr << "usage: fake-coingecko [--port N] [--offer-version VERSION] [--rate-limit PER_MINUTE]\n";
            return args[i] == QLatin1String("--help") ? 0 : 2;
        }
    }

    try {
        CoinGecko coinGecko;
        coinGecko.setRateLimit(rateLimit);
        FakeMaker maker;
        maker.setOfferedVersion(offeredVersion);
        FakeServer server(port);
        std::mutex logMutex;
        // The handler holds references to the locals of this block, so it must not run after the
        // block is left.
        server.setHandler([&](const FakeServer::Request &r) {
            std::optional<Reply> reply = coinGecko.answer(r);
            if (!reply)
                reply = maker.answer(r);
            // Taken after the reply is made: requests can be worked on side by side, and just
            // their log lines are kept from mixing. 404 is logged when neither handler knew the
            // path.
            std::lock_guard lock(logMutex);
            std::cerr << r.method.toStdString() << ' ' << r.path.toStdString() << (r.query.isEmpty() ? "" : "?")
                      << r.query.toStdString() << ' ' << (reply ? reply->status : 404) << std::endl;
            return reply;
        });
        // std::endl flushes, so a script reading the output through a pipe gets the address at
        // once.
        std::cout << "listening on " << server.baseUrl().toStdString() << std::endl;
        int signal = 0;
        // Main sleeps here while the server answers; SIGINT or SIGTERM ends the wait and leads to
        // an orderly stop with exit code 0.
        sigwait(&stopSignals, &signal);
        server.stop();
    } catch (const std::exception &e) {
        std::cerr << "fake-coingecko: " << e.what() << '\n';
        return 1;
    }
    return 0;
}

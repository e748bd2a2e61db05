// Identical requests in flight share one download: one result or one error for all, a cancel of one
// caller leaves the others' download alone, and only when every caller has gone is it cancelled.

#include "net/httpclient.h"
#include "net/requestcoalescer.h"

#include <QtTest>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

namespace {

const QString Url = QStringLiteral("http://127.0.0.1:9/api/v3/coins/bitcoin/market_chart?vs_currency=usd&days=365");

/// A download that waits until the test opens its gate (or its cancel flag is set), counting its starts.
struct GatedDownload
{
    std::atomic<int> started = 0;
    std::atomic<bool> open = false;
    std::atomic<bool> sawCancel = false;
    std::optional<HttpError> error;

    RequestCoalescer<QString>::Download make(const QString &body)
    {
        return [this, body](const std::atomic<bool> &cancel) {
            ++started;
            while (!open) {
                if (cancel) {
                    sawCancel = true;
                    throw HttpError(HttpError::Kind::Cancelled, QStringLiteral("Cancelled"));
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (error)
                throw *error;
            return body;
        };
    }
};

/// One caller on a thread of its own: its result text, or "error: " and the message.
struct Caller
{
    std::atomic<bool> cancel = false;
    QString outcome;
    std::thread thread;

    void start(RequestCoalescer<QString> &coalescer, const QString &key, RequestCoalescer<QString>::Download download)
    {
        thread = std::thread([this, &coalescer, key, download = std::move(download)] {
            try {
                outcome = coalescer.fetch(key, download, &cancel);
            } catch (const HttpError &error) {
                outcome = QStringLiteral("error: ") + error.message();
            }
        });
    }
};

/// Starts the callers for key and waits until all of them wait for the download.
bool startAll(RequestCoalescer<QString> &coalescer, std::vector<Caller> &callers, const QString &key,
    const RequestCoalescer<QString>::Download &download)
{
    for (Caller &caller : callers)
        caller.start(coalescer, key, download);
    QDeadlineTimer deadline(5000);
    while (coalescer.waiting(key) != int(callers.size())) {
        if (deadline.hasExpired())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace

class TestRequestCoalescer : public QObject
{
    Q_OBJECT

private slots:
    void identicalRequestsShareOneDownload();
    void theErrorGoesToEveryCaller();
    void oneCancelLeavesTheOthersDownload();
    void cancelledByAllStopsTheDownload();
    void nothingIsKeptAfterTheEnd();
    void destructionCancelsAndJoins();
};

void TestRequestCoalescer::identicalRequestsShareOneDownload()
{
    RequestCoalescer<QString> coalescer;
    GatedDownload chart;
    GatedDownload other;
    std::vector<Caller> callers(4);
    std::vector<Caller> otherCallers(1);
    QVERIFY(startAll(coalescer, callers, Url, chart.make(QStringLiteral("the chart"))));
    QVERIFY(startAll(coalescer, otherCallers, Url + u'0', other.make(QStringLiteral("another chart"))));
    chart.open = true;
    other.open = true;
    for (Caller &caller : callers) {
        caller.thread.join();
        QCOMPARE(caller.outcome, QStringLiteral("the chart"));
    }
    otherCallers[0].thread.join();
    QCOMPARE(otherCallers[0].outcome, QStringLiteral("another chart"));
    QCOMPARE(chart.started.load(), 1);
    QCOMPARE(other.started.load(), 1);
}

void TestRequestCoalescer::theErrorGoesToEveryCaller()
{
    RequestCoalescer<QString> coalescer;
    GatedDownload chart;
    chart.error = HttpError(HttpError::Kind::HttpStatus, QStringLiteral("HTTP/1.1 429 Too Many Requests"), 429);
    std::vector<Caller> callers(3);
    QVERIFY(startAll(coalescer, callers, Url, chart.make(QString())));
    chart.open = true;
    for (Caller &caller : callers) {
        caller.thread.join();
        QCOMPARE(caller.outcome, QStringLiteral("error: HTTP/1.1 429 Too Many Requests"));
    }
    QCOMPARE(chart.started.load(), 1);

    // The error object itself reaches the caller, with its kind and status.
    try {
        coalescer.fetch(Url, [&](const std::atomic<bool> &) -> QString { throw *chart.error; });
        QFAIL("no error");
    } catch (const HttpError &error) {
        QCOMPARE(error.httpStatus(), 429);
        QCOMPARE(int(error.kind()), int(HttpError::Kind::HttpStatus));
    }
}

void TestRequestCoalescer::oneCancelLeavesTheOthersDownload()
{
    RequestCoalescer<QString> coalescer;
    GatedDownload chart;
    std::vector<Caller> callers(3);
    QVERIFY(startAll(coalescer, callers, Url, chart.make(QStringLiteral("the chart"))));
    // The first caller, whose call started the download, cancels.
    callers[0].cancel = true;
    callers[0].thread.join();
    QCOMPARE(callers[0].outcome, QStringLiteral("error: Cancelled"));
    QCOMPARE(coalescer.waiting(Url), 2);
    QVERIFY(!chart.sawCancel);
    chart.open = true;
    for (size_t i = 1; i < callers.size(); ++i) {
        callers[i].thread.join();
        QCOMPARE(callers[i].outcome, QStringLiteral("the chart"));
    }
    QVERIFY(!chart.sawCancel);
    QCOMPARE(chart.started.load(), 1);
}

void TestRequestCoalescer::cancelledByAllStopsTheDownload()
{
    RequestCoalescer<QString> coalescer;
    GatedDownload chart;
    std::vector<Caller> callers(2);
    QVERIFY(startAll(coalescer, callers, Url, chart.make(QStringLiteral("old"))));
    callers[0].cancel = true;
    callers[0].thread.join();
    QVERIFY(!chart.sawCancel);
    callers[1].cancel = true;
    callers[1].thread.join();
    QCOMPARE(callers[1].outcome, QStringLiteral("error: Cancelled"));
    QTRY_VERIFY(chart.sawCancel);

    // A caller after that starts a download of its own rather than join the cancelled one.
    GatedDownload again;
    again.open = true;
    QCOMPARE(coalescer.fetch(Url, again.make(QStringLiteral("new"))), QStringLiteral("new"));
    QCOMPARE(again.started.load(), 1);
}

void TestRequestCoalescer::nothingIsKeptAfterTheEnd()
{
    RequestCoalescer<QString> coalescer;
    int downloads = 0;
    const auto download = [&](const std::atomic<bool> &) { return QString::number(++downloads); };
    QCOMPARE(coalescer.fetch(Url, download), QStringLiteral("1"));
    QCOMPARE(coalescer.fetch(Url, download), QStringLiteral("2"));
    QCOMPARE(coalescer.waiting(Url), 0);
}

void TestRequestCoalescer::destructionCancelsAndJoins()
{
    auto coalescer = std::make_unique<RequestCoalescer<QString>>();
    GatedDownload chart; // never opened: only its cancel flag ends it
    std::vector<Caller> callers(1);
    QVERIFY(startAll(*coalescer, callers, Url, chart.make(QStringLiteral("never"))));
    coalescer.reset();
    QVERIFY(chart.sawCancel);
    callers[0].thread.join();
    QCOMPARE(callers[0].outcome, QStringLiteral("error: Cancelled"));
}

QTEST_GUILESS_MAIN(TestRequestCoalescer)
#include "tst_requestcoalescer.moc"

// A market-chart fetch whose download or reading throws: every failure ends in the status line, and the
// fetch still ends by enabling the button; nothing escapes the worker thread.

#include "chart/getapi.h"

#include <QtTest>
#include <new>

class TestGetApi : public QObject
{
    Q_OBJECT

private slots:
    void failuresEndInTheStatusLine_data();
    void failuresEndInTheStatusLine();
};

void TestGetApi::failuresEndInTheStatusLine_data()
{
    // Picks what the download step throws in the test below.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("out of memory") << 0 << "Not enough memory for the reply";
    QTest::newRow("other std::exception") << 1 << "vector::_M_range_check";
    QTest::newRow("not a std::exception") << 2 << "Unexpected failure";
    QTest::newRow("HTTP error") << 3 << "HTTP/1.1 503 Service Unavailable";
}

// Replaces the steps of a fetch by small functions that record what was called, so no network is
// needed.
void TestGetApi::failuresEndInTheStatusLine()
{
    QFETCH(int, kind);
    QFETCH(QString, message);
    QObject context;
    QStringList errors;
    int replies = 0;
    bool finished = false;
    TGetAPI::Steps steps;
    // Nothing connects to this address, since the download step below throws before using it.
    steps.buildUrl = [] { return QStringLiteral("http://127.0.0.1:9/none"); };
    steps.download = [kind](const QString &, const HttpOptions &) -> QString {
        switch (kind) {
        case 0:
            throw std::bad_alloc();
        case 1:
            throw std::out_of_range("vector::_M_range_check");
        case 2:
            // An int has no what(), so only a catch-all handler can stop it, and the message has
            // to be a fixed one.
            throw 42;
        default:
            throw HttpError(HttpError::Kind::HttpStatus, QStringLiteral("HTTP/1.1 503 Service Unavailable"), 503);
        }
    };
    steps.showError = [&](const QString &text) { errors.append(text); };
    steps.showReply = [&](const ChartReply &, const QString &, std::function<void()> done) {
        ++replies;
        done();
    };
    steps.finished = [&] { finished = true; };
    // The steps write to errors, replies and finished by reference. These are declared before the
    // fetch and so outlive it.
    TGetAPI fetch(&context, std::move(steps));
    // Waits with the event loop running, so that work queued from the worker to this thread can be
    // carried out.
    QTRY_VERIFY(fetch.isDone());
    // Exactly one message: a failure reported twice would fail here too.
    QCOMPARE(errors, QStringList { message });
    QCOMPARE(replies, 0);
    QVERIFY(finished);
}

QTEST_GUILESS_MAIN(TestGetApi)
#include "tst_getapi.moc"

/*
 * Checks the generated sample replies for what a test relying on them needs: point counts, time
 * grid, order, spelling and a mix of unusual names and symbols. Charts are parsed back from their
 * JSON and measured, while coin lists are also compared with the records made from the same
 * arguments. Chart times end at one fixed moment, so results don't depend on the clock. The shape
 * test runs once for each row of its data function, and the other tests stand alone.
 */
#include "support/samplereplies.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTest>

namespace {

// 24 × 60 × 60 × 1000. Unix time starts at midnight, so a time's remainder by this value is the
// time of day in UTC.
constexpr qint64 DayMs = 86400000;
// This is 80123456 ms past midnight, so the last point lies off the daily, hourly and five-minute
// grids and the spacing checks have to leave it out.
constexpr qint64 EndMs = 1700000123456; // 14 Nov 2023, 22:15:23.456 UTC

// A parse error is only logged. The result is then an empty object, and the caller fails on its
// first size check.
QJsonObject parseObject(const QByteArray &json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        qWarning() << error.errorString();
    return doc.object();
}

} // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data fills the rows for
// the slot it is named after.
class TestSampleReplies : public QObject
{
    Q_OBJECT

private slots:
    void marketChartShape_data();
    void marketChartShape();
    void marketChartIsDeterministicAndSpelledLikeTheService();
    void coinListVarietyAndOrder();
    void demoListHoldsTheFavorites();
};

void TestSampleReplies::marketChartShape_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("days");
    QTest::addColumn<qint64>("step"); // 0: evenly spread
    QTest::newRow("1 day, 5 minutes") << SampleReplies::naturalPointCount(1) << 1 << qint64(300000);
    QTest::newRow("90 days, hourly") << SampleReplies::naturalPointCount(90) << 90 << qint64(3600000);
    QTest::newRow("365 days, daily") << SampleReplies::naturalPointCount(365) << 365 << DayMs;
    // Passes only if the ten points keep a day's distance instead of being spread over the year.
    QTest::newRow("fewer than the grid") << 10 << 365 << DayMs;
    // 31536000000 ms over 100000 points is about 315 seconds a point, which is no round step, so
    // only rising times and positive prices are checked.
    QTest::newRow("100,000 points") << 100000 << 365 << qint64(0);
}

void TestSampleReplies::marketChartShape()
{
    QFETCH(int, points);
    QFETCH(int, days);
    QFETCH(qint64, step);

    const QJsonObject chart = parseObject(SampleReplies::marketChart(points, days, 43012.5, 7, EndMs));
    const QJsonArray prices = chart["prices"].toArray();
    QCOMPARE(prices.size(), points);
    QCOMPARE(prices.first()[1].toDouble(), 43012.5);
    QCOMPARE(qint64(prices.last()[0].toDouble()), EndMs);
    for (const char *name : { "market_caps", "total_volumes" }) {
        const QJsonArray other = chart[name].toArray();
        QCOMPARE(other.size(), points);
        // A sample of every 97th point keeps the largest row quick: 1031 comparisons a series for
        // 100000 points.
        for (qsizetype i = 0; i < points; i += 97)
            QCOMPARE(other[i][0], prices[i][0]);
    }

    // Starting from 0 also demands that the first time is positive.
    qint64 previous = 0;
    for (qsizetype i = 0; i < points; ++i) {
        const qint64 t = qint64(prices[i][0].toDouble());
        QVERIFY2(t > previous, qPrintable(QString::number(i)));
        QVERIFY(prices[i][1].toDouble() > 0);
        if (step == DayMs && i < points - 1)
            QCOMPARE(t % DayMs, 0); // daily points sit at 00:00 UTC
        // The first point has no predecessor, and the last one sits at the end time, so neither
        // has a regular gap.
        if (step > 0 && i > 0 && i < points - 1) {
            const qint64 gap = t - previous;
            // A twelfth either way: for 300000 ms the gap must lie between 275000 and 325000.
            QVERIFY2(gap > step - step / 12 && gap < step + step / 12, qPrintable(QString::number(gap)));
        }
        previous = t;
    }
    if (step > 0 && points == SampleReplies::naturalPointCount(days)) {
        const qint64 span = EndMs - qint64(prices.first()[0].toDouble());
        // DayMs makes the product 64 bits wide; 365 days are 31536000000 ms, too many for an int.
        // One step of play either way allows for the grid's rounding: a one-day chart spans over
        // 86100000 and up to 86700000 ms.
        QVERIFY2(span > days * DayMs - step && span <= days * DayMs + step, qPrintable(QString::number(span)));
    }
}

void TestSampleReplies::marketChartIsDeterministicAndSpelledLikeTheService()
{
    const QByteArray a = SampleReplies::marketChart(200, 30, 8.942189806384498e-05, 42, EndMs);
    QCOMPARE(SampleReplies::marketChart(200, 30, 8.942189806384498e-05, 42, EndMs), a);
    QVERIFY(SampleReplies::marketChart(200, 30, 8.942189806384498e-05, 43, EndMs) != a);
    // Looked up in the raw bytes, because a parsed QJsonObject sorts its keys and would hide the
    // order.
    QVERIFY(a.startsWith("{\"prices\":[[")); // compact, members in the service's order
    QVERIFY(a.contains(",8.942189806384498e-05],"));
    QVERIFY(a.indexOf("\"market_caps\":[[") < a.indexOf("\"total_volumes\":[["));
}

void TestSampleReplies::coinListVarietyAndOrder()
{
    const QByteArray json = SampleReplies::coinList(700, 5);
    QCOMPARE(json, SampleReplies::coinList(700, 5));
    // The raw reply must hold the six-character escape. Parsing turns it back into the plain sign,
    // which the loop below looks for.
    QVERIFY(json.contains("\\u0026"));
    QVERIFY(!json.contains('&'));

    const QJsonArray list = QJsonDocument::fromJson(json).array();
    QCOMPARE(list.size(), 700);
    const QList<SampleReplies::Coin> records = SampleReplies::coinRecords(700, 5);
    QSet<QString> ids;
    QString previousKey;
    bool comma = false, apostrophe = false, ampersand = false, nonAscii = false, emoji = false, emptySymbol = false,
         spacedSymbol = false, spacedId = false;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QJsonObject coin = list[i].toObject();
        const QString id = coin["id"].toString(), name = coin["name"].toString(), symbol = coin["symbol"].toString();
        QCOMPARE(id, records[i].id);
        QCOMPARE(name, records[i].name);
        QVERIFY2(!ids.contains(id), qPrintable(id));
        ids.insert(id);
        const QString key = QString(id).remove('-');
        // Equal keys are allowed, since different ids such as a-b and ab give the same key.
        QVERIFY2(previousKey <= key, qPrintable(id)); // by id, hyphens ignored
        previousKey = key;
        comma |= name.contains(',');
        apostrophe |= name.contains('\'');
        ampersand |= name.contains('&');
        // The rocket is stored as two surrogates. Leaving those out means an emoji alone can't
        // pass for an accented or foreign letter.
        nonAscii
            |= std::any_of(name.begin(), name.end(), [](QChar c) { return c.unicode() > 0x7F && !c.isSurrogate(); });
        emoji |= name.contains(QString::fromUtf8("🚀"));
        emptySymbol |= symbol.isEmpty();
        spacedSymbol |= symbol.contains(' ');
        spacedId |= id.contains(' ');
    }
    QVERIFY(comma && apostrophe && ampersand && nonAscii && emoji && emptySymbol && spacedSymbol && spacedId);
}

void TestSampleReplies::demoListHoldsTheFavorites()
{
    const QList<SampleReplies::Coin> all = SampleReplies::demoCoinRecords();
    QVERIFY(all.size() > 16900 && all.size() <= 17000);
    const QList<SampleReplies::Coin> favorites = SampleReplies::defaultFavorites();
    QCOMPARE(favorites.size(), 13);
    for (const SampleReplies::Coin &f : favorites) {
        const auto it
            = std::find_if(all.begin(), all.end(), [&](const SampleReplies::Coin &c) { return c.id == f.id; });
        // A failed check returns from the test, so the iterator is dereferenced only when the coin
        // was found.
        QVERIFY2(it != all.end(), qPrintable(f.id));
        QCOMPARE(it->name, f.name);
        QCOMPARE(it->symbol, f.symbol);
    }
    const QByteArray json = SampleReplies::demoCoinList();
    // With 16901 to 17000 coins, these bounds mean roughly 47 to 148 bytes a coin.
    QVERIFY2(json.size() > 800000 && json.size() < 2500000, qPrintable(QString::number(json.size())));
}

QTEST_GUILESS_MAIN(TestSampleReplies)
#include "tst_samplereplies.moc"

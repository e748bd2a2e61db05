// The work done beside the first window's building: the stored chart read ahead is only ever the asked query's, and
// the window's icon takes the pictures drawn ahead.

#include "app/startupwork.h"
#include "chart/chartreader.h"
#include "support/samplereplies.h"
#include "widgets/icons.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

const ChartQueryKey Year { QStringLiteral("bitcoin"), QStringLiteral("usd"), QStringLiteral("365") };
const ChartQueryKey Month { QStringLiteral("solana"), QStringLiteral("eur"), QStringLiteral("30") };

// The number of prices of a stored chart; -1 for none.
qsizetype PricesOf(const std::optional<StoredChart> &stored)
{
    return stored ? qsizetype(stored->reply.priceX.size()) : -1;
}

} // namespace

class TestStartupWork : public QObject
{
    Q_OBJECT

private slots:
    void storedChartIsTheAskedQuerys_data()
    {
        QTest::addColumn<bool>("readAhead");
        QTest::addRow("read ahead for the year") << true;
        QTest::addRow("nothing read ahead") << false;
    }

    void storedChartIsTheAskedQuerys()
    {
        QFETCH(bool, readAhead);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        ChartStore store(dir.path() + u'/');
        const QDateTime fetched(QDate(2026, 12, 1), QTime(10, 0), Qt::UTC);
        QVERIFY(store.putChart(Year,
            ReadChartReply(QString::fromLatin1(SampleReplies::marketChart(120, 365, 43000, 5, 1765000000000))),
            fetched));
        QVERIFY(store.putChart(Month,
            ReadChartReply(QString::fromLatin1(SampleReplies::marketChart(45, 30, 100, 3, 1765000000000))), fetched));

        StartupWork work(store, readAhead ? std::optional(Year) : std::nullopt);
        // Another selection than the one read ahead reads its own chart, and the read ahead is kept for its query.
        QCOMPARE(PricesOf(work.storedChart(Month)), 45);
        QCOMPARE(PricesOf(work.storedChart(Year)), 120);
        // Taken once; asked again, the store is read again.
        QCOMPARE(PricesOf(work.storedChart(Year)), 120);
        QCOMPARE(
            PricesOf(work.storedChart({ QStringLiteral("bitcoin"), QStringLiteral("usd"), QStringLiteral("1") })), -1);
    }

    void windowIconTakesThePicturesDrawnAhead()
    {
        const QList<QImage> drawn = DrawSvgImages(QStringLiteral(":/icons/app.svg"), { 16, 32 }, Qt::black);
        QCOMPARE(drawn.size(), 2);
        QCOMPARE(drawn[0].size(), QSize(16, 16));
        QCOMPARE(drawn[1].size(), QSize(32, 32));
        QVERIFY(qAlpha(drawn[1].pixel(16, 16)) > 0); // the drawing covers its middle
        QVERIFY(DrawSvgImages(QStringLiteral(":/icons/missing.svg"), { 16 }, Qt::black).isEmpty());

        // A picture added for a size is the icon's picture of that size; other sizes are still drawn.
        QIcon icon = ProgramIcon(QStringLiteral("app"));
        QImage red(16, 16, QImage::Format_ARGB32_Premultiplied);
        red.fill(Qt::red);
        icon.addPixmap(QPixmap::fromImage(red));
        QCOMPARE(icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), red);
        QCOMPARE(icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), drawn[1]);
    }
};

QTEST_MAIN(TestStartupWork)
#include "tst_startupwork.moc"

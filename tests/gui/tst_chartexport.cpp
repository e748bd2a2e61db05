// The hover read-out and the File menu's exports of the main window.

#include "appfixture.h"
#include "chart/view/chartview.h"
#include "support/testfiles.h"

#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QToolTip>
#include <QtTest>

namespace {

const QString ChartPath = QStringLiteral("/api/v3/coins/bitcoin/market_chart");
constexpr qint64 Nov14Midnight = 1699920000000; // 14 Nov 2023 00:00:00 UTC
constexpr qint64 Nov14Evening = 1700000000000; // 14 Nov 2023 22:13:20 UTC

} // namespace

class TestChartExport : public QObject
{
    Q_OBJECT

private:
    AppFixture f;

    std::unique_ptr<TAppForm> loadedForm(const QByteArray &reply, const LocaleFormats &locale = LocaleFormats::enUS())
    {
        return f.chartedForm(ChartPath, reply, locale);
    }

private slots:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void hoverReadOut()
    {
        auto form = loadedForm(ChartReplyJson(
            { { Nov14Midnight, 43000.0 }, { Nov14Evening, 37261.55 }, { Nov14Evening + 86400000, 36000.0 } }));
        QVERIFY(form);
        const QPoint onPoint = ui(form).Chart1->pointPosition(1).toPoint();
        form->Chart1MouseMove(onPoint);
        QVERIFY(ui(form).Chart1->toolTipEnabled());
        QCOMPARE(ui(form).Chart1->toolTipText(), QStringLiteral("11/14/2023 10:13:20 PM\r37,261.55 USD"));

        form->Chart1MouseMove(ui(form).Chart1->pointPosition(0).toPoint());
        QCOMPARE(ui(form).Chart1->toolTipText(), QStringLiteral("11/14/2023\r43,000.00 USD"));

        // As the pointer rests on a point, the tooltip says the read-out's zone under its two lines.
        QTest::mouseMove(ui(form).Chart1, onPoint);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QStringLiteral("11/14/2023 10:13:20 PM\n37,261.55 USD\nTime in UTC"));

        const QRect plot = ui(form).Chart1->plotRect();
        form->Chart1MouseMove(QPoint(plot.center().x(), plot.top() + 1));
        QVERIFY(!ui(form).Chart1->toolTipEnabled());

        // A move over the market-cap chart shows nothing there.
        emit ui(form).Chart2->mouseMoved(QPoint(5, 5));
        QVERIFY(!ui(form).Chart1->toolTipEnabled());
    }

    void priceCsv_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("german");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("en_US") << ChartReplyJson({ { Nov14Midnight, 43000.0 }, { Nov14Evening, 37261.55 } }) << false
                               << QByteArray("11/14/2023,43000\r\n11/14/2023 10:13:20 PM,37261.55\r\n");
        QTest::newRow("small prices")
            << ChartReplyJson({ { Nov14Midnight, 0.0001 }, { Nov14Midnight + 1000, 0.00009 },
                   { Nov14Midnight + 2000, 0.0000012 } })
            << false
            << QByteArray("11/14/2023,0.0001\r\n11/14/2023 12:00:01 AM,9E-5\r\n11/14/2023 12:00:02 AM,1.2E-6\r\n");
        QTest::newRow("decimal comma is quoted")
            << ChartReplyJson({ { Nov14Evening, 0.5 }, { Nov14Evening + 1000, 12.25 } }) << true
            << QByteArray("14.11.2023 22:13:20,\"0,5\"\r\n14.11.2023 22:13:21,\"12,25\"\r\n");
    }

    void priceCsv()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, german);
        QFETCH(QByteArray, bytes);
        auto form = loadedForm(reply, german ? LocaleFormats::deDE() : LocaleFormats::enUS());
        QVERIFY(form);
        const QString path = f.folder + QStringLiteral("prices.csv");
        Dialogs::setNextSaveFileName(path);
        ui(form).SaveasCSV1->trigger();
        QCOMPARE(ReadFileBytes(path), bytes);
        const Dialogs::Shown shown = Dialogs::takeShown().last();
        QCOMPARE(shown.text, QStringLiteral("CSV File (*.csv)|*.csv"));
    }

    void emptySeriesGivesAnEmptyFile()
    {
        auto form = f.makeForm(false);
        const QString path = f.folder + QStringLiteral("empty.csv");
        Dialogs::setNextSaveFileName(path);
        ui(form).SaveasCSV1->trigger();
        QCOMPARE(ReadFileBytes(path), QByteArray());
    }

    void cancelledDialogWritesNothing()
    {
        auto form = f.makeForm(false);
        Dialogs::setNextSaveFileName(QString());
        ui(form).SaveasCSV1->trigger();
        Dialogs::setNextSaveFileName(QString());
        ui(form).SaveasBMP1->trigger();
        // Nor does the picture taken for it write the window's placement.
        QCOMPARE(QDir(f.folder).entryList(QDir::Files), QStringList { QStringLiteral("endpoints.ini") });
    }

    void pictures()
    {
        auto form = loadedForm(ChartReplyJson({ { Nov14Midnight, 43000.0 }, { Nov14Evening, 37261.55 } }));
        QVERIFY(form);
        QCOMPARE(ui(form).PanelCharts->size(), QSize(712, 355));

        const QString bmp = f.folder + QStringLiteral("chart.bmp");
        Dialogs::setNextSaveFileName(bmp);
        ui(form).SaveasBMP1->trigger();
        QCOMPARE(QImage(bmp).size(), QSize(712, 355));
        QCOMPARE(Dialogs::takeShown().last().text, QStringLiteral("Bitmap Image File (*.bmp)|*.bmp"));

        // The JPEG dialog starts in the BMP's folder with a name of what the chart shows, and the JPEG filter.
        const QString jpg = f.folder + QStringLiteral("chart.jpg");
        Dialogs::setNextSaveFileName(jpg);
        ui(form).SaveasJPEG1->trigger();
        const Dialogs::Shown shown = Dialogs::takeShown().last();
        QCOMPARE(shown.proposed, f.folder + QStringLiteral("bitcoin-usd-365d.jpg"));
        QCOMPARE(shown.text, QStringLiteral("JPEG Image File  (*.jpg)|*.jpg"));
        const QByteArray jpeg = ReadFileBytes(jpg);
        QVERIFY(jpeg.startsWith("\xFF\xD8"));
        QVERIFY2(jpeg.contains("\xFF\xC0"), "baseline frame header");
        QVERIFY2(!jpeg.contains("\xFF\xC2"), "no progressive frame");
        QCOMPARE(QImage(jpg).size(), QSize(712, 355));

        // Without the market-cap chart the price chart fills the same picture.
        ui(form).MarketCapitalization1->trigger();
        QTRY_COMPARE(ui(form).Chart1->height(), 355);
        Dialogs::setNextSaveFileName(bmp);
        ui(form).SaveasBMP1->trigger();
        QCOMPARE(QImage(bmp).size(), QSize(712, 355));
    }

    void unwritablePathShowsTheReason()
    {
        auto form = loadedForm(ChartReplyJson({ { Nov14Evening, 1.0 } }));
        QVERIFY(form);
        const QString title = ui(form).Chart1->title();
        Dialogs::takeShown();
        const QString path = f.folder + QStringLiteral("no/such/folder/prices.csv");
        Dialogs::setNextSaveFileName(path);
        Dialogs::setNextMessageAnswer(QMessageBox::Ok);
        ui(form).SaveasCSV1->trigger();
        const QList<Dialogs::Shown> shown = Dialogs::takeShown();
        QCOMPARE(shown.size(), 2);
        QVERIFY2(shown[1].text.contains(QLatin1String("No such file or directory")), qPrintable(shown[1].text));
        QVERIFY(!QFile::exists(path));
        QCOMPARE(ui(form).Chart1->title(), title);

        Dialogs::setNextSaveFileName(f.folder + QStringLiteral("no/such/folder/chart.jpg"));
        Dialogs::setNextMessageAnswer(QMessageBox::Ok);
        ui(form).SaveasJPEG1->trigger();
        QVERIFY(Dialogs::takeShown().last().text.contains(QLatin1String("No such file or directory")));
    }
};

QTEST_MAIN(TestChartExport)
#include "tst_chartexport.moc"

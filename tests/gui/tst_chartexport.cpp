// The hover read-out and the File menu's exports of the main window, the SVG with any coin name.

#include "appfixture.h"
#include "chart/view/chartview.h"
#include "support/testfiles.h"

#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QToolTip>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

const QString ChartPath = QStringLiteral("/api/v3/coins/bitcoin/market_chart");
// At midnight the date is written without a time, so pairing this moment with the evening one
// covers both ways of writing a date.
constexpr qint64 Nov14Midnight = 1699920000000; // 14 Nov 2023 00:00:00 UTC
constexpr qint64 Nov14Evening = 1700000000000; // 14 Nov 2023 22:13:20 UTC

} // namespace

// Each test drives the main window as a user would: it loads a chart from a made-up reply, sets
// the answer the next dialog will give, triggers a menu action, then compares the file or tooltip
// with exact expected values. The answer has to be set before the action is triggered. Dialogs
// records what was shown, and takeShown hands that record over. The fixture is set up and torn
// down around each test and each data row, so no file or dialog carries over.
class TestChartExport : public QObject
{
    Q_OBJECT

private:
    AppFixture f;

    // Callers check the returned pointer before using the form, so a chart that failed to load
    // ends the test there.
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
        // The point's exact position is rounded to a whole pixel, as a real pointer would give it.
        const QPoint onPoint = ui(form).Chart1->pointPosition(1).toPoint();
        form->Chart1MouseMove(onPoint);
        QVERIFY(ui(form).Chart1->toolTipEnabled());
        // The stored text parts its two lines with a carriage return, while the tooltip shown
        // further down has a line feed there.
        QCOMPARE(ui(form).Chart1->toolTipText(), QStringLiteral("11/14/2023 10:13:20 PM\r37,261.55 USD"));

        form->Chart1MouseMove(ui(form).Chart1->pointPosition(0).toPoint());
        QCOMPARE(ui(form).Chart1->toolTipText(), QStringLiteral("11/14/2023\r43,000.00 USD"));

        // As the pointer rests on a point, the tooltip says the read-out's zone under its two lines.
        QTest::mouseMove(ui(form).Chart1, onPoint);
        // The tooltip appears only after the event loop has run for a while, so this waits instead
        // of checking once.
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), QStringLiteral("11/14/2023 10:13:20 PM\n37,261.55 USD\nTime in UTC"));

        const QRect plot = ui(form).Chart1->plotRect();
        // The middle point lies nearly under the plot's centre (80,000 of 166,400 seconds along),
        // but its price is in the lowest fifth of the 36,000 to 43,000 range. Only the distance in
        // height can tell that the pointer is off it.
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
        // Prices go out bare, 43000 and not the read-out's 43,000.00, and each row ends in CR LF,
        // the last one included.
        QTest::newRow("en_US") << ChartReplyJson({ { Nov14Midnight, 43000.0 }, { Nov14Evening, 37261.55 } }) << false
                               << QByteArray("11/14/2023,43000\r\n11/14/2023 10:13:20 PM,37261.55\r\n");
        // 0.0001 is still written plainly, while 0.00009 becomes 9E-5. A single second past
        // midnight is enough to bring the time back.
        QTest::newRow("small prices")
            << ChartReplyJson({ { Nov14Midnight, 0.0001 }, { Nov14Midnight + 1000, 0.00009 },
                   { Nov14Midnight + 2000, 0.0000012 } })
            << false
            << QByteArray("11/14/2023,0.0001\r\n11/14/2023 12:00:01 AM,9E-5\r\n11/14/2023 12:00:02 AM,1.2E-6\r\n");
        // The German decimal comma is also the field separator, so 0,5 unquoted would read as two
        // fields.
        QTest::newRow("decimal comma is quoted")
            << ChartReplyJson({ { Nov14Evening, 0.5 }, { Nov14Evening + 1000, 12.25 } }) << true
            << QByteArray("14.11.2023 22:13:20,\"0,5\"\r\n14.11.2023 22:13:21,\"12,25\"\r\n");
        // Times no date can be written for are not in the chart, so not in the file.
        QTest::newRow("times out of range")
            << QByteArray("{\"prices\":[[1e30,5],[1699920000000,43000],[9.2e18,6],[-1,7]]}") << false
            << QByteArray("11/14/2023,43000\r\n");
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

    // With no points the file has no header and no line ending either.
    void emptySeriesGivesAnEmptyFile()
    {
        auto form = f.makeForm(false);
        const QString path = f.folder + QStringLiteral("empty.csv");
        Dialogs::setNextSaveFileName(path);
        ui(form).SaveasCSV1->trigger();
        QCOMPARE(ReadFileBytes(path), QByteArray());
    }

    // A null file name plays the cancelled dialog. It is set again before the second export, as
    // each setting answers the next dialog.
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
        // Reading the file back also proves that it decodes, since an image that fails to load has
        // size 0 by 0.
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
        // FF C0 marks a baseline frame and FF C2 a progressive one. Compressed pixel data can't
        // imitate either, because an FF byte there is followed by 00 or a restart marker.
        QVERIFY2(!jpeg.contains("\xFF\xC2"), "no progressive frame");
        QCOMPARE(QImage(jpg).size(), QSize(712, 355));

        // Without the market-cap chart the price chart fills the same picture.
        ui(form).MarketCapitalization1->trigger();
        // The layout gives the price chart the freed height in the event loop, so the picture must
        // wait for it.
        QTRY_COMPARE(ui(form).Chart1->height(), 355);
        Dialogs::setNextSaveFileName(bmp);
        ui(form).SaveasBMP1->trigger();
        QCOMPARE(QImage(bmp).size(), QSize(712, 355));
    }

    // The coin's name reaches the SVG as its title and in the legend: whatever it holds, the file reads as XML to
    // its end, with the name as text (less what XML can't hold) and nothing of it as markup.
    void svgHoldsAnyNameAsText_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::newRow("markup") << "</title><script>alert(1)</script><title>"
                                << "</title><script>alert(1)</script><title>";
        QTest::newRow("end of a CDATA section") << "a]]>b"
                                                << "a]]>b";
        QTest::newRow("entities and quotes") << "&amp; &#x41; \"q\" 'a' <b>"
                                             << "&amp; &#x41; \"q\" 'a' <b>";
        // The literal is split after \x01 because B and e are hex digits and would be read into
        // the escape. Only the escape byte of the colour sequence is dropped; its printable rest,
        // [31m, stays.
        QTest::newRow("control characters") << "\x01"
                                               "Bell\x07 \x1b[31mRed"
                                            << "Bell [31mRed";
        // The length of 8 is given because reading would otherwise stop at the NUL after three
        // characters.
        QTest::newRow("nul") << QString::fromUtf16(u"Nul\0Coin", 8) << "NulCoin";
        QTest::newRow("non-characters") << QStringLiteral("A\uFFFEB\uFFFF") << "AB";
        // The fifth unit is the first half of a surrogate pair with no second half, which encodes
        // no character.
        QTest::newRow("lone surrogate") << QString::fromUtf16(u"Half\xD83D", 5) << "Half";
        // An XML reader turns a literal CR LF into a lone LF, so the CR survives only if it is
        // written as a character reference.
        QTest::newRow("line breaks and a tab") << "Two\r\nLines\tTab"
                                               << "Two\r\nLines\tTab";
        QTest::newRow("emoji") << QStringLiteral("Moon \U0001F680") << QStringLiteral("Moon \U0001F680");
    }

    void svgHoldsAnyNameAsText()
    {
        QFETCH(QString, name);
        QFETCH(QString, title);
        auto form = loadedForm(ChartReplyJson({ { Nov14Midnight, 43000.0 }, { Nov14Evening, 37261.55 } }));
        QVERIFY(form);
        ChartView *chart = ui(form).Chart1;
        // The name is set on the chart directly, in both places the export takes it from.
        chart->setTitle(name);
        chart->setSeriesName(name);
        const QString path = f.folder + QStringLiteral("chart.svg");
        Dialogs::setNextSaveFileName(path);
        form->findChild<QAction *>(QStringLiteral("SaveasSVG1"))->trigger();

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QXmlStreamReader svg(&file);
        QStringList titles, elements;
        // The loop also ends at the first XML error, which is why the error is checked after it.
        while (!svg.atEnd()) {
            if (svg.readNext() != QXmlStreamReader::StartElement)
                continue;
            elements.append(svg.name().toString());
            // readElementText moves on to the title's end tag and raises an error on a child
            // element, so markup leaking into the title can't pass as text.
            if (svg.name() == QLatin1String("title"))
                titles.append(svg.readElementText());
        }
        QVERIFY2(!svg.hasError(), qPrintable(svg.errorString()));
        // The list must hold exactly one title, so a name that closed the element and opened
        // another would show up here.
        QCOMPARE(titles, QStringList { title });
        QVERIFY2(!elements.contains(QLatin1String("script")), qPrintable(elements.join(u' ')));
    }

    void unwritablePathShowsTheReason()
    {
        auto form = loadedForm(ChartReplyJson({ { Nov14Evening, 1.0 } }));
        QVERIFY(form);
        const QString title = ui(form).Chart1->title();
        // Clears what was recorded while the form loaded, so the count below covers this export
        // alone.
        Dialogs::takeShown();
        const QString path = f.folder + QStringLiteral("no/such/folder/prices.csv");
        Dialogs::setNextSaveFileName(path);
        Dialogs::setNextMessageAnswer(QMessageBox::Ok);
        ui(form).SaveasCSV1->trigger();
        const QList<Dialogs::Shown> shown = Dialogs::takeShown();
        // The first entry is the save dialog, the second the message with the reason.
        QCOMPARE(shown.size(), 2);
        QVERIFY2(shown[1].text.contains(QLatin1String("No such file or directory")), qPrintable(shown[1].text));
        QVERIFY(!QFile::exists(path));
        // A failed export reports in its message only and leaves the chart's title as it was.
        QCOMPARE(ui(form).Chart1->title(), title);

        Dialogs::setNextSaveFileName(f.folder + QStringLiteral("no/such/folder/chart.jpg"));
        Dialogs::setNextMessageAnswer(QMessageBox::Ok);
        ui(form).SaveasJPEG1->trigger();
        QVERIFY(Dialogs::takeShown().last().text.contains(QLatin1String("No such file or directory")));
    }
};

QTEST_MAIN(TestChartExport)
#include "tst_chartexport.moc"

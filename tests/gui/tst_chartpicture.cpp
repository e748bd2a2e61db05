// The price and market-cap charts of a fixed reply, in both looks, against a stored reference picture: the
// chart-reading options at their defaults (crosshair on but not hovering, the others off) leave the picture as
// it was. When a change of the picture is deliberate, run
//     PRICELUME_UPDATE_REFERENCE=1 build/tests/tst_chartpicture
// to rewrite tests/data/chartpicture.png, look at it, and commit it. On a mismatch the picture drawn and a map
// of the differing pixels are saved beside the test's working folder (the paths are printed).
#include "app/theme.h"
#include "chart/chartreader.h"
#include "chart/view/chartview.h"
#include "core/localeformats.h"

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

namespace {

constexpr int kWidth = 560;
constexpr int kPriceHeight = 280;
constexpr int kCapHeight = 57; // the main window's market-cap chart
constexpr int kLabelBand = 30;

// Qt's raster engine picks its blending and gradient routines by the processor (SSE2, SSSE3, AVX2), and they
// round a colour channel differently by one, rarely two. A change of the picture moves whole lines and areas by
// far more, so a channel may differ by this much and no more.
constexpr int kChannelTolerance = 2;

QString dataPath(const QString &name)
{
    return QStringLiteral(PRICELUME_TEST_DATA "/") + name;
}

// The two charts set up as the main window sets them up, in one look, drawn into one picture.
QImage drawCharts(const ChartReply &reply, bool dark)
{
    QWidget panel;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    panel.setFont(font);
    // The light look takes the desktop's palette: a fixed one here, as Fusion's light palette has it
    QPalette palette;
    palette.setColor(QPalette::Window, dark ? QColor(0x2b, 0x30, 0x38) : QColor(0xef, 0xef, 0xef));
    palette.setColor(QPalette::Base, dark ? QColor(0x23, 0x27, 0x2e) : QColor(Qt::white));
    panel.setPalette(palette);
    auto *column = new QVBoxLayout(&panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *price = new ChartView(&panel);
    price->setSeriesKind(ChartView::SeriesKind::Line);
    price->setMarginsPercent(2, 1);
    auto *cap = new ChartView(&panel);
    cap->setSeriesKind(ChartView::SeriesKind::Area);
    cap->setTitleVisible(false);
    cap->setPointsVisible(false);
    cap->setAxisMinimumZero(true);
    cap->setAxisLabelsVisible(false);
    cap->setMarginsPercent(1, 2);
    cap->setAreaColor(QColor(128, 128, 128));
    cap->setFixedHeight(kCapHeight);
    column->addWidget(price, 1);
    column->addWidget(cap, 0);
    QObject::connect(price, &ChartView::labelBandChanged, cap, &ChartView::setMinimumLabelBand);

    const ChartLook look = ChartLookFor(dark);
    const ChartGradient priceGradient = PriceChartGradient(), capGradient = MarketCapChartGradient();
    price->setBackgroundGradient(look.gradient, priceGradient.start, priceGradient.middle, priceGradient.end);
    cap->setBackgroundGradient(look.gradient, capGradient.start, capGradient.middle, capGradient.end);
    price->setAxisLabelColor(look.labelColor);
    cap->setAxisLabelColor(look.labelColor);
    price->setLineGradient(look.lineStart, look.lineEnd);

    price->setLeftAxisLabelSize(kLabelBand);
    cap->setLeftAxisLabelSize(kLabelBand);
    price->setPoints(reply.priceX, reply.priceY);
    price->setTitle(
        ChartTitle(QStringLiteral("Bitcoin (btc)"), reply.lastPriceText, QStringLiteral("USD"), LocaleFormats::enUS()));
    cap->setPoints(reply.capX, reply.capY);

    panel.resize(kWidth, kPriceHeight + kCapHeight);
    panel.show();
    column->activate();
    // The first paint tells the market-cap chart the price chart's band; the second is the settled picture
    QImage image(panel.size(), QImage::Format_RGB32);
    panel.render(&image);
    panel.render(&image);
    return image;
}

} // namespace

class TestChartPicture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void defaultsDrawTheStoredPicture();
};

void TestChartPicture::initTestCase()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    QVERIFY2(QFontInfo(font).family() == u"DejaVu Sans",
        "the reference picture is drawn in DejaVu Sans (Debian package fonts-dejavu-core)");
}

void TestChartPicture::defaultsDrawTheStoredPicture()
{
    QFile file(dataPath(QStringLiteral("marketchart-365.json")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const ChartReply reply = ReadChartReply(file.readAll());
    QCOMPARE(reply.status, ChartReply::Status::Read);
    QVERIFY(reply.pricesComplete && reply.marketCapsComplete);

    // Dark on the left, light on the right
    const QImage dark = drawCharts(reply, true), light = drawCharts(reply, false);
    QImage picture(dark.width() + light.width(), dark.height(), QImage::Format_RGB32);
    {
        QPainter p(&picture);
        p.drawImage(0, 0, dark);
        p.drawImage(dark.width(), 0, light);
    }

    const QString referencePath = dataPath(QStringLiteral("chartpicture.png"));
    if (qEnvironmentVariableIntValue("PRICELUME_UPDATE_REFERENCE") == 1) {
        QVERIFY(picture.save(referencePath));
        qInfo("reference picture rewritten: %s", qPrintable(referencePath));
        return;
    }
    const QImage reference = QImage(referencePath).convertToFormat(QImage::Format_RGB32);
    QVERIFY2(!reference.isNull(), qPrintable(QStringLiteral("no reference picture at ") + referencePath));
    QCOMPARE(picture.size(), reference.size());

    QImage differences(picture.size(), QImage::Format_RGB32);
    differences.fill(Qt::black);
    int differing = 0, worst = 0;
    QPoint first;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb a = picture.pixel(x, y), b = reference.pixel(x, y);
            const int channel = std::max(
                { std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b)) });
            if (channel > kChannelTolerance) {
                if (differing++ == 0)
                    first = QPoint(x, y);
                differences.setPixel(x, y, qRgb(255, 0, 0));
            }
            worst = std::max(worst, channel);
        }
    }
    if (differing > 0) {
        const QString actualPath = QDir::current().filePath(QStringLiteral("chartpicture-actual.png"));
        const QString mapPath = QDir::current().filePath(QStringLiteral("chartpicture-differences.png"));
        picture.save(actualPath);
        differences.save(mapPath);
        QFAIL(qPrintable(QStringLiteral("%1 pixels differ from the reference (first at %2,%3; largest channel "
                                        "difference %4); drawn: %5, differences: %6. If the change is deliberate, "
                                        "rewrite the reference with PRICELUME_UPDATE_REFERENCE=1.")
                             .arg(differing)
                             .arg(first.x())
                             .arg(first.y())
                             .arg(worst)
                             .arg(actualPath, mapPath)));
    }
}

QTEST_MAIN(TestChartPicture)
#include "tst_chartpicture.moc"

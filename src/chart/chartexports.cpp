/*
 * Turns what the charts show into files or a clipboard image, reading everything through the
 * callbacks and widgets in m_source at the moment of each export. The bitmap formats are grabbed
 * from the panel, encoded in memory by writePicture() and then stored by saveBytes(), where the
 * CSV and SVG bytes also end up. A failure to encode or to store is reported in the same error
 * box, and an empty path from the save dialog ends an export silently.
 */
#include "chartexports.h"

#include "chart/formatprice.h"
#include "chart/pricecsv.h"
#include "chart/view/chartsvg.h"
#include "chart/view/chartview.h"
#include "core/messagetext.h"
#include "core/savefile.h"
#include "core/savelocation.h"
#include "widgets/dialogs.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QImageWriter>

#include <algorithm>

ChartExports::ChartExports(Source source, LocaleFormats locale, QObject *parent)
    : QObject(parent)
    , m_source(std::move(source))
    , m_locale(std::move(locale))
{ }

QString ChartExports::fileName(const QString &suffix) const
{
    return PartsFileName(m_source.nameParts(), suffix);
}

void ChartExports::SaveasCSV1Click()
{
    // Unlike the pictures, the series is fetched after the dialog closes, so the file holds the
    // prices current at that moment.
    const QString path = Dialogs::saveFileName(m_source.window, fileName(QStringLiteral("csv")),
        QStringLiteral("CSV File (*.csv)|*.csv"), QStringLiteral("csv"));
    if (path.isEmpty())
        return;
    // The file holds the rounded prices, whatever the chart shows.
    const auto [xs, shownYs] = m_source.prices();
    // prices() hands out references to const vectors, so rounding needs a copy of its own.
    std::vector<double> ys = shownYs;
    // Without full precision the shown prices are already rounded and go out as they are.
    if (m_source.fullPrecision())
        std::transform(ys.begin(), ys.end(), ys.begin(), [](double y) { return RoundedPrice(y); });
    saveBytes(path, PriceCsv(xs, ys, m_locale));
}

void ChartExports::saveBytes(const QString &path, const QByteArray &bytes)
{
    QString error;
    if (!SaveFileAtomically(path, bytes, &error))
        showWriteError(path, error);
}

void ChartExports::showWriteError(const QString &path, const QString &reason)
{
    Dialogs::message(m_source.window, QMessageBox::Critical, m_productName, WriteFailureText(path, reason));
}

// Encoding into memory first means that a failed encoding never touches an existing file at path.
// A negative quality keeps the writer's default, while 0 is passed on as a real setting.
void ChartExports::writePicture(const QImage &image, const QString &path, const char *format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0)
        writer.setQuality(quality);
    // Baseline, not progressive.
    writer.setProgressiveScanWrite(false);
    if (!writer.write(image)) {
        showWriteError(path, writer.errorString());
        return;
    }
    saveBytes(path, bytes);
}

void ChartExports::exportPicture(
    const QImage &picture, const QString &suffix, const QString &filter, const char *format, int quality)
{
    const QString path = Dialogs::saveFileName(m_source.window, fileName(suffix), filter, suffix);
    if (path.isEmpty())
        return;
    writePicture(picture, path, format, quality);
}

void ChartExports::SaveasBMP1Click()
{
    exportPicture(m_source.chartsPanel->grab().toImage(), QStringLiteral("bmp"),
        QStringLiteral("Bitmap Image File (*.bmp)|*.bmp"), "BMP", -1);
}

void ChartExports::SaveasJPEG1Click()
{
    // JPEG has no alpha channel, so the image is converted to an opaque format before encoding.
    exportPicture(m_source.chartsPanel->grab().toImage().convertToFormat(QImage::Format_RGB32), QStringLiteral("jpg"),
        QStringLiteral("JPEG Image File  (*.jpg)|*.jpg"), "JPEG", 90);
}

void ChartExports::SaveasPNG1Click()
{
    exportPicture(m_source.chartsPanel->grab().toImage(), QStringLiteral("png"),
        QStringLiteral("PNG Image File (*.png)|*.png"), "PNG", -1);
}

void ChartExports::CopyChart1Click()
{
    // The panel holds the price chart and, when it is shown, the lower chart.
    QApplication::clipboard()->setImage(m_source.chartsPanel->grab().toImage());
}

QByteArray ChartExports::chartsSvg() const
{
    return ChartsSvg(m_source.chartsPanel, { m_source.priceChart, m_source.lowerChart }, m_source.priceChart->title());
}

void ChartExports::SaveasSVG1Click()
{
    // Drawn before the dialog opens, so a refresh arriving while the user picks a name does not
    // change what is saved.
    const QByteArray svg = chartsSvg();
    const QString path = Dialogs::saveFileName(m_source.window, fileName(QStringLiteral("svg")),
        QStringLiteral("SVG Image File (*.svg)|*.svg"), QStringLiteral("svg"));
    if (path.isEmpty())
        return;
    saveBytes(path, svg);
}

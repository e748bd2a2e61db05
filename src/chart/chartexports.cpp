#include "chartexports.h"

#include "chart/formatprice.h"
#include "chart/pricecsv.h"
#include "chart/view/chartview.h"
#include "core/messagetext.h"
#include "core/savefile.h"
#include "core/savelocation.h"
#include "widgets/dialogs.h"

#include <QBuffer>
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
    const QString path = Dialogs::saveFileName(m_source.window, fileName(QStringLiteral("csv")),
        QStringLiteral("CSV File (*.csv)|*.csv"), QStringLiteral("csv"));
    if (path.isEmpty())
        return;
    // The file holds the rounded prices, whatever the chart shows.
    std::vector<double> ys = m_source.priceChart->yValues();
    if (m_source.fullPrecision())
        std::transform(ys.begin(), ys.end(), ys.begin(), [](double y) { return RoundedPrice(y); });
    const QByteArray bytes = PriceCsv(m_source.priceChart->xValues(), ys, m_locale);
    QString error;
    if (!SaveFileAtomically(path, bytes, &error))
        showWriteError(path, error);
}

void ChartExports::showWriteError(const QString &path, const QString &reason)
{
    Dialogs::message(m_source.window, QMessageBox::Critical, m_productName, WriteFailureText(path, reason));
}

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
    QString error;
    if (!SaveFileAtomically(path, bytes, &error))
        showWriteError(path, error);
}

void ChartExports::SaveasBMP1Click()
{
    // The picture is taken before the dialog opens, so the dialog is never in it.
    const QImage picture = m_source.chartsPanel->grab().toImage();
    const QString path = Dialogs::saveFileName(m_source.window, fileName(QStringLiteral("bmp")),
        QStringLiteral("Bitmap Image File (*.bmp)|*.bmp"), QStringLiteral("bmp"));
    if (path.isEmpty())
        return;
    writePicture(picture, path, "BMP", -1);
}

void ChartExports::SaveasJPEG1Click()
{
    const QImage picture = m_source.chartsPanel->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QString path = Dialogs::saveFileName(m_source.window, fileName(QStringLiteral("jpg")),
        QStringLiteral("JPEG Image File  (*.jpg)|*.jpg"), QStringLiteral("jpg"));
    if (path.isEmpty())
        return;
    writePicture(picture, path, "JPEG", 90);
}

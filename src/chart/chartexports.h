#pragma once

#include "core/localeformats.h"

#include <QObject>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

class ChartView;
class QImage;
class QWidget;

/// The chart exports: the price series as CSV (its rounded prices, whatever the chart shows) and the
/// chart panel as a BMP, JPEG or PNG picture or as SVG (vector), each through a save dialog and an atomic
/// write (a failed write says where and why), or as a picture on the clipboard.
class ChartExports final : public QObject
{
    Q_OBJECT

public:
    struct Source
    {
        QWidget *window = nullptr; ///< the dialogs' parent
        QWidget *chartsPanel = nullptr; ///< what the pictures show
        ChartView *priceChart = nullptr; ///< the SVG's title
        ChartView *lowerChart = nullptr; ///< drawn into the SVG when shown
        /// The price series as shown, in time order, whatever the price chart draws: what the CSV holds.
        std::function<std::pair<const std::vector<double> &, const std::vector<double> &>()> prices;
        /// The name the save dialogs propose, without suffix ("bitcoin-usd-365d" as parts).
        std::function<QStringList()> nameParts;
        /// Whether the price chart shows the prices in full precision (the CSV rounds them).
        std::function<bool()> fullPrecision;
    };

    ChartExports(Source source, LocaleFormats locale, QObject *parent);

    void setProductName(const QString &name) { m_productName = name; }

    void SaveasCSV1Click();
    void SaveasBMP1Click();
    void SaveasJPEG1Click();
    void SaveasPNG1Click();
    void SaveasSVG1Click();
    /// The price chart, and the lower chart when shown, on the clipboard as one image.
    void CopyChart1Click();
    /// The charts panel drawn as SVG (vector) into bytes.
    QByteArray chartsSvg() const;

private:
    QString fileName(const QString &suffix) const;
    // Saves bytes atomically, or says why not
    void saveBytes(const QString &path, const QByteArray &bytes);
    void showWriteError(const QString &path, const QString &reason);
    void writePicture(const QImage &image, const QString &path, const char *format, int quality);
    /// Asks where to save picture (taken before the dialog opens, so that the dialog is never in it), then
    /// writes it.
    void exportPicture(
        const QImage &picture, const QString &suffix, const QString &filter, const char *format, int quality);

    Source m_source;
    LocaleFormats m_locale;
    QString m_productName;
};

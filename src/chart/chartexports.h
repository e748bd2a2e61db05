#pragma once

#include "core/localeformats.h"

#include <QObject>
#include <QString>
#include <functional>

class ChartView;
class QImage;
class QWidget;

/// The chart exports: the price series as CSV (its rounded prices, whatever the chart shows) and the
/// chart panel as a BMP or JPEG picture, each through a save dialog and an atomic write; a failed write
/// says where and why.
class ChartExports final : public QObject
{
    Q_OBJECT

public:
    struct Source
    {
        QWidget *window = nullptr; ///< the dialogs' parent
        QWidget *chartsPanel = nullptr; ///< what the pictures show
        ChartView *priceChart = nullptr; ///< the series the CSV holds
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

private:
    QString fileName(const QString &suffix) const;
    void showWriteError(const QString &path, const QString &reason);
    void writePicture(const QImage &image, const QString &path, const char *format, int quality);

    Source m_source;
    LocaleFormats m_locale;
    QString m_productName;
};

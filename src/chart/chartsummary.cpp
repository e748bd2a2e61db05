/*
 * Builds the sentences that describe the charts in words: a series is measured from its first to
 * its last point, and the resulting texts for dates, high, low and change are fitted into a fixed
 * wording. Both lower charts share one helper, so their descriptions differ only in the leading
 * name. The read-out's sentence is made from its text alone, without measuring.
 */
#include "chartsummary.h"

#include "fullprecision.h"
#include "measure.h"

#include <QStringList>

namespace {

QString Range(const QString &daysText)
{
    return daysText == QLatin1String("1") ? QStringLiteral("1 day") : daysText + QStringLiteral(" days");
}

MeasureTexts WholeSeries(std::span<const double> xs, std::span<const double> ys, const LocaleFormats &locale)
{
    // Callers make sure that neither span is empty, since 0 - 1 would wrap to a huge index. The
    // shorter span decides: 10 times and 8 values give 7.
    const size_t last = std::min(xs.size(), ys.size()) - 1;
    return MeasureTextsFor(Measure({ xs[0], ys[0] }, { xs[last], ys[last] }, xs, ys), locale);
}

} // namespace

QString PriceChartDescription(const QString &coinText, const QString &currencyText, const QString &daysText,
    const QString &latestPrice, std::span<const double> xs, std::span<const double> ys, const LocaleFormats &locale)
{
    if (xs.empty() || ys.empty())
        return {};
    const MeasureTexts t = WholeSeries(xs, ys, locale);
    QString text = QStringLiteral("%1 in %2 over %3, %4 to %5 UTC.")
                       .arg(coinText, currencyText, Range(daysText), t.startDate, t.endDate);
    // An empty price or change text leaves its whole sentence out rather than a label without a
    // value.
    if (!latestPrice.isEmpty())
        text += QStringLiteral(" Latest price: %1 %2.").arg(latestPrice, currencyText);
    text += QStringLiteral(" High: %1 %3. Low: %2 %3.").arg(t.high, t.low, currencyText);
    if (!t.changePercent.isEmpty())
        text += QStringLiteral(" Change: %1.").arg(t.changePercent);
    return text;
}

namespace {

// A lower chart's series: "<what> of Bitcoin in USD. Latest: ... High: ... Low: ...".
QString LowerSeriesDescription(const QString &what, const QString &coinText, const QString &currencyText,
    std::span<const double> xs, std::span<const double> ys, const LocaleFormats &locale)
{
    if (xs.empty() || ys.empty())
        return {};
    const MeasureTexts t = WholeSeries(xs, ys, locale);
    // Uses the same last index as WholeSeries(), so the latest value belongs to the measured end
    // point.
    const double latest = ys[std::min(xs.size(), ys.size()) - 1];
    return QStringLiteral("%1 of %2 in %3. Latest: %4 %3. High: %5 %3. Low: %6 %3.")
        .arg(what, coinText, currencyText, FullPrecisionPrice(latest, locale), t.high, t.low);
}

} // namespace

QString MarketCapDescription(const QString &coinText, const QString &currencyText, std::span<const double> xs,
    std::span<const double> ys, const LocaleFormats &locale)
{
    return LowerSeriesDescription(QStringLiteral("Market capitalization"), coinText, currencyText, xs, ys, locale);
}

QString VolumeDescription(const QString &coinText, const QString &currencyText, std::span<const double> xs,
    std::span<const double> ys, const LocaleFormats &locale)
{
    return LowerSeriesDescription(QStringLiteral("24 h volume"), coinText, currencyText, xs, ys, locale);
}

QString ReadOutDescription(const QString &readOutText)
{
    if (readOutText.isEmpty())
        return {};
    // Date and price are joined by a carriage return; text without one is passed on whole, with no
    // UTC added.
    const QStringList lines = readOutText.split(u'\r');
    if (lines.size() < 2)
        return QStringLiteral("Read-out: %1.").arg(readOutText);
    return QStringLiteral("Read-out: %1 UTC, %2.").arg(lines[0], lines[1]);
}

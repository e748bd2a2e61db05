/*
 * Works out the figures between two measured points, turns them into text and finds a place for a
 * box beside the measured band. Measure puts the points in time order and scans the series between
 * them for the highest and lowest price; MeasureTextsFor formats its result for a locale.
 * MeasureBoxPlace is separate and deals only with plot geometry.
 */
#include "measure.h"

#include "core/localeformats.h"
#include "formatprice.h"
#include "fullprecision.h"
#include "timestamptotext.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Looks at the rounded text, so a change of 0.001 percent, shown as 0.00, gets no plus sign.
bool hasNonZeroDigit(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c >= u'1' && c <= u'9'; });
}

/// A "+" before a text that shows a positive, non-zero figure.
QString signed_(double value, QString text)
{
    if (value > 0 && hasNonZeroDigit(text))
        text.prepend(u'+');
    return text;
}

} // namespace

MeasureFigures Measure(MeasurePoint a, MeasurePoint b, std::span<const double> xs, std::span<const double> ys)
{
    // From here on a is the earlier point, so a rise over time is positive whichever point was
    // given first.
    if (b.time < a.time)
        std::swap(a, b);
    MeasureFigures f;
    f.start = a;
    f.end = b;
    f.change = b.price - a.price;
    // The percentage stays unset when the start price is not above zero, as there is no base to
    // divide by. From 100 to 120 it is 20.
    if (a.price > 0 && std::isfinite(a.price) && std::isfinite(b.price))
        f.changePercent = f.change / a.price * 100.0;

    // Starting from opposite infinities marks an empty range: with no finite price, high stays
    // below low and the result's own defaults remain.
    double high = -std::numeric_limits<double>::infinity(), low = std::numeric_limits<double>::infinity();
    for (const double p : { a.price, b.price }) {
        if (std::isfinite(p)) {
            high = std::max(high, p);
            low = std::min(low, p);
        }
    }
    const size_t n = std::min(xs.size(), ys.size());
    // The binary searches need xs in ascending order. Both ends are included: times 10 to 20 over
    // xs 10, 20, 30 give first = 0 and past = 2.
    const auto first = size_t(std::lower_bound(xs.begin(), xs.begin() + n, a.time) - xs.begin());
    const auto past = size_t(std::upper_bound(xs.begin() + first, xs.begin() + n, b.time) - xs.begin());
    for (size_t i = first; i < past; ++i) {
        const double p = ys[i];
        if (std::isfinite(p)) {
            high = std::max(high, p);
            low = std::min(low, p);
        }
    }
    // Points with a non-finite price count here, though they are left out of high and low.
    f.pointsInside = int(past - first);
    if (high >= low) {
        f.high = high;
        f.low = low;
    }
    return f;
}

MeasureTexts MeasureTextsFor(const MeasureFigures &figures, const LocaleFormats &locale)
{
    MeasureTexts t;
    t.startDate = TimestampToText(figures.start.time, locale);
    t.endDate = TimestampToText(figures.end.time, locale);
    t.change = signed_(figures.change, FullPrecisionPrice(figures.change, locale));
    if (figures.changePercent) {
        const double pct = *figures.changePercent;
        t.changePercent
            = signed_(pct, FormatTwoDecimals(pct, locale.decimalSeparator, locale.thousandsSeparator)) + u'%';
    }
    t.high = FullPrecisionPrice(figures.high, locale);
    t.low = FullPrecisionPrice(figures.low, locale);
    return t;
}

namespace {

constexpr double BoxMargin = 4; // the measuring box keeps this far inside the plot
constexpr double BoxOffset = 8; // and this far beside the band

double overlap(double a0, double a1, double b0, double b1)
{
    return std::max(0.0, std::min(a1, b1) - std::max(a0, b0));
}

} // namespace

std::optional<QRectF> MeasureBoxPlace(const QRect &plot, double x0, double x1, QSizeF box)
{
    const QRectF inner = QRectF(plot).adjusted(BoxMargin, BoxMargin, -BoxMargin, -BoxMargin);
    // Negated comparisons also turn away a NaN size.
    if (!(box.width() <= inner.width()) || !(box.height() <= inner.height()))
        return std::nullopt;
    // The band reaches one pixel past the larger x, so it has a width even when x0 equals x1.
    const double left = std::min(x0, x1), right = std::max(x0, x1) + 1;
    const double top = inner.top();
    if (right + BoxOffset + box.width() <= inner.right())
        return QRectF(QPointF(right + BoxOffset, top), box);
    if (left - BoxOffset - box.width() >= inner.left())
        return QRectF(QPointF(left - BoxOffset - box.width(), top), box);
    // No room beside the band: against the end of the plot where it hides less of the band
    const double atRight = inner.right() - box.width(), atLeft = inner.left();
    const double coverRight = overlap(atRight, atRight + box.width(), left, right);
    const double coverLeft = overlap(atLeft, atLeft + box.width(), left, right);
    // When both ends hide equally much, the box goes to the right.
    return QRectF(QPointF(coverLeft < coverRight ? atLeft : atRight, top), box);
}

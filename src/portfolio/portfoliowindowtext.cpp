/*
 * Turns portfolio numbers and states into the texts the window shows, and typed text back into a
 * number. The functions keep nothing between calls: locale, currency text and figures come in as
 * arguments. Small formatters for money, shares and days feed the longer sentences, so a figure
 * reads the same in each of them. Signs are decided after rounding, on the finished text, which
 * keeps a minus off a figure that shows as zero.
 */
#include "portfoliowindowtext.h"

#include "chart/formatprice.h"
#include "chart/fullprecision.h"
#include "chart/timestamptotext.h"
#include "core/localeformats.h"
#include "portfoliotext.h"
#include "valueseries.h"

#include <QDateTime>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

// Looks at the finished text, not the number, so it agrees with whatever rounding the formatter
// applied. Separators and signs are skipped; a text without digits also counts as zero and so gets
// no sign from the callers.
bool RoundsToZero(const QString &text)
{
    return std::none_of(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit() && c != u'0'; });
}

QString GroupedDigits(const std::string &digits, QChar separator)
{
    QString grouped;
    for (size_t i = 0; i < digits.size(); ++i) {
        // Counts the digits still to come: in "12000" three remain at index 2, which gives
        // "12,000". The test on i keeps a separator from leading the text, and a null separator
        // switches grouping off.
        if (i > 0 && !separator.isNull() && (digits.size() - i) % 3 == 0)
            grouped += separator;
        grouped += QChar::fromLatin1(digits[i]);
    }
    return grouped;
}

QString UtcDay(double ms, const LocaleFormats &locale)
{
    // Taken in UTC so that the day doesn't shift with the machine's time zone.
    return locale.formatShortDate(QDateTime::fromMSecsSinceEpoch(qint64(ms), Qt::UTC).date());
}

} // namespace

QString TransactionKindText(TransactionKind kind)
{
    switch (kind) {
    case TransactionKind::Buy:
        return QStringLiteral("Buy");
    case TransactionKind::Sell:
        return QStringLiteral("Sell");
    case TransactionKind::TransferIn:
        return QStringLiteral("Transfer in");
    case TransactionKind::TransferOut:
        return QStringLiteral("Transfer out");
    }
    // Reached only by a value that is none of the cases above.
    return {};
}

QString MoneyText(double value, const LocaleFormats &locale)
{
    return FullPrecisionPrice(value, locale);
}

QString SignedMoneyText(double value, const LocaleFormats &locale, double against)
{
    // The tolerance grows with the amounts compared: against 5,000,000 a difference up to 0.005
    // counts as 0, while anything below 1 is measured as if against 1. Without this, the rounding
    // rest of two large sums could show as a tiny profit or loss.
    if (std::abs(value) <= 1e-9 * std::max(1.0, std::abs(against)))
        value = 0;
    // Formatted without its sign, which is put in front only once the text is known not to read as
    // zero.
    const QString figure = FullPrecisionPrice(std::abs(value), locale);
    if (RoundsToZero(figure))
        return figure;
    return (value < 0 ? u'-' : u'+') + figure;
}

QString ProfitPercentText(double percent, const LocaleFormats &locale)
{
    const QString figure
        = FormatTwoDecimals(std::abs(percent), locale.decimalSeparator, locale.thousandsSeparator) + u'%';
    // -0.004 becomes "0.00%" here and returns before a minus could be added.
    if (RoundsToZero(figure))
        return figure;
    return (percent < 0 ? u'-' : u'+') + figure;
}

QString ShareText(double percent, const LocaleFormats &locale)
{
    // Rounds halves away from zero before printing, so 45.25 gives 45.3. QString::number() writes
    // "." in every locale, hence the replacement that follows.
    QString text = QString::number(std::round(percent * 10) / 10, 'f', 1);
    text.replace(u'.', locale.decimalSeparator);
    return text + u'%';
}

QString AmountText(double amount, const LocaleFormats &locale, int significantDigits)
{
    if (!std::isfinite(amount))
        return QString(UnknownFigure);
    // The shortest digits that read back as the amount (or its rounding), in exponent form ("1.2345e+03"), then
    // written out.
    char buffer[64];
    // In scientific format the precision counts the digits after the point, one less than the
    // significant digits. A significantDigits outside 1 to 17 selects the overload without
    // precision, which gives the shortest exact form.
    const auto [end, error] = significantDigits >= 1 && significantDigits <= 17
        ? std::to_chars(buffer, buffer + sizeof buffer, amount, std::chars_format::scientific, significantDigits - 1)
        : std::to_chars(buffer, buffer + sizeof buffer, amount, std::chars_format::scientific);
    if (error != std::errc())
        return QString(UnknownFigure);
    const std::string text(buffer, end);
    const bool negative = text.front() == '-';
    const size_t e = text.find('e');
    std::string digits;
    for (size_t i = negative ? 1 : 0; i < e; ++i) {
        if (text[i] != '.')
            digits += text[i];
    }
    // std::stoi() accepts the sign of the exponent, as in "+03" or "-08".
    const int exponent = std::stoi(text.substr(e + 1));
    // A fixed precision pads with zeros: 0.1 + 0.2 at 15 digits comes as 3.00000000000000e-01 and
    // is cut to "3". One digit is kept so that zero stays "0".
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    // Returns before the sign is added, so negative zero reads "0" as well.
    if (digits == "0")
        return QStringLiteral("0");
    // Places the decimal point among the bare digits. 1234.5 has digits 12345 and exponent 3, so 4
    // digits go before the point. 12000 has digits 12 and before 5, so three zeros are appended.
    // 0.00000001 has digit 1 and before -7, so seven zeros go between the point and the digit.
    const long before = long(exponent) + 1; // digits before the decimal point
    std::string whole, fraction;
    if (before <= 0) {
        whole = "0";
        fraction = std::string(size_t(-before), '0') + digits;
    } else if (size_t(before) >= digits.size()) {
        whole = digits + std::string(size_t(before) - digits.size(), '0');
    } else {
        whole = digits.substr(0, size_t(before));
        fraction = digits.substr(size_t(before));
    }
    QString written = GroupedDigits(whole, locale.thousandsSeparator);
    if (!fraction.empty())
        written += locale.decimalSeparator + QString::fromLatin1(fraction.data(), qsizetype(fraction.size()));
    return negative ? u'-' + written : written;
}

QList<AllocationShare> AllocationParts(
    const QList<AllocationShare> &shares, qsizetype maxParts, const QString &otherName)
{
    QList<AllocationShare> parts;
    for (const AllocationShare &share : shares) {
        // NaN has to go before the sort, whose comparison needs a consistent order.
        if (std::isfinite(share.percent) && share.percent > 0)
            parts.append(share);
    }
    std::stable_sort(parts.begin(), parts.end(), [](const AllocationShare &a, const AllocationShare &b) {
        return a.percent != b.percent ? a.percent > b.percent : a.coin < b.coin;
    });
    // With shares 50, 20, 15, 10, 5 and maxParts 3, the last three are summed to 30 and the result
    // is 50, 20, other 30. The sum stays last even when it is larger than a part before it. A
    // maxParts below 1 sets no limit.
    if (maxParts >= 1 && parts.size() > maxParts) {
        AllocationShare other { otherName, 0 };
        // The sum must be taken before the resize below drops these parts.
        for (qsizetype i = maxParts - 1; i < parts.size(); ++i)
            other.percent += parts[i].percent;
        parts.resize(maxParts - 1);
        parts.append(other);
    }
    return parts;
}

QString AllocationDescription(const QList<AllocationShare> &parts, const LocaleFormats &locale)
{
    if (parts.isEmpty())
        return QStringLiteral("Allocation unknown.");
    QStringList items;
    for (const AllocationShare &part : parts)
        items.append(part.coin + u' ' + ShareText(part.percent, locale));
    return QStringLiteral("Allocation: %1.").arg(items.join(QStringLiteral(", ")));
}

QString ValueReadOutText(const ValuePoint &point, const QStringList &coinsWithoutPrice, const QString &currencyText,
    const LocaleFormats &locale)
{
    QString text = TimestampToText(double(point.timeMs), locale);
    text += QStringLiteral("\rValue: %1 %2").arg(MoneyText(point.value, locale), currencyText);
    // The cost is optional: without one the line is still written, with the dash and the reason.
    if (point.cost)
        text += QStringLiteral("\rCost: %1 %2").arg(MoneyText(*point.cost, locale), currencyText);
    else
        text += QStringLiteral("\rCost: %1 (bought or sold in another currency)").arg(QString(UnknownFigure));
    if (!coinsWithoutPrice.isEmpty())
        text += QStringLiteral("\rNo price yet, counts as 0: ") + coinsWithoutPrice.join(QStringLiteral(", "));
    return text;
}

// Three outcomes to tell apart: no value for a blank field, NaN for text that isn't a number,
// otherwise the number. Callers must test for NaN as well as for an empty optional.
std::optional<double> TypedNumber(QStringView text, QChar decimalSeparator)
{
    QString typed = text.trimmed().toString();
    if (typed.isEmpty())
        return std::nullopt;
    // With a decimal comma "0,5" becomes "0.5", and "1.5" is taken as it stands. Once a "." is
    // present the comma is left alone, so "1.234,5" isn't turned into a text with two points.
    if (decimalSeparator != u'.' && !typed.contains(u'.'))
        typed.replace(decimalSeparator, u'.');
    const QByteArray latin = typed.toLatin1();
    // Any character Latin-1 lacks became "?", which no number holds.
    if (const std::optional<double> number = ParseDecimalNumber(latin))
        return number;
    return std::numeric_limits<double>::quiet_NaN();
}

QString HistoryProgressText(qsizetype received, qsizetype wanted)
{
    return QStringLiteral("%1 of %2 coins").arg(received).arg(wanted);
}

// Expects the points in time order, since the first and last supply the dates and the last the
// latest value and cost.
QString ValueChartDescription(std::span<const ValuePoint> points, const QString &currencyText, const QString &daysText,
    const LocaleFormats &locale)
{
    if (points.empty())
        return QStringLiteral("No portfolio value to show.");
    const auto [low, high] = std::minmax_element(
        points.begin(), points.end(), [](const ValuePoint &a, const ValuePoint &b) { return a.value < b.value; });
    // All values go into one arg() call, which fills the markers in a single pass, so a "%2"
    // inside an inserted text is not replaced in turn.
    QString text = QStringLiteral("Portfolio value in %1 over %2 days, %3 to %4 UTC. Latest: %5 %1. High: %6 %1. "
                                  "Low: %7 %1.")
                       .arg(currencyText, daysText, UtcDay(double(points.front().timeMs), locale),
                           UtcDay(double(points.back().timeMs), locale), MoneyText(points.back().value, locale),
                           MoneyText(high->value, locale), MoneyText(low->value, locale));
    if (points.back().cost)
        text += QStringLiteral(" Cost basis now: %1 %2.").arg(MoneyText(*points.back().cost, locale), currencyText);
    return text;
}

// The order of the tests decides what is said: an unreadable file comes before waiting edits, and
// waiting edits come before Ready, so a notice remains as long as an edit is unsaved.
QString StoreNoticeText(
    PortfolioStore::State state, const QString &reason, qsizetype waitingEdits, bool retried, bool everRead)
{
    QString cause = reason;
    // The sentences below put their own punctuation after the cause; a reason ending in "." would
    // otherwise give "..".
    while (cause.endsWith(u'.'))
        cause.chop(1);
    if (state == PortfolioStore::State::Unreadable)
        return cause
            + QStringLiteral(". The portfolio can't be shown until the file is mended; Pricelume leaves the file "
                             "exactly as it is. Try Again reads it anew.");
    if (waitingEdits > 0) {
        const QString kept = waitingEdits == 1 ? QStringLiteral("The change is kept")
                                               : QStringLiteral("The %1 changes are kept").arg(waitingEdits);
        if (!retried)
            return QStringLiteral("Not saved yet: %1. %2 and will be saved as soon as the file can be written.")
                .arg(cause, kept);
        return QStringLiteral("Still not saved: %1. %2 and tried again every few seconds while Pricelume runs.")
            .arg(cause, kept);
    }
    if (state == PortfolioStore::State::Ready)
        return {};
    if (!everRead)
        return cause + QStringLiteral(": the portfolio can't be read now. It is read as soon as the file is free.");
    return cause + QStringLiteral(": the portfolio is shown as last read, and read again as soon as the file is free.");
}

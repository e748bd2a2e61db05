#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <span>

#include "portfoliostore.h"
#include "transaction.h"

struct LocaleFormats;
struct ValuePoint;

// The figures and sentences of the Portfolio window, by the chart's number rules and in the user's locale. Texts from
// outside (coin ids) are put in as they are; the window shows every one of them as plain text.

/// The dash the window shows for a figure that is not known (a cost in another currency, a value without a price).
inline constexpr QChar UnknownFigure = u'\u2014';

/// A kind as the window names it: "Buy", "Sell", "Transfer in", "Transfer out".
QString TransactionKindText(TransactionKind kind);

/// Money as the window shows it: FullPrecisionPrice (two decimals with the locale's digit grouping from 1 up, up
/// to six significant digits below 1), so that a small price in bitcoin keeps its digits.
QString MoneyText(double value, const LocaleFormats &locale);

/// A profit or loss with its sign, so that colour is never the only cue: "+1,234.56", "-0.052"; "0.00" (no sign)
/// for one that rounds to zero, or that is within a billionth of what it is measured against (against, at least 1):
/// the rounding of sums whose difference is 0.
QString SignedMoneyText(double value, const LocaleFormats &locale, double against = 0);

/// A profit or loss in per cent, two decimals and its sign: "+12.34%", "-5.00%", "0.00%" for one that rounds to
/// zero; the locale's separators.
QString ProfitPercentText(double percent, const LocaleFormats &locale);

/// A share of the total with one decimal: "45.2%", "0.1%", "100.0%".
QString ShareText(double percent, const LocaleFormats &locale);

/// An amount of coins with every digit it has and no more (the shortest text that reads back as it), never in
/// exponent form, the integer digits grouped: "12,000", "0.5", "0.00000001", "1,234.56789012". With
/// significantDigits (1 to 17), rounded to that many first: a sum of amounts (0.1 + 0.2) without the binary
/// fractions' rest ("0.3").
QString AmountText(double amount, const LocaleFormats &locale, int significantDigits = 0);

/// One coin's part of the allocation bar.
struct AllocationShare
{
    QString coin;
    double percent = 0;
};

/// The allocation as the bar draws it: the coins by share, largest first (equal shares by id), at most maxParts
/// parts: beyond them the smallest are summed as one part named otherName. Shares that are unknown or not above 0
/// are left out.
QList<AllocationShare> AllocationParts(
    const QList<AllocationShare> &shares, qsizetype maxParts, const QString &otherName = QStringLiteral("other"));

/// The bar told in one sentence: "Allocation: bitcoin 45.2%, ethereum 30.1%, other 24.7%."; "Allocation
/// unknown." without parts.
QString AllocationDescription(const QList<AllocationShare> &parts, const LocaleFormats &locale);

/// The value chart's read-out of one point: its UTC date and time, then a line each for the value and the cost
/// basis with the currency text, and when some coins held had no price yet at that time a line naming them:
/// "3/1/2024 2:00:00 PM\rValue: 12,345.67 USD\rCost: 10,000.00 USD\rNo price yet, counts as 0: solana".
/// An unknown cost reads "Cost: — (bought or sold in another currency)". Lines are separated by a lone
/// carriage return, as the chart's read-out is.
QString ValueReadOutText(const ValuePoint &point, const QStringList &coinsWithoutPrice, const QString &currencyText,
    const LocaleFormats &locale);

/// A number as typed in a field: "." or the locale's decimal separator (one of them), no digit grouping, blanks
/// around it ignored ("0,5" in a German locale, "1e-05"); none for an empty text, NaN for one that is no number.
std::optional<double> TypedNumber(QStringView text, QChar decimalSeparator);

/// How far the coins' histories have come: "3 of 7 coins".
QString HistoryProgressText(qsizetype received, qsizetype wanted);

/// What a screen reader is told about the value chart: "Portfolio value in USD over 365 days, 3/1/2024 to
/// 3/1/2025 UTC. Latest: 12,345.67 USD. High: ... Low: ... Cost basis now: 10,000.00 USD." (no cost part when
/// it is unknown); "No portfolio value to show." without points.
QString ValueChartDescription(std::span<const ValuePoint> points, const QString &currencyText, const QString &daysText,
    const LocaleFormats &locale);

/// What the Portfolio window says about its file while it isn't simply read and saved (empty when it is): state and
/// reason as the store gives them (the reason names the path), the edits waiting to be saved, whether they were
/// tried again since they first waited, and whether the portfolio was ever read.
///  - Unreadable: the reason, and that the file is left as it is until mended.
///  - Edits waiting: "Not saved yet: REASON. The change is kept ..." ("Still not saved: ..." once tried again).
///  - Busy or unavailable with nothing waiting: the portfolio is read when the file is free.
QString StoreNoticeText(
    PortfolioStore::State state, const QString &reason, qsizetype waitingEdits, bool retried, bool everRead);

#pragma once

#include <QList>
#include <QString>
#include <QStringList>

/// One market-chart query: the values a request is built from.
struct ChartQueryKey
{
    QString coinId;
    QString vsCurrency;
    QString daysText;

    friend bool operator==(const ChartQueryKey &, const ChartQueryKey &) = default;
};

/// A favourites text split at every comma: empty parts are kept, blanks are not trimmed, "" gives no entries.
QStringList SplitFavorites(const QString &text);

/// The three favourite lists; the n-th entries of the three describe one coin.
struct FavoriteLists
{
    QStringList ids, names, symbols;

    static FavoriteLists build(const QString &ids, const QString &names, const QString &symbols);
    /// One item per id: name + " (" + symbol + ")". The coins are counted from the ids; a name or symbol that
    /// the shorter lists lack shows as "" (a hand-edited settings file can leave them short).
    QStringList itemTexts() const;
};

/// A quote currency: the item text of the currency list and the code sent as vs_currency.
struct Currency
{
    QString text;
    QString code;
};

/// The fixed currency list: USD, EUR, GBP, CAD, TRY, "Bitcoin (Btc)", "BNB (Bnb)".
const QList<Currency> &Currencies();

/// The days text of a request: the decimal text of the days value, "1" for 0 (negatives kept).
QString DaysTextFor(int value);

/// apiBase + "/api/v3/coins/" + id + "/market_chart?vs_currency=" + vs + "&days=" + days. Id, currency and
/// days are percent-encoded (all but A-Z a-z 0-9 - . _ ~, as UTF-8 bytes), so that no value can change the
/// path or add query items; valid CoinGecko ids and codes are unchanged. An id of "." or ".." has its dots
/// encoded too ("%2E%2E"), so that it can't step out of "/coins/".
QString ChartRequestUrl(
    const QString &apiBase, const QString &coinId, const QString &vsCurrency, const QString &daysText);

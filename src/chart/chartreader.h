#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

struct LocaleFormats;

/// What one market-chart reply holds for the two chart series; the main window applies it.
struct ChartReply
{
    enum class Status {
        Unusable, ///< not JSON, no "prices" array, or an empty one: the ERROR box shows the raw text
        NotAnObject, ///< valid JSON whose top level is not an object: nothing changes, nothing is shown
        Read, ///< the price series is replaced by priceX/priceY
    };
    Status status = Status::Unusable;
    std::vector<double> priceX, priceY; ///< the price series in reply order; Y is RoundedPrice of the value
    /// The same prices as read, not rounded, for "Full Precision Prices" (empty in a reply from the local store).
    std::vector<double> priceValues;
    bool pricesComplete = false; ///< false: an element stopped the reading; title, market caps and labels stay
    QString lastPriceText; ///< value text of the last price element read ("" when none)
    bool hasMarketCaps = false; ///< a non-empty "market_caps" array: the market-cap series is replaced
    std::vector<double> capX, capY; ///< the market-cap series in reply order, values as read
    bool marketCapsComplete = false; ///< false: prices or a market-cap element stopped the reading; axis
                                     ///< labels and status labels stay
    /// A non-empty "total_volumes" array after a complete price list: the points read from it (an element
    /// that stops its reading ends them, as for the prices).
    bool hasVolumes = false;
    std::vector<double> volumeX, volumeY;
    /// Points of each series left out for their time (IsChartTime: before 1970 or after 9999), which no date
    /// can be written for and no axis can place beside real ones; 0 for a series that is not replaced.
    int droppedPrices = 0, droppedCaps = 0, droppedVolumes = 0;
};

/// Reads market-chart replies ({"prices":[[t,v],...],"market_caps":[...]}). Each element of the two arrays
/// counts by its compact JSON text: 2 characters or fewer is skipped; otherwise the text without its first and
/// last character splits at its first comma into a time and a value that must both read as numbers ("."
/// decimal), or the reading of the reply stops there. A point whose time is not IsChartTime() is left out
/// and counted; it is neither the last price nor a reason to stop. The whole reply must be JSON (RFC 8259) nested at
/// most 1024 arrays and objects deep; anything else is Unusable. The result depends on the reply alone.
///
/// The bytes may start with one UTF-8 byte-order mark, which is skipped; a text was decoded already, so a
/// U+FEFF at its start is a character. Both overloads thus read the same reply alike.
///
/// A reader keeps its parser and its padded copy of the bytes from one reply to the next (about 5 bytes per
/// byte of the largest reply read): fresh ones would map and fault in their memory for every reply. One
/// thread at a time uses a reader.
class ChartReader
{
public:
    ChartReader();
    ~ChartReader();
    ChartReader(const ChartReader &) = delete;
    ChartReader &operator=(const ChartReader &) = delete;

    ChartReply read(const QByteArray &utf8);
    ChartReply read(const QString &text);

private:
    struct Buffers;
    std::unique_ptr<Buffers> d;
};

/// A reply read once, by a reader of its own.
ChartReply ReadChartReply(const QByteArray &utf8);
ChartReply ReadChartReply(const QString &text);

/// The last price as a number, read by the grammar of the reply's numbers; nullopt when lastPriceText is
/// empty or no number.
std::optional<double> LastPriceValue(const QString &lastPriceText);

/// The price chart's title from the price as shown: "Bitcoin (btc): 43012.52 USD".
QString ChartTitleText(const QString &coinText, const QString &priceShown, const QString &currencyText);

/// The price chart's title, e.g. "Bitcoin (btc): 43012.52 USD"; "" when lastPriceText is empty or no number.
QString ChartTitle(
    const QString &coinText, const QString &lastPriceText, const QString &currencyText, const LocaleFormats &locale);
